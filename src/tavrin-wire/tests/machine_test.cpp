// The wire machine's link, session base, channel subscriptions and hang-ups,
// driven through the live shell with scripted session events.
#include <gtest/gtest.h>

#include "json/reader.hpp"
#include "live_support.hpp"

namespace {

using namespace tavrin_wire::test;
using tavrin_wire::WireMachine;
using wire::FeedAddress;
using wire::LinkState;
using wire::WireEvent;

std::vector<LinkState> links(const std::vector<WireEvent>& events) {
  std::vector<LinkState> out;
  for (const WireEvent& e : events)
    if (const auto* c = std::get_if<WireEvent::Connection>(&e.event)) out.push_back(c->state);
  return out;
}

TEST(WireMachineLink, FirstStepReportsInitialThenReadyUpAndLostDownWithStaleSlots) {
  LiveFixture f;
  f.pump();
  EXPECT_EQ(links(f.shell.take_events()), (std::vector{LinkState::Initial}));
  f.push(ready_event());
  f.pump();
  EXPECT_EQ(links(f.shell.take_events()), (std::vector{LinkState::Up}));
  EXPECT_EQ(f.shell.machine().base.user(), std::optional<std::string>("me@x"));
  EXPECT_TRUE(f.shell.machine().base.watchers().stale().empty());
  f.push(lost_event());
  f.pump();
  EXPECT_EQ(links(f.shell.take_events()), (std::vector{LinkState::Down}));
  EXPECT_EQ(f.shell.machine().base.watchers().stale().size(), 12u);
  EXPECT_FALSE(f.shell.machine().ready);
  // A change and its reversal within one pump report only the final state.
  f.push(ready_event());
  f.push(lost_event());
  f.pump();
  EXPECT_EQ(links(f.shell.take_events()), (std::vector{LinkState::Down}));
}

TEST(WireMachineLink, SchedulerEventsIsSubscribedOnceAndReissuedOnEveryReady) {
  LiveFixture f;
  f.push(ready_event());
  f.pump();
  const std::string correlation = fmt::format("subscribe-schedulerEvents-{}", *f.now);
  ASSERT_EQ(f.sent_with(correlation).size(), 1u);
  const auto& in_flight = f.shell.machine().base.pending().in_flight();
  ASSERT_FALSE(in_flight.empty());
  EXPECT_EQ(in_flight.front().deadline, *f.now + 15000);
  // Ready again: the session base sends the kept frame again; the machine
  // does not subscribe a second time.
  f.push(lost_event());
  f.push(ready_event());
  *f.now += 10;
  f.pump();
  EXPECT_EQ(f.sent_with(correlation).size(), 2u);
  EXPECT_EQ(f.sent_with("subscribe-schedulerEvents-").size(), 2u);
}

TEST(WireMachineFeeds, OneSubscriptionPerChannelAndTheLastUnfollowHangsUp) {
  LiveFixture f;
  f.push(ready_event());
  f.pump();
  const FeedAddress eu{"Desk", "eu"}, us{"Desk", "us"};
  f.shell.follow(eu);
  f.shell.follow(us);
  f.shell.follow(eu);  // already followed: nothing more, no second history page
  EXPECT_EQ(f.shell.machine().history_wanted.size(), 2u);
  EXPECT_EQ(f.shell.machine().channels.size(), 1u);
  EXPECT_TRUE(f.shell.busy());  // the channel has no subscription id yet
  f.pump();
  const std::string correlation = fmt::format("subscribe-Desk-{}", *f.now);
  ASSERT_EQ(f.sent_with(correlation).size(), 1u);
  EXPECT_NE(f.sent_with(correlation)[0].find(R"("eventTypes":["ScheduledMcpComplete"])"), std::string::npos);

  f.push(message("NewSubscriptionResponseDTO", subscribe_reply(correlation, "Accept", "sub-1")));
  f.pump();
  EXPECT_EQ(f.shell.machine().channels.at("Desk").subscription_id, std::optional<std::string>("sub-1"));

  f.shell.unfollow(eu);
  f.pump();
  EXPECT_TRUE(f.sent_with("unfollow-").empty());
  f.shell.unfollow(us);
  f.pump();
  EXPECT_EQ(f.sent_with("\"unfollow-sub-1-1\"").size(), 1u);
  EXPECT_TRUE(f.shell.machine().channels.empty());
  f.shell.unfollow(us);  // not followed: nothing changes
  EXPECT_EQ(f.shell.machine().hang_up_counter, 1u);
}

TEST(WireMachineFeeds, AReplyForAnEarlierGenerationIsStaleAndHungUp) {
  LiveFixture f;
  LogCapture log;
  f.push(ready_event());
  f.pump();
  const FeedAddress eu{"Desk", "eu"};
  f.shell.follow(eu);
  f.pump();
  const std::string first = fmt::format("subscribe-Desk-{}", *f.now);
  f.shell.unfollow(eu);  // no id yet: nothing to hang up
  f.shell.follow(eu);    // a new entry, a new generation
  *f.now += 5;
  f.pump();
  const std::string second = fmt::format("subscribe-Desk-{}", *f.now);
  ASSERT_EQ(f.sent_with(second).size(), 1u);
  f.push(message("NewSubscriptionResponseDTO", subscribe_reply(first, "Accept", "sub-old")));
  f.push(message("NewSubscriptionResponseDTO", subscribe_reply(second, "Accept", "sub-new")));
  f.pump();
  EXPECT_TRUE(log.any_contains("[tavrin-wire] a stale feed subscription arrived; releasing it"));
  EXPECT_EQ(f.shell.machine().channels.at("Desk").subscription_id, std::optional<std::string>("sub-new"));
  f.pump();  // the hang-up issued while applying replies leaves with the next step
  EXPECT_EQ(f.sent_with("\"unfollow-sub-old-1\"").size(), 1u);
}

TEST(WireMachineFeeds, ARefusedSubscriptionIsLoggedEscapedAndLeftOutOfBusyUntilReady) {
  LiveFixture f;
  LogCapture log;
  f.push(ready_event());
  f.pump();
  f.shell.follow({"Desk", "eu"});
  f.pump();
  // The history request is still open: answer it so only the channel counts.
  f.rest->answer(f.rest->sent().back().id, ok(R"({"events":[]})"));
  const std::string correlation = fmt::format("subscribe-Desk-{}", *f.now);
  f.push(message("NewSubscriptionResponseDTO",
                 R"({"responseType":"Reject","subscriptionId":"","message":"no\nway","correlationId":")" + correlation +
                     R"("})"));
  f.pump();
  EXPECT_EQ(log.matching("the feed subscription on Desk was refused: no\\nway").size(), 1u);
  EXPECT_FALSE(f.shell.busy());
  *f.now += 1;
  f.pump();
  EXPECT_EQ(f.sent_with("subscribe-Desk-").size(), 1u);  // not tried again before Ready
  f.push(ready_event());
  f.pump();
  EXPECT_EQ(f.sent_with("subscribe-Desk-").size(), 2u);
}

TEST(WireMachineFeeds, ATimedOutSubscribeWarnsAndWaitsForTheNextReady) {
  LiveFixture f;
  LogCapture log;
  f.push(ready_event());
  f.pump();
  f.shell.follow({"Desk", "eu"});
  f.pump();
  // The subscribe commands' deadline is the shell's: the loop wakes for it
  // though the service sends nothing.
  ASSERT_TRUE(f.shell.next_due());
  EXPECT_EQ(*f.shell.next_due(), *f.now + 15000);
  *f.now = *f.shell.next_due();
  f.pump();
  EXPECT_FALSE(f.shell.next_due());
  EXPECT_EQ(log.matching("[tavrin-wire] the feed subscription on Desk did not answer: TimedOut").size(), 1u);
  EXPECT_FALSE(f.shell.machine().channels.at("Desk").resubscribe);
  EXPECT_TRUE(f.shell.machine().commands.empty());
  f.push(ready_event());
  f.pump();
  EXPECT_EQ(f.sent_with("subscribe-Desk-").size(), 2u);
}

// A feed's subscribe reply and a hang-up's reply are read once, where the
// session base takes them in: the machine decodes each from that reading
// (an accepted one binds the channel, a refused one is logged, a refused
// hang-up too).
TEST(WireMachineFeeds, CommandRepliesAreReadOnceOnTheirWayIn) {
  struct Case {
    const char* response;
    const char* line;  // logged after the subscribe reply; empty: none
  };
  const Case cases[] = {{"Accept", ""}, {"Reject", "the feed subscription on Desk was refused: m"}};
  for (const Case& c : cases) {
    LiveFixture f;
    LogCapture log;
    f.push(ready_event());
    f.pump();
    f.shell.follow({"Desk", "eu"});
    f.pump();
    const std::string correlation = fmt::format("subscribe-Desk-{}", *f.now);
    f.push(message("NewSubscriptionResponseDTO",
                   R"({"responseType":")" + std::string(c.response) +
                       R"(","subscriptionId":"sub-1","message":"m","correlationId":")" + correlation + R"("})"));
    std::uint64_t before = json::reader_passes();
    f.pump();
    EXPECT_EQ(json::reader_passes() - before, 1u) << c.response;
    if (*c.line != 0) {
      EXPECT_EQ(log.matching(c.line).size(), 1u) << c.response;
      continue;
    }
    ASSERT_EQ(f.shell.machine().channels.at("Desk").subscription_id, std::optional<std::string>("sub-1"));
    f.shell.unfollow({"Desk", "eu"});
    f.pump();
    ASSERT_EQ(f.sent_with("\"unfollow-sub-1-1\"").size(), 1u);
    f.push(message("RemoveSubscriptionResponseDTO",
                   R"({"responseType":"Reject","text":"held","correlationId":"unfollow-sub-1-1"})"));
    before = json::reader_passes();
    f.pump();
    EXPECT_EQ(json::reader_passes() - before, 1u) << "hang-up";
    EXPECT_EQ(log.matching("[tavrin-wire] the hang-up was refused: held").size(), 1u);
  }
}

// An asset frame that carries the session's reading reaches the session
// base's store without another pass over its text.
TEST(WireMachineFeeds, AReadAssetFrameIsNotReadAgain) {
  LiveFixture f;
  f.push(ready_event());
  f.pump();
  const std::string body = R"({"id":5,"type":"DASHBOARD","name":"A","versions":[{"version":1}]})";
  auth::session::ServerMessage m{"tavrin:Asset", body, auth::session::Other{},
                                 std::make_shared<const json::Value>(*json::parse(body))};
  f.push(auth::event::Message{std::move(m)});
  const std::uint64_t before = json::reader_passes();
  f.pump();
  EXPECT_EQ(json::reader_passes() - before, 0u);
  ASSERT_NE(f.shell.machine().base.store().dashboard.get(5), nullptr);
  EXPECT_EQ(f.shell.machine().base.store().dashboard.get(5)->name, "A");
}

TEST(WireMachineFeeds, CommandReplyDebugForms) {
  EXPECT_EQ(tavrin_wire::debug_text(kernel::ReplyOk{"T", "{\"a\":\"b\"}"}), R"(Ok { type_id: "T", raw: "{\"a\":\"b\"}" })");
  EXPECT_EQ(tavrin_wire::debug_text(kernel::TimedOut{}), "TimedOut");
  EXPECT_EQ(tavrin_wire::debug_text(kernel::Unavailable{}), "Unavailable");
}

TEST(WireMachineFeeds, HeartbeatsAreIgnoredAndOtherFramesReachTheStore) {
  WireMachine m;
  std::vector<auth::SessionEvent> events;
  events.push_back(ready_event());
  events.push_back(message("ServerHeartbeat", "{}"));
  events.push_back(message("EventNotificationDTO",
                           R"({"channelId":"c","event":{"eventTypeId":"Channel","routingDetails":{"eventId":"e"},"channelId":"c","verb":"ADD"}})"));
  m.on_session_events(std::move(events));
  // A notification never reaches the base: the channel slot stays empty.
  EXPECT_EQ(m.base.store().flush().size(), 0u);
  EXPECT_TRUE(m.decode_queue.empty());
}

}  // namespace
