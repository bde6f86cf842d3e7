// The agent feed's wiring in the application: the live feed in place of the
// mock agents, the router's agent lane grown by the feed's watches, and the
// frame tick's door on the live shell's job deadline.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "agent-slot/feed.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "tavrin-client/agent_host.hpp"

namespace tavrin_client {
namespace {

namespace fk = machine_shell::testing;

auth::SessionEvent agent_frame(std::string_view id, std::string_view output) {
  auth::session::ServerMessage m;
  m.type_id = "EventNotificationDTO";
  m.text = fmt::format(
      R"({{"serverOriginatingMessageTypeId":"EventNotificationDTO","subscriptionId":"s","channelId":"agent",)"
      R"("event":{{"eventTypeId":"Agent","routingDetails":{{"sourceId":"{0}","targetId":"agent","topic":"",)"
      R"("timestamp":1,"traceId":"t","eventId":"agent-{0}"}},"agentSessionId":"{0}","verb":"ADD",)"
      R"("sessionData":{{"outputChannelId":"{1}","sessionBasicMetadata":{{"name":"desk/{0}"}}}}}}}})",
      id, output);
  return auth::event::Message{std::move(m)};
}

struct LiveFeed {
  std::shared_ptr<fk::ManualPool> pool = std::make_shared<fk::ManualPool>();
  std::shared_ptr<agent_slot::AgentFeed> feed = std::make_shared<agent_slot::AgentFeed>(agent_slot::AgentFeed::go_live(
      std::make_shared<fk::FakeSession>(), std::make_shared<fk::FakeRest>(), pool, [](std::string_view) {}));
  void pump() {
    agent_step(*feed, false);
    pool->run_all();
    agent_step(*feed, false);
  }
};

TEST(AgentHost, TheLiveFeedTakesTheMocksPlaceWithTheBuildPool) {
  auto build = ui_shell::WorkerPool::create(1, "dataview-pipeline", [] {});
  auto mock = make_agent_feed(nullptr, build);
  EXPECT_EQ(mock->arm_name(), "mock");
  EXPECT_TRUE(mock->state_for_tests().worker.has_value());
  EXPECT_FALSE(agent_door_due(*mock).has_value());
  LiveFeed live;
  auto chosen = make_agent_feed(live.feed, build);
  EXPECT_TRUE(chosen->same_as(*live.feed));
  EXPECT_TRUE(chosen->is_live());
  EXPECT_TRUE(chosen->state_for_tests().worker.has_value());
}

TEST(AgentHost, WatchesGrowTheAgentLaneAndNeverShrinkIt) {
  LiveFeed f;
  f.feed->on_session_event(auth::event::Authenticated{"ana@example.test", "1"});
  f.feed->on_session_event(agent_frame("1001", "ch-out-1001"));
  f.feed->on_session_event(agent_frame("1002", "ch-out-1002"));
  f.pump();
  ASSERT_EQ(f.feed->adapter().records.size(), 2u);
  // The agent channel's subscription is in flight: the door has a deadline,
  // and its kick submits a pump.
  ASSERT_TRUE(agent_door_due(*f.feed).has_value());
  const std::size_t queued = f.pool->queued();
  agent_door_kick(*f.feed);
  EXPECT_EQ(f.pool->queued(), queued + 1);
  f.pool->run_all();

  ui_shell::Router router;
  router.lanes.resize(3);
  std::vector<std::string> lines;
  const auto print = [&lines](std::string_view l) { lines.emplace_back(l); };
  grow_agent_lane(*f.feed, router, 2, kAgentLaneAtPump, print);
  EXPECT_TRUE(lines.empty());  // nothing watched yet

  f.feed->select(std::string("1001"));
  f.pump();
  grow_agent_lane(*f.feed, router, 2, kAgentLaneAtPump, print);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[agent] watching ch-out-1001 -- the router's agent lane grows (on the agent frame)\n");
  EXPECT_EQ(router.lanes[2].channels, (std::unordered_set<std::string>{"ch-out-1001"}));

  // A second watch adds its channel; an ended watch only says so.
  f.feed->select(std::string("1002"));
  f.pump();
  f.feed->select(std::nullopt);
  f.pump();
  lines.clear();
  grow_agent_lane(*f.feed, router, 2, kAgentLaneAtDrain, print);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[agent] watching ch-out-1002 -- the router's agent lane grows (at the head of the drain)\n");
  EXPECT_EQ(lines[1],
            "[agent] the watch ended -- the old channel stays allowed (no disallow; declared) (at the head of the drain)\n");
  EXPECT_EQ(router.lanes[2].channels, (std::unordered_set<std::string>{"ch-out-1001", "ch-out-1002"}));
  EXPECT_TRUE(router.lanes[0].channels.empty());

  // A router without the agent lane only hears the lines.
  f.feed->select(std::string("1001"));
  f.pump();
  ui_shell::Router small;
  lines.clear();
  grow_agent_lane(*f.feed, small, 2, kAgentLaneAtPump, print);
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_TRUE(small.lanes.empty());
}

}  // namespace
}  // namespace tavrin_client
