// The agent shell: what an idle pump costs, how many session records a
// session-list build reads per second, and the worst time the frame thread
// waits in `ingest` while a pump ingests 1,000 frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "machine-shell/testing/fakes.hpp"
#include "pipeline/client_store.hpp"
#include "tavrin-agent/shell.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using machine_shell::testing::FakeRest;
using machine_shell::testing::FakeSession;
using machine_shell::testing::ManualPool;
using tavrin_agent::AgentShell;

machine_shell::SessionItem agent_frame(int i) {
  auth::session::ServerMessage m;
  m.type_id = "EventNotificationDTO";
  m.text = R"({"serverOriginatingMessageTypeId":"EventNotificationDTO","channelId":"agent","event":{"eventTypeId":"Input","text":"t)" +
           std::to_string(i) + R"("}})";
  return auth::event::Message{std::move(m)};
}

void BM_IdlePumpAgent(benchmark::State& state) {
  auto shell = AgentShell::create(std::make_shared<FakeSession>(), std::make_shared<FakeRest>(),
                                  std::make_shared<ManualPool>());
  AgentShell::pump(shell, [] {});
  shell->take_outbox();
  for (auto _ : state) AgentShell::pump(shell, [] {});
}
BENCHMARK(BM_IdlePumpAgent)->Unit(benchmark::kMicrosecond);

// Session rows built from 1,000 session records (visibility, grants, output
// channel names, sort); items are records read.
void BM_AgentSessionRecords(benchmark::State& state) {
  tavrin_agent::AgentMachine m;
  pipeline::ChangeBatch batch;
  for (int i = 0; i < 1000; ++i) {
    tavrin::SessionEntry e;
    e.session_id = std::to_string(100000 + (i * 7919) % 1000);
    e.name = "session " + std::to_string(i % 97);
    e.user_id = i % 3;
    e.output_channel_id = "out-" + e.session_id;
    batch.emplace_back(pipeline::SessionPut{std::move(e)});
  }
  pipeline::ingest::apply_changes(m.kernel().store(), std::move(batch), 0);
  m.kernel().store().flush();
  std::size_t rows = 0;
  for (auto _ : state) {
    auto r = m.session_rows();
    rows = r.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AgentSessionRecords)->Unit(benchmark::kMicrosecond);

// The worst `ingest` call on the frame thread while a pump on another
// thread ingests 1,000 frames; the frame thread hands in an item about
// every 20 µs.
void BM_AgentIngestWhilePumping(benchmark::State& state) {
  auto shell = AgentShell::create(std::make_shared<FakeSession>(), std::make_shared<FakeRest>(),
                                  std::make_shared<ManualPool>());
  std::vector<machine_shell::SessionItem> frames;
  for (int i = 0; i < 1000; ++i) frames.push_back(agent_frame(i));
  const machine_shell::SessionItem extra = agent_frame(-1);
  std::int64_t worst_ns = 0;
  std::vector<std::int64_t> waits;
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& f : frames) shell->ingest(f);
    std::atomic<bool> done{false};
    state.ResumeTiming();
    std::thread pump([&] {
      AgentShell::pump(shell, [] {});
      done.store(true);
    });
    while (!done.load()) {
      const auto t0 = Clock::now();
      shell->ingest(extra);
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
      worst_ns = std::max<std::int64_t>(worst_ns, ns);
      waits.push_back(ns);
      const auto until = Clock::now() + std::chrono::microseconds(20);
      while (Clock::now() < until) {
      }
    }
    pump.join();
    state.PauseTiming();
    AgentShell::pump(shell, [] {});  // drain what the frame thread handed in
    shell->take_outbox();
    state.ResumeTiming();
  }
  state.counters["worst_ingest_us"] = static_cast<double>(worst_ns) / 1000.0;
  std::sort(waits.begin(), waits.end());
  if (!waits.empty()) {
    state.counters["p50_us"] = static_cast<double>(waits[waits.size() / 2]) / 1000.0;
    state.counters["p999_us"] = static_cast<double>(waits[waits.size() * 999 / 1000]) / 1000.0;
  }
  state.counters["ingests_during_pumps"] = static_cast<double>(waits.size());
}
BENCHMARK(BM_AgentIngestWhilePumping)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
