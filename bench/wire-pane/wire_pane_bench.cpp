// The signals pane's hot paths: the wire pump's idle `adapter::run` plus the
// pane's adoption with 500 listed rows (target under 0.2 ms and no
// allocation when nothing moved), the mock wire's `build_fire` for each
// seeded specification, and preparing and painting the pane with 500 rows.
#include <benchmark/benchmark.h>

#include <string>

#include "alloc_count.hpp"
#include "text-engine/testing/fonts.hpp"
#include "wire-pane/adapter.hpp"
#include "wire-pane/pane.hpp"
#include "wire-pane/testing/world.hpp"
#include "wire/mock.hpp"

namespace {

using namespace wire_pane;

// 500 rows: the seeded four repeated with distinct ids and topics.
std::vector<wire::WireSchedule> rows_500() {
  // Row 7 gets the id ending in 100000000007 and a topic ending in "-7". The large base keeps the
  // last group of the id at twelve digits for every row.
  std::vector<wire::WireSchedule> out;
  const auto seed = wire::MockWire::seed();
  for (int i = 0; i < 500; ++i) {
    wire::WireSchedule s = seed[std::size_t(i) % seed.size()];
    s.id = "22222222-0000-0000-0000-" + std::to_string(100000000000 + i);
    s.feed.topic += "-" + std::to_string(i);
    out.push_back(std::move(s));
  }
  return out;
}

// A pane brought to rest with 500 rows and the first one selected, so that the timed loops start
// after the set-up work.
struct Setup {
  wire::MockWire mock;
  WireModel model;
  identity_core::Directory directory = testing::mock_directory();
  WirePane pane = WirePane::make(test_fonts());

  Setup() {
    std::vector<ChannelChoice> channels;
    for (auto& [id, name] : wire::MockWire::channels()) channels.push_back({id, name});
    model.set_channel_names(std::move(channels));
    adapter::run(model, mock, testing::kNow);
    // Comes after the run against the mock, so that the 500 rows are the listing the pane then
    // syncs; selecting rows[0] below also relies on the list not being empty.
    model.apply_listing(rows_500());
    pane.layout({0, 0, 1600, 900}, test_fonts());
    pane.sync(model, &directory, 1, test_fonts());
    pane.select_pending(model.rows[0].id);
    // The selection was made after the first sync, so the pane is synced, laid out and prepared
    // again here, outside the timed loops.
    pane.sync(model, &directory, 1, test_fonts());
    pane.layout({0, 0, 1600, 900}, test_fonts());
    pane.prepare(testing::light(), 1, test_fonts());
  }
};

void BM_IdleRunAndAdoption500(benchmark::State& state) {
  Setup s;
  std::uint64_t now = testing::kNow;
  // Taken once the set-up is done, so its allocations are not counted.
  const std::uint64_t before = bench_support::allocations();
  std::uint64_t iterations = 0;
  for (auto _ : state) {
    // Time moves on every pass, so the run is idle because nothing is due, not because the clock
    // stands still.
    now += 16;
    benchmark::DoNotOptimize(adapter::run(s.model, s.mock, now));
    s.pane.sync(s.model, &s.directory, 1, test_fonts());
    ++iterations;
  }
  state.counters["allocs/iter"] =
      benchmark::Counter(double(bench_support::allocations() - before) / double(std::max<std::uint64_t>(iterations, 1)));
}
BENCHMARK(BM_IdleRunAndAdoption500)->Unit(benchmark::kMicrosecond);

void BM_MockBuildFire(benchmark::State& state) {
  wire::MockWire mock;
  const auto seed = wire::MockWire::seed();
  // A reference into seed, which must therefore outlive the loop. The argument is the index, so
  // each entry registered below has to carry a specification.
  const auto& spec = *seed[std::size_t(state.range(0))].spec;
  state.SetLabel(spec.name);
  for (auto _ : state) benchmark::DoNotOptimize(mock.build_fire(spec));
}
BENCHMARK(BM_MockBuildFire)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_PreparePaint500(benchmark::State& state) {
  Setup s;
  testing::RecordingPaint painter;
  std::size_t calls = 0;
  for (auto _ : state) {
    // Cleared per frame; otherwise the calls would pile up and the counter would grow with the
    // iterations.
    painter.calls.clear();
    s.pane.prepare(testing::light(), 1, test_fonts());
    s.pane.paint(painter, testing::light(), test_fonts());
    calls = painter.calls.size();
  }
  state.counters["calls/frame"] = benchmark::Counter(double(calls));
}
BENCHMARK(BM_PreparePaint500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
