// The Define section's two frame-thread costs.
//
// BM_PrepareAndAdopt5000: a live world of 5,000 nodes arrives; the pump
// submits its preparation to the pool and a later pump adopts it. Only the
// two pumps are timed (the frame thread's share); the wait for the worker
// is not. Target: under 1 ms in all. Wall time and this thread's CPU time
// are both given (the machine is shared).
//
// BM_IdleDefineFrame: the Studio showing Define over the mock catalogue,
// settled; a frame is the deck's `tick` and `needs_paint`. Targets: no
// allocation, needs_paint false.
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <thread>

#include "cpu_time.hpp"
#include "idle_frames.hpp"
#include "asset-slot/explorer_port.hpp"
#include "asset-slot/slot.hpp"
#include "explorer-core/config.hpp"
#include "studio/define_section.hpp"
#include "studio/job_submitters.hpp"
#include "studio/studio.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/paint.hpp"
#include "wire-slot/wire_slot.hpp"

namespace {

using explorer_core::Graph;

// A live arm that hands out one queued world at a time.
struct WorldPort final : asset_slot::ExplorerPort {
  std::deque<Graph> worlds;
  void ingest(machine_shell::SessionItem) override {}
  void kick() override {}
  void schedule_pump() override {}
  std::optional<std::int64_t> next_due() const override { return std::nullopt; }
  bool is_busy() const override { return false; }
  bool woken() const override { return false; }
  machine_shell::RequestId history(std::string) override { return 0; }
  machine_shell::RequestId request(std::string, std::optional<std::uint32_t>) override { return 0; }
  machine_shell::RequestId save(std::string, std::uint64_t, std::string) override { return 0; }
  std::vector<tavrin_explorer::ExplorerAnswer> take_answers() override { return {}; }
  std::optional<std::string> take_notice() override { return std::nullopt; }
  std::optional<Graph> take_outcome() override {
    if (worlds.empty()) return std::nullopt;
    Graph g = std::move(worlds.front());
    worlds.pop_front();
    return g;
  }
  std::optional<std::string> take_world_failure() override { return std::nullopt; }
  bool serves_node(std::string_view) override { return false; }
  std::optional<std::string> node_of_asset(std::int64_t) override { return std::nullopt; }
  std::optional<tavrin_explorer::NodeRef> node_ref(std::string_view) override { return std::nullopt; }
  std::optional<tavrin_explorer::ToolDetails> tool_details(std::string_view) override { return std::nullopt; }
  std::vector<std::string> missing_parts() override { return {}; }
};

// This thread's CPU time in seconds: the pumps' own work.
double thread_cpu_s() { return bench_support::thread_cpu_ms() / 1e3; }

// 5,000 nodes over the ten kinds in 50 folders; each references the next
// two (a kind the neighbourhood does not follow transitively), so every
// node has a small neighbourhood.
Graph big_world() {
  using namespace explorer_core;
  constexpr std::size_t kNodes = 5000;
  std::vector<AssetNode> nodes;
  std::vector<AssetEdge> edges;
  nodes.reserve(kNodes);
  for (std::size_t i = 0; i < kNodes; ++i) {
    const std::string id = "lib/" + std::to_string(i);
    nodes.push_back(make_entry(id, "Asset " + std::to_string(i), "a benchmark asset", KindId{i % 10},
                               "Library/F" + std::to_string(i % 50), std::nullopt, std::nullopt));
    for (std::size_t j = 1; j <= 2; ++j) {
      edges.push_back({id, "lib/" + std::to_string((i + j) % kNodes), edge::kReferences});
    }
  }
  return Graph::build(std::move(nodes), std::move(edges));
}

void BM_PrepareAndAdopt5000(benchmark::State& state) {
  auto pool = ui_shell::WorkerPool::create(2, "bench-define", [] {});
  auto port = std::make_shared<WorldPort>();
  auto slot = std::make_shared<asset_slot::AssetSlot>(
      asset_slot::AssetArm{std::shared_ptr<asset_slot::ExplorerPort>(port)}, asset_slot::TitleIndex::from_catalogue());
  studio::DefineSection d(slot, pool, studio::make_outbox(), test_fonts());
  // The lanes the Studio gives the explorer, so that navigator rows and
  // card layouts are derived on the pool as in the client.
  const std::uint64_t n = studio::next_lane_number();
  d.explorer.set_nav_jobs(pool, studio::nav_lane(n));
  d.explorer.set_canvas_jobs(pool, studio::canvas_lane(n));
  d.start();
  d.explorer.layout({0, 0, 1600, 852});
  const Graph world = big_world();
  double worst = 0, submit = 0, adopt = 0, cpu = 0, worst_cpu = 0;
  for (auto _ : state) {
    port->worlds.push_back(world);
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = thread_cpu_s();
    d.pump();  // submits
    double frame_cpu = thread_cpu_s() - c0;
    const double sent = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double frame = sent;
    while (d.job_pending()) {
      // The worker derives meanwhile; each frame-thread pump is timed.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      const auto t1 = std::chrono::steady_clock::now();
      const double c1 = thread_cpu_s();
      d.pump();
      frame_cpu += thread_cpu_s() - c1;
      frame += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    }
    cpu += frame_cpu;
    worst_cpu = std::max(worst_cpu, frame_cpu);
    worst = std::max(worst, frame);
    submit += sent;
    adopt += frame - sent;
    state.SetIterationTime(frame);
  }
  const double runs = double(std::max<std::int64_t>(state.iterations(), 1));
  state.counters["nodes"] = double(d.explorer.graph.nodes.size());
  state.counters["adoptions"] = double(d.adoptions());
  state.counters["worst_ms"] = worst * 1000;
  state.counters["submit_ms"] = submit * 1000 / runs;
  state.counters["adopt_ms"] = adopt * 1000 / runs;
  state.counters["cpu_ms"] = cpu * 1000 / runs;
  state.counters["worst_cpu_ms"] = worst_cpu * 1000;
}
BENCHMARK(BM_PrepareAndAdopt5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

struct IdleStudio {
  studio::Studio body{[] { return ui_paint::Theme::light(); },
                      [] { return studio::LookCell{1, 0, 0, 0}; },
                      wire_slot::WireSlot::start_mock(),
                      studio::make_outbox(),
                      studio::make_inbox(),
                      hub_slot::make_directory_cell(),
                      test_fonts(),
                      nullptr,
                      nullptr,
                      std::nullopt,
                      asset_slot::AssetSlot::new_mock()};

  void paint() {
    static const ui_icons::IconSet icons = ui_icons::IconSet::build();
    ui_paint::Mesh mesh;
    ui_paint::DrawLists lists;
    ui_paint::UiPainter p(mesh, lists, icons, {0, 0, 1600, 900}, {}, 1);
    body.paint(p, {0, 48, 1600, 852}, 1, test_fonts());
  }

  IdleStudio() {
    body.set_bounds(1600, 852, {48, 28, 16, 22, 120}, test_fonts());
    body.define().explorer.focus("system/role/orchestrator");
    // Settle: frames until nothing animates, is owed or is asked.
    for (int i = 0; i < 900; ++i) {
      body.define().slot()->pump(1789257600000);
      const bool more = body.tick(1.0f / 60);
      if (body.needs_paint()) paint();
      if (!more && !body.needs_paint() && !body.define().slot()->has_work()) break;
    }
  }
};

void BM_IdleDefineFrame(benchmark::State& state) {
  IdleStudio s;
  bench_support::idle_frames(state, s.body);
}
BENCHMARK(BM_IdleDefineFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
