// The feed-frame path: prefix filter, the queue of 8, the window of 2,
// in-order landing, and the watchdog and abandon mends.
#include <gtest/gtest.h>

#include "auth/frames.hpp"
#include "json/reader.hpp"
#include "live_support.hpp"

namespace {

using namespace tavrin_wire::test;
using tavrin_wire::DecodedFrame;
using tavrin_wire::WireMachine;

std::vector<std::string> landed_ids(WireMachine& m) {
  std::vector<std::string> out;
  for (wire::LandedItem& item : m.take_landed())
    if (auto* f = std::get_if<wire::LandedItem::Fire>(&item.item)) out.push_back(f->fire.id);
  return out;
}

struct Followed : ::testing::Test {
  WireMachine m{scripted_decoder};
  Followed() { m.follow({"Desk", "eu"}); }
};

// A notification as the session delivers it goes to the decode lane with
// the session's reading, and a schedule status event is read from it: the
// machine reads no text of either.
TEST_F(Followed, SessionNotificationsTravelWithTheSessionsReading) {
  const auto session_message = [](const std::string& frame) {
    auto m = auth::session::decode_server_message(R"({"serverOriginatingMessageTypeId":"EventNotificationDTO",)" +
                                                  frame.substr(1));
    EXPECT_TRUE(m && m->document) << frame;
    return m ? std::move(*m) : auth::session::ServerMessage{};
  };
  auth::session::ServerMessage fire = session_message(fire_notification("eu", "a"));
  const json::Value* reading = fire.document.get();
  std::vector<auth::SessionEvent> events;
  events.emplace_back(auth::event::Message{std::move(fire)});
  events.emplace_back(auth::event::Message{session_message(
      R"({"channelId":"schedulerEvents","event":{"eventTypeId":"ScheduledMcpInfo","scheduleId":"s1","verb":"Run"}})")});
  m.listing_wanted = false;
  const std::uint64_t before = json::reader_passes();
  m.on_session_events(std::move(events));
  EXPECT_EQ(json::reader_passes(), before);
  EXPECT_TRUE(m.listing_wanted);  // the status event was read
  auto frames = m.take_frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].reading.get(), reading);
}

TEST_F(Followed, FramesHandedOutAsZeroAndOneLandInOrderWhateverOrderTheyComeBack) {
  m.on_notification(fire_notification("eu", "a"));
  m.on_notification(fire_notification("eu", "b"));
  m.on_notification(fire_notification("eu", "c"));
  auto frames = m.take_frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].seq, 0u);
  EXPECT_EQ(frames[1].seq, 1u);
  EXPECT_TRUE(m.take_frames().empty());  // the window is full
  m.land_decoded(1, published("Desk", "eu", "b"));
  EXPECT_TRUE(landed_ids(m).empty());
  EXPECT_EQ(m.take_frames().size(), 0u);  // 0 is still out
  m.land_decoded(0, published("Desk", "eu", "a"));
  EXPECT_EQ(landed_ids(m), (std::vector<std::string>{"a", "b"}));
  auto third = m.take_frames();
  ASSERT_EQ(third.size(), 1u);
  EXPECT_EQ(third[0].seq, 2u);
}

// Every frame sent twice: a fire (same id) lands once, the next fire lands,
// and a feed followed again starts with no memory of the ids.
TEST_F(Followed, ARepeatedFireLandsOnce) {
  for (const char* id : {"a", "a", "b", "b"}) m.on_notification(fire_notification("eu", id));
  // The window hands out two at a time: the two a's, then the two b's.
  for (const char* id : {"a", "b"}) {
    auto frames = m.take_frames();
    ASSERT_EQ(frames.size(), 2u) << id;
    for (auto& f : frames) m.land_decoded(f.seq, published("Desk", "eu", id));
  }
  EXPECT_EQ(landed_ids(m), (std::vector<std::string>{"a", "b"}));
  // A repeat after the first has gone out is dropped too.
  m.on_notification(fire_notification("eu", "a"));
  for (auto& f : m.take_frames()) m.land_decoded(f.seq, published("Desk", "eu", "a"));
  EXPECT_TRUE(landed_ids(m).empty());
  // A fire without an id cannot be told from another: it always lands.
  m.on_notification(fire_notification("eu", "c"));
  m.on_notification(fire_notification("eu", "c"));
  for (auto& f : m.take_frames()) m.land_decoded(f.seq, published("Desk", "eu", ""));
  EXPECT_EQ(landed_ids(m), (std::vector<std::string>{"", ""}));
}

TEST_F(Followed, ANinthBodyDropsTheOldestAndSaysSo) {
  LogCapture log;
  for (int i = 0; i < 9; ++i) m.on_notification(fire_notification("eu", fmt::format("f{}", i)));
  EXPECT_EQ(m.decode_queue.size(), 8u);
  EXPECT_EQ(m.dropped, 1u);
  EXPECT_EQ(log.matching("[tavrin-wire] a burst on a followed channel outran the decode lane: the oldest queued "
                         "frame was dropped (1 so far; 0 in flight, 7 queued)")
                .size(),
            1u);
  EXPECT_NE(m.decode_queue.front().text.find("f1"), std::string::npos);
}

TEST_F(Followed, WithTheQueueFullAnUntestedLongFrameGivesWayBeforeATestedOne) {
  m.on_notification(fire_notification("eu", "f0"));
  m.on_notification(std::string(5000, ' ') + "{}");  // long: queued untested
  for (int i = 1; i < 7; ++i) m.on_notification(fire_notification("eu", fmt::format("f{}", i)));
  ASSERT_EQ(m.decode_queue.size(), 8u);
  m.on_notification(fire_notification("eu", "f7"));
  ASSERT_EQ(m.decode_queue.size(), 8u);
  for (const auto& f : m.decode_queue) EXPECT_TRUE(f.tested);
  EXPECT_NE(m.decode_queue.front().text.find("f0"), std::string::npos);
}

TEST_F(Followed, ThePrefixTestDecidesForShortFramesOnly) {
  struct Case {
    std::string body;
    bool queued;
    bool tested;
  };
  const std::string pad4096 = [] {
    std::string s = fire_notification("eu", "x");
    s.resize(4096, ' ');
    return s;
  }();
  std::string long_other(4097, ' ');
  std::string info_long = R"({"event":{"eventTypeId":"ScheduledMcpInfo"}})" + std::string(5000, ' ');
  const Case cases[] = {
      {fire_notification("eu", "x"), true, true},
      {pad4096, true, true},                                          // exactly 4096: tested whole
      {long_other, true, false},                                      // 4097: queued untested
      {fire_notification("eu", "x", "Other"), false, false},          // no followed channel named
      {R"({"channelId":"Desk","event":{"eventTypeId":"Text"}})", false, false},  // not a completion
      {info_long, false, false},                                      // a status event is never queued
  };
  for (const Case& c : cases) {
    WireMachine one{scripted_decoder};
    one.follow({"Desk", "eu"});
    one.on_notification(c.body);
    ASSERT_EQ(one.decode_queue.size(), c.queued ? 1u : 0u) << c.body.substr(0, 80);
    if (c.queued) {
      EXPECT_EQ(one.decode_queue.front().tested, c.tested);
    }
  }
}

TEST(WireMachineFrames, WithoutAChannelEntryNothingIsQueued) {
  WireMachine m;
  m.on_notification(fire_notification("eu", "x"));
  m.on_notification(std::string(10000, 'x'));
  EXPECT_TRUE(m.decode_queue.empty());
}

TEST_F(Followed, LateAndUnfollowedResultsAreLoggedAndDropped) {
  LogCapture log;
  m.on_notification(fire_notification("eu", "a"));
  m.on_notification(fire_notification("eu", "b"));
  m.take_frames();
  m.unfollow({"Desk", "eu"});
  m.land_decoded(0, published("Desk", "eu", "a"));
  m.land_decoded(0, published("Desk", "eu", "a"));
  m.land_decoded(1, DecodedFrame{DecodedFrame::Failed{{"Desk", "eu"}, "b", "bad\ndoc"}});
  EXPECT_TRUE(landed_ids(m).empty());
  EXPECT_TRUE(log.any_contains("[tavrin-wire] a decoded event (a) landed for an unfollowed feed FeedAddress { channel: "
                               "\\\"Desk\\\", topic: \\\"eu\\\" }; dropped"));
  EXPECT_TRUE(log.any_contains("[tavrin-wire] a decoded frame landed twice (seq 0); dropped"));
  EXPECT_TRUE(log.any_contains("kept the last one up: bad\\ndoc"));
  EXPECT_EQ(m.released, 2u);
}

TEST_F(Followed, TheWatchdogLandsAStuckOldestNumberAndItsLateResultIsDropped) {
  LogCapture log;
  m.now_ms = 1000;
  m.on_notification(fire_notification("eu", "a"));
  m.on_notification(fire_notification("eu", "b"));
  m.take_frames();
  m.land_decoded(1, published("Desk", "eu", "b"));
  // The stuck number's time is the machine's deadline: nothing else wakes
  // the loop for it.
  EXPECT_EQ(m.next_deadline(), std::optional<std::int64_t>(1000 + 30000));
  m.tick(1000 + 29999);
  EXPECT_EQ(m.released, 0u);
  m.tick(1000 + 30000);
  EXPECT_EQ(m.released, 2u);
  EXPECT_FALSE(m.next_deadline());
  EXPECT_EQ(landed_ids(m), (std::vector<std::string>{"b"}));
  m.land_decoded(0, published("Desk", "eu", "a"));
  EXPECT_TRUE(log.any_contains("a decoded frame landed twice (seq 0)"));
}

TEST_F(Followed, AbandoningLandsEveryNumberStillOutAsNotAFire) {
  for (const char* id : {"a", "b"}) m.on_notification(fire_notification("eu", id));
  m.take_frames();
  m.land_decoded(1, published("Desk", "eu", "b"));
  m.abandon_in_flight("decode abandoned");
  EXPECT_EQ(m.released, 2u);
  EXPECT_EQ(landed_ids(m), (std::vector<std::string>{"b"}));
  EXPECT_EQ(m.in_flight(), 0u);
}

}  // namespace
