// Docking: CPU time of one frame (tick, layout pass, paint and overlays) of
// 32 and 100 tab-box panels, one divider drag step on 100 panels, and the
// restore, read and pretty write of a 100-panel dashboard document.
// "reshaped" counts tab captions shaped again during the measured frames:
// an unchanged frame must shape none.
#include <benchmark/benchmark.h>

#include <string>

#include "dashboard-persist/doc.hpp"
#include "dashboard/layout.hpp"
#include "scene.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"

namespace {

// Built on the first call and shared afterwards. In BM_Frame that first call falls in the settling
// frames, so the build is never part of the measured time.
const ui_icons::IconSet& icons() {
  static const ui_icons::IconSet set = ui_icons::IconSet::build();
  return set;
}

// The sum means nothing by itself; BM_Frame takes it before and after its loop and reports the
// difference. Each panel must hold a TabBox, because the any_cast throws for other content.
std::uint64_t shaped(docking::DockPane& pane) {
  std::uint64_t sum = 0;
  for (const docking::PanelId id : pane.panel_ids()) {
    auto* box = std::any_cast<tabpane::TabBox*>(pane.content_of_mut(id)->as_any());
    for (auto& tab : box->state.tabs.items) sum += tab.value.caption.measured_version + tab.value.caption.layout_version;
  }
  return sum;
}

// Clears last frame's output first, or vertices would pile up across iterations. The tick comes
// before painting so that the picture shows the advanced state, and the overlay is painted last so
// that it lies on top.
void frame(docking_scene::Scene& scene, ui_paint::Mesh& mesh, ui_paint::DrawLists& lists) {
  mesh.vertices.clear();
  lists.clear();
  scene.pane->tick(1.0f / 60.0f);
  ui_paint::UiPainter painter(mesh, lists, icons(), {0, 0, 1600, 900}, {255, 0, 255, 1}, 1.0f);
  painter.snapping = true;
  scene.paint(painter);
  scene.paint_overlay(painter);
}

void BM_Frame(benchmark::State& state) {
  docking_scene::Scene scene(test_fonts());
  scene.build_grid(int(state.range(0)));
  ui_paint::Mesh mesh;
  ui_paint::DrawLists lists;
  for (int i = 0; i < 90; ++i) frame(scene, mesh, lists);  // settle every animation
  // Taken after 90 frames, which is 1.5 simulated seconds, so the first shaping of the captions is
  // not counted.
  const std::uint64_t before = shaped(*scene.pane);
  for (auto _ : state) {
    frame(scene, mesh, lists);
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
  // A total over all measured frames, not an average, so even a single reshaped caption shows.
  state.counters["reshaped"] = double(shaped(*scene.pane) - before);
  state.counters["vertices"] = double(mesh.vertices.size());
}
BENCHMARK(BM_Frame)->Arg(32)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_DividerDragStep(benchmark::State& state) {
  docking_scene::Scene scene(test_fonts());
  scene.build_grid(100);
  ui_paint::Mesh mesh;
  ui_paint::DrawLists lists;
  for (int i = 0; i < 90; ++i) frame(scene, mesh, lists);
  // A grid of 100 panels has dividers, so front() has something to return. The press lands in the
  // middle of the grab area's width, 20 px below its top.
  const auto d = scene.pane->tree().dividers(scene.pane->layout_bounds(), 1, 8, scene.pane->min_table()).front();
  const float x = d.grab.x + d.grab.width / 2, y = d.grab.y + 20;
  scene.pane->pointer_down(x, y, scene.ctx);
  float dx = 0;
  for (auto _ : state) {
    // Swings between +40 and -40 around the pressed point: the first step goes to +40, the next to
    // -40, and so on. The pointer thus never repeats a position, and each iteration has a real
    // move to handle.
    dx = dx > 0 ? -40.0f : 40.0f;
    benchmark::DoNotOptimize(scene.pane->pointer_move(x + dx, y, scene.ctx));
  }
  scene.pane->pointer_up(0);
}
BENCHMARK(BM_DividerDragStep)->Unit(benchmark::kMicrosecond);

// A 100-panel document: panels of two data-view tabs with config halves.
std::string document_text() {
  // Filled as a side effect while node() recurses: the layout tree is returned as text, and the
  // config entries gather here in panel order.
  std::string config;
  std::function<std::string(int, int)> node = [&](int first, int n) -> std::string {
    if (n == 1) {
      std::string tabs;
      for (int t = 0; t < 2; ++t) {
        const std::string id = "i-" + std::to_string(first) + "-" + std::to_string(t);
        tabs += std::string(t ? "," : "") + R"({"title":"View )" + id + R"(","type_id":"bars.v1","instance_id":")" + id + R"("})";
        config += std::string(config.empty() ? "" : ",") + "\"" + id + R"(":{"dataViewSpec":{"name":")" + id +
                  R"(","columns":["desk","book","pnl"],"limit":1.50}})";
      }
      return R"({"kind":"panel","tabs":[)" + tabs + "]}";
    }
    // The second half takes n - half, so odd counts lose no panel: 100 gives 50 and 50, 50 gives
    // 25 and 25, 25 gives 12 and 13. The count must start at 1 or more, since 0 would recurse
    // without end.
    const int half = n / 2;
    return R"({"kind":"split","axis":")" + std::string(n % 2 ? "h" : "v") + R"(","fraction":0.5,"a":)" +
           node(first, half) + R"(,"b":)" + node(first + half, n - half) + "}";
  };
  // Has to be a statement of its own: node() must finish filling config before the next line reads
  // it, and operands of + have no fixed order.
  const std::string root = node(0, 100);
  return R"({"format":1,"root":)" + root + R"(,"config":{)" + config + "}}";
}

void BM_DocumentRead(benchmark::State& state) {
  const std::string text = document_text();
  for (auto _ : state) benchmark::DoNotOptimize(dashboard_persist::DefinitionDoc::parse(text));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_DocumentRead)->Unit(benchmark::kMicrosecond);

void BM_DocumentPrettyWrite(benchmark::State& state) {
  const auto doc = *dashboard_persist::DefinitionDoc::parse(document_text());
  for (auto _ : state) benchmark::DoNotOptimize(doc.to_json());
}
BENCHMARK(BM_DocumentPrettyWrite)->Unit(benchmark::kMicrosecond);

void BM_Restore(benchmark::State& state) {
  docking_scene::Scene scene(test_fonts());
  // Registers the type_id that document_text() writes into its tabs, so that restoring makes Bars
  // for them instead of placeholders.
  scene.registry.register_kind(ui_core::ComponentKind{
      "bars.v1", "Bars",
      std::make_shared<const ui_core::ComponentFactory>(
          [](ui_core::TabEnv*, const ui_core::TabMetrics&, std::string_view, ui_core::SharedText)
              -> std::unique_ptr<ui_core::TabContent> { return std::make_unique<docking_scene::Bars>(1); }),
      nullptr});
  const auto doc = *dashboard_persist::DefinitionDoc::parse(document_text());
  // Takes the pane out of the scene, leaving scene.pane null. From here on only the scene's
  // registry, kit and ctx may be used, not its paint or build methods.
  dashboard::DashboardEntry entry = dashboard::DashboardEntry::make("Bench", std::move(scene.pane));
  dashboard_persist::DashboardViewState view;
  view.fractions[""] = 0.4f;
  // "i-0-1" is the instance id document_text() gives to the second tab of the first panel.
  view.selected["aa"] = "i-0-1";
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        dashboard::DashboardLayout::restore(entry, &doc, view, {}, scene.registry, scene.kit, scene.ctx));
  }
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
