// Date bounds: text forms, resolution, presets, labels and typed dates.
#include "ui-core/daterange.hpp"

#include <algorithm>
#include <cstdio>

#include "base/num.hpp"
#include "text-engine/unicode.hpp"

namespace ui_core {

// Models a day that is today, fixed, or an offset back from today, and converts it between stored
// text, real dates and display labels. Stored text goes through DateBound::parse and to_text,
// while text typed by a user goes through the slash-separated parsers, which yield plain dates.
// resolve turns a bound into a date against the today it is given. Presets are built from bounds,
// and the label functions find them again by equality, which looks at the kind and just the
// payload that kind uses.
bool operator==(const DateBound& a, const DateBound& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case DateBound::Kind::Today:
      return true;
    case DateBound::Kind::Fixed:
      return a.date == b.date;
    case DateBound::Kind::Ago:
      return a.offset == b.offset;
  }
  return false;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Reads signed parts with units in the order Y, M, W, D, in either letter case. A sign before the
// P flips the whole offset and a sign inside flips one part: "-P1Y-3D" gives years -1 and days 3.
// Positive values mean the past, because resolve subtracts them.
std::optional<DateOffset> parse_offset(std::string_view t) {
  std::size_t i = 0;
  bool negate = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negate = t[i++] == '-';
  if (i >= t.size() || (t[i] != 'P' && t[i] != 'p')) return std::nullopt;
  ++i;
  std::int64_t years = 0, months = 0, days = 0;
  int last_unit = -1;  // 0 Y, 1 M, 2 W, 3 D
  bool any = false;
  while (i < t.size()) {
    bool neg = false;
    if (t[i] == '+' || t[i] == '-') neg = t[i++] == '-';
    std::size_t digits = 0;
    std::int64_t n = 0;
    while (i < t.size() && is_digit(t[i])) {
      // The digit limit is checked before the multiplication, so n cannot overflow however long
      // the digit run is.
      if (++digits > 6) return std::nullopt;
      n = n * 10 + (t[i++] - '0');
    }
    // A part needs both a number and a unit letter, which refuses "PD" and "P3".
    if (digits == 0 || i >= t.size()) return std::nullopt;
    int unit = -1;
    switch (t[i]) {
      case 'Y': case 'y': unit = 0; break;
      case 'M': case 'm': unit = 1; break;
      case 'W': case 'w': unit = 2; break;
      case 'D': case 'd': unit = 3; break;
      default: return std::nullopt;
    }
    ++i;
    if (unit <= last_unit) return std::nullopt;  // out of order or repeated
    last_unit = unit;
    if (neg) n = -n;
    switch (unit) {
      case 0: years = n; break;
      case 1: months = n; break;
      // Weeks have no field of their own and are folded into days, so "P1W2D" is 9 days.
      case 2: days += 7 * n; break;
      default: days += n; break;
    }
    any = true;
  }
  // A lone "P" has no parts and is refused.
  if (!any) return std::nullopt;
  if (negate) {
    years = -years;
    months = -months;
    days = -days;
  }
  // Six digits a part keep every value far inside 32 bits.
  return DateOffset{std::int32_t(years), std::int32_t(months), std::int32_t(days)};
}

// Zero parts are left out, and an all-zero offset is written "P0D" because parse_offset would
// refuse a bare "P". Weeks come back as days: "P2W" is written "P14D".
std::string format_offset(const DateOffset& o) {
  if (o.years == 0 && o.months == 0 && o.days == 0) return "P0D";
  std::string s = "P";
  if (o.years != 0) s += std::to_string(o.years) + "Y";
  if (o.months != 0) s += std::to_string(o.months) + "M";
  if (o.days != 0) s += std::to_string(o.days) + "D";
  return s;
}

std::optional<DateBound> DateBound::parse(std::string_view text) {
  const std::string_view t = text_engine::trim(text);
  if (t.empty()) return std::nullopt;
  if (t == "today") return DateBound::today();
  // Eight digits are read as year, month, day, so 20240305 is 5 March 2024. If from_ymd refuses
  // the date, the whole text is refused.
  if (t.size() == 8 && std::all_of(t.begin(), t.end(), is_digit)) {
    const auto y = std::int32_t((t[0] - '0') * 1000 + (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0'));
    const auto m = std::uint32_t((t[4] - '0') * 10 + (t[5] - '0'));
    const auto d = std::uint32_t((t[6] - '0') * 10 + (t[7] - '0'));
    if (const auto date = Date::from_ymd(y, m, d)) return DateBound::fixed(*date);
    return std::nullopt;
  }
  if (const auto o = parse_offset(t)) return DateBound{Kind::Ago, {}, *o};
  return std::nullopt;
}

std::string DateBound::to_text() const {
  switch (kind) {
    case Kind::Today:
      return "today";
    case Kind::Fixed: {
      char buf[16];
      // Zero padding gives the eight digits parse looks for when the year has at most four.
      std::snprintf(buf, sizeof buf, "%04d%02u%02u", int(date.year), unsigned(date.month), unsigned(date.day));
      return buf;
    }
    case Kind::Ago:
      return format_offset(offset);
  }
  return "today";
}

Date DateBound::resolve(const Date& today) const {
  switch (kind) {
    case Kind::Today:
      return today;
    case Kind::Fixed:
      return date;
    case Kind::Ago: {
      // Years become months in 64 bits, since 12 times a 32-bit year count could overflow.
      const std::int64_t n = 12 * std::int64_t(offset.years) + offset.months;
      Date d = n != 0 ? today.add_months(-n) : today;
      // Months are taken off before days, and the order changes the result: one month and one day
      // before 1 March 2024 goes through 1 February to 31 January, whereas days first would end on
      // 29 January. A negative part moves forward, so "P1Y-3D" on 5 March 2024 is 8 March 2023.
      return d.add_days(-std::int64_t(offset.days));
    }
  }
  return today;
}

// The "to date" starts are fixed dates worked out from t, so the list has to be rebuilt when the
// day changes. List order matters, since lookups take the first match. t must hold a valid year
// and month, as the result of from_ymd is dereferenced unchecked.
std::vector<RangePreset> range_presets(const Date& t) {
  const auto fixed = [](std::int32_t y, std::uint32_t m) { return DateBound::fixed(*Date::from_ymd(y, m, 1)); };
  // Integer division finds the first month of the quarter: for August, 7 / 3 is 2, and 3 * 2 + 1
  // is 7, July.
  const std::uint32_t q = 3 * ((t.month - 1u) / 3u) + 1u;
  return {
      {"Today", DateBound::today(), DateBound::today()},
      {"Yesterday", DateBound::ago(0, 0, 1), DateBound::ago(0, 0, 1)},
      {"Last 7 days", DateBound::ago(0, 0, 7), DateBound::today()},
      {"Last 14 days", DateBound::ago(0, 0, 14), DateBound::today()},
      {"Last 30 days", DateBound::ago(0, 0, 30), DateBound::today()},
      {"Last 90 days", DateBound::ago(0, 0, 90), DateBound::today()},
      {"Last 6 months", DateBound::ago(0, 6, 0), DateBound::today()},
      {"Last 12 months", DateBound::ago(0, 12, 0), DateBound::today()},
      {"Month to date", fixed(t.year, t.month), DateBound::today()},
      {"Quarter to date", fixed(t.year, q), DateBound::today()},
      {"Year to date", fixed(t.year, 1), DateBound::today()},
  };
}

// The start-of-period entries are fixed dates taken from t, while the others move with today.
std::vector<DatePreset> date_presets(const Date& t) {
  const auto fixed = [](std::int32_t y, std::uint32_t m) { return DateBound::fixed(*Date::from_ymd(y, m, 1)); };
  const std::uint32_t q = 3 * ((t.month - 1u) / 3u) + 1u;
  return {
      {"Today", DateBound::today()},
      {"Yesterday", DateBound::ago(0, 0, 1)},
      {"7 days ago", DateBound::ago(0, 0, 7)},
      {"30 days ago", DateBound::ago(0, 0, 30)},
      {"Start of month", fixed(t.year, t.month)},
      {"Start of quarter", fixed(t.year, q)},
      {"Start of year", fixed(t.year, 1)},
  };
}

std::string format_date(const Date& d) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02u/%02u/%04d", unsigned(d.day), unsigned(d.month), int(d.year));
  return buf;
}

// A one-day span is written as a single date, a form parse_typed_span reads back as equal ends.
std::string format_span(const Date& a, const Date& b) {
  if (a == b) return format_date(a);
  return format_date(a) + " - " + format_date(b);
}

std::string span_label(const std::optional<DateSpan>& span, const std::vector<RangePreset>& presets,
                       const Date& today) {
  if (!span) return "";
  for (const RangePreset& p : presets) {
    // The bounds themselves must match, not the days they fall on, so a fixed span that happens to
    // cover a preset's days is labelled with its dates.
    if (p.start == span->start && p.end == span->end) return p.label;
  }
  return format_span(span->start.resolve(today), span->end.resolve(today));
}

std::string bound_label(const std::optional<DateBound>& bound, const std::vector<DatePreset>& presets,
                        const Date& today) {
  if (!bound) return "";
  for (const DatePreset& p : presets) {
    // Exact bounds are compared here too; a fixed date equal to yesterday is shown as a date, not
    // as "Yesterday".
    if (p.bound == *bound) return p.label;
  }
  return format_date(bound->resolve(today));
}

std::optional<Date> parse_typed_date(std::string_view text) {
  const std::string_view t = text_engine::trim(text);
  std::string_view parts[3];
  std::size_t n = 0, at = 0;
  while (true) {
    const auto slash = t.find('/', at);
    // Checked before the store, so a fourth field such as in "1/2/3/2024" is refused instead of
    // being written past the array.
    if (n == 3) return std::nullopt;
    parts[n++] = t.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
    if (slash == std::string_view::npos) break;
    at = slash + 1;
  }
  if (n != 3) return std::nullopt;
  const auto digits = [](std::string_view s, std::size_t lo, std::size_t hi) {
    return s.size() >= lo && s.size() <= hi && std::all_of(s.begin(), s.end(), is_digit);
  };
  // Day and month may have one or two digits, but the year needs exactly four: "5/3/2024" passes
  // and "5/3/24" does not. The short lengths also keep num from overflowing.
  if (!digits(parts[0], 1, 2) || !digits(parts[1], 1, 2) || !digits(parts[2], 4, 4)) return std::nullopt;
  const auto num = [](std::string_view s) {
    std::uint32_t v = 0;
    for (char c : s) v = v * 10 + std::uint32_t(c - '0');
    return v;
  };
  return Date::from_ymd(std::int32_t(num(parts[2])), num(parts[1]), num(parts[0]));
}

// Dashes can separate the two dates because the dates themselves use slashes. One piece is a
// one-day span, and two may come in either order. A trailing dash leaves an empty second piece,
// which fails as a date.
std::optional<std::pair<Date, Date>> parse_typed_span(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t at = 0;
  while (true) {
    const auto dash = text.find('-', at);
    pieces.push_back(text_engine::trim(text.substr(at, dash == std::string_view::npos ? std::string_view::npos : dash - at)));
    if (dash == std::string_view::npos) break;
    at = dash + 1;
  }
  if (pieces.size() == 1) {
    if (const auto d = parse_typed_date(pieces[0])) return std::pair{*d, *d};
    return std::nullopt;
  }
  if (pieces.size() != 2) return std::nullopt;
  const auto a = parse_typed_date(pieces[0]);
  const auto b = parse_typed_date(pieces[1]);
  if (!a || !b) return std::nullopt;
  return std::pair{std::min(*a, *b), std::max(*a, *b)};
}

}  // namespace ui_core
