// The application's small per-event and per-minute work: keyboard map
// lookups, next-fire labels, the clock line's minute step, and one frame of
// the settings window (layout and paint into a recording painter; target
// under 1 ms CPU).
#include <benchmark/benchmark.h>

#include "tavrin-client/clocks.hpp"
#include "tavrin-client/keymaps.hpp"
#include "tavrin-client/settings_window.hpp"
#include "text-engine/embedded_fonts.hpp"
#include "text-engine/font_system.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/theme.hpp"

namespace {

using namespace tavrin_client;

void BM_KeyboardMaps(benchmark::State& state) {
  const KeyPress keys[] = {
      {NamedKey::None, "z", std::nullopt, true, true}, {NamedKey::ArrowLeft, "", std::nullopt, true, false},
      {NamedKey::None, "q", std::string("q"), false, false}, {NamedKey::Escape, "", std::nullopt, false, false}};
  const ClipboardRead none = [] { return std::optional<std::string>(); };
  for (auto _ : state) {
    for (const KeyPress& k : keys) {
      benchmark::DoNotOptimize(editor_key_command(k, none));
      benchmark::DoNotOptimize(text_field::key_action(k));
      benchmark::DoNotOptimize(named_key_action(k));
      benchmark::DoNotOptimize(hotkey_filter(k));
    }
  }
  state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_KeyboardMaps);

void BM_NextFireLabel(benchmark::State& state) {
  const TimeZone zone = zone_by_name("Europe/London");
  const std::int64_t now = 1'786'000'000'000;
  std::int64_t at = now;
  for (auto _ : state) {
    at += 3'600'000;
    if (at > now + 20 * 86'400'000LL) at = now;
    benchmark::DoNotOptimize(next_fire_label(at, now, zone));
  }
}
BENCHMARK(BM_NextFireLabel);

void BM_ClockStep(benchmark::State& state) {
  const MarketClocks clocks = MarketClocks::make();
  std::int64_t t = 1'786'000'000;
  for (auto _ : state) {
    t += 60;
    benchmark::DoNotOptimize(clocks.labels(t, 0));
  }
}
BENCHMARK(BM_ClockStep);

void BM_SettingsWindowFrame(benchmark::State& state) {
  text_engine::FontSystem fonts;
  text_engine::load_embedded_fonts(fonts);
  const ui_icons::IconSet icons = ui_icons::IconSet::build();
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  ModalHost host({2026, 8, 5});
  settings_window::open(host, 0, 1, 0, false);
  host.settings.frame.fade = 1;
  const ui_paint::Rect window{0, 0, 1600, 900};
  render_core::Mesh mesh;
  ui_paint::DrawLists lists;
  float x = 700;
  for (auto _ : state) {
    mesh.clear();
    lists.clear();
    x = x > 900 ? 700 : x + 7;  // the pointer moves over the rows
    host.settings.pointer_move(window, x, 420);
    ui_paint::UiPainter painter(mesh, lists, icons, window, ui_paint::Rgba{0, 0, 0, 0}, 1.0f);
    host.settings.paint(painter, window, palette, fonts);
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
}
BENCHMARK(BM_SettingsWindowFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
