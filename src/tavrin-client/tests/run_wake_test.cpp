// The mock agents' step while the Studio's Run section watches an agent:
// its due time is the frame tick's own, not the slot pump's. A due time
// ahead wakes the event loop at it; one that has come counts "run.due" and
// asks the main window for a frame, whose follow-up runs the slot pump and
// with it the agents' step.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "agent-slot/feed.hpp"
#include "mock_client_run.hpp"
#include "perf/perf.hpp"
#include "tavrin-client/agent_host.hpp"
#include "ui-shell/frame_tick.hpp"

namespace tavrin_client {
namespace {

struct RunWake : testing_support::MockClientRun {
  RunWake() : MockClientRun(false) {}

  std::uint64_t counted(std::string_view name) {
    std::uint64_t n = 0;
    for (auto& [k, v] : perf::take_counters())
      if (k == name) n += v;
    return n;
  }
};

TEST_F(RunWake, TheWatchedAgentsStepIsTheFrameTicksDueTime) {
  ASSERT_TRUE(settle()) << "the corpus landed";
  const ui_shell::Instant now = ui_shell::Instant{} + std::chrono::hours(1);
  std::uint64_t wall = 1'000'000;
  app.clocks.now = [&] { return now; };
  app.clocks.wall_ms = [&] { return wall; };

  // The Run section shows, on the screen, with an agent selected: the mock
  // steps it 1.5 s after the pump.
  state->agent = std::make_shared<agent_slot::AgentFeed>(agent_slot::AgentFeed::new_mock([](std::string_view) {}));
  state->agent->set_run_shown(true);
  state->agent->set_on_screen(true);
  state->agent->select(std::string("session:1"));
  state->agent->pump_prepare(1'000'000);
  ASSERT_EQ(state->agent->tick_due(), std::optional<std::int64_t>(1'001'500));
  EXPECT_EQ(hooks->agent_next_run_ms(app), std::optional<std::uint64_t>(1'001'500));
  // Not one of the slot pump's deadlines: it would pump without a frame to
  // show the step.
  const std::optional<ui_shell::Instant> pump = hooks->slots_next_deadline(app, now);
  EXPECT_TRUE(!pump || *pump < now + std::chrono::milliseconds(1500)) << "the pump's own deadline only";
  EXPECT_EQ(agent_next_wake(*state->agent, now, std::chrono::nanoseconds(16'667'000)), std::nullopt);

  perf::set_enabled(true);
  perf::take_counters();
  // Ahead: the loop wakes at it, no window is asked to draw for it.
  wall = 1'001'000;
  app.roots[0].redraw_reasons.clear();
  app.pump_due.reset();
  auto asked = ui_shell::frame_tick(app, now, false);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), std::pair<ui_shell::WindowId, ui_shell::Reason>{1, "deadline"}), 0);
  ASSERT_TRUE(app.next_wake.has_value());
  EXPECT_LE(*app.next_wake, now + std::chrono::milliseconds(500));
  EXPECT_EQ(counted("run.due"), 0u);
  // Come: counted, and the main window asked for the frame that steps it.
  wall = 1'001'500;
  ASSERT_EQ(hooks->agent_next_run_ms(app), std::optional<std::uint64_t>(1'001'500)) << "still watched";
  // The pump not due in this tick (this run has no Studio on the screen: a
  // pump would stop the watch before the step is seen).
  app.pump_due = now + std::chrono::hours(1);
  app.pump_owed = false;
  asked = ui_shell::frame_tick(app, now, false);
  EXPECT_EQ(counted("run.due"), 1u);
  EXPECT_NE(std::find(asked.begin(), asked.end(), std::pair<ui_shell::WindowId, ui_shell::Reason>{1, "deadline"}),
            asked.end());
  perf::set_enabled(false);
}

TEST_F(RunWake, WithoutAWatchedAgentNothingIsDue) {
  EXPECT_FALSE(hooks->agent_next_run_ms(app));
  state->agent = std::make_shared<agent_slot::AgentFeed>(agent_slot::AgentFeed::new_mock([](std::string_view) {}));
  state->agent->set_run_shown(true);
  state->agent->set_on_screen(true);
  state->agent->pump_prepare(1'000'000);
  EXPECT_FALSE(hooks->agent_next_run_ms(app)) << "no agent selected";
}

}  // namespace
}  // namespace tavrin_client
