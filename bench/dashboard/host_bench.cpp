// The document host: the store write of a large corpus (the frame thread's
// copy, and the store writer's serialise-and-write), an idle outcome pump,
// and the live view description of a 100-panel dashboard (first pass, and
// the cached pass reconcile repeats).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "document-host/persist_host.hpp"

namespace {

std::atomic<std::uint64_t> g_allocations{0};

}  // namespace

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace dp = dashboard_persist;
namespace dh = document_host;

dp::DefinitionDoc doc_of(int n) {
  dp::DefinitionDoc d;
  dp::Node left = dp::Node::panel({dp::TabDef{"Exposure " + std::to_string(n), "dataview.v1", "i-1", {}}});
  dp::Node right = dp::Node::panel({dp::TabDef{"P&L", "dataview.v1", "i-2", {}}, dp::TabDef{"Alerts", "hub.v1", "i-3", {}}});
  d.root = dp::Node::split(dp::Axis::H, 0.6f, std::move(left), std::move(right));
  d.config.emplace("i-1", dp::mock::positions_spec("Exposure"));
  d.config.emplace("i-2", dp::mock::pnl_spec("P&L"));
  return d;
}

dp::MockStore big_store() {
  dp::MockStore store{"u1"};
  store.add_user("u1", "Ana");
  for (int i = 0; i < 200; ++i) {
    const std::string id = store.seed("u1", "Dashboard " + std::to_string(i), "", dp::Visibility::Private, doc_of(i));
    for (int v = 1; v < 20; ++v) store.seed_version(id, "u1", doc_of(i * 100 + v));
  }
  return store;
}

std::filesystem::path temp_dir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "dochost-bench-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
  return tmpl;
}

// What `write_store` costs the frame thread: the corpus copy it hands over.
void BM_WriteStoreFrameCopy(benchmark::State& state) {
  const dp::MockStore store = big_store();
  for (auto _ : state) {
    dp::Store copy = store.to_store();
    benchmark::DoNotOptimize(copy);
  }
  state.SetLabel("200 documents x 20 versions");
}
BENCHMARK(BM_WriteStoreFrameCopy)->Unit(benchmark::kMillisecond);

// The store writer thread's work per write: serialise and write the file.
void BM_WriteStoreOffThread(benchmark::State& state) {
  const dp::MockStore store = big_store();
  const auto dir = temp_dir();
  for (auto _ : state) {
    auto done = store.write(dir / "mock-store.json");
    if (!done) state.SkipWithError("write failed");
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(dir / "mock-store.json"));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WriteStoreOffThread)->Unit(benchmark::kMillisecond);

class NoBuilder : public dh::ContentBuilder {
 public:
  dh::BuiltContent build_document(std::string title, const dp::DefinitionDoc&, const dp::DashboardViewState&,
                                  const dh::ConfigHalves&) override {
    return {dashboard::DashboardEntry{std::move(title), nullptr, ++key_, true, false}, {}};
  }
  void service_data_tabs(dashboard::DashboardEntry&) override {}
  std::pair<dashboard::DashboardEntry, bool> build_unavailable(std::string_view) override {
    return {dashboard::DashboardEntry{"Unavailable", nullptr, ++key_, true, false}, true};
  }

 private:
  std::uint64_t key_ = 0;
};

// A mock host with nothing in flight: what every drain pays.
void BM_IdleOutcomePump(benchmark::State& state) {
  const auto dir = temp_dir();
  NoBuilder builder;
  dh::HostContext ctx;
  ctx.builder = &builder;
  auto env = os::Env::from_map({{"XDG_DATA_HOME", dir.string()}});
  auto host = dh::PersistHost::new_mock(env, "BENCH", ctx);
  while (!host->pending().empty()) host->pump_outcomes();
  const std::uint64_t before = g_allocations.load();
  for (auto _ : state) {
    auto arrivals = host->pump_outcomes();
    benchmark::DoNotOptimize(arrivals);
  }
  state.counters["allocs/pump"] =
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
  host.reset();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_IdleOutcomePump)->Unit(benchmark::kMicrosecond);

class Live100 : public dh::LiveDashboard {
 public:
  Live100() {
    for (std::uint64_t p = 0; p < 100; ++p) {
      std::vector<dh::PaneTab> tabs;
      for (int t = 0; t < 2; ++t) {
        const std::string inst = "i-" + std::to_string(p) + "-" + std::to_string(t);
        tabs.push_back(dh::PaneTab{"Tab " + inst, "dataview.v1", inst,
                                   dp::shared_text(json::to_text(dp::mock::positions_spec(inst))),
                                   dp::shared_text(R"({"sort":[{"field":"qty","desc":true}]})")});
      }
      panes_.emplace(p, std::make_pair(std::optional<std::size_t>(0), std::move(tabs)));
    }
  }
  std::optional<dh::LayoutNode> layout_tree() const override { return build(0, 100); }
  std::optional<std::pair<std::optional<std::size_t>, std::vector<dh::PaneTab>>> pane_tabs(
      std::uint64_t pane) const override {
    return panes_.at(pane);
  }

 private:
  static dh::LayoutNode build(std::uint64_t lo, std::uint64_t hi) {
    dh::LayoutNode n;
    if (hi - lo == 1) {
      n.pane = lo;
      return n;
    }
    const std::uint64_t mid = lo + (hi - lo) / 2;
    n.split = true;
    n.axis = (hi - lo) % 2 ? dp::Axis::H : dp::Axis::V;
    n.a = std::make_unique<dh::LayoutNode>(build(lo, mid));
    n.b = std::make_unique<dh::LayoutNode>(build(mid, hi));
    return n;
  }
  std::map<std::uint64_t, std::pair<std::optional<std::size_t>, std::vector<dh::PaneTab>>> panes_;
};

void BM_LiveViewDescribe100Panels(benchmark::State& state) {
  const bool cached = state.range(0) != 0;
  Live100 live;
  const auto tree = live.layout_tree();
  dh::ComponentCache cache;
  if (cached) benchmark::DoNotOptimize(dh::live_view::describe_tree(live, *tree, 1, &cache));
  for (auto _ : state) {
    if (!cached) cache = {};
    auto d = dh::live_view::describe_tree(live, *tree, 1, &cache);
    benchmark::DoNotOptimize(d);
  }
  state.SetLabel(cached ? "unchanged (cached parses)" : "first pass (200 parses)");
}
BENCHMARK(BM_LiveViewDescribe100Panels)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
