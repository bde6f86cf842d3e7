// The market clocks as a new user meets them in the running client (mock
// mode, the program on an X server of its own): the main window's top bar
// shows Tokyo, London and New York with their local times, right of the
// view and left of the window's buttons, and the pointer resting on a
// clock shows its tip (the zone and whether the exchange is open).
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace tavrin_client::user_run {
namespace {

using namespace std::chrono_literals;

// In a 1600 x 900 main window at size M: the top bar's clock line (the
// three names with their times, right-aligned before the connection dot),
// London's name in it, and the band under the bar where its tip opens.
constexpr Geometry kClockLine{1112, 10, 340, 28};
constexpr int kLondonX = 1222, kLondonY = 24;
constexpr Geometry kUnderTheBar{1000, 44, 560, 50};

class ClockLineRun : public UserRunTest {
 protected:
  ClockLineRun() : UserRunTest("clock-line-run") {}
};

TEST_F(ClockLineRun, TheTopBarShowsTheMarketsClocksAndARestingPointerTheirTip) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  const Geometry line{g->x + kClockLine.x, g->y + kClockLine.y, kClockLine.width, kClockLine.height};
  const auto written = [](const Shot& s) { return dark_pixels(s, 0, 0, int(s.width), int(s.height)) > 150; };
  const auto shown = capture_area_when(run, line, written, 10s);
  ASSERT_TRUE(shown && written(*shown)) << "the top bar shows no clocks"
                                        << (shown ? "; " + keep(*shown, "no-clocks.png") : std::string());
  // Three clocks: three runs of text with a gap between them.
  int runs = 0;
  bool in_text = false;
  int gap = 0;
  for (int x = 0; x < int(shown->width); ++x) {
    const bool ink = dark_pixels(*shown, x, 0, 1, int(shown->height)) > 0;
    if (ink && !in_text && (runs == 0 || gap >= 12)) ++runs;
    gap = ink ? 0 : gap + 1;
    in_text = ink || (in_text && gap < 12);
  }
  EXPECT_EQ(runs, 3) << "the clock line is not three clocks; " << keep(*shown, "clock-line.png");
  // The pointer resting on London: its tip opens under the bar.
  const Geometry under{g->x + kUnderTheBar.x, g->y + kUnderTheBar.y, kUnderTheBar.width, kUnderTheBar.height};
  const auto before = capture_area(run.display(), under);
  ASSERT_TRUE(before.has_value());
  run.move(g->x + kLondonX, g->y + kLondonY);
  const auto tip_shown = [&](const Shot& s) { return ProgramOnDisplay::differing(*before, s) > 200; };
  const auto tipped = capture_area_when(run, under, tip_shown, 10s);
  ASSERT_TRUE(tipped && tip_shown(*tipped))
      << "no tip under the London clock" << (tipped ? "; " + keep(*tipped, "no-tip.png") : std::string());
}

}  // namespace
}  // namespace tavrin_client::user_run
