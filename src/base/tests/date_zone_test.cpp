// Next-fire labels: relative day texts in a zone, across a daylight-saving
// change, and the range guard.
#include <gtest/gtest.h>

#include <date/date.h>
#include <date/tz.h>

#include "base/date.hpp"

namespace {

using base::next_fire_label;

// Unix seconds of a UTC civil time.
std::int64_t utc(int y, unsigned m, unsigned d, int hh, int mm) {
  using namespace date;
  const sys_days civil = year{y} / month{m} / day{d};
  return (std::int64_t{civil.time_since_epoch().count()} * 86400) + hh * 3600 + mm * 60;
}

base::TimeZone new_york() { return date::locate_zone("America/New_York"); }

TEST(NextFireLabel, CountsCalendarDaysAcrossTheChange) {
  const base::TimeZone ny = new_york();
  // Saturday 7 March 2026, 22:00 EST.
  const std::int64_t now = utc(2026, 3, 8, 3, 0) * 1000;
  // Sunday 03:30 EDT is tomorrow, although only 4.5 hours away.
  EXPECT_EQ(next_fire_label(utc(2026, 3, 8, 7, 30) * 1000, now, ny), "Sun 03:30");
  // Saturday 14 March 21:00 EDT: the next Saturday is seven calendar days
  // ahead, though one hour less than seven days of time.
  EXPECT_EQ(next_fire_label(utc(2026, 3, 15, 1, 0) * 1000, now, ny), "14 Mar 21:00");
  EXPECT_EQ(next_fire_label(utc(2026, 3, 14, 1, 0) * 1000, now, ny), "Fri 21:00");
}

TEST(NextFireLabel, RelativeToToday) {
  const base::TimeZone ny = new_york();
  const std::int64_t now = utc(2026, 8, 5, 16, 0) * 1000;  // Wed 12:00 in New York
  struct Case {
    std::int64_t at_ms;
    const char* want;
  };
  const Case cases[] = {
      {utc(2026, 8, 5, 21, 30) * 1000, "17:30"},        // later today
      {utc(2026, 8, 5, 13, 0) * 1000, "09:00"},         // earlier today
      {utc(2026, 8, 6, 13, 0) * 1000, "Thu 09:00"},     // tomorrow
      {utc(2026, 8, 11, 13, 0) * 1000, "Tue 09:00"},    // six days ahead
      {utc(2026, 8, 12, 13, 0) * 1000, "12 Aug 09:00"}, // seven days ahead
      {utc(2026, 8, 4, 13, 0) * 1000, "4 Aug 09:00"},   // yesterday
      {utc(2026, 8, 6, 3, 59) * 1000, "23:59"},         // still today in New York
      {253'402'207'200'001, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(next_fire_label(c.at_ms, now, ny), c.want) << c.at_ms;
  EXPECT_EQ(next_fire_label(now, -377'705'023'201'001, ny), "");
  EXPECT_EQ(next_fire_label(utc(2026, 8, 5, 21, 30) * 1000, now, nullptr), "21:30");
}

}  // namespace

namespace {

// A time stamp as a user reads it: the zone's civil date and time of day to
// the second, the day without a leading zero, the range guard.
TEST(DateTimeText, TheZonesDateAndTimeToTheSecond) {
  const base::TimeZone ny = new_york();
  struct Case {
    std::int64_t at_ms;
    base::TimeZone zone;
    const char* want;
  };
  const Case cases[] = {
      {utc(2026, 8, 5, 9, 30) * 1000 + 12'345, nullptr, "5 Aug 2026 09:30:12"},
      {utc(2026, 8, 5, 9, 30) * 1000 + 12'999, ny, "5 Aug 2026 05:30:12"},  // EDT, the milliseconds dropped
      {utc(2026, 12, 29, 3, 4) * 1000, ny, "28 Dec 2026 22:04:00"},        // EST: the day before in New York
      {utc(2026, 12, 11, 23, 59) * 1000 + 59'000, nullptr, "11 Dec 2026 23:59:59"},
      {0, nullptr, "1 Jan 1970 00:00:00"},
      {-1, nullptr, "31 Dec 1969 23:59:59"},  // floored, not truncated toward zero
      {253'402'207'200'001, nullptr, ""},
      {-377'705'023'201'001, nullptr, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(base::date_time_text(c.at_ms, c.zone), c.want) << c.at_ms;
}

}  // namespace
