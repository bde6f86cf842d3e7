// Which window is in front and which holds the keys, as a user meets it
// (tests/user_run.hpp: the program on an X server of its own, with no window
// manager and with openbox; clicks and keys by xdotool, pictures read from the server):
//
//  - Share… in the Dashboards window opens the dialog in the main window,
//    which comes to the front; once the dialog is closed (Escape, Done or
//    its ×) the Dashboards window is in front again, showing what it showed
//    before, and holds the keys.
//  - A pane dragged from a pop-out into the main window: the main window
//    holds the keys, so B opens the Dashboards window.
//  - A pop-out's only pane (Risk's Alerts), carried into the main window's
//    Limits pane by a blank point of its header, then popped out again and
//    carried by its only tab: each time it docks in the main window and the
//    emptied pop-out closes; the pane is never lost.
//  - Rename…, Describe… and Delete… in the Dashboards window open their
//    question in the main window, which comes to the front with the keys;
//    once it is answered (Enter, Enter, Escape) the Dashboards window is in
//    front again with the keys.
//  - Under openbox, a click on an empty part of the title bar, quick or
//    held, leaves the window where it is while the pointer moves on; the
//    drag after it moves the window while the button is held, and no
//    further.
//
// Skipped without Xvfb or xdotool (and openbox with xprop for its half).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace window_focus_run_test {

using namespace std::chrono_literals;
using namespace tavrin_client::user_run;

// Where a 1600 x 900 main window draws them: the share dialog's Done
// button and its close button (×); the rail's Studio entry and an empty
// point of the title bar between the Studio's tabs and the window buttons.
constexpr int kDoneX = 992, kDoneY = 402;
constexpr int kDialogCloseX = 1043, kDialogCloseY = 77;
constexpr int kRailX = 42, kStudioY = 530;
constexpr int kEmptyTitleX = 1180, kEmptyTitleY = 23;
// In a pop-out holding two panes one over the other (its frame as the main
// window's): a blank point of the upper pane's header; in the main window,
// a point of its open dashboard left of where the pop-out opens beside it.
constexpr int kPopOutHeaderX = 300, kPopOutHeaderY = 79;
constexpr int kMainOpenX = 400, kMainOpenY = 450;
// Risk open flat: the Alerts pane's pop-out button (Alerts at the right of
// Exposure and Limits), and the same button once Alerts has been docked at
// the left of Limits; in a pop-out holding Alerts alone, its only tab; a
// point of the main window's Limits pane left of where the pop-out opens.
constexpr int kAlertsPopOutX = 1547, kAlertsLeftPopOutX = 796;
constexpr int kPopOutTabX = 44;
constexpr int kLimitsX = 240, kLimitsY = 410;
// The Dashboards window's Rename…, Describe… and Delete… buttons.
constexpr int kRenameX = 605, kDescribeX = 685, kDeleteX = 47, kFooterY = 537;

// Alerts' bars (its P&L column's blue) in the part of the main window left
// of where a pop-out opens: the Limits pane alone has two short ones.
std::size_t alerts_bars(const Shot& s) {
  std::size_t n = 0;
  for (int y = 100; y < 880; ++y)
    for (int x = 40; x < 640; ++x) {
      const Shot::Px p = s.at(x, y);
      if (std::abs(p.r - 148) <= 12 && std::abs(p.g - 198) <= 12 && std::abs(p.b - 253) <= 12) ++n;
    }
  return n;
}

// The share of a window rectangle's pixels on which two pictures of it
// agree (each channel within 24).
double agreeing(const Shot& a, const Shot& b) {
  if (a.width != b.width || a.height != b.height || a.rgba.empty()) return 0;
  std::size_t same = 0;
  for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4)
    same += std::abs(int(a.rgba[i]) - int(b.rgba[i])) <= 24 && std::abs(int(a.rgba[i + 1]) - int(b.rgba[i + 1])) <= 24 &&
            std::abs(int(a.rgba[i + 2]) - int(b.rgba[i + 2])) <= 24;
  return double(same) / double(a.rgba.size() / 4);
}

class WindowFocusRun : public UserRunTest, public ::testing::WithParamInterface<bool> {
 protected:
  WindowFocusRun() : UserRunTest("window-focus-run") {}
  void SetUp() override {
    UserRunTest::SetUp();
    if (IsSkipped()) return;
    if (GetParam() && (!have_tool("openbox") || !have_tool("xprop"))) GTEST_SKIP() << "needs openbox and xprop";
  }
};

TEST_P(WindowFocusRun, AfterTheShareDialogTheDashboardsWindowIsInFrontWithTheKeys) {
  ProgramOnDisplay run(dir_, GetParam());
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  const auto opened = browser_on_risk(run);
  ASSERT_TRUE(opened.has_value());
  const std::string& browser = opened->id;
  const std::optional<Geometry> bg = opened->at;
  const auto rest = [&] { rest_on_foot(run, *bg); };
  struct Closer {
    const char* name;
    std::function<void()> close;
  };
  const Closer closers[] = {
      {"Escape", [&] { EXPECT_TRUE(run.key_in(main_, "Escape")); }},
      {"Done", [&] { run.click(*g, kDoneX, kDoneY); }},
      {"the dialog's close button", [&] { run.click(*g, kDialogCloseX, kDialogCloseY); }},
  };
  for (const Closer& c : closers) {
    rest();
    // The picture to compare with once the window's frames have landed.
    const auto before =
        capture_area_steady(run, *bg, [](const Shot& a, const Shot& b) { return agreeing(a, b) > 0.99; });
    ASSERT_TRUE(before.has_value());
    // The dialog drawn whole (its fade over) before it is closed.
    bool shared = false;
    const auto asked = run.after_step(*g, [&] { shared = press_share(run, browser); });
    ASSERT_TRUE(shared) << c.name << "\n" << run.log();
    ASSERT_TRUE(asked.has_value()) << c.name << ": the share dialog was never drawn at rest";
    ASSERT_TRUE(run.wait_focus(main_, 10s)) << c.name << ": the dialog opened out of the keys' reach";
    c.close();
    rest();
    const auto after =
        capture_area_when(run, *bg, [&](const Shot& s) { return agreeing(*before, s) > 0.9; }, 10s);
    ASSERT_TRUE(after.has_value());
    EXPECT_GT(agreeing(*before, *after), 0.9)
        << "after " << c.name << " the Dashboards window is hidden behind the main window; "
        << keep(*after, std::string("after-") + c.name + ".png");
    EXPECT_TRUE(run.wait_focus(browser, 10s))
        << "after " << c.name << " the keys did not come back to the Dashboards window";
    if (HasFailure()) return;
  }
  // Back where the user was: the Dashboards window's own Escape folds its
  // Versions strip and the next closes it, and B in the main window opens
  // it again.
  ASSERT_TRUE(run.key_in(browser, "Escape"));
  ASSERT_TRUE(run.key_in(browser, "Escape"));
  EXPECT_TRUE(run.wait_no_window("^Dashboards$")) << "Escape left the Dashboards window open";
  EXPECT_TRUE(run.wait_focus(main_, 10s));
  ASSERT_TRUE(run.key_in(main_, "b"));
  EXPECT_FALSE(run.wait_window("^Dashboards$", 5s).empty()) << "B opened no Dashboards window";
}

TEST_P(WindowFocusRun, AfterRenameDescribeAndDeleteTheDashboardsWindowIsInFrontWithTheKeys) {
  ProgramOnDisplay run(dir_, GetParam());
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  const auto opened = browser_on_risk(run);
  ASSERT_TRUE(opened.has_value());
  const std::string& browser = opened->id;
  const std::optional<Geometry> bg = opened->at;
  const auto rest = [&] { rest_on_foot(run, *bg); };
  struct Question {
    const char* name;
    int button_x;
    std::function<void()> answer;
  };
  const Question questions[] = {
      {"Rename\u2026 and Enter", kRenameX, [&] {
         ASSERT_TRUE(run.wait_focus(main_));
         run_tool(run.display(), {"xdotool", "type", "--delay", "60", "Risk book"});
         ASSERT_TRUE(run.key_in(main_, "Return"));
       }},
      {"Describe\u2026 and Enter", kDescribeX, [&] { ASSERT_TRUE(run.key_in(main_, "Return")); }},
      {"Delete\u2026 and Escape", kDeleteX, [&] { ASSERT_TRUE(run.key_in(main_, "Escape")); }},
  };
  for (const Question& q : questions) {
    rest();
    // The picture to compare with once the window's frames have landed.
    const auto before =
        capture_area_steady(run, *bg, [](const Shot& a, const Shot& b) { return agreeing(a, b) > 0.99; });
    ASSERT_TRUE(before.has_value());
    // The question drawn whole in the main window before it is answered.
    const auto asked = run.after_step(*g, [&] { run.click(*bg, q.button_x, kFooterY); });
    ASSERT_TRUE(asked.has_value()) << q.name << ": no question was drawn at rest\n" << run.log();
    ASSERT_TRUE(run.wait_focus(main_, 10s)) << q.name << ": the question opened out of the keys' reach\n" << run.log();
    q.answer();
    if (HasFatalFailure()) return;
    rest();
    const auto after =
        capture_area_when(run, *bg, [&](const Shot& s) { return agreeing(*before, s) > 0.9; }, 10s);
    ASSERT_TRUE(after.has_value());
    EXPECT_GT(agreeing(*before, *after), 0.9)
        << "after " << q.name << " the Dashboards window is hidden behind the main window; "
        << keep(*after, std::string("after-") + q.name + ".png");
    EXPECT_TRUE(run.wait_focus(browser, 10s)) << "after " << q.name << " the keys did not come back to the Dashboards window";
    if (HasFailure()) return;
  }
  EXPECT_TRUE(run.wait_log("Risk book", 10s)) << "the rename was not carried out\n" << run.log();
  // The Dashboards window's own Escape folds its Versions strip and the
  // next closes it; B in the main window opens it again.
  ASSERT_TRUE(run.key_in(browser, "Escape"));
  ASSERT_TRUE(run.key_in(browser, "Escape"));
  EXPECT_TRUE(run.wait_no_window("^Dashboards$")) << "Escape left the Dashboards window open";
  EXPECT_TRUE(run.wait_focus(main_, 10s));
  ASSERT_TRUE(run.key_in(main_, "b"));
  EXPECT_FALSE(run.wait_window("^Dashboards$", 5s).empty()) << "B opened no Dashboards window";
}

TEST_P(WindowFocusRun, APaneDraggedFromAPopOutIntoTheMainWindowLeavesItTheKeys) {
  ProgramOnDisplay run(dir_, GetParam());
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  // Risk's first pane popped out and its other pane carried after it: the
  // pop-out holds both, the main window none.
  const std::string satellite = pop_out_first_pane(run, *g);
  ASSERT_FALSE(satellite.empty()) << "the pop-out opened no window\n" << run.log();
  ASSERT_TRUE(run.wait_shown(satellite)) << "the pop-out never showed";
  auto sg = run.geometry(satellite);
  ASSERT_TRUE(sg.has_value());
  ASSERT_TRUE(run.steady(*sg).has_value()) << "the pop-out was never drawn at rest";
  drag_other_pane_into(run, *g, *sg);
  sg = run.geometry(satellite);
  ASSERT_TRUE(sg.has_value());
  // The pop-out brought forward and used (a click in its lower pane, where
  // it shows right of the main window), then its upper pane carried by its
  // header back into the main window, to a point the pop-out does not cover.
  const int right = g->x + g->width;
  ASSERT_LT(right + 60, sg->x + sg->width) << "the pop-out lies under the main window";
  run.click(*sg, right - sg->x + 40, sg->height - 60);
  ASSERT_TRUE(run.steady(*sg).has_value()) << "the pop-out was never drawn at rest after the click";
  ASSERT_GT(sg->x, g->x + kMainOpenX + 20) << "the pop-out covers the main window's drop point";
  drag_by_pointer(run, sg->x + kPopOutHeaderX, sg->y + kPopOutHeaderY, g->x + kMainOpenX, g->y + kMainOpenY);
  ASSERT_FALSE(run.any_window("Limits").empty()) << "the pop-out closed: the drag took its last pane";
  const auto shot = capture_area_when(
      run, *g, [&](const Shot& s) { return dark_pixels(s, kMainOpenX - 150, 200, 300, 400) > 500u; }, 10s);
  ASSERT_TRUE(shot.has_value());
  ASSERT_GT(dark_pixels(*shot, kMainOpenX - 150, 200, 300, 400), 500u)
      << "the pane did not land in the main window; " << keep(*shot, "after-drag-back.png");
  ASSERT_TRUE(run.wait_focus(main_, 10s)) << "the keys stayed with the pop-out after the drop in the main window";
  // B, with no click on the main window first.
  ASSERT_TRUE(run.key_in(main_, "b"));
  EXPECT_FALSE(run.wait_window("^Dashboards$", 5s).empty())
      << "B after the drag into the main window opened no Dashboards window";
}

TEST_P(WindowFocusRun, APopOutsOnlyPaneCarriedIntoTheMainWindowDocksThereByItsHeaderOrItsTab) {
  ProgramOnDisplay run(dir_, GetParam());
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  ASSERT_TRUE(run.after_step(*g, [&] { run.click(*g, kCardX, kCardY); }).has_value())
      << "Risk did not open flat from the front card";
  struct Way {
    const char* name;
    int pop_out_x;  // where Alerts' pop-out button is before it
    int press_x;    // where the drag begins in the pop-out
    const char* picture;
  };
  const Way ways[] = {{"by a blank point of its header", kAlertsPopOutX, kPopOutHeaderX, "after-header-drag.png"},
                      {"by its only tab", kAlertsLeftPopOutX, kPopOutTabX, "after-tab-drag.png"}};
  for (const Way& w : ways) {
    const std::string satellite = pop_out_pane(run, *g, w.pop_out_x, "Alerts");
    ASSERT_FALSE(satellite.empty()) << w.name << ": Alerts' pop-out opened no window\n" << run.log();
    const auto sg = run.geometry(satellite);
    ASSERT_TRUE(sg.has_value());
    ASSERT_GT(sg->x, g->x + kLimitsX + 60) << "the pop-out covers the main window's drop point";
    // The pop-out shows its pane before the press; the main window's left
    // part shows Limits alone.
    const auto shown = capture_area_when(run, *sg, [](const Shot& s) { return dark_pixels(s, 20, 120, 400, 400) > 2000; });
    ASSERT_TRUE(shown && dark_pixels(*shown, 20, 120, 400, 400) > 2000) << w.name << ": the pop-out shows no pane";
    const auto before = capture_area(run.display(), *g);
    ASSERT_TRUE(before.has_value());
    ASSERT_LT(alerts_bars(*before), 1500u) << w.name << ": Alerts still in the main window";
    drag_by_pointer(run, sg->x + w.press_x, sg->y + kPopOutHeaderY, g->x + kLimitsX, g->y + kLimitsY);
    const auto docked = capture_area_when(run, *g, [&](const Shot& s) {
      return alerts_bars(s) > 5000 && run.any_window("Alerts").empty();
    });
    ASSERT_TRUE(docked.has_value());
    EXPECT_TRUE(run.any_window("Alerts").empty()) << w.name << ": the emptied pop-out stayed open";
    ASSERT_GT(alerts_bars(*docked), 5000u) << w.name << ": Alerts did not land in the main window ("
                                          << alerts_bars(*docked) << " pixels of its bars); "
                                          << keep(*docked, w.picture);
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManager, WindowFocusRun, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Openbox" : "NoWindowManager";
                         });

class TitleBarDragRun : public UserRunTest {
 protected:
  TitleBarDragRun() : UserRunTest("title-drag-run") {}
};

TEST_F(TitleBarDragRun, UnderAWindowManagerTheWindowMovesOnlyWhileTheButtonIsHeld) {
  if (!have_tool("openbox") || !have_tool("xprop")) GTEST_SKIP() << "needs openbox and xprop";
  ProgramOnDisplay run(dir_, true);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  ASSERT_TRUE(run.after_step(*g, [&] { run.click(*g, kRailX, kStudioY); }).has_value())
      << "the Studio did not open";
  // The pointer's path from screen point (x, y), by (dx, dy) in ten steps,
  // with the button up or held.
  const auto glide = [&](int x, int y, int dx, int dy) {
    for (int i = 1; i <= 10; ++i) {
      run.move(x + dx * i / 10, y + dy * i / 10);
      std::this_thread::sleep_for(50ms);
    }
  };
  // A click on the empty title bar, then the pointer moves on: the window
  // stays. Once as quick as the tool clicks (the release usually comes
  // before the window manager takes the pointer), once held as a hand holds
  // it (the manager takes the release).
  const auto start = run.geometry(main_);
  ASSERT_TRUE(start.has_value());
  const int x0 = start->x + kEmptyTitleX, y0 = start->y + kEmptyTitleY;
  const auto pointer_moves_on = [&](const char* click) {
    std::this_thread::sleep_for(1s);
    glide(x0, y0, 150, 100);
    std::this_thread::sleep_for(1s);
    const auto now = run.geometry(main_);
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(now->x, start->x) << click << " on the title bar glued the window to the pointer";
    EXPECT_EQ(now->y, start->y) << click << " on the title bar glued the window to the pointer";
  };
  // Past the double-click time, the button pressed at the title bar's
  // empty point.
  const auto press_again = [&] {
    std::this_thread::sleep_for(1500ms);
    run.move(x0, y0);
    std::this_thread::sleep_for(300ms);
    run.button(true);
  };
  run.click(*start, kEmptyTitleX, kEmptyTitleY);
  pointer_moves_on("a click");
  press_again();
  std::this_thread::sleep_for(200ms);
  run.button(false);
  pointer_moves_on("a held click");
  // A drag by (120, 80) with the button held moves the window that far
  // (the press after the held click counts, as any press does), and the
  // pointer moving on after the release leaves it there.
  press_again();
  std::this_thread::sleep_for(300ms);
  glide(x0, y0, 120, 80);
  std::this_thread::sleep_for(500ms);
  run.button(false);
  // The window manager's last move lands some frames after the release.
  const auto carried = [&](const std::optional<Geometry>& now) {
    return now && std::abs(now->x - start->x - 120) <= 4 && std::abs(now->y - start->y - 80) <= 4;
  };
  std::optional<Geometry> dragged = run.geometry(main_);
  for (int i = 0; i < 50 && !carried(dragged); ++i) {
    std::this_thread::sleep_for(100ms);
    dragged = run.geometry(main_);
  }
  ASSERT_TRUE(dragged.has_value());
  EXPECT_NEAR(dragged->x - start->x, 120, 4) << "the drag did not carry the window with the pointer";
  EXPECT_NEAR(dragged->y - start->y, 80, 4) << "the drag did not carry the window with the pointer";
  glide(x0 + 120, y0 + 80, -100, 60);
  std::this_thread::sleep_for(1s);
  const auto released = run.geometry(main_);
  ASSERT_TRUE(released.has_value());
  EXPECT_EQ(released->x, dragged->x) << "the window went on following the pointer after the release";
  EXPECT_EQ(released->y, dragged->y) << "the window went on following the pointer after the release";
}

// A drag the program reads only once it is over (the program was busy from
// the press to the release, as a loaded machine keeps it) still carries the
// window: handed to the window manager that late, the move was started with
// no button held and cancelled by the release, and the window stood still.
TEST_F(TitleBarDragRun, ADragReadOnlyAfterItsReleaseStillCarriesTheWindow) {
  if (!have_tool("openbox") || !have_tool("xprop")) GTEST_SKIP() << "needs openbox and xprop";
  ProgramOnDisplay run(dir_, true);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  ASSERT_TRUE(run.after_step(*g, [&] { run.click(*g, kRailX, kStudioY); }).has_value())
      << "the Studio did not open";
  const auto start = run.geometry(main_);
  ASSERT_TRUE(start.has_value());
  const int x0 = start->x + kEmptyTitleX, y0 = start->y + kEmptyTitleY;
  run.move(x0, y0);
  ASSERT_EQ(::kill(run.pid(), SIGSTOP), 0);
  run.button(true);
  for (int i = 1; i <= 10; ++i) run.move(x0 + 12 * i, y0 + 8 * i);
  run.button(false);
  ASSERT_EQ(::kill(run.pid(), SIGCONT), 0);
  const auto carried = [&](const std::optional<Geometry>& now) {
    return now && now->x - start->x == 120 && now->y - start->y == 80;
  };
  std::optional<Geometry> dragged = run.geometry(main_);
  for (int i = 0; i < 100 && !carried(dragged); ++i) {
    std::this_thread::sleep_for(100ms);
    dragged = run.geometry(main_);
  }
  ASSERT_TRUE(dragged.has_value());
  EXPECT_EQ(dragged->x - start->x, 120) << "the drag read after its release did not carry the window";
  EXPECT_EQ(dragged->y - start->y, 80) << "the drag read after its release did not carry the window";
  EXPECT_EQ(dragged->width, start->width) << "the late press was read as something other than a drag";
  EXPECT_EQ(dragged->height, start->height) << "the late press was read as something other than a drag";
}

}  // namespace window_focus_run_test
