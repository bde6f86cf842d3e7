/*
 * Drives a pane through pointer, key and wheel input and through restore, then checks who received
 * each event and what state is left. The two panels of the fixture write to one shared log as
 * "name.call", so the last entry tells which panel was reached. State carries over between calls:
 * a press lasts until pointer_up, and a zoom needs settle() before the rects are final. The
 * restore tests replace the whole tree and follow the ids, the old contents and any content still
 * being carried.
 */
#include <gtest/gtest.h>

#include <limits>

#include "fake_content.hpp"

namespace docking {
namespace {

using testing::Two;

TEST(DockPaneRouting, PopupBeatsTheDivider) {
  Two t;
  const auto d = t.pane.tree().dividers(t.pane.layout_bounds(), 1, 8, t.pane.min_table()).front();
  // A point on the middle line of the grab strip, which either the divider or an open popup could
  // claim.
  const float dx = d.grab.x + d.grab.width / 2, dy = d.grab.y + 40;
  t.fake(t.b).popup = true;
  EXPECT_TRUE(t.pane.pointer_down(dx, dy, t.ctx));
  EXPECT_EQ(t.log->calls.back(), "b.down");
  // The press went to b's content, and no divider is held.
  EXPECT_FALSE(t.pane.is_busy());
  t.fake(t.b).popup = false;
  // Without the popup the press holds the divider, and a drag moves it.
  EXPECT_TRUE(t.pane.pointer_down(dx, dy, t.ctx));
  EXPECT_TRUE(t.pane.is_busy());
  EXPECT_EQ(t.pane.divider_cursor(0, 0), 0);
  // The boundary starts at 500 of 1000, so 200 to the left leaves a fraction of 0.3. The tolerance
  // of 0.002 allows two pixels of rounding.
  t.pane.pointer_move(dx - 200, dy, t.ctx);
  t.pane.pointer_up(0);
  EXPECT_NEAR(t.pane.tree().root().fraction, 300.0f / 1000.0f, 0.002f);
}

TEST(DockPaneRouting, MaximiseBlocksDividersAndTogglesFromAPress) {
  Two t;
  const auto d = t.pane.tree().dividers(t.pane.layout_bounds(), 1, 8, t.pane.min_table()).front();
  const float dx = d.grab.x + d.grab.width / 2, dy = d.grab.y + 40;
  const Rect ra = t.rect_of(t.a);
  t.fake(t.a).press = PanelRequest::ToggleMaximize;
  t.pane.pointer_down(ra.x + 30, ra.y + 30, t.ctx);
  EXPECT_EQ(t.pane.maximised(), t.a);
  t.pane.pointer_up(0);
  EXPECT_EQ(t.log->calls.back(), "a.up");  // still a press: the release went to the panel
  // The same point lies on the divider, which does not react while a panel is maximised.
  EXPECT_EQ(t.pane.divider_cursor(dx, dy), kDefaultCursor);
  t.pane.toggle_maximize(t.b);  // another panel: nothing
  EXPECT_EQ(t.pane.maximised(), t.a);
  // The zoom is animated; the rect read below is the full one only after it has run out.
  t.settle();
  EXPECT_TRUE(t.fake(t.a).zoomed);
  // The maximised panel fills the inner bounds; its neighbour slid out.
  const Rect full = t.rect_of(t.a);
  EXPECT_NEAR(full.x, 8.0f, 1.0f);
  EXPECT_NEAR(full.width, 1000.0f, 2.0f);
  EXPECT_FALSE(t.pane.double_click(dx, dy, t.ctx) && t.pane.is_busy());
  t.pane.toggle_maximize(t.a);
  t.settle();
  EXPECT_EQ(t.pane.maximised(), std::nullopt);
  EXPECT_FALSE(t.fake(t.a).zoomed);
  // Compared exactly: after zooming back the layout must land on the inner bounds, not merely near
  // them.
  EXPECT_EQ(t.pane.layout_bounds(), t.pane.inner_bounds());
}

TEST(DockPaneRouting, FocusAndEscape) {
  Two t;
  const Rect ra = t.rect_of(t.a);
  t.pane.pointer_down(ra.x + 30, ra.y + 30, t.ctx);
  t.pane.pointer_up(0);
  EXPECT_EQ(t.pane.focused(), t.a);
  EXPECT_TRUE(t.fake(t.a).fronted);
  window_loop::KeyEvent esc;
  esc.named = window_loop::key::kEscape;
  esc.pressed = true;
  t.fake(t.a).handles_keys = true;
  // The focused content is offered the key first. Escape clears the focus only when the content
  // declines it, which the second half shows with handles_keys off.
  EXPECT_TRUE(t.pane.key(esc));
  EXPECT_EQ(t.pane.focused(), t.a);  // handled by the panel: focus kept
  t.fake(t.a).handles_keys = false;
  window_loop::KeyEvent other;
  other.named = 0;
  other.character = "q";
  other.pressed = true;
  // A key that neither the content nor the pane uses returns false.
  EXPECT_FALSE(t.pane.key(other));
  EXPECT_TRUE(t.pane.key(esc));  // unhandled Escape lets the focus go
  EXPECT_EQ(t.pane.focused(), std::nullopt);
  EXPECT_FALSE(t.fake(t.a).fronted);
  // A press on no panel unfronts; wheel needs the content rect.
  t.pane.pointer_down(ra.x + 30, ra.y + 30, t.ctx);
  t.pane.pointer_up(0);
  // Returns false because no panel took the press, yet it still clears the focus.
  EXPECT_FALSE(t.pane.pointer_down(5000, 5000, t.ctx));
  EXPECT_EQ(t.pane.focused(), std::nullopt);
  // Two pixels in is inside the panel but outside its content rect, so the wheel is refused;
  // thirty pixels in reaches the content.
  EXPECT_FALSE(t.pane.wheel(ra.x + 2, ra.y + 2, 1, false));
  EXPECT_TRUE(t.pane.wheel(ra.x + 30, ra.y + 30, 1, false));
  EXPECT_EQ(t.pane.content_cursor(ra.x + 30, ra.y + 30), 7);
}

TEST(DockPaneRouting, HoverLeavesTheOldPanel) {
  Two t;
  const Rect ra = t.rect_of(t.a), rb = t.rect_of(t.b);
  t.pane.pointer_move(ra.x + 30, ra.y + 30, t.ctx);
  t.pane.pointer_move(rb.x + 30, rb.y + 30, t.ctx);
  EXPECT_EQ(t.log->calls.back(), "a.left");
  EXPECT_TRUE(t.pane.pointer_leave(t.ctx));
  EXPECT_EQ(t.log->calls.back(), "b.left");
  // Nothing is hovered any more, so a second leave reports no change.
  EXPECT_FALSE(t.pane.pointer_leave(t.ctx));
}

TEST(DockPaneRestore, RebuildsAndKeepsIdsGrowing) {
  Two t;
  // Builds a new spec for each call, since a spec owns its contents and restore takes them over.
  auto spec = [&] {
    return DockSpec::split(Axis::V, 0.3f, DockSpec::leaf(t.make("x")),
                           DockSpec::split(Axis::H, 0.6f, DockSpec::leaf(t.make("y")), DockSpec::leaf(t.make("z"))));
  };
  const RestoreOutcome first = t.pane.restore(spec());
  EXPECT_TRUE(first.accepted);
  // The fixture's panels had ids 1 and 2. Restore goes on counting from there instead of starting
  // again, so an old id never names a new panel.
  EXPECT_EQ(first.ids, (std::vector<PanelId>{3, 4, 5}));
  EXPECT_EQ(t.log->destroyed, 2);  // a and b went
  const RestoreOutcome second = t.pane.restore(spec());
  EXPECT_EQ(second.ids, (std::vector<PanelId>{6, 7, 8}));
  EXPECT_FLOAT_EQ(t.pane.tree().root().fraction, 0.3f);
  const RestoreOutcome odd = t.pane.restore(
      DockSpec::split(Axis::H, std::numeric_limits<float>::quiet_NaN(), DockSpec::leaf(t.make("p")),
                      DockSpec::split(Axis::V, 0.4f, DockSpec::leaf(t.make("q")), DockSpec::empty())));
  EXPECT_EQ(odd.ids.size(), 2u);
  EXPECT_EQ(t.pane.tree().root().fraction, 0.5f);  // not finite: the middle
  EXPECT_TRUE(t.pane.tree().root().b->is_leaf());  // a split with an empty side is its other side
  EXPECT_TRUE(t.pane.restore(DockSpec::empty()).ids.empty());
  EXPECT_TRUE(t.pane.is_empty());
}

TEST(DockPaneRestore, ALiveForeignCarryBecomesCargo) {
  Two t;
  ASSERT_EQ(t.pane.begin_foreign_carry(5000, 5000, t.make("x")), nullptr);
  // The carried x has no place in the new tree. It is kept for the host to collect, not destroyed
  // with the old panels.
  t.pane.restore(DockSpec::leaf(t.make("r")));
  EXPECT_FALSE(t.pane.carry());
  auto cargo = t.pane.take_unhomed_cargo();
  ASSERT_TRUE(cargo);
  EXPECT_EQ(std::any_cast<testing::FakeContent*>(cargo->as_any())->name, "x");
}

// The first content is released over nothing and becomes cargo, then a second is pulled out of a,
// so both exist when restore runs. Only one can be kept, and the older cargo wins.
TEST(DockPaneRestore, BothACarryAndCargoKeepTheCargo) {
  Two t;
  ASSERT_EQ(t.pane.begin_foreign_carry(5000, 5000, t.make("x")), nullptr);
  t.pane.pointer_up(0);  // released over nothing: unclaimed cargo
  const Rect ra = t.rect_of(t.a);
  t.pane.pointer_down(ra.x + 20, ra.y + 20, t.ctx);
  t.fake(t.a).detach_on_move = true;
  t.pane.pointer_move(ra.x + 40, ra.y + 20, t.ctx);  // a tab pulled out: a held content
  ASSERT_TRUE(t.pane.carry());
  ::testing::internal::CaptureStderr();
  t.pane.restore(DockSpec::empty());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[docking] restore with BOTH a live carry and unclaimed cargo: the carry was dropped -- drain "
            "take_unhomed_cargo before restoring\n");
  auto cargo = t.pane.take_unhomed_cargo();
  ASSERT_TRUE(cargo);
  EXPECT_EQ(std::any_cast<testing::FakeContent*>(cargo->as_any())->name, "x");
}

}  // namespace
}  // namespace docking
