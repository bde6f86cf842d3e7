// Chart benchmarks: prepare and paint of 10,000 categories x 50 series at
// 1000x600 (cold caches, and a cache hit that only copies operations),
// label fitting of 1,000 long labels, and the pivot adapter over 100,000
// rows as a pipeline worker runs it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "../../src/chart/tests/fixture.hpp"
#include "chart/adapt.hpp"
#include "chart/chart.hpp"
#include "chart/label_fit.hpp"
#include "perf/perf.hpp"
#include "text-engine/testing/fonts.hpp"

namespace {

using namespace chart;

// The overrides store no geometry and at most bump a counter, so the paint half of a timing is the
// chart's own walk over its prepared operations, with no drawing cost in it.
class NullPaint final : public ui_paint::Paint {
 public:
  std::size_t calls = 0;
  void fill_rect(Rect, Rgba) override { ++calls; }
  void fill_rounded_rect(Rect, ui_paint::Radii, Rgba) override {}
  void stroke_rect(Rect, float, Rgba) override {}
  void bordered_rounded_rect(Rect, float, ui_paint::Radii, Rgba, Rgba) override {}
  // The one override that has to return something. It hands the rectangle and width back
  // unchanged, where a real painter could adjust them.
  std::pair<Rect, float> inset_rect(Rect r, float w) override { return {r, w}; }
  void text(const text_engine::Buffer&, float, float, Rect, Rgba) override { ++calls; }
  void icon(std::string_view, Rect, Rect, Rgba) override {}
  void embed(std::uint32_t, Rect, void*) override {}
  void placeholder(ui_paint::PlaceholderTag, Rect, Rect) override {}
  void image(std::uint64_t, Rect, Rect, float, float) override {}
  void layer_fill_rounded_rect(Rect, ui_paint::Radii, Rgba) override {}
  void layer_bordered_rounded_rect(Rect, float, ui_paint::Radii, Rgba, Rgba) override {}
  void hairline(Rect, Rgba) override {}
  void stroke_polyline(std::span<const Point>, float, Rect, Rgba) override { ++calls; }
  void fill_triangle(std::array<Point, 3>, std::array<Rgba, 3>, Rect) override { ++calls; }
};

ChartStyle bench_style() {
  return ChartStyle::from_theme(ui_paint::Palette::from_theme(ui_paint::Theme::dark()));
}

// Builds the same chart on every call, so runs are comparable. Values are indexed category first,
// then series. They stay between 10 and 90 (50 plus or minus 40), so no kind meets a negative or
// zero total. The label numbers are scattered but never repeat, because 7919 shares no factor with
// 100000: category 13 becomes 102947 % 100000, "Instrument 2947".
Chart big_chart(ChartKind kind) {
  constexpr std::size_t kCats = 10000, kSeries = 50;
  Chart c;
  c.kind = kind;
  for (std::size_t i = 0; i < kCats; ++i) c.categories.push_back("Instrument " + std::to_string(i * 7919 % 100000));
  for (std::size_t s = 0; s < kSeries; ++s) c.series.push_back("Book " + std::to_string(s));
  c.values.assign(kCats, std::vector<double>(kSeries));
  for (std::size_t i = 0; i < kCats; ++i)
    for (std::size_t s = 0; s < kSeries; ++s) c.values[i][s] = 50 + 40 * std::sin(double(i) * 0.013 + double(s));
  c.generation = 1;
  // The statistics are computed after the values are filled, and then get the chart's own
  // generation number. Code that raises one number must raise the other as well, as cold() does.
  c.stats = ChartStats::compute(c.categories, c.values);
  c.stats->generation = 1;
  c.rect = {0, 0, 1000, 600};
  c.visible = true;
  return c;
}

// Only the generation numbers change between iterations. The data stays the same and the
// statistics are not recomputed, so their cost is outside the measurement.
void cold(benchmark::State& state, ChartKind kind) {
  Chart c = big_chart(kind);
  const ChartStyle style = bench_style();
  NullPaint painter;
  for (auto _ : state) {
    // A model swap: a new generation invalidates the width cache, the axes
    // and the marks; the statistics come with the model.
    ++c.generation;
    c.stats->generation = c.generation;
    c.prepare(test_fonts(), style, 1);
    c.paint(painter);
    c.tick(0.016f);
  }
  // Read once after the loop, so it reports the operation count that the last prepare left behind,
  // as a size to set against the time.
  state.counters["ops"] = double(c.ops.size());
}

// The prepare before the loop fills the caches. The one inside passes the same fonts, style and
// last argument at an unchanged generation, so it finds its earlier work still valid. Changing any
// of these inside the loop would turn this into a second cold benchmark.
void hit(benchmark::State& state, ChartKind kind) {
  Chart c = big_chart(kind);
  const ChartStyle style = bench_style();
  NullPaint painter;
  c.prepare(test_fonts(), style, 1);
  for (auto _ : state) {
    c.prepare(test_fonts(), style, 1);
    c.paint(painter);
    c.tick(0.016f);
  }
  state.counters["ops"] = double(c.ops.size());
}

void BM_ChartColdBar(benchmark::State& s) { cold(s, ChartKind::Bar); }
void BM_ChartHitBar(benchmark::State& s) { hit(s, ChartKind::Bar); }
void BM_ChartColdLine(benchmark::State& s) { cold(s, ChartKind::Line); }
void BM_ChartHitLine(benchmark::State& s) { hit(s, ChartKind::Line); }
void BM_ChartColdArea(benchmark::State& s) { cold(s, ChartKind::Area); }
void BM_ChartHitArea(benchmark::State& s) { hit(s, ChartKind::Area); }
// Heatmap and pie are measured on the warm path only, so their figures compare with the Hit
// benchmarks and not with the Cold ones.
void BM_ChartHeatmap(benchmark::State& s) { hit(s, ChartKind::Heatmap); }
void BM_ChartPie(benchmark::State& s) { hit(s, ChartKind::Pie); }
BENCHMARK(BM_ChartColdBar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartHitBar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartColdLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartHitLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartColdArea)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartHitArea)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartHeatmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartPie)->Unit(benchmark::kMillisecond);

void BM_LabelFit1000(benchmark::State& state) {
  std::vector<std::string> labels;
  for (int i = 0; i < 1000; ++i)
    labels.push_back("Consolidated exposure of portfolio " + std::to_string(i) + " across every desk and region");
  // The fitter measures text through this callback, so the timing includes every measurement it
  // asks for as well as its own search for a cut.
  auto measure = [](std::string_view s) { return Chart::text_width(s, 12, 16, test_fonts()); };
  for (auto _ : state) {
    std::size_t bytes = 0;
    // The summed lengths give each result a use, which keeps the compiler from dropping the calls.
    for (const std::string& l : labels) bytes += label_fit::fit(l, 90, measure).size();
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_LabelFit1000)->Unit(benchmark::kMillisecond);

// The pivot has two row levels, Region over City, and one column level. The tree is built once,
// and the loop times the conversion to a chart model alone.
void BM_PivotAdapter100k(benchmark::State& state) {
  using chart_fixture::Sale;
  using table::CellValue;
  table::PivotTree<Sale> p;
  p.tree.level_columns.push_back(
      chart_fixture::column<Sale>("Region", [](const Sale& s) { return CellValue::text(s.region); }));
  p.tree.level_columns.push_back(
      chart_fixture::column<Sale>("City", [](const Sale& s) { return CellValue::text(s.city); }));
  p.tree.value_columns.push_back(
      chart_fixture::column<Sale>("Units", [](const Sale& s) { return CellValue::integer(s.units); }, 1));
  // The column titled Month reads the fixture's quarter field.
  p.pivot_fields.push_back(
      chart_fixture::column<Sale>("Month", [](const Sale& s) { return CellValue::text(s.quarter); }));
  p.value_fields.push_back(
      chart_fixture::column<Sale>("Revenue", [](const Sale& s) { return CellValue::floating(s.revenue); }, 1));
  // The moduli shape the groups. 20 divides 500, so each city falls in a single region: row 237 is
  // C237 in R17, and so is row 737. Regions and months meet only where their remainders agree
  // modulo 4, so R0 sees 6 of the 24 months and the region by month grid has 120 filled cells out
  // of 480.
  for (int i = 0; i < 100000; ++i) {
    p.insert_row(Sale{"R" + std::to_string(i % 20), "C" + std::to_string(i % 500), "M" + std::to_string(i % 24),
                      double(i % 977), i % 13, 0, ""});
  }
  // Runs after the last insert, so the totals cover all the rows, and before the loop, so it is
  // not timed.
  p.refresh_aggregates();
  // No pipeline is started here, so the benchmark's own thread takes the worker mark before its
  // first call to the adapter.
  perf::mark_worker_thread();
  ChartConfig rows_by_months;  // row groups x column keys
  rows_by_months.categories = ChartSource::RowGrouping;
  rows_by_months.series = ChartSource::ColumnGrouping;
  for (auto _ : state) {
    ChartModel m = adapt::pivot_series(p, rows_by_months);
    benchmark::DoNotOptimize(m.values.data());
  }
}
BENCHMARK(BM_PivotAdapter100k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
