// The access step of the slot pump over real modal hosts: "Who can see
// this?" asks offered one at a time to the first root window and only while
// it has no room open, the wait for a new channel's share key (born within
// 30 s, dropped with its line after), a created dashboard's level reaching
// the mock dashboard store, and which windows a moved team slot marks.
#include <gtest/gtest.h>

#include "access-mock/mock_access.hpp"
#include "access-pane/access_picker.hpp"
#include "dataview-tab/config_dialog.hpp"
#include "host_fixture.hpp"
#include "team-slot/feed.hpp"

namespace modal_host::testing {
namespace {

constexpr std::int64_t kT0 = 1'800'000'000'000;

struct StepWorld {
  std::shared_ptr<team_slot::TeamFeed> feed = team_slot::TeamFeed::seeded_mock();
  identity_core::Directory directory = people();
  Host main{feed, directory};
  team_slot::TeamSlot slot{feed};
  World world;

  StepWorld() {
    world.hosts = {&main.host};
    world.people = &directory;
  }
  void pump(std::int64_t now = kT0) {
    slot.pump(world, now);
    main.frame();
  }
  // The picker's fade runs out.
  void fade_out() {
    for (int i = 0; i < 20; ++i) main.hook.animate(0.05f);
  }
  void answer(std::size_t option) {
    ASSERT_TRUE(main.host.picker_open());
    main.click(main.host.picker()->options()[option].rect);
    ASSERT_FALSE(main.host.picker_open());
  }
};
struct AccessStep : ::testing::Test, StepWorld {};

TEST_F(AccessStep, TwoDashboardsCreatedQuicklyAreAskedOneAfterTheOther) {
  world.dashboards = {dashboard_ask("1001", "Rates"), dashboard_ask("1002", "Credit")};
  pump();
  ASSERT_TRUE(main.host.picker_open());
  EXPECT_EQ(main.host.pending_picker_request()->name, "Rates");
  EXPECT_EQ(world.repaints, std::vector<std::size_t>{0});
  // While the first is open the second waits, however many pumps pass.
  pump();
  pump();
  EXPECT_EQ(main.host.pending_picker_request()->name, "Rates");
  ASSERT_EQ(slot.requests().size(), 1u);
  EXPECT_EQ(slot.requests().front().name, "Credit");
  // Closing the first ("Just me") lets the next pump ask the second.
  ASSERT_TRUE(main.host.close_picker());
  ::testing::internal::CaptureStderr();
  pump();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[access] Rates: stays private (mock: no creator stamp -- the Share dialog reads the fixture)"),
            std::string::npos)
      << err;
  ASSERT_TRUE(main.host.picker_open());
  EXPECT_EQ(main.host.pending_picker_request()->name, "Credit");
  EXPECT_TRUE(slot.requests().empty());
}

TEST_F(AccessStep, AnAskWaitsWhileTheConfigureDialogIsOpen) {
  main.host.config_view()->open = true;
  world.dashboards = {dashboard_ask("1001", "Rates")};
  pump();
  pump();
  EXPECT_FALSE(main.host.picker_open());
  EXPECT_EQ(slot.requests().size(), 1u);
  EXPECT_TRUE(world.repaints.empty());
  main.host.config_view()->open = false;
  pump();
  EXPECT_TRUE(main.host.picker_open());
  EXPECT_TRUE(slot.requests().empty());
}

TEST_F(AccessStep, AShareKeyWithin30sIsBornAndAfterItTheGrantIsDropped) {
  struct Case {
    std::int64_t key_after_ms;  // when this session's channel shows its key; -1: never
    std::int64_t pump_at_ms;
    const char* line;
  };
  const Case cases[] = {
      {29'000, 29'000, "[access] #desk: born "},
      {-1, 31'000, "[access] #desk: its share key never arrived -- stays private (the lane's deadline)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    StepWorld t;
    t.world.channels = {channel_ask("desk")};
    t.pump(kT0);
    t.answer(2);  // "Everyone in the organisation"
    t.pump(kT0);  // the answer is collected: no key yet, it waits
    ASSERT_EQ(t.slot.outcomes().size(), 1u);
    t.pump(kT0 + 20'000);
    ASSERT_EQ(t.slot.outcomes().size(), 1u);
    if (c.key_after_ms >= 0) t.world.created = {{"desk", "ch-77"}};
    ::testing::internal::CaptureStderr();
    t.pump(kT0 + c.pump_at_ms);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.line), std::string::npos) << err;
    EXPECT_TRUE(t.slot.outcomes().empty());
  }
}

TEST_F(AccessStep, InMockModeACreatedDashboardsLevelReachesTheStoreAndAChannelsNever) {
  slot.sync_dashboards({{"1001", false}});
  settle(*feed);
  world.dashboards = {dashboard_ask("1001", "Rates")};
  world.channels = {channel_ask("desk")};
  // Channels are asked first.
  pump();
  EXPECT_EQ(main.host.pending_picker_request()->name, "desk");
  world.created = {{"desk", "ch-77"}};  // the new channel's key lands after the question
  answer(2);
  fade_out();
  pump();
  answer(2);
  for (int i = 0; i < 6; ++i) pump(kT0 + i);
  ASSERT_FALSE(world.visible.empty());
  for (const auto& [id, organisation] : world.visible) {
    EXPECT_EQ(id, "1001");
    EXPECT_TRUE(organisation);
  }
}

TEST_F(AccessStep, ATeamChosenInThePickerIsGrantedOnePumpLater) {
  settle(*feed);
  const auto resource = access_core::ResourceRef::asset("DASHBOARD", "1001", 0);
  const auto holds = [&](const access_core::Principal& p) {
    for (const auto& g : feed->mock()->resource(resource)->grants)
      if (g.holder == p && g.role == access_core::kViewer) return true;
    return false;
  };
  world.dashboards = {dashboard_ask("1001", "Rates")};
  pump();
  main.click(main.host.picker()->options()[1].rect);  // "A team…"
  main.frame();
  // A team that holds nothing on the dashboard yet.
  std::optional<std::size_t> row;
  const auto& rows = main.host.picker()->team_rows();
  for (std::size_t i = 0; i < rows.size() && !row; ++i)
    if (!holds(access_core::Principal::of_team(static_cast<access_core::TeamId>(rows[i].value.value_or(0))))) row = i;
  ASSERT_TRUE(row);
  const auto principal = access_core::Principal::of_team(static_cast<access_core::TeamId>(rows[*row].value.value_or(0)));
  main.click(rows[*row].rect);
  ASSERT_TRUE(main.host.picker_outcome());
  EXPECT_FALSE(holds(principal));
  ::testing::internal::CaptureStderr();
  pump(kT0 + 1);  // the next pump takes the answer, makes the grant and sends it
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[access] Rates: born "), std::string::npos) << err;
  EXPECT_TRUE(holds(principal));  // with the dashboard's one role
  EXPECT_FALSE(feed->model.grant_pending(resource, principal));
}

TEST(TeamMoved, MarksOnlyWindowsShowingAnAccessRoom) {
  auto feed = team_slot::TeamFeed::seeded_mock();
  const identity_core::Directory directory = people();
  Host a{feed, directory}, b{feed, directory};
  team_slot::TeamSlot slot{feed};
  const std::vector<ModalHost*> hosts = {&a.host, nullptr, &b.host};

  // Not moved: nothing at all.
  TeamMovedMarks m = team_moved_marks(false, hosts, true);
  EXPECT_TRUE(m.roots.empty());
  EXPECT_FALSE(m.count);
  // Moved with no Share dialog or picker open and the Teams window hidden:
  // nothing marked, nothing counted.
  m = team_moved_marks(true, hosts, false);
  EXPECT_TRUE(m.roots.empty());
  EXPECT_FALSE(m.count);
  // The Teams window shown: counted, no root window marked.
  m = team_moved_marks(true, hosts, true);
  EXPECT_TRUE(m.roots.empty());
  EXPECT_TRUE(m.count);
  // A picker open on the third window: that window, counted.
  ASSERT_TRUE(slot.open_picker(b.host, "Rates", dashboard_ask("1001", "Rates")));
  m = team_moved_marks(true, hosts, false);
  EXPECT_EQ(m.roots, std::vector<std::size_t>{2});
  EXPECT_TRUE(m.count);
  // A settings dialog is not a room the slot feeds.
  ASSERT_TRUE(settings_window::open(a.host, 0, 1, 0, false));
  m = team_moved_marks(true, hosts, false);
  EXPECT_EQ(m.roots, std::vector<std::size_t>{2});
}

}  // namespace
}  // namespace modal_host::testing
