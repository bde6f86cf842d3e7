// The hub's lane of the event router in a live run: the channels the live
// hub subscribed (announced by the hub slot's service step) join the hub
// lane, so the session drain's route hands their events to the hub, where
// before they were dropped as undeclared. Driven over a real session and
// REST client against the loopback back-end's hub world.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "fake_backend.hpp"
#include "hub-slot/live_arm.hpp"
#include "hub-slot/live_step.hpp"
#include "hub_world.hpp"
#include "live_session.hpp"
#include "tavrin-client/hub_step.hpp"
#include "tavrin-client/live_boot.hpp"
#include "tavrin-client/session_drain.hpp"

namespace tavrin_client {
namespace {

using namespace std::chrono_literals;
using fake_backend::HubWorld;

std::uint64_t lane_test_wall_ms() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

auth::SessionEvent input_notification(std::string_view channel) {
  auth::session::ServerMessage m;
  m.type_id = "EventNotificationDTO";
  m.text = fmt::format(R"({{"serverOriginatingMessageTypeId":"EventNotificationDTO","channelId":"{}",)"
                       R"("event":{{"eventTypeId":"InputEvent"}}}})",
                       channel);
  m.body = auth::session::Other{};
  return auth::event::Message{std::move(m)};
}

class HubLane : public ::testing::Test {
 protected:
  HubLane() : router(register_live_lanes(lanes)) {}

  void SetUp() override {
    world.serve();
    live.emplace(fake);
    shell = hub_slot::live_shell(live->shared(), live->rest(), hub::mock::seed_accounts().front(),
                                 [](std::string_view) {});
  }

  // One pump's hub step as the client runs it: the session's events to the
  // live hub, the service step, then the lane's growth.
  std::size_t pump() {
    {
      auto s = shell->hold();
      for (auto& e : live->session().take_events()) s->live()->hub.offer_session_event(std::move(e));
    }
    hub_slot::live_history(*shell, lane_test_wall_ms());
    return grow_hub_lane(*shell, router, lanes.hub, [this](std::string_view l) { lines.emplace_back(l); });
  }

  // What the hub's arm is handed of `batch` by the drain's route, and the
  // channels the route found no lane for.
  std::pair<std::vector<std::string>, std::vector<std::string>> route(const std::vector<auth::SessionEvent>& batch) {
    std::vector<std::string> hub;
    LaneArms arms;
    arms.live[lanes.hub] = [&hub](const auth::SessionEvent& e) {
      if (const auto* m = std::get_if<auth::event::Message>(&e)) hub.push_back(m->message.text);
    };
    deliver_batch(batch, router, lanes, arms, [](std::string_view) {});
    std::vector<ui_shell::SessionEvent> frames;
    for (const auto& e : batch)
      if (const auto* m = std::get_if<auth::event::Message>(&e))
        frames.push_back({m->message.type_id, m->message.text});
    std::vector<std::string> undeclared;
    for (auto& u : ui_shell::router::route(router, frames).undeclared) undeclared.push_back(u.channel);
    return {hub, undeclared};
  }

  hub_slot::LiveArm& arm() { return *std::get<std::shared_ptr<hub_slot::LiveArm>>(shell->hold()->arm); }

  fake_backend::FakeBackend fake;
  HubWorld world{fake, {{"ch-general", "general"}, {"ch-desk", "fx desk"}}, {"sess-1", "ch-in", "ch-out"}};
  std::optional<fake_backend::LiveSession> live;
  std::shared_ptr<hub_slot::ShellCell> shell;
  LaneIndices lanes;
  ui_shell::Router router;
  std::vector<std::string> lines;
};

TEST_F(HubLane, ASubscribedChannelsEventsReachTheHubOnlyAfterTheStepGrowsItsLaneOncePerId) {
  const std::vector<auth::SessionEvent> batch = {input_notification("ch-general")};
  {
    const auto [hub, undeclared] = route(batch);
    EXPECT_TRUE(hub.empty());
    EXPECT_EQ(undeclared, std::vector<std::string>{"ch-general"});
  }

  std::size_t added = 0;
  bool pushed = false;
  for (int i = 0; i < 800 && !router.lanes[lanes.hub].channels.contains("ch-desk"); ++i) {
    added += pump();
    if (!pushed && arm().hub.model && std::holds_alternative<tavrin_hub::connection::Ready>(arm().hub.connection)) {
      world.push_world();  // once the session is up
      pushed = true;
    }
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(router.lanes[lanes.hub].channels.contains("ch-general"));
  ASSERT_TRUE(router.lanes[lanes.hub].channels.contains("ch-desk"));
  EXPECT_EQ(lines.size(), added);
  EXPECT_NE(std::ranges::find(lines, "[hub] following ch-general -- the router's hub lane grows\n"), lines.end());
  {
    const auto [hub, undeclared] = route(batch);
    ASSERT_EQ(hub.size(), 1u);
    EXPECT_NE(hub[0].find("\"channelId\":\"ch-general\""), std::string::npos);
    EXPECT_TRUE(undeclared.empty());
  }

  // An id the lane holds already leaves the set as it is and says nothing.
  const std::size_t size = router.lanes[lanes.hub].channels.size();
  arm().announced_channels = {"ch-general", "ch-desk"};
  EXPECT_EQ(grow_hub_lane(*shell, router, lanes.hub, [this](std::string_view l) { lines.emplace_back(l); }), 0u);
  EXPECT_EQ(router.lanes[lanes.hub].channels.size(), size);
  EXPECT_EQ(lines.size(), added);
  // The list was taken whole.
  EXPECT_TRUE(arm().announced_channels.empty());
}

// The mock arm announces nothing; a router without the lane takes nothing.
TEST_F(HubLane, TheMockArmAndAMissingLaneGrowNothing) {
  auto mock = hub_slot::mock_corpus(hub::mock::seed_accounts());
  const std::size_t size = router.lanes[lanes.hub].channels.size();
  EXPECT_EQ(grow_hub_lane(*mock, router, lanes.hub, {}), 0u);
  EXPECT_EQ(router.lanes[lanes.hub].channels.size(), size);
  arm().announced_channels = {"ch-general"};
  ui_shell::Router empty;
  EXPECT_EQ(grow_hub_lane(*shell, empty, lanes.hub, {}), 0u);
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace tavrin_client
