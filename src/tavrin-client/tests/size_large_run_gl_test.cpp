// The whole client in mock mode (tests/user_run.hpp: its own X server,
// clicks and keys by xdotool, pictures read from the server) with the size set to L as a
// user sets it, in the Settings window opened from the rail:
//
//  - the Settings window itself takes L's text and measures, so it grows
//    wider than its 380 at M (docs/settings-size-large.png);
//  - the Dashboards window (B) grows from its 900 x 560 with L's larger text
//    and rows: every column title whole ("Version" too) and all four
//    dashboards listed above the Versions strip
//    (docs/browser-size-large.png);
//  - the main window's question, Rename… for Risk from the Dashboards
//    window, takes L's text and measures too, wider than its 440 at M
//    (docs/prompt-size-large.png).
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program_run.hpp"
#include "ui-paint/testing/golden.hpp"
#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace size_large_run_test {

using namespace std::chrono_literals;
using tavrin_client::user_run::browser_row_selected;
using tavrin_client::user_run::capture_area_when;
using tavrin_client::user_run::dark_pixels;
using tavrin_client::user_run::Geometry;
using tavrin_client::user_run::kRailSettingsX;
using tavrin_client::user_run::kRailSettingsY;
using tavrin_client::user_run::ProgramOnDisplay;
using tavrin_client::user_run::same_as_picture;
using tavrin_client::user_run::Shot;
using tavrin_client::user_run::UserRunTest;

// In the 1600 x 900 main window: the Settings window's L choice where it
// opens at M, a column just inside the left edges of the Settings window
// and of the question box at L (both left of where they start at M: 602 and
// 580), and the areas the pictures take, inside both at L.
constexpr int kSizeLX = 850, kSizeLY = 407;
constexpr int kSettingsEdgeX = 585, kPromptEdgeX = 560;
constexpr Geometry kSettingsArea{575, 285, 450, 330};
constexpr Geometry kPromptArea{550, 350, 500, 200};
// In the Dashboards window at L: the Risk row, PM Overview's row (the last),
// the footer's Rename button once Risk is selected.
constexpr int kRiskX = 60, kRiskY = 235, kLastRowY = 366, kRenameX = 700, kRenameY = 624;

// The near-white pixels of column `x` from `y0` to `y1`: the dialogs'
// surface over the stage, which is grey (and dimmed under a question).
int white_lines(const Shot& s, int x, int y0, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    const Shot::Px p = s.at(x, y);
    if (p.r >= 250 && p.g >= 250 && p.b >= 250) ++n;
  }
  return n;
}

class SizeLargeRun : public UserRunTest {
 protected:
  SizeLargeRun() : UserRunTest("size-large-run") {}
};

TEST_F(SizeLargeRun, TheSizeLReachesTheSettingsWindowTheDashboardsWindowAndTheMainWindowsQuestion) {
  ProgramOnDisplay run(dir_, false);
  const auto main = boot(run);
  ASSERT_TRUE(main.has_value());
  // Settings from the rail; L once the window shows its Size row.
  run.click(*main, kRailSettingsX, kRailSettingsY);
  const auto size_row = [](const Shot& s) { return dark_pixels(s, 610, kSizeLY - 8, 40, 16) > 20; };
  const auto opened = capture_area_when(run, *main, size_row, 10s);
  ASSERT_TRUE(opened && size_row(*opened)) << "the Settings window did not open";
  run.click(*main, kSizeLX, kSizeLY);
  run.move(main->x + 1300, main->y + 700);
  const auto grown = [](const Shot& s) { return white_lines(s, kSettingsEdgeX, 300, 600) > 250; };
  const auto large = capture_area_when(run, *main, grown, 10s);
  ASSERT_TRUE(large.has_value());
  EXPECT_TRUE(grown(*large)) << "the Settings window kept its size at L; " << keep(*large, "settings-at-l.png");
  expect_screen_picture(run, *main, kSettingsArea, "settings-size-large.png", "settings-size-large.png");

  // The Dashboards window, opened by B once Settings has closed.
  ASSERT_TRUE(run.key_in(main_, "Escape")) << "the main window never took the keys (focus " << run.focus() << ")";
  const auto closed = [](const Shot& s) { return white_lines(s, kSettingsEdgeX, 300, 600) < 10; };
  ASSERT_TRUE(capture_area_when(run, *main, closed, 10s).has_value());
  ASSERT_TRUE(run.key_in(main_, "b")) << "the main window never took the keys (focus " << run.focus() << ")";
  const std::string browser = run.wait_window("^Dashboards$", 10s);
  ASSERT_FALSE(browser.empty()) << "B opened no Dashboards window\n" << run.log();
  // The window takes its size for L some frames after it shows.
  std::optional<Geometry> bg;
  for (int i = 0; i < 50; ++i) {
    bg = run.geometry(browser);
    if (bg && bg->width > 900) break;
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(bg.has_value());
  EXPECT_EQ(bg->width, 1040) << "the Dashboards window kept its size at L";
  EXPECT_EQ(bg->height, 650) << "the Dashboards window kept its size at L";
  run.move(bg->x + 400, bg->y + bg->height - 20);
  // PM Overview, the last of the four rows, listed above the Versions strip.
  const auto listed = [](const Shot& s) { return dark_pixels(s, 30, kLastRowY - 8, 100, 16) > 20; };
  const auto list = capture_area_when(run, *bg, listed, 10s);
  ASSERT_TRUE(list.has_value());
  EXPECT_TRUE(listed(*list)) << "the last dashboard is not listed at L; " << keep(*list, "browser-at-l.png");
  // The search field's caret blinks: the picture is taken with the field
  // painted over, as the browser's other runs take theirs.
  {
    // The reading compared is one the screen stands still on and that reads
    // as the picture (two readings alike may both fall in one late frame
    // of the list still on its way).
    const std::string golden = ui_paint_testing::docs_picture("browser-size-large.png");
    const std::vector<tavrin_client::program_run::UnsteadyArea> field{{0, 30, std::uint32_t(bg->width), 40}};
    const auto steady = capture_area_when(
        run, *bg,
        [&, last = std::optional<Shot>()](const Shot& s) mutable {
          const bool same = last && s.rgba == last->rgba;
          last = s;
          return same && (ui_paint_testing::updating_goldens() || same_as_picture(s, golden, field));
        },
        10s);
    ASSERT_TRUE(steady.has_value());
    tavrin_client::program_run::expect_steady_capture(keep(*steady, "browser-size-large.png"), golden,
                                                      steady->width, steady->height, field);
  }

  // Risk selected, then its Rename…: the question in the main window.
  run.click(*bg, kRiskX, kRiskY);
  const auto selected = [](const Shot& s) { return browser_row_selected(s, kRiskY); };
  ASSERT_TRUE(capture_area_when(run, *bg, selected, 10s).has_value());
  run.click(*bg, kRenameX, kRenameY);
  const auto asked = [](const Shot& s) { return white_lines(s, kPromptEdgeX, 360, 540) > 150; };
  const auto question = capture_area_when(run, *main, asked, 10s);
  ASSERT_TRUE(question.has_value());
  EXPECT_TRUE(asked(*question)) << "the question kept its size at L; " << keep(*question, "prompt-at-l.png");
  expect_screen_picture(run, *main, kPromptArea, "prompt-size-large.png", "prompt-size-large.png");
}

}  // namespace size_large_run_test
