/*
 * Pins down how a single cell value is printed, compared, grouped and hashed, and how number
 * formats and column specs are read. Most tests walk a table of inputs and expected results.
 * Display text has two entry points, to_text and text_eq, which must agree because the second
 * answers without the caller building a string. The fixed-notation printing beneath both is
 * compared with std::to_chars over generated doubles.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "table/cell_value.hpp"

namespace table {
namespace {

CellValue T(const char* s) { return CellValue::text(s); }
CellValue I(std::int64_t v) { return CellValue::integer(v); }
CellValue F(double v) { return CellValue::floating(v); }

TEST(CellValue, DisplayTexts) {
  // 0.125 and 0.375 are exact in binary, so they are true ties and go to the even digit: 0.12 and
  // 0.38. A small negative number keeps its sign after rounding, hence "-0.00".
  struct Case {
    CellValue v;
    const char* text;
  } cases[] = {
      {I(-5), "-5"},
      {I(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {F(1.5), "1.50"},
      {F(2.0 / 3.0), "0.67"},
      {F(-0.001), "-0.00"},
      {F(0.125), "0.12"},
      {F(0.375), "0.38"},
      {F(std::numeric_limits<double>::infinity()), "inf"},
      {F(-std::numeric_limits<double>::infinity()), "-inf"},
      {F(std::nan("")), "NaN"},
      {CellValue::boolean(false), "false"},
      {CellValue::boolean(true), "true"},
      {CellValue::empty(), ""},
      {CellValue::not_available(), "n/a"},
      {T("abc"), "abc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.to_text(), c.text);
    EXPECT_TRUE(c.v.text_eq(c.text)) << c.text;
  }
  // The largest doubles print every integer digit.
  std::string big = F(std::numeric_limits<double>::max()).to_text();
  // 309 integer digits plus the point and two decimals.
  EXPECT_EQ(big.size(), 309u + 3u);
  EXPECT_TRUE(F(std::numeric_limits<double>::max()).text_eq(big));
}

// The fixed-notation texts (float cells, number formats, filters over float
// cells) come from an exact fast path for 0 to 9 decimals; on generated
// doubles of every size, exact ties, both zeros and subnormals they must be
// std::to_chars's texts, byte for byte.
TEST(FixedText, MatchesToCharsOnGeneratedDoubles) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // The constant seed repeats the same doubles on every run, so a failure can be reproduced.
  std::mt19937_64 rng(56);
  std::vector<double> xs = {0.0, -0.0, 0.125, 0.375, -0.125, 2.5, 3.5, -2.5, 0.005, 0.015, 0.045, 1e-300,
                            4.9e-324, -4.9e-324, 9.999, 99.995, 0.5, 1.5, 1e15, 1e16 + 2, 9007199254740993.0,
                            kInf, -kInf, 2.2250738585072014e-308, 1e-5, 123456789.123456789};
  for (int i = 0; i < 20000; ++i) {
    switch (i % 5) {
      case 0: {  // any finite bit pattern
        double x = std::bit_cast<double>(rng());
        // Random bits can also form a NaN or an infinity. Those are skipped here; both infinities
        // are already in the list above.
        if (std::isfinite(x)) xs.push_back(x);
        break;
      }
      case 1: xs.push_back(static_cast<double>(rng() % 1000000000) / 1e6); break;  // prices
      // The divisor is a power of two from 1 to 2048, so the quotient is exact. For example 1/8 =
      // 0.125 is a tie at two decimals, where rounding mistakes show.
      case 2: {  // exact binary fractions: ties at some number of decimals
        const double x = static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) /
                         static_cast<double>(std::uint64_t{1} << (rng() % 12));
        xs.push_back(x);
        break;
      }
      // The shift leaves 53 bits, which a double holds without rounding; ldexp then moves the
      // value across a wide range of sizes.
      case 3: xs.push_back(std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 140) - 100)); break;
      default: xs.push_back(-std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 200) - 150)); break;
    }
  }
  // Room for the longest text: a sign, 309 integer digits, the point and 10 decimals come to 321
  // characters.
  std::array<char, 400> buf;
  for (double x : xs) {
    // Runs to 10, one past the range of the fast path, so the handover to the other path is
    // checked as well.
    for (int digits = 0; digits <= 10; ++digits) {
      auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed, digits);
      const std::string want(buf.data(), r.ptr);
      ASSERT_EQ(table::fixed_text(x, digits), want) << x << " with " << digits;
      // Two decimals is how a float cell is displayed, so the cell functions are checked against
      // the same text.
      if (digits == 2) {
        EXPECT_TRUE(CellValue::floating(x).text_eq(want)) << x;
        EXPECT_EQ(CellValue::floating(x).to_text(), want);
      }
    }
  }
}

// The comparison is on characters, not on numeric value, so "1.5" does not equal a cell shown as
// "1.50". A prefix fails in either direction: 12 against "1" and 1 against "12".
TEST(CellValue, TextEqNeedsTheWholeText) {
  EXPECT_TRUE(F(1.5).text_eq("1.50"));
  EXPECT_FALSE(F(1.5).text_eq("1.5"));
  EXPECT_FALSE(F(1.5).text_eq("1.500"));
  EXPECT_TRUE(CellValue::empty().text_eq(""));
  EXPECT_FALSE(I(12).text_eq("1"));
  EXPECT_FALSE(I(1).text_eq("12"));
  EXPECT_TRUE(CellValue::not_available().text_eq("n/a"));
  EXPECT_FALSE(T("a").text_eq("A"));
}

TEST(CellValue, CompareTable) {
  // Integers and floats compare by value, and NaN against a number counts as Equal. Across kinds
  // the order is by kind: numbers come before text, text before booleans, and n/a after booleans,
  // whatever the contents.
  struct Case {
    CellValue a, b;
    Ordering want;
  } cases[] = {
      {I(3), F(2.5), Ordering::Greater},
      {F(std::nan("")), I(1), Ordering::Equal},
      {I(2), F(2.0), Ordering::Equal},
      {I(1), T(""), Ordering::Less},
      {T("b"), T("ab"), Ordering::Greater},
      {T("ab"), T("abc"), Ordering::Less},
      {CellValue::boolean(true), T("m"), Ordering::Greater},
      {CellValue::empty(), T("a"), Ordering::Less},
      {CellValue::not_available(), CellValue::boolean(false), Ordering::Greater},
      {T("z"), F(-1e9), Ordering::Greater},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CellValue::compare(c.a, c.b), c.want) << c.a.to_text() << " vs " << c.b.to_text();
  }
}

TEST(GroupKey, NotAvailableGroupsWithEmptyAndFloatsByBits) {
  EXPECT_EQ(GroupKey::from_value(CellValue::not_available()), GroupKey::from_value(CellValue::empty()));
  EXPECT_NE(GroupKey::from_value(I(1)), GroupKey::from_value(T("1")));
  // The two zeros are equal as numbers but differ in their bits, so they form separate groups. The
  // same rule lets a NaN, which is unequal to itself, group with an identical NaN.
  EXPECT_NE(GroupKey::from_value(F(0.0)), GroupKey::from_value(F(-0.0)));
  EXPECT_EQ(GroupKey::from_value(F(std::nan(""))), GroupKey::from_value(F(std::nan(""))));
  EXPECT_NE(GroupKey::from_value(I(1)), GroupKey::from_value(CellValue::boolean(true)));
  CellValue x = T("x");
  auto a = GroupKey::View::of(x);
  // A view over a cell and an owned key must hash alike, so that a lookup by view finds an entry
  // stored under an owned key.
  EXPECT_EQ(hash_group_key(a, 7), hash_group_key(GroupKey::from_value(T("x")).view(), 7));
}

TEST(GroupKey, EveryByteOfAShortTextReachesTheHash) {
  // Short texts are read in overlapping words: a byte left out would make
  // texts that differ only there share a hash (and a probe chain).
  for (std::size_t n = 1; n <= 17; ++n) {
    const std::string base(n, 'k');
    const GroupKey::View v{GroupKey::Kind::Text, 0, base};
    const std::uint64_t h = hash_group_key(v, 7);
    for (std::size_t i = 0; i < n; ++i) {
      std::string other = base;
      other[i] = 'q';
      EXPECT_NE(hash_group_key(GroupKey::View{GroupKey::Kind::Text, 0, other}, 7), h) << "length " << n << " byte " << i;
    }
    // A zero byte past the end is not part of the text.
    EXPECT_NE(hash_group_key(GroupKey::View{GroupKey::Kind::Text, 0, std::string_view(base.c_str(), n + 1)}, 7), h)
        << "length " << n;
  }
}

TEST(NumberFormat, Parse) {
  // The expected pair is kind and decimals. One digit after the two letters is read and the rest
  // ignored, so "PC12" gives 1 decimal. Lower case, unknown letters or a missing digit fall back
  // to {0, 0}.
  struct Case {
    const char* code;
    NumberFormat want;
  } cases[] = {
      {"PC1", {1, 1}}, {"DP0", {2, 0}}, {"pc1", {0, 0}}, {"PC", {0, 0}},  {"PC+", {0, 0}},
      {"XX5", {0, 0}}, {"DP9x", {2, 9}}, {"PC12", {1, 1}}, {"", {0, 0}}, {"DP\xc3\xa9", {0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_number_format(c.code), c.want) << c.code;
}

TEST(NumberFormat, Format) {
  // PC multiplies by 100 before rounding, so 0.1234 becomes 12.3%. Text passes through unchanged,
  // and a number without a code gets two decimals.
  struct Case {
    const char* code;
    CellValue v;
    const char* want;
  } cases[] = {
      {"PC1", F(0.1234), "12.3%"},
      {"PC0", I(3), "300%"},
      {"DP2", I(7), "7.00"},
      {"DP1", F(1234.567), "1234.6"},
      {"", F(0.5), "0.50"},
      {"PC1", T("abc"), "abc"},
      {"PC2", I(1), "100.00%"},
      {"PC1", F(std::nan("")), "NaN%"},
      {"DP3", F(-std::numeric_limits<double>::infinity()), "-inf"},
      {"DP0", F(-0.4), "-0"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_number(parse_number_format(c.code), c.v), c.want) << c.code;
}

TEST(ColumnSpec, DefaultsAndRenderers) {
  ColumnSpec s = ColumnSpec::make("price");
  EXPECT_EQ(s.id, "price");
  EXPECT_EQ(s.title, "price");
  EXPECT_EQ(s.width, 110.0f);
  EXPECT_EQ(parse_number_format(s.format).kind, 0);
  // Each helper takes a spec and returns the changed one, so s is moved in and assigned again from
  // the result.
  s = ColumnSpec::with_style(ColumnSpec::with_title(std::move(s), "Price"), CellStyle::named("Bar"));
  EXPECT_EQ(s.title, "Price");
  EXPECT_EQ(s.style.renderer, "Bar");

  RendererTable t = cell_renderer_table();
  EXPECT_EQ(t.size(), 2u);
  // Renderer names are looked up by exact case, and an unknown one gives a null pointer, which is
  // why the pointers below are asserted before use.
  EXPECT_EQ(t.get("bar"), nullptr);
  ASSERT_NE(t.get("Bar"), nullptr);
  EXPECT_EQ(t.get("Bar")->painter, 2);
  EXPECT_EQ(t.get("Bar")->extremes, std::vector<std::uint8_t>{0});
  ASSERT_NE(t.get("SignedBar"), nullptr);
  EXPECT_EQ(t.get("SignedBar")->painter, 3);
  // The codes name the scale columns a renderer needs: 0 for the largest value, 1 for the
  // smallest. Bar needs just the first.
  EXPECT_EQ(t.get("SignedBar")->extremes, (std::vector<std::uint8_t>{0, 1}));
}

}  // namespace
}  // namespace table
