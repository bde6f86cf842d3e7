// The clock line's minute over the mock run. The application's title bar
// draws the labels only until the viewer draws the window's chrome: a
// minute that turns under the viewer changes nothing on the screen, so it
// leaves the chrome's revision alone (a changed revision forces a packet
// whatever the frame draws, and the packet built with the next press made
// the release's answer wait behind its whole raster); over the bare title
// bar the labels turn with a new revision. Either way the window is asked
// for a frame, which publishes only what changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "mock_client_run.hpp"

namespace tavrin_client {
namespace {

// 2026-08-05 12:00:20 UTC.
constexpr std::int64_t kNoon = 1'785'931'200;
constexpr std::int64_t kNoonAnd20 = kNoon + 20;

struct ClockTurn : testing_support::MockClientRun {
  ClockTurn() : MockClientRun(false) {}

  bool asked_deadline() const {
    const auto& reasons = app.roots[0].redraw_reasons;
    return std::find(reasons.begin(), reasons.end(), ui_shell::Reason{"deadline"}) != reasons.end();
  }
};

TEST_F(ClockTurn, AMinuteTurnedUnderTheViewerLeavesTheChromeAlone) {
  ASSERT_NE(root->viewer, nullptr);
  const std::uint64_t revision = root->chrome_revision;
  EXPECT_TRUE(step_clocks(app, kNoonAnd20, 0));
  EXPECT_FALSE(root->clock_labels.empty()) << "the labels are kept for the title bar";
  EXPECT_EQ(root->chrome_revision, revision);
  // The next minute: new labels, the chrome still as it was.
  const std::vector<ClockLabel> before = root->clock_labels;
  app.roots[0].redraw_reasons.clear();
  EXPECT_TRUE(step_clocks(app, kNoon + 60, 0));
  EXPECT_NE(root->clock_labels, before);
  EXPECT_EQ(root->chrome_revision, revision);
  EXPECT_TRUE(asked_deadline());
}

TEST_F(ClockTurn, OverTheTitleBarEachMinuteIsANewChrome) {
  root->viewer.reset();  // the bare stage: the title bar draws the chrome
  main = nullptr;
  const std::uint64_t revision = root->chrome_revision;
  EXPECT_TRUE(step_clocks(app, kNoonAnd20, 0));
  EXPECT_EQ(root->chrome_revision, revision + 1);
  // The same minute again: nothing.
  app.roots[0].redraw_reasons.clear();
  EXPECT_FALSE(step_clocks(app, kNoonAnd20 + 30, 0));
  EXPECT_EQ(root->chrome_revision, revision + 1);
  EXPECT_FALSE(asked_deadline());
  // The next one: new labels, a new revision, a frame asked for.
  EXPECT_TRUE(step_clocks(app, kNoon + 60, 0));
  EXPECT_EQ(root->chrome_revision, revision + 2);
  EXPECT_TRUE(asked_deadline());
}

}  // namespace
}  // namespace tavrin_client
