/*
 * Covers the one-slot ResultMailbox and the pool jobs that post into it. A producer puts or
 * appends and learns whether the slot was empty; it wakes the owner just then, and the owner's
 * take empties the slot again. submit_mailbox_job joins this to a WorkerPool: the job's
 * computation, or its failure callback when that throws, fills the box before the pool's waker
 * runs. The job tests therefore wait on CountingWaker first and take from the box afterwards.
 */
#include "ui-shell/jobs.hpp"
#include "ui-shell/mailbox.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ui_shell::ResultMailbox;
using ui_shell::Waker;
using ui_shell::WorkerPool;

// A waker that counts and lets a test wait for the count.
struct CountingWaker : std::enable_shared_from_this<CountingWaker> {
  std::mutex mu;
  std::condition_variable cv;
  int count = 0;
  // The waker keeps the counter alive: a worker may still be inside it
  // when the test ends.
  Waker fn() {
    // shared_from_this needs an owning shared_ptr and throws std::bad_weak_ptr without one, so the
    // tests create the counter with make_shared.
    return [self = shared_from_this()] {
      std::lock_guard lock(self->mu);
      ++self->count;
      self->cv.notify_all();
    };
  }
  bool wait_for(int n) {
    std::unique_lock lock(mu);
    // Counts from construction on, so a wake that came before the call is not missed. False after
    // five seconds.
    return cv.wait_for(lock, 5s, [&] { return count >= n; });
  }
  int value() {
    std::lock_guard lock(mu);
    return count;
  }
};

TEST(ResultMailbox, NewerResultReplacesAndWakesOnlyFromEmpty) {
  ResultMailbox<std::string> box;
  int wakes = 0;
  auto wake = [&] { ++wakes; };
  ui_shell::deliver(box, std::string("build 1"), wake);
  ui_shell::deliver(box, std::string("build 2"), wake);
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(box.replaced(), 1u);
  EXPECT_EQ(box.take(), "build 2");
  EXPECT_FALSE(box.take());
  ui_shell::deliver(box, std::string("build 3"), wake);
  EXPECT_EQ(wakes, 2);  // empty again after the adoption
}

TEST(ResultMailbox, AppendKeepsEveryItemInOrder) {
  ResultMailbox<std::vector<int>> box;
  EXPECT_TRUE(box.append(1));
  EXPECT_FALSE(box.append(2));
  // Joining a filled slot counts as a replacement too, though nothing is lost.
  EXPECT_EQ(box.replaced(), 1u);
  EXPECT_EQ(box.take(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(box.append(3));
}

TEST(ResultMailbox, ReplacedValueIsReleasedOutsideTheLock) {
  // A value whose release takes the mailbox again would deadlock if it were
  // released under the lock.
  ResultMailbox<std::shared_ptr<int>> box;
  struct Reentrant {
    ResultMailbox<std::shared_ptr<int>>* box;
    ~Reentrant() { box->replaced(); }
  };
  // The deleter owns the Reentrant, so when the second put drops the last reference, ~Reentrant
  // runs and calls replaced() in the middle of that put.
  auto first = std::shared_ptr<int>(new int(1), [r = std::make_shared<Reentrant>(Reentrant{&box})](int* p) {
    delete p;
  });
  box.put(std::move(first));
  box.put(std::make_shared<int>(2));
  EXPECT_EQ(**box.take(), 2);
}

TEST(ResultMailbox, ConcurrentProducersLoseNothingAndWakeOncePerEmptySlot) {
  ResultMailbox<std::vector<int>> box;
  auto waker = std::make_shared<CountingWaker>();
  auto wake = waker->fn();
  constexpr int kPerThread = 2000;
  std::vector<std::thread> producers;
  std::atomic<int> taken{0};
  std::atomic<bool> done{false};
  std::thread consumer([&] {
    // Goes on past done until all 8000 items are counted, because producers can finish with items
    // still in the box.
    while (!done.load() || taken.load() < 4 * kPerThread) {
      if (auto v = box.take()) taken += static_cast<int>(v->size());
    }
  });
  for (int t = 0; t < 4; ++t)
    producers.emplace_back([&] {
      for (int i = 0; i < kPerThread; ++i)
        if (box.append(i)) wake();
    });
  for (auto& p : producers) p.join();
  done = true;
  consumer.join();
  EXPECT_EQ(taken.load(), 4 * kPerThread);
  // The number of wakes depends on how often the consumer happened to empty the box between
  // appends; the first append alone is certain to wake.
  EXPECT_GE(waker->value(), 1);
}

// The owner's view of a build: a result, or the failure marker with the
// request's serial.
struct Built {
  std::uint64_t serial;
  std::string rows;
};
struct BuildFailed {
  std::uint64_t serial;
};
using BuildResult = std::variant<Built, BuildFailed>;

TEST(MailboxJob, ResultLandsAndWakesOnce) {
  auto waker = std::make_shared<CountingWaker>();
  auto pool = WorkerPool::create(2, "mbx", waker->fn());
  ResultMailbox<BuildResult> box;
  ui_shell::submit_mailbox_job<BuildResult>(
      pool, box, {"tab-1", "build", "pipeline.build", false, [] { return BuildResult(Built{7, "rows"}); },
                  [] { return BuildResult(BuildFailed{7}); }});
  ASSERT_TRUE(waker->wait_for(1));
  auto got = box.take();
  ASSERT_TRUE(got);
  ASSERT_TRUE(std::holds_alternative<Built>(*got));
  EXPECT_EQ(std::get<Built>(*got).rows, "rows");
}

TEST(MailboxJob, PanickingComputationLeavesTheFailureMarkerAndWakes) {
  auto waker = std::make_shared<CountingWaker>();
  auto pool = WorkerPool::create(1, "mbx", waker->fn());
  ResultMailbox<BuildResult> box;
  testing::internal::CaptureStderr();
  ui_shell::submit_mailbox_job<BuildResult>(
      pool, box,
      {"tab-2", "cut", "", true, []() -> BuildResult { throw std::runtime_error("cut failed"); },
       [] { return BuildResult(BuildFailed{9}); }});
  // The wake follows both the pool's line and the posted marker, so capture and box can be read
  // without further waiting.
  ASSERT_TRUE(waker->wait_for(1));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[mbx] a cut job on lane Some(\"tab-2\") panicked; the pool serves on"), std::string::npos);
  auto got = box.take();
  ASSERT_TRUE(got);
  ASSERT_TRUE(std::holds_alternative<BuildFailed>(*got));
  EXPECT_EQ(std::get<BuildFailed>(*got).serial, 9u);
}

}  // namespace

namespace {

TEST(MailboxJob, AJobThatCatchesItsOwnPanicWritesItsLineNotThePools) {
  auto waker = std::make_shared<CountingWaker>();
  auto pool = WorkerPool::create(1, "mbx", waker->fn());
  ResultMailbox<BuildResult> box;
  ui_shell::MailboxJob<BuildResult> job;
  job.lane = "tab-3";
  job.label = "build";
  job.compute = []() -> BuildResult { throw std::runtime_error("stage failed"); };
  job.failure = [] { return BuildResult(BuildFailed{4}); };
  // Given without a line end; the newline in the expected output is added when it is written. The
  // comparison is with the whole of stderr, so a containment line from the pool as well would fail
  // it.
  job.panic_line = "[pipeline] the build for tab-3 (serial 4) panicked; the tab keeps its last rows";
  testing::internal::CaptureStderr();
  ui_shell::submit_mailbox_job(pool, box, std::move(job));
  ASSERT_TRUE(waker->wait_for(1));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[pipeline] the build for tab-3 (serial 4) panicked; the tab keeps its last rows\n");
  auto got = box.take();
  ASSERT_TRUE(got && std::holds_alternative<BuildFailed>(*got));
}

}  // namespace
