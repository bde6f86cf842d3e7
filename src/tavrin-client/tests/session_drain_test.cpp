// The head of the drain: the connection status and its line, and a batch of
// session items delivered by router lane (live arms, empty arms and their
// lines, the rpc lane's ask queue, unclaimed notifications logged once).
#include "tavrin-client/session_drain.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "auth/frames.hpp"
#include "base/testing/log_capture.hpp"
#include "json/reader.hpp"
#include "control-host/rpc_slot.hpp"
#include "tavrin-client/live_boot.hpp"

namespace tavrin_client {
namespace {

using Kind = ConnectionKind;

auth::SessionEvent frame(std::string type, std::string text) {
  auth::session::ServerMessage m;
  m.type_id = std::move(type);
  m.text = std::move(text);
  m.body = auth::session::Other{};
  return auth::event::Message{std::move(m)};
}

// An event notification on `channel` with event type `event`.
auth::SessionEvent notification(std::string_view channel, std::string_view event = "AssetChanged") {
  return frame("EventNotificationDTO",
               fmt::format(R"({{"serverOriginatingMessageTypeId":"EventNotificationDTO","channelId":"{}",)"
                           R"("event":{{"eventTypeId":"{}"}}}})",
                           channel, event));
}

// What reached each arm, as "lane:label" in delivery order.
std::string label_of(const auth::SessionEvent& e) {
  if (std::holds_alternative<auth::event::Authenticated>(e)) return "auth";
  if (std::holds_alternative<auth::event::Disconnected>(e)) return "down";
  if (std::holds_alternative<auth::event::Reconnecting>(e)) return "again";
  const auto& m = std::get<auth::event::Message>(e).message;
  const auto at = m.text.find("\"channelId\":\"");
  if (at == std::string::npos) return m.type_id;
  return m.text.substr(at + 13, m.text.find('"', at + 13) - at - 13);
}

TEST(ConnectionStatusLine, EachStatusHasItsLineAndKind) {
  struct Case {
    ConnectionStatus status;
    std::string_view line;
    std::uint8_t kind;
  };
  const Case cases[] = {
      {{Kind::NoSession, 0, {}, {}}, "Mock services \xC2\xB7 local, no server session", 0},
      {{Kind::Connecting, 0, {}, {}}, "Connecting \xE2\x80\xA6 UAT", 1},
      {{Kind::Connecting, 3, {}, {}, true}, "Reconnecting \xE2\x80\xA6 UAT (attempt 3)", 1},
      {{Kind::Connected, 0, "a@x", "9.1"}, "Connected \xC2\xB7 UAT \xC2\xB7 a@x \xC2\xB7 server 9.1", 0},
      {{Kind::Disconnected, 0, {}, {}}, "Disconnected \xC2\xB7 UAT", 2},
  };
  for (const Case& c : cases) {
    const StatusLine line = status_line(c.status, "UAT");
    EXPECT_EQ(line.text, c.line);
    EXPECT_EQ(line.kind, c.kind) << c.line;
  }
}

// Before any connection was made the bar does not say it reconnects: it
// connects, and once an attempt failed the service cannot be reached, at
// the address it was looked for at, which the stage says too. Once reached,
// a lost connection is re-made as before.
TEST(ConnectionStatusLine, AServiceNeverReachedIsSaidUnreachableWithItsAddress) {
  struct Case {
    ConnectionStatus status;
    std::string_view line, word, stage;
  };
  const Case cases[] = {
      {{Kind::Connecting, 0, {}, {}, false}, "Connecting \xE2\x80\xA6 UAT", "Connecting\xE2\x80\xA6", ""},
      {{Kind::Connecting, 2, {}, {}, false},
       "Cannot reach UAT at 127.0.0.1:9 (attempt 2) \xE2\x80\x94 retrying",
       "Cannot reach 127.0.0.1:9",
       "The service at 127.0.0.1:9 cannot be reached \xE2\x80\x94 retrying\xE2\x80\xA6"},
      {{Kind::Connecting, 2, {}, {}, true}, "Reconnecting \xE2\x80\xA6 UAT (attempt 2)", "", ""},
      {{Kind::Disconnected, 0, {}, {}, true}, "Disconnected \xC2\xB7 UAT", "", ""},
  };
  for (const Case& c : cases) {
    const StatusLine line = status_line(c.status, "UAT", "127.0.0.1:9");
    EXPECT_EQ(line.text, c.line);
    EXPECT_EQ(line.kind, 1 + (c.status.kind == Kind::Disconnected)) << c.line;
    EXPECT_EQ(line.word, c.word) << c.line;
    EXPECT_EQ(line.stage, c.stage) << c.line;
  }
  // Whether the service was reached is the session's history: kept through
  // losses and new attempts, set by the first registration.
  ConnectionStatus s{Kind::Connecting, 0, {}, {}};
  apply_status_items(s, {auth::event::Reconnecting{1}, auth::event::Reconnecting{2}});
  EXPECT_EQ(s, (ConnectionStatus{Kind::Connecting, 2, {}, {}, false}));
  apply_status_items(s, {auth::event::Authenticated{"a", "b"}, auth::event::Disconnected{}});
  EXPECT_TRUE(s.reached);
  apply_status_items(s, {auth::event::Reconnecting{1}});
  EXPECT_EQ(s, (ConnectionStatus{Kind::Connecting, 1, {}, {}, true}));
  EXPECT_NE(s, (ConnectionStatus{Kind::Connecting, 1, {}, {}, false})) << "the line differs, so the status does";
}

TEST(ConnectionStatusLine, TheLastStatusItemOfABatchWinsAndFramesLeaveIt) {
  ConnectionStatus s{Kind::Connecting, 0, {}, {}};
  apply_status_items(s, {auth::event::Reconnecting{2}, auth::event::Authenticated{"a", "b"}, frame("X", "{}")});
  EXPECT_EQ(s, (ConnectionStatus{Kind::Connected, 0, "a", "b"}));
  apply_status_items(s, {auth::event::Disconnected{}});
  EXPECT_EQ(s.kind, Kind::Disconnected);
  apply_status_items(s, {frame("X", "{}")});
  EXPECT_EQ(s.kind, Kind::Disconnected);
  // Equality follows the kind's own fields only.
  EXPECT_EQ((ConnectionStatus{Kind::Connecting, 0, "x", "y"}), (ConnectionStatus{Kind::Connecting, 0, {}, {}}));
  EXPECT_NE((ConnectionStatus{Kind::Connecting, 1, {}, {}}), (ConnectionStatus{Kind::Connecting, 0, {}, {}}));
  EXPECT_NE((ConnectionStatus{Kind::Connected, 0, "a", "b"}), (ConnectionStatus{Kind::Connected, 0, "a", "c"}));
  EXPECT_EQ((ConnectionStatus{Kind::Disconnected, 4, "a", {}}), (ConnectionStatus{Kind::Disconnected, 0, {}, {}}));
}

class LaneDelivery : public ::testing::Test {
 protected:
  LaneDelivery() : router_(register_live_lanes(lanes_)) {}

  // Delivers `batch` with live arms on the lanes named in `live`.
  void deliver(const std::vector<auth::SessionEvent>& batch, std::initializer_list<std::size_t> live,
               control_host::RpcAsks* asks = nullptr) {
    LaneArms arms;
    for (const std::size_t lane : live) {
      arms.live[lane] = [this, lane](const auth::SessionEvent& e) {
        got_.push_back(fmt::format("{}:{}", live_lanes()[lane].name, label_of(e)));
      };
    }
    arms.asks = asks;
    deliver_batch(batch, router_, lanes_, arms, [this](std::string_view line) { lines_.emplace_back(line); });
  }

  LaneIndices lanes_;
  ui_shell::Router router_;
  std::vector<std::string> got_;
  std::vector<std::string> lines_;
};

TEST_F(LaneDelivery, LiveArmsTakeTheirLanesFramesLaneAfterLaneInBatchOrder) {
  const std::vector<auth::SessionEvent> batch = {
      auth::event::Authenticated{"a@x", "1"},
      notification("asset"),          // dashboard, asset
      notification("agent"),          // hub, agent
      frame("ServerHeartbeat", "{}"), // nowhere
      frame("SomeReply", R"({"serverOriginatingMessageTypeId":"SomeReply"})"),  // every lane
      notification("data/positions"), // data (prefix)
      auth::event::Disconnected{},
  };
  deliver(batch, {lanes_.dashboard, lanes_.hub, lanes_.asset, lanes_.data});
  // Every live arm also takes the status items (each machine starts on the
  // registration), in batch order.
  const std::vector<std::string> want = {
      "dashboard:auth", "dashboard:asset", "dashboard:SomeReply", "dashboard:down",
      "hub:auth",       "hub:agent",       "hub:SomeReply",       "hub:down",
      "asset:auth",     "asset:asset",     "asset:SomeReply",     "asset:down",
      "data:auth",      "data:SomeReply",  "data:data/positions", "data:down"};  // each lane's items in batch order
  EXPECT_EQ(got_, want);
  // The empty arms (agent, team, wire) each drop their frames with a line.
  const std::vector<std::string> dropped = {
      "[agent-slot] session event on the mock arm; dropped -- no session exists here\n",
      "[agent-slot] session event on the mock arm; dropped -- no session exists here\n",
      "[team-slot] session event on the mock arm; dropped -- no session exists here\n",
      "[wire-slot] session event on the mock arm; dropped -- no session exists here\n",
  };
  EXPECT_EQ(lines_, dropped);
}

// Frames as the session delivers them carry its reading: the drain routes
// them by it (no pass over any text), to the same arms as their texts, and
// each arm gets the session's own reading with its frame.
TEST_F(LaneDelivery, FramesReadByTheSessionAreRoutedWithoutAnotherPass) {
  auto session_frame = [](const auth::SessionEvent& e) -> auth::SessionEvent {
    const auto& m = std::get<auth::event::Message>(e).message;
    auto read = auth::session::decode_server_message(m.text);
    EXPECT_TRUE(read && read->document) << m.text;
    return auth::event::Message{std::move(*read)};
  };
  const std::vector<auth::SessionEvent> by_text = {
      notification("asset"), notification("agent"), notification("nobody"), notification("data/positions"),
      frame("SomeReply", R"({"serverOriginatingMessageTypeId":"SomeReply"})"),
  };
  std::vector<auth::SessionEvent> by_session;
  for (const auth::SessionEvent& e : by_text) by_session.push_back(session_frame(e));
  const std::initializer_list<std::size_t> live = {lanes_.dashboard, lanes_.hub, lanes_.asset, lanes_.data};
  deliver(by_text, live);
  const std::vector<std::string> want = got_;
  got_.clear();
  base_testing::LogCapture log;
  const std::uint64_t before = json::reader_passes();
  deliver(by_session, live);
  EXPECT_EQ(json::reader_passes(), before);
  EXPECT_EQ(got_, want);
  EXPECT_TRUE(log.any_contains("[router] 1 event(s) on undeclared channel(s) [\"nobody\"] dropped"));

  LaneArms arms;
  std::vector<const json::Value*> seen;
  arms.live[lanes_.hub] = [&](const auth::SessionEvent& e) {
    seen.push_back(std::get<auth::event::Message>(e).message.document.get());
  };
  deliver_batch(by_session, router_, lanes_, arms, nullptr);
  ASSERT_EQ(seen.size(), 2u);  // "agent" and the reply
  EXPECT_EQ(seen[0], std::get<auth::event::Message>(by_session[1]).message.document.get());
}

// The live wire asks for its schedule listing when the session signs in:
// its arm takes the status items too, in batch order with its frames.
TEST_F(LaneDelivery, TheLiveWireArmTakesTheSignInAndTheStatusItems) {
  deliver({auth::event::Authenticated{"a@x", "1"}, notification("asset"), auth::event::Disconnected{}},
          {lanes_.wire});
  const std::vector<std::string> want = {"wire:auth", "wire:down"};
  EXPECT_EQ(got_, want);
}

// The fed shells (agents, explorer, access, data store) start on the
// sign-in: a live arm that never saw the registration stays signed out (the
// Studio's Define section waited on "Loading the graph…" for ever, the
// Share dialog for its access report). The ask queue's lane takes frames
// only.
TEST_F(LaneDelivery, EveryLiveArmTakesTheSignInAndTheStatusItems) {
  deliver({auth::event::Authenticated{"a@x", "1"}, auth::event::Reconnecting{1}},
          {lanes_.agent, lanes_.asset, lanes_.team, lanes_.data});
  const std::vector<std::string> want = {"agent:auth", "agent:again", "asset:auth", "asset:again",
                                         "team:auth",  "team:again",  "data:auth",  "data:again"};
  EXPECT_EQ(got_, want);
  EXPECT_TRUE(lines_.empty());
}

TEST_F(LaneDelivery, EmptyArmsDropEachFrameWithTheirLineAndTheDataLaneSilently) {
  deliver({notification("asset"), notification("agent"), notification("data/x")}, {});
  const std::vector<std::string> want = {
      "[service-slot] session event on the mock/replay arm; dropped -- no session exists here\n",
      "[hub] a session frame reached the MOCK feed; dropped\n",
      "[agent-slot] session event on the mock arm; dropped -- no session exists here\n",
      "[asset-slot] session event on the mock arm; dropped -- no session exists here\n",
  };
  EXPECT_EQ(lines_, want);
  // Status items alone route nothing and write nothing.
  lines_.clear();
  deliver({auth::event::Disconnected{}, auth::event::Reconnecting{1}}, {});
  EXPECT_TRUE(lines_.empty());
  EXPECT_TRUE(got_.empty());
}

TEST_F(LaneDelivery, AFrameOfTwoLanesReachesTheDashboardFirst) {
  deliver({notification("admin", "UserChanged")}, {lanes_.dashboard, lanes_.hub, lanes_.asset, lanes_.team});
  EXPECT_EQ(got_, (std::vector<std::string>{"dashboard:admin", "hub:admin", "asset:admin", "team:admin"}));
}

TEST_F(LaneDelivery, TheRpcLaneOffersEveryItemToTheAskQueue) {
  control_host::RpcAsks asks;
  deliver({frame("ListDashboardViewsRequest", R"({"correlationId":"c1"})"), frame("Other", "{}"),
           frame("ListDashboardViewsRequest", R"({"correlationId":"c2"})")},
          {lanes_.dashboard}, &asks);
  // Both calls queued; the other frame is no call and is not kept.
  EXPECT_EQ(asks.queued(), 2u);
  const auto batch = asks.take_batch();
  ASSERT_EQ(batch.size(), 2u);
  EXPECT_EQ(batch[0].correlation_id, "c1");
  EXPECT_EQ(batch[1].correlation_id, "c2");
}

// A call as the session delivers it, with its reading, is read from that
// reading: the rpc lane takes no pass over its text.
TEST_F(LaneDelivery, TheRpcLaneReadsACallFromTheSessionsReading) {
  control_host::RpcAsks asks;
  auto call = auth::session::decode_server_message(
      R"({"serverOriginatingMessageTypeId":"GetDashboardViewRequest","correlationId":"c1","viewId":"v"})");
  ASSERT_TRUE(call && call->document);
  const std::uint64_t before = json::reader_passes();
  deliver({auth::event::Message{std::move(*call)}}, {lanes_.dashboard}, &asks);
  EXPECT_EQ(json::reader_passes(), before);
  const auto batch = asks.take_batch();
  ASSERT_EQ(batch.size(), 1u);
  EXPECT_EQ(batch[0].correlation_id, "c1");
  EXPECT_EQ(std::get<tavrin::dashboard_rpc::request::GetDashboardView>(batch[0].request).view_id, "v");
}

TEST_F(LaneDelivery, UnclaimedNotificationsAreLoggedOnceAsAWarningNotWritten) {
  base_testing::LogCapture log;
  deliver({notification("nobody-1"), notification("nobody-2")}, {lanes_.dashboard});
  std::size_t warnings = 0;
  for (const auto& l : log.lines()) {
    if (l.level == base::log::Level::Warn && l.target == "tavrin_client") ++warnings;
  }
  EXPECT_EQ(warnings, 1u);
  EXPECT_TRUE(lines_.empty());
  EXPECT_TRUE(got_.empty());
}

}  // namespace
}  // namespace tavrin_client
