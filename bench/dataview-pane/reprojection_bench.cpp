// Expanding a row of a 1,000,000-row tree (100 regions x 100 desks x 100
// trades, every desk collapsed): the index rebuilt on the frame thread, as a
// toggle without a pool does; the same index built by the reproject job's
// body on a worker; and what the frame thread still pays with a pool: the
// deferred toggle, the request and the adoption (the replaced index is
// dropped outside the timing, as the tab drops it on the retire thread).
#include <benchmark/benchmark.h>

#include <string>

#include "dataview-pane/reprojection.hpp"
#include "table/reply_build.hpp"
#include "table/tree.hpp"

namespace {

dataview::FieldSpec value_field(std::string id) {
  dataview::FieldSpec f;
  f.id = std::move(id);
  f.name = f.id;
  f.aggregation_type = dataview::AggregationType::from_wire("SUM");
  return f;
}

const std::shared_ptr<const table::TreeBase>& million_rows() {
  static const std::shared_ptr<const table::TreeBase> tree = [] {
    dataview::DataViewSpec spec;
    spec.name = "bench";
    spec.row_groupings = {value_field("region"), value_field("desk")};
    spec.columns = {value_field("v0")};
    std::vector<dataview::RowDraft> drafts;
    for (int a = 0; a < 100; ++a) {
      dataview::RowDraft region;
      region.key = "R" + std::to_string(a);
      for (int b = 0; b < 100; ++b) {
        dataview::RowDraft desk;
        desk.key = "D" + std::to_string(b);
        for (int c = 0; c < 100; ++c) {
          dataview::RowDraft leaf;
          leaf.key = "T" + std::to_string((a * 100 + b) * 100 + c);
          leaf.cells["v0"] = double(c);
          desk.children.push_back(std::move(leaf));
        }
        region.children.push_back(std::move(desk));
      }
      drafts.push_back(std::move(region));
    }
    const dataview::TreeRows r = dataview::TreeRows::from(std::move(drafts));
    return std::shared_ptr<const table::TreeBase>(
        std::make_shared<table::ReplyTree>(table::build::tree_from_reply(spec, r, true)));
  }();
  return tree;
}

std::string desk_key(int region, int desk) {
  return table::tree::join_key(table::tree::join_key("", "R" + std::to_string(region)), "D" + std::to_string(desk));
}

// A grid over the million rows with every desk collapsed, scrolled into the
// middle, its index built.
table::Table desks_grid() {
  table::Table t = table::Table::make();
  t.rect = {0, 0, 1200, 800};
  t.set_shared_tree(million_rows());
  for (int a = 0; a < 100; ++a)
    for (int b = 0; b < 100; ++b) t.view.set_expanded(desk_key(a, b), false);
  t.view.take_changes();
  t.ensure_rows();
  t.scroll_y.offset = 26.0f * 5000;
  t.ensure_rows();
  return t;
}

const std::string kDesk = desk_key(50, 7);

void BM_ExpandOnFrameThread(benchmark::State& state) {
  table::Table t = desks_grid();
  for (auto _ : state) {
    t.toggle(kDesk);  // expand: the index is rebuilt here
    state.PauseTiming();
    t.toggle(kDesk);  // collapse back (patched)
    t.sweeps.clear();
    t.row_offsets.clear();
    state.ResumeTiming();
  }
  state.counters["rows"] = double(t.rank()->total());
}
BENCHMARK(BM_ExpandOnFrameThread)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ReprojectOnWorker(benchmark::State& state) {
  table::Table t = desks_grid();
  t.offload_expansion(1);
  t.toggle(kDesk);
  const auto request = *t.reprojection_request();
  for (auto _ : state) {
    auto outcome = dataview_pane::reproject_view(request);
    benchmark::DoNotOptimize(outcome.finished->rank->total());
  }
}
BENCHMARK(BM_ReprojectOnWorker)->Unit(benchmark::kMillisecond)->Iterations(20);

// Target: under 1 ms on the frame thread (toggle, request and adoption).
void BM_FrameSideWithAPool(benchmark::State& state) {
  table::Table t = desks_grid();
  t.offload_expansion(1);
  for (auto _ : state) {
    t.toggle(kDesk);  // expand, deferred
    auto request = t.reprojection_request();
    state.PauseTiming();
    auto finished = table::reproject(*request);  // the worker's part
    state.ResumeTiming();
    const bool taken = t.adopt_reprojection(finished);
    state.PauseTiming();
    if (!taken) state.SkipWithError("refused");
    finished.rank.reset();  // the retire thread's part
    t.offload_expansion(std::nullopt);
    t.toggle(kDesk);  // collapse back (patched)
    t.offload_expansion(1);
    t.sweeps.clear();
    t.row_offsets.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FrameSideWithAPool)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace
