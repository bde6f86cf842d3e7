// The agent data pane's metrics record: the presets carry their tables'
// values in the shared order, and equality is exact and field by field (a
// NaN never equal, the size index counts).
#include "pane-metrics/data_pane_metrics.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using pane_metrics::DataPaneMetrics;

// Ties the accessors, the blocks and the pane's own fields to one table. `button_text` and
// `button_line` come from pair 7 of the type scale, so the compact row expects 11.5 and 16.
TEST(DataPaneMetrics, PresetsCarryTheTableValues) {
  const DataPaneMetrics s0 = DataPaneMetrics::preset(0), s1 = DataPaneMetrics::preset(1),
                        s2 = DataPaneMetrics::preset(2);
  EXPECT_EQ(s1, DataPaneMetrics{});  // the defaults are size 1
  // This also needs the stored index to be 2, since `size` takes part in the equality.
  EXPECT_EQ(DataPaneMetrics::preset(9), s2);
  struct Row {
    // A reference, so the three records must outlive the table, as they do in this test.
    const DataPaneMetrics& m;
    float band, pad, gap_xs, inset, gap, card, button_text, button_line, editor_text, editor_line;
    float square, row, menu_icon, results, dock, count, menu_w, gutter, thumb, menu_row, button_h;
  };
  // Values follow the field order of `Row`; a new column has to be added at the same place in all
  // three rows.
  const Row rows[] = {
      {s0, 24, 8, 3, 5, 7, 11, 11.5f, 16, 11, 16, 18, 22, 12, 56, 98, 42, 200, 9, 3, 24, 22},
      {s1, 28, 10, 4, 6, 8, 12, 13, 18, 12, 18, 20, 24, 14, 64, 110, 48, 220, 9, 3, 26, 24},
      {s2, 32, 12, 5, 7, 9, 14, 15, 21, 13, 20, 22, 27, 16, 72, 124, 54, 240, 10, 4, 28, 26},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.m.size);
    EXPECT_EQ(r.m.band(), r.band);
    EXPECT_EQ(r.m.pad(), r.pad);
    EXPECT_EQ(r.m.gap_xs(), r.gap_xs);
    EXPECT_EQ(r.m.inset(), r.inset);
    EXPECT_EQ(r.m.gap(), r.gap);
    EXPECT_EQ(r.m.card_margin(), r.card);
    EXPECT_EQ(r.m.button_text(), r.button_text);
    EXPECT_EQ(r.m.button_line(), r.button_line);
    EXPECT_EQ(r.m.editor_text, r.editor_text);
    EXPECT_EQ(r.m.editor_line, r.editor_line);
    EXPECT_EQ(r.m.square, r.square);
    EXPECT_EQ(r.m.row_height, r.row);
    EXPECT_EQ(r.m.menu_icon, r.menu_icon);
    EXPECT_EQ(r.m.results_col, r.results);
    EXPECT_EQ(r.m.dock_col, r.dock);
    EXPECT_EQ(r.m.count_width, r.count);
    EXPECT_EQ(r.m.menu_width, r.menu_w);
    EXPECT_EQ(r.m.grid_gutter, r.gutter);
    EXPECT_EQ(r.m.grid_thumb, r.thumb);
    // The inset is 2 in every preset, so it has no column.
    EXPECT_EQ(r.m.grid_inset, 2);
    EXPECT_EQ(r.m.menu_row, r.menu_row);
    EXPECT_EQ(r.m.button_height, r.button_h);
  }
}

TEST(DataPaneMetrics, EqualityIsExactAndFieldByField) {
  DataPaneMetrics only_size = DataPaneMetrics::preset(1);
  // The floats still match the normal preset; the index alone makes the records unequal.
  only_size.size = 0;
  EXPECT_NE(only_size, DataPaneMetrics::preset(1));
  DataPaneMetrics nan = DataPaneMetrics::preset(1);
  nan.editor_line = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(nan == nan);
  DataPaneMetrics last = DataPaneMetrics::preset(1);
  // The last term of the comparison chain, changed from 24 to 24.25, shows that the chain is read
  // to its end.
  last.button_height += 0.25f;
  EXPECT_NE(last, DataPaneMetrics::preset(1));
  DataPaneMetrics block = DataPaneMetrics::preset(1);
  // `space1` has no accessor in this record, yet it is compared through the spacing block.
  block.spacing.space1 = 3;
  EXPECT_NE(block, DataPaneMetrics::preset(1));
}

}  // namespace
