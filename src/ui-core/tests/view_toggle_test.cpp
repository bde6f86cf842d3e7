// The view toggle's modes, regions and divider.
#include <gtest/gtest.h>

#include "ui-core/view_toggle.hpp"

using namespace ui_core;

TEST(ViewToggle, SplitByDefaultBelowTheBar) {
  ViewToggle v = ViewToggle::make();
  // 401 less the 1 wide divider leaves 400, which the starting fraction of 0.5 splits into two
  // panes of 200, with the preview starting at 201.
  v.set_rect({0, 0, 401, 300});
  const ViewPanes p = v.panes();
  ASSERT_TRUE(p.editor && p.preview && p.divider);
  EXPECT_EQ(*p.editor, (Rect{0, 30, 200, 270}));
  EXPECT_EQ(*p.preview, (Rect{201, 30, 200, 270}));
  EXPECT_EQ(p.bar, (Rect{0, 0, 401, 30}));
  EXPECT_TRUE(v.split_button.active);
  EXPECT_EQ(v.preview_button.rect, (Rect{401 - 8 - 22, 4, 22, 22}));
}

TEST(ViewToggle, ModeButtonsFixedModeAndHiddenBar) {
  ViewToggle v = ViewToggle::make();
  v.set_rect({0, 0, 400, 300});
  // Copied while the buttons still have rectangles: set_mode empties them below, yet the later
  // presses must aim at the spot where the button stood.
  const Rect eye = v.preview_button.rect;
  EXPECT_EQ(v.on_press(eye.x + 2, eye.y + 2), ViewToggle::kPreview);
  EXPECT_EQ(*v.panes().preview, (Rect{0, 30, 400, 270}));
  EXPECT_FALSE(v.panes().editor);
  EXPECT_TRUE(v.preview_button.active && !v.split_button.active);
  EXPECT_EQ(v.on_press(eye.x + 2, eye.y + 2), ViewToggle::kPreview);  // again: same answer, nothing changes
  v.set_mode(ViewToggle::kEdit);
  EXPECT_EQ(v.edit_button.rect, Rect{});
  EXPECT_EQ(v.on_press(eye.x + 2, eye.y + 2), ViewToggle::kNothing);
  // A mode set through set_mode is final for the user's side, so select_mode refuses and the
  // editor keeps the full height, without the 30 of the bar.
  EXPECT_FALSE(v.select_mode(ViewToggle::kSplit));
  EXPECT_EQ(*v.panes().editor, (Rect{0, 0, 400, 300}));
  ViewToggle h = ViewToggle::make();
  h.set_rect({0, 0, 400, 300});
  h.set_bar_hidden(true);
  EXPECT_EQ(h.on_press(eye.x + 2, eye.y + 2), ViewToggle::kNothing);
  EXPECT_EQ(h.panes().editor->y, 0);
}

TEST(ViewToggle, DividerDragsWithoutMinimums) {
  ViewToggle v = ViewToggle::make();
  v.set_rect({0, 0, 401, 300});
  EXPECT_EQ(v.on_press(200, 100), ViewToggle::kDivider);
  // Far past the right edge, so the fraction stops at 1: the editor takes all 400 and the preview
  // shrinks to 0, while the divider keeps its width of 1.
  v.on_drag(1000, 100);
  EXPECT_FLOAT_EQ(v.splitter.fraction, 1);
  EXPECT_FLOAT_EQ(v.panes().editor->width, 400);
  EXPECT_FLOAT_EQ(v.panes().preview->width, 0);
  // The fraction survives a mode round trip.
  v.select_mode(ViewToggle::kEdit);
  v.select_mode(ViewToggle::kSplit);
  EXPECT_FLOAT_EQ(v.splitter.fraction, 1);
}
