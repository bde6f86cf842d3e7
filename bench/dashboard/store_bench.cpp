// The dashboard store's hot paths: an unchanged reconcile pass over a large
// open dashboard, and the mock store's listing, load and save over a big
// corpus.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "dashboard-persist/mock.hpp"
#include "dashboard-persist/reconcile.hpp"

namespace {

using namespace dashboard_persist;

// A balanced tree of `panels` panels with `tabs` tabs each, with config and
// personal halves on every tab, as a live dashboard reports it.
LiveNode live_tree(int first, int panels, int tabs) {
  if (panels == 1) {
    std::vector<LiveTab> ts;
    for (int t = 0; t < tabs; ++t) {
      const std::string id = fmt::format("i-{}", first * tabs + t);
      LiveTab tab{fmt::format("Tab {}", id), std::string("dataview.v1"), id,
                  mock::positions_spec(id), shared_text(R"({"sort":[1,2,3]})")};
      ts.push_back(std::move(tab));
    }
    return LiveNode::panel(std::move(ts), 0);
  }
  const int left = panels / 2;
  return LiveNode::split(panels % 2 ? Axis::H : Axis::V, 0.4f, live_tree(first, left, tabs),
                         live_tree(first + left, panels - left, tabs));
}

void BM_ReconcileUnchanged40Tabs(benchmark::State& state) {
  const LiveNode live = live_tree(0, 10, 4);
  DefinitionDoc doc;
  DashboardViewState view;
  reconcile::reconcile(&live, doc, view);
  for (auto _ : state) {
    auto flags = reconcile::reconcile(&live, doc, view);
    benchmark::DoNotOptimize(flags);
    if (flags.definition || flags.personal) state.SkipWithError("an unchanged pass changed something");
  }
}
BENCHMARK(BM_ReconcileUnchanged40Tabs);

// 1,000 documents of five versions each, as the principal's own and others'.
MockStore big_store() {
  MockStore seed = mock::seed_corpus();
  MockStore s(seed.principal());
  Store corpus = seed.to_store();
  const Store base = corpus;
  corpus.docs.clear();
  for (int i = 0; i < 1000; ++i) {
    StoredDoc d = base.docs[static_cast<std::size_t>(i) % base.docs.size()];
    d.id = fmt::format("d-{}", i + 1);
    d.name = fmt::format("{} {}", d.name, i);
    d.versions.resize(1);
    for (int v = 1; v < 5; ++v) d.versions.push_back(d.versions.front());
    corpus.docs.push_back(std::move(d));
  }
  corpus.next_id = 1000;
  s.replace_store(std::move(corpus));
  return s;
}

void BM_MockStoreListing(benchmark::State& state) {
  MockStore s = big_store();
  std::uint64_t t = 0;
  for (auto _ : state) {
    s.listing();
    s.pump(++t);
    benchmark::DoNotOptimize(s.take_outbox());
  }
}
BENCHMARK(BM_MockStoreListing);

void BM_MockStoreLoad(benchmark::State& state) {
  MockStore s = big_store();
  std::uint64_t t = 0;
  for (auto _ : state) {
    s.load("d-997", false, 0);  // near the end of the scan
    s.pump(++t);
    benchmark::DoNotOptimize(s.take_outbox());
  }
}
BENCHMARK(BM_MockStoreLoad);

void BM_MockStoreSave(benchmark::State& state) {
  MockStore s = big_store();
  const DefinitionDoc doc = s.to_store().docs[0].versions[0].doc;
  std::uint32_t base = 5;
  std::uint64_t t = 0;
  for (auto _ : state) {
    s.save("d-1", base++, doc);  // d-1 is the principal's own
    s.pump(++t);
    benchmark::DoNotOptimize(s.take_outbox());
  }
}
BENCHMARK(BM_MockStoreSave);

}  // namespace
BENCHMARK_MAIN();
