/*
 * Drives a footer of five view toggles through its geometry, its press and release pairing, and
 * its hover tooltip, with no painting. Each test builds its own footer and aims the pointer at a
 * button's centre taken from the current layout. Hover starts the tooltip's wait and tick advances
 * it, while disabling an item or resetting the footer cancels interaction in progress.
 */
#include <gtest/gtest.h>

#include "dashboard/footer.hpp"

namespace dashboard {
namespace {

constexpr ui_paint::Rect kBounds{0, 500, 1000, 48};

float centre_x(const Footer& f, std::size_t i) {
  const auto r = f.layout(kBounds)[i];
  return r.x + r.width / 2;
}
// Halfway down the band, 500 + 48 / 2, so inside the buttons, which span 510 to 538.
constexpr float kMidY = 524;

TEST(Footer, RowOfFiveIconButtonsIsCentred) {
  Footer f(Footer::view_toggles());
  const auto rects = f.layout(kBounds);
  ASSERT_EQ(rects.size(), 5u);
  EXPECT_EQ(rects[0].x, 417.0f);  // 12 + (976 - 166) / 2
  EXPECT_EQ(rects[1].x, 417.0f + 28 + 2);  // one group: 2 apart
  EXPECT_EQ(rects[2].x, rects[1].right() + 8);
  EXPECT_EQ(rects[4].right() - rects[0].x, 166.0f);
  EXPECT_EQ(rects[0].y, 510.0f);
  EXPECT_EQ(rects[0].height, 28.0f);
  EXPECT_EQ(f.hit_test(kBounds, 417, 510), (std::pair<std::size_t, bool>{0, true}));  // edges included
  // A miss gives the item count as its index, one past the last item, so the flag must be checked
  // before indexing.
  EXPECT_EQ(f.hit_test(kBounds, 10, kMidY), (std::pair<std::size_t, bool>{5, false}));
}

TEST(Footer, PressAndRelease) {
  Footer f(Footer::view_toggles());
  f.press(kBounds, centre_x(f, 1), kMidY);
  EXPECT_TRUE(f.items[1].pressed);
  EXPECT_EQ(f.release(kBounds, centre_x(f, 1), kMidY), std::optional<std::size_t>(1));
  EXPECT_FALSE(f.items[1].pressed);

  // A release over another item clicks neither one, yet still clears the press.
  f.press(kBounds, centre_x(f, 1), kMidY);
  EXPECT_EQ(f.release(kBounds, centre_x(f, 2), kMidY), std::nullopt);  // released elsewhere
  EXPECT_FALSE(f.press_index);
  EXPECT_FALSE(f.items[1].pressed);

  f.set_enabled(2, false);
  f.press(kBounds, centre_x(f, 2), kMidY);
  EXPECT_FALSE(f.press_index);
  EXPECT_EQ(f.release(kBounds, centre_x(f, 2), kMidY), std::nullopt);

  f.set_enabled(3, true);
  f.press(kBounds, centre_x(f, 3), kMidY);
  f.set_enabled(3, false);  // disabling drops the press
  EXPECT_FALSE(f.press_index);
  f.set_enabled(99, false);  // ignored
}

TEST(Footer, HoverAndTooltipTiming) {
  Footer f(Footer::view_toggles());
  EXPECT_TRUE(f.hover(kBounds, centre_x(f, 0), kMidY));
  EXPECT_TRUE(f.items[0].hovered);
  EXPECT_EQ(f.tip_state, Footer::kTipWaiting);
  // True while the wait is still running; the tick that completes it at 0.49 + 0.01 = 0.5 returns
  // false.
  EXPECT_TRUE(f.tick(0.49f));
  EXPECT_EQ(f.tip_state, Footer::kTipWaiting);
  EXPECT_FALSE(f.hover(kBounds, centre_x(f, 0) + 3, kMidY));  // same item: the wait goes on
  EXPECT_FALSE(f.tick(0.01f));
  EXPECT_EQ(f.tip_state, Footer::kTipShown);
  EXPECT_EQ(f.tip_text, "Cylinder");

  EXPECT_TRUE(f.hover(kBounds, centre_x(f, 1), kMidY));  // the neighbour restarts the wait
  EXPECT_EQ(f.tip_state, Footer::kTipWaiting);
  EXPECT_EQ(f.tip_timer, 0.0f);
  EXPECT_EQ(f.tip_text, "Grid");

  f.set_enabled(2, false);  // as while the grid layout is on
  // Returns true although nothing becomes hovered, because the hover leaves item 1.
  EXPECT_TRUE(f.hover(kBounds, centre_x(f, 2), kMidY));
  for (const auto& it : f.items) EXPECT_FALSE(it.hovered);
  EXPECT_EQ(f.tip_state, Footer::kTipNone);

  f.hover(kBounds, centre_x(f, 4), kMidY);
  f.set_enabled(4, false);  // the hovered item disabled hides its tooltip
  EXPECT_EQ(f.tip_state, Footer::kTipNone);

  // Hover and press are both live here, so reset has each kind of state to clear.
  f.hover(kBounds, centre_x(f, 3), kMidY);
  f.press(kBounds, centre_x(f, 3), kMidY);
  f.reset();
  EXPECT_FALSE(f.press_index);
  EXPECT_EQ(f.tip_state, Footer::kTipNone);
  for (const auto& it : f.items) EXPECT_FALSE(it.hovered || it.pressed);
}

}  // namespace
}  // namespace dashboard
