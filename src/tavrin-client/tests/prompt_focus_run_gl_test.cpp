// A question open in the main window as a user meets it (tests/user_run.hpp:
// the program on an X server of its own, with no window manager and with
// openbox):
//
//  - Risk open flat, B opens the Dashboards window, a double click on the
//    "Exposure" tab of Risk asks "Rename tab" in the main window (seen on
//    the screen: its Rename button's blue fill), and the Dashboards window
//    is turned to again. It keeps the keys: what is typed then filters its
//    list and leaves the question's field as it was, and the main window
//    presents a frame only now and then (its caret's flips), not on every
//    frame. It once took the keys back at once, drew the main window on
//    every frame until the question closed, and brought it forward each
//    time.
//  - The question's caret blinks while nothing else moves: its field, read
//    at each frame the main window presents, shows the caret and then not,
//    again and again. It once stood still.
//
// Skipped without Xvfb or xdotool (and openbox with xprop for its half).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "user_run.hpp"
#include "user_run_fixture.hpp"
// Last: Xlib's macros (None, Status, ...) would reach the headers above
// (the file is compiled on its own, so no other unit follows it).
#include "screen_frames.hpp"

namespace tavrin_client::user_run {
namespace {

using namespace std::chrono_literals;

// Where a 1600 x 900 main window shows Risk flat: the first pane's first
// tab ("Exposure"). The "Rename tab" question it asks: the left end of its
// Rename button's blue fill, and its field.
constexpr int kTabX = 138, kTabY = 79;
constexpr int kRenameX = 858, kRenameY = 503;
constexpr Geometry kField{597, 458, 404, 22};
// Where the Dashboards window is put, clear of the question: its top left
// corner on the screen (1920 x 1080; the main window lies at its middle).
constexpr int kBrowserAtX = 1000, kBrowserAtY = 650;

bool inside(const screen_frames::Rect& box, const Geometry& g) {
  return box.x >= g.x && box.y >= g.y && box.x + box.w <= g.x + g.width && box.y + box.h <= g.y + g.height;
}

class PromptFocusRun : public UserRunTest, public ::testing::WithParamInterface<bool> {
 protected:
  PromptFocusRun() : UserRunTest("prompt-focus-run") {}
  void SetUp() override {
    UserRunTest::SetUp();
    if (IsSkipped()) return;
    if (GetParam() && (!have_tool("openbox") || !have_tool("xprop"))) GTEST_SKIP() << "needs openbox and xprop";
  }
  // Risk opened flat from the front card, once its name is on the main
  // window's title and the window stands still.
  void open_risk(ProgramOnDisplay& run, const Geometry& g) {
    run.click(g, kCardX, kCardY);
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!run.title(main_).ends_with("\u2014 Risk") && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(run.title(main_).ends_with("\u2014 Risk")) << "the front card opened no Risk: " << run.title(main_);
    capture_area_steady(run, g, same_pixels);
  }
  // A double click on Risk's first tab: "Rename tab" shown in the main
  // window (its Rename button drawn) and the main window holding the keys.
  void ask_rename_tab(ProgramOnDisplay& run, const Geometry& g) {
    move_pointer(run.display(), g.x + kTabX, g.y + kTabY);
    std::this_thread::sleep_for(250ms);
    run_tool(run.display(), {"xdotool", "click", "--repeat", "2", "--delay", "90", "1"});
    const auto asked = [](const Shot& s) { return blue_button(s, kRenameX, kRenameY); };
    const auto shot = capture_area_when(run, g, asked, 10s);
    ASSERT_TRUE(shot.has_value());
    if (!asked(*shot)) keep(*shot, "no-rename-question.png");
    ASSERT_TRUE(asked(*shot)) << "the double click on the tab asked no \"Rename tab\"\n" << run.log();
    ASSERT_TRUE(run.wait_focus(main_, 10s)) << "the question opened out of the keys' reach (focus " << run.focus()
                                            << ")";
  }
};

TEST_P(PromptFocusRun, TheWindowTurnedToKeepsTheKeysWhileTheMainWindowsQuestionIsOpen) {
  ProgramOnDisplay run(dir_, GetParam());
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  open_risk(run, *g);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(browser_window(run).has_value());
  const std::string browser = run.window("^Dashboards$");
  // Out of the question's way, so both stay in sight.
  run_tool(run.display(), {"xdotool", "windowmove", "--sync", browser, std::to_string(kBrowserAtX),
                           std::to_string(kBrowserAtY)});
  ask_rename_tab(run, *g);
  ASSERT_FALSE(HasFatalFailure());
  // The Dashboards window turned to again, as the window manager (or the
  // user's click, without one) gives it the keys.
  if (GetParam()) {
    run_tool(run.display(), {"xdotool", "windowactivate", "--sync", browser});
  } else {
    run_tool(run.display(), {"xdotool", "windowraise", browser});
    run_tool(run.display(), {"xdotool", "windowfocus", "--sync", browser});
  }
  EXPECT_TRUE(run.wait_focus(browser, 10s)) << "the Dashboards window never took the keys";
  // The frames the main window presents while both rest, until its
  // question's caret (in sight beside the Dashboards window) has flipped
  // four times: two or so a flip, where it once presented on every frame.
  screen_frames::ServerScreen screen;
  const std::string opened = screen.open(run.display());
  ASSERT_TRUE(opened.empty()) << opened;
  const screen_frames::Rect caret{g->x + kField.x, g->y + kField.y, kField.width, kField.height};
  screen.drop_frames();
  std::optional<screen_frames::Picture> last;
  int main_frames = 0, flips = 0;
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (flips < 4 && main_frames < 400 && screen.next_frame(until)) {
    if (!inside(screen.last_box(), *g)) continue;
    ++main_frames;
    screen_frames::Picture p = screen.grab(caret);
    if (p.px.empty()) continue;
    if (last && screen_frames::differing(*last, p) > 4) ++flips;
    last = std::move(p);
  }
  screen.close();
  const std::string focus = run.focus();
  std::fprintf(stderr, "[test] %d frame(s) of the main window over %d flip(s) of its caret; the keys %s\n",
               main_frames, flips, focus == browser ? "on the Dashboards window" : "elsewhere");
  EXPECT_GE(flips, 4) << "the question's caret did not blink";
  EXPECT_LE(main_frames, 3 * flips + 6) << "the main window presented frame after frame";
  EXPECT_EQ(focus, browser) << "the main window took the keys back while its question was open";
}

// The question alone in the main window: at the frames it presents while
// the user waits, its field shows the caret and then not, again and again.
TEST_P(PromptFocusRun, TheQuestionsCaretBlinks) {
  ProgramOnDisplay run(dir_, GetParam());
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  open_risk(run, *g);
  ASSERT_FALSE(HasFatalFailure());
  ask_rename_tab(run, *g);
  ASSERT_FALSE(HasFatalFailure());
  // The pointer at rest away from the question's buttons.
  run.move(g->x + 1400, g->y + 850);
  screen_frames::ServerScreen screen;
  const std::string opened = screen.open(run.display());
  ASSERT_TRUE(opened.empty()) << opened;
  const screen_frames::Rect field{g->x + kField.x, g->y + kField.y, kField.width, kField.height};
  screen.drop_frames();
  std::vector<screen_frames::Picture> seen;
  int flips = 0;
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (flips < 4 && screen.next_frame(until)) {
    screen_frames::Picture p = screen.grab(field);
    if (p.px.empty()) continue;
    if (!seen.empty() && screen_frames::differing(seen.back(), p) > 4) ++flips;
    if (seen.empty() || screen_frames::differing(seen.back(), p) > 4) seen.push_back(std::move(p));
  }
  screen.close();
  std::fprintf(stderr, "[test] the question's caret flipped %d time(s)\n", flips);
  EXPECT_GE(flips, 4) << "the question's caret did not blink";
  if (HasFailure())
    for (std::size_t i = 0; i < seen.size(); ++i)
      screen_frames::write_ppm(dir_ / ("field-" + std::to_string(i) + ".ppm"), seen[i]);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, PromptFocusRun, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Openbox" : "NoWindowManager";
                         });

}  // namespace
}  // namespace tavrin_client::user_run
