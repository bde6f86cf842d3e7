// Running drags of a floating frame: move, close press and edge resizes.
#include <gtest/gtest.h>

#include <cmath>

#include "ui-core/frame_drag.hpp"

namespace ui_core::frame_drag_tests {
namespace {

// A frame at (100, 50) sized 400 x 300, minimum 360 x 240, resizing with the
// given grabbed edges.
FloatingFrame resizing(std::int8_t h, std::int8_t v, bool placed = true) {
  FloatingFrame f = FloatingFrame::new_sized("Inspector", 400, 300);
  f.min_size = {360, 240};
  if (placed) f.position = std::pair{100.f, 50.f};
  f.drag = FrameDrag::Resize;
  f.drag_edge = {h, v};
  // For a resize this holds the rectangle at the press, so the fixed edges are right = 500 and
  // bottom = 350. An edge of -1 means left or top, 1 right or bottom, 0 not grabbed.
  f.drag_data = {100, 50, 400, 300};
  return f;
}

TEST(FrameDrag, NoDragChangesNothing) {
  FloatingFrame f = FloatingFrame::new_sized("x", 400, 300);
  EXPECT_FALSE(dragbox::drag_to(f, 0, 0, 10, 10));
  EXPECT_FALSE(f.position);
  EXPECT_FALSE(f.custom_size);
}

TEST(FrameDrag, MoveKeepsTheGrabOffset) {
  FloatingFrame f = FloatingFrame::new_sized("x", 400, 300);
  f.drag = FrameDrag::Move;
  // For a move the first two values are the pointer's offset inside the frame: 230 - 30 = 200 and
  // 112 - 12 = 100.
  f.drag_data = {30, 12, 0, 0};
  EXPECT_TRUE(dragbox::drag_to(f, 0, 0, 230, 112));
  EXPECT_EQ(f.position, (std::pair{200.f, 100.f}));
}

TEST(FrameDrag, ClosePressFollowsThePointerEdgesIncluded) {
  FloatingFrame f = FloatingFrame::new_sized("x", 400, 300);
  f.drag = FrameDrag::Close;
  // For a close press this is the button's rectangle, 470 to 490 by 58 to 78. The rows alternate
  // between on and off, so a stale close_hot would fail.
  f.drag_data = {470, 58, 20, 20};
  struct Case { float x, y; bool hot; } cases[] = {{480, 68, true}, {500, 68, false}, {490, 78, true}, {469, 58, false}};
  for (const auto& c : cases) {
    EXPECT_TRUE(dragbox::drag_to(f, 0, 0, c.x, c.y));
    EXPECT_EQ(f.close_hot, c.hot) << c.x << "," << c.y;
  }
}

TEST(FrameDrag, ResizeByEdgesAndCorners) {
  // {h, v, pointer, expected x, y, w, h}
  struct Case {
    const char* what;
    std::int8_t h, v;
    float px, py;
    float x, y, w, hh;
  };
  const Case cases[] = {
      {"right edge wider", 1, 0, 600, 999, 100, 50, 500, 300},
      {"right edge past the left edge: minimum, left stays", 1, 0, 50, 0, 100, 50, 360, 300},
      {"left edge: right stays", -1, 0, 60, 0, 60, 50, 440, 300},
      {"left edge past the limit stops at it", -1, 0, -100, 0, 20, 50, 480, 300},
      {"bottom edge below the minimum", 0, 1, 0, 100, 100, 50, 400, 240},
      {"top-left corner", -1, -1, 80, 40, 80, 40, 420, 310},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FloatingFrame f = resizing(c.h, c.v);
    // 20 and 10 are the lowest left and top allowed. A left edge dragged to -100 stops at 20,
    // giving a width of 500 - 20 = 480.
    EXPECT_TRUE(dragbox::drag_to(f, 20, 10, c.px, c.py));
    EXPECT_EQ(f.position, (std::pair{c.x, c.y}));
    EXPECT_EQ(f.custom_size, (std::pair{c.w, c.hh}));
  }
}

TEST(FrameDrag, TheLimitWinsOverTheMinimum) {
  FloatingFrame f = resizing(-1, 0);
  // Only 300 between the limit (200) and the right edge (500).
  EXPECT_TRUE(dragbox::drag_to(f, 200, 0, 400, 0));
  // The pointer asks for 100 and the minimum for 360, which would put the left edge at 140, beyond
  // the limit; so the width ends at 500 - 200 = 300.
  EXPECT_EQ(f.custom_size->first, 300);
  EXPECT_EQ(f.position->first, 200);
}

TEST(FrameDrag, UnplacedFrameChangesOnlyItsSize) {
  FloatingFrame f = resizing(-1, -1, false);
  EXPECT_TRUE(dragbox::drag_to(f, 0, 0, 60, 30));
  EXPECT_FALSE(f.position);
  // The size is still worked out from the stored rectangle: 500 - 60 = 440 and 350 - 30 = 320.
  EXPECT_EQ(f.custom_size, (std::pair{440.f, 320.f}));
}

TEST(FrameDrag, NanBoundsGiveWayToThePointer) {
  FloatingFrame f = resizing(-1, 1);
  f.min_size = {NAN, NAN};
  EXPECT_TRUE(dragbox::drag_to(f, NAN, 0, 480, 60));
  // Neither the NaN minimum nor the NaN left limit takes effect, so the pointer alone decides: 500
  // - 480 = 20 and 60 - 50 = 10.
  EXPECT_EQ(f.custom_size, (std::pair{20.f, 10.f}));
  EXPECT_EQ(f.position->first, 480);
}

}  // namespace
}  // namespace ui_core::frame_drag_tests
