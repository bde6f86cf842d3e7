// Window input: from an input event to the redraw request the next tick
// hands the runner, a key routed past every taker to its hotkey, and the
// idle tick with every secondary window installed but hidden (it must ask
// for no redraw and no timed wake: an idle client sleeps).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "app-loop/input.hpp"
#include "app-loop/tests/input_fakes.hpp"
#include "ui-shell/frame_tick.hpp"

namespace {

using namespace input_fakes;

double max_of(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// A pointer move the viewer answers with a hover change: routed, the
// cursor set, "input" pushed, then drained as the tick drains it.
void BM_EventToRedrawRequest(benchmark::State& state) {
  World w;
  w.main.hover = true;
  float x = 100;
  for (auto _ : state) {
    x = x > 700 ? 100 : x + 1;
    app_loop::handle_input(w.app, 100, moved(x, 300));
    auto requests = ui_shell::drain_redraw_reasons(w.app);
    benchmark::DoNotOptimize(requests);
    w.main.log.calls.clear();
    w.hooks->log.calls.clear();
  }
}
BENCHMARK(BM_EventToRedrawRequest)->Repetitions(9)->ComputeStatistics("max", max_of)->ReportAggregatesOnly(true);

// A character key that no taker wants (prompt closed, no modal, no docked
// browser, the deck's editing declines) and that ends at its hotkey.
void BM_KeyThroughTheTakers(benchmark::State& state) {
  World w;
  w.main.deck = true;
  const ShellInputEvent key = key_event(char_key("c"));
  for (auto _ : state) {
    app_loop::handle_input(w.app, 100, key);
    w.main.log.calls.clear();
    w.app.roots[0].redraw_reasons.clear();
  }
}
BENCHMARK(BM_KeyThroughTheTakers)->Repetitions(9)->ComputeStatistics("max", max_of)->ReportAggregatesOnly(true);

// The tick of an idle client whose six secondary windows are hidden.
void BM_IdleTickHiddenSecondaries(benchmark::State& state) {
  World w;
  for (auto* s : {&w.app.browser, &w.app.assistants[0], &w.app.assistants[1], &w.app.inspector, &w.app.editor,
                  &w.app.teams})
    (*s)->visible = false;
  std::uint64_t requests = 0, timed = 0;
  ui_shell::Instant now = ui_shell::Instant{} + std::chrono::hours(1);
  for (auto _ : state) {
    now += std::chrono::milliseconds(16);
    auto r = ui_shell::frame_tick(w.app, now, false);
    requests += r.size();
    timed += w.app.next_wake.has_value() ? 1 : 0;
  }
  // Both stay 0: nothing redraws and the loop waits for events.
  state.counters["redraw_requests"] = static_cast<double>(requests);
  state.counters["timed_wakes"] = static_cast<double>(timed);
}
BENCHMARK(BM_IdleTickHiddenSecondaries);

}  // namespace

BENCHMARK_MAIN();
