// The control host in the slot pump over the mock run: the P key starts the
// tour, whose paced requests select the main viewer's open dashboard and
// light each of its panes in turn, then clear the light and the path
// overlay; the pump stays due while the tour runs.
#include "tavrin-client/control_step.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app-loop/input.hpp"
#include "control-host/control_host.hpp"
#include "control-host/viewer/viewer_control.hpp"
#include "document-host/persist_host.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/drain.hpp"
#include "ui-shell/frame_tick.hpp"
#include "mock_client_run.hpp"
#include "text-engine/testing/fonts.hpp"

namespace tavrin_client {
namespace {

struct TourRun : testing_support::MockClientRun {
  TourRun() : MockClientRun(false) { state->control = std::make_unique<ControlSlot>(); }

  dashboard::Viewer& viewer() { return main->viewer(); }

  void press(const char* c) {
    window_loop::KeyEvent k;
    k.character = c;
    k.text = c;
    k.pressed = true;
    app_loop::handle_root_key(app, 0, k);
  }
};

TEST_F(TourRun, ThePKeyTourLightsEachPaneOfTheOpenDashboardInTurn) {
  ASSERT_TRUE(settle()) << "the corpus landed";
  // The dashboard with the most panes, open flat: the tour's pick.
  const control_host::ViewerControl probe(viewer());
  std::uint64_t target = 0;
  std::vector<control_host::ViewerLeaf> leaves;
  for (const dashboard::DashboardEntry& e : viewer().dashboards) {
    auto l = probe.leaves(e.id);
    if (l && l->size() > leaves.size()) {
      leaves = *l;
      target = e.id;
    }
  }
  ASSERT_GE(leaves.size(), 2u) << "a dashboard of several panes to tour";
  // Another dashboard is selected among the cards: the tour's own select
  // request is what moves the selection.
  const std::uint64_t other = viewer().dashboards[0].id == target ? viewer().dashboards[1].id : viewer().dashboards[0].id;
  ASSERT_TRUE(viewer().select_by_id(target));
  viewer().open_requested = true;
  // The opening report of the selection goes out; then the host is idle.
  control_step(app, 0);
  ASSERT_FALSE(control_step(app, 0)) << "idle before P";
  EXPECT_FALSE(control_live(*state->control));
  EXPECT_FALSE(hooks->services_busy(app).control) << "an idle control host holds no scripted run";

  press("p");
  EXPECT_TRUE(control_live(*state->control)) << "the tour keeps the pump due";
  EXPECT_TRUE(hooks->services_busy(app).control) << "a scripted run waits for the tour";
  const ui_shell::Instant now{};
  const auto due = hooks->slots_next_deadline(app, now);
  ASSERT_TRUE(due);
  EXPECT_LE(*due, now + app.effective_frame_interval());

  // Move the selection away now that the tour has its dashboard: the
  // script's first request brings it back.
  std::uint64_t t = 1000;
  // The slot pump runs the step: list, describe, the script is made and
  // its first request issued.
  hooks->pump_slots(app);
  ASSERT_TRUE(std::holds_alternative<control_host::ControlHost::Running>(state->control->host->tour()));
  viewer().open_requested = false;
  ASSERT_TRUE(viewer().select_by_id(other));
  app.roots[0].redraw_reasons.clear();
  t += control_host::kTourPaceMs;
  ASSERT_TRUE(control_step(app, t));  // the select
  ASSERT_TRUE(viewer().selected);
  EXPECT_EQ(viewer().dashboards[*viewer().selected].id, target);
  const auto& reasons = app.roots[0].redraw_reasons;
  EXPECT_NE(std::find(reasons.begin(), reasons.end(), ui_shell::Reason("damage")), reasons.end())
      << "a handled request redraws the main window";
  t += control_host::kTourPaceMs;
  ASSERT_TRUE(control_step(app, t));  // the overlay on
  EXPECT_TRUE(viewer().ids_overlay);

  std::vector<std::pair<std::uint64_t, std::uint64_t>> lit;
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    t += control_host::kTourPaceMs;
    EXPECT_TRUE(control_step(app, t));
    const auto f = viewer().focused_dashboard();
    ASSERT_TRUE(f) << "pane " << i << " lit";
    lit.emplace_back(f->first, f->second);
  }
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    EXPECT_EQ(lit[i].first, target) << i;
    EXPECT_EQ(lit[i].second, leaves[i].leaf) << "pane " << i << " (" << leaves[i].path << ")";
  }
  // The clear issued with the last pane is taken at the next pump; the
  // overlay's end waits for its pace.
  EXPECT_TRUE(control_step(app, t + 1));
  EXPECT_FALSE(viewer().focused_dashboard());
  control_step(app, t + 2);
  EXPECT_TRUE(viewer().ids_overlay) << "nothing is issued before the pace";
  t += control_host::kTourPaceMs;
  control_step(app, t);  // issues the overlay's end
  control_step(app, t + 1);
  EXPECT_FALSE(viewer().ids_overlay);
  // The last events go out; then the host is idle and the pump rests.
  for (int i = 0; i < 3 && control_step(app, t); ++i) {
  }
  EXPECT_FALSE(control_step(app, t));
  EXPECT_FALSE(control_live(*state->control));
  EXPECT_FALSE(hooks->services_busy(app).control) << "the tour over: the control host is not busy";
}

// The per-wake drain belongs to the slot pump alone: its own work (the
// status line, a request for the host) makes the pump due at once, the
// frame tick's pump drains once, and a wake before the pump's next
// deadline does not drain a second time. The people listing the first
// drain asks for is on its way for a few pumps (the mock user service
// answers a fixed number of pumps after each request), each a frame apart
// and each draining once; with nothing left the pump is not due at all.
TEST_F(TourRun, TheDrainRunsOnceAWakeInsideTheSlotPump) {
  ASSERT_TRUE(settle()) << "the corpus landed";
  const ui_shell::Instant now = ui_shell::Instant{} + std::chrono::hours(1);
  const auto frame = app.effective_frame_interval();
  // The status line is not shown yet: due now.
  EXPECT_EQ(hooks->slots_next_deadline(app, now), std::optional<ui_shell::Instant>(now));
  app.pump_due = now;
  ui_shell::frame_tick(app, now, false);
  EXPECT_EQ(state->drain.runs, 1u);
  EXPECT_TRUE(state->drain.status_shown);
  // The listing asked for is pending: the next pump is a frame away, and
  // the services are busy while it is.
  EXPECT_EQ(hooks->slots_next_deadline(app, now), std::optional<ui_shell::Instant>(now + frame));
  EXPECT_TRUE(hooks->services_busy(app).users);
  ui_shell::frame_tick(app, now, false);
  EXPECT_EQ(state->drain.runs, 1u) << "the same instant does not drain again";

  // One drain at each of the pump's deadlines until the people arrived.
  ui_shell::Instant t = now;
  std::uint64_t runs = 1;
  for (int i = 0; i < 20 && app.pump_due; ++i) {
    t = *app.pump_due;
    ui_shell::frame_tick(app, t, false);
    EXPECT_EQ(state->drain.runs, ++runs) << "wake " << i;
  }
  ASSERT_FALSE(app.pump_due) << "the user service answered: nothing due";
  EXPECT_FALSE(hooks->slots_next_deadline(app, t));
  EXPECT_FALSE(hooks->services_busy(app).users);
  EXPECT_GT(state->people.directory.people().size(), 0u) << "the listing arrived";

  // A request for the host is drain work: due at once, taken by one pump.
  app.pending_host_request = ui_shell::HostRequest{ui_shell::HostRequest::Kind::SwitchUser, {}, {}};
  EXPECT_EQ(hooks->slots_next_deadline(app, t), std::optional<ui_shell::Instant>(t));
  ui_shell::frame_tick(app, t, false);  // the wake that notices it sets the pump's deadline
  EXPECT_EQ(state->drain.runs, runs);
  ui_shell::frame_tick(app, t, false);
  EXPECT_EQ(state->drain.runs, runs + 1);
  EXPECT_FALSE(app.pending_host_request.has_value());
}

TEST_F(TourRun, WithoutADocumentHostTheKeyAndTheStepDoNothing) {
  state->host.reset();
  press("p");
  EXPECT_FALSE(control_step(app, 0));
  EXPECT_FALSE(control_live(*state->control));
  EXPECT_FALSE(hooks->slots_next_deadline(app, ui_shell::Instant{}));
}

}  // namespace
}  // namespace tavrin_client
