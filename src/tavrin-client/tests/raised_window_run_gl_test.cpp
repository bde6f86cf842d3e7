// Windows turned to again, as a user meets them in the whole client in mock
// mode (tests/user_run.hpp: the program on an X server of its own, with no
// window manager and with openbox; clicks by xdotool, pictures read from
// the server): each window is opened, drawn, then covered by the main
// window (a click on the main window brings it over), and turned to again
// the way a user does it:
//
//  - Teams & people: Settings › "Teams & people…" once more;
//  - the Vezevuru RA: a click on the strip of it that shows below the main
//    window;
//  - the Agent Creator: "Review with AI" on a second agent of the Studio's
//    Run section while the Creator is open behind the main window.
//
// Each time the window comes forward with the keys, and the screen over its
// rectangle shows the window again, not the main window's pixels that lay
// there (read from the root window: the server has no compositor, so what
// it shows is what was last presented there).
//
// Skipped without Xvfb or xdotool (and openbox with xprop for its half).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace raised_window_run_test {

using namespace std::chrono_literals;
using namespace tavrin_client::user_run;

// Where a 1600 x 900 main window draws them: the rail's AI and Studio
// entries; the Studio's Run tab; in the Run section, the first two agents' names (Invoice Triage
// and Receipts) and, from the point a right click opens an agent's menu
// at, its "Review with AI".
constexpr int kRailX = 42, kRailAiY = 280, kRailStudioY = 530;
constexpr int kRunTabX = 661;
constexpr int kFirstAgentX = 180, kFirstAgentY = 135;
constexpr int kSecondAgentX = 164, kSecondAgentY = 159;
constexpr int kReviewDx = 71, kReviewDy = 72;

// Where a window draws its header: its title's box, and its close mark's
// (its left edge from the window's right one).
struct Header {
  Geometry title;
  int close_from_right, close_y;
};
constexpr Header kTeamsHeader{{14, 8, 112, 20}, 24, 10};
constexpr Header kAssistantHeader{{10, 14, 112, 18}, 30, 16};

// The window's own frame, not what lay on the screen where it was mapped
// (a window shows that until its first frame lands, and it stands still):
// its title, its close mark and the bare header between them.
bool header_drawn(const Shot& s, const Header& h) {
  const int close_x = int(s.width) - h.close_from_right;
  const int gap_x = h.title.x + h.title.width + 16;
  return dark_pixels(s, h.title.x, h.title.y, h.title.width, h.title.height) > 40 &&
         dark_pixels(s, close_x, h.close_y, 14, 14) >= 6 &&
         dark_pixels(s, gap_x, h.title.y, close_x - 120 - gap_x, h.title.height) == 0;
}

// Two pixels alike: each channel within 24.
bool alike(Shot::Px a, Shot::Px b) {
  return std::abs(a.r - b.r) <= 24 && std::abs(a.g - b.g) <= 24 && std::abs(a.b - b.b) <= 24;
}

// Of the pixels where the window's own picture (`shown`) and what covered
// it (`covered`) differ, the share on which `now` shows the window; and
// how many such pixels there are (`telling`).
double showing(const Shot& now, const Shot& shown, const Shot& covered, std::size_t* telling = nullptr) {
  std::size_t n = 0, same = 0;
  for (int y = 0; y < int(shown.height); ++y)
    for (int x = 0; x < int(shown.width); ++x) {
      if (alike(shown.at(x, y), covered.at(x, y))) continue;
      ++n;
      same += alike(now.at(x, y), shown.at(x, y));
    }
  if (telling) *telling = n;
  return n == 0 ? 0 : double(same) / double(n);
}

// The share of pixels on which two pictures agree.
double agreeing(const Shot& a, const Shot& b) {
  if (a.width != b.width || a.height != b.height || a.rgba.empty()) return 0;
  std::size_t same = 0;
  for (int y = 0; y < int(a.height); ++y)
    for (int x = 0; x < int(a.width); ++x) same += alike(a.at(x, y), b.at(x, y));
  return double(same) / double(std::size_t(a.width) * a.height);
}

// A file name for a picture of the window titled `pattern` (its anchors
// and anything but letters dropped).
std::string picture_name(const std::string& what, const std::string& pattern) {
  std::string out = what;
  for (const char c : pattern)
    if (std::isalpha(static_cast<unsigned char>(c))) out += char(std::tolower(static_cast<unsigned char>(c)));
  return out + ".png";
}

class RaisedWindowRun : public UserRunTest, public ::testing::WithParamInterface<bool> {
 protected:
  RaisedWindowRun() : UserRunTest("raised-window-run") {}
  void SetUp() override {
    UserRunTest::SetUp();
    if (IsSkipped()) return;
    if (GetParam() && (!have_tool("openbox") || !have_tool("xprop"))) GTEST_SKIP() << "needs openbox and xprop";
  }
  // Settings on the rail, and once its dialog shows, its "Teams & people…".
  void teams_from_settings(ProgramOnDisplay& run, const Geometry& main) {
    if (open_settings(run, main)) run.click(main, kTeamsButtonX, kTeamsButtonY);
  }
  // A right click on the Run section's agent drawn at (x, y), once the list
  // shows it; then, once its menu shows, the menu's "Review with AI".
  void review_agent(ProgramOnDisplay& run, const Geometry& main, int x, int y) {
    const auto name_drawn = [&](const Shot& s) { return dark_pixels(s, x - 30, y - 7, 90, 14) > 40; };
    const auto listed = capture_area_when(run, main, name_drawn);
    EXPECT_TRUE(listed && name_drawn(*listed)) << "the Run section lists no agent there";
    run.move(main.x + x, main.y + y);
    std::this_thread::sleep_for(300ms);
    run_tool(run.display(), {"xdotool", "click", "3"});
    const int rx = x + kReviewDx, ry = y + kReviewDy;
    const auto item_drawn = [&](const Shot& s) { return dark_pixels(s, rx - 40, ry - 7, 90, 14) > 40; };
    const auto menu = capture_area_when(run, main, item_drawn);
    EXPECT_TRUE(menu && item_drawn(*menu))
        << "the agent's menu did not show" << (menu ? "; " + keep(*menu, "no-menu.png") : std::string());
    run.click(main, rx, ry);
  }
};

TEST_P(RaisedWindowRun, AWindowTurnedToAgainComesForwardAndIsDrawn) {
  ProgramOnDisplay run(dir_, GetParam());
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  struct Way {
    const char* window;  // its title, as xdotool matches it
    Header header;
    std::function<void()> open;
    std::function<void()> cover;
    std::function<void(const Geometry&)> again;  // given where the window lies
  };
  const auto studio = [&] { run.click(*g, kRailX, kRailStudioY); };
  const Way ways[] = {
      {"^Teams & people$", kTeamsHeader, [&] { teams_from_settings(run, *g); }, studio,
       [&](const Geometry&) { teams_from_settings(run, *g); }},
      {"^Vezevuru RA$", kAssistantHeader,
       [&] {
         // The settings dialog that "Teams & people…" closed keeps the
         // pointer until its fade is over (a loaded machine draws it out
         // over a second): the rail is clicked once the dialog has gone
         // from the main window and the window stands still.
         const auto dialog_gone = [](const Shot& s) { return !blue_button(s, kDoneX, kDoneY); };
         const auto gone = capture_area_when(run, *g, dialog_gone, 10s);
         EXPECT_TRUE(gone && dialog_gone(*gone)) << "the settings dialog stayed";
         capture_area_steady(run, *g, [](const Shot& a, const Shot& b) { return agreeing(a, b) > 0.995; }, 10s);
         run.click(*g, kRailX, kRailAiY);
       },
       studio,
       [&](const Geometry& at) {
         // A point of the window below the main window's foot.
         const int below = g->y + g->height;
         ASSERT_GT(at.y + at.height, below + 4) << "the Vezevuru RA shows nowhere beside the main window";
         run.click(at, at.width / 2, (below - at.y + at.height) / 2);
       }},
      {"^Agent Creator$", kAssistantHeader,
       [&] {
         ASSERT_TRUE(open_studio_tab(run, *g, kRailX, kRailStudioY, kRunTabX)) << "the Studio's Run tab did not open";
         review_agent(run, *g, kFirstAgentX, kFirstAgentY);
       },
       // The second agent's row lies left of the Creator: the right click
       // brings the main window over it.
       [&] {
         run.move(g->x + kSecondAgentX, g->y + kSecondAgentY);
         std::this_thread::sleep_for(300ms);
         run_tool(run.display(), {"xdotool", "click", "3"});
       },
       [&](const Geometry&) { run.click(*g, kSecondAgentX + kReviewDx, kSecondAgentY + kReviewDy); }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.window);
    w.open();
    const std::string id = run.wait_window(w.window, 15s);
    if (id.empty()) {
      const auto screen = capture(run.display());
      FAIL() << "the window did not open"
             << (screen ? "; the screen: " + keep(*screen, picture_name("not-open-", w.window)) : std::string()) << "\n"
             << run.log();
    }
    ASSERT_TRUE(run.wait_focus(id)) << "the window opened without the keys";
    const auto at = run.geometry(id);
    ASSERT_TRUE(at.has_value());
    // The window's own picture, once its frames have landed.
    const auto shown = capture_area_steady(run, *at, [&](const Shot& a, const Shot& b) {
      return agreeing(a, b) > 0.995 && header_drawn(b, w.header);
    });
    ASSERT_TRUE(shown.has_value());
    ASSERT_TRUE(header_drawn(*shown, w.header))
        << "the window never drew its header; " << keep(*shown, picture_name("undrawn-", w.window));
    w.cover();
    ASSERT_TRUE(run.wait_focus(main_)) << "the click on the main window left it the keys";
    // What the main window put over it, once steady and unlike the window.
    const auto covered = capture_area_steady(run, *at, [&](const Shot& a, const Shot& b) {
      return agreeing(a, b) > 0.995 && agreeing(a, *shown) < 0.97;
    });
    ASSERT_TRUE(covered.has_value());
    std::size_t telling = 0;
    ASSERT_LT(showing(*covered, *shown, *covered, &telling), 0.01);
    ASSERT_GT(telling, 2000u) << "the main window hides too little of the window to tell; "
                              << keep(*covered, picture_name("covered-", w.window));
    w.again(*at);
    ASSERT_TRUE(run.wait_focus(id)) << "turned to again, the window did not come forward with the keys";
    const auto drawn = [&](const Shot& s) { return showing(s, *shown, *covered) > 0.9; };
    const auto back = capture_area_when(run, *at, drawn, 10s);
    ASSERT_TRUE(back.has_value());
    EXPECT_GT(showing(*back, *shown, *covered), 0.9)
        << "in front with the keys, the window is not drawn: the screen keeps what the main window showed there; "
        << keep(*back, picture_name("again-", w.window))
        << " (the window before: " << keep(*shown, picture_name("shown-", w.window)) << ")";
    if (HasFailure()) return;
  }
}

// Risk's front card, Risk's own "+" (a tab added: Risk changed), and the
// main window's question card ("Save changes to 'Risk'?").
constexpr int kRiskAddX = 287, kRiskAddY = 79;
constexpr Geometry kQuestion{580, 379, 440, 142};

// The question's card drawn over the dimmed window.
bool question_shown(const Shot& s, int x, int y) {
  const Shot::Px card = s.at(x + 20, y + 10), dim = s.at(x + 20, y - 80);
  return card.r > 245 && card.g > 245 && card.b > 245 && dim.r < 225 && dim.g < 225 && dim.b < 225;
}

TEST_P(RaisedWindowRun, AQuestionOfTheMainWindowComesForwardOverTeamsAndPeopleAndTheAssistant) {
  ProgramOnDisplay run(dir_, GetParam());
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  // Risk open flat, changed by a tab of its own.
  ASSERT_TRUE(run.after_step(*g, [&] { run.click(*g, kCardX, kCardY); }).has_value()) << "Risk did not open";
  ASSERT_TRUE(run.after_step(*g, [&] { run.click(*g, kRiskAddX, kRiskAddY); }).has_value()) << "no tab was added";
  // The + gave the new tab's pane the keys: Escape lets go of it, so U is
  // the window's.
  ASSERT_TRUE(run.key_in(main_, "Escape")) << "the main window never took the keys (focus " << run.focus() << ")";
  struct Way {
    const char* window;  // its title, as xdotool matches it
    Header header;
    std::function<void()> open;
  };
  const Way ways[] = {
      {"^Teams & people$", kTeamsHeader, [&] { teams_from_settings(run, *g); }},
      {"^Vezevuru RA$", kAssistantHeader, [&] { run.click(*g, kRailX, kRailAiY); }},
  };
  const Geometry question{g->x + kQuestion.x, g->y + kQuestion.y - 80, kQuestion.width, kQuestion.height + 80};
  const auto asked = [](const Shot& s) { return question_shown(s, 0, 80); };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.window);
    // The window over the main window's middle, with the keys.
    w.open();
    const std::string id = run.wait_window(w.window, 15s);
    ASSERT_FALSE(id.empty()) << "the window did not open\n" << run.log();
    ASSERT_TRUE(run.wait_focus(id)) << "the window opened without the keys";
    const auto at = run.geometry(id);
    ASSERT_TRUE(at.has_value());
    ASSERT_TRUE(at->x < question.x + 20 && at->x + at->width > question.x + 20 && at->y < question.y + 90 &&
                at->y + at->height > question.y + 90)
        << "the window lies off the question's card: the test could not tell";
    const auto shown = capture_area_steady(run, *at, [&](const Shot& a, const Shot& b) {
      return agreeing(a, b) > 0.995 && header_drawn(b, w.header);
    });
    ASSERT_TRUE(shown && header_drawn(*shown, w.header)) << "the window never drew its header";
    // The keys go to the main window without raising it (as a pointer
    // that gives the focus where it rests does), and U asks about Risk's
    // change.
    run_tool(run.display(), {"xdotool", "windowfocus", "--sync", main_});
    ASSERT_TRUE(run.wait_focus(main_)) << "the main window never took the keys (focus " << run.focus() << ")";
    const auto still = capture_area(run.display(), *at);
    ASSERT_TRUE(still && header_drawn(*still, w.header)) << "the focus alone brought the main window over it";
    run.key("u");
    const auto seen = capture_area_when(run, question, asked, 10s);
    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(asked(*seen)) << "the question is hidden behind the window; "
                              << keep(*capture(run.display()), picture_name("hidden-question-", w.window)) << "\n"
                              << run.log();
    EXPECT_TRUE(run.wait_focus(main_)) << "the question left the keys elsewhere (focus " << run.focus() << ")";
    // Cancel: the question goes and Risk stays open, changed.
    run.key("Escape");
    const auto gone = capture_area_when(run, question, [&](const Shot& s) { return !asked(s); }, 10s);
    ASSERT_TRUE(gone && !asked(*gone)) << "the question stayed after Escape";
    // The window (under the main window now) closed by Escape, so that it
    // brings nothing forward in the next way's run.
    run_tool(run.display(), {"xdotool", "windowfocus", "--sync", id});
    ASSERT_TRUE(run.key_in(id, "Escape")) << "the window never took the keys (focus " << run.focus() << ")";
    ASSERT_TRUE(run.wait_no_window(w.window)) << "the window stayed open after Escape";
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManager, RaisedWindowRun, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Openbox" : "NoWindowManager";
                         });

}  // namespace raised_window_run_test
