// The slot pump's minute tick over the mock run. The labels reach the
// viewer's top bar, each market with its time, name, code and tip, the
// home one highlighted; a window is asked for a frame only when the clock
// line changed, and the pump reads the frame loop's wall clock. The
// application's title bar draws the labels only until the viewer draws the
// window's chrome: a minute that turns under the viewer leaves the chrome's
// revision alone (a changed revision forces a packet whatever the frame
// draws); over the bare title bar the labels turn with a new revision. At
// the turn of the local date the wire listing's next-fire texts are
// restamped ("Thu 09:00" becomes "09:00"); the first tick only remembers the
// date.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "mock_client_run.hpp"
#include "ui-shell/frame_tick.hpp"
#include "wire-slot/tests/support.hpp"

namespace tavrin_client {
namespace {

// 2026-08-05 12:00:20 UTC, a Wednesday: 21:00 in Tokyo, 13:00 in London,
// 08:00 in New York.
constexpr std::int64_t kNoon = 1'785'931'200;
constexpr std::int64_t kNoonAnd20 = kNoon + 20;
// 2026-08-05 23:59:30 in London (BST, UTC+1), and the next morning's 09:00.
constexpr std::int64_t kBeforeMidnight = 1'785'970'770;
constexpr std::int64_t kNextNine = 1'786'003'200;

struct ClockTurn : testing_support::MockClientRun {
  ClockTurn() : MockClientRun(false) {}

  bool asked(std::string_view reason) const {
    const auto& reasons = app.roots[0].redraw_reasons;
    return std::find(reasons.begin(), reasons.end(), ui_shell::Reason{reason}) != reasons.end();
  }
  const std::vector<dashboard::Clock>& top_bar() { return main->viewer().clocks; }
};

TEST_F(ClockTurn, TheTopBarShowsEachMarketsTimeNameCodeAndStateTheHomeOneHighlighted) {
  state->clocks.home = 1;
  ASSERT_TRUE(top_bar().empty());
  EXPECT_TRUE(step_clocks(app, kNoonAnd20, 0));
  const std::vector<dashboard::Clock> want = {
      {"21:00", "Tokyo \u00b7 JST \u00b7 TSE closed", "Tokyo", "TYO", false},
      {"13:00", "London \u00b7 BST \u00b7 LSE open", "London", "LON", true},
      {"08:00", "New York \u00b7 EDT \u00b7 NYSE closed", "New York", "NYC", false},
  };
  EXPECT_EQ(top_bar(), want);
  EXPECT_TRUE(asked("damage"));
  // Later in the same minute: nothing moves, no frame is asked for.
  app.roots[0].redraw_reasons.clear();
  EXPECT_FALSE(step_clocks(app, kNoonAnd20 + 30, 0));
  EXPECT_TRUE(app.roots[0].redraw_reasons.empty());
  EXPECT_EQ(top_bar(), want);
}

TEST_F(ClockTurn, AMinuteTurnedUnderTheViewerLeavesTheChromeAlone) {
  ASSERT_NE(root->viewer, nullptr);
  const std::uint64_t revision = root->chrome_revision;
  EXPECT_TRUE(step_clocks(app, kNoonAnd20, 0));
  EXPECT_FALSE(root->clock_labels.empty()) << "the labels are kept for the title bar";
  EXPECT_EQ(root->chrome_revision, revision);
  // The next minute: new labels in the top bar, the chrome still as it was.
  const std::vector<ClockLabel> before = root->clock_labels;
  const std::vector<dashboard::Clock> shown = top_bar();
  app.roots[0].redraw_reasons.clear();
  EXPECT_TRUE(step_clocks(app, kNoon + 60, 0));
  EXPECT_NE(root->clock_labels, before);
  EXPECT_NE(top_bar(), shown);
  EXPECT_EQ(top_bar()[1].time, "13:01");
  EXPECT_EQ(root->chrome_revision, revision);
  EXPECT_TRUE(asked("damage"));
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
  EXPECT_FALSE(asked("deadline"));
  // The next one: new labels, a new revision, a frame asked for.
  EXPECT_TRUE(step_clocks(app, kNoon + 60, 0));
  EXPECT_EQ(root->chrome_revision, revision + 2);
  EXPECT_TRUE(asked("deadline"));
}

// The slot pump ticks the clock line at the frame loop's wall clock, and
// keeps the minute it shows for the frame tick's wake at the next one.
TEST_F(ClockTurn, TheSlotPumpTicksAtTheFrameLoopsWallClock) {
  app.clocks.wall_ms = [] { return std::uint64_t(kNoonAnd20) * 1000 + 250; };
  hooks->pump_slots(app);
  EXPECT_EQ(state->clocks.last_minute, kNoon / 60);
  EXPECT_EQ(app.shown_minute, std::uint64_t(kNoon / 60));
  ASSERT_EQ(top_bar().size(), 3u);
  EXPECT_EQ(top_bar()[1].time, "13:00");
}

// Once a minute is shown, the frame tick wakes the loop when it ends and,
// come, asks the main window for the frame whose pump turns the clocks.
TEST_F(ClockTurn, TheFrameTickWakesTheLoopWhenTheShownMinuteEnds) {
  const ui_shell::Instant now = ui_shell::Instant{} + std::chrono::hours(1);
  std::uint64_t wall = std::uint64_t(kNoonAnd20) * 1000 + 250;
  app.clocks.now = [&] { return now; };
  app.clocks.wall_ms = [&] { return wall; };
  hooks->pump_slots(app);
  ASSERT_EQ(app.shown_minute, std::uint64_t(kNoon / 60));
  (void)ui_shell::frame_tick(app, now, false);
  ASSERT_TRUE(app.next_wake.has_value());
  EXPECT_LE(*app.next_wake, now + std::chrono::milliseconds(39'750));
  // The minute has ended: the main window is asked for its frame.
  wall = std::uint64_t(kNoon + 60) * 1000;
  app.roots[0].redraw_reasons.clear();
  const auto asked = ui_shell::frame_tick(app, now, false);
  EXPECT_NE(std::find(asked.begin(), asked.end(), std::pair<ui_shell::WindowId, ui_shell::Reason>{1, "deadline"}),
            asked.end());
}

// Midnight in the system zone: the wire listing's next-fire texts, which
// read relative to today, are restamped once; the first tick and a tick on
// the same date leave them as they are.
TEST_F(ClockTurn, TheWireListingIsRestampedWhenTheLocalDateTurns) {
  const base::TimeZone london = zone_by_name("Europe/London");
  ASSERT_NE(london, nullptr);
  state->clocks.local = london;
  state->wire = wire_slot::WireSlot::start_mock();
  state->wire->set_zone_source([london] { return london; });
  wire::WireSchedule row = wire_slot::test::subscription("s-1", "c-1", "desk");
  row.next_fire = kNextNine * 1000;
  wire_slot::WireSlotProbe::list(*state->wire, {row});
  const auto label = [&] { return state->wire->model().next_fires.at("s-1"); };
  // Stamped on the eve; the minute tick's ticks at `ticks`, the first with
  // no date remembered.
  const auto run = [&](std::initializer_list<std::int64_t> ticks) {
    state->clocks.last_minute.reset();
    state->local_date.reset();
    state->wire->refresh_listing(std::uint64_t(kBeforeMidnight - 120) * 1000);
    EXPECT_EQ(label(), "Thu 09:00");
    for (const std::int64_t t : ticks) step_clocks(app, t, 0);
    return label();
  };
  // Two ticks on the eve, then one past midnight: the next fire is today's.
  EXPECT_EQ(run({kBeforeMidnight - 60, kBeforeMidnight, kBeforeMidnight + 60}), "09:00");
  // The first tick comes past midnight: it only remembers the date, and the
  // next on that date restamps nothing.
  EXPECT_EQ(run({kBeforeMidnight + 60, kBeforeMidnight + 120}), "Thu 09:00");
}

}  // namespace
}  // namespace tavrin_client
