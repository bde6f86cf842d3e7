// Recording a changed panel for direct drawing: the fill cut and the station
// split of a 5,000-rect panel must fit the viewer's 6 ms allowance.
#include <benchmark/benchmark.h>

#include <random>

#include "render-core/mesh.hpp"
#include "ui-paint/fillcut.hpp"
#include "ui-paint/retained.hpp"

namespace {

// A table-like pane: rows of cells, some rounded, some translucent, with
// backgrounds under them, 1600 x 960 content px.
std::vector<render_core::MeshVertex> panel_5000() {
  render_core::Mesh m;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> jitter(0, 1);
  m.fill_rect({0, 0, 1600, 960}, {0.1f, 0.1f, 0.12f, 1});
  int n = 1;
  for (int row = 0; n < 5000; ++row) {
    const float y = static_cast<float>(row % 48) * 20;
    for (int col = 0; col < 40 && n < 5000; ++col, ++n) {
      const float x = static_cast<float>(col) * 40;
      const float r = jitter(rng) < 0.3f ? 4.0f : 0.0f;
      const float a = jitter(rng) < 0.2f ? 0.6f : 1.0f;
      m.push_quad({x + 1, y + 1, 38, 18}, {r, r, r, r}, {jitter(rng), 0.5f, 0.5f, a});
    }
  }
  return m.vertices;
}

void BM_FillCutAndStationSplit5000(benchmark::State& state) {
  const auto verts = panel_5000();
  ui_paint::FillCut cut;
  std::vector<render_core::MeshVertex> layered, blended;
  for (auto _ : state) {
    const ui_paint::FillCutStats st = cut.build(verts, 1600, 960, 0, false);
    layered.clear();
    blended.clear();
    for (const auto& layer : cut.layers) ui_paint::retained::split_at_stations(layer, 1600, 48, layered);
    ui_paint::retained::split_at_stations(cut.blended, 1600, 48, blended);
    benchmark::DoNotOptimize(st);
    benchmark::DoNotOptimize(layered.data());
    benchmark::DoNotOptimize(blended.data());
  }
  state.counters["interiors"] = static_cast<double>(cut.build(verts, 1600, 960, 0, false).interiors);
  state.counters["out_vertices"] = static_cast<double>(layered.size() + blended.size());
}
BENCHMARK(BM_FillCutAndStationSplit5000)->Unit(benchmark::kMillisecond);

void BM_StationSplitOnly5000(benchmark::State& state) {
  const auto verts = panel_5000();
  std::vector<render_core::MeshVertex> out;
  for (auto _ : state) {
    out.clear();
    ui_paint::retained::split_at_stations(verts, 1600, 48, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_StationSplitOnly5000)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
