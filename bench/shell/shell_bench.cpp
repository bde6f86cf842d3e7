// Worker-pool latency (idle and under supersede bursts), mailbox hand-off,
// the idle frame tick and the profiler's off path.
#include "perf/perf.hpp"
#include "ui-shell/app.hpp"
#include "ui-shell/frame_tick.hpp"
#include "ui-shell/mailbox.hpp"
#include "ui-shell/worker.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

using ui_shell::Waker;
using ui_shell::WorkerPool;

// A reusable signal a job raises and the benchmark thread waits for.
struct Signal {
  std::mutex mu;
  std::condition_variable cv;
  std::uint64_t count = 0;
  void raise() {
    std::lock_guard lock(mu);
    ++count;
    cv.notify_all();
  }
  void wait_for(std::uint64_t n) {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return count >= n; });
  }
};

// Submit on an idle pool, until the job has run.
void BM_PoolRoundTrip(benchmark::State& state) {
  static WorkerPool pool = WorkerPool::create(2, "bench-rt", [] {});
  auto sig = std::make_shared<Signal>();
  std::uint64_t n = 0;
  for (auto _ : state) {
    pool.submit_lane("lane", "build", [sig](const Waker&) { sig->raise(); });
    sig->wait_for(++n);
  }
}
BENCHMARK(BM_PoolRoundTrip)->UseRealTime();

// A burst of `range(0)` builds of one lane while the lane's previous build
// runs: each supersedes the queued one, and only the latest runs after it.
// Measures from the first submit of the burst to the latest build's start.
void BM_SupersedeBurst(benchmark::State& state) {
  static WorkerPool pool = WorkerPool::create(2, "bench-burst", [] {});
  const int burst = static_cast<int>(state.range(0));
  auto ran = std::make_shared<std::atomic<int>>(0);
  for (auto _ : state) {
    auto gate = std::make_shared<Signal>();
    auto started = std::make_shared<Signal>();
    auto done = std::make_shared<Signal>();
    ran->store(0);
    state.PauseTiming();
    pool.submit_lane("tab-1", "build", [gate, started](const Waker&) {
      started->raise();
      gate->wait_for(1);
    });
    started->wait_for(1);
    state.ResumeTiming();
    for (int i = 0; i < burst; ++i) {
      bool last = i == burst - 1;
      pool.submit_lane("tab-1", "build", [ran, done, last](const Waker&) {
        ran->fetch_add(1);
        if (last) done->raise();
      });
    }
    gate->raise();
    done->wait_for(1);
    if (ran->load() != 1) state.SkipWithError("a superseded build ran");
  }
  state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(BM_SupersedeBurst)->Arg(10)->Arg(100)->Arg(1000)->UseRealTime();

void BM_MailboxPutTake(benchmark::State& state) {
  ui_shell::ResultMailbox<std::unique_ptr<int>> box;
  for (auto _ : state) {
    box.put(std::make_unique<int>(1));
    benchmark::DoNotOptimize(box.take());
  }
}
BENCHMARK(BM_MailboxPutTake);

// The tick before every wait of an idle loop: one root window, nothing due.
void BM_IdleFrameTick(benchmark::State& state) {
  ui_shell::App app;
  app.init = std::make_unique<ui_shell::AppInit>();
  ui_shell::RootWindow root;
  root.window_id = 1;
  app.roots.push_back(std::move(root));
  for (auto _ : state) {
    auto now = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ui_shell::frame_tick(app, now, false));
  }
}
BENCHMARK(BM_IdleFrameTick);

void BM_ProfilerOff(benchmark::State& state) {
  perf::set_enabled(false);
  for (auto _ : state) {
    perf::count("live.wake", 1);
    auto s = perf::span("evt.user");
  }
}
BENCHMARK(BM_ProfilerOff);

void BM_ProfilerSpanOn(benchmark::State& state) {
  perf::set_enabled(true);
  for (auto _ : state) {
    auto s = perf::span("evt.user");
  }
  perf::take_spans();
  perf::set_enabled(false);
}
BENCHMARK(BM_ProfilerSpanOn);

}  // namespace

BENCHMARK_MAIN();
