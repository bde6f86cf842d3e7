/*
 * Pins down how text is trimmed, parsed as numbers and quoted. The parsers take the whole string
 * or return nullopt, so a stray blank fails instead of being skipped, and trimming is a separate
 * step.
 */
#include "tavrin-client/env_rules.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrin_client;

TEST(EnvRules, TrimRemovesUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_space("  a b \t\n"), "a b");
  EXPECT_EQ(trim_space("\xC2\xA0x\xE3\x80\x80"), "x");        // NBSP, ideographic space
  EXPECT_EQ(trim_space("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");     // zero-width space is not white space
  EXPECT_EQ(trim_space(" \xE2\x80\xA8 "), "");                 // line separator
  // The literal is split because b is a hex digit: joined, the \x83 escape would swallow it.
  EXPECT_TRUE(contains_space("a\xE2\x80\x83" "b"));             // em space
  EXPECT_FALSE(contains_space("a_b"));
}

TEST(EnvRules, UnsignedAcceptsOnePlusAndDigitsWithin64Bits) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> want;
  } cases[] = {
      {"0", 0},
      {"+3", 3},
      {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"-1", std::nullopt},
      {"++1", std::nullopt},
      {" 1", std::nullopt},
      {"1x", std::nullopt},
      {"\xD9\xA3", std::nullopt},  // Arabic-Indic three
  };
  // The quotes in the message keep the empty and the blank-led case readable on failure.
  for (const auto& c : cases) EXPECT_EQ(parse_unsigned(c.text), c.want) << '"' << c.text << '"';
}

TEST(EnvRules, SignedThirtyTwoBitRange) {
  EXPECT_EQ(parse_i32("-1"), -1);
  EXPECT_EQ(parse_i32("+128"), 128);
  // The minimum's magnitude is one above the maximum, so negating after a 32-bit read would
  // overflow here.
  EXPECT_EQ(parse_i32("-2147483648"), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(parse_i32("2147483647"), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(parse_i32("2147483648"), std::nullopt);
  EXPECT_EQ(parse_i32("-2147483649"), std::nullopt);
  EXPECT_EQ(parse_i32("+-1"), std::nullopt);
  EXPECT_EQ(parse_i32("-"), std::nullopt);
  EXPECT_EQ(parse_i32(""), std::nullopt);
}

TEST(EnvRules, DecimalSyntax) {
  struct Case {
    const char* text;
    std::optional<float> want;
  } cases[] = {
      {"2.5", 2.5f},   {"-1", -1.0f},  {"+1.", 1.0f},        {".5", 0.5f},        {"1e3", 1000.0f},
      {"1E-2", 0.01f}, {"1e+2", 100.f}, {"1e40", INFINITY},  {"-1e40", -INFINITY}, {"1e-50", 0.0f},
      {"inf", INFINITY}, {"-Infinity", -INFINITY}, {"", std::nullopt}, {".", std::nullopt}, {"e5", std::nullopt},
      {"1e", std::nullopt}, {"0x10", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt},
      {"nan(1)", std::nullopt}, {"fast", std::nullopt}, {"1.2.3", std::nullopt},
  };
  // Out of range is not a syntax error: 1e40 exceeds float's roughly 3.4e38 and gives infinity,
  // 1e-50 gives zero.
  for (const auto& c : cases) EXPECT_EQ(parse_f32(c.text), c.want) << '"' << c.text << '"';
  // NaN compares unequal to itself, so it can't sit in the table above.
  auto nan = parse_f32("NaN");
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan));
  // Exact equality shows the value never passed through float, which would give about
  // 0.1000000015.
  EXPECT_EQ(parse_f64("0.1"), 0.1);
  EXPECT_EQ(parse_f64("1e309"), INFINITY);
}

TEST(EnvRules, QuotedOsTextEscapesControlsAndForeignBytes) {
  EXPECT_EQ(quote_os_text("a\"b\n"), "\"a\\\"b\\n\"");
  EXPECT_EQ(quote_os_text("4\xFF"), "\"4\\xFF\"");
  // C3 A9 is a complete UTF-8 character and stays; the last C3 lacks its continuation byte and is
  // escaped.
  EXPECT_EQ(quote_os_text("\xC3\xA9\xC3"), "\"\xC3\xA9\\xC3\"");
}
