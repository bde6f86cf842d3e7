// The explorer model's costs: the derivation on a large graph, a navigator
// rebuild with a non-ASCII search, card layouts cold and warm, the
// configuration's fingerprint and the built-in document lookup.
#include <benchmark/benchmark.h>

#include <atomic>
#include <random>

#include "alloc_count.hpp"
#include "explorer-core/catalogue.hpp"
#include "explorer-core/prepare.hpp"
#include "explorer/canvas_layout.hpp"
#include "explorer/nav.hpp"
#include "text-engine/testing/fonts.hpp"

namespace {

using namespace explorer_core;

text_engine::FontSystem& fonts() { return test_fonts(); }

// 10,000 nodes over 20 kinds, 50,000 edges over 10 kinds (1 % dangling),
// 20 rules.
struct Big {
  std::vector<AssetNode> nodes;
  std::vector<AssetEdge> edges;
  ExplorerConfig config;
};

// Built on the first call and then shared read-only by reference. The fixed seed repeats the same
// graph from run to run of one build, so timings can be compared.
const Big& big() {
  static const Big b = [] {
    Big out;
    std::mt19937_64 rng(7);
    for (int k = 0; k < 20; ++k) {
      KindSpec s;
      s.key = "K" + std::to_string(k);
      s.display = "Kind " + std::to_string(k);
      s.entry_point = k == 3;
      out.config.kinds.push_back(s);
    }
    out.config.edge_kinds.resize(10);
    // Rule 13, for example, asks for edge kind 3 into kind 13, is limited to "framework" because
    // 13 is odd, and is titled "Rule 3". Only five titles exist, so each is shared by four rules.
    for (int r = 0; r < 20; ++r) {
      out.config.lint.push_back(RequiredIncoming{KindId{static_cast<std::uint64_t>(r)},
                                                 r % 2 ? std::optional<std::string>("framework") : std::nullopt,
                                                 {EdgeKindId{static_cast<std::uint64_t>(r % 10)}},
                                                 "Rule " + std::to_string(r % 5), Severity::Warning});
    }
    for (int i = 0; i < 10000; ++i) {
      // Kinds are drawn from 0 to 20 while only twenty specs were pushed, so about one node in 21
      // has a kind without a spec. With 5,000 possible titles for 10,000 nodes, duplicate titles
      // are certain too.
      out.nodes.push_back(make_entry("node/" + std::to_string(i), "Title " + std::to_string(rng() % 5000), "summary",
                                     KindId{rng() % 21}, "Library/F" + std::to_string(rng() % 40), std::nullopt,
                                     std::nullopt));
    }
    for (int e = 0; e < 50000; ++e) {
      // About 500 edges point to an id no node has. The edge number in that id keeps the missing
      // targets distinct.
      const auto to = rng() % 100 == 0 ? "missing/" + std::to_string(e) : "node/" + std::to_string(rng() % 10000);
      out.edges.push_back(AssetEdge{"node/" + std::to_string(rng() % 10000), to, EdgeKindId{rng() % 10}});
    }
    return out;
  }();
  return b;
}

void BM_Prepare10k(benchmark::State& state) {
  const Big& b = big();
  for (auto _ : state) {
    // prepare() is given the graph by move, so each iteration needs a fresh one, and building it
    // is kept off the clock. Destroying the result at the end of the iteration is still timed.
    state.PauseTiming();
    Graph g = Graph::build(b.nodes, b.edges);
    state.ResumeTiming();
    Prepared p = prepare(std::move(g), b.config);
    benchmark::DoNotOptimize(p.rows.data());
  }
}
BENCHMARK(BM_Prepare10k)->Unit(benchmark::kMillisecond);

// A rebuild of 10,000 rows with a search that needs Unicode folding; the
// target is under 5 ms.
void BM_NavRebuild10kNonAscii(benchmark::State& state) {
  auto rows = std::make_shared<std::vector<NavRow>>();
  for (int i = 0; i < 10000; ++i) {
    // Every seventh row is a "Notes" row, the other 8,571 are "Straße" rows. Full case folding
    // turns ß into ss, which is what lets "STRASSE 1" meet "Straße 1"; lowering ASCII letters
    // alone would not.
    rows->push_back(NavRow{"id/" + std::to_string(i), "Library/Équipe " + std::to_string(i % 50),
                           i % 7 ? "Straße " + std::to_string(i) : "Notes " + std::to_string(i),
                           KindId{static_cast<std::uint64_t>(i % 10)}, static_cast<std::uint32_t>(i), std::nullopt});
  }
  explorer::NavRebuildInput in;
  in.rows = rows;
  in.skeleton = std::make_shared<const std::vector<std::string>>(explorer_config().skeleton);
  // Starts empty and is const, so an iteration cannot leave folded text in it for the next one to
  // reuse.
  in.folded = std::make_shared<const explorer::FoldedRows>();
  in.search = "STRASSE 1";
  in.grouping = explorer::NavGrouping::ByFolder;
  // Nothing changes this counter during the run, so no rebuild sees it move.
  std::atomic<std::uint64_t> current{0};
  for (auto _ : state) {
    auto built = explorer::rebuild(in, current);
    benchmark::DoNotOptimize(built->rank.total());
  }
}
BENCHMARK(BM_NavRebuild10kNonAscii)->Unit(benchmark::kMillisecond);

// The catalogue's widest neighbourhood as canvas content.
std::shared_ptr<const explorer::CardContent> widest() {
  // The search over the whole catalogue runs once; the cold and warm benchmarks then share the
  // same content.
  static const auto content = [] {
    AssetCatalogue c = catalogue::seed();
    const Graph g = Graph::build(std::move(c.nodes), std::move(c.edges));
    const ExplorerConfig config = explorer_config();
    Neighbourhood best;
    for (std::uint32_t i = 0; i < g.ids.size(); ++i) {
      Neighbourhood n = g.neighbourhood(i, config.edge_kinds, false);
      // The strict comparison keeps the first of several equally wide neighbourhoods, so the
      // choice does not waver between runs.
      if (n.nodes.size() > best.nodes.size()) best = std::move(n);
    }
    auto out = std::make_shared<explorer::CardContent>();
    std::unordered_map<std::uint32_t, std::size_t> position;
    for (std::uint32_t idx : best.nodes) {
      const AssetNode* n = g.resolve(idx);
      // Read before the push, so size() is the index the new card is about to get. Links name
      // cards by that index, not by graph index, so the map is needed to translate their ends.
      position[idx] = out->cards.size();
      out->cards.push_back(explorer::CanvasCard{n->id, n->title, n->summary, n->kind});
    }
    for (std::size_t e : best.links) {
      const GraphEdge& edge = g.edges[e];
      // The range check comes first, so an edge whose kind is not configured is drawn solid
      // instead of reading past the end.
      const bool dashed = edge.kind.value < config.edge_kinds.size() && config.edge_kinds[edge.kind.value].dashed;
      // Both ends must be among best.nodes: operator[] would quietly insert 0 for an absent one
      // and tie the link to the first card.
      out->links.push_back(explorer::CanvasLink{position[edge.from], position[edge.to], dashed});
    }
    return std::shared_ptr<const explorer::CardContent>(std::move(out));
  }();
  return content;
}

// Every third card has an empty second line and every fourth link is dashed: 100 of 300 cards and
// 250 of 1,000 links. Links may repeat or join a card to itself. At least one card is needed if
// there are links, because of the modulo.
std::shared_ptr<const explorer::CardContent> synthetic(std::size_t cards, std::size_t links) {
  auto out = std::make_shared<explorer::CardContent>();
  std::mt19937_64 rng(11);
  for (std::size_t i = 0; i < cards; ++i) {
    out->cards.push_back(explorer::CanvasCard{"c" + std::to_string(i), "Card number " + std::to_string(i),
                                              i % 3 ? "a second line" : "", KindId{i % 9}});
  }
  for (std::size_t l = 0; l < links; ++l) {
    const std::size_t a = rng() % cards, b = rng() % cards;
    out->links.push_back(explorer::CanvasLink{a, b, l % 4 == 0});
  }
  return out;
}

void layout_bench(benchmark::State& state, std::shared_ptr<const explorer::CardContent> content, bool warm) {
  const explorer::CanvasLook look = explorer::ExplorerMetrics::preset(1);
  const auto empty = explorer::CanvasLayout::make_empty();
  // Lays the content out once before timing. Warm iterations all start from this same result, not
  // from each other's. The cold ones start from the empty layout, but with a font system that has
  // already met these texts, so cold refers to the layout only.
  const auto shown = explorer::layout_cards(fonts(), look, content, empty, 1, true).next;
  state.counters["cards"] = static_cast<double>(content->cards.size());
  state.counters["links"] = static_cast<double>(content->links.size());
  for (auto _ : state) {
    auto r = warm ? explorer::layout_cards(fonts(), look, content, shown, 1, false)
                  : explorer::layout_cards(fonts(), look, content, empty, 1, true);
    benchmark::DoNotOptimize(r.layout.get());
  }
}

void BM_LayoutWidestCold(benchmark::State& s) { layout_bench(s, widest(), false); }
void BM_LayoutWidestWarm(benchmark::State& s) { layout_bench(s, widest(), true); }
void BM_Layout300Cold(benchmark::State& s) { layout_bench(s, synthetic(300, 1000), false); }
void BM_Layout300Warm(benchmark::State& s) { layout_bench(s, synthetic(300, 1000), true); }
BENCHMARK(BM_LayoutWidestCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutWidestWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout300Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout300Warm)->Unit(benchmark::kMillisecond);

// The target is under 100 µs.
void BM_FingerprintLiveConfig(benchmark::State& state) {
  // Made outside the loop, so only the fingerprint itself is timed.
  const ExplorerConfig config = explorer_config();
  for (auto _ : state) benchmark::DoNotOptimize(config.fingerprint());
}
BENCHMARK(BM_FingerprintLiveConfig)->Unit(benchmark::kMicrosecond);

// Every id and a few misses; `allocations` must stay 0.
void BM_DocumentLookup(benchmark::State& state) {
  std::vector<std::string_view> probes(catalogue::document_ids().begin(), catalogue::document_ids().end());
  probes.push_back("system/glossarY");
  probes.push_back("system/dataview/abcdefghijklmno");
  // One lookup before counting starts, so that anything set up on first use is not charged to the
  // measured lookups.
  benchmark::DoNotOptimize(catalogue::document_text("warm-up"));
  std::uint64_t allocations = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    // Counts around the probe loop only, which keeps allocations made elsewhere, such as by the
    // benchmark library, out of the sum.
    const std::uint64_t before = bench_support::allocations();
    for (std::string_view id : probes) found += catalogue::document_text(id).has_value() ? 1 : 0;
    allocations += bench_support::allocations() - before;
  }
  benchmark::DoNotOptimize(found);
  // The total over all iterations, not a mean, so one stray allocation cannot be rounded away.
  state.counters["allocations"] = static_cast<double>(allocations);
  // The library multiplies this by the iteration count and divides by the time, giving single
  // lookups per second, not passes over the probe list.
  state.counters["lookups"] = benchmark::Counter(static_cast<double>(probes.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DocumentLookup)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
