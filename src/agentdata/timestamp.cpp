/*
 * Turns millisecond counts into date texts and back, with whole days as the meeting point.
 * Formatting floors to seconds, splits off the days and keeps the second of the day for the clock
 * part. Parsing cuts the text at the first blank or T, splits both halves into pieces and sums
 * them without range checks, so 25 hours carry into the next day.
 */
#include "agentdata/timestamp.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <vector>

#include <fmt/format.h>

#include "base/date.hpp"
#include "base/num.hpp"

namespace agentdata {
namespace {

// C++ division truncates toward zero, so an inexact quotient of operands with differing signs is
// stepped down: -1 over 1000 gives -1, which makes -1 ms format as 1969-12-31 23:59:59. The
// divisor must not be zero.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// A signed decimal integer (optional sign, then digits); 0 for anything
// else, including a number beyond 64 bits.
std::int64_t read_piece(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  if (i == s.size()) return 0;
  std::uint64_t v = 0;
  // The whole rest must be digits: from_chars takes no sign for an unsigned value, and trailing
  // text, as in 05Z or 05.5, makes the piece 0.
  auto [p, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v);
  if (ec != std::errc{} || p != s.data() + s.size()) return 0;
  // Negating in unsigned arithmetic lets the magnitude 2^63 become INT64_MIN without signed
  // overflow.
  if (negative) return v > 9223372036854775808ull ? 0 : static_cast<std::int64_t>(0ull - v);
  return v > 9223372036854775807ull ? 0 : static_cast<std::int64_t>(v);
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    std::size_t at = s.find(sep, start);
    out.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return out;
}

// Days from 1970-01-01 to year-month-day, where month and day may lie
// outside their ranges (they count on from the first of the month).
std::int64_t days_of(std::int64_t year, std::int64_t month, std::int64_t day) {
  const std::int64_t m0 = month - 1;
  const std::int64_t carry = floor_div(m0, 12);
  const std::int64_t y = base::saturating_add(year, carry);
  // Brings the month back into 1 to 12: month 14 of 2023 becomes February 2024, and month 0
  // becomes December of the year before.
  const std::int64_t m = m0 - carry * 12 + 1;
  // Years beyond the 32-bit range saturate; such texts have no real date.
  const std::int64_t yc = std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX);
  const std::int64_t first = base::days_from_civil(
      base::CivilDate{static_cast<std::int32_t>(yc), static_cast<std::uint32_t>(m), 1});
  return base::saturating_add(first, base::saturating_sub(day, std::int64_t{1}));
}

}  // namespace

std::string format_time(std::int64_t ms) {
  const std::int64_t seconds = floor_div(ms, 1000);
  const std::int64_t days = floor_div(seconds, 86400);
  const std::int64_t sod = seconds - days * 86400;
  const auto date = base::civil_from_days(days).value_or(base::CivilDate{});
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", date.year, date.month, date.day, sod / 3600,
                     sod / 60 % 60, sod % 60);
}

std::int64_t parse_time(std::string_view text) {
  std::string_view date = text;
  std::string_view time = "00:00:00";
  if (auto sep = text.find_first_of("T "); sep != std::string_view::npos) {
    date = text.substr(0, sep);
    std::string_view rest = text.substr(sep + 1);
    time = rest.substr(0, rest.find_first_of("T "));
  }
  const auto d = split(date, '-');
  const auto t = split(time, ':');
  auto piece = [](const std::vector<std::string_view>& parts, std::size_t i, std::int64_t missing) {
    // The default stands in only for an absent piece; one that is present but unreadable counts as
    // 0. Since split yields at least one piece, empty text has year 0, not 1970.
    return i < parts.size() ? read_piece(parts[i]) : missing;
  };
  const std::int64_t days = days_of(piece(d, 0, 1970), piece(d, 1, 1), piece(d, 2, 1));
  auto sat_mul = [](std::int64_t a, std::int64_t b) {
    return base::checked_mul(a, b).value_or((a < 0) != (b < 0) ? INT64_MIN : INT64_MAX);
  };
  std::int64_t secs = base::saturating_add(sat_mul(days, 86400), sat_mul(piece(t, 0, 0), 3600));
  secs = base::saturating_add(secs, sat_mul(piece(t, 1, 0), 60));
  secs = base::saturating_add(secs, piece(t, 2, 0));
  return sat_mul(secs, 1000);
}

}  // namespace agentdata
