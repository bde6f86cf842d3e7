#pragma once
// Civil (proleptic Gregorian) dates with checked arithmetic.
//
// Days are counted from 1970-01-01 (day 0) as signed 64-bit numbers; the
// conversions are exact for every year representable in 32 bits. "Eight-digit
// text" is the YYYYMMDD form the date settings and the mock engine exchange.
// The zone-aware texts (`next_fire_label`, `date_time_text`, in
// date_zone.cpp) take a zone of the IANA database by pointer, so this header
// includes no time-zone header.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace date {
class time_zone;
}

namespace base {

struct CivilDate {
  std::int32_t year = 1970;
  std::uint32_t month = 1;  // 1..12
  std::uint32_t day = 1;    // 1..days_in_month
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
  friend auto operator<=>(const CivilDate&, const CivilDate&) = default;
};

bool is_leap_year(std::int64_t year);
std::uint32_t days_in_month(std::int64_t year, std::uint32_t month);  // 0 for a bad month
bool is_valid(const CivilDate& d);

std::int64_t days_from_civil(const CivilDate& d);
// Nothing when the day count lies outside the 32-bit year range.
std::optional<CivilDate> civil_from_days(std::int64_t days);

// Weekday of a day count: 0 Sunday .. 6 Saturday.
unsigned weekday_from_days(std::int64_t days);

// `d` moved by `days`; nothing on overflow or outside the year range.
std::optional<CivilDate> add_days(const CivilDate& d, std::int64_t days);

// "YYYYMMDD" for years 1..9999; other years have no eight-digit text.
std::optional<std::string> eight_digit_text(const CivilDate& d);
// Exactly eight ASCII digits naming a calendar date with a year from 1 on.
std::optional<CivilDate> parse_eight_digit(std::string_view text);

// Today's date in UTC from the system clock.
CivilDate today_utc();

// A zone of the IANA time-zone database (date/tz); null is UTC.
using TimeZone = const date::time_zone*;

// A schedule's next fire time in `zone`, relative to now (both Unix
// milliseconds): "%H:%M" on the same local day, "%a %H:%M" 1 to 6 calendar
// days ahead, else "%-d %b %H:%M". Empty outside the supported range of
// instants (years -9999 to 9999).
std::string next_fire_label(std::int64_t at_ms, std::int64_t now_ms, TimeZone zone);

// An instant (Unix milliseconds, floored to the second) as a user reads it
// in `zone`: "%-d %b %Y %H:%M:%S", e.g. "5 Aug 2026 09:30:12". Empty outside
// the supported range of instants (years -9999 to 9999).
std::string date_time_text(std::int64_t at_ms, TimeZone zone);

// The system's own zone, or null (UTC) when the system names none the
// database holds.
TimeZone system_time_zone();

}  // namespace base
