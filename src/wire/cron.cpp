/*
 * Cuts a cron expression into fields at white space and words them in English, passing through
 * names and numbers it does not recognise. `parse` and `describe` both start from `fields` and
 * check the count before indexing, but neither calls the other, so getting a phrase does not mean
 * `parse` would accept the expression. `describe` words the time first, then weekday, day, month
 * and year, handing each part to a helper. The views passed between these functions borrow the
 * caller's string.
 */
#include "wire/cron.hpp"

#include "base/utf8.hpp"
#include "base/white_space.hpp"

#include <charconv>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

namespace wire::cron {
namespace {

// Length in bytes of the well-formed White_Space character at `at`, or 0.
std::size_t white_space_at(std::string_view s, std::size_t at) {
  // Ill-formed bytes yield 0 like any ordinary character, so `fields` keeps them inside a field
  // instead of splitting there.
  const base::utf8::Scalar c = base::utf8::scalar_at(s, at);
  return c.valid && base::is_white_space(c.value) ? c.length : 0;
}

// An optional leading "+" then one or more digits, fitting in 64 bits.
std::optional<std::uint64_t> unsigned_number(std::string_view t) {
  // std::from_chars accepts no plus sign, so it is dropped here; a lone "+" is then empty and
  // "++5" fails the digit check.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

// An optional sign then one or more digits, fitting in 32 bits.
std::optional<std::int32_t> signed_number(std::string_view t) {
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return std::nullopt;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::int64_t v = 0;
  for (char c : t) {
    v = v * 10 + (c - '0');
    // Stopping here keeps `v` far from 64-bit overflow however long the text is. The bound is one
    // above INT32_MAX so that "-2147483648" survives; a positive 2147483648 is rejected by the
    // range check below.
    if (v > 2147483648LL) return std::nullopt;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

// Empty pieces are kept: "2,,4" gives three pieces and an empty text gives one. The views borrow
// `s`.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    auto at = s.find(sep, start);
    out.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

constexpr std::string_view kDays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
constexpr std::string_view kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr std::string_view kOrdinals[] = {"", "first", "second", "third", "fourth", "fifth"};

bool open_day(std::string_view f) { return f == "?" || f == "*"; }

std::string weekday_text(std::string_view w) {
  if (auto dash = w.find('-'); dash != std::string_view::npos) {
    return fmt::format("{} through {}", day_name(w.substr(0, dash)), day_name(w.substr(dash + 1)));
  }
  if (w.find(',') != std::string_view::npos) {
    std::vector<std::string> names;
    for (auto piece : split(w, ',')) names.push_back(day_name(piece));
    return join(names, ", ");
  }
  // "6L" becomes "last FRI".
  if (!w.empty() && w.back() == 'L') return fmt::format("last {}", day_name(w.substr(0, w.size() - 1)));
  if (auto hash = w.find('#'); hash != std::string_view::npos) {
    const auto count = unsigned_number(w.substr(hash + 1)).value_or(0);
    // The bound keeps the index inside the six-entry table: "6#3" reads "third FRI", while a count
    // of 7 is printed as digits.
    const std::string ordinal = count <= 5 ? std::string(kOrdinals[count]) : std::to_string(count);
    return fmt::format("{} {}", ordinal, day_name(w.substr(0, hash)));
  }
  return day_name(w);
}

std::string day_of_month_text(std::string_view d) {
  // Tested before the trailing W below, which would otherwise take "LW" for a day called "L";
  // "15W" does belong there and names day 15.
  if (d == "LW") return "the last weekday";
  if (d == "L") return "the last day";
  if (!d.empty() && d.back() == 'W') {
    while (!d.empty() && d.back() == 'W') d.remove_suffix(1);
    return fmt::format("the weekday nearest to day {}", d);
  }
  return std::string(d);
}

std::string month_text(std::string_view m) {
  if (auto dash = m.find('-'); dash != std::string_view::npos) {
    return fmt::format("{} through {}", month_name(m.substr(0, dash)), month_name(m.substr(dash + 1)));
  }
  if (m.find(',') != std::string_view::npos) {
    std::vector<std::string> names;
    for (auto piece : split(m, ',')) names.push_back(month_name(piece));
    return join(names, ", ");
  }
  return month_name(m);
}

}  // namespace

std::vector<std::string_view> fields(std::string_view expression) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < expression.size()) {
    if (auto ws = white_space_at(expression, i)) {
      i += ws;
      continue;
    }
    // The field's end is sought byte by byte. Stepping into the middle of a multi-byte character
    // is harmless, because a continuation byte never starts a well-formed one.
    const std::size_t start = i;
    while (i < expression.size() && white_space_at(expression, i) == 0) ++i;
    out.push_back(expression.substr(start, i - start));
  }
  return out;
}

std::expected<void, std::string> parse(std::string_view expression) {
  const auto f = fields(expression);
  if (f.empty()) return std::unexpected("Expression is empty");
  if (f.size() < 6) return std::unexpected("Expected at least 6 fields");
  if (f.size() > 7) return std::unexpected("Expected at most 7 fields");
  // One open day field is enough, and "*" counts as open just like "?": "0 0 9 * * *" passes, "0 0
  // 9 15 * MON" does not. What the fields contain is otherwise not checked.
  if (open_day(f[3]) || open_day(f[5])) return {};
  return std::unexpected("Day-of-month and day-of-week cannot both be specified (one must be '?')");
}

std::string field_text(std::string_view f, std::string_view unit) {
  if (f == "*") return fmt::format("every {}", unit);
  if (f.size() >= 2 && f.starts_with("*/")) return fmt::format("every {} {}s", f.substr(2), unit);
  // Only a stepped range is reworded: "10-30/5" becomes "10-30 (every 5)", while "0/5" has no dash
  // and is returned as written.
  if (f.find('-') != std::string_view::npos && f.find('/') != std::string_view::npos) {
    const auto slash = f.find('/');
    return fmt::format("{} (every {})", f.substr(0, slash), f.substr(slash + 1));
  }
  return std::string(f);
}

std::string hour_text(std::string_view h) {
  if (h == "*") return "every hour";
  if (h.starts_with("*/")) return fmt::format("every {} hours", h.substr(2));
  // Only a plain number gets a clock reading, so "15" gives "3 PM"; a range such as "9-17" fails
  // the digit check and ends as "hour 9-17".
  if (auto n = signed_number(h)) {
    if (*n == 0) return "midnight";
    if (*n == 12) return "noon";
    if (*n > 12) return fmt::format("{} PM", *n - 12);
    return fmt::format("{} AM", *n);
  }
  return fmt::format("hour {}", h);
}

std::string day_name(std::string_view t) {
  // Days count from 1 for SUN, so "2" gives "MON". Testing for at least 1 also stops the unsigned
  // subtraction from wrapping; "8" or "MON" comes back unchanged.
  if (auto n = unsigned_number(t); n && *n >= 1 && *n <= 7) return std::string(kDays[*n - 1]);
  return std::string(t);
}

std::string month_name(std::string_view t) {
  if (auto n = unsigned_number(t); n && *n >= 1 && *n <= 12) return std::string(kMonths[*n - 1]);
  return std::string(t);
}

// For "0 30 14 15 3 ?" the seconds are "0", giving "At minute 30", then " past 2 PM", ", on day
// 15" and " of MAR". Fields beyond the seventh do not stop the wording, but the year is added only
// when there are exactly seven.
std::string describe(std::string_view expression) {
  const auto f = fields(expression);
  if (f.empty()) return {};
  if (f.size() < 6) return std::string(kInvalidExpression);
  const auto s = f[0], m = f[1], h = f[2], d = f[3], mo = f[4], w = f[5];

  std::string out;
  if (s == "0" && m == "0" && h == "0") {
    out = "At midnight";
  } else if (s == "0" && m == "0") {
    out = "At " + hour_text(h);
  } else if (s == "0") {
    out = "At minute " + field_text(m, "minute");
    if (h != "*") out += " past " + hour_text(h);
  } else {
    out = "At " + field_text(s, "second") + " seconds";
    // With "*" for both minute and hour the seconds say it all, so "15 * * * * ?" stays "At 15
    // seconds".
    if (!(m == "*" && h == "*")) out += ", minute " + field_text(m, "minute");
    if (h != "*") out += ", " + hour_text(h);
  }
  if (!open_day(w)) out += ", on " + weekday_text(w);
  if (!open_day(d)) out += ", on day " + day_of_month_text(d);
  if (mo != "*") out += " of " + month_text(mo);
  if (f.size() == 7 && f[6] != "*") out += fmt::format(" in {}", f[6]);
  return out;
}

}  // namespace wire::cron
