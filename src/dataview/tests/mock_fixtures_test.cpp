// The mock's catalogue answers, request checks, day numbers and periods, and
// the fixture rows pinned by known values and checksums.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "base/hash.hpp"
#include "dataview/mock_fixtures.hpp"

namespace {

using namespace dataview;
using namespace dataview::mock;

// Fills only the type and the properties, moving both in, and leaves the other DataSpec members
// such as user_id at their defaults. Nothing is checked here, so a test can also build a spec that
// check_request must refuse.
DataSpec spec_of(std::string type, std::map<std::string, PropertyValue> properties) {
  DataSpec d;
  d.type = std::move(type);
  d.properties = std::move(properties);
  return d;
}

// Wraps the names in the List shape. An empty list can be built too, and check_request answers it
// with the wrong-shape message.
PropertyValue funds(std::vector<std::string> f) { return PropertyValue{PropertyValue::List{std::move(f)}}; }
// Keeps both texts as given, whether day, period, "today" or nonsense. They get a meaning only
// when check_request resolves them against its today argument.
PropertyValue range(std::string from, std::string to) {
  return PropertyValue{PropertyValue::DateRange{std::move(from), std::move(to)}};
}

// --- catalogue ---------------------------------------------------------------

TEST(MockCatalogue, ListedTypesOnlyAndExactNames) {
  const Fixtures fx;
  ASSERT_EQ(fx.data_types().size(), 2u);
  EXPECT_EQ(fx.data_types()[1], (DataTypeDto{"DailyPnl", "P&L : Daily", "Daily P&L time series"}));
  // "position" differs from a listed type only in case, so the lookup has to be case sensitive.
  // For an unlisted type, fields and properties answer with an empty optional, while roles and
  // default_views answer with an empty list.
  for (const char* unlisted : {"position", "", "Other"}) {
    EXPECT_FALSE(fx.fields(unlisted)) << unlisted;
    EXPECT_FALSE(fx.properties(unlisted));
    EXPECT_TRUE(fx.roles(unlisted).empty());
    EXPECT_TRUE(fx.default_views(unlisted, "PM", "20260913").empty());
  }
  EXPECT_EQ(fx.roles("Position"), (std::vector<RoleSpecDto>{{"Default", "Default", std::nullopt},
                                                            {"PM", "Portfolio Manager", "Desk views"}}));

  const auto position = *fx.fields("Position");
  // Fatal on a wrong count, because the checks below index up to position[30].
  ASSERT_EQ(position.size(), 31u);
  for (const FieldSpec& f : position) {
    EXPECT_NE(f.id, "Position.fund");
    EXPECT_NE(f.id, "Instrument.assetClass");
  }
  EXPECT_EQ(position[9].id, "Instance.valuationDate");
  EXPECT_EQ(position[9].type, "date");
  EXPECT_EQ(position[9].category, "Keys");
  EXPECT_EQ(position[30].name, "ADV");
  EXPECT_EQ(position[30].return_type, ValueType(ValueType::Double));
  EXPECT_EQ(fx.fields("DailyPnl")->size(), 6u);

  const auto daily = *fx.properties("DailyPnl");
  ASSERT_EQ(daily.size(), 2u);
  EXPECT_EQ(daily[0].id, "fundIds");
  EXPECT_EQ(daily[0].values.size(), 20u);
  EXPECT_EQ(daily[0].values.back(), "OSN Fund 20");
  // The struct is compared whole, so a change to any of its texts shows up here. The empty last
  // member means that a date range offers no list of values to choose from.
  EXPECT_EQ(daily[1], (PropertySpecDto{"dateRange", "Date range", "REQUIRED \u2014 the P&L window", "date_range", {}}));
  const auto props = *fx.properties("Position");
  ASSERT_EQ(props.size(), 21u);
  EXPECT_EQ(props[20].type, "matrix/correlation");
  EXPECT_EQ(props[3].values, (std::vector<std::string>{"Close", "Mid", "Live"}));
  EXPECT_EQ(fx.fields("Position"), fx.fields("Position"));
  // An empty spec draws no message from check_spec. Required properties are reported by
  // check_request instead.
  EXPECT_TRUE(fx.check_spec(DataViewSpec{}).empty());
}

TEST(MockCatalogue, DefaultViewsByTypeAndRole) {
  const Fixtures fx;
  const auto pos = fx.default_views("Position", "PM", "x");
  ASSERT_EQ(pos.size(), 1u);
  // For Position the role makes no difference to the first view: "PM" and an empty role give equal
  // ones.
  EXPECT_EQ(pos[0], fx.default_views("Position", "", "x")[0]);
  EXPECT_EQ(pos[0].name, "Positions by strategy");
  EXPECT_TRUE(pos[0].include_leaves && pos[0].show_totals);
  EXPECT_EQ(pos[0].row_groupings[0].delimiter, U'|');
  EXPECT_EQ(pos[0].columns[0].cell_type->type, "SignedBar");
  EXPECT_FALSE(pos[0].columns[1].cell_type);
  // One property is enough for this view, because a Position request needs fundIds and no date
  // range.
  EXPECT_EQ(pos[0].data_spec.properties.size(), 1u);

  // Copies the view out of the returned list, so pm stays valid after that list is gone.
  const auto pm = fx.default_views("DailyPnl", "PM", "x")[0];
  EXPECT_EQ(pm.name, "P&L \u2014 daily pivot");
  EXPECT_EQ(pm.column_groupings[0].sort_order, SortOrder(SortOrder::Ascending));
  EXPECT_EQ(pm.pivot_columns[0].format, "DP0");
  // The window is stored unresolved, so it moves with today. It covers six days, well inside the
  // 31 that check_request allows.
  EXPECT_EQ(pm.data_spec.properties.at("dateRange"), range("P5D", "today"));
  // Roles are matched by exact case: "pm" is not "PM" and gets the strategy view instead of the
  // pivot.
  EXPECT_EQ(fx.default_views("DailyPnl", "pm", "x")[0].name, "P&L by strategy");
}

// --- request checks ----------------------------------------------------------

TEST(MockChecks, MessagesByTable) {
  const std::string bad_funds = "property 'fundIds' has the wrong shape (expected {\"values\": [...]})";
  const std::string invalid = "property 'dateRange' has invalid dates";
  // Messages are compared as a whole list, in order. check_request goes on after the first problem
  // and reports fundIds before dateRange, as the first and last cases show.
  const struct {
    std::string type;
    std::map<std::string, PropertyValue> properties;
    std::vector<std::string> messages;  // empty: passes
    // Stays 0 for Position, where a dateRange is ignored even in the wrong shape and no dates are
    // resolved.
    std::size_t dates = 0;
  } cases[] = {
      {"DailyPnl", {}, {"required property 'fundIds' is not set", "required property 'dateRange' is not set"}},
      {"Position", {{"fundIds", funds({})}}, {bad_funds}},
      {"Position", {{"fundIds", PropertyValue{PropertyValue::Vanilla{"OSN Fund 08"}}}}, {bad_funds}},
      {"Position", {{"fundIds", funds({"F"})}, {"dateRange", PropertyValue{PropertyValue::Vanilla{"x"}}}}, {}},
      {"DailyPnl",
       {{"fundIds", funds({"F"})}, {"dateRange", PropertyValue{PropertyValue::Date{"20260913"}}}},
       {"property 'dateRange' has the wrong shape (expected {\"dateFrom\", \"dateTo\"})"}},
      {"DailyPnl", {{"fundIds", funds({"F"})}, {"dateRange", range("P5D", "today")}}, {}, 6},
      {"DailyPnl", {{"fundIds", funds({"F"})}, {"dateRange", range("20260101", "20260131")}}, {}, 31},
      {"DailyPnl",
       {{"fundIds", funds({"F"})}, {"dateRange", range("20260101", "20260201")}},
       {"date range spans 32 days; the maximum is 31"}},
      {"DailyPnl",
       {{"fundIds", funds({"F"})}, {"dateRange", range("00010101", "99991231")}},
       {"date range spans 3652059 days; the maximum is 31"}},
      {"DailyPnl", {{"fundIds", funds({"F"})}, {"dateRange", range("20260913", "20260913")}}, {}, 1},
      {"DailyPnl", {{"fundIds", funds({"F"})}, {"dateRange", range("20260914", "20260913")}}, {invalid}},
      {"DailyPnl", {{"fundIds", funds({"F"})}, {"dateRange", range("2026-09-01", "today")}}, {invalid}},
      {"DailyPnl", {{"fundIds", funds({"F"})}, {"dateRange", range("20260231", "today")}}, {invalid}},
      {"DailyPnl", {{"fundIds", funds({"F"})}, {"dateRange", range("P1W", "today")}}, {}, 8},
      {"DailyPnl", {{"fundIds", funds({"F"})}, {"dateRange", range("P2W", "P1W")}}, {}, 8},
      {"DailyPnl", {{"fundIds", funds({"F"})}, {"dateRange", range("P1W", "P2W")}}, {invalid}},
      {"DailyPnl", {{"fundIds", funds({"F"})}, {"dateRange", range("P-1D", "P-2D")}}, {}, 2},
      {"DailyPnl", {{"fundIds", funds({"F"})}, {"dateRange", range("P-2D", "P-1D")}}, {invalid}},
      {"DailyPnl", {{"fundIds", funds({"F"})}, {"dateRange", range("P9223372036854775807D", "today")}}, {invalid}},
      {"DailyPnl", {{"fundIds", funds({"F"})}, {"dateRange", range("P-9223372036854775808D", "today")}}, {invalid}},
      {"DailyPnl", {{"fundIds", funds({"F"})}, {"dateRange", range("P2000000000000000000W", "today")}}, {invalid}},
      {"DailyPnl", {{"dateRange", range("x", "today")}}, {"required property 'fundIds' is not set", invalid}},
  };
  // Spans count both ends. With today at 20260913, P5D to today is 8 to 13 September, so 6 dates,
  // and P2W to P1W is 30 August to 6 September, so 8. Negative periods lie ahead: P-1D to P-2D is
  // 14 to 15 September. January has exactly the 31 days allowed, and one day more fails. The huge
  // periods must end as invalid dates without overflowing: negating the lowest 64-bit number does
  // not fit, nor does 2000000000000000000 times 7.
  for (const auto& c : cases) {
    auto r = fixtures::check_request(spec_of(c.type, c.properties), "20260913");
    if (c.messages.empty()) {
      // The streamed r.error() is evaluated only when the assertion fails, so it is not read on a
      // result that holds a value.
      ASSERT_TRUE(r) << c.type << " " << r.error().front();
      EXPECT_EQ(r->dates.size(), c.dates);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.messages);
    }
  }
  const auto six = fixtures::check_request(spec_of("DailyPnl", {{"fundIds", funds({"A", "A"})},
                                                                {"dateRange", range("P5D", "today")}}),
                                           "20260913");
  // Five days back from the 13th is the 8th. Dates run oldest first and include today.
  EXPECT_EQ(six->dates.front(), "20260908");
  EXPECT_EQ(six->dates.back(), "20260913");
  // A fund named twice stays twice; the list is neither sorted nor made distinct.
  EXPECT_EQ(six->funds, (std::vector<std::string>{"A", "A"}));
  // An engine dated in another form rejects "today" and periods, not
  // explicit dates.
  EXPECT_FALSE(fixtures::check_request(
      spec_of("DailyPnl", {{"fundIds", funds({"F"})}, {"dateRange", range("P0D", "20260913")}}), "2026-09-13"));
  EXPECT_TRUE(fixtures::check_request(
      spec_of("DailyPnl", {{"fundIds", funds({"F"})}, {"dateRange", range("20260901", "20260913")}}), "2026-09-13"));
}

TEST(MockChecks, DaysAndPeriods) {
  EXPECT_EQ(fixtures::parse_day("19700101"), 0);
  // Days are counted from 19700101 as 0: 20454 days up to 20260101, then 255 more to 13 September.
  EXPECT_EQ(fixtures::parse_day("20260913"), 20709);
  // Exactly eight digits are accepted. "+2026091" has eight characters but starts with a sign, and
  // "20261301" has the right form but names month 13.
  for (const char* bad : {"2026-09-13", "+2026091", " 20260913", "2026091", "202609130", "20261301"}) {
    EXPECT_FALSE(fixtures::parse_day(bad)) << bad;
  }
  // An empty optional marks a refused text. Weeks become days by multiplying by 7, which must be
  // guarded: 1317624576693539402 weeks would be 9223372036854775814 days, just above the 64-bit
  // maximum of 9223372036854775807, and one week fewer would still fit.
  const struct {
    const char* text;
    std::optional<std::int64_t> days;
  } periods[] = {{"P0D", 0},  {"P5D", 5},  {"P1W", 7},         {"P-1D", -1},       {"P+3D", 3},
                 {"PD", {}},  {"P+D", {}}, {"P-D", {}},        {"P5", {}},         {"p5D", {}},
                 {"P5M", {}}, {"P1.5D", {}}, {"P 5D", {}}, {"P99999999999999999999D", {}},
                 {"P1317624576693539402W", {}}};
  for (const auto& p : periods) EXPECT_EQ(fixtures::parse_period(p.text), p.days) << p.text;
}

// --- rows --------------------------------------------------------------------

TEST(MockRows, UnitValueAndAsOfDates) {
  // This comparison allows a few units in the last place. The digests further down do not, since
  // they take the exact bits.
  EXPECT_DOUBLE_EQ(fixtures::unit_value("abc"), 0.39596574888435465);
  EXPECT_DOUBLE_EQ(fixtures::unit_value(""), -0.649080499193085);
  EXPECT_EQ(fixtures::as_of_dates("20260913"), (std::vector<std::string>{"20260713", "20260813", "20260913"}));
  // Day 31 comes back as 28, a day that every month has, so stepping back cannot land on a missing
  // date. The steps also cross the year: two months before January 2026 is November 2025.
  EXPECT_EQ(fixtures::as_of_dates("20260131"), (std::vector<std::string>{"20251128", "20251228", "20260128"}));
  // A today text that is no valid day gives three fixed dates instead of an error, so Position
  // rows can still be built from it.
  for (const char* fallback : {"2026-09-13", "20261313", ""}) {
    EXPECT_EQ(fixtures::as_of_dates(fallback), (std::vector<std::string>{"20260616", "20260716", "20260816"}));
  }
  // A strategy text maps to a class with or without a part after the '|', and the last case shows
  // Cash as the fallback.
  EXPECT_EQ(fixtures::asset_class_of("Macro|FX"), "Rates & FX");
  EXPECT_EQ(fixtures::asset_class_of("Equity"), "Equities");
  EXPECT_EQ(fixtures::asset_class_of("Other|x"), "Cash");
}

TEST(MockRows, KnownPositionAndDailyValues) {
  const Fixtures fx;
  const auto rows = *fx.rows(spec_of("Position", {{"fundIds", funds({"OSN Fund 01"})}}), "20260913");
  ASSERT_EQ(rows.size(), 8u);
  const MockRow& r = rows[0];
  // A row has 33 entries while the catalogue lists 31 fields, so the two counts are not
  // interchangeable.
  ASSERT_EQ(r.size(), 33u);
  // The amounts hang together as rounded shares of the exposure. For -686833, the net exposure is
  // 0.9 of it, -618149.7, stored as -618150, and the notional is 1.1 of it, -755516.3, stored as
  // -755516. Market value and gross exposure drop the sign. The monthly P&L is 4 times the daily
  // -23937 and the yearly 16 times.
  const std::pair<const char*, double> numbers[] = {
      {"Position.quantity", -3528},       {"Position.exposure", -686833},     {"Position.marketValue", 686833},
      {"Position.grossExposure", 686833}, {"Position.netExposure", -618150},  {"Position.notional", -755516},
      {"Benchmark.msciWorld", -549466},   {"Greeks.delta", -6868},            {"Greeks.gamma", -68.68},
      {"Greeks.vega", -3434},             {"Greeks.theta", -1374},            {"Risk.var95", -34342},
      {"Risk.cvar", -48078},              {"Financing.borrowCost", 687},      {"PnLDaily.pnl", -23937},
      {"PnLMonthly.pnl", -95748},         {"PnLYearly.pnl", -382992},         {"RealtimeRiskPosition.iVol", 0.1915},
      {"RealtimeRiskPosition.iVolCum", 0.2872}, {"RealtimeRiskPosition.vol", 0.1676}, {"Risk.beta", 1.0},
      {"InstrumentPrice.price", 239.37},  {"Instrument.daysToExpiry", 345},   {"Instrument.adv", 478740},
  };
  // Compared without tolerance. A missing id makes at() throw, which also fails the test.
  for (const auto& [id, want] : numbers) EXPECT_EQ(r.at(id), FieldValue(want)) << id;
  EXPECT_EQ(r.at("Instrument.ticker"), FieldValue(std::string("UST10Y")));
  EXPECT_EQ(r.at("Instrument.currency"), FieldValue(std::string("USD")));
  EXPECT_EQ(r.at("Position.assetClass"), FieldValue(std::string("Rates & FX")));
  EXPECT_EQ(r.at("Instance.valuationDate"), FieldValue(std::string("20260713")));
  EXPECT_EQ(rows[1].at("Instrument.currency"), FieldValue(std::string("EUR")));
  // Row 0 has the first of the three as-of dates and row 4 already the second, so one fund's rows
  // are spread over the dates.
  EXPECT_EQ(rows[4].at("Instance.valuationDate"), FieldValue(std::string("20260813")));

  // Today is "x" here, which is fine because both ends of the range are explicit days.
  const auto daily = *fx.rows(
      spec_of("DailyPnl", {{"fundIds", funds({"OSN Fund 01"})}, {"dateRange", range("20260910", "20260910")}}), "x");
  ASSERT_EQ(daily.size(), 8u);
  EXPECT_EQ(daily[0].at("DailyPnl.totalPnl"), FieldValue(218713.0));
  // A tenth of the total, 21871.3, rounded to a whole number.
  EXPECT_EQ(daily[0].at("DailyPnl.navContrib"), FieldValue(21871.0));
  // An unlisted type is a success with no rows, not an error.
  EXPECT_TRUE(fx.rows(spec_of("Other", {{"fundIds", funds({"F"})}}), "20260913")->empty());
}

// A digest of every row: ids, text values and number bits, in order.
std::uint64_t digest(const std::vector<MockRow>& rows) {
  base::SipHasher13 h;
  // Nothing marks the end of a row in the hash, so the test pins the row counts next to the
  // digests.
  for (const MockRow& r : rows) {
    for (const auto& [id, v] : r) {
      h.write_str(id);
      if (const double* d = std::get_if<double>(&v)) {
        // Hashing the bits makes a change in the last place visible, and tells 0.0 from -0.0.
        h.write_u64(std::bit_cast<std::uint64_t>(*d));
      } else {
        // A FieldValue that is not a number must be a text; std::get throws on anything else.
        h.write_str(std::get<std::string>(v));
      }
    }
  }
  return h.finish();
}

// Digests of the rows of two funds (one outside the catalogue) on
// 20260913, and of six days of "OSN Fund 03", as first generated and checked
// against the known values above.
constexpr std::uint64_t kPositionDigest = 3515457978977214381ULL;
// Any change to ids, texts, rounding or row order alters this value, so an intended change to the
// fixtures needs both constants taken again.
constexpr std::uint64_t kDailyDigest = 1332561618844052269ULL;

TEST(MockRows, PinnedByChecksums) {
  const Fixtures fx;
  // Fund names are not checked against the catalogue: the outside fund gets its 8 rows as well,
  // which makes 16.
  const auto two_funds = spec_of("Position", {{"fundIds", funds({"OSN Fund 01", "Outside fund"})}});
  const auto today = *fx.rows(two_funds, "20260913");
  const auto tomorrow = *fx.rows(two_funds, "20260914");
  EXPECT_EQ(today.size(), 16u);
  EXPECT_NE(digest(today), digest(tomorrow));  // the today text is in every key
  const auto daily = spec_of("DailyPnl", {{"fundIds", funds({"OSN Fund 03"})}, {"dateRange", range("P5D", "today")}});
  const auto d1 = *fx.rows(daily, "20260913");
  EXPECT_EQ(d1.size(), 48u);
  // Names the days that P5D to today resolved to above, but under another today. Daily numbers
  // must depend on the date of the row and not on the day of asking.
  const auto d2 = *fx.rows(spec_of("DailyPnl", {{"fundIds", funds({"OSN Fund 03"})},
                                                {"dateRange", range("20260908", "20260913")}}),
                           "20270101");
  EXPECT_EQ(digest(d1), digest(d2));  // same dates, other day: same numbers
  EXPECT_EQ(digest(today), kPositionDigest);
  EXPECT_EQ(digest(d1), kDailyDigest);
}

}  // namespace
