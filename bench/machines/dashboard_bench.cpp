// The dashboard machine and shell: the listing diff of a refetched world of
// 5,000 dashboards, the idle pump on the frame thread (with a count of the
// heap allocations it makes), and the legacy read of a 200-panel layout.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "alloc_count.hpp"
#include "json/json.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "tavrin-dashboard/legacy_layout.hpp"
#include "tavrin-dashboard/shell.hpp"

namespace tavrin_dashboard {
namespace {

// Builds a JSON array of `n` dashboards with ids 1 to n, where only the first `renamed` names end
// in "!". Two listings of the same length therefore differ in nothing but those names:
// listing(5000, 50) holds "Board 50!" and then "Board 51", and `lastModified` stays 2 in both.
std::string listing(int n, int renamed) {
  std::string out = "[";
  for (int i = 1; i <= n; ++i) {
    if (i > 1) out += ",";
    out += fmt::format(
        R"({{"id":{},"type":"DASHBOARD","name":"Board {}{}","description":"","createdBy":7,"createdAt":1,"lastModified":2,"versions":[{{"version":1,"createdBy":7,"createdAt":3,"payload":"p/{}"}}]}})",
        i, i, i <= renamed ? "!" : "", i);
  }
  return out + "]";
}

// Answers the requests of a single `take_rest` call, matched by exact path: the user lookup gets
// id 7, the asset listing gets `body`, and other paths get an empty array. Each reply has status
// 200 and carries the job of its own request.
void answer_world(DashboardMachine& m, const std::string& body) {
  for (auto& r : m.take_rest()) {
    std::string reply = "[]";
    if (r.request.path == "/api/auth/user/id/0") reply = R"({"id":7,"email":"me@x"})";
    else if (r.request.path == "/api/asset") reply = body;
    m.on_rest_reply(r.job, auth::outcome::Reply{200, std::move(reply)});
  }
}

void BM_DashboardListingDiff5000(benchmark::State& state) {
  const std::string before = listing(5000, 0);
  const std::string after = listing(5000, 50);
  DashboardMachine m;
  m.list();
  answer_world(m, before);
  // Requests and outcomes left from the first load are taken here, so that `changed` counts a
  // refetch and not the setup.
  m.take_rest();
  m.take_outcomes();
  bool flip = false;
  std::size_t changed = 0;
  for (auto _ : state) {
    m.on_event(auth::event::Authenticated{"me@x", "1"});
    // The machine starts out holding `before`, so the first pass must answer with `after`.
    // Swapping on each pass keeps 50 names different every time; the same body twice would leave
    // nothing to diff.
    answer_world(m, flip ? before : after);
    flip = !flip;
    changed = m.take_outcomes().size();
  }
  state.counters["changed"] = static_cast<double>(changed);
}
BENCHMARK(BM_DashboardListingDiff5000)->Unit(benchmark::kMillisecond);

void BM_DashboardIdlePump(benchmark::State& state) {
  auto rest = std::make_shared<machine_shell::testing::FakeRest>();
  DashboardShell shell{DashboardPorts{.session = nullptr, .connected = [] { return false; }, .rest = rest}};
  // The first pump runs ahead of the baseline count, which keeps its one-time work out of
  // allocs/pump.
  shell.pump();
  const std::uint64_t before = bench_support::allocations();
  for (auto _ : state) {
    shell.pump();
    benchmark::DoNotOptimize(shell.take_outcomes());
  }
  state.counters["allocs/pump"] =
      static_cast<double>(bench_support::allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DashboardIdlePump)->Unit(benchmark::kMicrosecond);

void BM_LegacyRead200Panels(benchmark::State& state) {
  // 200 one-tab panels under a balanced tree of splits (the reader's depth
  // cap and the JSON reader's nesting limit both hold), with properties.
  json::Value layout;
  {
    std::vector<json::Value> level;
    for (int i = 1; i <= 200; ++i)
      level.push_back(*json::parse(fmt::format(
          R"({{"type":"tabs","tabs":[{{"name":"T{}","child":{{"type":"component","typeId":"Data View","instanceId":"c{}"}}}}]}})", i, i)));
    // Pairs neighbours until one root is left: 200, 100, 50, 25, 13, 7, 4, 2, 1, so eight levels
    // of splits. Chaining the panels one under another would nest 199 deep.
    while (level.size() > 1) {
      std::vector<json::Value> next;
      for (std::size_t i = 0; i + 1 < level.size(); i += 2) {
        json::Object split;
        split.insert("type", json::Value("vsplit"));
        split.insert("divider", json::Value::from_f64(0.5));
        split.insert("top", std::move(level[i]));
        split.insert("bottom", std::move(level[i + 1]));
        next.push_back(json::Value(std::move(split)));
      }
      // An odd node has no partner and moves up a level unchanged, as when 25 nodes become 12
      // splits and one carried node.
      if (level.size() % 2) next.push_back(std::move(level.back()));
      level = std::move(next);
    }
    json::Object root;
    root.insert("name", json::Value("Big"));
    root.insert("child", std::move(level.front()));
    json::Object props;
    // The keys c1 to c200 match the `instanceId` values of the panels above, so each panel has a
    // properties entry.
    for (int i = 1; i <= 200; ++i)
      props.insert(fmt::format("c{}", i), *json::parse(R"({"feed":"f","columnWidths":[1,2]})"));
    root.insert("componentProperties", json::Value(std::move(props)));
    layout = json::Value(std::move(root));
  }
  for (auto _ : state) {
    auto r = legacy_layout::from_legacy(layout);
    if (!r) state.SkipWithError("legacy read failed");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_LegacyRead200Panels)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavrin_dashboard

BENCHMARK_MAIN();
