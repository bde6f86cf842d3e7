// The grid widget at scale: one frame (paint and draw) over a 1,000,000-row,
// 20-column tree at 1600 x 900 against the same at 1,000 rows, with the heap
// allocations of a steady frame counted; the label cache on a still frame;
// ensure_rows on an unchanged grid; a toggle of a group with 100,000
// descendants; tick during a sweep; set_model with 10,000 rows; one row-drag
// step over the 1,000,000-row tree.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "alloc_count.hpp"
#include "table-ui/grid.hpp"
#include "text-engine/testing/fonts.hpp"

// Heap allocations, counted for the steady-frame figure.

namespace {

using table::CellValue;
using table::NodeId;
using table::Table;

struct R {
  std::uint32_t id;
};

// 3 levels (10 x 20 x groups) over `rows` rows, 20 value columns computed
// from the id (text, integers, floats).
std::unique_ptr<table::Tree<R>> make_tree(std::uint32_t rows) {
  auto t = std::make_unique<table::Tree<R>>();
  auto col = [](std::string title, std::function<CellValue(const R&)> f, table::Aggregate agg) {
    table::TreeColumn<R> c;
    c.title = std::move(title);
    c.value_of = std::move(f);
    c.aggregate = static_cast<std::uint8_t>(agg);
    return c;
  };
  t->level_columns = {col("A", [](const R& r) { return CellValue::integer(r.id % 10); }, table::Aggregate::None),
                      col("B", [](const R& r) { return CellValue::integer(r.id / 10 % 20); }, table::Aggregate::None),
                      col("C", [](const R& r) { return CellValue::integer(r.id / 200 % 50); }, table::Aggregate::None)};
  t->value_columns.push_back(
      col("name", [](const R& r) { return CellValue::text("r" + std::to_string(r.id)); }, table::Aggregate::None));
  for (int c = 1; c < 20; ++c) {
    if (c % 2)
      t->value_columns.push_back(col("i" + std::to_string(c),
                                     [c](const R& r) { return CellValue::integer((r.id * 31 + c) % 1000); },
                                     table::Aggregate::Sum));
    else
      t->value_columns.push_back(col("f" + std::to_string(c),
                                     [c](const R& r) { return CellValue::floating((r.id % 977) * 0.5 + c); },
                                     table::Aggregate::Max));
  }
  for (std::uint32_t i = 0; i < rows; ++i) t->insert_row(R{i});
  t->refresh_aggregates();
  return t;
}

const table::Tree<R>& million() {
  static auto t = make_tree(1'000'000);
  return *t;
}

struct NullPaint final : ui_paint::Paint {
  std::uint64_t calls = 0;
  void fill_rect(ui_paint::Rect, ui_paint::Rgba) override { ++calls; }
  void fill_rounded_rect(ui_paint::Rect, ui_paint::Radii, ui_paint::Rgba) override { ++calls; }
  void stroke_rect(ui_paint::Rect, float, ui_paint::Rgba) override { ++calls; }
  void bordered_rounded_rect(ui_paint::Rect, float, ui_paint::Radii, ui_paint::Rgba, ui_paint::Rgba) override {
    ++calls;
  }
  std::pair<ui_paint::Rect, float> inset_rect(ui_paint::Rect r, float w) override { return {r, w}; }
  void text(const text_engine::Buffer&, float, float, ui_paint::Rect, ui_paint::Rgba) override { ++calls; }
  void icon(std::string_view, ui_paint::Rect, ui_paint::Rect, ui_paint::Rgba) override { ++calls; }
  void embed(std::uint32_t, ui_paint::Rect, void*) override { ++calls; }
  void placeholder(ui_paint::PlaceholderTag, ui_paint::Rect, ui_paint::Rect) override {}
  void image(std::uint64_t, ui_paint::Rect, ui_paint::Rect, float, float) override { ++calls; }
  void layer_fill_rounded_rect(ui_paint::Rect, ui_paint::Radii, ui_paint::Rgba) override { ++calls; }
  void layer_bordered_rounded_rect(ui_paint::Rect, float, ui_paint::Radii, ui_paint::Rgba, ui_paint::Rgba) override {
    ++calls;
  }
  void hairline(ui_paint::Rect, ui_paint::Rgba) override { ++calls; }
  void stroke_polyline(std::span<const ui_paint::Point>, float, ui_paint::Rect, ui_paint::Rgba) override {}
  void fill_triangle(std::array<ui_paint::Point, 3>, std::array<ui_paint::Rgba, 3>, ui_paint::Rect) override {}
};

Table shared_grid(std::shared_ptr<const table::TreeBase> tree) {
  Table t = Table::make();
  t.rect = {0, 0, 1600, 900};
  t.horizontal_scroll = true;
  t.zebra = true;
  t.set_shared_tree(std::move(tree));
  t.ensure_rows();
  return t;
}

std::shared_ptr<const table::TreeBase> tree_of(std::uint32_t rows) {
  if (rows == 1'000'000) return std::shared_ptr<const table::TreeBase>(&million(), [](const table::TreeBase*) {});
  static std::shared_ptr<const table::TreeBase> small(make_tree(1000).release());
  return small;
}

// One frame: paint (rows, header, thumbs into the display list) and draw.
void BM_Frame(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  Table t = shared_grid(tree_of(rows));
  t.scroll_y.offset = t.scroll_y.max_offset() * 0.5f;
  auto& fonts = test_fonts();
  const auto& style = table::TableStyle::fallback();
  NullPaint p;
  for (int i = 0; i < 3; ++i) t.paint(fonts, style, 1);  // labels made, capacities grown
  std::uint64_t allocs = 0;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    const auto a0 = bench_support::allocations();
    t.paint(fonts, style, 1);
    t.draw(p);
    allocs += bench_support::allocations() - a0;
    ++frames;
  }
  state.counters["allocs/frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
  state.counters["ops"] = static_cast<double>(t.display_list.size());
  state.counters["labels"] = static_cast<double>(t.label_cache.size());
}
BENCHMARK(BM_Frame)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// An unchanged frame as a pane runs it: tick, the row check, paint and
// draw, at rest over the 1,000,000-row tree; allocations per frame.
void BM_UnchangedFrameAllSteps(benchmark::State& state) {
  Table t = shared_grid(tree_of(1'000'000));
  t.scroll_y.offset = t.scroll_y.max_offset() * 0.5f;
  auto& fonts = test_fonts();
  const auto& style = table::TableStyle::fallback();
  NullPaint p;
  for (int i = 0; i < 3; ++i) {
    t.tick(1.0f / 60);
    t.ensure_rows();
    t.paint(fonts, style, 1);
    t.draw(p);
  }
  std::uint64_t allocs = 0, frames = 0;
  for (auto _ : state) {
    const auto a0 = bench_support::allocations();
    benchmark::DoNotOptimize(t.tick(1.0f / 60));
    t.ensure_rows();
    t.paint(fonts, style, 1);
    t.draw(p);
    allocs += bench_support::allocations() - a0;
    ++frames;
  }
  state.counters["allocs/frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
}
BENCHMARK(BM_UnchangedFrameAllSteps)->Unit(benchmark::kMicrosecond);

// A still frame reuses every cell label: none is made, none is reshaped.
void BM_LabelCacheHits(benchmark::State& state) {
  Table t = shared_grid(tree_of(1'000'000));
  auto& fonts = test_fonts();
  const auto& style = table::TableStyle::fallback();
  t.paint(fonts, style, 1);
  std::uint64_t made = 0, versions = 0;
  for (auto _ : state) {
    const auto before = t.label_cache.size();
    std::uint64_t v0 = 0;
    for (const auto& [k, l] : t.label_cache) v0 += l.layout_version;
    t.paint(fonts, style, 1);
    std::uint64_t v1 = 0;
    for (const auto& [k, l] : t.label_cache) v1 += l.layout_version;
    made += t.label_cache.size() - before;
    versions += v1 - v0;
  }
  state.counters["labels_made"] = static_cast<double>(made);
  state.counters["relayouts"] = static_cast<double>(versions);
  state.counters["cached"] = static_cast<double>(t.label_cache.size());
}
BENCHMARK(BM_LabelCacheHits)->Unit(benchmark::kMicrosecond);

void BM_EnsureRowsUnchanged(benchmark::State& state) {
  Table t = shared_grid(tree_of(1'000'000));
  for (auto _ : state) {
    t.ensure_rows();
    benchmark::DoNotOptimize(t.scroll_y.content);
  }
}
BENCHMARK(BM_EnsureRowsUnchanged);

// A top-level group of 100,000 rows (10 x 50 groups under it) opened and
// closed: snapshot, rank change and animate_rows.
void BM_ToggleLargeGroup(benchmark::State& state) {
  Table t = shared_grid(tree_of(1'000'000));
  const std::string key = "0";
  for (auto _ : state) t.toggle(key);
  state.counters["descendants"] = static_cast<double>(million().subtree_size(million().find_by_path(key).second) - 1);
}
BENCHMARK(BM_ToggleLargeGroup)->Unit(benchmark::kMicrosecond);

// tick while an opening sweep runs (the sweep restarted each iteration).
void BM_TickDuringSweep(benchmark::State& state) {
  Table t = shared_grid(tree_of(1'000'000));
  t.toggle("0");
  for (auto _ : state) {
    state.PauseTiming();
    t.toggle("0");
    if (t.view.is_expanded("0") == false) t.toggle("0");
    state.ResumeTiming();
    benchmark::DoNotOptimize(t.tick(1.0f / 60));
  }
  state.counters["sweeps"] = static_cast<double>(t.sweeps.size());
}
BENCHMARK(BM_TickDuringSweep)->Unit(benchmark::kMicrosecond);

void BM_SetModel10k(benchmark::State& state) {
  Table t = Table::make();
  t.rect = {0, 0, 1600, 900};
  t.set_columns(make_tree(10'000));
  for (auto _ : state) {
    state.PauseTiming();
    auto next = make_tree(10'000);
    state.ResumeTiming();
    t.set_model(std::move(next));
  }
}
BENCHMARK(BM_SetModel10k)->Unit(benchmark::kMicrosecond);

// One pointer step of a started row drag over the 1,000,000-row tree: the
// slot moves by one row and the rows between get offsets.
void BM_RowDragStep(benchmark::State& state) {
  Table t = Table::make();
  t.rect = {0, 0, 1600, 900};
  t.row_drag_mode = table::RowDragMode::Free;
  t.set_columns(make_tree(1'000'000));
  t.ensure_rows();
  const double x = 400, y0 = 28 + 5 * 26 + 10;
  t.pointer_down(x, y0, 0, false);
  t.pointer_move(x, y0 + 4);
  double y = y0 + 4;
  double step = 26;
  for (auto _ : state) {
    y += step;
    if (y > 800 || y < 100) step = -step;
    t.pointer_move(x, y);
  }
  state.counters["visible_rows"] = static_cast<double>(t.visible_rows.size());
}
BENCHMARK(BM_RowDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
