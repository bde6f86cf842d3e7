// One window frame through the inline executor on the GL back end: record
// the stage and its rect shapes into the 4x MSAA target, resolve into the
// surface frame, present. Run under Xvfb (llvmpipe); vsync is off so the
// figure is the frame's own cost, not the display period.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/render/bench_render
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "bench_window.hpp"
#include "dashboard-gfx/exec.hpp"
#include "dashboard-gfx/stage.hpp"

namespace {

void frame(benchmark::State& state, std::uint32_t w, std::uint32_t h, bool readback) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  SDL_Window* sdl = SDL_CreateWindow("bench", 0, 0, static_cast<int>(w), static_cast<int>(h), SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  SDL_PumpEvents();
  auto window = std::make_shared<render_bench::BenchWindow>(sdl);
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

// ---- The render thread ------------------------------------------------------
//
// The threaded executor (the default arm) with vsync on, so the emulated
// FIFO paces presents as a display would: what publishing costs the frame
// thread, how long a published frame takes to reach its present on either
// arm, how much CPU an unchanged window burns, and the pacing of a window
// that publishes a new frame after every present.

struct Session {
  SDL_Window* sdl = nullptr;
  std::shared_ptr<render_bench::BenchWindow> window;
  std::optional<dashboard_gfx::ExecutorHandle> handle;
  dashboard_gfx::SceneContent scene;
  std::uint64_t generation = 0;

  bool open(std::uint32_t w, std::uint32_t h, bool inline_arm, bool vsync) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    sdl = SDL_CreateWindow("bench", 0, 0, int(w), int(h), SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_PumpEvents();
    window = std::make_shared<render_bench::BenchWindow>(sdl);
    if (inline_arm)
      setenv("DASH_RENDER_INLINE", "1", 1);
    else
      unsetenv("DASH_RENDER_INLINE");
    handle.emplace(dashboard_gfx::ExecutorHandle::spawn({{1, window}}, dashboard_gfx::RenderConfig{.vsync = vsync},
                                                        dashboard_gfx::FontBundle{}, nullptr));
    scene = dashboard_gfx::stage_scene(w, h, 1.0f);
    return true;
  }
  void publish(std::uint32_t w, std::uint32_t h) {
    dashboard_gfx::ViewerFrame f;
    f.generation = ++generation;
    f.width = w;
    f.height = h;
    f.scene = scene;
    handle->publish(1, std::move(f));
  }
  // Waits for the next Presented notice (5 s at most); its process-clock
  // time after the frame, or NaN.
  double wait_presented() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      for (const auto& [id, n] : handle->take_notices())
        if (const auto* p = std::get_if<dashboard_gfx::notice::Presented>(&n)) return p->after_ms;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return std::nan("");
  }
  ~Session() {
    if (handle) handle->shutdown();
    handle.reset();
    if (sdl) SDL_DestroyWindow(sdl);
    SDL_Quit();
  }
};

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * double(v.size() - 1) + 0.5))];
}

// The frame thread's cost of one publish (the threaded arm never waits for
// the GPU): each iteration times only the publish call.
void BM_PublishThreaded1600x900(benchmark::State& state) {
  Session s;
  if (!s.open(1600, 900, false, true)) return state.SkipWithError("no display (run under xvfb-run)");
  std::vector<double> us;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    s.publish(1600, 900);
    const auto t1 = std::chrono::steady_clock::now();
    const double d = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(d);
    us.push_back(d * 1e6);
    s.wait_presented();
  }
  state.counters["publish_median_us"] = percentile(us, 0.5);
  state.counters["publish_max_us"] = us.empty() ? 0 : *std::max_element(us.begin(), us.end());
}
BENCHMARK(BM_PublishThreaded1600x900)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// From the publish call to the Presented notice (report only).
void frame_to_present(benchmark::State& state, bool inline_arm) {
  Session s;
  if (!s.open(1600, 900, inline_arm, false)) return state.SkipWithError("no display (run under xvfb-run)");
  for (auto _ : state) {
    s.publish(1600, 900);
    if (std::isnan(s.wait_presented())) state.SkipWithError("a frame was not presented");
  }
}
void BM_FrameToPresentThreaded1600x900(benchmark::State& s) { frame_to_present(s, false); }
void BM_FrameToPresentInline1600x900(benchmark::State& s) { frame_to_present(s, true); }
BENCHMARK(BM_FrameToPresentThreaded1600x900)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);
BENCHMARK(BM_FrameToPresentInline1600x900)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// An unchanged window for 10 s: the frame thread and the render thread both
// asleep (no busy loop under the emulated FIFO).
void BM_IdleCpu10s(benchmark::State& state) {
  Session s;
  if (!s.open(1600, 900, false, true)) return state.SkipWithError("no display (run under xvfb-run)");
  s.publish(1600, 900);
  s.wait_presented();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (auto _ : state) {
    const double c0 = cpu_seconds();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    state.counters["cpu_ms_per_10s"] = (cpu_seconds() - c0) * 1000.0;
  }
}
BENCHMARK(BM_IdleCpu10s)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// A window that publishes a new frame after every present, 300 frames at the
// emulated 60 Hz: intervals between presents, and how many were late
// (over 1.5 periods) or lost (over 2.5).
void BM_AnimatingWindowPacing(benchmark::State& state) {
  Session s;
  if (!s.open(1600, 900, false, true)) return state.SkipWithError("no display (run under xvfb-run)");
  for (auto _ : state) {
    std::vector<double> presents;
    s.publish(1600, 900);
    for (int i = 0; i < 300; ++i) {
      const double t = s.wait_presented();
      if (std::isnan(t)) return state.SkipWithError("a frame was not presented");
      presents.push_back(t);
      s.publish(1600, 900);
    }
    s.wait_presented();
    std::vector<double> intervals;
    for (std::size_t i = 1; i < presents.size(); ++i) intervals.push_back(presents[i] - presents[i - 1]);
    const double period = 1000.0 / 60.0;
    double late = 0, lost = 0;
    for (double iv : intervals) {
      if (iv > 2.5 * period) ++lost;
      else if (iv > 1.5 * period) ++late;
    }
    state.counters["interval_median_ms"] = percentile(intervals, 0.5);
    state.counters["interval_p95_ms"] = percentile(intervals, 0.95);
    state.counters["interval_max_ms"] = *std::max_element(intervals.begin(), intervals.end());
    state.counters["late"] = late;
    state.counters["lost"] = lost;
  }
}
BENCHMARK(BM_AnimatingWindowPacing)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
