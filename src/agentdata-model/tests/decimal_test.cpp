/*
 * Checks that decimal texts are ordered by exact value, without rounding through a float. The
 * tests run pairs through the comparison, look at the normalised key it can be reduced to, and
 * then feed it texts that are not proper decimals.
 */
#include <gtest/gtest.h>

#include "agentdata-model/decimal.hpp"

namespace agentdata {
namespace {

// Reduces the ordering to -1, 0 or 1, so that a table can negate the expected result for swapped
// arguments.
int cmp(const char* a, const char* b) {
  auto o = decimal_text_cmp(a, b);
  return o < 0 ? -1 : o > 0 ? 1 : 0;
}

TEST(DecimalText, OrdersByExactValue) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // Several pairs would tie as doubles: 1e400 and 9.9e399 both overflow to infinity, 1e-400
  // underflows to 0, and the 30-digit pair differs in its last digit alone.
  const Case cases[] = {
      {"1e2", "100", 0},           {"100", "100.0", 0},          {"0.001e5", "1e2", 0},
      {"0.5", ".5", 0},            {"1.50", "1.5", 0},           {"-0", "0", 0},
      {"-0.000", "0e7", 0},        {"-1", "0", -1},              {"-2", "-1", -1},
      {"-0.001", "-1", 1},         {"9.99e-1", "1", -1},         {"1e-400", "0", 1},
      {"1e-400", "1e-399", -1},    {"1e400", "9.9e399", 1},      {"1e+02", "1e2", 0},
      {"1e002", "100", 0},         {"1E2", "1e2", 0},            {"12", "9", 1},
      {"0.0012", "0.012", -1},     {"-12", "-9", -1},            {"1e-5", "-1e5", 1},
      {"123456789012345678901234567890", "123456789012345678901234567891", -1},
      {"5e-3", "0.004", 1},        {"2e1", "19.99", 1},          {"1e-0", "1", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cmp(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(cmp(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
  }
}

// The key reads as 0.digits times a power of ten, with outer zeros stripped; zero has no digits
// and loses its sign, so -0 and 0 share one key.
TEST(DecimalText, Key) {
  auto k = decimal_key("-0.00120e3");
  EXPECT_TRUE(k.negative);
  EXPECT_EQ(k.digits, "12");
  EXPECT_FALSE(k.exponent_negative);
  EXPECT_EQ(k.exponent, (std::vector<std::uint8_t>{1}));  // 0.12 x 10^1
  auto z = decimal_key("-000.000");
  EXPECT_FALSE(z.negative);
  EXPECT_TRUE(z.digits.empty());
  auto small = decimal_key("0.05e-3");
  EXPECT_TRUE(small.exponent_negative);
  EXPECT_EQ(small.exponent, (std::vector<std::uint8_t>{4}));  // 0.5 x 10^-4
}

TEST(DecimalText, OddTextsNeverFail) {
  // Characters outside the form are compared as bytes; nothing throws or
  // overflows, whatever the exponent's length.
  EXPECT_EQ(cmp("1e99999999999999999999999999", "1e99999999999999999999999998"), 1);
  EXPECT_EQ(cmp("abc", "abc"), 0);
  // An exponent mark with no digits after it counts as exponent zero.
  EXPECT_EQ(cmp("1e", "1"), 0);
  (void)cmp("--", "e-e");
  (void)cmp("1e-x", "1e+9z");
}

}  // namespace
}  // namespace agentdata
