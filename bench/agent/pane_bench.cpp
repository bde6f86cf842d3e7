// The agent monitor pane: a frame with nothing changed (the feed sync is
// counter compares, no label is laid out, nothing is allocated), the frame
// after 1,000 agents changed, and text-preparation jobs started against
// results delivered while the memory view scrolls fast.
//
// The unchanged frame's one allocation is the grid's: a row's cell value is
// a text made anew for each visible row when painted, and the memory row
// "agentCurrentPrompt" is longer than a short-string buffer.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <chrono>
#include <thread>

#include "agent-pane/pane.hpp"
#include "alloc_count.hpp"
#include "text-engine/testing/fonts.hpp"

namespace {

using namespace agent_pane;

constexpr Rect kBounds{0, 0, 1600, 900};

std::vector<agent::AgentRecord> records(std::size_t n, bool paused) {
  std::vector<agent::AgentRecord> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    out[i].id = fmt::format("session:{}", i);
    out[i].name = fmt::format("desk/{}/agent {}", i % 17, i);
    out[i].description = "Watches the desk's inbox.";
    out[i].parameters = {{"promptVersionId", "1207"}};
    out[i].paused = paused;
  }
  return out;
}

// A model of `n` agents with the first one selected and a memory list.
AgentAdapter model_of(std::size_t n) {
  AgentAdapter m;
  m.records = records(n, false);
  m.selected = "session:0";
  std::vector<MemoryEntry> entries;
  for (int i = 0; i < 50; ++i) entries.push_back({{"memory", fmt::format("k{}", i)}, fmt::format("value {}", i)});
  entries.push_back({{"agentCurrentPrompt"}, std::string(4000, 'x')});
  m.memory = state::MemoryReady{std::move(entries), 1000};
  m.connection = 1;
  m.revision = m.agents_rev = m.selection_rev = m.memory_rev = m.connection_rev = 1;
  return m;
}

void frame(AgentPane& p, const AgentAdapter& m, const AgentLook& look) {
  p.sync_feed(m, test_fonts());
  p.layout(kBounds, test_fonts());
  p.paint(test_fonts(), look, 1.0f);
}

void BM_PaneFrameUnchanged(benchmark::State& state) {
  const AgentLook look = AgentLook::light();
  AgentAdapter m = model_of(1000);
  AgentPane p = AgentPane::make(test_fonts());
  for (int i = 0; i < 5; ++i) frame(p, m, look);
  const std::uint64_t labels = p.label_generation;
  const std::uint64_t before = bench_support::allocations();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    frame(p, m, look);
    ++frames;
  }
  state.counters["allocs/frame"] = double(bench_support::allocations() - before) / double(frames);
  state.counters["relabels"] = double(p.label_generation - labels);
}
BENCHMARK(BM_PaneFrameUnchanged)->Unit(benchmark::kMicrosecond);

void BM_PaneFrameAfterThousandAgentsChanged(benchmark::State& state) {
  const AgentLook look = AgentLook::light();
  AgentAdapter m = model_of(1000);
  AgentPane p = AgentPane::make(test_fonts());
  frame(p, m, look);
  bool paused = false;
  for (auto _ : state) {
    state.PauseTiming();
    paused = !paused;
    for (auto& r : m.records) r.paused = paused;
    ++m.agents_rev;
    ++m.revision;
    state.ResumeTiming();
    frame(p, m, look);
  }
}
BENCHMARK(BM_PaneFrameAfterThousandAgentsChanged)->Iterations(100)->Unit(benchmark::kMicrosecond);

// One frame per scroll step of 30 px, as a fast wheel gives them, with the
// jobs on a one-thread pool; afterwards, how many jobs ran to a result and
// how many results reached the mailbox, against the requests made.
void BM_TextPrepFastMemoryScroll(benchmark::State& state) {
  const AgentLook look = AgentLook::light();
  AgentAdapter m = model_of(10);
  std::string big = "{";
  for (int i = 0; i < 3000; ++i) big += fmt::format("\"key{}\": \"{}\",\n", i, std::string(40, 'v'));
  big += "\"end\": 0}";
  std::get<state::MemoryReady>(m.memory).entries.back().text = big;
  auto pool = ui_shell::WorkerPool::create(1, "bench-text", [] {});
  AgentPane p = AgentPane::make(test_fonts());
  p.attach_preparer(std::make_shared<PoolJobSink>(pool, next_text_lane()), std::make_shared<PoolRetire>(pool));
  frame(p, m, look);
  // Wait for the first (full) layout of the memory value.
  while (!p.preparer->adopted || p.preparer->adopted->memory_state != MemoryText::Ready) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    frame(p, m, look);
  }
  TextJobStats& stats = text_job_stats();
  const std::uint64_t started = stats.started, delivered = stats.delivered, stale = stats.stale;
  const std::uint64_t requests = p.preparer->requests;
  float offset = 0;
  for (auto _ : state) {
    offset += 30;
    if (offset > p.memory_scroll.scroll.max_offset()) offset = 0;
    p.memory_scroll.scroll.offset = offset;
    frame(p, m, look);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  frame(p, m, look);
  state.counters["requests"] = double(p.preparer->requests - requests);
  state.counters["jobs_run"] = double(stats.started - started);
  state.counters["jobs_stale"] = double(stats.stale - stale);
  state.counters["delivered"] = double(stats.delivered - delivered);
  state.counters["results_stale"] = double(p.preparer->stale_results);
}
BENCHMARK(BM_TextPrepFastMemoryScroll)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
