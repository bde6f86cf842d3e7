/*
 * Checks the calendar arithmetic and easing curves against known values and at their limits. The
 * date tests convert between day counts and civil dates in both directions, then cover results
 * that have no valid date or text, which come back empty. The easing test checks end points,
 * midpoint, clamping and NaN.
 */
#include "base/date.hpp"
#include "base/ease.hpp"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(CivilDate, RoundTripsAndKnownDays) {
  EXPECT_EQ(base::days_from_civil({1970, 1, 1}), 0);
  // 10957 days lead to 1 January 2000, then 31 + 29 more, so this fails if 2000 is not taken as a
  // leap year.
  EXPECT_EQ(base::days_from_civil({2000, 3, 1}), 11017);
  EXPECT_EQ(base::days_from_civil({1969, 12, 31}), -1);
  EXPECT_EQ(base::weekday_from_days(0), 4u);  // a Thursday
  EXPECT_EQ(base::weekday_from_days(-1), 3u);
  // The fixed seed draws the same days on every run, so a failure can be repeated.
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<std::int64_t> dist(-800'000'000, 800'000'000);
  for (int i = 0; i < 2000; ++i) {
    const auto z = dist(rng);
    auto d = base::civil_from_days(z);
    ASSERT_TRUE(d);
    EXPECT_TRUE(base::is_valid(*d));
    EXPECT_EQ(base::days_from_civil(*d), z);
  }
}

TEST(CivilDate, CheckedArithmeticRefusesOverflow) {
  EXPECT_EQ(base::add_days({2024, 2, 28}, 1), (base::CivilDate{2024, 2, 29}));
  EXPECT_EQ(base::add_days({2023, 2, 28}, 1), (base::CivilDate{2023, 3, 1}));
  EXPECT_FALSE(base::add_days({2024, 1, 1}, std::numeric_limits<std::int64_t>::max()));
  // The next day would need year 2147483648, one past the signed 32-bit range.
  EXPECT_FALSE(base::add_days({2147483647, 12, 31}, 1));
}

TEST(CivilDate, EightDigitText) {
  const struct { const char* text; bool ok; } cases[] = {
      {"20240229", true}, {"20230229", false}, {"20241301", false}, {"00000101", false},
      {"2024022", false}, {"2024-2-29", false}, {"202402290", false}, {"20240230", false},
      {"00010101", true},
  };
  for (const auto& c : cases) {
    auto d = base::parse_eight_digit(c.text);
    EXPECT_EQ(d.has_value(), c.ok) << c.text;
    if (d) {
      EXPECT_EQ(base::eight_digit_text(*d), std::string(c.text));
    }
  }
  // Year 10000 needs a fifth digit, so there is no eight-digit text.
  EXPECT_FALSE(base::eight_digit_text({10000, 1, 1}));
}

TEST(Ease, CurvesHitTheirEndsAndMidpoints) {
  for (std::uint8_t c : {0, 1, 2, 255}) {
    EXPECT_FLOAT_EQ(base::ease_curve(c, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(base::ease_curve(c, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(base::ease_curve(c, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(base::ease_curve(c, -3.0f), 0.0f);
    EXPECT_FLOAT_EQ(base::ease_curve(c, 7.0f), 1.0f);
  }
  // 3t² - 2t³ at 0.25 is 0.1875 - 0.03125.
  EXPECT_FLOAT_EQ(base::smoothstep(0.25f), 0.15625f);
  EXPECT_FLOAT_EQ(base::smootherstep(0.25f), 0.103515625f);
  EXPECT_FLOAT_EQ(base::clamp01(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

}  // namespace
