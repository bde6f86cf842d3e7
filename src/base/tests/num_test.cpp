/*
 * Checks numeric helpers at the edges where plain C++ conversions and arithmetic overflow or lose
 * their order. Casts clamp to the target range, checked operations give no value on overflow,
 * saturating ones stop at the limit, and the total order places each NaN and signed zero. Inputs
 * are picked just inside or just past a limit.
 */
#include "base/num.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(SaturatingCast, EdgesAndTruncation) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN has no nearest integer and maps to 0, while infinities clamp to the ends.
  EXPECT_EQ(base::saturating_cast<int>(nan), 0);
  EXPECT_EQ(base::saturating_cast<int>(inf), std::numeric_limits<int>::max());
  EXPECT_EQ(base::saturating_cast<int>(-inf), std::numeric_limits<int>::min());
  EXPECT_EQ(base::saturating_cast<int>(2.9), 2);
  EXPECT_EQ(base::saturating_cast<int>(-2.9), -2);
  EXPECT_EQ(base::saturating_cast<std::uint32_t>(-1.0), 0u);
  // Truncation comes first in effect: 4294967295.5 drops to the maximum, and 4294967296.0, one
  // past it, clamps to the same value.
  EXPECT_EQ(base::saturating_cast<std::uint32_t>(4294967295.5), 4294967295u);
  EXPECT_EQ(base::saturating_cast<std::uint32_t>(4294967296.0), 4294967295u);
  EXPECT_EQ(base::saturating_cast<std::int64_t>(9.3e18), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(base::saturating_cast<std::int64_t>(-9.3e18), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(base::saturating_cast<std::uint8_t>(255.99f), 255);
  EXPECT_EQ(base::saturating_cast<std::uint8_t>(300.0f), 255);
  // This is 2^64, one above the maximum. The maximum itself has no exact double and rounds up to
  // this value, so a plain "greater than" test against it would miss the case.
  EXPECT_EQ(base::saturating_cast<std::uint64_t>(1.8446744073709552e19), std::numeric_limits<std::uint64_t>::max());
}

TEST(CheckedArithmetic, OverflowIsNoValue) {
  EXPECT_EQ(base::checked_add<std::int64_t>(1, 2), 3);
  EXPECT_FALSE(base::checked_add<std::int64_t>(std::numeric_limits<std::int64_t>::max(), 1));
  // 65536 * 65536 is 2^32, which would wrap to 0 in 32 bits.
  EXPECT_FALSE(base::checked_mul<std::uint32_t>(65536u, 65536u));
  EXPECT_FALSE(base::checked_sub<std::uint64_t>(0, 1));
  EXPECT_EQ(base::saturating_add<std::int64_t>(std::numeric_limits<std::int64_t>::max(), 5),
            std::numeric_limits<std::int64_t>::max());
  // The sign of the overflow picks the limit: adding -5 to the minimum stays at the minimum.
  EXPECT_EQ(base::saturating_add<std::int64_t>(std::numeric_limits<std::int64_t>::min(), -5),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(base::saturating_sub<std::uint32_t>(3, 5), 0u);
}

TEST(TotalCmp, OrdersEveryValueIncludingNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> v{nan, 1.0, -0.0, -inf, 0.0, -nan, inf, -1.0};
  // Ordinary < is not a valid sort order once NaN is present; TotalLess orders by sign too, from
  // negative NaN up to positive NaN.
  std::stable_sort(v.begin(), v.end(), base::TotalLess{});
  ASSERT_EQ(v.size(), 8u);
  // NaN equals nothing and -0.0 == 0.0, so these positions are told apart by signbit.
  EXPECT_TRUE(std::isnan(v[0]) && std::signbit(v[0]));
  EXPECT_EQ(v[1], -inf);
  EXPECT_EQ(v[2], -1.0);
  EXPECT_TRUE(v[3] == 0.0 && std::signbit(v[3]));
  EXPECT_TRUE(v[4] == 0.0 && !std::signbit(v[4]));
  EXPECT_EQ(v[5], 1.0);
  EXPECT_EQ(v[6], inf);
  EXPECT_TRUE(std::isnan(v[7]) && !std::signbit(v[7]));
  EXPECT_TRUE(base::total_cmp(-1.0f, 2.0f) < 0);
  EXPECT_TRUE(base::total_cmp(std::nanf(""), std::nanf("")) == 0);
}

}  // namespace
