// The wake and frame counters as the notice handler calls them: one wake,
// one redraw request with the main window's mark, one window event, one
// loop start and one wait per iteration. With DASH_PERF off every call is
// one flag test; on, each takes the store's lock and scans at most 12
// labels. Targets: no allocation either way ("allocs/iter" 0).
//
//   build-*/bench/inspector/bench_inspector_counters
#include <benchmark/benchmark.h>

#include "alloc_count.hpp"
#include "app-loop/frame_perf.hpp"
#include "perf/perf.hpp"

namespace {

void count_one_wake(app_loop::FramePerf& p) {
  p.count_wake("socket");
  p.count_redraw("input");
  p.mark_redraw_request();
  p.count_window_event("evt.cursor");
  p.count_start(1);
  p.count_wait();
}

void run(benchmark::State& state, bool on) {
  app_loop::FramePerf record(false, false, [](std::string_view) {});
  perf::set_enabled(on);
  const std::uint64_t before = bench_support::allocations();
  std::uint64_t n = 0;
  for (auto _ : state) {
    count_one_wake(record);
    ++n;
  }
  state.counters["allocs/iter"] = benchmark::Counter(double(bench_support::allocations() - before) / double(n));
  perf::set_enabled(false);
  benchmark::DoNotOptimize(record.take_report(0, 1000));
}

void BM_CountersOff(benchmark::State& state) { run(state, false); }
void BM_CountersOn(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_CountersOff);
BENCHMARK(BM_CountersOn);
BENCHMARK_MAIN();
