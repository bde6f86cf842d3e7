// The wire slot on its live arm: the pump's decode road (pool jobs, at most
// two in flight, in-order landing, the inline fallback), the mends (a
// throwing decode lands as an error in order, a worker swap lands the
// outstanding tickets), pushed frames (the size cap, a frame nested past the
// JSON layer's limit), the router's channels and the live wake-up.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "support.hpp"
#include "tavrin-wire/tests/live_support.hpp"

namespace {

using wire_slot::WireSlot;
using namespace tavrin_wire::test;

struct LiveSlot : ::testing::Test {
  std::shared_ptr<machine_shell::testing::FakeSession> session = std::make_shared<machine_shell::testing::FakeSession>();
  std::shared_ptr<machine_shell::testing::FakeRest> rest = std::make_shared<machine_shell::testing::FakeRest>();
  std::shared_ptr<std::int64_t> now = std::make_shared<std::int64_t>(1'000'000);
  wire_slot::test::Lines lines;
  // Shared with the pools' wakers: a worker of a pool the test swapped out
  // may still finish its job (and wake) while the fixture is torn down.
  std::shared_ptr<std::atomic<int>> wakes = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<WireSlot> slot;

  explicit LiveSlot(tavrin_wire::DocumentDecoder decode = scripted_decoder) { build(std::move(decode)); }

  void build(tavrin_wire::DocumentDecoder decode) {
    auto shell = std::make_unique<tavrin_wire::WireShell>(
        session, rest, [n = now] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(*n)); },
        scripted_decoder);
    slot = WireSlot::live(std::move(shell), rest, lines.sink(), std::move(decode));
    slot->push_event(ready_event());
    slot->with_service([](wire::WireService& w) { w.follow({"Desk", "eu"}); });
    slot->pump(0);
  }
  void give_pool(std::string name) {
    wire_slot::WireFeed::set_worker(*slot, ui_shell::WorkerPool::create(2, std::move(name), [w = wakes] { ++*w; }));
  }
  void push(std::initializer_list<const char*> ids) {
    for (const char* id : ids) slot->push_event(notification(fire_notification("eu", id)));
  }
  std::vector<std::string> landed() {
    std::vector<std::string> out;
    for (auto& item : slot->with_service([](wire::WireService& w) { return w.take_landed(); }))
      if (auto* fire = std::get_if<wire::LandedItem::Fire>(&item.item)) out.push_back(fire->fire.id);
    return out;
  }
  const tavrin_wire::WireMachine& machine() const { return slot->arm().live()->machine(); }
  // Pumps until `want` fires have landed (at most 5 s); what landed.
  std::vector<std::string> pump_until(std::size_t want) {
    std::vector<std::string> got;
    for (int i = 0; i < 500 && got.size() < want; ++i) {
      slot->pump(0);
      for (auto& id : landed()) got.push_back(id);
      if (got.size() < want) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return got;
  }
};

TEST_F(LiveSlot, WithoutAPoolABurstDecodesInlineInOnePumpAndWarnsOnce) {
  LogCapture log;
  push({"a", "b", "c"});
  slot->pump(0);
  EXPECT_EQ(landed(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(slot->inline_warned());
  push({"d"});
  slot->pump(0);
  EXPECT_EQ(landed(), (std::vector<std::string>{"d"}));
  std::vector<base_testing::LogCapture::Line> warned;
  for (const auto& l : log.lines())
    if (l.message.find("[wire] no worker pool: a feed frame decoded INLINE on the frame thread") != std::string::npos)
      warned.push_back(l);
  ASSERT_EQ(warned.size(), 1u);
  // Under the slot's own target, so a log filter on the wire slot keeps it.
  EXPECT_EQ(warned[0].target, wire_slot::kLogTarget);
  EXPECT_EQ(warned[0].level, base::log::Level::Warn);
}

TEST_F(LiveSlot, WithAPoolFramesLandInALaterPumpInTicketOrderTwoAtATime) {
  give_pool("wire-slot-pool");
  EXPECT_TRUE(slot->feed().has_worker());
  push({"a", "b", "c"});
  slot->pump(0);
  EXPECT_TRUE(landed().empty());  // never in the pump that took them
  EXPECT_LE(machine().in_flight(), 2u);
  EXPECT_EQ(machine().decode_queue.size(), 1u);
  std::vector<std::string> got;
  for (int i = 0; i < 500 && got.size() < 3; ++i) {
    slot->pump(0);
    EXPECT_LE(machine().in_flight(), 2u);
    for (auto& id : landed()) got.push_back(id);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(slot->inline_warned());
}

// The mend: a decode that throws lands as an error in its turn, and the
// feeds go on.
struct ThrowingDecode : LiveSlot {
  ThrowingDecode()
      : LiveSlot([](std::string_view text) -> std::optional<tavrin_wire::DecodedDocument> {
          if (text == "DOC:b") throw std::runtime_error("decoder fault");
          return scripted_decoder(text);
        }) {}
};

TEST_F(ThrowingDecode, OnAPoolTheFailedFrameLandsAsAnErrorAndTheNextFramesFlow) {
  give_pool("wire-slot-throw");
  push({"a", "b", "c", "d"});
  const auto got = pump_until(3);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(machine().released, 4u);
  EXPECT_EQ(machine().in_flight(), 0u);
}

// The mend: a second worker lands the outstanding tickets as errors, so
// the next frames are not held behind results nobody will read.
struct Gate {
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
};
struct BlockedDecode : Gate, LiveSlot {
  BlockedDecode()
      : LiveSlot([g = open](std::string_view text) -> std::optional<tavrin_wire::DecodedDocument> {
          if (text != "DOC:c") g.wait();
          return scripted_decoder(text);
        }) {}
  ~BlockedDecode() override { gate.set_value(); }
};

TEST_F(BlockedDecode, ASecondWorkerLandsTheOutstandingTicketsAndTheLaneGoesOn) {
  give_pool("wire-slot-old");
  push({"a", "b"});
  slot->pump(0);
  ASSERT_EQ(machine().in_flight(), 2u);
  give_pool("wire-slot-new");
  EXPECT_EQ(machine().in_flight(), 0u);
  push({"c"});
  EXPECT_EQ(pump_until(1), (std::vector<std::string>{"c"}));
}

TEST_F(LiveSlot, AFrameOverTheSizeCapIsDroppedBeforeTheShellAndTheNextOneLands) {
  LogCapture log;
  std::string huge = fire_notification("eu", "big");
  huge.append(wire_slot::kMaxFrameBytes, ' ');
  EXPECT_TRUE(slot->push_event(notification(std::move(huge))));
  push({"a"});
  slot->pump(0);
  EXPECT_EQ(landed(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(log.matching("over the wire's").size(), 1u);
  EXPECT_EQ(log.matching("\"EventNotificationDTO\" frame").size(), 1u);
}

TEST_F(LiveSlot, AFrameNestedPastTheJsonLimitLandsAsAnErrorNotACrash) {
  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  slot->push_event(notification(R"({"channelId":"Desk","event":)" + deep + "}"));
  push({"a"});
  slot->pump(0);
  EXPECT_EQ(landed(), (std::vector<std::string>{"a"}));
}

TEST_F(LiveSlot, FollowedChannelsAreHandedToTheRouterOnce) {
  EXPECT_EQ(slot->take_channels_to_follow(), (std::vector<std::string>{"Desk"}));
  EXPECT_FALSE(slot->take_channels_to_follow());
  slot->with_service([](wire::WireService& w) {
    w.follow({"Desk", "us"});
    w.follow({"Other", "x"});
  });
  EXPECT_EQ(slot->take_channels_to_follow(), (std::vector<std::string>{"Other"}));
  EXPECT_FALSE(slot->take_channels_to_follow());
}

TEST_F(LiveSlot, LandedFiresAreReportedUntilTaken) {
  EXPECT_TRUE(slot->is_live());
  push({"a"});
  slot->pump(0);
  EXPECT_TRUE(slot->has_landed());
  landed();
  EXPECT_FALSE(slot->has_landed());
}

// The loop sleeps until an event: a request the pane asked for is due at
// the next frame until a pump hands it to the service; then the reply wakes
// the loop, and the live arm asks for no time of its own.
TEST_F(LiveSlot, TheLiveArmIsDueOnlyWhileTheSectionsRequestIsUnsent) {
  // Unanswered, the channel subscriptions wake the slot for their time-out.
  EXPECT_EQ(slot->next_wake(1000, 0), std::optional<std::uint64_t>(1000));
  for (const char* channel : {"schedulerEvents", "Desk"}) {
    const std::string correlation = std::string("subscribe-") + channel + "-" + std::to_string(*now);
    slot->push_event(message("NewSubscriptionResponseDTO", subscribe_reply(correlation, "Accept", channel)));
  }
  slot->pump(0);
  EXPECT_FALSE(slot->next_wake(1000, 0));
  rest->answer(rest->sent().at(0).id, ok("[]"));  // the first listing lands
  slot->pump(0);
  const std::size_t sent_before = rest->sent().size();
  slot->apply(wire_pane::WireOutcome{wire_pane::WireOutcome::Refresh{}});
  EXPECT_TRUE(slot->wants_frame());
  EXPECT_EQ(slot->next_wake(1000, 0), std::optional<std::uint64_t>(1000 + wire_slot::kFrameNs));
  slot->pump(0);
  EXPECT_EQ(rest->sent().size(), sent_before + 1) << "the listing leaves with the pump";
  EXPECT_FALSE(slot->next_wake(1000, 0));
  EXPECT_FALSE(slot->mock_next_fire());
  EXPECT_FALSE(slot->mock_publications({"Desk", "eu"}));
}

TEST_F(LiveSlot, TheReplyNotifierIsTheRestClients) {
  int notified = 0;
  EXPECT_TRUE(slot->set_reply_notifier([&] { ++notified; }));
  const auto sent = rest->sent();
  ASSERT_FALSE(sent.empty());  // the listing and the history page
  rest->answer(sent[0].id, ok("[]"));
  EXPECT_EQ(notified, 1);
}

TEST(LiveConnect, ConnectLiveWritesTheLiveLineOnce) {
  wire_slot::test::Lines lines;
  auto slot = WireSlot::connect_live(std::make_shared<machine_shell::testing::FakeSession>(),
                                     std::make_shared<machine_shell::testing::FakeRest>(), lines.sink());
  EXPECT_TRUE(slot->is_live());
  EXPECT_EQ(lines.lines, (std::vector<std::string>{std::string(wire_slot::kLiveLine)}));
}

}  // namespace
