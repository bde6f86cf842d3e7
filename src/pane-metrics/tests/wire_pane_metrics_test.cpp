// The wire pane's metrics record: presets grow with the size, and equality
// is exact and field by field (a NaN never equal, the size index counts).
#include "pane-metrics/wire_pane_metrics.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using pane_metrics::PaneMetrics;

TEST(WirePaneMetrics, PresetsCarryTheTableValues) {
  const PaneMetrics s0 = PaneMetrics::preset(0), s1 = PaneMetrics::preset(1), s2 = PaneMetrics::preset(2);
  EXPECT_EQ(s1, PaneMetrics{});  // the defaults are size 1
  EXPECT_EQ(PaneMetrics::preset(7), s2);
  EXPECT_EQ(s0.size, 0u);
  EXPECT_EQ(s2.size, 2u);
  EXPECT_FLOAT_EQ(s0.list_width, 560);
  EXPECT_FLOAT_EQ(s1.form_width, 520);
  EXPECT_FLOAT_EQ(s2.scroll_gutter, 10);
  EXPECT_FLOAT_EQ(s2.label_column, 124);
  EXPECT_FLOAT_EQ(s0.spacing.space6, 14);
  EXPECT_FLOAT_EQ(s2.body_line, 20);
  EXPECT_FLOAT_EQ(s0.type_scale.size(6), 12.5f);  // pair 7, the filter's text
  EXPECT_FLOAT_EQ(s2.type_scale.line(6), 23);
}

TEST(WirePaneMetrics, EqualityIsExactAndFieldByField) {
  PaneMetrics only_size = PaneMetrics::preset(1);
  only_size.size = 2;
  EXPECT_NE(only_size, PaneMetrics::preset(1));
  PaneMetrics nan = PaneMetrics::preset(1);
  nan.menu_row = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(nan == nan);
  PaneMetrics block = PaneMetrics::preset(1);
  block.type_scale.pairs[17] += 0.5f;
  EXPECT_NE(block, PaneMetrics::preset(1));
}

}  // namespace
