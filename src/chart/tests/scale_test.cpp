// Value ticks, tick texts, label fitting and thinning.
#include <gtest/gtest.h>

#include <cmath>

#include "chart/label_fit.hpp"
#include "chart/scale.hpp"

namespace {

using namespace chart;

// The count is a target, not a cap: -3 to 7 with 4 asks for a step near 2.5, gets 2 and so five
// ticks. Equal ends give one tick; reversed ends, NaN or a count of 0 give none.
TEST(NiceTicks, StepsByTable) {
  struct Case {
    double lo, hi;
    unsigned n;
    std::vector<double> ticks;
  } cases[] = {
      {0, 100, 5, {0, 20, 40, 60, 80, 100}},
      {-3, 7, 4, {-2, 0, 2, 4, 6}},
      {5, 5, 4, {5}},
      {7, 5, 4, {}},
      {std::nan(""), 5, 4, {}},
      {0, 5, 0, {}},
      {0.013, 0.087, 4, {0.02, 0.04, 0.06, 0.08}},
      {-1e-7, 1e-7, 2, {-1e-7, 0, 1e-7}},
  };
  for (const Case& c : cases) EXPECT_EQ(scale::nice_ticks(c.lo, c.hi, c.n), c.ticks) << c.lo << " " << c.hi;
  const auto tenths = scale::nice_ticks(0, 1, 10);
  // Fatal on a wrong size, so the loop below cannot index past the end.
  ASSERT_EQ(tenths.size(), 11u);
  // In doubles 3 * 0.1 is 0.30000000000000004, while 3 / 10.0 is the same double as the literal
  // 0.3.
  for (int k = 0; k <= 10; ++k) EXPECT_EQ(tenths[k], k / 10.0);  // exact, not k * 0.1
}

TEST(TickText, DecimalsFromTheStepAndGroupedDigits) {
  struct Case {
    double value, step;
    const char* text;
  } cases[] = {
      {1234567, 100000, "1,234,567"}, {-1234.5, 0.5, "-1,234.5"}, {0.25, 0.05, "0.25"}, {100, 20, "100"},
      {1000, 0, "1,000"},             {999, 1, "999"},            {-12, 2, "-12"},      {0.3, 0.1, "0.3"},
      {25, 5, "25"},                  {1e-7, 1e-7, "0.0000001"},
  };
  for (const Case& c : cases) EXPECT_EQ(scale::tick_text(c.value, c.step), c.text);
}

TEST(LabelFit, FitCutsWholeCharactersBeforeTheEllipsis) {
  // One unit per character; the ellipsis is one character.
  auto measure = [](std::string_view s) {
    float n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
  };
  int calls = 0;
  auto counting = [&](std::string_view s) {
    ++calls;
    return measure(s);
  };
  EXPECT_EQ(label_fit::fit("short", 10, counting), "short");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(label_fit::fit("abcdef", 4, measure), "abc\u2026");
  // The ellipsis comes back even where it is itself too wide.
  EXPECT_EQ(label_fit::fit("abcdef", 0.5f, measure), "\u2026");
  EXPECT_EQ(label_fit::fit("", -1, measure), "\u2026");
  EXPECT_EQ(label_fit::fit("\u00e9t\u00e9 \u65e5\u672c", 4, measure), "\u00e9t\u00e9\u2026");
  // Byte offsets just past each character: 1, then 1 + 2, then 3 + 3.
  EXPECT_EQ(label_fit::char_ends("a\u00e9\u65e5"), (std::vector<std::size_t>{1, 3, 6}));
  calls = 0;
  label_fit::fit(std::string(1000, 'x'), 20, counting);
  // Halving 1000 candidates takes about 10 measurements; trying them one by one would exceed the
  // bound.
  EXPECT_LE(calls, 12);
}

TEST(LabelFit, ThinKeepsLabelsThatClearTheLastShown) {
  const std::vector<std::pair<float, float>> row{{0, 50}, {40, 50}, {60, 50}, {120, 50}};
  // Label 2 is held against label 0, the last one kept. Held against the dropped label 1, it would
  // go too.
  EXPECT_EQ(label_fit::thin(row, 8), (std::vector<std::size_t>{0, 2, 3}));
  EXPECT_TRUE(label_fit::thin({}, 8).empty());
  const std::vector<std::pair<float, float>> one{{5, 500}};
  EXPECT_EQ(label_fit::thin(one, 8), (std::vector<std::size_t>{0}));
}

}  // namespace
