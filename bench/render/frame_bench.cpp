// One window frame through the inline executor on the GL back end: record
// the stage and its rect shapes into the 4x MSAA target, resolve into the
// surface frame, present. Run under Xvfb (llvmpipe); vsync is off so the
// figure is the frame's own cost, not the display period.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/render/bench_render
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "dashboard-gfx/exec.hpp"
#include "dashboard-gfx/stage.hpp"

namespace {

class SdlWindow final : public ui_shell_gfx::SurfaceWindow {
 public:
  explicit SdlWindow(SDL_Window* w) : w_(w) {}
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override {
    int a = 0, b = 0;
    SDL_GL_GetDrawableSize(w_, &a, &b);
    return {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)};
  }
  gpu::SurfaceSource surface_source() const override { return {w_}; }
  void pre_present_notify() override {}

 private:
  SDL_Window* w_;
};

void frame(benchmark::State& state, std::uint32_t w, std::uint32_t h, bool readback) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  SDL_Window* sdl = SDL_CreateWindow("bench", 0, 0, static_cast<int>(w), static_cast<int>(h), SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  SDL_PumpEvents();
  auto window = std::make_shared<SdlWindow>(sdl);
  {
    setenv("DASH_RENDER_INLINE", "1", 1);
    std::fflush(stderr);
    dashboard_gfx::ExecutorHandle handle = dashboard_gfx::ExecutorHandle::spawn(
        {{1, window}}, dashboard_gfx::RenderConfig{.vsync = false}, dashboard_gfx::FontBundle{}, nullptr);
    auto scene = dashboard_gfx::stage_scene(w, h, 1.0f);
    std::uint64_t generation = 0;
    std::size_t presented = 0;
    double record_ms = 0, acquire_ms = 0, total_ms = 0, submit_ms = 0, present_ms = 0;
    auto& host = static_cast<dashboard_gfx::InlineExecutor*>(handle.executor_for_tests())->host();
    host.trace_timings = true;
    auto span_ms = [](const dashboard_gfx::Span& s) {
      return s ? std::chrono::duration<double, std::milli>(s->second - s->first).count() : 0.0;
    };
    for (auto _ : state) {
      if (readback) handle.send(dashboard_gfx::command::GoldenReadback{1});
      dashboard_gfx::ViewerFrame f;
      f.generation = ++generation;
      f.width = w;
      f.height = h;
      f.scene = scene;
      handle.publish(1, std::move(f));
      submit_ms += span_ms(host.timings.submit);
      present_ms += span_ms(host.timings.present);
      for (const auto& [id, n] : handle.take_notices()) {
        if (std::holds_alternative<dashboard_gfx::notice::Presented>(n)) ++presented;
        if (const auto* t = std::get_if<dashboard_gfx::notice::Timing>(&n)) {
          record_ms += t->block.record_ms;
          acquire_ms += t->block.acquire_ms;
          total_ms += t->block.total_ms;
        }
      }
    }
    if (presented != static_cast<std::size_t>(state.iterations())) state.SkipWithError("a frame was not presented");
    state.counters["vertices"] = static_cast<double>(scene.shapes->size());
    // The host's own split of a frame: recording, the late acquire, and
    // recording through present.
    const double n = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["record_ms"] = record_ms / n;
    state.counters["acquire_ms"] = acquire_ms / n;
    state.counters["host_total_ms"] = total_ms / n;
    state.counters["submit_ms"] = submit_ms / n;    // replaying the recorded passes on GL
    state.counters["present_ms"] = present_ms / n;  // the y-flip blit and the swap
    handle.shutdown();
  }
  SDL_DestroyWindow(sdl);
  SDL_Quit();
}

void BM_Frame1600x900(benchmark::State& s) { frame(s, 1600, 900, false); }
void BM_Frame1600x900Readback(benchmark::State& s) { frame(s, 1600, 900, true); }

BENCHMARK(BM_Frame1600x900)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Frame1600x900Readback)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
