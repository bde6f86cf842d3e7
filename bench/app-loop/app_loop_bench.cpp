// The frame loop's own work for an idle root window: a viewer that reports
// no change and hands back the same 50-card scene, so every frame snapshots
// the scene, finds the description unchanged and builds no packet. Reports
// "allocs" per frame (frame and tail): an idle window allocates nothing.
//
//   build-*/bench/app-loop/bench_app_loop
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "alloc_count.hpp"
#include "app-loop/app_loop.hpp"
#include "app-loop/executor_adapter.hpp"
#include "gpu/noop.hpp"

namespace {

namespace ds = dashboard_scene;
namespace gfx = dashboard_gfx;
namespace ui = ui_shell;

class QuietWindow final : public ui_shell_gfx::SurfaceWindow {
 public:
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override { return {1600, 900}; }
  gpu::SurfaceSource surface_source() const override { return {const_cast<QuietWindow*>(this)}; }
  void pre_present_notify() override {}
};

// A settled viewer of 50 cards with its layers, previews, texts and
// overlay values: the scene an idle main window records every frame.
std::shared_ptr<const ds::Scene> idle_scene() {
  auto body = [] {
    ds::DrawList l;
    l.base_vertices.resize(16);
    return ds::Body::make(std::move(l));
  };
  ds::CardsScene c;
  for (int i = 0; i < 50; ++i) {
    ds::SceneCard card;
    card.key = 1000 + i;
    card.layer0 = body();
    card.layer1 = body();
    c.cards.push_back(std::move(card));
    c.channels.transition.poses.push_back({});
  }
  for (std::uint8_t kind = 0; kind < 10; ++kind) c.tagged.push_back({kind, body()});
  for (int i = 0; i < 8; ++i) c.keyed.push_back({body(), std::uint64_t(2000 + i), {800, 480}});
  for (int i = 0; i < 6; ++i)
    c.text_items.push_back({"a text item long enough to live on the heap " + std::to_string(i), {}, 12, 0});
  c.preview_items.resize(8);
  c.extra_rects.resize(4);
  c.flat_body = body();
  return std::make_shared<const ds::Scene>(ds::Scene{std::move(c), {}});
}

class IdleViewer final : public app_loop::RootViewer {
 public:
  std::shared_ptr<const ds::Scene> scene = idle_scene();
  bool update(float, float, float, float) override { return false; }
  bool land_cuts() override { return false; }
  std::shared_ptr<const ds::Scene> record(ui::WindowId, std::uint32_t, std::uint32_t, float) override { return scene; }
  bool content_owed() override { return false; }
  bool dashboard_open() const override { return false; }
  std::size_t dashboards() const override { return 50; }
};

struct IdleHooks final : app_loop::FrameHooks {
  using FrameHooks::FrameHooks;
  IdleViewer viewer;
  app_loop::RootViewer* root_viewer(ui::App&, ui::RootWindow&) override { return &viewer; }
};

void BM_IdleRootFrame(benchmark::State& state) {
  constexpr ui::WindowId kMain = 11;
  auto window = std::make_shared<QuietWindow>();
  gfx::WindowList windows{{kMain, window}};
  auto host = gfx::RenderHost::boot(windows, {}, {}, gpu::Instance::create_noop(std::make_shared<gpu::noop::Hooks>()));
  auto handle = std::make_shared<gfx::ExecutorHandle>(std::make_unique<gfx::InlineExecutor>(std::move(host), windows));
  auto adapter = std::make_shared<app_loop::ExecutorAdapter>(handle);
  ui::App app;
  app.hooks = std::make_unique<IdleHooks>(handle, nullptr);
  app.init = std::make_unique<ui::AppInit>();
  app.init->executor = adapter;
  ui::RootWindow root;
  root.window_id = kMain;
  app.roots.push_back(std::move(root));
  std::uint64_t packets = 0;
  auto frame = [&] {
    ui::WindowFrame f = app.hook().window_frame(app, {kMain, {1600, 900}, 1.0f, 1.0f / 60});
    const bool built = f.packet != nullptr;
    if (built) {
      ++packets;
      adapter->publish(kMain, std::move(f.packet));
      for (auto& [w, n] : adapter->take_notices()) app.hook().handle_render_event(app, w, n);
    }
    app.hook().frame_tail(app, kMain, built ? 2 : 0);
  };
  for (int i = 0; i < 8; ++i) frame();  // the first frames build and present
  packets = 0;
  const std::uint64_t before = bench_support::allocations();
  for (auto _ : state) frame();
  state.counters["allocs"] = benchmark::Counter(double(bench_support::allocations() - before), benchmark::Counter::kAvgIterations);
  state.counters["packets"] = double(packets);
}
BENCHMARK(BM_IdleRootFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
