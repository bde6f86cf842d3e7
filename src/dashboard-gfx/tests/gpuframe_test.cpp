// The GPU frame meter: serials without a poller, the bounded sample list,
// and the poller polling until the largest outstanding serial is done.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "dashboard-gfx/gpuframe.hpp"

namespace dashboard_gfx::gpuframe {
namespace {

using namespace std::chrono_literals;

TEST(GpuFrame, WithoutAPollerSerialsCountAndNothingIsMeasured) {
  GpuFrame f;
  f.spawn_poller([] { return true; }, nullptr, false);  // the no-op back end: not started
  EXPECT_FALSE(f.spawned());
  const auto now = std::chrono::steady_clock::now();
  EXPECT_EQ(f.on_submit(now), 1u);
  EXPECT_EQ(f.on_submit(now), 2u);
  EXPECT_EQ(f.on_submit(now), 3u);
  EXPECT_TRUE(f.take_samples().empty());
}

TEST(GpuFrame, SharedListKeepsTheNewest64) {
  Shared shared;
  const auto now = std::chrono::steady_clock::now();
  for (std::uint64_t s = 1; s <= 70; ++s) GpuFrame::work_done(shared, s, now);
  ASSERT_EQ(shared.samples.size(), 64u);
  EXPECT_EQ(shared.samples.front().first, 7u);
  EXPECT_EQ(shared.samples.back().first, 70u);
  EXPECT_EQ(shared.completed.load(), 70u);
  GpuFrame::work_done(shared, 3, now);  // an older serial never lowers `completed`
  EXPECT_EQ(shared.completed.load(), 70u);
}

// A fake queue: work-done notifications wait until the "GPU" finishes, and
// run inside polls.
struct FakeQueue {
  std::mutex mu;
  std::vector<std::function<void()>> pending;
  std::uint64_t polls = 0;
  bool poll() {
    std::vector<std::function<void()>> run;
    {
      std::lock_guard lock(mu);
      ++polls;
      run.swap(pending);
    }
    for (auto& f : run) f();
    return true;
  }
  void add(std::function<void()> f) {
    std::lock_guard lock(mu);
    pending.push_back(std::move(f));
  }
};

TEST(GpuFrame, PollerPollsUntilTheLargestSerialIsDone) {
  auto q = std::make_shared<FakeQueue>();
  GpuFrame f;
  f.spawn_poller([q] { return q->poll(); }, [q](std::function<void()> cb) { q->add(std::move(cb)); }, true);
  ASSERT_TRUE(f.spawned());
  const auto now = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) f.on_submit(now);
  std::vector<Sample> got;
  const auto end = std::chrono::steady_clock::now() + 2s;
  while (got.size() < 3 && std::chrono::steady_clock::now() < end) {
    for (const auto& s : f.take_samples()) got.push_back(s);
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got.back().first, 3u);
  EXPECT_GE(got.back().second, 0.0f);
}


}  // namespace
}  // namespace dashboard_gfx::gpuframe
