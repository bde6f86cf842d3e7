// The Data pane's frame costs over the seeded mock slot: an idle frame of
// sync and prepare (nothing changed: no label laid out, no allocation), a
// frame showing a 500-row page just sorted, and one character typed into a
// 200 KB editor text followed by its frame.
#include <benchmark/benchmark.h>

#include "agentdata-pane/testing/pane_host.hpp"
#include "alloc_count.hpp"

namespace {

using namespace agentdata_pane;
using testing::Host;

// The seed's entry table grown to 500 rows, opened and run.
Host& five_hundred_rows() {
  static Host* h = [] {
    auto* host = new Host();
    host->settle();
    const TabId tab = *host->pane.active_tab;
    for (int i = 0; i < 100; ++i) {
      host->route(ask::Run{tab, "INSERT INTO entry (id, person_id, task_id, day, hours, note) VALUES (" +
                                    std::to_string(1000 + i) + ", 1, 1, '2026-08-01', 1.5, 'bench')"});
      host->settle();
    }
    host->route(ask::Run{tab, "SELECT * FROM \"timelog\".\"entry\""});
    host->settle();
    return host;
  }();
  return *h;
}

void BM_IdleSyncPrepare(benchmark::State& state) {
  Host& h = five_hundred_rows();
  h.frame();
  h.frame();
  const std::uint64_t labels = h.pane.cache.labels_laid_out;
  const std::uint64_t before = bench_support::allocations();
  for (auto _ : state) {
    h.pane.sync(h.feed->adapter, h.fonts);
    h.pane.prepare(h.fonts, h.palette, 1.0f);
  }
  // Read before any counter is set: the counters are a map, and its first
  // insertion here allocated a node that the count then charged to the pane
  // (one allocation per run, read as one in every few thousand frames).
  const std::uint64_t allocated = bench_support::allocations() - before;
  const std::uint64_t laid_out = h.pane.cache.labels_laid_out - labels;
  state.counters["labels_laid_out"] = double(laid_out);
  state.counters["allocs_per_frame"] = double(allocated) / double(state.iterations());
  state.counters["allocs_total"] = double(allocated);
  state.counters["rows"] = double(h.pane.rows_handle ? h.pane.rows_handle->row_count() : 0);
}
BENCHMARK(BM_IdleSyncPrepare)->Unit(benchmark::kMicrosecond);

void BM_FrameAfterASort(benchmark::State& state) {
  Host& h = five_hundred_rows();
  bool descending = false;
  for (auto _ : state) {
    state.PauseTiming();
    descending = !descending;
    h.route(ask::ResultViewChanged{*h.pane.active_tab,
                                   ResultSort{"hours", descending ? ResultSort::Direction::Descending
                                                                  : ResultSort::Direction::Ascending},
                                   ResultsFilter{}});
    for (int i = 0; i < 50 && !(h.settled() && h.feed->adapter.state(*h.pane.active_tab)->projection); ++i) {
      h.slot.pump(h.now += 16);
    }
    state.ResumeTiming();
    h.frame();  // sync takes the new projection, layout, prepare, draw
  }
  state.counters["rows"] = double(h.pane.rows_handle ? h.pane.rows_handle->row_count() : 0);
}
BENCHMARK(BM_FrameAfterASort)->Unit(benchmark::kMillisecond);

void BM_TypeIntoA200KbScript(benchmark::State& state) {
  Host& h = five_hundred_rows();
  std::string script;
  for (int i = 0; script.size() < 200 * 1024; ++i) {
    script += "SELECT id, note FROM entry WHERE id = " + std::to_string(i) + " AND note LIKE '%bench%';\n";
  }
  h.pane.active_editor()->editor->set_text(script, h.fonts);
  h.pane.focus = PaneFocus::EditorFocus;
  h.frame();
  h.frame();
  for (auto _ : state) {
    h.pane.key(PaneKey::insert("x"), h.fonts);
    h.frame();
  }
  state.counters["bytes"] = double(script.size());
}
BENCHMARK(BM_TypeIntoA200KbScript)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
