// Scroll clamping and thumb dragging, zoom steps, the split divider and
// proportional fitting.
#include <gtest/gtest.h>

#include <cmath>

#include "ui-core/proportional.hpp"
#include "ui-core/scroll.hpp"
#include "ui-core/splitter.hpp"

namespace ui_core {
namespace {

TEST(Scroll, ClampScrollAndReveal) {
  // The values are offset, viewport and content length, in that order.
  Scroll s{0, 100, 100};
  s.scroll_by(50);
  EXPECT_EQ(s.offset, 0.0f);  // content as large as the viewport
  s = {10, 100, 400};
  // The offset stops at content minus viewport, 400 - 100 = 300.
  EXPECT_EQ(s.scroll_by(1000), 300.0f);
  EXPECT_EQ(s.scroll_by(-1000), 0.0f);
  s.offset = 50;
  s.reveal(60, 120);  // already visible
  EXPECT_EQ(s.offset, 50.0f);
  s.reveal(120, 170);  // partly below: just enough to show its end
  EXPECT_EQ(s.offset, 70.0f);
  s.reveal(20, 300);  // above and taller than the view: aligned with its start
  EXPECT_EQ(s.offset, 20.0f);
}

TEST(Scrollbar, NothingToScrollTakesNoPress) {
  Scroll s{0, 100, 100};
  Scrollbar bar;
  EXPECT_FALSE(bar.press(s, {90, 0, 10, 100}, 95, 50));
  // Forces a drag that press had refused, so drag_to has to cope by itself with a thumb that has
  // no travel.
  bar.dragging = 1;
  bar.drag_to(s, {90, 0, 10, 100}, 80);
  EXPECT_EQ(s.offset, 0.0f);
}

TEST(Scrollbar, LongListKeepsTheMinimumThumbAndFullTravel) {
  Scroll s{0, 100, 1e6f};
  Scrollbar bar;
  const Rect track{90, 0, 10, 100};
  // In proportion the thumb would be 100 * 100 / 1000000 = 0.01 px, so the minimum of 18 applies.
  EXPECT_EQ(bar.thumb(s, track).length, 18.0f);
  EXPECT_TRUE(bar.press(s, track, 95, 5));  // on the thumb
  EXPECT_EQ(bar.grab, 5.0f);
  // The thumb can travel 100 - 18 = 82 px. With the grab at 5, the pointer at 87 puts its start at
  // 82, exactly the end.
  bar.drag_to(s, track, 87);
  EXPECT_FLOAT_EQ(s.offset, s.max_offset());
  bar.drag_to(s, track, -50);
  EXPECT_EQ(s.offset, 0.0f);
}

TEST(Scrollbar, TrackPressCentresTheThumbAndStartsADrag) {
  Scroll s{0, 100, 400};  // thumb 25 px long, 75 px of travel
  Scrollbar bar;
  const Rect track{90, 0, 10, 100};
  EXPECT_TRUE(bar.press(s, track, 95, 60.5f));
  EXPECT_EQ(bar.dragging, 1u);
  EXPECT_EQ(bar.grab, 12.5f);
  // The centred thumb starts at 60.5 - 12.5 = 48 of its 75 px of travel, so the offset is 300 * 48
  // / 75 = 192.
  EXPECT_FLOAT_EQ(s.offset, 300 * (48.0f / 75.0f));
  const Thumb t = bar.thumb(s, track);
  EXPECT_FLOAT_EQ(t.start + t.length / 2, 60.5f);
  EXPECT_FALSE(bar.press(s, track, 50, 50));  // outside the track
  Scrollbar h{0, 0, 0};
  Scroll sh{0, 50, 100};
  // Centring the 50 px thumb on 99 would start it at 74, past its travel of 50, so it stops there
  // and the offset reaches its maximum.
  EXPECT_TRUE(h.press(sh, {0, 90, 100, 10}, 99, 95));
  EXPECT_EQ(sh.offset, 50.0f);
}

TEST(Zoom, ClampedAndStepped) {
  float z = 1;
  auto c = zoom::set_clamped(z, 10);
  EXPECT_TRUE(c.changed);
  EXPECT_EQ(c.old_value, 1.0f);
  EXPECT_EQ(z, 3.0f);
  // Infinity clamps to the limit z already has, and NaN is ignored, so neither counts as a change.
  EXPECT_FALSE(zoom::set_clamped(z, INFINITY).changed);
  EXPECT_FALSE(zoom::set_clamped(z, std::nanf("")).changed);
  EXPECT_FALSE(zoom::set_clamped(z, 3).changed);
  z = 1;
  c = zoom::step(z, 2);
  // Each step multiplies by 1.1, so two steps from 1 give 1.21. The huge step down below stops at
  // 0.5.
  EXPECT_FLOAT_EQ(z, 1.21f);
  zoom::step(z, -100);
  EXPECT_EQ(z, 0.5f);
}

// The width of 1001 leaves an even 1000 px once the 1 px divider is taken off, so fractions turn
// into round positions.
Splitter hub() {
  Splitter s;
  s.thickness = 1;
  s.hit_thickness = 9;
  s.min_first = 170;
  s.min_second = 280;
  s.rect = {0, 0, 1001, 500};
  s.scale = 1;
  return s;
}

TEST(Splitter, RectsFollowTheFraction) {
  Splitter s = hub();
  EXPECT_EQ(s.position(), 500.0f);
  EXPECT_EQ(s.first_rect(), (Rect{0, 0, 500, 500}));
  EXPECT_EQ(s.divider_rect(), (Rect{500, 0, 1, 500}));
  EXPECT_EQ(s.second_rect(), (Rect{501, 0, 500, 500}));
  s.rect.width = 2001;  // enlarging keeps the proportion
  EXPECT_EQ(s.position(), 1000.0f);
  s.axis = 1;
  s.rect = {0, 0, 300, 1001};
  EXPECT_EQ(s.second_rect(), (Rect{0, 501, 300, 500}));
}

TEST(Splitter, MinimaWhenTheRectIsTooSmall) {
  Splitter s = hub();
  s.rect.width = 301;  // available 300 < 170 + 280
  // When both minima do not fit, the first one wins: any wish gives 170, and the second pane gets
  // the rest, 301 - 1 - 170 = 130.
  EXPECT_EQ(s.clamp_position(0), 170.0f);
  EXPECT_EQ(s.clamp_position(290), 170.0f);
  EXPECT_EQ(s.second_rect().width, 130.0f);
  s.rect.width = 101;  // not even the first minimum fits
  EXPECT_EQ(s.position(), 100.0f);
  EXPECT_EQ(s.second_rect().width, 0.0f);
}

TEST(Splitter, DragSnapsAndZeroExtentGivesAHalf) {
  Splitter s = hub();
  s.scale = 2;
  EXPECT_TRUE(s.press(503, 10));  // inside the 9-px grab zone
  // The grab is the distance from the divider's start: 503 - 500 = 3. Keeping it stops the divider
  // from jumping to the pointer.
  EXPECT_EQ(s.grab, 3.0f);
  // 303.3 - 3 = 300.3, which is 600.6 device pixels at scale 2; rounded to 601, that is 300.5.
  s.drag_to(303.3f, 10);
  EXPECT_EQ(s.position(), 300.5f);  // 300.3 snapped at scale 2
  // With no extent a position cannot be turned into a fraction by division, so the drag has to
  // settle on a half.
  s.rect = {0, 0, 0, 0};
  s.dragging = 1;
  s.drag_to(10, 10);
  EXPECT_EQ(s.fraction, 0.5f);
}

TEST(Splitter, CollapseAnimationBlocksDragging) {
  Splitter s = hub();
  s.set_collapsed(true);
  EXPECT_EQ(s.blend, 1.0f);
  EXPECT_EQ(s.position(), 1000.0f);  // the first pane takes everything
  // A collapsed divider still takes the press, so it does not reach what lies behind, but no drag
  // starts.
  EXPECT_TRUE(s.press(1000, 10));
  EXPECT_EQ(s.dragging, 0u);
  // Writing the field directly leaves the blend at 1, so tick can animate it; set_collapsed would
  // jump to the end at once.
  s.collapsed = false;
  EXPECT_TRUE(s.tick(0.14f));
  EXPECT_FLOAT_EQ(s.blend, 0.5f);
  // Half way between 1000, collapsed, and 500, open.
  EXPECT_EQ(s.position(), 750.0f);
  EXPECT_TRUE(s.press(750, 10));
  EXPECT_EQ(s.dragging, 0u);  // mid-animation
  EXPECT_FALSE(s.tick(0.2f));
  s.locked = true;
  EXPECT_TRUE(s.press(500, 10));
  EXPECT_EQ(s.dragging, 0u);
  s.locked = false;
  s.pinned = 42.0f;
  // A pinned position overrides the fraction and is not held to the first minimum of 170.
  EXPECT_EQ(s.position(), 42.0f);
  s.pinned.reset();
  // The target function decides which pane gives way. With this one the first pane shrinks to
  // nothing instead of taking everything.
  s.target_fn = split::first_disappears;
  s.set_collapsed(true);
  EXPECT_EQ(s.first_rect().width, 0.0f);
}

TEST(Proportional, FitTable) {
  using Out = std::vector<std::pair<float, float>>;
  struct Row {
    float total;
    std::vector<float> preferred;
    float floor, scale;
    Out expected;
  };
  // Widths shrink in proportion but are not stretched to fill a larger total. For 120 shared by
  // 100 and 300, the shares are 30 and 90; 30 is raised to the floor of 40, which leaves 80. In
  // the last row the edges are rounded to half pixels, not the widths: 33.3, 66.6 and 99.9 become
  // 33.5, 66.5 and 100, so the items meet without gaps.
  const Row rows[] = {
      {450, {}, 40, 1, {}},
      {450, {100, 100, 100}, 40, 1, {{0, 100}, {100, 100}, {200, 100}}},
      {200, {100, 300}, 40, 1, {{0, 50}, {50, 150}}},
      {120, {100, 300}, 40, 1, {{0, 40}, {40, 80}}},
      {50, {100, 300}, 40, 1, {{0, 40}, {40, 40}}},  // all at their floors, more than the total
      {50, {20, 300}, 40, 1, {{0, 20}, {20, 40}}},   // a small preference is held, not raised
      {99.9f, {33.3f, 33.3f, 33.3f}, 0, 2, {{0, 33.5f}, {33.5f, 33}, {66.5f, 33.5f}}},
  };
  for (const Row& r : rows) {
    const Out got = proportional::fit(r.total, r.preferred, r.floor, r.scale);
    ASSERT_EQ(got.size(), r.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, r.expected[i].first, 1e-4f) << r.total << " item " << i;
      EXPECT_NEAR(got[i].second, r.expected[i].second, 1e-4f) << r.total << " item " << i;
    }
  }
}

}  // namespace
}  // namespace ui_core
