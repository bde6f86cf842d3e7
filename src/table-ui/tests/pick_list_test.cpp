/*
 * Pins how a grid density turns into search metrics, and the state of a newly made pick list
 * before it has values, layout or input.
 */
#include "table-ui/pick_list.hpp"

#include <gtest/gtest.h>

#include "text-engine/testing/fonts.hpp"

namespace table {
namespace {

TEST(PickList, DensityPresetsBecomeSearchMetricsFieldForField) {
  // Every value of the compact preset differs, so any swapped pair shows.
  EXPECT_EQ(search_metrics(GridDensity::preset(0)),
            (ui_core::SearchMetrics{12.5f, 18.0f, 28.0f, 8.0f, 11.5f, 16.0f, 11.0f, 15.0f}));
}

// Uses preset 2, so a filter field that ignored the density passed to `make` and kept other sizes
// would show up here.
TEST(PickList, StartsEmptyWithAFilterFieldSizedByTheDensity) {
  int calls = 0;
  const TableStyle style = TableStyle::fallback();
  const GridDensity large = GridDensity::preset(2);
  PickList list = PickList::make("Filter", [&](const PickList&) { ++calls; }, style, large, test_fonts());

  EXPECT_TRUE(list.values.empty());
  EXPECT_TRUE(list.selected.empty());
  EXPECT_EQ(list.label, "Filter");
  EXPECT_EQ(list.style, style);

  EXPECT_EQ(list.filter.field.input.text(), "");
  EXPECT_FALSE(list.filter.query);
  EXPECT_FALSE(list.filter.suggestions);
  EXPECT_FALSE(list.filter.focused);
  EXPECT_FLOAT_EQ(list.filter.field.style.font_size, large.text_size);
  EXPECT_FLOAT_EQ(list.filter.field.style.line_height, large.line_height);
  EXPECT_FLOAT_EQ(list.filter.field.style.height, large.control_height);
  EXPECT_FLOAT_EQ(list.filter.field.style.inset, large.inset);

  EXPECT_EQ(list.rect, ui_paint::Rect{});
  EXPECT_EQ(list.scroll, 0.f);
  EXPECT_EQ(list.content_height, 0.f);
  EXPECT_EQ(list.row_height, 28.0f);
  EXPECT_EQ(list.font_scale, 1.0f);
  EXPECT_EQ(list.scale, 1.0f);

  // Stops the test here if the callback was not stored, before the call through it.
  ASSERT_TRUE(list.on_change);
  list.on_change(list);
  // The count starts at zero and the line above makes one call, so 1 also proves that `make`
  // itself did not fire the callback.
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace table
