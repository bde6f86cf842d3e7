/*
 * Times laying out, ticking and painting a chart of 501 nodes. Each benchmark parses the same
 * generated YAML before its timed loop, and text widths come from a formula, so no font is
 * involved. The two layout benchmarks build a new chart per iteration, because a full layout is
 * what they time. The two settled ones keep a single chart, tick it to rest or paint it once
 * first, and then count the allocations made across the timed loop.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "alloc_count.hpp"
#include "treechart/chart.hpp"
#include "treechart/tests/recording_painter.hpp"
#include "ui-paint/palette.hpp"

namespace {

using namespace treechart;

// A width is 0.55 times the size per byte, so ten ASCII characters at size 12 measure 66; a
// multi-byte character counts once per byte.
struct FixedMeasure final : TextMeasure {
    float text_width(std::string_view text, float size, float) override {
        return 0.55f * size * static_cast<float>(text.size());
    }
};

// A root with 20 sequences of 24 leaves and their parents: 501 nodes.
std::string five_hundred_nodes() {
    std::string s = "tree:\n  type: Repeat\n  children:\n";
    for (int i = 0; i < 20; ++i) {
        s += "    - type: Sequence\n      children:\n";
        for (int k = 0; k < 24; ++k) s += "        - type: LLM\n          storeAt: memory.x" + std::to_string(k) + "\n";
    }
    return s;
}

void BM_LayoutFiveHundredNodes(benchmark::State& state) {
    const TreeDoc doc = *TreeDoc::parse_yaml(five_hundred_nodes());
    FixedMeasure measure;
    for (auto _ : state) {
        TreeChart chart({});
        chart.view = {0, 0, 1600, 900};
        chart.set_document(doc, measure);
        benchmark::DoNotOptimize(chart.cards.data());
    }
}
BENCHMARK(BM_LayoutFiveHundredNodes)->Unit(benchmark::kMillisecond);

void BM_SettledTick(benchmark::State& state) {
    FixedMeasure measure;
    TreeChart chart({});
    chart.set_document(*TreeDoc::parse_yaml(five_hundred_nodes()), measure);
    // Ticks until the chart wants no further frame, so the count below starts from rest.
    while (chart.tick(0.016f)) {
    }
    const std::uint64_t before = bench_support::allocations();
    bool wanted = false;
    // The tick is the left operand so that it runs on every pass; with the operands swapped, one
    // true result would short-circuit all later ticks.
    for (auto _ : state) wanted = chart.tick(0.016f) || wanted;
    // A total over the whole run, not a figure per tick.
    state.counters["allocations"] = static_cast<double>(bench_support::allocations() - before);
    state.counters["wanted"] = wanted ? 1 : 0;
}
BENCHMARK(BM_SettledTick);

// Layout and the first paint together: the budget of one frame (16 ms).
void BM_LayoutAndFirstPaint(benchmark::State& state) {
    const TreeDoc doc = *TreeDoc::parse_yaml(five_hundred_nodes());
    FixedMeasure measure;
    treechart_testing::RecordingPainter painter;
    painter.record = false;
    const ui_paint::Palette palette;
    for (auto _ : state) {
        TreeChart chart({});
        chart.view = {0, 0, 1600, 900};
        chart.set_document(doc, measure);
        chart.paint(painter, palette, 0);
    }
}
BENCHMARK(BM_LayoutAndFirstPaint)->Unit(benchmark::kMillisecond);

// A settled frame paints without allocating.
void BM_SettledPaint(benchmark::State& state) {
    FixedMeasure measure;
    TreeChart chart({});
    chart.set_document(*TreeDoc::parse_yaml(five_hundred_nodes()), measure);
    treechart_testing::RecordingPainter painter;
    painter.record = false;
    const ui_paint::Palette palette;
    chart.paint(painter, palette, 0);  // grows the stroke scratch once
    const std::uint64_t before = bench_support::allocations();
    for (auto _ : state) chart.paint(painter, palette, 1);
    state.counters["allocations"] = static_cast<double>(bench_support::allocations() - before);
}
BENCHMARK(BM_SettledPaint);

}  // namespace

BENCHMARK_MAIN();
