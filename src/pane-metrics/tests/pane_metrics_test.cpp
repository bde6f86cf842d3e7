/*
 * Checks the shared blocks and the data view pane's record that is built from them. One test reads
 * the presets through accessors and fields, including an index past the range. The other puts a
 * change or a NaN into each kind of block and expects inequality.
 */
#include "pane-metrics/pane_metrics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pane_metrics {
namespace {

// The presets as the data view pane's table lists them, value by value.
TEST(DataViewPaneMetricsTest, PresetsFollowTheTable) {
  struct Row {
    std::uint8_t size;
    // `band` is `bands[1]`, not the header row in `bands[0]`, and `inset` is `space5`.
    float bar_height, band, toggle, inset, icon, gap, close;
    std::array<float, 2> grid;
  };
  const Row rows[] = {
      {0, 24, 18, 22, 11, 14, 12, 11, {11.5f, 16}},
      {1, 28, 20, 24, 12, 16, 14, 12, {13, 18}},
      {2, 32, 22, 26, 14, 18, 16, 13, {15, 21}},
      {7, 32, 22, 26, 14, 18, 16, 13, {15, 21}},  // beyond 2 reads as large
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.size));
    const auto m = DataViewPaneMetrics::preset(r.size);
    EXPECT_EQ(m.bar.bar_height, r.bar_height);
    EXPECT_EQ(m.band_height(), r.band);
    EXPECT_EQ(m.toggle_row_height, r.toggle);
    EXPECT_EQ(m.body_inset(), r.inset);
    EXPECT_EQ(m.menu_icon_size, r.icon);
    EXPECT_EQ(m.menu_icon_gap, r.gap);
    EXPECT_EQ(m.drawer_close_size, r.close);
    EXPECT_EQ(m.text_weight(), 600);
    EXPECT_EQ(DataViewPaneMetrics::grid_text(r.size), r.grid);
  }
  // Also covers the fields that have no column above, such as `strip` and `drawer`.
  EXPECT_EQ(DataViewPaneMetrics::preset(1), DataViewPaneMetrics{});
}

TEST(PaneMetricsTest, EqualitiesAreOrderedAndNanIsNeverEqual) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto a = DataViewPaneMetrics::preset(1);
  // Equality must hold first, or the inequalities below would prove nothing.
  EXPECT_TRUE(a == a);
  EXPECT_FALSE(a == DataViewPaneMetrics::preset(2));

  auto with_nan = a;
  // An array element, so the NaN has to be caught by the element-by-element comparison.
  with_nan.drawer[2] = nan;
  EXPECT_FALSE(with_nan == with_nan);

  BarMetrics bar = bar_preset(1);
  EXPECT_TRUE(metrics::eq_small(bar, bar));
  auto heavier = bar;
  heavier.heading_weight = 700;
  EXPECT_FALSE(metrics::eq_small(bar, heavier));
  // Set only after the weight check, because a NaN already in `bar` would make that check pass by
  // itself.
  bar.bar_padding = nan;
  EXPECT_FALSE(metrics::eq_small(bar, bar));

  SpacingScale s = spacing_preset(0);
  EXPECT_TRUE(metrics::eq_box(s, s));
  EXPECT_FALSE(metrics::eq_box(s, spacing_preset(1)));
  s.space6 = nan;
  EXPECT_FALSE(metrics::eq_box(s, s));

  TypeScale t = type_preset(2);
  EXPECT_TRUE(metrics::eq_large(t, t));
  EXPECT_FALSE(metrics::eq_large(t, type_preset(1)));
  // The last of the 18 values, so the loop must run to its end to notice it.
  t.pairs[17] = nan;
  EXPECT_FALSE(metrics::eq_large(t, t));
  EXPECT_EQ(type_preset(0).size(0), 20.5f);
  EXPECT_EQ(type_preset(2).line(8), 19.0f);
}

}  // namespace
}  // namespace pane_metrics
