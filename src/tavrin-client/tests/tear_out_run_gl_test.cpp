// Panes leaving a dashboard and a restored version, as a user meets them
// (tests/user_run.hpp: the program on an X server of its own, clicks, drags
// and keys by xdotool, pictures read from the server):
//
//  - Risk's "Limits" tab dragged off the main window to the screen's right
//    edge, and the Alerts pane by its only tab to the screen's upper right
//    corner, each let go where no window is: each opens in a window of its
//    own, wholly on the screen beside where it was let go, holding the pane
//    in a dashboard named after it and Risk (docs/tear-out-window.png); the
//    main window's Risk is left changed (its title's star). With no window
//    manager and with openbox.
//  - A pane's pop-out button: the window it opens says that it holds a
//    dashboard of its own, named after the pane and Risk, unsaved; Risk is
//    saved without it, and the quit asks about the pop-out by that name
//    (docs/pop-out-never-saved.png).
//  - A popped-out pane keeps its view's data lane: the Configure view
//    opened in its window lists the view's types and properties.
//  - A pop-out saved by its name, Risk saved, the program closed and
//    started again: the pop-out opens in its window again, where it stood.
//  - Restore of an older version of the open Risk leaves Risk on screen as
//    it was; saving a later change to it asks "'Risk' changed upstream"
//    instead of writing over the restored version.
//
// Skipped without Xvfb or xdotool (and openbox with xprop for its half).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace tear_out_run_test {

using namespace std::chrono_literals;
using namespace tavrin_client::user_run;

// The screen of the run's X server.
constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
// Risk open flat in a 1600 x 900 main window: its left pane's "Limits" tab
// (the second of Exposure and Limits), the Alerts pane's only tab and its
// pop-out button, the Alerts pane's "+" (which adds a tab) and the main
// window's close button.
constexpr int kLimitsTabX = 222, kAlertsTabX = 1058, kTabY = 79;
constexpr int kAlertsPopOutX = 1547;
constexpr int kAlertsAddX = 1123, kAddY = 79;
constexpr int kCloseX = 1575, kCloseY = 23;
// A point low in the left pane, left of where a pop-out opens.
constexpr int kLeftPaneX = 300, kLeftPaneY = 700;
// Risk's own "+" before any tab was added; in the Dashboards window, the
// versions list's older row (Risk at two versions) and the Restore button;
// in the main window, the question's first (primary) button.
constexpr int kRiskAddX = 287;
constexpr int kOlderVersionX = 44, kOlderVersionY = 439;
constexpr int kRestoreX = 541, kRestoreY = 487;
constexpr int kPrimaryX = 891, kPrimaryY = 490;
// The root question's card in the main window.
constexpr Geometry kQuestion{580, 379, 440, 142};
constexpr char kUser[] = "ana.ruiz@example.com";

// Waits until window `id`'s title (as the window manager reads it) is
// `want`; the last title read.
std::string wait_name(const ProgramOnDisplay& run, const std::string& id, const std::string& want,
                      std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  std::string name = run.title(id);
  while (name != want && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(100ms);
    name = run.title(id);
  }
  return name;
}

std::string dashboard_title(const std::string& name) {
  return std::string("dashboard \u2014 ") + kUser + " \u2014 " + name;
}

bool same(const Shot& a, const Shot& b) { return a.rgba == b.rgba; }

// How far a screen point lies from a window's rectangle (0 inside it).
int distance_to(const Geometry& g, int x, int y) {
  const int dx = std::max({g.x - x, 0, x - (g.x + g.width - 1)});
  const int dy = std::max({g.y - y, 0, y - (g.y + g.height - 1)});
  return std::max(dx, dy);
}

// The main window shows a question: its card over the dimmed dashboard.
bool question_shown(const Shot& s) {
  const Shot::Px card = s.at(kQuestion.x + 20, kQuestion.y + 10), dim = s.at(kQuestion.x + 20, kQuestion.y - 80);
  return card.r > 245 && card.g > 245 && card.b > 245 && dim.r < 225 && dim.g < 225 && dim.b < 225;
}

// A row of a list in a window's picture shows selected: the selection's
// fill across it (at `y`, its middle), around its texts.
bool row_selected(const Shot& s, int y) {
  std::size_t n = 0;
  for (int x = 100; x < 560; ++x)
    for (int dy = -11; dy <= -9; ++dy) {
      const Shot::Px p = s.at(x, y + dy);
      if (std::abs(p.r - 239) <= 3 && std::abs(p.g - 243) <= 3 && std::abs(p.b - 249) <= 3) ++n;
    }
  return n > 600;
}

bool on_screen(const Geometry& g) {
  return g.x >= 0 && g.y >= 0 && g.x + g.width <= kScreenWidth && g.y + g.height <= kScreenHeight;
}

class PaneRun : public UserRunTest {
 protected:
  PaneRun() : UserRunTest("tear-out-run") {}
  // Risk opened flat from the front card: its title on the main window,
  // and the window's picture at rest.
  bool open_risk(ProgramOnDisplay& run, const Geometry& main) {
    run.click(main, kCardX, kCardY);
    const std::string title = wait_name(run, main_, dashboard_title("Risk"));
    EXPECT_EQ(title, dashboard_title("Risk")) << run.log();
    if (title != dashboard_title("Risk")) return false;
    capture_area_steady(run, main, same);
    return true;
  }
  // The program booted with Risk open flat; the main window's geometry.
  std::optional<Geometry> boot_on_risk(ProgramOnDisplay& run) {
    const auto g = boot(run);
    if (!g || !open_risk(run, *g)) return std::nullopt;
    return g;
  }
  // The window whose title holds `pattern`, waited for; empty when none.
  std::string wait_any_window(ProgramOnDisplay& run, const std::string& pattern, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::string id = run.any_window(pattern);
    while (id.empty() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(100ms);
      id = run.any_window(pattern);
    }
    return id;
  }
  // A pane's window after a drag let go at (x, y) of the screen: it opened,
  // lies wholly on the screen beside that point, and says what it holds.
  std::optional<Geometry> torn_window(ProgramOnDisplay& run, const std::string& pane, int x, int y) {
    const std::string name = dashboard_title(pane + " (from Risk)*");
    const std::string id = wait_any_window(run, pane + " \\(from Risk\\)", 20s);
    if (id.empty()) {
      ADD_FAILURE() << "'" << pane << "' let go off every window opened no window of its own\n" << run.log();
      if (const auto shot = capture(run.display())) keep(*shot, "no-window-" + pane + ".png");
      return std::nullopt;
    }
    EXPECT_EQ(wait_name(run, id, name), name);
    const auto g = run.geometry(id);
    EXPECT_TRUE(g.has_value());
    if (!g) return std::nullopt;
    EXPECT_TRUE(on_screen(*g)) << pane << "'s window at " << g->x << "," << g->y << " " << g->width << "x"
                               << g->height;
    EXPECT_LE(distance_to(*g, x, y), 60) << pane << "'s window lies away from where it was let go";
    EXPECT_EQ(g->width, 1100);
    EXPECT_EQ(g->height, 700);
    return g;
  }
};

// With no window manager and with openbox.
class TearOutRun : public PaneRun, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    PaneRun::SetUp();
    if (IsSkipped()) return;
    if (GetParam() && (!have_tool("openbox") || !have_tool("xprop"))) GTEST_SKIP() << "needs openbox and xprop";
  }
};

TEST_P(TearOutRun, ATabOrAPaneLetGoOffEveryWindowOpensInAWindowOfItsOwn) {
  ProgramOnDisplay run(dir_, GetParam());
  const auto g = boot_on_risk(run);
  ASSERT_TRUE(g.has_value());
  // The drop points lie right of the main window, on the screen's edge.
  ASSERT_LT(g->x + g->width, kScreenWidth - 20) << "no screen right of the main window";

  // The Limits tab off the main window to the screen's right edge.
  const int edge_x = kScreenWidth - 1, edge_y = kScreenHeight / 2;
  drag_by_pointer(run, g->x + kLimitsTabX, g->y + kTabY, edge_x, edge_y);
  const auto limits = torn_window(run, "Limits", edge_x, edge_y);
  ASSERT_TRUE(limits.has_value());
  // Risk is left changed in the main window.
  EXPECT_EQ(wait_name(run, main_, dashboard_title("Risk*")), dashboard_title("Risk*"));
  // What the new window shows, the pointer off every window.
  run.move(2, kScreenHeight - 2);
  expect_screen_picture(run, *limits, Geometry{0, 0, limits->width, limits->height}, "tear-out-window.png",
                        "tear-out-window.png", 20s);

  // The Alerts pane by its only tab to the screen's upper right corner.
  const int corner_x = kScreenWidth - 4, corner_y = 3;
  ASSERT_LT(corner_y, g->y) << "the main window reaches the screen's top";
  ASSERT_LT(corner_y, limits->y) << "the first window reaches the screen's top";
  drag_by_pointer(run, g->x + kAlertsTabX, g->y + kTabY, corner_x, corner_y);
  const auto alerts = torn_window(run, "Alerts", corner_x, corner_y);
  ASSERT_TRUE(alerts.has_value());
  // It shows the pane (its grid's text), not an empty window.
  run.move(2, kScreenHeight - 2);
  const auto grid_drawn = [](const Shot& s) { return dark_pixels(s, 20, 120, 400, 400) > 2000; };
  const auto shot = capture_area_when(run, *alerts, grid_drawn);
  ASSERT_TRUE(shot.has_value());
  EXPECT_TRUE(grid_drawn(*shot)) << keep(*shot, "alerts-window.png");
  EXPECT_EQ(run.title(main_), dashboard_title("Risk*"));
}

INSTANTIATE_TEST_SUITE_P(WindowManager, TearOutRun, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Openbox" : "NoManager"; });

using PopOutRun = PaneRun;

TEST_F(PopOutRun, APopOutSaysItIsADashboardOfItsOwnAndTheQuitAsksAboutItByThatName) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot_on_risk(run);
  ASSERT_TRUE(g.has_value());
  const std::string satellite = pop_out_pane(run, *g, kAlertsPopOutX, "Alerts");
  ASSERT_FALSE(satellite.empty()) << "Alerts' pop-out opened no window\n" << run.log();
  EXPECT_EQ(wait_name(run, satellite, dashboard_title("Alerts (from Risk)*")), dashboard_title("Alerts (from Risk)*"));
  // Risk is saved without the pane (the keys back with the main window by
  // a click on it left of where the pop-out lies).
  run.click(*g, kLeftPaneX, kLeftPaneY);
  EXPECT_EQ(wait_name(run, main_, dashboard_title("Risk*")), dashboard_title("Risk*"));
  EXPECT_TRUE(run.key_in(main_, "ctrl+s")) << "the click left the main window without the keys (focus "
                                           << run.focus() << ")";
  EXPECT_TRUE(run.wait_log("[persist] saved 'Risk' as v2", 20s)) << run.log();
  EXPECT_EQ(wait_name(run, main_, dashboard_title("Risk")), dashboard_title("Risk"));
  // The quit asks about the pop-out by its name.
  run.click(*g, kCloseX, kCloseY);
  EXPECT_TRUE(run.wait_log("[persist] Quit flow begins: 1 prompt(s) queued", 20s)) << run.log();
  run.move(g->x + 300, g->y + 300);
  const auto asked = capture_area_when(run, *g, question_shown, 20s);
  ASSERT_TRUE(asked && question_shown(*asked)) << "no question at the quit\n"
                                               << (asked ? keep(*asked, "no-quit-question.png") : "");
  const Geometry card{g->x + kQuestion.x, g->y + kQuestion.y, kQuestion.width, kQuestion.height};
  capture_area_steady(run, card, same);
  expect_screen_picture(run, *g, kQuestion, "pop-out-never-saved.png", "pop-out-never-saved.png", 20s);
}

using RestoreRun = PaneRun;

TEST_F(RestoreRun, SavingAChangeToADashboardRestoredMeanwhileAsksWhatToDo) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot_on_risk(run);
  ASSERT_TRUE(g.has_value());
  // A tab added and saved: Risk at v2.
  run.click(*g, kRiskAddX, kAddY);
  ASSERT_EQ(wait_name(run, main_, dashboard_title("Risk*")), dashboard_title("Risk*"));
  ASSERT_TRUE(run.key_in(main_, "ctrl+s")) << "the main window never took the keys (focus " << run.focus() << ")";
  ASSERT_TRUE(run.wait_log("[persist] saved 'Risk' as v2", 20s)) << run.log();
  // v1 restored from the Dashboards window, answered in the main window
  // (Escape first lets go of the pane the + gave the keys).
  ASSERT_TRUE(run.key_in(main_, "Escape")) << "the main window lost the keys (focus " << run.focus() << ")";
  const auto browser = browser_on_risk(run);
  ASSERT_TRUE(browser.has_value());
  // The versions list drawn with both rows before the older one is clicked.
  const auto older_drawn = [](const Shot& s) { return dark_pixels(s, 30, kOlderVersionY - 8, 30, 16) > 10; };
  capture_area_when(run, browser->at, older_drawn);
  run.click(browser->at, kOlderVersionX, kOlderVersionY);
  const auto older = capture_area_when(run, browser->at, [](const Shot& s) { return row_selected(s, kOlderVersionY); });
  ASSERT_TRUE(older && row_selected(*older, kOlderVersionY))
      << "the older version did not show selected" << (older ? "; " + keep(*older, "older-not-selected.png") : "");
  run.click(browser->at, kRestoreX, kRestoreY);
  const auto asked = question_shown;
  const auto question = capture_area_when(run, *g, asked, 20s);
  ASSERT_TRUE(question && asked(*question)) << "no restore question in the main window\n"
                                            << (question ? keep(*question, "no-restore-question.png") : "");
  run.click(*g, kPrimaryX, kPrimaryY);
  ASSERT_TRUE(run.wait_log("[persist] restored 'Risk' v1 as v3", 20s)) << run.log();
  // Its log line: the open Risk is left as it is, until a restart.
  EXPECT_TRUE(run.wait_log("'Risk' changed upstream -- a restart re-resolves the Latest pin", 10s, 2)) << run.log();
  // Risk on screen is still v2 (clean); a change to it and Ctrl+S.
  EXPECT_EQ(wait_name(run, main_, dashboard_title("Risk")), dashboard_title("Risk"));
  run.click(*g, kAlertsAddX, kAddY);
  ASSERT_EQ(wait_name(run, main_, dashboard_title("Risk*")), dashboard_title("Risk*"));
  ASSERT_TRUE(run.key_in(main_, "ctrl+s")) << "the main window never took the keys (focus " << run.focus() << ")";
  EXPECT_TRUE(run.wait_log("[persist] CONFLICT saving 'Risk': based on v2, latest is v3 -- asking", 20s)) << run.log();
  const auto upstream = capture_area_when(run, *g, asked, 20s);
  ASSERT_TRUE(upstream && asked(*upstream)) << "no changed-upstream question\n"
                                            << (upstream ? keep(*upstream, "no-upstream-question.png") : "");
  EXPECT_EQ(run.log().find("saved 'Risk' as v4"), std::string::npos) << run.log();
}

// In a pop-out of Risk's first pane (1100 x 700): its tab strip's ⋯ and the
// menu's "Configure…" that opens under it.
constexpr int kPopOutStripMenuX = 1002, kPopOutStripMenuY = 79;
constexpr int kPopOutConfigureX = 837, kPopOutConfigureY = 99;

TEST_F(PopOutRun, APopOutsPaneKeepsItsDataLaneAndItsConfigureViewListsTheViewsTypes) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  const std::string satellite = pop_out_first_pane(run, *g);
  ASSERT_FALSE(satellite.empty()) << "the pop-out opened no window\n" << run.log();
  const auto s = run.geometry(satellite);
  ASSERT_TRUE(s.has_value());
  // The header's buttons show once the pointer rests over the pane.
  run.move(s->x + 500, s->y + 400);
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(run.steady(*s).has_value());
  ASSERT_TRUE(run.after_step(*s, [&] { run.click(*s, kPopOutStripMenuX, kPopOutStripMenuY); }).has_value())
      << "the strip's \u22ef opened no menu";
  ASSERT_TRUE(run.after_step(*s, [&] { run.click(*s, kPopOutConfigureX, kPopOutConfigureY); }).has_value())
      << "Configure\u2026 opened nothing";
  run.move(s->x + s->width - 10, s->y + s->height - 10);
  // The view's types and properties arrive through the data exchange: the
  // dialog's Funds list fills in (it said "Loading types…" for ever when
  // the pop-out's dashboards were served no data).
  const auto listed = [](const Shot& shot) { return dark_pixels(shot, 180, 350, 220, 240) > 300; };
  const auto dialog = capture_area_when(run, *s, listed, 20s);
  ASSERT_TRUE(dialog.has_value());
  EXPECT_TRUE(listed(*dialog)) << "the pop-out's Configure view never listed its view's types; "
                               << keep(*dialog, "configure-loading.png") << "\n" << run.log();
  // The pane's view kept its lane across the pop-out.
  EXPECT_EQ(run.log().find("went with its tab -- lane retired"), std::string::npos) << run.log();
}

// A pop-out saved under its name, Risk saved without the pane, and the
// program closed: the next start opens the pop-out in a window of its own
// again, where it stood, and the main window's cylinder does not hold it.
TEST_F(PopOutRun, APopOutSavedInAWindowOfItsOwnComesBackInItsWindowAfterARestart) {
  std::optional<Geometry> kept;
  {
    ProgramOnDisplay run(dir_, false);
    const auto g = boot_on_risk(run);
    ASSERT_TRUE(g.has_value());
    const std::string satellite = pop_out_pane(run, *g, kAlertsPopOutX, "Alerts");
    ASSERT_FALSE(satellite.empty()) << "Alerts' pop-out opened no window\n" << run.log();
    kept = run.geometry(satellite);
    ASSERT_TRUE(kept.has_value());
    // Ctrl+S in the pop-out names it in the main window's prompt (its own
    // name offered), Enter creates it.
    ASSERT_TRUE(run.key_in(satellite, "ctrl+s")) << "the pop-out never took the keys (focus " << run.focus() << ")";
    ASSERT_TRUE(run.wait_focus(main_)) << "the name prompt left the keys elsewhere (focus " << run.focus() << ")";
    std::this_thread::sleep_for(500ms);
    run.key("Return");
    ASSERT_TRUE(run.wait_log("[persist] created 'Alerts (from Risk)'", 20s)) << run.log();
    // The service asks who may see it: Escape keeps "Just me".
    ASSERT_TRUE(run.key_in(main_, "Escape")) << "the main window lost the keys (focus " << run.focus() << ")";
    ASSERT_TRUE(run.wait_log("[access] Alerts (from Risk): stays private", 20s)) << run.log();
    // Risk saved without the pane, then the main window's close button:
    // nothing is left to ask about.
    run.click(*g, kLeftPaneX, kLeftPaneY);
    ASSERT_TRUE(run.key_in(main_, "ctrl+s")) << "the main window never took the keys (focus " << run.focus() << ")";
    ASSERT_TRUE(run.wait_log("[persist] saved 'Risk' as v2", 20s)) << run.log();
    run.click(*g, kCloseX, kCloseY);
    ASSERT_TRUE(run.wait_log("[app] close flow complete -- exiting", 20s)) << run.log();
  }
  ProgramOnDisplay run(dir_, false);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.wait_log("[app] first frame presented", 60s)) << run.log();
  const std::string satellite = wait_any_window(run, "Alerts \\(from Risk\\)", 20s);
  ASSERT_FALSE(satellite.empty()) << "the saved pop-out came back without its window\n" << run.log();
  ASSERT_TRUE(run.wait_shown(satellite)) << "the pop-out's window never showed";
  EXPECT_EQ(wait_name(run, satellite, dashboard_title("Alerts (from Risk)")), dashboard_title("Alerts (from Risk)"));
  const auto at = run.geometry(satellite);
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(at->width, kept->width);
  EXPECT_EQ(at->height, kept->height);
  EXPECT_LE(std::abs(at->x - kept->x), 2) << "the window came back at " << at->x << "," << at->y;
  EXPECT_LE(std::abs(at->y - kept->y), 2) << "the window came back at " << at->x << "," << at->y;
  // The pop-out shows its pane's grid.
  const auto grid_drawn = [](const Shot& s) { return dark_pixels(s, 20, 120, 400, 400) > 2000; };
  const auto shot = capture_area_when(run, *at, grid_drawn);
  ASSERT_TRUE(shot.has_value());
  EXPECT_TRUE(grid_drawn(*shot)) << keep(*shot, "restored-pop-out.png");
}

// The Dashboards window's first row under "Yours" (a dashboard created in
// the run sorts first there).
constexpr int kFirstRowX = 55, kFirstRowY = 166;

// A pop-out saved under its name, then opened from the Dashboards window:
// its window comes to the front with the keys (an open of a dashboard shown
// in another window did nothing).
TEST_F(PopOutRun, OpeningADashboardShownInAPopOutBringsItsWindowForward) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot_on_risk(run);
  ASSERT_TRUE(g.has_value());
  const std::string satellite = pop_out_pane(run, *g, kAlertsPopOutX, "Alerts");
  ASSERT_FALSE(satellite.empty()) << "Alerts' pop-out opened no window\n" << run.log();
  ASSERT_TRUE(run.key_in(satellite, "ctrl+s")) << "the pop-out never took the keys (focus " << run.focus() << ")";
  ASSERT_TRUE(run.wait_focus(main_)) << "the name prompt left the keys elsewhere (focus " << run.focus() << ")";
  std::this_thread::sleep_for(500ms);
  run.key("Return");
  ASSERT_TRUE(run.wait_log("[persist] created 'Alerts (from Risk)'", 20s)) << run.log();
  // The service asks who may see it: Escape keeps "Just me".
  ASSERT_TRUE(run.key_in(main_, "Escape")) << "the main window lost the keys (focus " << run.focus() << ")";
  ASSERT_TRUE(run.wait_log("[access] Alerts (from Risk): stays private", 20s)) << run.log();
  // B in the main window (the click that gave it the keys gave them to the
  // pane under it; Escape lets go of the pane); the pop-out's row selected
  // and opened by Enter.
  run.click(*g, kLeftPaneX, kLeftPaneY);
  ASSERT_TRUE(run.key_in(main_, "Escape")) << "the click left the main window without the keys (focus "
                                           << run.focus() << ")";
  const auto browser = browser_window(run);
  ASSERT_TRUE(browser.has_value());
  const std::string browser_id = run.window("^Dashboards$");
  const auto selected = [](const Shot& s) { return browser_row_selected(s, kFirstRowY); };
  run.click(*browser, kFirstRowX, kFirstRowY);
  const auto shot = capture_area_when(run, *browser, selected, 10s);
  ASSERT_TRUE(shot && selected(*shot)) << "the pop-out's row did not show selected"
                                       << (shot ? "; " + keep(*shot, "row-not-selected.png") : "");
  ASSERT_TRUE(run.key_in(browser_id, "Return")) << "the Dashboards window lost the keys (focus " << run.focus() << ")";
  EXPECT_TRUE(run.wait_focus(satellite)) << "the pop-out did not come forward (focus " << run.focus() << ")\n"
                                         << run.log();
}

}  // namespace tear_out_run_test
