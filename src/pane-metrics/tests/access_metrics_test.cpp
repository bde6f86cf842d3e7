/*
 * Checks the `AccessMetrics` presets against a literal table and then its equality. The first test
 * regroups each record's fields into arrays, so that a whole block is compared with its table row
 * at once. The second changes one field at a time in a copy of the normal preset. The float
 * comparisons are exact, without a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "pane-metrics/access_metrics.hpp"

namespace pane_metrics {
namespace {

TEST(AccessMetrics, PresetsByTable) {
  struct Case {
    std::uint8_t size;
    std::array<float, 8> own;
    // The bar's integer weight is left out of this float array and checked on its own below.
    std::array<float, 7> bar;  // section band, heading size, heading line, then the four further values
    std::array<float, 4> text;
    std::array<float, 6> spacing;
    std::array<float, 3> closing;
    float first_type, last_line;
  };
  const Case cases[] = {
      {0, {34, 26, 22, 32, 240, 26, 460, 12}, {24, 11, 14, 8, 11, 18, 4}, {12, 16, 10, 13}, {2, 3, 5, 7, 11, 14},
       {9, 3, 2}, 20.5f, 15},
      {1, {40, 30, 26, 36, 280, 28, 520, 14}, {28, 12, 16, 10, 12, 20, 5}, {13, 18, 11, 14}, {2, 4, 6, 8, 12, 16},
       {9, 3, 2}, 22, 17},
      {2, {46, 34, 30, 40, 320, 30, 580, 16}, {32, 13, 18, 12, 13, 22, 6}, {14, 20, 12, 16}, {2, 5, 7, 9, 14, 18},
       {10, 4, 2}, 24, 19},
  };
  for (const Case& c : cases) {
    // Cast to int because a `std::uint8_t` would print as a character in the failure trace.
    SCOPED_TRACE(int(c.size));
    const AccessMetrics m = AccessMetrics::preset(c.size);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ((std::array<float, 8>{m.row_height, m.row_avatar, m.member_avatar, m.page_avatar, m.list_width,
                                    m.control_height, m.dialog_width, m.chip_icon}),
              c.own);
    EXPECT_EQ((std::array<float, 7>{m.bar.bar_height, m.bar.heading_size, m.bar.heading_line, m.bar.bar_padding,
                                    m.bar.bar_text_size, m.bar.bar_button, m.bar.bar_button_gap}),
              c.bar);
    EXPECT_EQ(m.bar.heading_weight, 600);
    EXPECT_EQ((std::array<float, 4>{m.text.body_size, m.text.body_line, m.text.small_size, m.text.small_line}), c.text);
    EXPECT_EQ((std::array<float, 6>{m.spacing.space1, m.spacing.space2, m.spacing.space3, m.spacing.space4,
                                    m.spacing.space5, m.spacing.space6}),
              c.spacing);
    EXPECT_EQ((std::array<float, 3>{m.scroll_gutter, m.scroll_thumb, m.scroll_inset}), c.closing);
    // Pair 0's size and pair 8's line height are the first and last of the 18 scale values.
    EXPECT_EQ(m.type_scale.size(0), c.first_type);
    EXPECT_EQ(m.type_scale.line(8), c.last_line);
    EXPECT_EQ(m.small_gap(), c.spacing[1]);
    EXPECT_EQ(m.pad_y(), c.spacing[5]);
  }
  // An index past the range must give the large record.
  EXPECT_EQ(AccessMetrics::preset(9), AccessMetrics::preset(2));
}

TEST(AccessMetrics, EqualityFieldByFieldAndNanNeverEqual) {
  const AccessMetrics a = AccessMetrics::preset(1);
  // The member defaults must equal the normal preset, or a default-built record would differ from
  // `preset(1)`.
  EXPECT_EQ(a, AccessMetrics{});
  EXPECT_FALSE(a == AccessMetrics::preset(0));
  AccessMetrics b = a;
  b.scroll_thumb = 4;
  EXPECT_FALSE(a == b);
  // Resetting the copy leaves one difference per check; otherwise the earlier change alone would
  // make the next check pass.
  b = a;
  b.type_scale.pairs[17] = 18;
  EXPECT_FALSE(a == b);
  b = a;
  b.chip_icon = std::nanf("");
  // Comparing the object with itself shows that equality has no identity shortcut past a NaN.
  EXPECT_FALSE(b == b);
}

}  // namespace
}  // namespace pane_metrics
