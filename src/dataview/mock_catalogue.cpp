// The mock catalogue: data types, roles, request properties, fields and the
// default view of each data type.
#include <fmt/format.h>

#include "dataview/mock_fixtures.hpp"

namespace dataview::mock {

namespace {

// These two ids steer every branch below. `data_types` spells them out again, so a renamed or
// added type has to change in both places, or the catalogue offers a type that the other methods
// do not know.
constexpr std::string_view kPosition = "Position";
constexpr std::string_view kDailyPnl = "DailyPnl";

// Guards the methods that answer an unknown type with an empty list; `properties` and `fields`
// return none instead.
bool listed(std::string_view data_type) { return data_type == kPosition || data_type == kDailyPnl; }

// Takes the description last, whereas the record holds it third, so that the calls in the long
// table below read id, name, type, choices.
PropertySpecDto property(std::string id, std::string name, std::string type, std::vector<std::string> values,
                         std::optional<std::string> description) {
  return PropertySpecDto{std::move(id), std::move(name), std::move(description), std::move(type), std::move(values)};
}

// Shared by both data types, so the fund choices cannot drift apart between them.
PropertySpecDto funds_property() {
  return property("fundIds", "Funds", "list/fund_id", fixtures::fund_list(), "REQUIRED \u2014 funds to include");
}

// The delimiter splits one strategy text into nested tree levels: "Macro|Rates" gives a "Macro"
// node with "Rates" beneath it, instead of a single node with the whole text.
FieldSpec strategy_grouping(std::string id) {
  FieldSpec f(std::move(id));
  f.name = "Strategy";
  f.delimiter = U'|';
  return f;
}

FieldSpec value_column(std::string id, std::string name, bool bar) {
  FieldSpec f(std::move(id));
  f.name = std::move(name);
  // No decimals, so an exposure of 1234.56 is written "1235" by the change inspector. The sum
  // aggregation gives group rows the total of the rows beneath them.
  f.format = "DP0";
  f.aggregation_type = AggregationType::Sum;
  // Without a bar the cell type stays unset.
  if (bar) f.cell_type = fixtures::signed_bar();
  return f;
}

}  // namespace

std::vector<DataTypeDto> Fixtures::data_types() const {
  return {
      DataTypeDto{"Position", "Positions", "Point-in-time positions"},
      DataTypeDto{"DailyPnl", "P&L : Daily", "Daily P&L time series"},
  };
}

std::vector<RoleSpecDto> Fixtures::roles(std::string_view data_type) const {
  // An unknown type gives an empty list, not an error, so `request_roles` answers it with a roles
  // reply that has no entries, where `request_fields` queues a failure.
  if (!listed(data_type)) return {};
  // The id "PM" is what `default_views` compares against; "Default", like any other role text,
  // takes the general branch there.
  return {RoleSpecDto{"Default", "Default", std::nullopt}, RoleSpecDto{"PM", "Portfolio Manager", "Desk views"}};
}

// None means the type is unknown, and `request_properties` turns it into a failed reply.
std::optional<std::vector<PropertySpecDto>> Fixtures::properties(std::string_view data_type) const {
  if (data_type == kDailyPnl) {
    return std::vector<PropertySpecDto>{
        funds_property(),
        property("dateRange", "Date range", "date_range", {}, "REQUIRED \u2014 the P&L window"),
    };
  }
  if (data_type != kPosition) return std::nullopt;
  using V = std::vector<std::string>;
  // The type is a text, and the list after it holds the choices to offer, empty where there are
  // none. Choices are texts even for numbers, as with "lambda", whose type is "list/double".
  return std::vector<PropertySpecDto>{
      funds_property(),
      property("asOfDate", "As-of date", "date", {}, "Valuation date"),
      property("strategies", "Strategies", "list/string", V{"Macro", "Equity", "Credit", "Cash"},
               "Top-level strategies to include"),
      property("pricingSource", "Pricing source", "enum", V{"Close", "Mid", "Live"}, std::nullopt),
      property("includeFx", "Include FX hedges", "boolean", {}, std::nullopt),
      property("rowLimit", "Row limit", "int", {}, "Pre-grouping row cap"),
      property("minWeight", "Min weight", "double", {}, "Drop positions below this NAV fraction"),
      property("benchmark", "Benchmark", "string", {}, std::nullopt),
      property("extLookthrough", "External Basket Lookthrough", "boolean", {}, std::nullopt),
      property("intLookthrough", "Internal Basket Lookthrough", "boolean", {}, std::nullopt),
      property("fundLookthrough", "Internal Fund Lookthrough", "boolean", {}, std::nullopt),
      property("liveDelta", "Live Delta Adjustment", "boolean", {}, std::nullopt),
      property("riskRedefinition", "Risk Redefinition", "boolean", {}, std::nullopt),
      property("useOfficialAum", "Use Official AUM", "boolean", {}, std::nullopt),
      property("ivarStep", "iVaR Step Size", "double", {}, std::nullopt),
      property("varLookback", "VaR Lookback Window", "int", {}, "Days"),
      property("varPercentile", "VaR Percentile", "int", {}, std::nullopt),
      property("lambda", "Lambda", "list/double", V{"0.9937185", "0.995", "0.997"}, "Decay factors"),
      property("riskOverride", "Risk Override", "list/string",
               V{"TamselRiskViewsV2", "TamselRiskViews", "DeskOverrides"}, std::nullopt),
      property("stressTest", "Stress Test", "list/string",
               V{"APRA MSCIxAU 30pct", "Aug 2015", "Black Monday (1987)", "Fall 2008", "GFC Sep 2008", "Rates 2022"},
               "Historic scenarios"),
      property("correlations", "Correlation matrix", "matrix/correlation", {}, "Server-side matrix config"),
  };
}

// The ids must match the keys of the fixture rows exactly, since `value_of` looks values up by id
// and a row without the id counts as lacking the field.
std::optional<std::vector<FieldSpec>> Fixtures::fields(std::string_view data_type) const {
  using fixtures::field;
  // Names for the `value` argument of `fixtures::field`, so that each line of the tables shows
  // whether it is a key or a value.
  constexpr bool kKey = false;
  constexpr bool kValue = true;
  if (data_type == kDailyPnl) {
    return std::vector<FieldSpec>{
        field("DailyPnl.fundId", "Fund", kKey),
        field("DailyPnl.strategy", "Strategy", kKey),
        field("DailyPnl.instrument", "Instrument", kKey),
        field("DailyPnl.valuationDate", "Date", kKey, "date"),
        field("DailyPnl.totalPnl", "P&L", kValue),
        field("DailyPnl.navContrib", "NAV Contribution", kValue),
    };
  }
  if (data_type != kPosition) return std::nullopt;
  // The part before the dot is not always the data type: a Position view also offers ids such as
  // "Instrument.ticker" and "Greeks.delta". The endings matter too, because `scale_copy` picks the
  // texts to suffix by ".instrument" and ".ticker".
  return std::vector<FieldSpec>{
      field("Position.fundId", "Fund", kKey),
      field("Position.strategy", "Strategy", kKey),
      field("Position.instrument", "Instrument", kKey),
      field("Position.assetClass", "Asset Class", kKey),
      field("Position.quantity", "Quantity", kValue),
      field("Position.exposure", "Exposure", kValue),
      field("Position.marketValue", "Market Value", kValue),
      field("Instrument.ticker", "Ticker", kKey),
      field("Instrument.currency", "Currency", kKey),
      field("Instance.valuationDate", "Valuation Date", kKey, "date"),
      field("RealtimeRiskPosition.iVol", "iVolatility", kValue),
      field("RealtimeRiskPosition.iVolCum", "Cumulative Sum of iVol", kValue),
      field("RealtimeRiskPosition.vol", "Volatility", kValue),
      field("Benchmark.msciWorld", "MSCI World", kValue),
      field("PnLDaily.pnl", "PnL Daily", kValue),
      field("PnLMonthly.pnl", "PnL MTD", kValue),
      field("PnLYearly.pnl", "PnL YTD", kValue),
      field("Greeks.delta", "Delta", kValue),
      field("Greeks.gamma", "Gamma", kValue),
      field("Greeks.vega", "Vega", kValue),
      field("Greeks.theta", "Theta", kValue),
      field("Risk.beta", "Beta", kValue),
      field("Risk.var95", "VaR 95", kValue),
      field("Risk.cvar", "CVaR", kValue),
      field("Position.grossExposure", "Gross Exposure", kValue),
      field("Position.netExposure", "Net Exposure", kValue),
      field("Position.notional", "Notional", kValue),
      field("InstrumentPrice.price", "Price", kValue),
      field("Financing.borrowCost", "Borrow Cost", kValue),
      field("Instrument.daysToExpiry", "Days to Expiry", kValue),
      field("Instrument.adv", "ADV", kValue),
  };
}

// Gives one view for a known type and an empty list for an unknown one. The role makes a
// difference only for DailyPnl; Position has the same view for every role.
std::vector<DataViewSpec> Fixtures::default_views(std::string_view data_type, std::string_view role,
                                                  std::string_view /*today*/) const {
  if (!listed(data_type)) return {};
  DataViewSpec v;
  v.data_spec = fixtures::default_data_spec(data_type);
  v.include_leaves = true;
  v.show_totals = true;
  // `listed` has passed, so whatever is not Position from here on is DailyPnl, and the last branch
  // needs no test of its own.
  if (data_type == kPosition) {
    v.name = "Positions by strategy";
    v.row_groupings = {strategy_grouping("Position.strategy")};
    v.columns = {value_column("Position.exposure", "Exposure", true),
                 value_column("Position.marketValue", "Market Value", false)};
  } else if (role == "PM") {
    v.name = "P&L \u2014 daily pivot";
    v.row_groupings = {strategy_grouping("DailyPnl.strategy")};
    FieldSpec date("DailyPnl.valuationDate");
    date.name = "Date";
    // Eight-digit dates sort as text in calendar order, 20240131 before 20240201, so ascending
    // puts the oldest day first.
    date.sort_order = SortOrder::Ascending;
    v.column_groupings = {std::move(date)};
    // In a pivot the measure goes into `pivot_columns` and `columns` stays empty. The change
    // inspector follows the same split when it looks up the format of a pivot cell.
    v.pivot_columns = {value_column("DailyPnl.totalPnl", "P&L", true)};
  } else {
    v.name = "P&L by strategy";
    v.row_groupings = {strategy_grouping("DailyPnl.strategy")};
    v.columns = {value_column("DailyPnl.totalPnl", "P&L", true)};
  }
  return {std::move(v)};
}

Messages Fixtures::check_spec(const DataViewSpec& /*spec*/) const { return {}; }

// The data specification is checked against `today` before any row is built. On failure the caller
// gets the messages and no rows: `run_request` passes them on as a list, and `request_values`
// joins them into one text.
std::expected<std::vector<MockRow>, Messages> Fixtures::rows(const DataSpec& data_spec, std::string_view today) const {
  auto request = fixtures::check_request(data_spec, today);
  if (!request) return std::unexpected(std::move(request.error()));
  return fixtures::build_rows(data_spec, *request, today);
}

namespace fixtures {

std::vector<std::string> fund_list() {
  std::vector<std::string> funds;
  // The padding to two digits makes text order match number order, "OSN Fund 02" before "OSN Fund
  // 10". `default_data_spec` names the first of these as a literal, so the pattern must keep
  // producing "OSN Fund 01".
  for (int i = 1; i <= 20; ++i) funds.push_back(fmt::format("OSN Fund {:02}", i));
  return funds;
}

// One flag sets both the category and the return type: values are doubles under "Values", keys are
// strings under "Keys". A date is therefore a string key, and only the optional `type` text marks
// it as a date.
FieldSpec field(std::string id, std::string name, bool value, std::optional<std::string> type) {
  FieldSpec f(std::move(id));
  f.name = std::move(name);
  f.category = value ? "Values" : "Keys";
  f.return_type = value ? ValueType(ValueType::Double) : ValueType(ValueType::String);
  f.type = std::move(type);
  return f;
}

// The smallest request each default view starts from: one fund, and for DailyPnl a date range as
// well.
DataSpec default_data_spec(std::string_view data_type) {
  DataSpec d;
  d.type = std::string(data_type);
  d.properties["fundIds"] = PropertyValue{PropertyValue::List{{"OSN Fund 01"}}};
  // Both ends are relative texts, not dates, so the same default view follows whatever `today` the
  // rows are later requested with.
  if (data_type == kDailyPnl) d.properties["dateRange"] = PropertyValue{PropertyValue::DateRange{"P5D", "today"}};
  return d;
}

WireCellType signed_bar() {
  WireCellType c;
  c.type = "SignedBar";
  c.color = "Blue";
  return c;
}

}  // namespace fixtures

}  // namespace dataview::mock
