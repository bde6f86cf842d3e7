#include <gtest/gtest.h>

#include "fake_content.hpp"

namespace docking {
namespace {

using testing::Fixture;
using testing::Two;

TEST(PanelDrag, OwnZoneNeverLiftsAndReleaseThereUndoes) {
  Two t;
  const DockNode before = t.pane.snapshot();
  const Rect ra = t.rect_of(t.a);
  t.grab(t.a, ra.x + 100, ra.y + 100);
  t.pane.pointer_move(ra.x + 200, ra.y + 150, t.ctx);
  EXPECT_TRUE(t.pane.is_dragging());
  EXPECT_FALSE(t.pane.drop_target());
  EXPECT_TRUE(t.pane.tree().contains(t.a));
  t.pane.pointer_up(0);
  EXPECT_EQ(t.pane.snapshot(), before);
  EXPECT_FALSE(t.pane.carry());
}

TEST(PanelDrag, TargetsBySideAndLevel) {
  Two t;
  const PanelId c = t.add("c", t.b, Side::Bottom);  // a | (b / c)
  t.settle();
  const Rect rb = t.rect_of(t.b);
  t.pane.begin_new_carry(0, 0);
  // A point exactly on a zone's edge belongs to it (b's zone grows 8 up to
  // the outer bounds' top).
  t.pane.pointer_move(rb.x + rb.width / 2, rb.y - 8, t.ctx);
  auto target = t.pane.drop_target();
  ASSERT_TRUE(target);
  EXPECT_EQ(target->panel, t.b);
  EXPECT_EQ(target->side, Side::Top);
  // Wheel steps choose an ancestor level, wrapping both ways: b's chain is
  // b, (b / c), the root.
  EXPECT_EQ(*t.pane.drop_level(), (std::pair<std::uint64_t, std::uint64_t>{0, 2}));
  t.pane.carry_wheel(4);
  t.pane.tick(0.01f);
  EXPECT_EQ(t.pane.drop_level()->first, 1u);
  t.pane.carry_wheel(-2);
  t.pane.tick(0.01f);
  EXPECT_EQ(t.pane.drop_level()->first, 2u);
  // Dropped at the root level, Top: the new panel spans the whole width.
  t.pane.pointer_up(0);
  EXPECT_EQ(t.pane.panel_ids(), (std::vector<PanelId>{4, t.a, t.b, c}));
  EXPECT_EQ(t.pane.tree().root().axis, Axis::V);

  // A docked carry over its own zone has no target, even where a
  // neighbour's zone overlaps it.
  Two u;
  const Rect ra = u.rect_of(u.a);
  u.grab(u.a, ra.x + 20, ra.y + 20);
  u.pane.pointer_move(ra.x + ra.width + 4, ra.y + 100, u.ctx);
  EXPECT_FALSE(u.pane.drop_target());
  EXPECT_TRUE(u.pane.tree().contains(u.a));
}

TEST(PanelDrag, TopWinsOverAWidePanelsRightThird) {
  Fixture f;
  f.pane.set_bounds(Rect{0, 0, 416, 116});  // one 400 x 100 panel
  const PanelId a = f.add("a");
  f.settle();
  f.pane.begin_new_carry(0, 0);
  f.pane.pointer_move(208 + 30, 58 - 40, f.ctx);
  auto t = f.pane.drop_target();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->panel, a);
  EXPECT_EQ(t->side, Side::Top);
  f.pane.pointer_up(5);
  EXPECT_EQ(f.pane.panel_ids().size(), 2u);
  EXPECT_EQ(f.pane.panel_ids().front(), 2u);  // the factory's panel went on top
}

TEST(PanelDrag, LiftedPanelReleasedOutsideIsRemovedUnlessTakenAsCargo) {
  {
    Two t;
    const Rect ra = t.rect_of(t.a);
    t.grab(t.a, ra.x + 20, ra.y + 20);
    const Rect rb = t.rect_of(t.b);
    t.pane.pointer_move(rb.x + rb.width - 20, rb.y + rb.height / 2, t.ctx);  // lifts a
    EXPECT_FALSE(t.pane.tree().contains(t.a));
    t.pane.pointer_move(5000, 5000, t.ctx);
    t.pane.pointer_up(0);
    EXPECT_EQ(t.pane.panels().size(), 1u);
    EXPECT_EQ(t.log->destroyed, 1);
  }
  {
    Two t;
    const DockNode before = t.pane.snapshot();
    const Rect ra = t.rect_of(t.a);
    t.grab(t.a, ra.x + 20, ra.y + 20);
    const Rect rb = t.rect_of(t.b);
    t.pane.pointer_move(rb.x + rb.width - 20, rb.y + rb.height / 2, t.ctx);
    auto cargo = t.pane.take_carry_as_cargo(0);
    ASSERT_TRUE(cargo);
    EXPECT_EQ(cargo->kind, 1u);
    EXPECT_EQ(cargo->anchor, t.b);
    EXPECT_EQ(t.pane.panels().size(), 1u);
    EXPECT_FALSE(t.pane.carry());
    // The cargo's placement puts it back where it was.
    auto placed = t.pane.add_at_placement(std::move(cargo->content), cargo->placement());
    ASSERT_TRUE(std::holds_alternative<PanelId>(placed));
    DockNode again = t.pane.snapshot();
    again.a->panel = t.a;  // the same place under its new id
    EXPECT_EQ(again, before);
  }
}

TEST(PanelDrag, ForeignCargoWaitsAndIsNeverReplaced) {
  Two t;
  EXPECT_EQ(t.pane.begin_foreign_carry(5000, 5000, t.make("x")), nullptr);
  auto second = t.pane.begin_foreign_carry(5000, 5000, t.make("y"));
  ASSERT_TRUE(second);  // busy: handed back
  t.pane.pointer_up(0);  // over nothing: cargo
  // While that cargo waits a new foreign carry is refused, so it cannot be lost.
  auto third = t.pane.begin_foreign_carry(5000, 5000, std::move(second));
  ASSERT_TRUE(third);
  auto cargo = t.pane.take_unhomed_cargo();
  ASSERT_TRUE(cargo);
  EXPECT_EQ(std::any_cast<testing::FakeContent*>(cargo->as_any())->name, "x");
  EXPECT_EQ(t.pane.begin_foreign_carry(5000, 5000, std::move(third)), nullptr);
  // A foreign content dropped on a panel becomes a panel.
  const Rect rb = t.rect_of(t.b);
  t.pane.pointer_move(rb.x + rb.width - 10, rb.y + rb.height / 2, t.ctx);
  t.pane.pointer_up(0);
  EXPECT_EQ(t.pane.panel_ids().size(), 3u);
  EXPECT_FALSE(t.pane.take_unhomed_cargo());
}

TEST(PanelDrag, PulledOutTabGoesBackOnCancelAndIsDroppedOverNothing) {
  Two t;
  const Rect ra = t.rect_of(t.a);
  t.pane.pointer_down(ra.x + 20, ra.y + 20, t.ctx);
  t.fake(t.a).detach_on_move = true;
  EXPECT_TRUE(t.pane.pointer_move(ra.x + 40, ra.y + 20, t.ctx));
  ASSERT_TRUE(t.pane.carry());
  EXPECT_EQ(t.pane.carry()->kind, Carry::Kind::Detached);
  t.pane.pointer_cancel(t.ctx);
  EXPECT_EQ(t.fake(t.a).adopted.size(), 1u);

  t.pane.pointer_down(ra.x + 20, ra.y + 20, t.ctx);
  t.fake(t.a).detach_on_move = true;
  t.pane.pointer_move(ra.x + 40, ra.y + 20, t.ctx);
  t.pane.pointer_move(5000, 5000, t.ctx);
  const int destroyed = t.log->destroyed;
  t.pane.pointer_up(0);
  EXPECT_EQ(t.log->destroyed, destroyed + 1);
  EXPECT_EQ(t.pane.panels().size(), 2u);
}

// A panel whose only tab leaves its header is carried whole, from where the
// press began, as a press on the header's blank is: lifted over another
// panel, released there beside it, never dropped.
TEST(PanelDrag, AnOnlyTabLeavingItsHeaderCarriesItsPanel) {
  Two t;
  const Rect ra = t.rect_of(t.a);
  t.pane.pointer_down(ra.x + 20, ra.y + 20, t.ctx);
  t.fake(t.a).lift_on_move = true;
  EXPECT_TRUE(t.pane.pointer_move(ra.x + 20, ra.y + 60, t.ctx));
  ASSERT_TRUE(t.pane.carry());
  EXPECT_EQ(t.pane.carry()->kind, Carry::Kind::Docked);
  EXPECT_EQ(t.pane.carry()->panel, t.a);
  EXPECT_EQ(t.pane.carry()->press_x, ra.x + 20);
  EXPECT_TRUE(t.pane.carry()->started);
  const Rect rb = t.rect_of(t.b);
  t.pane.pointer_move(rb.x + rb.width / 2, rb.y + rb.height - 10, t.ctx);  // low in b: below it
  EXPECT_FALSE(t.pane.tree().contains(t.a)) << "lifted over b";
  t.pane.pointer_up(0);
  EXPECT_FALSE(t.pane.carry());
  EXPECT_TRUE(t.pane.tree().contains(t.a));
  EXPECT_EQ(t.pane.panels().size(), 2u);
  EXPECT_EQ(t.log->destroyed, 0);
}

}  // namespace
}  // namespace docking
