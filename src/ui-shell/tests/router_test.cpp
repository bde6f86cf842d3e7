/*
 * Checks how router::route shares a batch of session events out to registered lanes. Its result
 * holds, for each lane, the batch positions of the events that lane receives, and a list of events
 * whose channel no lane takes. Most cases use the eight-lane table from boot_router, name lanes by
 * their index, and build events as JSON text with note and heartbeat. An event without a readable
 * channel is broadcast, a heartbeat is delivered to nobody, and a readable channel that matches
 * nothing counts as undeclared.
 */
#include "ui-shell/router.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "json/reader.hpp"

namespace {

using namespace ui_shell;
using Positions = std::vector<std::size_t>;

// The boot's table, in registration order.
Router boot_router() {
  // Registration order fixes the indices the cases expect: dashboard 0, hub 1, agent 2, asset 3,
  // team 4, data 5, wire 6, rpc 7. Moving or inserting a lane shifts those numbers.
  Router r;
  router::register_lane(r, "dashboard", {"asset", "admin"});
  router::register_lane(r, "hub", {"agent", "sessionEvents", "channel", "admin", "schedulerEvents"});
  router::register_lane(r, "agent", {"agent"});
  router::register_lane(r, "asset", {"asset", "admin"});
  router::register_lane(r, "team", {"admin"});
  auto data = router::register_lane(r, "data", {});
  router::add_prefix(r, data, "data/");
  router::add_event_type(r, data, "DataChanged");
  router::register_lane(r, "wire", {"schedulerEvents"});
  // Declares no channel, prefix or event type, so in these cases it receives broadcasts alone.
  router::register_lane(r, "rpc", {});
  return r;
}

// Both arguments are raw JSON, so a text needs its own quotes: note("42") sends a number,
// note("\"agent\"") a string. An empty second argument leaves the event object out, while "\"\""
// sends an event whose type is the empty text.
SessionEvent note(std::string channel_json, std::string event_type_json = "") {
  std::string payload = "{\"channelId\":" + channel_json;
  if (!event_type_json.empty()) payload += ",\"event\":{\"eventTypeId\":" + event_type_json + "}";
  payload += "}";
  return SessionEvent{std::string(router::kNotification), payload};
}

SessionEvent heartbeat() { return SessionEvent{std::string(router::kHeartbeat), "{}"}; }

// Lanes (by index) that received position `i`.
std::vector<std::size_t> lanes_of(const RouteResult& r, std::size_t i) {
  // Lanes come out in ascending order, and a lane holding the position twice is listed twice, so
  // comparing with an expected list also catches double delivery.
  std::vector<std::size_t> out;
  for (std::size_t l = 0; l < r.lanes.size(); ++l)
    for (auto p : r.lanes[l])
      if (p == i) out.push_back(l);
  return out;
}

// Stands for a broadcast; it has to list as many lanes as boot_router registers.
const std::vector<std::size_t> kAll{0, 1, 2, 3, 4, 5, 6, 7};

TEST(Router, RegistrationWritesTheLaneLine) {
  EXPECT_EQ(router::registration_line("dashboard", {"asset", "admin"}),
            "[router] lane dashboard registered over [\"asset\", \"admin\"]");
  EXPECT_EQ(router::registration_line("rpc", {}), "[router] lane rpc registered over []");
}

TEST(Router, AddingToAMissingLaneOrTwiceChangesNothing) {
  Router r = boot_router();
  // Lane 5 already has this prefix and event type from boot_router, so both sizes stay 1; index 99
  // is past the table and must not create a lane.
  router::add_prefix(r, 5, "data/");
  router::add_event_type(r, 5, "DataChanged");
  router::add_prefix(r, 99, "x/");
  EXPECT_EQ(r.lanes[5].prefixes.size(), 1u);
  EXPECT_EQ(r.lanes[5].event_types.size(), 1u);
  EXPECT_EQ(r.lanes.size(), 8u);
}

TEST(Router, MatchesByChannelPrefixAndEventType) {
  Router r = boot_router();
  struct Case {
    SessionEvent event;
    std::vector<std::size_t> lanes;
  };
  // Channel and event type matches add up: "asset" with DataChanged reaches 0 and 3 by channel and
  // 5 by event type.
  std::vector<Case> cases = {
      {note("\"admin\""), {0, 1, 3, 4}},
      {note("\"agent\""), {1, 2}},
      {note("\"data/prices\""), {5}},
      {note("\"asset\"", "\"DataChanged\""), {0, 3, 5}},
      {note("\"elsewhere\"", "\"DataChanged\""), {5}},
      {note("\"schedulerEvents\"", "\"\""), {1, 6}},
      {note("\"\""), kAll},                       // empty channel: broadcast
      {note("42"), kAll},                         // not a text
      {SessionEvent{std::string(router::kNotification), "{\"event\":{}}"}, kAll},  // no channel
      {SessionEvent{std::string(router::kNotification), "not json"}, kAll},
      {SessionEvent{std::string(router::kNotification), "[1,2]"}, kAll},
      {SessionEvent{std::nullopt, "{\"channelId\":\"admin\"}"}, kAll},  // no kind
      {SessionEvent{std::string("CommandReply"), "{}"}, kAll},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    // Each event is routed as a batch of its own, hence position 0 below.
    auto result = router::route(r, {cases[c].event});
    EXPECT_EQ(lanes_of(result, 0), cases[c].lanes) << "case " << c << ": " << cases[c].event.payload;
  }
}

// A frame read where it entered is routed by that reading: the same lanes
// and undeclared channels as from its payload text, with no text read here
// (the payload left empty, as the drain leaves it).
TEST(Router, AReadFrameIsRoutedByItsReadingWithoutParsing) {
  Router r = boot_router();
  const std::vector<SessionEvent> events = {
      note("\"admin\""),
      note("\"agent\""),
      note("\"data/prices\""),
      note("\"asset\"", "\"DataChanged\""),
      note("\"elsewhere\"", "\"DataChanged\""),
      note("\"nobody\""),
      note("\"\""),
      note("42"),
      heartbeat(),
      SessionEvent{std::string(router::kNotification), "{\"event\":{}}"},
      SessionEvent{std::string(router::kNotification), "[1,2]"},
      SessionEvent{std::nullopt, "{\"channelId\":\"admin\"}"},
      SessionEvent{std::string("CommandReply"), "{}"},
      SessionEvent{std::string(router::kNotification), R"({"channelId":"agent","channelId":"zeta"})"},
  };
  std::vector<SessionEvent> read;
  for (const SessionEvent& e : events) {
    auto doc = json::parse(e.payload);
    // A reading exists just for payloads that parse, so the "not json" case from the test above
    // has no place in this list.
    ASSERT_TRUE(doc) << e.payload;
    read.push_back(SessionEvent{e.kind, std::string(), std::make_shared<const json::Value>(std::move(*doc))});
  }
  const RouteResult by_text = router::route(r, events);
  // Taken after the routing by text, so that any parsing done there is not counted against the
  // routing by reading.
  const std::uint64_t before = json::reader_passes();
  const RouteResult by_reading = router::route(r, read);
  EXPECT_EQ(json::reader_passes(), before);
  EXPECT_EQ(by_reading.lanes, by_text.lanes);
  EXPECT_EQ(router::describe_undeclared(by_reading), router::describe_undeclared(by_text));
  // "elsewhere" is not among them, because the data lane takes that event by its type.
  ASSERT_EQ(by_text.undeclared.size(), 2u);  // "nobody", and "zeta" (a repeated name's last value)
  EXPECT_EQ(by_reading.undeclared[1].channel, "zeta");
}

TEST(Router, TooDeepPayloadCountsAsNotParsing) {
  Router r = boot_router();
  // The brackets are balanced and the channel is a declared one, so the 200 nested arrays are what
  // makes it unreadable. Had it been read, lanes 1 and 2 alone would get it.
  std::string deep = "{\"channelId\":\"agent\",\"x\":" + std::string(200, '[') + std::string(200, ']') + "}";
  auto result = router::route(r, {SessionEvent{std::string(router::kNotification), deep}});
  EXPECT_EQ(lanes_of(result, 0), kAll);
  EXPECT_TRUE(result.undeclared.empty());
}

TEST(Router, HeartbeatGoesNowhereAndKeepsOtherPositions) {
  Router r = boot_router();
  auto result = router::route(r, {note("\"agent\""), heartbeat(), note("\"team-x\""), note("\"agent\"")});
  // Positions count from the start of the batch, heartbeat included: the second "agent" event is
  // 3, not 2.
  EXPECT_EQ(result.lanes[2], (Positions{0, 3}));
  // The heartbeat's payload has no channel either, yet unlike other events without one it must not
  // be broadcast.
  for (const auto& list : result.lanes)
    for (auto p : list) EXPECT_NE(p, 1u);
  ASSERT_EQ(result.undeclared.size(), 1u);
  EXPECT_EQ(result.undeclared[0].channel, "team-x");
  EXPECT_EQ(result.undeclared[0].kind, router::kNotification);
}

TEST(Router, UndeclaredChannelsAreCountedAndListedOnceInByteOrder) {
  Router r = boot_router();
  auto result = router::route(r, {note("\"zeta\""), note("\"alpha\""), note("\"zeta\""), note("\"zeta\"")});
  // The number counts events, one "alpha" and three "zeta", while the list names each channel
  // once, sorted rather than in order of arrival.
  EXPECT_EQ(router::describe_undeclared(result),
            "[router] 4 event(s) on undeclared channel(s) [\"alpha\", \"zeta\"] dropped -- no lane wants them "
            "(Q4: drop-loudly)");
  // With a declared channel and a heartbeat there is nothing to report, so no line is produced at
  // all.
  auto clean = router::route(r, {note("\"agent\""), heartbeat()});
  EXPECT_FALSE(router::describe_undeclared(clean));
}

}  // namespace
