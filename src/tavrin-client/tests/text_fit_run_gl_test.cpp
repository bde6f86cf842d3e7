// Texts that meet an edge, as a new user meets them in the running client:
// the program on an X server of its own, reached by clicks and keys typed at
// the server by xdotool, read back from the screen and compared with the
// pictures under docs/.
//
//  - A name prompt (a new dashboard's "Name this dashboard"): with its field
//    emptied, Create is drawn disabled and Enter leaves the prompt open
//    (docs/run-name-prompt-blank.png); a name longer than the field stays
//    on one line, scrolled to its end where the caret is
//    (docs/run-name-prompt-long.png). Created, the "Who can see this?"
//    question names it cut with "…" at the dialog's edge
//    (docs/run-access-picker-long-name.png), and so does the Share dialog's
//    title once the browser's Share… opens it (docs/run-share-long-title.png).
//  - The New team prompt keeps a long name on one line
//    (docs/run-new-team-long-name.png).
//  - The Hub's New channel dialog: Create disabled while the name is blank
//    and Enter does nothing (docs/run-new-channel-blank.png); a long name on
//    one line (docs/run-new-channel-long.png).
//  - A data view pane's right-click menu in an open dashboard: as wide as
//    "Paste configuration (clipboard has none)", and its "Configure…" drawn
//    disabled, since a tab is configured through its strip's ⋯
//    (docs/run-pane-menu.png); a click on it does nothing.
//  - Configure view in a replay whose corpus holds no captured discovery:
//    the Data tab's failure wraps whole, path and all
//    (docs/run-configure-view-replay-failure.png).
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "dashboard-persist/mock.hpp"
#include "user_run.hpp"
#include "user_run_fixture.hpp"

// Last: its macros (None, Status, ...) would reach the headers above (the
// file is compiled on its own, so no other unit follows it).
#include <X11/Xlib.h>

namespace tavrin_client::user_run {
namespace {

using namespace std::chrono_literals;

// The run's X server with its key repeat off: these runs type long names,
// and a key whose release a loaded machine sends late would repeat.
void no_key_repeat(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return;
  XAutoRepeatOff(d);
  XCloseDisplay(d);
}

// In a 1600 x 900 main window: the rail's "+" under Dashboards (a new
// dashboard), the root prompt's frame with its name field and its buttons,
// the "Who can see this?" dialog, the Share dialog's title bar.
constexpr int kRailNewDashboardX = 26, kRailNewDashboardY = 408;
constexpr Geometry kNamePrompt{570, 356, 460, 186};
constexpr Geometry kPicker{530, 332, 540, 236};
constexpr Geometry kShareTitle{540, 58, 520, 38};
// In the Dashboards window: its search field and its first row.
constexpr int kBrowserSearchX = 134, kBrowserSearchY = 49;
constexpr int kFirstRowX = 70, kFirstRowY = 166;
// In the Teams & people window: "New team" and the prompt it opens.
constexpr int kNewTeamX = 80, kNewTeamY = 590;
constexpr Geometry kTeamPrompt{226, 242, 448, 170};
// The Hub from the rail, its channel list's more button (shown while the
// pointer is over the list's header), the more menu's "Add Channel" and the
// name dialog under the button.
constexpr int kRailHubX = 42, kRailHubY = 464;
constexpr int kChannelsHeaderX = 200, kChannelsHeaderY = 70;
constexpr int kMoreX = 367, kMoreY = 71;
constexpr int kAddChannelX = 250, kAddChannelY = 130;
constexpr Geometry kChannelDialog{80, 80, 350, 150};
// The open dashboard's first pane: a point of its grid, right-clicked; the
// menu that opens there and its first entry, "Configure…"; the strip's ⋯
// and its menu's "Configure…".
constexpr int kGridX = 380, kGridY = 330;
constexpr Geometry kPaneMenu{370, 320, 300, 410};
constexpr int kMenuConfigureX = 430, kMenuConfigureY = 346;
constexpr int kStripMenuX = 932, kStripMenuY = 79;
constexpr int kStripConfigureX = 978, kStripConfigureY = 99;
// Configure view, opened on its Data tab.
constexpr Geometry kConfigureView{262, 104, 1076, 694};

constexpr const char* kLongName = "Quarterly Risk Review for the Global Macro Rates Desk Including Emerging Markets";

class TextFitRun : public UserRunTest {
 protected:
  TextFitRun() : UserRunTest("text-fit-run") {}
  // `text` typed into window `window` once it holds the keys.
  void type(ProgramOnDisplay& run, const std::string& window, const std::string& text) {
    ASSERT_TRUE(run.wait_focus(window)) << "the window never took the keys (focus " << run.focus() << ")";
    run_tool(run.display(), {"xdotool", "type", "--delay", "25", text});
  }
  void keys(ProgramOnDisplay& run, const std::string& window, std::initializer_list<const char*> names) {
    for (const char* k : names) {
      ASSERT_TRUE(run.key_in(window, k)) << k << ": the window never took the keys (focus " << run.focus() << ")";
      std::this_thread::sleep_for(150ms);
    }
  }
  // A right click at (x, y) of window `g`, after the pointer rested there,
  // and the menu it opens drawn at rest.
  void right_click(ProgramOnDisplay& run, const Geometry& g, int x, int y) {
    run.move(g.x + x, g.y + y);
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(run.after_step(g, [&] { run_tool(run.display(), {"xdotool", "click", "3"}); }).has_value())
        << "the right click opened no menu";
  }
  // A click at `(x, y)` of window `g`, and what it opens drawn at rest.
  void open_by_click(ProgramOnDisplay& run, const Geometry& g, int x, int y, const char* what) {
    ASSERT_TRUE(run.after_step(g, [&] { run.click(g, x, y); }).has_value()) << what << " did not open";
  }
  // The pointer at (x, y) of window `g`, and the hover's marks drawn.
  void hover(ProgramOnDisplay& run, const Geometry& g, int x, int y) {
    run.move(g.x + x, g.y + y);
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(run.steady(g).has_value());
  }
  // The pointer moved away, so no hover mark lands in a picture.
  void rest(ProgramOnDisplay& run, const Geometry& g) {
    run.move(g.x + 1500, g.y + 880);
    std::this_thread::sleep_for(600ms);
  }
};

TEST_F(TextFitRun, ALongDashboardNameStaysOnOneLineAndEndsInAnEllipsisAtDialogEdges) {
  ProgramOnDisplay run(dir_, false, {}, no_key_repeat);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  open_by_click(run, *g, kRailNewDashboardX, kRailNewDashboardY, "the new dashboard");
  ASSERT_TRUE(run.after_step(*g, [&] { EXPECT_TRUE(run.key_in(main_, "ctrl+s")); }).has_value())
      << "Ctrl+S opened no prompt";
  rest(run, *g);
  // Emptied, the name takes no Create: the button is drawn disabled, and
  // Enter leaves the prompt as it was.
  keys(run, main_, {"ctrl+a", "BackSpace"});
  expect_screen_picture(run, *g, kNamePrompt, "run-name-prompt-blank.png", "name-prompt-blank.png");
  keys(run, main_, {"Return"});
  expect_screen_picture(run, *g, kNamePrompt, "run-name-prompt-blank.png", "name-prompt-after-enter.png");
  EXPECT_EQ(run.log().find("[persist] saving"), std::string::npos) << "Enter took the blank name\n" << run.log();
  // A long name: one line, its end in view beside the caret.
  type(run, main_, kLongName);
  expect_screen_picture(run, *g, kNamePrompt, "run-name-prompt-long.png", "name-prompt-long.png");
  // Created, the access question names it, cut with "…" where the dialog
  // ends.
  keys(run, main_, {"Return"});
  expect_screen_picture(run, *g, kPicker, "run-access-picker-long-name.png", "access-picker-long-name.png");
  ASSERT_TRUE(run.after_step(*g, [&] { keys(run, main_, {"Escape"}); }).has_value())
      << "Escape left the access question open";
  // The browser finds it; its Share… opens the Share dialog, whose title
  // ends in "…" before the close button.
  const auto b = browser_window(run);
  ASSERT_TRUE(b.has_value());
  const std::string browser = run.window("^Dashboards$");
  ASSERT_TRUE(run.wait_shown(browser));
  run.click(*b, kBrowserSearchX, kBrowserSearchY);
  // The search's list drawn before its first row is clicked, and the row
  // seen chosen before Share….
  ASSERT_TRUE(run.after_step(*b, [&] { type(run, browser, "Quarterly"); }).has_value())
      << "the search drew no list";
  ASSERT_TRUE(run.after_step(*b, [&] { run.click(*b, kFirstRowX, kFirstRowY); }, 100).has_value())
      << "the first row did not show chosen";
  ASSERT_TRUE(run.after_step(*g, [&] { run.click(*b, kShareX, kShareY); }).has_value())
      << "Share\xE2\x80\xA6 drew no dialog";
  ASSERT_TRUE(run.wait_log(std::string("[access] Share\xE2\x80\xA6 on ") + kLongName, 10s)) << run.log();
  rest(run, *g);
  expect_screen_picture(run, *g, kShareTitle, "run-share-long-title.png", "share-long-title.png");
}

TEST_F(TextFitRun, TheNewTeamPromptKeepsALongNameOnOneLine) {
  ProgramOnDisplay run(dir_, false, {}, no_key_repeat);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  const auto t = teams_window(run, *g);
  ASSERT_TRUE(t.has_value());
  const std::string teams = run.window("^Teams & people$");
  ASSERT_TRUE(run.wait_shown(teams));
  open_by_click(run, *t, kNewTeamX, kNewTeamY, "the New team prompt");
  run.move(t->x + 700, t->y + 560);
  std::this_thread::sleep_for(500ms);
  type(run, teams, "Global Macro Rates, Emerging Markets and Commodities Desk Reviewers and Approvers");
  expect_screen_picture(run, *t, kTeamPrompt, "run-new-team-long-name.png", "new-team-long-name.png");
}

TEST_F(TextFitRun, TheNewChannelDialogTakesNoBlankNameAndKeepsALongOneOnOneLine) {
  ProgramOnDisplay run(dir_, false, {}, no_key_repeat);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  open_by_click(run, *g, kRailHubX, kRailHubY, "the Hub");
  hover(run, *g, kChannelsHeaderX, kChannelsHeaderY);
  open_by_click(run, *g, kMoreX, kMoreY, "the channel list's more menu");
  open_by_click(run, *g, kAddChannelX, kAddChannelY, "the New channel dialog");
  rest(run, *g);
  // Blank: Create is drawn disabled, and Enter leaves the dialog open.
  expect_screen_picture(run, *g, kChannelDialog, "run-new-channel-blank.png", "new-channel-blank.png");
  keys(run, main_, {"space", "Return"});
  keys(run, main_, {"BackSpace"});
  expect_screen_picture(run, *g, kChannelDialog, "run-new-channel-blank.png", "new-channel-after-enter.png");
  // A long name: one line, scrolled to its end.
  type(run, main_, "holdings-watch-for-the-global-macro-rates-desk-including-emerging-markets");
  expect_screen_picture(run, *g, kChannelDialog, "run-new-channel-long.png", "new-channel-long.png");
}

TEST_F(TextFitRun, APanesMenuShowsItsEntriesWholeAndConfigureDisabledInATab) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  open_by_click(run, *g, kCardX, kCardY, "Risk");
  right_click(run, *g, kGridX, kGridY);
  run.move(g->x + kGridX + 150, g->y + kGridY + 200);
  std::this_thread::sleep_for(600ms);
  expect_screen_picture(run, *g, kPaneMenu, "run-pane-menu.png", "pane-menu.png");
  // A click on the dimmed "Configure…" chooses nothing: the menu stays.
  run.click(*g, kMenuConfigureX, kMenuConfigureY);
  std::this_thread::sleep_for(1000ms);
  run.move(g->x + kGridX + 150, g->y + kGridY + 200);
  expect_screen_picture(run, *g, kPaneMenu, "run-pane-menu.png", "pane-menu-after-click.png");
  EXPECT_EQ(run.log().find("door is off in a tab"), std::string::npos)
      << "the menu's Configure\xE2\x80\xA6 was chosen\n" << run.log();
}

TEST_F(TextFitRun, ConfigureViewInAReplayWrapsItsFailureWhole) {
  // A corpus with the seeded dashboards and nothing of the service's
  // discovery: every listing Configure view asks for fails, naming the
  // folder it looked in. The program starts in the run's folder and is
  // given the corpus by a path relative to it, so the failure's text (and
  // the picture) is the same on every run.
  const std::string relative =
      "captures/quarterly-risk-review/global-macro-rates-desk-including-emerging-markets/2026-08-05-before-the-close";
  std::filesystem::create_directories(dir_ / relative);
  ASSERT_TRUE(dashboard_persist::mock::seed_corpus().write(dir_ / relative / "mock-store.json"));
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  ProgramOnDisplay run(dir_, false, {{"DASH_REPLAY", relative}});
  std::filesystem::current_path(was);
  const auto g = boot(run, "open on the ring");
  ASSERT_TRUE(g.has_value());
  open_by_click(run, *g, kCardX, kCardY, "Risk");
  hover(run, *g, kStripMenuX - 200, kStripMenuY + 200);
  open_by_click(run, *g, kStripMenuX, kStripMenuY, "the strip menu");
  open_by_click(run, *g, kStripConfigureX, kStripConfigureY, "Configure view");
  rest(run, *g);
  if (const auto shot = capture(run.display())) keep(*shot, "configure-view.png");
  // The listing's failure arrives from the replay's worker: the picture is
  // waited for.
  expect_screen_picture(run, *g, kConfigureView, "run-configure-view-replay-failure.png",
                        "configure-view-replay-failure.png", 20s);
}

}  // namespace
}  // namespace tavrin_client::user_run
