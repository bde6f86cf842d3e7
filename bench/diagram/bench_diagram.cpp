// Layered layout and tree chart benchmarks.
//
// BM_RandomLayered/<nodes>/<seed>: the whole layout of a random layered
//   graph (random_graphs.hpp); counters give the crossings left after
//   ordering, which compare_dot.py divides by Graphviz dot's.
// BM_Star: one root with n children, the widest single layer a tree chart
//   meets (crossing reduction must stay interactive there).
// BM_TreeChart: parse a generated tree chart document of n nodes and lay
//   it out as cards (a relayout of the editor's preview).
// BM_YamlMegabyte: read a 1 MB document.
#include <benchmark/benchmark.h>

#include <string>

#include "diagram/stages.hpp"
#include "random_graphs.hpp"
#include "treechart/chart.hpp"
#include "treechart/yaml.hpp"

namespace {

void BM_RandomLayered(benchmark::State& state) {
    const auto n = static_cast<std::uint64_t>(state.range(0));
    const auto seed = static_cast<std::uint64_t>(state.range(1));
    const diagram::DiagramInput in = bench_diagram::random_layered_graph(n, seed);
    const diagram::LayoutConfig config;
    for (auto _ : state) benchmark::DoNotOptimize(diagram::layered::layout(in, config));
    const auto stages = diagram::layered::run_stages(in, config);
    state.counters["crossings"] = static_cast<double>(diagram::layered::total_crossings(stages.graph));
    state.counters["nodes"] = static_cast<double>(n);
    state.counters["edges"] = static_cast<double>(in.edges.size());
    state.counters["dummies"] = static_cast<double>(stages.graph.node_count() - n);
}
BENCHMARK(BM_RandomLayered)
    ->ArgsProduct({{100, 1000, 5000}, {1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

void BM_Star(benchmark::State& state) {
    diagram::DiagramInput in;
    in.add_node(120, 34);
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        in.add_node(60 + static_cast<float>(i % 7) * 10, 34);
        in.add_edge(0, static_cast<std::uint64_t>(i) + 1);
    }
    for (auto _ : state) benchmark::DoNotOptimize(diagram::layered::layout(in, {}));
}
BENCHMARK(BM_Star)->Arg(1000)->Unit(benchmark::kMillisecond);

class FixedMeasure : public treechart::TextMeasure {
public:
    float text_width(std::string_view text, float size, float) override {
        return 0.55f * size * static_cast<float>(text.size());
    }
};

// A tree of n nodes, three children per node, written depth first.
std::string tree_document(int n) {
    std::vector<std::vector<int>> children(n);
    for (int i = 1; i < n; ++i) children[(i - 1) / 3].push_back(i);
    std::string out = "parameters:\n  - name: agent\n    default: Scout\ntree:\n";
    struct Item {
        int node;
        int indent;  // column of the node's keys
        bool dash;   // first key follows "- "
    };
    std::vector<Item> stack{{0, 2, false}};
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        const std::string pad(item.indent, ' ');
        out += (item.dash ? std::string(item.indent - 2, ' ') + "- " : pad) + "type: Step" +
               std::to_string(item.node % 5) + "\n";
        out += pad + "name: '{{agent}} " + std::to_string(item.node) + "'\n";
        out += pad + "timeout: 30s\n";
        if (children[item.node].empty()) continue;
        out += pad + "children:\n";
        for (auto it = children[item.node].rbegin(); it != children[item.node].rend(); ++it)
            stack.push_back({*it, item.indent + 4, true});
    }
    return out;
}

void BM_TreeChart(benchmark::State& state) {
    const std::string source = tree_document(static_cast<int>(state.range(0)));
    FixedMeasure ui;
    treechart::TreeChart chart({});
    for (auto _ : state) {
        auto doc = treechart::TreeDoc::parse_yaml(source);
        if (!doc) {
            state.SkipWithError(doc.error().display().c_str());
            return;
        }
        chart.set_document(std::move(*doc), ui);
        chart.relayout(ui);
    }
    state.counters["cards"] = static_cast<double>(chart.cards.size());
}
BENCHMARK(BM_TreeChart)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_YamlMegabyte(benchmark::State& state) {
    std::string source;
    int i = 0;
    while (source.size() < (1u << 20)) {
        source += "item" + std::to_string(i) + ":\n  type: 'quoted # text'\n  note: |\n    line one\n    line two\n"
                  "  list:\n  - a plain value # comment\n  - \"double \\\"quoted\\\"\"\n";
        ++i;
    }
    for (auto _ : state) {
        auto v = treechart::yaml::parse(source);
        if (!v) state.SkipWithError(v.error().display().c_str());
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_YamlMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
