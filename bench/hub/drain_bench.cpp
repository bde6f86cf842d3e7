// The hub drain's hand-over of an inspected item: one pass of the intent
// drain over an `Inspect` of an item whose body is 1, 11 or 20 MB, on the
// frame thread, until the shell holds the inspect request the application
// takes for the inspector. The live arm's item comes from a stored event
// rendered into the live model; the mock arm's from the hosting's fixtures.
// The request is dropped off the clock (the inspector keeps its body for as
// long as it shows it). The C library's mmap threshold is pinned at its
// default, so a large copy meets fresh pages as an inspect in a running
// client does (a freed large block otherwise raises the threshold and the
// loop's next copy reuses warm heap pages, which hides the page faults).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#include "hub-slot/drain.hpp"
#include "hub-slot/live_arm.hpp"
#include "hub-slot/live_step.hpp"
#include "hub/mock.hpp"
#include "tavrin-hub/model.hpp"

namespace {

std::string body_of(std::size_t megabytes) {
  std::string out;
  out.reserve(megabytes << 20);
  // A JSON-ish text, as a tool's large answer would be.
  while (out.size() + 64 <= (megabytes << 20)) out += R"({"row":12345,"book":"EU rates","price":101.25,"qty":7},)";
  return out;
}

void pin_mmap_threshold() { mallopt(M_MMAP_THRESHOLD, 128 * 1024); }

void report(benchmark::State& state, const hub_slot::HubShell& shell) {
  state.counters["body_bytes"] = shell.inspect_request ? static_cast<double>(shell.inspect_request->body.size()) : 0;
}

void BM_HubDrainInspectLive(benchmark::State& state) {
  pin_mmap_threshold();
  const hub::Account account = hub::mock::seed_accounts().front();
  auto arm = std::make_shared<hub_slot::LiveArm>(nullptr, nullptr, account);
  tavrin_hub::HubModel model("ann@example.test");
  tavrin_hub::TranscriptEvent e;
  e.event_id = "event-1";
  e.channel_id = "ch-desk";
  e.timestamp = 1'700'000'000'000;
  e.source = {tavrin::SourcePrincipal::Kind::User, "ann@example.test"};
  tavrin::InputWire w;
  w.text = body_of(static_cast<std::size_t>(state.range(0)));
  e.payload = std::move(w);
  model.set_events(std::span(&e, 1));
  tavrin_hub::transcript::render(model);
  const std::uint64_t id = model.items.begin()->first;
  arm->hub.model.emplace(std::move(model));
  hub_slot::HubShell shell;
  shell.arm = arm;
  shell.lines = [](std::string_view) {};
  for (auto _ : state) {
    hub_slot::live_drain_pass(shell, *arm, {hub::intent::Inspect{id}}, 1'700'000'000'000);
    benchmark::DoNotOptimize(shell.inspect_request);
    state.PauseTiming();
    report(state, shell);
    shell.inspect_request.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HubDrainInspectLive)->Arg(1)->Arg(11)->Arg(20)->ArgName("MB")->Unit(benchmark::kMillisecond);

void BM_HubDrainInspectMock(benchmark::State& state) {
  pin_mmap_threshold();
  auto cell = hub_slot::mock_corpus(hub::mock::seed_accounts());
  const identity_core::Directory directory;
  auto shell = cell->hold();
  hub_slot::MockFixtures fixtures = hub_slot::MockFixtures::seed(shell->local_account(), directory);
  shell->lines = [](std::string_view) {};
  constexpr std::uint64_t kId = 90'001;
  fixtures.records.upsert(hub::TranscriptItem::make(kId, fixtures.channels.front().id, 1'700'000'000'000, "msg",
                                                    body_of(static_cast<std::size_t>(state.range(0)))));
  for (auto _ : state) {
    hub_slot::drain_pass(*shell, fixtures, {hub::intent::Inspect{kId}}, 1'700'000'000'000, directory);
    benchmark::DoNotOptimize(shell->inspect_request);
    state.PauseTiming();
    report(state, *shell);
    shell->inspect_request.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HubDrainInspectMock)->Arg(1)->Arg(11)->Arg(20)->ArgName("MB")->Unit(benchmark::kMillisecond);

}  // namespace
