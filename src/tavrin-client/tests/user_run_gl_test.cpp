// The whole client run as a new user runs it: the program on an X server of
// its own (1920 x 1080, with no window manager, or with openbox), pointer
// clicks and keys typed at the server by xdotool at the places the windows
// draw their controls, and the screen read back from the server after each step. No
// state is set from inside the program: what is checked is what the server
// shows and which window holds the keys.
//
//  - The Studio opened by a click on the rail shows its header: each of its
//    four tabs, clicked where it is drawn, becomes the selected one (its
//    fill lies under the click), and the Hub's slide shows its header too.
//    The slides' pictures of this run are the ones the scripted scenes
//    draw (docs/deck-studio.png, docs/studio-run.png, docs/studio-data.png)
//    and, for the Hub, docs/deck-launcher-hub.png, which the deck switching
//    run also draws; only the Wire section's, docs/run-studio-wire.png,
//    differs from its scene's (docs/studio-wire.png).
//  - Share… in the Dashboards window brings the main window, whose dialog it
//    opens, to the front with the keys, with and without a window manager.
//  - A user switch while a dashboard is open flat and edited (U, Discard)
//    ends on the new user's dashboards on the cylinder, not an empty stage.
//  - A pane popped out, the other dragged into the pop-out: the emptied main
//    window shows its empty state; a click on it gives it the keys (B opens
//    the Dashboards window), with and without a window manager; Share… from
//    there and the browser closed, then a click on the pop-out brings it
//    forward drawn whole, also where the main window lay over it.
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gpu/testing/png.hpp"
#include "program_run.hpp"
#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace user_run_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tavrin_client::program_run::PrivateDisplay;
using namespace tavrin_client::user_run;

// Where the main window (1600 x 900 logical, scale 1) draws what a user
// clicks: the rail's entries, the Studio's tabs along its header, the
// front card of the cylinder, the open dashboard's "+" tab button, the
// root prompt's Discard.
constexpr int kRailX = 42, kDashboardY = 358, kHubY = 464, kStudioY = 530;
constexpr int kTabY = 23;
struct StudioTab {
  const char* name;
  int x;
  const char* picture;
};
constexpr StudioTab kTabs[] = {
    {"Define", 466, "deck-studio.png"},
    {"Wire", 570, "run-studio-wire.png"},
    {"Run", 661, "studio-run.png"},
    {"Data", 753, "studio-data.png"},
};
constexpr int kAddTabX = 287, kAddTabY = 79;
constexpr int kDiscardX = 891, kDiscardY = 490;
// The open dashboard's first pane's strip menu (⋯) on its header's
// middle line, the left edge of the other pane beside it and a row of
// that pane's grid.
constexpr int kStripMenuX = 932, kPaneHeaderY = 79, kRightPaneX = 1030, kOverGridY = 400;

// The selected tab's fill in the header band: the runs of pale blue (blue
// well above red, the text and icons darker) on a row near the top of the
// tab boxes, as x ranges in the window.
std::vector<std::pair<int, int>> selected_runs(const Shot& shot, const Geometry& g) {
  std::vector<std::pair<int, int>> runs;
  const int y = g.y + 14;
  std::optional<int> start;
  for (int x = g.x + 300; x < g.x + 1300; ++x) {
    const Shot::Px p = shot.at(x, y);
    const bool fill = p.b - p.r >= 20 && p.r >= 180;
    if (fill && !start) start = x;
    if (!fill && start) {
      if (x - *start >= 20) runs.emplace_back(*start - g.x, x - g.x);
      start.reset();
    }
  }
  return runs;
}

// The pixels of the stage (right of the rail, under the top bar, above the
// footer) that are white: the cylinder's cards; an empty stage is a grey
// gradient with none.
std::size_t white_stage_pixels(const Shot& shot, const Geometry& g) {
  std::size_t n = 0;
  for (int y = g.y + 120; y < g.y + 680; y += 2)
    for (int x = g.x + 120; x < g.x + g.width - 40; x += 2) {
      const Shot::Px p = shot.at(x, y);
      if (p.r >= 250 && p.g >= 250 && p.b >= 250) ++n;
    }
  return n;
}

// The share of a screen rectangle in the accent blue (the dialog's Done
// button fills it).
double accent_share(const Shot& shot, int x, int y, int width, int height) {
  int n = 0;
  for (int dy = 0; dy < height; ++dy)
    for (int dx = 0; dx < width; ++dx) {
      const Shot::Px p = shot.at(x + dx, y + dy);
      if (p.b - p.r >= 120 && p.b >= 180) ++n;
    }
  return double(n) / double(std::max(width * height, 1));
}

// The red of the grid's negative bars in a window rectangle.
std::size_t bar_pixels(const Shot& shot, int x, int y, int width, int height) {
  std::size_t n = 0;
  for (int dy = 0; dy < height; ++dy)
    for (int dx = 0; dx < width; ++dx) {
      const Shot::Px p = shot.at(x + dx, y + dy);
      if (p.r >= 230 && p.g < 180 && p.b < 180) ++n;
    }
  return n;
}

class UserRun : public UserRunTest {
 protected:
  UserRun() : UserRunTest("user-run") {}
  // Opens the Dashboards window with B, selects Risk and presses Share…:
  // the main window (where the dialog opens) comes to the front and holds
  // the keys.
  void share_from_browser(ProgramOnDisplay& run, const Geometry& main) {
    const std::string browser = open_browser_on_risk(run);
    ASSERT_FALSE(browser.empty()) << "B opened no Dashboards window\n" << run.log();
    browser_ = browser;
    const auto bg = run.geometry(browser);
    ASSERT_TRUE(bg.has_value());
    ASSERT_TRUE(press_share(run, browser)) << run.log();
    EXPECT_TRUE(run.wait_focus(main_, 10s)) << "the keys stayed with the window that asked for the dialog";
    // The upper part of the dialog's Done button, where it lies under the
    // Dashboards window's rectangle (above the browser's own Open button):
    // seen only when the main window is in front.
    const int done_x = main.x + 975, done_y = main.y + 390, done_w = 35, done_h = 14;
    ASSERT_TRUE(done_x >= bg->x && done_x + done_w < bg->x + bg->width && done_y >= bg->y &&
                done_y + done_h < bg->y + bg->height)
        << "the test's Done button lies outside the Dashboards window";
    const auto shot = capture_when(run, "root", [&](const Shot& s) {
      return accent_share(s, done_x, done_y, done_w, done_h) > 0.8;
    });
    ASSERT_TRUE(shot.has_value());
    keep(*shot, "share.png");
    EXPECT_GT(accent_share(*shot, done_x, done_y, done_w, done_h), 0.8)
        << "the Share dialog is hidden behind the Dashboards window";
  }
  // Risk opened flat, its first pane popped out into a window of its own,
  // the other pane dragged by its header into that window; then a click on
  // the main window and B.
  void pop_out_and_dock(ProgramOnDisplay& run, const Geometry& main) {
    const std::string satellite = pop_out_first_pane(run, main);
    ASSERT_FALSE(satellite.empty()) << "the pop-out opened no window\n" << run.log();
    ASSERT_TRUE(run.wait_shown(satellite)) << "the pop-out never showed";
    const auto sg = run.geometry(satellite);
    ASSERT_TRUE(sg.has_value());
    ASSERT_TRUE(run.steady(*sg).has_value()) << "the pop-out was never drawn at rest";
    drag_other_pane_into(run, main, *sg);
    // The emptied main window shows the empty state's words.
    const auto shot =
        capture_when(run, main_, [&](const Shot& s) { return dark_pixels(s, 700, 440, 200, 40) > 40u; });
    ASSERT_TRUE(shot.has_value());
    keep(*shot, "emptied.png");
    EXPECT_GT(dark_pixels(*shot, 700, 440, 200, 40), 40u)
        << "the main window is blank after its last pane left; " << (dir_ / "emptied.png").string();
    // A click on the main window (left of the pop-out, which took the
    // dropped pane and came forward over the main window's right part),
    // then B: the Dashboards window.
    run.click(main, 400, 700);
    ASSERT_TRUE(run.wait_focus(main_, 10s)) << "a click on the main window left the keys elsewhere";
    run.key_in(main_, "b");
    const std::string browser = run.wait_window("^Dashboards$", 10s);
    EXPECT_FALSE(browser.empty()) << "B after the pop-out and the drag opened no Dashboards window";
    satellite_ = satellite;
  }
  std::string satellite_, browser_;
};

TEST_F(UserRun, TheSlidesShowTheirHeadersAndShareAndAUserSwitchWorkAsAUserMeetsThem) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());

  // The Studio by its rail entry; each tab clicked where it is drawn.
  ASSERT_TRUE(open_studio_tab(run, *g, kRailX, kStudioY, kTabs[0].x)) << "the Studio did not open";
  for (const StudioTab& tab : kTabs) {
    run.click(*g, tab.x, kTabY);
    std::this_thread::sleep_for(2500ms);
    // The pointer rests off the strip so no hover tints another tab.
    run.move(g->x + 1500, g->y + 700);
    std::this_thread::sleep_for(800ms);
    const std::string picture = ui_paint_testing::docs_picture(tab.picture);
    const auto shot = capture_window_for_picture(run, main_, picture);
    ASSERT_TRUE(shot.has_value());
    keep(*shot, tab.picture);
    tavrin_client::program_run::expect_capture((dir_ / tab.picture).string(),
                                               ui_paint_testing::docs_picture(tab.picture));
    const Geometry local{0, 0, g->width, g->height};
    const auto runs = selected_runs(*shot, local);
    EXPECT_EQ(runs.size(), 1u) << tab.name << ": the Studio's header shows no selected tab (" << runs.size()
                               << " fills along the strip); " << (dir_ / tab.picture).string();
    if (runs.size() != 1) continue;
    EXPECT_LE(runs[0].first, tab.x) << tab.name;
    EXPECT_GE(runs[0].second, tab.x) << tab.name;
  }

  // The Hub's slide: its "Hub" header band over the whole width, no clocks.
  run.click(*g, kRailX, kHubY);
  std::this_thread::sleep_for(3s);
  const std::string hub_picture = ui_paint_testing::docs_picture("deck-launcher-hub.png");
  if (const auto shot = capture_window_for_picture(run, main_, hub_picture)) {
    keep(*shot, "run-hub.png");
    tavrin_client::program_run::expect_capture((dir_ / "run-hub.png").string(),
                                               ui_paint_testing::docs_picture("deck-launcher-hub.png"));
  }

  // Back to the dashboards; Share… from the Dashboards window.
  ASSERT_TRUE(run.after_step(*g, [&] { run.click(*g, kRailX, kDashboardY); }).has_value())
      << "the dashboards' slide did not come";
  share_from_browser(run, *g);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(run.key_in(main_, "Escape"));
  // The Dashboards window holds the keys again: its own Escape folds its
  // Versions strip, the next closes it.
  ASSERT_TRUE(run.key_in(browser_, "Escape")) << "the keys did not come back to the Dashboards window";
  ASSERT_TRUE(run.key_in(browser_, "Escape")) << "the Dashboards window lost the keys";
  ASSERT_TRUE(run.wait_no_window("^Dashboards$")) << "Escape left the Dashboards window open";
  ASSERT_TRUE(run.steady(*g).has_value());

  // Risk opened flat, edited (a new tab), then the user switcher (U) and
  // Discard: the next user's dashboards come onto the cylinder.
  const std::size_t before = [&] {
    const auto shot = capture(run.display());
    return shot ? white_stage_pixels(*shot, *g) : 0;
  }();
  ASSERT_TRUE(run.after_step(*g, [&] { run.click(*g, kCardX, kCardY); }).has_value())
      << "Risk did not open flat from the front card";
  ASSERT_TRUE(run.after_step(*g, [&] { run.click(*g, kAddTabX, kAddTabY); }).has_value())
      << "the + tab button added no tab";
  // The + gave the new tab's pane the keys: Escape lets go of it, so U is
  // the window's again. The switcher's prompt drawn whole before its
  // Discard is clicked.
  ASSERT_TRUE(run.key_in(main_, "Escape")) << "the main window never took the keys (focus " << run.focus() << ")";
  ASSERT_TRUE(run.after_step(*g, [&] { EXPECT_TRUE(run.key_in(main_, "u")); }).has_value())
      << "U drew no prompt";
  ASSERT_TRUE(run.wait_log("[persist] Switch(", 10s)) << run.log();
  run.click(*g, kDiscardX, kDiscardY);
  ASSERT_TRUE(run.wait_log("first run for ben: opening", 20s)) << run.log();
  std::this_thread::sleep_for(6s);
  const auto shot =
      capture_when(run, "root", [&](const Shot& s) { return white_stage_pixels(s, *g) > before / 4; });
  ASSERT_TRUE(shot.has_value());
  keep(*shot, "switched.png");
  const std::size_t after = white_stage_pixels(*shot, *g);
  EXPECT_GT(before, 5000u) << "the first user's cylinder showed no cards";
  EXPECT_GT(after, before / 4) << "the new user's cylinder is empty after the switch; " << (dir_ / "switched.png");
}

TEST_F(UserRun, ShareBringsTheMainWindowForwardUnderAWindowManager) {
  if (!have_tool("openbox") || !have_tool("xprop")) GTEST_SKIP() << "needs openbox and xprop";
  ProgramOnDisplay run(dir_, true);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  share_from_browser(run, *g);
}

TEST_F(UserRun, APopOutAndADragDockLeaveTheMainWindowDrawnAndHearingKeys) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  pop_out_and_dock(run, *g);
  if (HasFatalFailure()) return;
  // Share… from the Dashboards window, the dialog closed, the browser closed
  // (Escape in it, as it holds the keys again), then the pop-out clicked
  // where it shows beside the main window: it comes forward, drawn whole
  // where the main window covered it.
  const std::string browser = run.window("^Dashboards$");
  ASSERT_FALSE(browser.empty());
  ASSERT_TRUE(run.wait_shown(browser));
  const auto bg = run.geometry(browser);
  ASSERT_TRUE(bg.has_value());
  // Risk clicked once its row is drawn, and seen selected.
  const auto row_drawn = [](const Shot& s) { return browser_row_drawn(s, kRiskRowY); };
  const auto row_selected = [](const Shot& s) { return browser_row_selected(s, kRiskRowY); };
  const auto listed = capture_area_when(run, *bg, row_drawn);
  ASSERT_TRUE(listed && row_drawn(*listed)) << "the Dashboards window lists no Risk";
  run.click(*bg, kRiskRowX, kRiskRowY);
  const auto chosen = capture_area_when(run, *bg, row_selected);
  ASSERT_TRUE(chosen && row_selected(*chosen)) << "Risk did not show selected";
  ASSERT_TRUE(press_share(run, browser)) << run.log();
  ASSERT_TRUE(run.key_in(main_, "Escape")) << "the share dialog opened out of the keys' reach";
  // The Dashboards window, back with the keys, folds its Versions strip and
  // closes.
  ASSERT_TRUE(run.key_in(browser, "Escape")) << "the keys did not come back to the Dashboards window";
  ASSERT_TRUE(run.key_in(browser, "Escape")) << "the Dashboards window lost the keys";
  ASSERT_TRUE(run.wait_no_window("^Dashboards$")) << "Escape left the Dashboards window open";
  ASSERT_FALSE(satellite_.empty());
  const auto sg = run.geometry(satellite_);
  ASSERT_TRUE(sg.has_value());
  // The pop-out's part right of the main window.
  const int right = g->x + g->width;
  ASSERT_LT(right + 20, sg->x + sg->width) << "the pop-out lies under the main window";
  run.click(*sg, right - sg->x + 40, sg->height - 60);
  const auto shot = capture_when(
      run, "root", [&](const Shot& s) { return bar_pixels(s, sg->x, sg->y, right - sg->x, sg->height) > 300u; });
  ASSERT_TRUE(shot.has_value());
  keep(*shot, "pop-out-forward.png");
  // The grid's red bars, in the part the main window covered.
  EXPECT_GT(bar_pixels(*shot, sg->x, sg->y, right - sg->x, sg->height), 300u)
      << "the pop-out came forward blank where the main window lay; " << (dir_ / "pop-out-forward.png").string();
}

TEST_F(UserRun, APopOutAndADragDockLeaveTheMainWindowHearingKeysUnderAWindowManager) {
  if (!have_tool("openbox") || !have_tool("xprop")) GTEST_SKIP() << "needs openbox and xprop";
  ProgramOnDisplay run(dir_, true);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  pop_out_and_dock(run, *g);
}

// The first pane's strip menu (⋯), opened with a click and closed with
// Escape, leaves the dashboard hearing the pointer: hovering the other
// pane's grid still marks the row under the pointer, as before the menu.
TEST_F(UserRun, AfterTheStripMenuTheOtherPaneStillAnswersTheHover) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  ASSERT_TRUE(run.after_step(*g, [&] { run.click(*g, kCardX, kCardY); }).has_value())
      << "Risk did not open flat from the front card";
  const Geometry pane{g->x + kRightPaneX, g->y + kPaneHeaderY + 40, 540, 720};
  // The other pane with the pointer low in the first pane, then over the
  // other pane's grid (`marks`: the move is meant to mark a row there). The
  // hover's mark lands some frames after the move: the pane is read once
  // it is at rest, and where a mark is meant, once it changed first (as it
  // was, when it never did).
  const auto pane_with_pointer_at = [&](int x, int y, const std::string& name, bool marks) {
    const auto to = [&] { run.move(g->x + x, g->y + y); };
    std::optional<Shot> shot;
    if (marks) {
      shot = run.after_step(pane, to, 20);
      if (!shot) shot = capture_area(run.display(), pane);
    } else {
      to();
      std::this_thread::sleep_for(300ms);
      shot = run.steady(pane);
    }
    EXPECT_TRUE(shot.has_value());
    if (shot) keep(*shot, name);
    return shot;
  };
  const auto differing = [](const Shot& a, const Shot& b) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4)
      if (std::abs(int(a.rgba[i]) - int(b.rgba[i])) + std::abs(int(a.rgba[i + 1]) - int(b.rgba[i + 1])) > 24) ++n;
    return n;
  };
  const auto away = pane_with_pointer_at(kLowInPaneX, kLowInPaneY, "before-away.png", false);
  const auto over = pane_with_pointer_at(kRightPaneX + 250, kOverGridY, "before-over.png", true);
  ASSERT_TRUE(away && over);
  ASSERT_GT(differing(*away, *over), 20u) << "the other pane's grid shows no hover at all";
  ASSERT_TRUE(run.after_step(*g, [&] { run.click(*g, kStripMenuX, kPaneHeaderY); }).has_value())
      << "the strip menu did not open";
  ASSERT_TRUE(run.after_step(*g, [&] { EXPECT_TRUE(run.key_in(main_, "Escape")); }).has_value())
      << "Escape did not close the strip menu";
  const auto away_after = pane_with_pointer_at(kLowInPaneX, kLowInPaneY, "after-away.png", false);
  const auto over_after = pane_with_pointer_at(kRightPaneX + 250, kOverGridY, "after-over.png", true);
  ASSERT_TRUE(away_after && over_after);
  EXPECT_GT(differing(*away_after, *over_after), 20u)
      << "after the strip menu the other pane's grid no longer answers the hover; " << dir_.string();
}

// The rail's "+" (its tip, "New dashboard", shown while the pointer rests
// on it), clicked: the new dashboard open flat, the pointer still there.
// Then Ctrl+S and Enter: the tip is not left drawn under "Name this
// dashboard", nor under "Who can see this?" that follows the create.
constexpr int kRailNewX = 26, kRailNewY = 408;
// The tip's words "ew dashboard", right of the rail.
constexpr Geometry kTipWords{66, 404, 76, 16};

std::size_t tip_words(const Shot& s) {
  std::size_t n = 0;
  for (int y = kTipWords.y; y < kTipWords.y + kTipWords.height; ++y)
    for (int x = kTipWords.x; x < kTipWords.x + kTipWords.width; ++x)
      if (s.at(x, y).r < 150) ++n;
  return n;
}

TEST_F(UserRun, TheRailsTipIsNotLeftUnderTheNamePromptNorUnderTheAccessPicker) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  run.move(g->x + kRailNewX, g->y + kRailNewY);
  const auto tipped = capture_when(run, main_, [](const Shot& s) { return tip_words(s) > 60; }, 10s);
  ASSERT_TRUE(tipped && tip_words(*tipped) > 60) << "the rail's + showed no tip"
                                                 << (tipped ? "; " + keep(*tipped, "no-tip.png") : "");
  ASSERT_TRUE(run.after_step(*g, [&] { run.click(*g, kRailNewX, kRailNewY); }).has_value())
      << "the + opened no dashboard";
  ASSERT_TRUE(run.key_in(main_, "ctrl+s")) << "the main window never took the keys (focus " << run.focus() << ")";
  // The prompt's card over the dimmed window.
  const auto prompt_shown = [](const Shot& s) { return dark_pixels(s, 600, 380, 400, 120) > 100; };
  const auto prompt = capture_when(run, main_, prompt_shown, 10s);
  ASSERT_TRUE(prompt && prompt_shown(*prompt)) << "Ctrl+S opened no prompt";
  const auto named = run.steady(*g);
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(tip_words(*named), 0u) << "the tip is drawn under the name prompt; " << keep(*named, "name-prompt.png");
  run.key("Return");
  ASSERT_TRUE(run.wait_log("[persist] created 'Dashboard 1'", 20s)) << run.log();
  const auto picker_shown = [](const Shot& s) { return dark_pixels(s, 560, 380, 400, 150) > 300; };
  const auto picker = capture_when(run, main_, picker_shown, 10s);
  ASSERT_TRUE(picker && picker_shown(*picker)) << "the create asked nobody who may see it";
  const auto asked = run.steady(*g);
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(tip_words(*asked), 0u) << "the tip is drawn under the access picker; " << keep(*asked, "picker.png");
}

}  // namespace user_run_test
