// The viewer's part of the phase-loop diagnostic: the open dashboard's
// panels are its items only while the viewer is settled on it and its
// content is not busy; a step on one of them records the dashboard anew.
#include <gtest/gtest.h>

#include "dashboard/viewer.hpp"
#include "docking/tests/fake_content.hpp"
#include "text-engine/testing/fonts.hpp"

namespace dashboard {
namespace {

using docking::testing::FakeContent;
using docking::testing::Log;

struct PhaseViewer {
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::unique_ptr<Viewer> v;
  docking::PanelCtx ctx;
  std::vector<docking::PanelId> panes;  // the first dashboard's, in layout order

  PhaseViewer() {
    auto factory = std::make_shared<const std::function<std::unique_ptr<docking::PanelContent>(
        std::uint64_t, const docking::DockLook&, const docking::PanelCtx&)>>(
        [log = log](std::uint64_t, const docking::DockLook&, const docking::PanelCtx&)
            -> std::unique_ptr<docking::PanelContent> { return std::make_unique<FakeContent>(log, "f"); });
    v = Viewer::create(test_fonts(), {"One", "Two"}, ViewerMetrics::medium(), factory);
    v->viewport = {0, 0, 1600, 900};
    v->fit_step();
    docking::DashboardContent& c = *v->dashboards[0].content;
    auto [ok, a] = c.insert_content(std::make_unique<FakeContent>(log, "a"), 0, std::nullopt);
    auto [ok2, b] = c.insert_content(std::make_unique<FakeContent>(log, "b"), a, docking::Side::Right);
    EXPECT_TRUE(ok && ok2);
    panes = c.panel_ids();
    for (auto& e : v->dashboards) e.dirty = false;
  }
};

TEST(PhaseLoop, TheOpenSettledIdleDashboardsPanesAreTheItems) {
  PhaseViewer f;
  Viewer& v = *f.v;
  ASSERT_EQ(f.panes.size(), 2u);
  std::vector<std::uint64_t> items{99};
  v.phase_items(items);
  EXPECT_TRUE(items.empty()) << "nothing open";
  v.select(0);
  v.phase_items(items);
  EXPECT_TRUE(items.empty()) << "selected among the cards, not open";
  v.select_now(0);
  ASSERT_TRUE(v.is_settled());
  v.phase_items(items);
  EXPECT_EQ(items, std::vector<std::uint64_t>(f.panes.begin(), f.panes.end()));
  // A press held on a pane: the content is busy, the loop waits.
  docking::DashboardContent& c = *v.dashboards[0].content;
  c.set_bounds({0, 0, 800, 600});
  ASSERT_TRUE(c.pointer_down(100, 300, f.ctx));
  ASSERT_TRUE(c.is_busy());
  v.phase_items(items);
  EXPECT_TRUE(items.empty()) << "busy";
  c.pointer_up(0);
  c.pointer_cancel(f.ctx);
  // Switching to another dashboard: not settled.
  v.cycle_selection(1, f.ctx);
  ASSERT_FALSE(v.is_settled());
  v.phase_items(items);
  EXPECT_TRUE(items.empty()) << "switching";
}

TEST(PhaseLoop, AStepOnAPaneOfTheOpenDashboardRecordsItAnew) {
  PhaseViewer f;
  Viewer& v = *f.v;
  EXPECT_FALSE(v.phase_step(f.panes[0])) << "nothing open";
  v.select_now(0);
  v.dashboards[0].dirty = false;
  EXPECT_FALSE(v.phase_step(987654)) << "no such pane";
  EXPECT_FALSE(v.dashboards[0].dirty);
  EXPECT_TRUE(v.phase_step(f.panes[0]));
  EXPECT_TRUE(v.dashboards[0].dirty);
  EXPECT_FALSE(v.dashboards[1].dirty);
}

}  // namespace
}  // namespace dashboard
