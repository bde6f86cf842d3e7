// The view build on 10k, 100k and 1M rows (tree and pivot, filter and chart
// on and off) with the mean time of every stage as a counter; adopting and
// installing a finished build on the frame thread; the changes decoration of
// 100,000 group rows x 20 fields.
#include <benchmark/benchmark.h>

#include <string>

#include "dataview-pane/changes.hpp"
#include "dataview-pane/pane.hpp"
#include "perf/perf.hpp"
#include "text-engine/testing/fonts.hpp"

namespace {

using namespace dataview_pane;

// Uses the id as the name too. Without an aggregation the field is left as a plain grouping field.
dataview::FieldSpec field(std::string id, const char* agg = nullptr) {
  dataview::FieldSpec f;
  f.id = std::move(id);
  f.name = f.id;
  if (agg) f.aggregation_type = dataview::AggregationType::from_wire(agg);
  return f;
}

// Groups by region and desk and adds summed fields v0, v1 and so on. With pivot set, the values go
// into the pivot columns and product becomes a column grouping. The row makers below use the same
// v names as cell keys, so the specification and the data have to keep that naming in common.
DataViewSpec spec_with(std::size_t values, bool pivot) {
  DataViewSpec s;
  s.name = "bench";
  s.row_groupings = {field("region"), field("desk")};
  if (pivot) s.column_groupings = {field("product")};
  for (std::size_t i = 0; i < values; ++i) (pivot ? s.pivot_columns : s.columns).push_back(field("v" + std::to_string(i), "SUM"));
  return s;
}

// 100 regions x 100 desks with the leaves spread under them.
dataview::Rows tree_rows(std::size_t leaves, std::size_t values) {
  std::vector<dataview::RowDraft> r;
  // There are 100 x 100 = 10,000 desks, so 100,000 leaves means ten per desk. The division drops
  // any remainder, and the minimum of one means that fewer than 10,000 requested leaves still
  // produce 10,000.
  const std::size_t per_desk = std::max<std::size_t>(1, leaves / 10000);
  for (std::size_t a = 0; a < 100; ++a) {
    dataview::RowDraft region;
    region.key = "R" + std::to_string(a);
    for (std::size_t b = 0; b < 100; ++b) {
      dataview::RowDraft desk;
      desk.key = "D" + std::to_string(b);
      for (std::size_t c = 0; c < per_desk; ++c) {
        dataview::RowDraft leaf;
        // Numbers leaves across the whole tree: region 2, desk 3, leaf 4 with ten per desk gives
        // (203 x 10) + 4, or T2034. Desk keys, by contrast, repeat under each region.
        leaf.key = "T" + std::to_string((a * 100 + b) * per_desk + c);
        for (std::size_t v = 0; v < values; ++v) leaf.cells["v" + std::to_string(v)] = double(c + v);
        desk.children.push_back(std::move(leaf));
      }
      // Desk and region rows carry figures of their own, made from their index, and not sums of
      // the rows below them.
      for (std::size_t v = 0; v < values; ++v) desk.cells["v" + std::to_string(v)] = double(b + v);
      region.children.push_back(std::move(desk));
    }
    for (std::size_t v = 0; v < values; ++v) region.cells["v" + std::to_string(v)] = double(a + v);
    r.push_back(std::move(region));
  }
  return dataview::TreeRows::from(std::move(r), dataview::CellMap{{"v0", 1.0}});
}

// Makes 100 regions with rows / 100 desks each, at least one, and a value under each of ten column
// keys. A request for 10,000 rows thus gives 100 desks per region and 100,000 desk cells; the
// region rows add another 1,000.
dataview::Rows pivot_rows(std::size_t rows) {
  struct {
    std::vector<std::string> column_keys;
    std::vector<dataview::RowDraft> rows;
  } p;
  for (int k = 0; k < 10; ++k) p.column_keys.push_back("P" + std::to_string(k));
  const std::size_t per_region = std::max<std::size_t>(1, rows / 100);
  for (std::size_t a = 0; a < 100; ++a) {
    dataview::RowDraft region;
    region.key = "R" + std::to_string(a);
    for (std::size_t b = 0; b < per_region; ++b) {
      dataview::RowDraft desk;
      desk.key = "D" + std::to_string(b);
      for (const auto& key : p.column_keys) desk.fan[key] = dataview::ValueMap{{"v0", double(b)}};
      region.children.push_back(std::move(desk));
    }
    for (const auto& key : p.column_keys) region.fan[key] = dataview::ValueMap{{"v0", double(a)}};
    p.rows.push_back(std::move(region));
  }
  return dataview::PivotRows::from(std::move(p.column_keys), std::move(p.rows));
}

// Turns the recorded spans into one counter per stage. The total is divided by the number of times
// the stage ran, so a stage that runs twice in a build shows the mean of a single run and not its
// share of the build.
void stage_counters(benchmark::State& state) {
  for (const auto& s : perf::take_spans()) {
    // A stage that did not run has no mean, and this also keeps the division below from dividing
    // by zero.
    if (s.count == 0) continue;
    state.counters[std::string(s.name) + " ms"] =
        std::chrono::duration<double, std::milli>(s.total).count() / s.count;
  }
}

void BM_BuildTree(benchmark::State& state) {
  const std::size_t rows = state.range(0);
  const bool filtered = state.range(1) != 0, chart = state.range(2) != 0;
  const auto spec = spec_with(2, false);
  const auto data = tree_rows(rows, 2);
  PaneFilter f;
  if (filtered) f.text = "T1";
  perf::set_enabled(true);
  // Discards spans recorded before the loop, so the counters describe these builds alone.
  perf::take_spans();
  for (auto _ : state) {
    BuiltView v = build::run_view(data, spec, 1, chart, true, f);
    benchmark::DoNotOptimize(v.leaf_count);
    // A built view of up to a million rows takes time to free. It is moved into a short-lived
    // object while the clock is stopped, so the figure covers building only.
    state.PauseTiming();
    { BuiltView gone = std::move(v); }
    state.ResumeTiming();
  }
  // Collects the spans before recording is switched off for the benchmarks that follow.
  stage_counters(state);
  perf::set_enabled(false);
}
BENCHMARK(BM_BuildTree)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}, {0, 1}})
    ->ArgNames({"rows", "filter", "chart"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_BuildPivot(benchmark::State& state) {
  const std::size_t rows = state.range(0);
  const bool filtered = state.range(1) != 0, chart = state.range(2) != 0;
  const auto spec = spec_with(1, true);
  const auto data = pivot_rows(rows / 10);  // ten pivot cells a row
  PaneFilter f;
  // Desk keys such as D1 and D10 contain this text; the tree benchmark uses T1 because its leaf
  // keys begin with T.
  if (filtered) f.text = "D1";
  perf::set_enabled(true);
  perf::take_spans();
  for (auto _ : state) {
    BuiltView v = build::run_view(data, spec, 1, chart, true, f);
    benchmark::DoNotOptimize(v.leaf_count);
    state.PauseTiming();
    { BuiltView gone = std::move(v); }
    state.ResumeTiming();
  }
  stage_counters(state);
  perf::set_enabled(false);
}
BENCHMARK(BM_BuildPivot)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}, {0, 1}})
    ->ArgNames({"cells", "filter", "chart"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Adoption and installation of a finished 100k-row build: what the frame
// thread pays. The replaced build leaves in the bundle and is dropped
// outside the timing, as the retire thread would.
void BM_AdoptInstall(benchmark::State& state) {
  const auto spec = spec_with(2, false);
  auto data = std::make_shared<const dataview::Rows>(tree_rows(100000, 2));
  DataViewPane pane = DataViewPane::make(test_fonts());
  pane.bounds = {0, 0, 1600, 900};
  RequestState r;
  r.spec_in_effect = spec;
  r.data = data;
  std::uint64_t serial = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The request and the build get the same new serial on each pass, so the pane is handed a
    // matching pair that differs from the one it holds.
    r.model_serial = ++serial;
    BuiltView v = build::run_view(*data, spec, serial, false, true, {});
    state.ResumeTiming();
    RetiredBundle bundle = pane.adopt_build(std::move(v), r, {"bench"});
    state.PauseTiming();
    { RetiredBundle gone = std::move(bundle); }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AdoptInstall)->Unit(benchmark::kMicrosecond)->Iterations(20);

// 100,000 group rows x 20 value fields, every group row changed.
void BM_Decorate(benchmark::State& state) {
  DataViewSpec spec = spec_with(20, false);
  spec.row_groupings = {field("region"), field("desk")};
  std::vector<dataview::RowDraft> rows;
  ReplyDiff diff;
  for (std::size_t a = 0; a < 100; ++a) {
    dataview::RowDraft region;
    region.key = "R" + std::to_string(a);
    // 999 desks and the region itself make 1,000 group rows per region, 100,000 in all. Desks have
    // no children here, so there are no leaf rows.
    for (std::size_t b = 0; b < 999; ++b) {
      dataview::RowDraft desk;
      desk.key = "D" + std::to_string(b);
      for (std::size_t v = 0; v < 20; ++v) desk.cells["v" + std::to_string(v)] = double(b + v);
      dataview::RowChange change;
      for (std::size_t v = 0; v < 20; ++v)
        change.cells[dataview::CellKey{"v" + std::to_string(v), std::nullopt}] = {1.0, 1.0, 2.0};
      // The path includes the region because desk keys repeat: R4, D7 and R5, D7 are different
      // rows. It is also built before the next line moves the desk away. The finished diff holds
      // 99,900 rows with 20 cells each, close to two million changes.
      diff.rows.emplace(dataview::RowPath{region.key, desk.key}, std::move(change));
      region.children.push_back(std::move(desk));
    }
    rows.push_back(std::move(region));
  }
  const dataview::Rows data = dataview::TreeRows::from(std::move(rows));
  for (auto _ : state) {
    state.PauseTiming();
    // Builds a new view for each pass, outside the timing, so decorate starts from one that has no
    // decoration yet.
    BuiltView v = build::run_view(data, spec, 1, false, false, {});
    state.ResumeTiming();
    changes::decorate(v, spec, diff);
    state.PauseTiming();
    { BuiltView gone = std::move(v); }
    state.ResumeTiming();
  }
  state.counters["group rows"] = 100 * 1000;
}
BENCHMARK(BM_Decorate)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

