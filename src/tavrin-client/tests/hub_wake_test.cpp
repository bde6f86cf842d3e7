// The hub's wake-ups over the mock run: the hub's due time is the frame
// tick's own, not the slot pump's. A due time ahead wakes the event loop at
// it; one that has come counts "live.hub.due" and asks the main window for a
// frame, whose follow-up runs the slot pump and with it the hub step.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "hub-slot/shell.hpp"
#include "hub/counterpart.hpp"
#include "hub/mock.hpp"
#include "mock_client_run.hpp"
#include "perf/perf.hpp"
#include "tavrin-client/assistant_host.hpp"
#include "ui-shell/frame_tick.hpp"

namespace tavrin_client {
namespace {

struct HubWakeRun : testing_support::MockClientRun {
  HubWakeRun() : MockClientRun(false) {}

  // Pumps until the slots have nothing due (bounded); true when they rest.
  bool rest(ui_shell::Instant now) {
    for (int i = 0; i < 200; ++i) {
      if (!hooks->slots_next_deadline(app, now)) return true;
      hooks->pump_slots(app);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !hooks->slots_next_deadline(app, now);
  }

  std::uint64_t counted(std::string_view name) {
    std::uint64_t n = 0;
    for (auto& [k, v] : perf::take_counters())
      if (k == name) n += v;
    return n;
  }
};

TEST_F(HubWakeRun, TheHubsDueTimeIsTheFrameTicksAndItsFrameRunsTheHubStep) {
  ASSERT_TRUE(settle()) << "the corpus landed";
  const ui_shell::Instant now = ui_shell::Instant{} + std::chrono::hours(1);
  std::uint64_t wall = 1'000'000;
  app.clocks.now = [&] { return now; };
  app.clocks.wall_ms = [&] { return wall; };
  ASSERT_TRUE(rest(now)) << "the mock run's own work is done";

  // The counterpart answers a message 2 s or more after it.
  state->hub_shell = hub_slot::mock_corpus(hub::mock::seed_accounts());
  {
    auto s = state->hub_shell->hold();
    s->mock()->counterpart = hub::counterpart::greeting(hub::kCounterpartConversation, s->local_account(), 1'000'000);
    s->mock()->counterpart->on_message("hello", 1'000'000);
  }
  const std::optional<std::uint64_t> due = hooks->hub_due_ms(app);
  ASSERT_TRUE(due.has_value());
  ASSERT_GE(*due, 1'000'000u);
  wall = *due - 500;

  perf::set_enabled(true);
  perf::take_counters();
  // Ahead: the pump is not due for it, the event loop wakes at it, and no
  // window is asked to draw.
  EXPECT_FALSE(hooks->slots_next_deadline(app, now)) << "the hub is not one of the slot pump's deadlines";
  app.roots[0].redraw_reasons.clear();  // what the settle's pumps asked for
  // The cards' arrival has finished moving: no frame is owed to it.
  for (int i = 0; i < 500 && root->animation_state() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(root->animation_state(), 0);
  ui_shell::frame_tick(app, now, false);  // the last frame of that arrival
  app.roots[0].redraw_reasons.clear();
  auto asked = ui_shell::frame_tick(app, now, false);
  for (const auto& [w, why] : asked) ADD_FAILURE() << "window " << w << " asked: " << why;
  ASSERT_TRUE(app.next_wake.has_value());
  EXPECT_EQ(*app.next_wake, now + std::chrono::milliseconds(500));
  EXPECT_EQ(counted("live.hub.due"), 0u);

  // Come: counted once, the main window asked for a frame; the frame's
  // follow-up steps the script, and the hub's next step is later.
  wall = *due;
  asked = ui_shell::frame_tick(app, now, false);
  EXPECT_EQ(counted("live.hub.due"), 1u);
  EXPECT_NE(std::find(asked.begin(), asked.end(), std::pair<ui_shell::WindowId, ui_shell::Reason>{1, "deadline"}),
            asked.end());
  const std::uint64_t version = state->hub_shell->hold()->version;
  hooks->after_input(app, 0);
  EXPECT_EQ(state->hub_shell->hold()->version, version + 1) << "the main window's follow-up ran the hub step";
  const std::optional<std::uint64_t> next = hooks->hub_due_ms(app);
  EXPECT_TRUE(!next || *next > *due);
  perf::set_enabled(false);
}

TEST_F(HubWakeRun, WithoutAHubShellTheHubIsNeverDue) {
  state->hub_shell.reset();
  EXPECT_FALSE(hooks->hub_due_ms(app));
}

}  // namespace
}  // namespace tavrin_client
