/*
 * Checks how a pane gains and loses panels: insertion, placement, minimum sizes, close requests
 * and removal. Contents are handed over by ownership, and a refused one is either destroyed
 * (insert_content) or given back (add_at_placement). A closing panel first fades out; then it
 * either goes at once or waits until the host has read take_close_report and answered. Tests call
 * settle() to let fades and zooms finish before they look at the result.
 */
#include <gtest/gtest.h>

#include "fake_content.hpp"

namespace docking {
namespace {

using testing::FakeContent;
using testing::Fixture;

TEST(DockPanels, AddingFadesInAndRefusesWhatCannotBePlaced) {
  Fixture f;
  const PanelId a = f.add("a");
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(f.pane.panels().front().fade, 0.0f);  // fades in
  // Without a side the content could only become the root, and the pane already has one. A refusal
  // carries id 0, which no panel here has, as ids start at 1.
  EXPECT_EQ(f.pane.insert_content(f.make("x"), 0, std::nullopt), (AddResult{false, 0}));
  EXPECT_EQ(f.pane.insert_content(f.make("y"), 42, Side::Left), (AddResult{false, 0}));
  EXPECT_EQ(f.log->destroyed, 2);  // refused contents are destroyed
  const auto [ok, b] = f.pane.insert_content(f.make("b"), a, Side::Right);
  EXPECT_TRUE(ok);
  EXPECT_EQ(f.pane.panel_ids(), (std::vector<PanelId>{a, b}));
  EXPECT_EQ(f.log->destroyed, 2);  // a placed content stays
}

TEST(DockPanels, PlacementClampsTheShareAndFallsBackToTheTarget) {
  Fixture f;
  const PanelId a = f.add("a");
  // Depth 3 is more than a has ancestors, so the split is made at a itself. The share 0.01 is
  // raised to 0.05, and as Bottom puts the new panel second, the root's fraction is 1 - 0.05 =
  // 0.95.
  auto placed = f.pane.add_at_placement(f.make("b"), Placement{1, a, 3, 0.01f, Side::Bottom});
  ASSERT_TRUE(std::holds_alternative<PanelId>(placed));
  const DockNode& root = f.pane.tree().root();
  ASSERT_TRUE(root.is_split());
  EXPECT_EQ(root.axis, Axis::V);
  EXPECT_FLOAT_EQ(root.fraction, 0.95f);  // the new panel (b) gets 5%
  EXPECT_EQ(f.pane.arriving(), std::get<PanelId>(placed));
  // Not beside a panel of this pane: the content comes back.
  auto back = f.pane.add_at_placement(f.make("c"), Placement{1, 77, 0, 0.5f, Side::Left});
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<PanelContent>>(back));
  auto root_kind = f.pane.add_at_placement(f.make("d"), Placement{0, 0, 0, 0.5f, Side::Left});
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<PanelContent>>(root_kind));
  Fixture empty;
  EXPECT_TRUE(std::holds_alternative<PanelId>(empty.pane.add_at_placement(empty.make("r"), Placement{})));
}

TEST(DockPanels, MinimumTableAddsTheGapOrTheDefault) {
  Fixture f;
  const PanelId a = f.add("a");
  const PanelId b = f.add("b", a, Side::Right);
  // Width 100 plus the gap of 16 gives 116. A minimum of 0 counts as unset and yields the plain
  // default of 64, with no gap added.
  f.fake(b).min = {100, 0};
  const MinTable t = f.pane.min_table();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].width, 64.0f);
  EXPECT_EQ(t[0].height, 64.0f);
  EXPECT_EQ(t[1].width, 116.0f);
  EXPECT_EQ(t[1].height, 64.0f);
}

TEST(DockPanels, CloseRequestsAreReportedOneAtATime) {
  Fixture f;
  const PanelId a = f.add("a");
  const PanelId b = f.add("b", a, Side::Right);
  const PanelId c = f.add("c", b, Side::Bottom);
  f.settle();
  f.fake(a).press = PanelRequest::PopOut;
  f.fake(b).press = PanelRequest::PopOut;
  const Rect ra = f.rect_of(a), rb = f.rect_of(b);
  f.pane.pointer_down(ra.x + 50, ra.y + 50, f.ctx);
  f.pane.pointer_up(0);
  f.pane.pointer_down(rb.x + 50, rb.y + 50, f.ctx);
  f.pane.pointer_up(0);
  f.settle();
  EXPECT_EQ(f.pane.take_close_report(), a);
  // b has faded out as well, but its report is held back until a later tick.
  EXPECT_EQ(f.pane.take_close_report(), std::nullopt);
  f.settle();
  EXPECT_EQ(f.pane.take_close_report(), b);  // only after the host took the first
  // The host says no: both fade back in, by fading.
  f.pane.cancel_close_requests();
  EXPECT_TRUE(f.pane.closing().empty());
  // 0.1 s is less than the 0.25 s fade, so the value must lie strictly between its ends.
  f.pane.tick(0.1f);
  const float mid = f.pane.panels()[1].fade;
  EXPECT_GT(mid, 0.0f);
  EXPECT_LT(mid, 1.0f);
  f.settle();
  EXPECT_EQ(f.pane.panels()[1].fade, 1.0f);
  // Mode 2 closes without asking once faded out.
  f.fake(c).press = PanelRequest::Close;
  const Rect rc = f.rect_of(c);
  f.pane.pointer_down(rc.x + 50, rc.y + 50, f.ctx);
  f.settle();
  EXPECT_FALSE(f.pane.tree().contains(c));
  EXPECT_EQ(f.pane.panels().size(), 2u);
}

TEST(DockPanels, RemovingTheMaximisedPanelEndsTheZoomAtOnce) {
  Fixture f;
  const PanelId a = f.add("a");
  const PanelId b = f.add("b", a, Side::Right);
  f.settle();
  f.pane.toggle_maximize(a);
  f.pane.tick(0.2f);
  EXPECT_GT(f.pane.zoom_progress(), 0.0f);
  auto content = f.pane.remove_panel(a);
  ASSERT_TRUE(content);
  EXPECT_EQ(f.pane.maximised(), std::nullopt);
  // The zoom was part way; with its panel gone it drops to 0 with no tick in between.
  EXPECT_EQ(f.pane.zoom_progress(), 0.0f);
  EXPECT_FALSE(f.pane.zoom_animating());
  EXPECT_EQ(f.pane.panel_ids(), (std::vector<PanelId>{b}));
  // The content is told to cancel before the caller gets it back.
  EXPECT_EQ(f.log->calls.back(), "a.cancel");
  EXPECT_EQ(f.pane.remove_panel(a), nullptr);
}

}  // namespace
}  // namespace docking
