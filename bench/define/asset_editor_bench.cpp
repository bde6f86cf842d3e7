// Opening a 1 MB YAML asset in the asset editor and running its frames
// until the highlighting is done: the open with its first frame, then each
// frame (tick, prepare with its 2,000-line highlighting budget, paint, text
// layer, overlay). Target: every frame under 16 ms; the counters give the
// slowest frame, the first one (open and shaping), the slowest after it, a
// frame once all is coloured, and how many frames the colouring took.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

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
  double slowest_ms = 0, first_ms = 0, later_ms = 0, idle_ms = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    explorer::AssetEditor editor(m, fonts());
    bool first = true;
    frames = 0;
    do {
      const auto t0 = std::chrono::steady_clock::now();
      if (first) editor.open("Edit Playbook \u2014 Desks", "Based on v3 \u00b7 commits as v4", text, 3, 2, m, fonts());
      editor.tick(1.0f / 60);
      editor.prepare(W, H, m, palette, fonts());
      editor.paint(painter, W, H, m, palette);
      benchmark::DoNotOptimize(editor.text_layer(W, H, m, palette));
      editor.paint_overlay(painter, W, H, m, palette);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      if (first) first_ms = ms;
      if (!first) later_ms = std::max(later_ms, ms);
      slowest_ms = std::max(slowest_ms, ms);
      first = false;
      ++frames;
    } while (editor.text_busy() && frames < 10'000);
    // A frame once everything is coloured: what an idle open editor costs.
    const auto t0 = std::chrono::steady_clock::now();
    editor.tick(1.0f / 60);
    editor.prepare(W, H, m, palette, fonts());
    editor.paint(painter, W, H, m, palette);
    editor.paint_overlay(painter, W, H, m, palette);
    idle_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["slowest_frame_ms"] = slowest_ms;
  state.counters["first_frame_ms"] = first_ms;
  state.counters["slowest_later_frame_ms"] = later_ms;
  state.counters["coloured_frame_ms"] = idle_ms;
  state.counters["frames_to_colour"] = double(frames);
  state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_OpenOneMegabyteYaml)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
