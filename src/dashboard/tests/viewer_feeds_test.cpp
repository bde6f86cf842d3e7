// Viewer feeds: people pictures and requests, clocks and the connection,
// browser preview slots, pane hand-offs and retired cards.
#include <gtest/gtest.h>

#include "dashboard/dialog.hpp"
#include "dashboard/viewer.hpp"
#include "docking/tests/fake_content.hpp"
#include "text-engine/testing/fonts.hpp"

namespace dashboard {
namespace {

std::unique_ptr<Viewer> viewer(std::size_t n) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < n; ++i) names.push_back("D" + std::to_string(i));
  auto v = Viewer::create(test_fonts(), names, ViewerMetrics::medium(), nullptr);
  v->viewport = {0, 0, 1600, 900};
  return v;
}

TEST(Feeds, PeopleRequestsSortAndDropDuplicates) {
  auto v = viewer(0);
  PeopleSink& sink = *v;
  v->avatar_requests = {{5, 32}, {3, 64}, {5, 32}, {3, 32}};
  EXPECT_EQ(sink.take_requests(), (std::vector<AvatarRequest>{{3, 32}, {3, 64}, {5, 32}}));
  EXPECT_TRUE(v->avatar_requests.empty());
  sink.put(7, {1, 2});
  sink.forget(7);
  EXPECT_FALSE(v->avatar_images.count(7));
  EXPECT_TRUE(v->forgotten_avatars.count(7));
  sink.put(7, {3, 4});
  EXPECT_EQ(v->avatar_images.at(7), (AvatarPicture{3, 4}));
  EXPECT_FALSE(v->forgotten_avatars.count(7));
}

TEST(Feeds, ClocksAndConnectionReportOnlyChanges) {
  auto v = viewer(0);
  std::vector<Clock> clocks{{"09:30", "London", "London", "LDN", false}, {"10:30", "Zurich", "Zurich", "ZRH", true}};
  EXPECT_TRUE(v->set_clocks(clocks));
  v->clock_widths[0] = {10, 20};
  EXPECT_FALSE(v->set_clocks(clocks));
  EXPECT_EQ(v->clock_widths[0].size(), 2u);  // caches kept
  clocks[0].highlighted = true;
  EXPECT_TRUE(v->set_clocks(clocks));
  EXPECT_TRUE(v->clock_widths[0].empty());
  const ConnectionStatus online{"Connected", "Online", 0};
  v->connection_word_width = 40;
  EXPECT_TRUE(v->set_connection(online));
  EXPECT_EQ(v->connection_word_width, -1.0f);
  EXPECT_FALSE(v->set_connection(online));
  EXPECT_TRUE(v->set_connection(std::nullopt));
}

PreviewPayload payload(std::string title) {
  return PreviewPayload{std::move(title), std::make_unique<docking::DockPane>(nullptr), {}};
}

TEST(Feeds, PreviewSlotsReuseFreeThenLeastRecentlyFilled) {
  auto v = viewer(0);
  v->place_preview(payload("a"), 1);
  ASSERT_EQ(v->browser_previews.size(), 1u);
  v->place_preview(payload("a again"), 1);  // the same id: dropped
  EXPECT_EQ(v->browser_previews[0].payload->title, "a");
  // Three slots filled at counters 4, 9 and 7: a new one replaces the 4.
  v->browser_previews.resize(3);
  for (std::size_t i = 1; i < 3; ++i) v->browser_previews[i].card = CardRecord::make(test_fonts(), "p", 16, 22, 12, 22);
  v->browser_previews[1].payload = payload("b");
  v->browser_previews[1].dashboard_id = 2;
  v->browser_previews[2].payload = payload("c");
  v->browser_previews[2].dashboard_id = 3;
  v->browser_previews[0].uses = 4;
  v->browser_previews[1].uses = 9;
  v->browser_previews[2].uses = 7;
  v->preview_counter = 9;
  v->place_preview(payload("d"), 4);
  EXPECT_EQ(v->browser_previews[0].dashboard_id, 4u);
  EXPECT_EQ(v->browser_previews[0].uses, 10u);
  EXPECT_EQ(v->contents().size(), 3u);
  v->prune_previews({4, 3});
  EXPECT_FALSE(v->browser_previews[1].payload);
  v->place_preview(std::nullopt, 0);
  EXPECT_EQ(v->contents().size(), 0u);
  v->prune_previews({});
  EXPECT_TRUE(v->browser_previews.empty());
}

TEST(Feeds, PaneDropsOnlyIntoTheOpenDashboard) {
  auto log = std::make_shared<docking::testing::Log>();
  auto v = viewer(1);
  v->dashboards[0].content->set_bounds({84, 48, 1516, 852});
  v->dashboards[0].content->insert_content(std::make_unique<docking::testing::FakeContent>(log, "a"), 0,
                                           std::nullopt);
  auto pane = std::make_unique<docking::testing::FakeContent>(log, "x");
  auto* raw = pane.get();
  auto back = v->offer_pane_drop(400, 400, std::move(pane));  // not open flat
  EXPECT_EQ(back.get(), raw);
  v->select_now(0);
  EXPECT_EQ(v->offer_pane_drop(400, 400, std::move(back)), nullptr);
  EXPECT_TRUE(v->pressed);
  EXPECT_EQ(v->drag, PressKind::Content);
  EXPECT_TRUE(v->is_dragging_pane());
  // Cancelled with no place found, the pane comes back as cargo, once.
  docking::PanelCtx ctx;
  EXPECT_TRUE(v->cancel_gestures(ctx));
  auto returned = v->take_drop_return();
  EXPECT_EQ(returned.get(), raw);
  EXPECT_FALSE(v->take_drop_return());
  EXPECT_FALSE(v->take_dragged_pane());
  EXPECT_FALSE(v->take_pop_out());
}

// A pane's pop-out button: the pane fades out, then the first dashboard in
// order hands it over with its title and place, once; the second request
// waits for the next call. The place puts it back where it sat.
TEST(Feeds, PoppedOutPanesLeaveTheirDashboardsOneAtATime) {
  using docking::testing::FakeContent;
  auto log = std::make_shared<docking::testing::Log>();
  auto v = viewer(2);
  docking::PanelCtx ctx;
  std::vector<FakeContent*> asking;
  std::vector<docking::PanelId> stays;
  for (DashboardEntry& e : v->dashboards) {
    const auto [ok, a] = e.content->insert_content(std::make_unique<FakeContent>(log, "left"), 0, std::nullopt);
    ASSERT_TRUE(ok);
    stays.push_back(a);
    auto b = std::make_unique<FakeContent>(log, e.id == v->dashboards[0].id ? "Blotter" : "");
    b->press = docking::PanelRequest::PopOut;
    asking.push_back(b.get());
    ASSERT_TRUE(e.content->insert_content(std::move(b), a, docking::Side::Right).first);
  }
  EXPECT_FALSE(v->take_pop_out());
  // The second dashboard's pane asks first; order of dashboards decides.
  for (std::size_t i : {1u, 0u}) {
    docking::DashboardContent& c = *v->dashboards[i].content;
    c.set_bounds({84, 48, 1516, 852});
    c.pointer_down_mods(1300, 400, 0, ctx);
    c.pointer_up(0);
  }
  EXPECT_FALSE(v->take_pop_out());  // still fading out
  for (int k = 0; k < 30; ++k) v->tick(1.0f / 60, 1);
  for (DashboardEntry& e : v->dashboards) e.dirty = false;
  std::optional<PopOut> first = v->take_pop_out();
  ASSERT_TRUE(first);
  // Ids start at 1 (each test is a process of its own, so these are the
  // process's first entries): 0 is left to mean "no place".
  EXPECT_NE(first->dashboard_id, 0u);
  EXPECT_EQ(first->dashboard_id, v->dashboards[0].id);
  EXPECT_EQ(first->title, "Blotter");
  EXPECT_EQ(first->pane.get(), asking[0]);
  ASSERT_TRUE(first->place);
  EXPECT_EQ(first->place->kind, docking::Home::Kind::Anchored);
  EXPECT_EQ(first->place->anchor, stays[0]);
  EXPECT_EQ(v->dashboards[0].content->panel_ids(), std::vector<docking::PanelId>{stays[0]});
  EXPECT_TRUE(v->dashboards[0].dirty);
  EXPECT_FALSE(v->dashboards[1].dirty);
  std::optional<PopOut> second = v->take_pop_out();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->dashboard_id, v->dashboards[1].id);
  EXPECT_EQ(second->title, "Pane");  // the panel gives no title
  EXPECT_EQ(second->pane.get(), asking[1]);
  EXPECT_FALSE(v->take_pop_out());
  // Back through its placement, it sits right of the pane that stayed.
  const std::optional<docking::Placement> home = first->home_placement();
  ASSERT_TRUE(home);
  docking::DashboardContent& c0 = *v->dashboards[0].content;
  auto back = c0.add_at_placement(std::move(first->pane), *home);
  ASSERT_TRUE(std::holds_alternative<docking::PanelId>(back));
  const auto rects = c0.panel_rects();
  ASSERT_EQ(rects.size(), 2u);
  const auto& left = rects[0].id == stays[0] ? rects[0] : rects[1];
  const auto& right = rects[0].id == stays[0] ? rects[1] : rects[0];
  EXPECT_GT(right.rect.x, left.rect.x);
  EXPECT_NEAR(right.rect.width, left.rect.width, 1.0f);
}

TEST(Feeds, RetiredIdsComeOutFirstInFirstOut) {
  auto v = viewer(0);
  v->retired_ids = {4, 9};
  EXPECT_EQ(v->take_retired_ids(), (std::vector<std::uint64_t>{4, 9}));
  EXPECT_TRUE(v->take_retired_ids().empty());
  auto w = viewer(2);
  const auto script = w->describe_for_script();
  ASSERT_EQ(script.size(), 3u);
  EXPECT_EQ(script[0].title, "D0");
  EXPECT_EQ(script[2].title, "<flat>");
  EXPECT_FALSE(script[2].recorded);
  EXPECT_FALSE(w->new_card_pose());
  w->new_card_shown = true;
  EXPECT_TRUE(w->new_card_pose());
}

}  // namespace
}  // namespace dashboard
