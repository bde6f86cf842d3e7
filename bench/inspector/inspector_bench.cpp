// The event inspector's heavy asks: a 1 MB data document resolved to a
// built view on the worker pool (with the frame thread's adopt timed on its
// own: it must stay under 1 ms), the first show of a 1 MB and a 10 MB
// payload in a fresh window (the longest frame-thread step), and the changes
// of two 10,000-row fires.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "inspector-window/inspector_window.hpp"
#include "payloads.hpp"
#include "tavrin-dataview/feed_document.hpp"
#include "tavrin-dataview/rows.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/null_paint.hpp"
#include "ui-paint/paint.hpp"
#include "ui-shell/worker.hpp"

namespace {

using namespace inspector_window;
using bench_inspector::document;

std::string megabyte_document() {
  std::size_t rows = 20000;
  std::string d = document(rows, 0);
  while (d.size() < (1u << 20)) d = document(rows += 2000, 0);
  return d;
}

void BM_ResolveOneMegabyteOnThePool(benchmark::State& state) {
  auto& fonts = test_fonts();
  const auto payload = std::make_shared<const std::string>(megabyte_document());
  ui_shell::WorkerPool pool = ui_shell::WorkerPool::create(2, "bench-inspector", [] {});
  InspectorWindow window(fonts, [] { return WindowLook{}; });
  window.with_pool(pool);
  // The first view makes the window's pane, once per window: not timed.
  window.inspect_event(ResolveAsk{hub::EventHeader{}, payload}, fonts);
  while (window.busy()) {
    window.on_due(fonts);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  double adopt_us_max = 0, adopt_us_sum = 0;
  std::uint64_t n = 0;
  for (auto _ : state) {
    window.inspect_event(ResolveAsk{hub::EventHeader{}, payload}, fonts);
    while (window.busy()) {
      const auto t0 = std::chrono::steady_clock::now();
      const bool adopted = window.on_due(fonts);
      const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
      if (adopted) {
        adopt_us_max = std::max(adopt_us_max, us);
        adopt_us_sum += us;
        ++n;
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
  }
  state.counters["payload_bytes"] = static_cast<double>(payload->size());
  state.counters["adopt_us_mean"] = n ? adopt_us_sum / static_cast<double>(n) : 0;
  state.counters["adopt_us_max"] = adopt_us_max;
}
BENCHMARK(BM_ResolveOneMegabyteOnThePool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// A painter that draws nothing: the frame's paint walk is timed, not a GPU.
using ui_paint_testing::NullPaint;

// The first show of a payload in a fresh window, the way the application
// drives it: the ask, then frames of on_due, layout, animate, prepare and
// paint until the result is adopted and the payload tabs have settled. Every
// frame-thread step (paint included, over a painter that draws nothing) is
// timed on its own; the longest is the figure (it must
// stay under one 16 ms frame for any payload up to 10 MB).
void BM_FirstShowLongestFrameStep(benchmark::State& state) {
  auto& fonts = test_fonts();
  // Kind 0: a data document (the Data tab); 1: JSON but no document (the
  // Tree tab's parse and layout); 2: text that is no JSON (Raw only).
  const auto payload = std::make_shared<const std::string>(
      bench_inspector::payload_of(std::size_t(state.range(0)), static_cast<int>(state.range(1))));
  ui_shell::WorkerPool pool = ui_shell::WorkerPool::create(2, "bench-inspector", [] {});
  double longest_ms = 0, ask_ms = 0;
  const char* longest_step = "none";
  NullPaint painter;
  std::uint64_t frames = 0, loading_frames = 0;
  auto timed = [&](const char* name, auto&& step) {
    const auto t0 = std::chrono::steady_clock::now();
    step();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (ms > longest_ms) {
      longest_ms = ms;
      longest_step = name;
    }
    return ms;
  };
  for (auto _ : state) {
    auto window = std::make_unique<InspectorWindow>(fonts, [] { return WindowLook{}; });
    window->with_pool(pool);
    ask_ms = std::max(ask_ms, timed("inspect_event", [&] {
                        window->inspect_event(ResolveAsk{hub::EventHeader{}, payload}, fonts);
                      }));
    int settled = 0;
    while (settled < 20) {
      timed("on_due", [&] { window->on_due(fonts); });
      timed("layout", [&] { window->layout(Rect{0, 0, 1280, 800}); });
      timed("animate", [&] { window->animate(1.f / 60, fonts); });
      timed("prepare", [&] { window->prepare(fonts, 1); });
      timed("paint", [&] {
        window->paint(painter, fonts);
        window->paint_overlay(painter, fonts);
      });
      ++frames;
      if (window->busy()) ++loading_frames;
      settled = window->in_flight() ? 0 : settled + 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Released off the clock: the window's own teardown is no show step.
    window.reset();
  }
  state.counters["payload_bytes"] = static_cast<double>(payload->size());
  state.counters["longest_step_ms"] = longest_ms;
  state.counters["ask_ms"] = ask_ms;
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["loading_frames"] = static_cast<double>(loading_frames);
  state.SetLabel(std::string("longest: ") + longest_step);
}
BENCHMARK(BM_FirstShowLongestFrameStep)
    ->ArgsProduct({{1, 10}, {0, 1, 2}})
    ->ArgNames({"MB", "kind"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

wire::FeedFire fire(const std::string& text, std::string id, std::uint64_t at) {
  auto doc = tavrin_dataview::wire::decode_document(text);
  wire::FeedFire f;
  f.document = std::make_shared<const wire::FeedDocument>(wire::FeedDocument{std::move(doc->rows)});
  f.spec = std::move(doc->spec);
  f.id = std::move(id);
  f.fired_at = at;
  return f;
}

void BM_ChangesOfTwoTenThousandRowFires(benchmark::State& state) {
  const wire::FeedFire before = fire(document(10000, 0), "fire-1", 1000);
  const wire::FeedFire after = fire(document(10000, 250), "fire-2", 5000);
  std::size_t changed = 0;
  for (auto _ : state) {
    ChangesAsk ask;
    ask.name = "Desk positions";
    ask.fires.fires = std::make_unique<std::pair<wire::FeedFire, wire::FeedFire>>(before, after);
    InspectorResult r = compute_changes(1, std::move(ask), false, base::system_time_zone());
    changed = r.build ? r.build->leaf_count : 0;
    benchmark::DoNotOptimize(r);
  }
  state.counters["change_lines"] = static_cast<double>(changed);
}
BENCHMARK(BM_ChangesOfTwoTenThousandRowFires)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
