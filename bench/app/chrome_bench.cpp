// The viewer's chrome recorded as the frame thread records it every frame
// (rail with the launcher's entries, mark and wordmark, avatar, footer,
// caption buttons, clocks and the connection word), into the chrome and cap
// layers: a still frame, and one whose hovered rail entry moves every frame
// (each frame then publishes a changed chrome list). Counters: the chrome
// list's vertices and allocations per frame.
#include <benchmark/benchmark.h>

#include "alloc_count.hpp"
#include "dashboard/viewer.hpp"
#include "docking/pane.hpp"
#include "tavrin-client/deck_host.hpp"
#include "text-engine/embedded_fonts.hpp"
#include "text-engine/font_system.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/theme.hpp"

namespace {

void BM_ChromePaintFrame(benchmark::State& state) {
  const bool moving_hover = state.range(0) != 0;
  text_engine::FontSystem fonts;
  text_engine::load_embedded_fonts(fonts);
  const ui_icons::IconSet icons = ui_icons::IconSet::build();
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  docking::PanelCtx ctx;
  dashboard::RecordPainter painter{fonts, icons, palette, ctx};
  auto v = dashboard::Viewer::create(fonts, {"Rates", "Credit", "FX", "Equities", "Risk", "Flows"},
                                     dashboard::ViewerMetrics::medium(), nullptr);
  v->viewport = {0, 0, 1600, 900};
  v->rail_items = tavrin_client::launcher_rail(true);
  v->rail_current = 0;
  v->set_identity("u-1", "Ada Lovelace");
  v->set_clocks({{"09:30", "London", "London", "LDN", false}, {"04:30", "New York", "New York", "NYC", true}});
  v->set_connection(dashboard::ConnectionStatus{"Connected", "", 0});
  // Entries the pointer can rest on.
  std::vector<std::size_t> hoverable;
  for (std::size_t i = 0; i < v->rail_items.size(); ++i)
    if (v->rail_items[i].kind != dashboard::RailKind::Separator && v->rail_item_enabled(v->rail_items[i].kind, i))
      hoverable.push_back(i);
  v->paint_chrome(painter, 1.0f, {1600, 900}, 0, 0, 1.0f);
  std::size_t frame = 0;
  const std::uint64_t allocs_before = bench_support::allocations();
  for (auto _ : state) {
    if (moving_hover && !hoverable.empty()) v->rail_hover = hoverable[frame % hoverable.size()];
    ++frame;
    benchmark::DoNotOptimize(v->paint_chrome(painter, 1.0f, {1600, 900}, 0, 0, 1.0f));
  }
  state.counters["chrome verts"] = static_cast<double>(v->layers[0].body->base_vertices.size());
  state.counters["allocs/frame"] =
      static_cast<double>(bench_support::allocations() - allocs_before) / static_cast<double>(frame ? frame : 1);
}
BENCHMARK(BM_ChromePaintFrame)->ArgName("moving_hover")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
