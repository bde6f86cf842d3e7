// A root window's preview cuts on the build pool: a card's cut goes to the
// head of the pool's queue, ahead of the builds already waiting there, so
// a card's picture never waits for work queued before it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "dashboard/direct.hpp"
#include "dashboard/viewer.hpp"
#include "docking/tests/fake_content.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/look.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-shell/worker.hpp"

namespace tavrin_client {
namespace {

using namespace std::chrono_literals;

TEST(PreviewCuts, ACardsCutIsQueuedAheadOfTheBuildsWaitingOnThePool) {
  ui_shell::WorkerPool pool = ui_shell::WorkerPool::create(1, "cut-queue-test", {});
  auto viewer = dashboard::Viewer::create(test_fonts(), {"FX Desk", "Rates", "Credit"},
                                          dashboard::ViewerMetrics::medium(), nullptr);
  auto log = std::make_shared<docking::testing::Log>();
  for (dashboard::DashboardEntry& e : viewer->dashboards)
    e.content->insert_content(std::make_unique<docking::testing::FakeContent>(log, "a"), 0, std::nullopt);
  viewer->viewport = {0, 0, 1600, 900};
  viewer->fit_step();
  viewer->tick(0.016f, 1);
  std::vector<std::shared_ptr<dashboard::CutSink>> sinks;
  for (const dashboard::CardRecord& c : viewer->cards) sinks.push_back(c.slots[0].sink);
  RootDashboards root(std::move(viewer), test_fonts(), docking::PanelFactory{}, std::make_shared<Look>(), pool);

  // The one worker is held, and a build waits in the queue: when it runs,
  // it sees how many of the cards' cuts have landed in their sinks.
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  pool.submit_free("gate", [opened](const ui_shell::Waker&) { opened.wait(); });
  std::promise<std::size_t> seen;
  std::future<std::size_t> cuts_before_build = seen.get_future();
  pool.submit_lane("build:a-tab", "build", [&sinks, &seen](const ui_shell::Waker&) {
    std::size_t landed = 0;
    for (const auto& s : sinks) landed += s && s->holds() ? 1 : 0;
    seen.set_value(landed);
  });

  // The first frame records the three cards and hands their cuts to the pool.
  ASSERT_TRUE(root.record(1, 1600, 900, 1.0f));
  EXPECT_EQ(root.viewer().cuts_in_flight(), 3u);
  gate.set_value();
  ASSERT_EQ(cuts_before_build.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(cuts_before_build.get(), 3u) << "the build queued first ran before the cards' cuts";
  EXPECT_EQ(root.viewer().land_cuts(), 3u);
}

}  // namespace
}  // namespace tavrin_client
