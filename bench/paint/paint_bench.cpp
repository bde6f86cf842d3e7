// The UI painter on a 10,000-cell grid (100 × 100 cells of 80 × 24 px): a
// stripe, a bordered box, a value's text run and a hairline per cell, an
// icon in every tenth; with the grid inside the clip, and scrolled so that
// a quarter of it crosses the clip's edges. Also the paint list's record
// and drain of the same grid, as the grid's cell painters use it.
#include <benchmark/benchmark.h>

#include "text-engine/buffer.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/paint_list.hpp"
#include "ui-paint/palette.hpp"

namespace {

using namespace ui_paint;

const ui_icons::IconSet& icons() {
  static const ui_icons::IconSet set = ui_icons::IconSet::build();
  return set;
}

void paint_grid(UiPainter& p, const Palette& pal, const text_engine::Buffer& value, float dx, float dy) {
  const Rgba stripe = Rgba::from_linear(pal.stripe);
  const Rgba border = Rgba::from_linear(pal.border);
  const Rgba field = Rgba::from_linear(pal.field);
  const Rgba text{0x1C, 0x20, 0x27, 1};
  for (int row = 0; row < 100; ++row) {
    for (int col = 0; col < 100; ++col) {
      const Rect cell{dx + col * 80.0f, dy + row * 24.0f, 80, 24};
      if (row % 2) p.fill_rect(cell, stripe);
      p.bordered_rounded_rect({cell.x + 2, cell.y + 2, 76, 20}, 1, {4, 4, 4, 4}, border, field);
      p.text(value, cell.x + 8, cell.y + 3, cell, text);
      p.hairline({cell.x, cell.y + 23, 80, 1}, border);
      if (col % 10 == 0) p.icon("caret-right", {cell.x + 60, cell.y + 6, 12, 12}, cell, text);
    }
  }
}

void BM_UiPainterGrid(benchmark::State& state) {
  const Palette pal = Palette::from_theme(Theme::light());
  text_engine::Buffer value(text_engine::Metrics{13, 18});
  Mesh mesh;
  DrawLists lists;
  const float offset = state.range(0) ? -2000.0f : 0.0f;  // scrolled: cells cross the clip edges
  const Rect clip = state.range(0) ? Rect{0, 0, 6000, 1800} : Rect{0, 0, 8000, 2400};
  for (auto _ : state) {
    mesh.vertices.clear();
    lists.clear();
    UiPainter painter(mesh, lists, icons(), clip, {255, 0, 255, 1}, 2.0f);
    painter.snapping = true;
    paint_grid(painter, pal, value, offset, offset / 4);
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
  state.counters["vertices"] = double(mesh.vertices.size());
  state.counters["cells/s"] = benchmark::Counter(10000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UiPainterGrid)->Arg(0)->Arg(1)->ArgName("scrolled")->Unit(benchmark::kMicrosecond);

void BM_PaintListGrid(benchmark::State& state) {
  PaintList list;
  const Rgba c{0x1C, 0x20, 0x27, 1};
  std::size_t drained = 0;
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      const Rect cell{float(i % 100) * 80.0f, float(i / 100) * 24.0f, 80, 24};
      list.bordered_rounded_rect(cell, 1, {4, 4, 4, 4}, c, c);
      list.text_sized(0, "12,345.67", cell, 2, c, 13, 18);
      list.drain([&](PaintOp&& op) { drained += op.index(); });
    }
  }
  benchmark::DoNotOptimize(drained);
  state.counters["cells/s"] = benchmark::Counter(10000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaintListGrid)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
