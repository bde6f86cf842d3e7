// The mock's rows: request checks (funds and date range), day numbers and
// periods, and the deterministic position and daily P&L rows.
#include <array>
#include <charconv>
#include <cmath>
#include <fmt/format.h>

#include "base/date.hpp"
#include "base/num.hpp"
#include "dataview/mock_fixtures.hpp"
#include "dataview/text_order.hpp"

namespace dataview::mock::fixtures {

namespace {

// `strategy` is a path with its parts separated by '|'; `asset_class_of` reads only the first
// part. The views point at string literals, so they stay valid throughout.
struct Instrument {
  std::string_view strategy;
  std::string_view name;
};

// The position in this array matters: `position_row` picks the as-of date by index modulo 3, so
// "UST 10Y" gets the oldest date, "Bund" the middle one, "EURUSD" the newest and "AAPL" the oldest
// again. Paths have one to three parts, which gives groupings by delimiter uneven depths.
constexpr std::array<Instrument, 8> kInstruments{{
    {"Macro|Rates|US", "UST 10Y"},
    {"Macro|Rates|EU", "Bund"},
    {"Macro|FX", "EURUSD"},
    {"Equity|Tech", "AAPL"},
    {"Equity|Tech", "NVDA"},
    {"Equity|Energy", "XOM"},
    {"Credit|IG", "CDX IG"},
    {"Cash", "USD"},
}};

constexpr std::string_view kFundsNotSet = "required property 'fundIds' is not set";
constexpr std::string_view kFundsShape = "property 'fundIds' has the wrong shape (expected {\"values\": [...]})";
constexpr std::string_view kRangeNotSet = "required property 'dateRange' is not set";
constexpr std::string_view kRangeShape =
    "property 'dateRange' has the wrong shape (expected {\"dateFrom\", \"dateTo\"})";
constexpr std::string_view kRangeInvalid = "property 'dateRange' has invalid dates";

double round_half_away(double x) { return std::round(x); }

// A signed decimal integer filling the whole text: an optional '+' or '-',
// then at least one digit, within 64 bits.
std::optional<std::int64_t> signed_decimal(std::string_view text) {
  // `std::from_chars` accepts a leading '-' but no '+', so the plus is removed by hand. The second
  // test keeps "+-5" from being read as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty() || text == "-") return std::nullopt;
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // A number beyond 64 bits sets `ec`, and trailing text such as the "x" in "12x" leaves `end`
  // short of the text's end; both give none.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// The sign has to be refused here, because `signed_decimal` would accept it.
std::optional<std::int64_t> unsigned_decimal(std::string_view text) {
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  return signed_decimal(text);
}

// The text of a day number, when it lies in years 1 to 9999.
std::optional<std::string> day_text(std::int64_t day) {
  const auto civil = base::civil_from_days(day);
  if (!civil) return std::nullopt;
  return base::eight_digit_text(*civil);
}

// One end of a date range as a day number: "today", a period back from
// today, or an eight-digit date. Days outside years 1 to 9999 are invalid.
std::optional<std::int64_t> resolve_end(std::string_view end, std::string_view today) {
  std::optional<std::int64_t> day;
  // The forms are tried in turn, and a text that is no period falls through to the date parser. A
  // malformed period therefore ends up as an invalid date.
  if (end == "today") {
    day = parse_day(today);
  } else if (auto period = parse_period(end)) {
    // Subtracting means a positive period lies in the past and a negative one in the future:
    // "P-3D" is three days after today. An overflow leaves `day` empty.
    if (auto now = parse_day(today)) day = base::checked_sub(*now, *period);
  } else {
    day = parse_day(end);
  }
  // This range check is what allows `check_request` to dereference `day_text` for each day between
  // two resolved ends.
  if (!day || !day_text(*day)) return std::nullopt;
  return day;
}

std::string date_text(std::int64_t year, std::int64_t month, std::int64_t day) {
  return fmt::format("{:04}{:02}{:02}", year, month, day);
}

// Three hashed numbers drive the whole row, and the other figures are scaled from them, so related
// columns agree: market value is the size of the exposure and net exposure is nine tenths of it.
// The same fund, instrument and today text give the same row, so a fund listed twice yields
// identical rows.
MockRow position_row(const std::string& fund, const Instrument& in, std::size_t index, std::string_view today,
                     const std::vector<std::string>& as_of) {
  const std::string base = fund + "/" + std::string(in.name) + "/" + std::string(today);
  const double q = unit_value(base + "/qty");
  const double e = unit_value(base + "/exp");
  const double w = unit_value(base + "/risk");
  // `unit_value` can return exactly -1, so this magnitude lies in [0, 1] with 1 included.
  const double X = std::fabs(w);
  const double Q = round_half_away(q * 5000);
  const double U = round_half_away(e * 1000000);
  const double A = std::fabs(U);
  const std::string asset = asset_class_of(in.strategy);
  const std::string name(in.name);
  constexpr std::array<double, 4> kBeta{0.5, 1.0, 1.5, 2.0};
  // The magnitude picks one of four equal bands: 0.3 * 4 = 1.2 floors to 1 and gives beta 1.0. A
  // magnitude of exactly 1 would give index 4, hence the cap at 3.
  const auto beta_at = std::min<std::int64_t>(base::saturating_cast<std::int64_t>(std::floor(X * 4)), 3);
  // Each row carries the same set of ids, which the field check in `evaluate` relies on when it
  // looks at the first row alone. Decimals are kept by scaling around the rounding: a magnitude of
  // 0.33333 gives iVol 1333.32, rounded to 1333, then 0.1333.
  return MockRow{
      {"Position.fundId", fund},
      {"Position.fund", fund},
      {"Position.strategy", std::string(in.strategy)},
      {"Position.instrument", name},
      {"Position.assetClass", asset},
      {"Instrument.assetClass", asset},
      {"Instrument.ticker", text::strip_whitespace(name)},
      {"Instrument.currency", std::string(name == "EURUSD" || name == "Bund" ? "EUR" : "USD")},
      {"Instance.valuationDate", as_of[index % 3]},
      {"Position.quantity", Q},
      {"Position.exposure", U},
      {"Position.marketValue", A},
      {"Position.grossExposure", A},
      {"Position.netExposure", round_half_away(U * 0.9)},
      {"Position.notional", round_half_away(U * 1.1)},
      {"Benchmark.msciWorld", round_half_away(U * 0.8)},
      {"Greeks.delta", round_half_away(U * 0.01)},
      {"Greeks.gamma", round_half_away(U * 0.0001 * 100) / 100},
      {"Greeks.vega", round_half_away(U * 0.005)},
      {"Greeks.theta", round_half_away(A * -0.002)},
      {"Risk.var95", round_half_away(A * -0.05)},
      {"Risk.cvar", round_half_away(A * -0.07)},
      {"Financing.borrowCost", round_half_away(A * 0.001)},
      {"PnLDaily.pnl", round_half_away(w * 50000)},
      {"PnLMonthly.pnl", round_half_away(w * 200000)},
      {"PnLYearly.pnl", round_half_away(w * 800000)},
      {"RealtimeRiskPosition.iVol", round_half_away(X * 0.4 * 10000) / 10000},
      {"RealtimeRiskPosition.iVolCum", round_half_away(X * 0.6 * 10000) / 10000},
      {"RealtimeRiskPosition.vol", round_half_away(X * 0.35 * 10000) / 10000},
      {"Risk.beta", kBeta[static_cast<std::size_t>(std::max<std::int64_t>(beta_at, 0))]},
      {"InstrumentPrice.price", round_half_away(X * 500 * 100) / 100},
      {"Instrument.daysToExpiry", round_half_away(X * 720)},
      {"Instrument.adv", round_half_away(X * 1000000)},
  };
}

// The date is part of the hashed text, so the figures differ from day to day but not with the
// today text. The contribution derives from the rounded total: a hash of 0.5 gives 125000 and
// 12500.
MockRow daily_row(const std::string& fund, const std::string& date, const Instrument& in) {
  const double z = round_half_away(unit_value(fund + "/" + std::string(in.name) + "/" + date + "/pnl") * 250000);
  return MockRow{
      {"DailyPnl.fundId", fund},
      {"DailyPnl.strategy", std::string(in.strategy)},
      {"DailyPnl.instrument", std::string(in.name)},
      {"DailyPnl.valuationDate", date},
      {"DailyPnl.totalPnl", z},
      {"DailyPnl.navContrib", round_half_away(z / 10)},
  };
}

}  // namespace

// Each byte is mixed in by a multiply and add that wraps modulo 2^64, which is well defined for
// unsigned integers. Changing a constant here, or the text a caller builds, changes the fixture
// figures.
double unit_value(std::string_view text) {
  constexpr std::uint64_t kMul = 0x5851F42D4C957F2DULL;
  std::uint64_t h = 0x9E3779B97F4A7C15ULL;
  // Reading bytes as `unsigned char` keeps the result the same on platforms where plain `char` is
  // signed.
  for (unsigned char b : text) h = h * kMul + b;
  const std::uint64_t x = h * kMul + 0x14057B7EF767814FULL;
  // Dropping 11 bits leaves 53, which a double holds exactly. Scaling by 2^-53 gives [0, 1), and
  // the last step stretches that to [-1, 1): a shifted value of 0 gives -1, and 2^52 gives 0.
  return (static_cast<double>(x >> 11) * 0x1.0p-53) * 2.0 - 1.0;
}

std::string asset_class_of(std::string_view strategy_path) {
  // Without a '|', `find` returns `npos` and the whole text is taken, so "Cash" is its own top
  // part and reaches the last return. "Macro|FX" is cut to "Macro".
  const std::string_view top = strategy_path.substr(0, strategy_path.find('|'));
  if (top == "Equity") return "Equities";
  if (top == "Credit") return "Credit";
  if (top == "Macro") return "Rates & FX";
  return "Cash";
}

// The result is the same day of the month two months back, one month back and in today's month,
// oldest first. The fixed date below is used when the text is too short or its parts cannot be
// read.
std::vector<std::string> as_of_dates(std::string_view today) {
  std::int64_t year = 2026;
  std::int64_t month = 8;
  std::int64_t day = 16;
  if (today.size() >= 8) {
    const auto y = signed_decimal(today.substr(0, 4));
    const auto m = unsigned_decimal(today.substr(4, 2));
    const auto d = unsigned_decimal(today.substr(6, 2));
    if (y && m && d && *m >= 1 && *m <= 12) {
      year = *y;
      month = *m;
      // Capping at 28 keeps the day valid in each of the three months, February included:
      // "20250131" gives 20241128, 20241228 and 20250128.
      day = std::min<std::int64_t>(*d, 28);
    }
  }
  std::vector<std::string> out;
  for (std::int64_t back = 2; back >= 0; --back) {
    std::int64_t m = month - back;
    std::int64_t y = year;
    // One correction is enough: the month is at least 1 and `back` at most 2, so `m` never falls
    // below -1.
    if (m < 1) {
      m += 12;
      y -= 1;
    }
    out.push_back(date_text(y, m, day));
  }
  return out;
}

std::optional<std::int64_t> parse_day(std::string_view text) {
  const auto civil = base::parse_eight_digit(text);
  if (!civil) return std::nullopt;
  return base::days_from_civil(*civil);
}

std::optional<std::int64_t> parse_period(std::string_view text) {
  // Three characters are the least that can hold 'P', one digit and the unit.
  if (text.size() < 3 || text.front() != 'P' || (text.back() != 'D' && text.back() != 'W')) return std::nullopt;
  const auto n = signed_decimal(text.substr(1, text.size() - 2));
  if (!n) return std::nullopt;
  if (text.back() == 'D') return n;
  // Weeks become days, so "P2W" gives 14. A product beyond 64 bits gives none.
  return base::checked_mul<std::int64_t>(*n, 7);
}

// Fund and range problems are gathered together, so a caller sees both at once. For types other
// than "DailyPnl" the range is not looked at and `dates` stays empty.
std::expected<MockRequest, Messages> check_request(const DataSpec& data_spec, std::string_view today) {
  Messages messages;
  MockRequest request;
  auto funds = data_spec.properties.find("fundIds");
  if (funds == data_spec.properties.end()) {
    messages.emplace_back(kFundsNotSet);
  } else if (const auto* list = std::get_if<PropertyValue::List>(&funds->second.value); list && !list->values.empty()) {
    request.funds = list->values;
  } else {
    messages.emplace_back(kFundsShape);
  }

  if (data_spec.type == "DailyPnl") {
    auto range = data_spec.properties.find("dateRange");
    // A null pointer covers two cases, a missing property and one of another shape; the branches
    // below tell them apart to choose the message.
    const auto* dates = range == data_spec.properties.end()
                            ? nullptr
                            : std::get_if<PropertyValue::DateRange>(&range->second.value);
    if (range == data_spec.properties.end()) {
      messages.emplace_back(kRangeNotSet);
    } else if (!dates) {
      messages.emplace_back(kRangeShape);
    } else {
      const auto from = resolve_end(dates->date_from, today);
      const auto to = resolve_end(dates->date_to, today);
      // A range that runs backwards gets no span, and so the same message as an end that cannot be
      // read.
      const auto span = from && to && *from <= *to ? base::checked_sub(*to, *from) : std::nullopt;
      if (!span) {
        messages.emplace_back(kRangeInvalid);
      } else if (*span >= kMaxRangeDays) {
        // The span is a difference, one less than the number of days. From 20250101 to 20250131 it
        // is 30, which makes 31 days and is accepted; one day more is refused.
        messages.push_back(fmt::format("date range spans {} days; the maximum is {}", *span + 1, kMaxRangeDays));
      } else {
        // Both ends passed `resolve_end`, so each day between them has a text and the dereference
        // holds.
        for (std::int64_t d = *from; d <= *to; ++d) request.dates.push_back(*day_text(d));
      }
    }
  }
  if (!messages.empty()) return std::unexpected(std::move(messages));
  return request;
}

// The request is expected to have passed `check_request`, which bounds the dates. A type other
// than the two handled here yields no rows and no error.
std::vector<MockRow> build_rows(const DataSpec& data_spec, const MockRequest& request, std::string_view today) {
  std::vector<MockRow> rows;
  if (data_spec.type == "Position") {
    const std::vector<std::string> as_of = as_of_dates(today);
    rows.reserve(request.funds.size() * kInstruments.size());
    for (const std::string& fund : request.funds) {
      for (std::size_t i = 0; i < kInstruments.size(); ++i) rows.push_back(position_row(fund, kInstruments[i], i, today, as_of));
    }
  } else if (data_spec.type == "DailyPnl") {
    // Two funds over three dates with eight instruments make 48 rows. The nesting below fixes the
    // row order as fund, date, instrument, which is also the order in which unsorted groups first
    // appear.
    rows.reserve(request.funds.size() * request.dates.size() * kInstruments.size());
    for (const std::string& fund : request.funds) {
      for (const std::string& date : request.dates) {
        for (const Instrument& in : kInstruments) rows.push_back(daily_row(fund, date, in));
      }
    }
  }
  return rows;
}

}  // namespace dataview::mock::fixtures
