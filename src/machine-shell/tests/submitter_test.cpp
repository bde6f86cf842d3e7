/*
 * Checks how pump jobs reach a worker pool through submitters. With a real pool of one worker, it
 * shows that a newer pump replaces one still waiting in the same lane, and that a profiling span
 * is recorded only while profiling is on and is closed even when the job throws. A recording pool
 * then stands in for the real one to show which lanes the boot submitters use and in what order.
 * Jobs run on another thread, so the tests hold the worker with a gate and read results through a
 * locked trace.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine-shell/ports.hpp"
#include "perf/perf.hpp"
#include "ui-shell/worker.hpp"

namespace machine_shell {
namespace {

// A gate a job waits on until the test opens it.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  void wait() {
    std::unique_lock lock(m);
    // The predicate covers a release that comes before the wait: open is already true and the job
    // goes straight on.
    cv.wait(lock, [&] { return open; });
  }
  void release() {
    std::lock_guard lock(m);
    open = true;
    cv.notify_all();
  }
};

struct Trace {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> steps;
  void add(std::string s) {
    std::lock_guard lock(m);
    steps.push_back(std::move(s));
    cv.notify_all();
  }
  std::vector<std::string> wait_for(std::size_t n) {
    std::unique_lock lock(m);
    // After ten seconds this gives up and returns the steps so far, so a job that never runs makes
    // a comparison fail instead of hanging the test.
    cv.wait_for(lock, std::chrono::seconds(10), [&] { return steps.size() >= n; });
    return steps;
  }
};

// Matches by prefix and adds up the counts, so several entries whose names begin alike are
// totalled.
std::uint32_t span_count(const std::vector<perf::SpanStat>& spans, std::string_view name) {
  std::uint32_t n = 0;
  for (const auto& s : spans)
    if (s.name.starts_with(name)) n += s.count;
  return n;
}

TEST(PumpSubmitter, TwoCallsBeforeAWorkerStartsRunOnlyTheSecond) {
  ui_shell::WorkerPool pool = ui_shell::WorkerPool::create(1, "ctl", [] {});
  Gate gate;
  Trace trace;
  // The one worker is held by another lane's job, so both pumps queue.
  pool.submit_lane("other", "hold", [&](const ui_shell::Waker&) { gate.wait(); });
  auto submitter = lane_submitter(pool, "tavrin-access", "team.pump.job");
  submitter->submit([&](const Notify&) { trace.add("first"); });
  submitter->submit([&](const Notify&) { trace.add("second"); });
  gate.release();
  EXPECT_EQ(trace.wait_for(1), std::vector<std::string>{"second"});
  // The pause gives a wrongly kept first pump time to run and show itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(trace.wait_for(1), std::vector<std::string>{"second"}) << "a superseded pump never runs";
}

TEST(PumpSubmitter, SpanRecordsWhileProfilingAndClosesOnAFault) {
  ui_shell::WorkerPool pool = ui_shell::WorkerPool::create(1, "ctl", [] {});
  Trace trace;
  perf::take_spans();
  perf::set_enabled(false);
  auto submitter = lane_submitter(pool, "tavrin-access", "team.pump.job");
  submitter->submit([&](const Notify&) { trace.add("off"); });
  trace.wait_for(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(span_count(perf::take_spans(), "team.pump.job"), 0u) << "profiling off records nothing";

  perf::set_enabled(true);
  PumpJob faulting = [&](const Notify&) {
    trace.add("fault");
    throw std::runtime_error("pump fault");
  };
  // Called directly on the test thread, because the exception has to reach EXPECT_THROW.
  EXPECT_THROW(run_in_span("team.pump.job", faulting, [] {}), std::runtime_error);
  EXPECT_EQ(span_count(perf::take_spans(), "team.pump.job"), 1u) << "the span closes before the fault leaves";
  submit_once(submitter, [&](const Notify&) { trace.add("once"); });
  // The third step is "once", after "off" and "fault", which also shows that the submitter still
  // works after the fault.
  EXPECT_EQ(trace.wait_for(3).back(), "once");
  perf::set_enabled(false);
}

TEST(PumpSubmitter, BootSubmittersInTableOrder) {
  ASSERT_EQ(std::size(kPumpLanes), 4u);
  EXPECT_EQ(kPumpLanes[0].lane, "tavrin-agent");
  EXPECT_EQ(kPumpLanes[2].lane, "tavrin-access");
  EXPECT_EQ(kPumpLanes[2].span, "team.pump.job");
  EXPECT_EQ(kPumpLanes[3].span, "data.pump.job");
  struct RecordingPool {
    // Held by pointer so that the const submit_lane can append and copies of the pool share one
    // list.
    std::shared_ptr<std::vector<std::string>> seen = std::make_shared<std::vector<std::string>>();
    void submit_lane(std::string_view lane, std::string_view label, ui_shell::JobFn job) const {
      seen->push_back(std::string(lane) + "/" + std::string(label));
      // Runs the job at once on the calling thread, so the list is complete when the loop below
      // ends.
      job([] {});
    }
  };
  RecordingPool pool;
  const auto subs = boot_submitters(pool);
  for (const auto& s : subs) s->submit([](const Notify&) {});
  EXPECT_EQ(*pool.seen, (std::vector<std::string>{"tavrin-agent/pump", "tavrin-explorer/pump", "tavrin-access/pump",
                                                  "tavrin-vask/pump"}));
}

}  // namespace
}  // namespace machine_shell
