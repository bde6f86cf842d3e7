// Mock data engine.
//
// Measured: `engine::evaluate` of the daily P&L pivot default view (three
// strategy levels, one date column grouping, totals and leaves) over its 48
// fixture rows multiplied 1, 100 and 1,000 times (the rows copied outside
// the timing), and a whole `run_request` (checks, rows, copies, evaluation)
// at the same multipliers. Both run inside the dashboard calls slot's pump on
// the frame thread: at multiplier 1 the target is 2 ms.

#include <benchmark/benchmark.h>

#include "dataview/mock.hpp"

namespace {

using namespace dataview;
using namespace dataview::mock;

constexpr const char* kToday = "20260913";

DataViewSpec pivot_view() { return Fixtures().default_views("DailyPnl", "PM", kToday).at(0); }

std::vector<MockRow> rows_times(const DataViewSpec& view, std::uint64_t m) {
  std::vector<MockRow> rows = *Fixtures().rows(view.data_spec, kToday);
  const std::size_t n = rows.size();
  for (std::uint64_t d = 1; d < m; ++d) {
    for (std::size_t i = 0; i < n; ++i) {
      MockRow copy = rows[i];
      scale_copy(copy, d);
      rows.push_back(std::move(copy));
    }
  }
  return rows;
}

void BM_EvaluatePivot(benchmark::State& state) {
  const DataViewSpec view = pivot_view();
  const std::vector<MockRow> rows = rows_times(view, static_cast<std::uint64_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<MockRow> copy = rows;
    state.ResumeTiming();
    DataResult r = engine::evaluate(view, std::move(copy));
    benchmark::DoNotOptimize(r);
  }
  state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_EvaluatePivot)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RunRequest(benchmark::State& state) {
  const DataViewSpec view = pivot_view();
  MockEngine engine(kToday);
  engine.set_row_multiplier(static_cast<std::uint64_t>(state.range(0)));
  for (auto _ : state) {
    DataReply r = engine.run_request(view);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_RunRequest)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
