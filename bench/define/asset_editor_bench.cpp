// Opening a 1 MB YAML asset in the asset editor and running its frames
// until the highlighting is done: the open with its first frame, then each
// frame (tick, prepare with its 2,000-line highlighting budget, paint, text
// layer, overlay). Target: every frame under 16 ms. The counters give the
// slowest frame (wall clock, and this thread's CPU time: the machine is
// shared), the first one (open and shaping) and the open's share of it, the
// slowest after it, a frame once all is coloured and how many frames the
// colouring took; then the slowest of 120 wheel frames, a jump to the end
// and a keystroke there, then a page up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include <sys/resource.h>

#include "../support/cpu_time.hpp"
#include "explorer/asset_editor.hpp"
#include "text-engine/embedded_fonts.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"

namespace {

text_engine::FontSystem& fonts() {
  static auto* f = [] {
    auto* s = new text_engine::FontSystem();
    text_engine::load_embedded_fonts(*s);
    return s;
  }();
  return *f;
}

// A painter that takes every call and draws nothing: the editor's own cost.
class NullPaint final : public ui_paint::Paint {
 public:
  void fill_rect(ui_paint::Rect, ui_paint::Rgba) override {}
  void fill_rounded_rect(ui_paint::Rect, ui_paint::Radii, ui_paint::Rgba) override {}
  void stroke_rect(ui_paint::Rect, float, ui_paint::Rgba) override {}
  void bordered_rounded_rect(ui_paint::Rect, float, ui_paint::Radii, ui_paint::Rgba, ui_paint::Rgba) override {}
  std::pair<ui_paint::Rect, float> inset_rect(ui_paint::Rect r, float w) override { return {r, w}; }
  void text(const text_engine::Buffer&, float, float, ui_paint::Rect, ui_paint::Rgba) override {}
  void icon(std::string_view, ui_paint::Rect, ui_paint::Rect, ui_paint::Rgba) override {}
  void embed(std::uint32_t, ui_paint::Rect, void*) override {}
  void placeholder(ui_paint::PlaceholderTag, ui_paint::Rect, ui_paint::Rect) override {}
  void image(std::uint64_t, ui_paint::Rect, ui_paint::Rect, float, float) override {}
  void layer_fill_rounded_rect(ui_paint::Rect, ui_paint::Radii, ui_paint::Rgba) override {}
  void layer_bordered_rounded_rect(ui_paint::Rect, float, ui_paint::Radii, ui_paint::Rgba, ui_paint::Rgba) override {}
  void hairline(ui_paint::Rect, ui_paint::Rgba) override {}
  void stroke_polyline(std::span<const ui_paint::Point>, float, ui_paint::Rect, ui_paint::Rgba) override {}
  void fill_triangle(std::array<ui_paint::Point, 3>, std::array<ui_paint::Rgba, 3>, ui_paint::Rect) override {}
};

using bench_support::thread_cpu_ms;

// Page faults this thread has taken: each is a page of fresh memory met for
// the first time, most of what the first open of a process costs.
long thread_page_faults() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt + u.ru_majflt;
}

// About 1 MB of YAML: nested mappings, lists, comments and block scalars.
std::string yaml_megabyte() {
  std::string out;
  out.reserve(1 << 20);
  for (int i = 0; out.size() < (1u << 20); ++i) {
    out += "asset_" + std::to_string(i) + ":\n";
    out += "  title: \"Handover notes for desk " + std::to_string(i % 97) + "\"  # the desk's own\n";
    out += "  owners: [ops, risk, desk-" + std::to_string(i % 13) + "]\n";
    out += "  limits:\n    gross: 1250000.50\n    net: -30000\n    enabled: true\n";
    out += "  body: |\n    Write what changed and why.\n    Name the owner.\n";
  }
  return out;
}

void BM_OpenOneMegabyteYaml(benchmark::State& state) {
  constexpr float W = 900, H = 640;
  const std::string text = yaml_megabyte();
  const explorer::ExplorerMetrics m = explorer::ExplorerMetrics::preset(1);
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  NullPaint painter;
  double slowest_ms = 0, first_ms = 0, open_ms = 0, later_ms = 0, idle_ms = 0;
  std::int64_t frames = 0;
  double scroll_ms = 0, jump_ms = 0, type_ms = 0, page_ms = 0;
  double slowest_cpu_ms = 0, first_cpu_ms = 0;
  // The first run's opening frame meets fresh memory (the allocator grows
  // its heap for the megabyte's lines); later runs reuse what it freed.
  double cold_open_cpu_ms = -1;  // the open's share of the first run's opening frame
  double cold_open_faults = -1;  // and the pages it met fresh
  double cold_first_ms = -1, cold_first_cpu_ms = -1, warm_first_ms = 0, warm_first_cpu_ms = 0;
  {
    // The client has shaped text before an asset opens: the faces, ICU's
    // break data and the process's first calls are warm, as here.
    explorer::AssetEditor warm(m, fonts());
    warm.open("Warm", "", "a: 1\nb: [x, y]\n", 1, 2, m, fonts());
    warm.prepare(W, H, m, palette, fonts());
  }
  for (auto _ : state) {
    explorer::AssetEditor editor(m, fonts());
    double last_cpu_ms = 0;
    // One whole frame after `input`, timed (wall clock; CPU time aside).
    auto frame = [&](auto&& input) {
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = thread_cpu_ms();
      input();
      editor.tick(1.0f / 60);
      editor.prepare(W, H, m, palette, fonts());
      editor.paint(painter, W, H, m, palette);
      benchmark::DoNotOptimize(editor.text_layer(W, H, m, palette));
      editor.paint_overlay(painter, W, H, m, palette);
      last_cpu_ms = thread_cpu_ms() - c0;
      slowest_cpu_ms = std::max(slowest_cpu_ms, last_cpu_ms);
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    const double first = frame([&] {
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = thread_cpu_ms();
      const long f0 = thread_page_faults();
      editor.open("Edit Playbook \u2014 Desks", "Based on v3 \u00b7 commits as v4", text, 3, 2, m, fonts());
      open_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      if (cold_open_cpu_ms < 0) {
        cold_open_cpu_ms = thread_cpu_ms() - c0;
        cold_open_faults = double(thread_page_faults() - f0);
      }
    });
    first_ms = std::max(first_ms, first);
    first_cpu_ms = std::max(first_cpu_ms, last_cpu_ms);
    if (cold_first_ms < 0) {
      cold_first_ms = first;
      cold_first_cpu_ms = last_cpu_ms;
    } else {
      warm_first_ms = first;
      warm_first_cpu_ms = last_cpu_ms;
    }
    frames = 1;
    while (editor.text_busy() && frames < 10'000) {
      later_ms = std::max(later_ms, frame([] {}));
      ++frames;
    }
    slowest_ms = std::max({slowest_ms, first_ms, later_ms});
    // A frame once everything is coloured: what an idle open editor costs.
    idle_ms = frame([] {});
    // Reading on: wheel steps of three lines, each frame shaping the lines
    // that scroll into view; then a jump to the end and a keystroke there.
    scroll_ms = 0;
    for (int i = 0; i < 120; ++i) scroll_ms = std::max(scroll_ms, frame([&] { editor.wheel(W / 2, H / 2, 120); }));
    jump_ms = frame([&] { editor.motion(text::EditorMotion::BufferEnd, false, fonts()); });
    type_ms = frame([&] { editor.insert_text("x", fonts()); });
    page_ms = frame([&] { editor.motion(text::EditorMotion::PageUp, false, fonts()); });
    slowest_ms = std::max({slowest_ms, idle_ms, scroll_ms, jump_ms, type_ms, page_ms});
  }
  state.counters["slowest_frame_ms"] = slowest_ms;
  state.counters["slowest_frame_cpu_ms"] = slowest_cpu_ms;
  state.counters["first_frame_cpu_ms"] = first_cpu_ms;
  state.counters["first_frame_ms"] = first_ms;  // the slowest of the runs
  state.counters["first_frame_cold_ms"] = cold_first_ms;
  state.counters["first_frame_cold_cpu_ms"] = cold_first_cpu_ms;
  state.counters["open_cold_cpu_ms"] = cold_open_cpu_ms;
  state.counters["open_cold_page_faults"] = cold_open_faults;
  state.counters["first_frame_warm_ms"] = warm_first_ms;  // the last run's
  state.counters["first_frame_warm_cpu_ms"] = warm_first_cpu_ms;
  state.counters["open_ms"] = open_ms;            // the last run's
  state.counters["slowest_later_frame_ms"] = later_ms;
  state.counters["coloured_frame_ms"] = idle_ms;
  state.counters["slowest_scroll_frame_ms"] = scroll_ms;
  state.counters["jump_to_end_frame_ms"] = jump_ms;
  state.counters["keystroke_frame_ms"] = type_ms;
  state.counters["page_up_frame_ms"] = page_ms;
  state.counters["frames_to_colour"] = double(frames);
  state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_OpenOneMegabyteYaml)->Unit(benchmark::kMillisecond)->Iterations(3);

// The text engine's share of the open: a megabyte split into lines, then
// the first lazy shape (the view's lines laid out, the rest estimated).
void BM_BufferOneMegabyte(benchmark::State& state) {
  const std::string text = yaml_megabyte();
  double split_ms = 0, shape_ms = 0;
  for (auto _ : state) {
    text_engine::Buffer b(text_engine::Metrics{13, 18});
    b.set_shape_window(std::pair{-600.f, 600.f});
    const double c0 = thread_cpu_ms();
    b.set_text(text, text_engine::Attrs{.family = text_engine::Family::monospace()});
    const double c1 = thread_cpu_ms();
    b.shape(fonts());
    const double c2 = thread_cpu_ms();
    split_ms = c1 - c0;
    shape_ms = c2 - c1;
    benchmark::DoNotOptimize(b.layout_runs().data());
  }
  state.counters["set_text_cpu_ms"] = split_ms;
  state.counters["first_shape_cpu_ms"] = shape_ms;
}
BENCHMARK(BM_BufferOneMegabyte)->Unit(benchmark::kMillisecond)->Iterations(5);



}  // namespace

BENCHMARK_MAIN();
