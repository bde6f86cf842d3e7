// Market clocks at fixed instants.
#include "tavrin-client/clocks.hpp"

#include <gtest/gtest.h>

#include <date/date.h>

namespace {

using namespace tavrin_client;

// Unix seconds of a UTC civil time.
std::int64_t utc(int y, unsigned m, unsigned d, int hh, int mm) {
  using namespace date;
  const sys_days civil = year{y} / month{m} / day{d};
  return (std::int64_t{civil.time_since_epoch().count()} * 86400) + hh * 3600 + mm * 60;
}

MarketClocks london_home() {
  return MarketClocks::make([] { return std::optional<std::string>("Europe/Paris"); });
}

TEST(MarketClocks, HomeFollowsTheSystemZone) {
  using Name = std::optional<std::string>;
  EXPECT_EQ(home_market(Name("Asia/Tokyo")), 0u);
  EXPECT_EQ(home_market(Name("America/New_York")), 2u);
  EXPECT_EQ(home_market(Name("Europe/Berlin")), 1u);
  EXPECT_EQ(home_market(Name("UTC+3")), 1u);
  EXPECT_EQ(home_market(std::nullopt), 1u);
  const MarketClocks m = MarketClocks::make([] { return Name("America/New_York"); });
  const auto labels = m.labels(utc(2026, 8, 5, 12, 0), 0);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_FALSE(labels[0].home);
  EXPECT_TRUE(labels[2].home);
  EXPECT_FALSE(m.last_minute);
}

TEST(MarketClocks, OpenAndClosedByTheLocalClock) {
  const MarketClocks m = london_home();
  struct Case {
    std::int64_t at;
    std::size_t market;
    const char* time;
    const char* label;
  };
  // 2026-08-05 is a Wednesday; Tokyo is UTC+9, London BST (UTC+1), New York EDT (UTC-4).
  const Case cases[] = {
      {utc(2026, 8, 5, 2, 29), 0, "11:29", "Tokyo \xC2\xB7 JST \xC2\xB7 TSE open"},
      {utc(2026, 8, 5, 2, 30), 0, "11:30", "Tokyo \xC2\xB7 JST \xC2\xB7 TSE closed"},
      {utc(2026, 8, 5, 3, 30), 0, "12:30", "Tokyo \xC2\xB7 JST \xC2\xB7 TSE open"},
      {utc(2026, 8, 5, 6, 30), 0, "15:30", "Tokyo \xC2\xB7 JST \xC2\xB7 TSE closed"},
      {utc(2026, 8, 5, 15, 29), 1, "16:29", "London \xC2\xB7 BST \xC2\xB7 LSE open"},
      {utc(2026, 8, 5, 15, 30), 1, "16:30", "London \xC2\xB7 BST \xC2\xB7 LSE closed"},
      {utc(2026, 8, 5, 13, 29), 2, "09:29", "New York \xC2\xB7 EDT \xC2\xB7 NYSE closed"},
      {utc(2026, 8, 5, 13, 30), 2, "09:30", "New York \xC2\xB7 EDT \xC2\xB7 NYSE open"},
      // Saturday in Tokyo while it is still Friday in New York.
      {utc(2026, 8, 7, 16, 0), 0, "01:00", "Tokyo \xC2\xB7 JST \xC2\xB7 TSE closed"},
      {utc(2026, 8, 7, 16, 0), 2, "12:00", "New York \xC2\xB7 EDT \xC2\xB7 NYSE open"},
      // After London's change back to GMT (25 Oct 2026), before New York's (1 Nov).
      {utc(2026, 10, 27, 8, 0), 1, "08:00", "London \xC2\xB7 GMT \xC2\xB7 LSE open"},
      {utc(2026, 10, 27, 13, 0), 2, "09:00", "New York \xC2\xB7 EDT \xC2\xB7 NYSE closed"},
      {utc(2026, 11, 3, 14, 0), 2, "09:00", "New York \xC2\xB7 EST \xC2\xB7 NYSE closed"},
  };
  for (const Case& c : cases) {
    const auto labels = m.labels(c.at, 0);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[c.market].time, c.time) << c.label;
    EXPECT_EQ(labels[c.market].label, c.label);
    EXPECT_EQ(labels[c.market].code, MARKETS[c.market].code);
    EXPECT_EQ(labels[c.market].home, c.market == 1);
  }
}

TEST(MarketClocks, AcrossTheSpringChangeDates) {
  const MarketClocks m = london_home();
  struct Case {
    std::int64_t at;
    std::size_t market;
    const char* time;
    const char* label;
  };
  // New York moves to EDT at 07:00 UTC on Sunday 8 March 2026, London to
  // BST at 01:00 UTC on Sunday 29 March: the same UTC instant of the
  // opening bell reads an hour later locally after the change.
  const Case cases[] = {
      {utc(2026, 3, 8, 6, 59), 2, "01:59", "New York \xC2\xB7 EST \xC2\xB7 NYSE closed"},
      {utc(2026, 3, 8, 7, 0), 2, "03:00", "New York \xC2\xB7 EDT \xC2\xB7 NYSE closed"},
      {utc(2026, 3, 6, 14, 29), 2, "09:29", "New York \xC2\xB7 EST \xC2\xB7 NYSE closed"},
      {utc(2026, 3, 6, 14, 30), 2, "09:30", "New York \xC2\xB7 EST \xC2\xB7 NYSE open"},
      {utc(2026, 3, 9, 13, 29), 2, "09:29", "New York \xC2\xB7 EDT \xC2\xB7 NYSE closed"},
      {utc(2026, 3, 9, 13, 30), 2, "09:30", "New York \xC2\xB7 EDT \xC2\xB7 NYSE open"},
      // Between the two changes London is still on GMT.
      {utc(2026, 3, 9, 8, 0), 1, "08:00", "London \xC2\xB7 GMT \xC2\xB7 LSE open"},
      {utc(2026, 3, 29, 0, 59), 1, "00:59", "London \xC2\xB7 GMT \xC2\xB7 LSE closed"},
      {utc(2026, 3, 29, 1, 0), 1, "02:00", "London \xC2\xB7 BST \xC2\xB7 LSE closed"},
      {utc(2026, 3, 30, 7, 0), 1, "08:00", "London \xC2\xB7 BST \xC2\xB7 LSE open"},
      {utc(2026, 3, 30, 6, 59), 1, "07:59", "London \xC2\xB7 BST \xC2\xB7 LSE closed"},
      // Tokyo keeps no daylight saving time.
      {utc(2026, 3, 9, 0, 0), 0, "09:00", "Tokyo \xC2\xB7 JST \xC2\xB7 TSE open"},
  };
  for (const Case& c : cases) {
    const auto labels = m.labels(c.at, 0);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[c.market].time, c.time) << c.label;
    EXPECT_EQ(labels[c.market].label, c.label);
  }
}

TEST(MarketClocks, UnknownZoneIsWorkedOutInUtc) {
  const MarketRow row{"Nowhere", "NWH", "Not/AZone", "NWX", kLondonHours};
  MarketClocks m = london_home();
  m.markets[1] = MarketClock::resolve(row);
  const auto labels = m.labels(utc(2026, 8, 5, 9, 15), 0);
  EXPECT_EQ(labels[1].time, "09:15");
  EXPECT_EQ(labels[1].label, "Nowhere \xC2\xB7 UTC \xC2\xB7 NWX open");
  EXPECT_EQ(labels[0].time, "18:15");  // the others are unaffected
}

}  // namespace
