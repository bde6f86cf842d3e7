#include "auth/response_gate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/panic.hpp"
#include "test_support.hpp"

namespace auth {
namespace {

using namespace std::chrono_literals;
using Clock = ResponseGate::Clock;

TEST(ResponseGate, ZeroLimitIsABrokenInvariant) {
  try {
    (void)ResponseGate::make(0);
    FAIL() << "no panic";
  } catch (const base::Panic& p) {
    EXPECT_EQ(p.message(), "response admission limit must be positive");
  }
}

TEST(ResponseGate, FifthWaitsUntilAPermitIsReleased) {
  auto gate = ResponseGate::make(4);
  std::vector<AdmissionPermit> held;
  for (int i = 0; i < 4; ++i) held.push_back(*gate->acquire(std::nullopt));
  EXPECT_EQ(gate->in_use(), 4u);
  std::atomic<bool> admitted{false};
  std::thread fifth([&] {
    auto p = gate->acquire(Clock::now() + 5s);
    admitted = p.has_value();
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(admitted.load());
  held.pop_back();  // releases one unit
  fifth.join();
  EXPECT_TRUE(admitted.load());
  EXPECT_EQ(gate->in_use(), 3u);  // the fifth's permit went with its thread
}

TEST(ResponseGate, DeadlinesRefuse) {
  auto gate = ResponseGate::make(1);
  // Already past: refused even with a free unit.
  auto late = gate->acquire(Clock::now() - 1ms);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), kAdmissionTimedOut);
  auto p = gate->acquire(Clock::now() + 1s);
  ASSERT_TRUE(p);
  const auto t0 = Clock::now();
  auto waited = gate->acquire(Clock::now() + 30ms);
  ASSERT_FALSE(waited);
  EXPECT_EQ(waited.error(), kAdmissionTimedOut);
  EXPECT_GE(Clock::now() - t0, 30ms);
  EXPECT_EQ(gate->in_use(), 1u);
}

TEST(ResponseGate, CloseRefusesWaitersAndLaterRequestsButKeepsPermits) {
  auto gate = ResponseGate::make(1);
  auto first = gate->acquire(std::nullopt);
  ASSERT_TRUE(first);
  std::atomic<int> refused{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      auto p = gate->acquire(std::nullopt);
      if (!p && p.error() == kAdmissionShutDown) ++refused;
    });
  }
  std::this_thread::sleep_for(30ms);
  gate->close();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(refused.load(), 3);
  auto after = gate->acquire(std::nullopt);
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error(), kAdmissionShutDown);
  EXPECT_EQ(gate->in_use(), 1u);
  first->release();
  first->release();  // a second release is a no-op
  EXPECT_EQ(gate->in_use(), 0u);
}

TEST(ResponseGate, PermitOutlivesItsHandleAndMovesOnce) {
  AdmissionPermit kept;
  {
    auto gate = ResponseGate::make(2);
    kept = *gate->acquire(std::nullopt);
    AdmissionPermit moved = std::move(kept);
    EXPECT_FALSE(kept.held());
    EXPECT_EQ(gate->in_use(), 1u);
    kept = std::move(moved);
  }
  EXPECT_TRUE(kept.held());
  kept.release();  // the gate lives on through the permit until here
  EXPECT_FALSE(kept.held());
}

}  // namespace
}  // namespace auth
