/*
 * Converts civil dates to signed day counts and back, and builds date moves, weekdays and the
 * eight-digit text around that pair. Both conversions work on years that start in March and on
 * eras of 400 years, which have 146097 days each. Validity is checked by the text functions, while
 * the conversion to a day count and the moves built on it take the date as given.
 */
#include "base/date.hpp"

#include <chrono>
#include <limits>

#include <fmt/format.h>

#include "base/num.hpp"

namespace base {

bool is_leap_year(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::uint32_t days_in_month(std::int64_t year, std::uint32_t month) {
  static constexpr std::uint32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && is_leap_year(year)) return 29;
  return kDays[month - 1];
}

bool is_valid(const CivilDate& d) { return d.day >= 1 && d.day <= days_in_month(d.year, d.month); }

// Howard Hinnant's days_from_civil / civil_from_days, in 64-bit arithmetic.
std::int64_t days_from_civil(const CivilDate& d) {
  // Widened first: the smallest 32-bit year minus one would overflow in 32 bits.
  std::int64_t y = d.year;
  const std::int64_t m = d.month;
  // January and February belong to the previous March-based year, which puts the leap day last,
  // where it shifts no other month.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // For 2000-02-29, y is 1999, era 4 and yoe 399; doy is 337 + 28 = 365, doe 146096, and the
  // result 11016.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::optional<CivilDate> civil_from_days(std::int64_t z) {
  // Bounds of the 32-bit year range, so nothing below can overflow.
  static const std::int64_t lo = days_from_civil({std::numeric_limits<std::int32_t>::min(), 1, 1});
  static const std::int64_t hi = days_from_civil({std::numeric_limits<std::int32_t>::max(), 12, 31});
  if (z < lo || z > hi) return std::nullopt;
  z += 719468;
  // Division truncates toward zero, so negative counts are shifted first: z = -1 gives era -1, not
  // 0.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing. On an era's last day, 146096, this is (146096 - 100 +
  // 4 - 1) / 365 = 399; without the last term it would reach 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2);
  return CivilDate{static_cast<std::int32_t>(y), static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(d)};
}

unsigned weekday_from_days(std::int64_t z) {
  // Day 0 was a Thursday, hence the 4. The second branch keeps the remainder from going negative:
  // -4 gives 0 (Sunday), -5 gives 6 (Saturday).
  return static_cast<unsigned>(z >= -4 ? (z + 4) % 7 : (z + 5) % 7 + 6);
}

std::optional<CivilDate> add_days(const CivilDate& d, std::int64_t days) {
  auto sum = checked_add(days_from_civil(d), days);
  if (!sum) return std::nullopt;
  return civil_from_days(*sum);
}

std::optional<std::string> eight_digit_text(const CivilDate& d) {
  if (d.year < 1 || d.year > 9999 || !is_valid(d)) return std::nullopt;
  return fmt::format("{:04}{:02}{:02}", d.year, d.month, d.day);
}

std::optional<CivilDate> parse_eight_digit(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  auto num = [&](std::size_t at, std::size_t n) {
    std::uint32_t v = 0;
    for (std::size_t i = at; i < at + n; ++i) v = v * 10 + static_cast<std::uint32_t>(text[i] - '0');
    return v;
  };
  CivilDate d{static_cast<std::int32_t>(num(0, 4)), num(4, 2), num(6, 2)};
  if (d.year < 1 || !is_valid(d)) return std::nullopt;
  return d;
}

CivilDate today_utc() {
  const auto now = std::chrono::system_clock::now();
  // Floor, not truncation, so an instant before 1970 falls on the earlier day.
  const auto days = std::chrono::floor<std::chrono::days>(now).time_since_epoch().count();
  return *civil_from_days(days);
}

}  // namespace base
