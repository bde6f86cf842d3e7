// The decode lane: two in flight on a pool, the inline fallback, the
// mailbox swap and a panicking decode.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "live_support.hpp"
#include "tavrin-wire/lane.hpp"

namespace {

using namespace tavrin_wire::test;
using tavrin_wire::DecodeLane;

struct Lane : ::testing::Test {
  LiveFixture f;
  std::atomic<int> wakes{0};
  Lane() {
    f.push(ready_event());
    f.shell.follow({"Desk", "eu"});
    f.pump();
  }
  void queue(std::initializer_list<const char*> ids) {
    for (const char* id : ids) f.push(notification(fire_notification("eu", id)));
    f.pump();
  }
  std::vector<std::string> landed() {
    std::vector<std::string> out;
    for (auto& item : f.shell.take_landed())
      if (auto* fire = std::get_if<wire::LandedItem::Fire>(&item.item)) out.push_back(fire->fire.id);
    return out;
  }
  // Waits (at most 5 s) for `w` wakes and `appended` results added to a
  // waiting list, over the mailbox's life.
  void await(const DecodeLane& lane, int w, std::uint64_t appended) {
    for (int i = 0; i < 500; ++i) {
      if (wakes.load() >= w && lane.mailbox().replaced() >= appended) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
};

TEST_F(Lane, APoolDecodesTwoAtATimeAndTheThirdWaitsForALanding) {
  DecodeLane lane(scripted_decoder);
  lane.set_worker(f.shell, ui_shell::WorkerPool::create(2, "wire-lane-test", [this] { ++wakes; }));
  queue({"a", "b", "c"});
  lane.run(f.shell);
  EXPECT_EQ(f.shell.machine().handed_out, 2u);
  EXPECT_EQ(f.shell.machine().decode_queue.size(), 1u);
  await(lane, 1, 1);
  // Two deliveries, one wake (read before the third is handed out: its
  // delivery wakes again, as soon as a worker is done with it).
  EXPECT_EQ(wakes.load(), 1);
  lane.run(f.shell);  // lands both, hands out the third
  EXPECT_EQ(landed(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(f.shell.machine().handed_out, 3u);
  await(lane, 2, 1);
  lane.run(f.shell);
  EXPECT_EQ(landed(), (std::vector<std::string>{"c"}));
}

TEST_F(Lane, WithoutAPoolTheQueueDrainsInlineAndTheWarningComesOnce) {
  LogCapture log;
  DecodeLane lane(scripted_decoder);
  queue({"a", "b", "c"});
  lane.run(f.shell);
  EXPECT_EQ(landed(), (std::vector<std::string>{"a", "b", "c"}));
  queue({"d"});
  lane.run(f.shell);
  EXPECT_EQ(landed(), (std::vector<std::string>{"d"}));
  EXPECT_EQ(log.matching("[wire] no worker pool: a feed frame decoded INLINE on the frame thread").size(), 1u);
}

TEST_F(Lane, AMailboxSwapLandsWhatIsThereAndAbandonsTheRest) {
  DecodeLane lane(scripted_decoder);
  queue({"a", "b"});
  const auto lost = f.shell.take_frames();  // handed to jobs whose results will never come
  ASSERT_EQ(lost.size(), 2u);
  lane.set_worker(f.shell, std::nullopt);
  EXPECT_EQ(f.shell.machine().released, 2u);
  EXPECT_TRUE(landed().empty());
  EXPECT_EQ(f.shell.machine().in_flight(), 0u);
  EXPECT_TRUE(f.shell.take_frames().empty());
}

TEST_F(Lane, AMailboxSwapFirstLandsTheResultsAlreadyDelivered) {
  DecodeLane lane(scripted_decoder);
  lane.set_worker(f.shell, ui_shell::WorkerPool::create(1, "wire-lane-swap", [this] { ++wakes; }));
  queue({"a"});
  lane.run(f.shell);
  for (int i = 0; i < 500 && wakes.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(wakes.load(), 1);
  lane.set_worker(f.shell, std::nullopt);  // the delivered result still lands
  EXPECT_EQ(landed(), (std::vector<std::string>{"a"}));
}

TEST_F(Lane, APanickingDecodeLandsAsNotAFire) {
  DecodeLane lane([](std::string_view) -> std::optional<tavrin_wire::DecodedDocument> {
    throw std::runtime_error("decoder panic");
  });
  lane.set_worker(f.shell, ui_shell::WorkerPool::create(1, "wire-lane-panic", [this] { ++wakes; }));
  queue({"a"});
  lane.run(f.shell);
  for (int i = 0; i < 500 && wakes.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  lane.run(f.shell);
  EXPECT_EQ(f.shell.machine().released, 1u);
  EXPECT_TRUE(landed().empty());
}

}  // namespace
