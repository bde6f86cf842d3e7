// Build comparison over large snapshots.
//
// Measured: the index of a 100,000-row pivot snapshot (1,000 groups of 100
// rows, two plain values and two pivot keys of two values per row), and the
// comparison of two such snapshots with nothing changed and with one row in a
// hundred changed. It runs once per build and once per followed feed frame,
// on a pipeline worker.

#include <benchmark/benchmark.h>

#include <string>

#include "dataview/diff.hpp"

namespace {

using namespace dataview;

ValueMap values(double base) { return ValueMap{{"pnl", base}, {"qty", base * 3.0}}; }

Rows make_pivot(int changed_every) {
  std::vector<RowDraft> rows;
  int n = 0;
  for (int g = 0; g < 1000; ++g) {
    RowDraft group;
    group.key = "group " + std::to_string(g);
    group.cells = values(g);
    for (int c = 0; c < 100; ++c, ++n) {
      RowDraft row;
      row.key = "row " + std::to_string(c);
      const double v = n * 0.25 + (changed_every > 0 && n % changed_every == 0 ? 1.0 : 0.0);
      row.cells = values(v);
      row.fan = {{"2024", values(v + 1.0)}, {"2025", values(v + 2.0)}};
      group.children.push_back(std::move(row));
    }
    rows.push_back(std::move(group));
  }
  return PivotRows::from({"2024", "2025"}, std::move(rows));
}

diff::Precisions precisions() {
  diff::Precisions p;
  p.columns = {{"pnl", 2}, {"qty", 0}};
  p.pivot_columns = {{"pnl", 4}, {"qty", 0}};
  return p;
}

void BM_RowIndex(benchmark::State& state) {
  const Rows snapshot = make_pivot(0);
  for (auto _ : state) {
    diff::RowIndex index = diff::row_index(snapshot);
    benchmark::DoNotOptimize(index.rows.data());
  }
}
BENCHMARK(BM_RowIndex)->Unit(benchmark::kMillisecond);

void BM_CompareUnchanged(benchmark::State& state) {
  const Rows before = make_pivot(0);
  const Rows after = make_pivot(0);
  const diff::Precisions p = precisions();
  for (auto _ : state) {
    ChangeSet set = diff::compare(before, after, p);
    benchmark::DoNotOptimize(set.rows.size());
  }
}
BENCHMARK(BM_CompareUnchanged)->Unit(benchmark::kMillisecond);

void BM_CompareOneInAHundredChanged(benchmark::State& state) {
  const Rows before = make_pivot(0);
  const Rows after = make_pivot(100);
  const diff::Precisions p = precisions();
  for (auto _ : state) {
    ChangeSet set = diff::compare(before, after, p);
    benchmark::DoNotOptimize(set.rows.size());
  }
  state.counters["changed_rows"] = static_cast<double>(diff::compare(before, after, p).rows.size());
}
BENCHMARK(BM_CompareOneInAHundredChanged)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
