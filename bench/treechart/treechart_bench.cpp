#include <benchmark/benchmark.h>

#include <string>

#include "alloc_count.hpp"
#include "treechart/chart.hpp"

namespace {

using namespace treechart;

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
    while (chart.tick(0.016f)) {
    }
    const std::uint64_t before = bench_support::allocations();
    bool wanted = false;
    for (auto _ : state) wanted = chart.tick(0.016f) || wanted;
    state.counters["allocations"] = static_cast<double>(bench_support::allocations() - before);
    state.counters["wanted"] = wanted ? 1 : 0;
}
BENCHMARK(BM_SettledTick);

}  // namespace

BENCHMARK_MAIN();
