// The explorer's hot paths: deriving the asset graph from a 5,000-asset
// listing, building a graph, the configuration fingerprint (target under
// 100 us) and an idle shell pump (well under 50 us).
#include <benchmark/benchmark.h>

#include <deque>

#include <fmt/format.h>

#include "json/reader.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "tavrin-explorer/tavrin_explorer.hpp"

namespace {

using namespace tavrin_explorer;

// Times the derivation of an asset graph from a synthetic listing, a graph build from ready nodes
// and edges, the configuration fingerprint and an idle shell pump. The listing is built once as a
// function static and shared by the two graph benchmarks, so its cost falls outside their loops.
// Its assets point into payloads owned by the same object, which therefore has to outlive them and
// must not be copied member by member.
struct Library {
  // A deque, because assets keep pointers to its elements: push_back on a deque leaves existing
  // elements where they are, while a growing vector would move them.
  std::deque<json::Value> payloads;
  std::vector<ListedAsset> assets;
  std::vector<ToolRow> tools;
};

// 5,000 assets of every library type with current payloads that reference
// one another (about 20 headless and 20 handover specialists), and 200
// catalogued tools.
const Library& library() {
  static const Library lib = [] {
    Library l;
    const char* types[] = {"AGENT", "SPECIALIST", "ROLE", "SKILL", "PROMPT", "SESSION_CONFIGURATION",
                           "TEMPLATE", "RECORD_SPEC", "DATA_SCHEMA", "ROLE"};
    for (int i = 0; i < 5000; ++i) {
      ListedAsset a;
      a.id = i + 1;
      a.type = types[i % 10];
      a.name = fmt::format("Library/desk{}/asset-{}-name", i % 37, i);
      a.description = "description";
      // Version ids follow from the index, which lets payloads name them without a lookup: asset 4
      // has versions 41 and 42, and (i + 4) * 10 + 2 for i = 0 gives 42, its second version.
      a.versions = {{i * 10 + 1, 1}, {i * 10 + 2, 2}};
      std::string payload;
      if (a.type == "AGENT" || a.type == "SPECIALIST") {
        // Desk and asset number must come from the same index, or the name matches nothing: for i
        // = 0 the role is Library/desk2/asset-2-name. Both i % 50 == 1 and i % 50 == 11 fall on
        // specialists, 100 of each, so agents stay interactive.
        payload = fmt::format(
            R"({{"delivery":"{}","instructions":{{"roleChain":["Library/desk{}/asset-{}-name"],"promptVersionId":{}}},"tools":["runSpecialist","tool{}"]}})",
            i % 50 == 1 ? "headless" : i % 50 == 11 ? "handover" : "interactive", (i + 2) % 37, i + 2, (i + 4) * 10 + 2, i % 200);
      } else if (a.type == "ROLE" || a.type == "SKILL") {
        payload = fmt::format(
            R"({{"links":["Library/desk{}/asset-{}-name"],"text":"Use loadskill Library/desk{}/asset-{}-name when needed, then Users/x/y."}})",
            (i + 1) % 37, i + 1, (i + 11) % 37, i + 11);
      } else if (a.type == "RECORD_SPEC") {
        payload = fmt::format(R"({{"shape":{{"ref":"Library/desk{}/asset-{}-name","properties":{{"a":{{"$ref":"asset:x"}}}}}}}})",
                              (i + 10) % 37, i + 10);
      } else if (a.type == "SESSION_CONFIGURATION") {
        // For i = 5 this names version 62, the second version of template asset 6, and carries
        // prompt version 42 as a string rather than a number.
        payload = fmt::format(R"({{"templateVersionId":{},"properties":{{"p":"{}"}}}})", (i + 1) * 10 + 2, (i - 1) * 10 + 2);
      }
      if (!payload.empty()) {
        // The parse result is dereferenced unchecked, so an edit to the formats above must still
        // yield valid JSON. Types without a payload skip this and leave the asset's payload unset.
        l.payloads.push_back(*json::parse(payload));
        a.payload = ListedPayload{2, &l.payloads.back()};
      }
      l.assets.push_back(std::move(a));
    }
    // After the sort an asset's position no longer equals its index i. The payload pointers stay
    // valid, since they point into the deque and not into this vector.
    std::stable_sort(l.assets.begin(), l.assets.end(), [](const ListedAsset& x, const ListedAsset& y) {
      return x.type != y.type ? x.type < y.type : x.name < y.name;
    });
    for (int t = 0; t < 200; ++t) l.tools.push_back(ToolRow{"group", fmt::format("tool{}", t), "", {}, {}});
    return l;
  }();
  return lib;
}

void BM_DeriveGraph5000(benchmark::State& state) {
  const Library& l = library();
  std::unordered_set<std::int64_t> writable;
  for (int i = 0; i < 5000; i += 2) writable.insert(i);
  std::size_t edges = 0;
  for (auto _ : state) {
    Graph g = derive_graph(l.assets, l.tools, writable);
    edges = g.edges.size();
    benchmark::DoNotOptimize(g);
  }
  state.counters["edges"] = static_cast<double>(edges);
}
BENCHMARK(BM_DeriveGraph5000)->Unit(benchmark::kMillisecond);

void BM_GraphBuild(benchmark::State& state) {
  const Graph source = derive_graph(library().assets, library().tools, {});
  std::vector<explorer_core::AssetEdge> edges;
  // The derived graph's edges hold positions into its ids, while the build takes edges by id, so
  // they are translated back once before timing.
  for (const auto& e : source.edges) edges.push_back({source.ids[e.from], source.ids[e.to], e.kind});
  for (auto _ : state) {
    state.PauseTiming();
    // The build consumes its input, so each pass needs new copies; they are made with the clock
    // stopped to keep copying out of the figure.
    std::vector<explorer_core::AssetNode> n = source.nodes;
    std::vector<explorer_core::AssetEdge> e = edges;
    state.ResumeTiming();
    Graph g = Graph::build(std::move(n), std::move(e));
    benchmark::DoNotOptimize(g);
  }
  state.counters["nodes"] = static_cast<double>(source.nodes.size());
  state.counters["edges"] = static_cast<double>(edges.size());
}
BENCHMARK(BM_GraphBuild)->Unit(benchmark::kMillisecond);

void BM_ConfigFingerprint(benchmark::State& state) {
  const ExplorerConfig config = explorer_config();
  for (auto _ : state) benchmark::DoNotOptimize(config.fingerprint());
}
BENCHMARK(BM_ConfigFingerprint)->Unit(benchmark::kMicrosecond);

void BM_IdlePump(benchmark::State& state) {
  using namespace machine_shell::testing;
  auto session = std::make_shared<FakeSession>();
  auto rest = std::make_shared<FakeRest>();
  auto pool = std::make_shared<ManualPool>();
  auto shell = ExplorerShell::create(session, rest, pool);
  // Runs the shell's startup work to the end before the loop, so that the timed pumps do not
  // include it.
  shell->kick();
  pool->run_all();
  for (auto _ : state) {
    shell->schedule_pump();
    pool->run_all();
  }
}
BENCHMARK(BM_IdlePump)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
