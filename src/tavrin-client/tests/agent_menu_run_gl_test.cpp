// The Studio's Run section driven as a user drives it, in the whole client
// in mock mode (tests/user_run.hpp: the program on an X server of its own,
// clicks by xdotool, pictures read from the server): an agent's menu, its
// Pause and Resume with the agent's state dot read back from the screen,
// and its Delete with the question's answer and the agents list read back.
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "user_run.hpp"
#include "user_run_fixture.hpp"

namespace agent_menu_run_test {

using namespace std::chrono_literals;
using namespace tavrin_client::user_run;

// Where a 1600 x 900 main window draws them: the rail's Studio entry and
// the Studio's Run tab; in the Run section's agents list, the name of the
// last agent (Sandbox, alone in the "Others" folder) and the rows of that
// folder and its agent; from the point a right click opens an agent's menu
// at, its Delete; the delete question's title and its two buttons.
constexpr int kRailX = 42, kRailStudioY = 530;
constexpr int kRunTabX = 661;
constexpr int kSandboxX = 153, kSandboxY = 304;
constexpr int kMenuDx = 71, kPauseDy = 22, kDeleteDy = 97, kShareDy = 122;
// Sandbox's state dot (green while it runs, orange while it is paused).
constexpr Geometry kSandboxDot{106, 300, 22, 20};
constexpr Geometry kLastRows{90, 270, 300, 46};
constexpr Geometry kQuestionTitle{630, 410, 140, 24};
constexpr int kCancelX = 937, kConfirmX = 1012, kButtonsY = 523;
// The Share dialog's note line ("Stopping an agent stays with its owners.").
constexpr Geometry kShareNote{562, 362, 200, 16};
// Sandbox's overview column: the line of its input's event types, and the
// gaps under its one-line flow control section and under the section that
// follows (both from the column's top).
constexpr Geometry kOverview{850, 40, 250, 560};
constexpr int kEventTypesLineY = 420;
constexpr int kOverviewGapsY[] = {432, 473};

// The pixels of a picture that are plainly green or plainly orange.
std::size_t greens(const Shot& s) {
  std::size_t n = 0;
  for (int y = 0; y < int(s.height); ++y)
    for (int x = 0; x < int(s.width); ++x) {
      const Shot::Px p = s.at(x, y);
      if (p.g > p.r + 60 && p.g > p.b + 30) ++n;
    }
  return n;
}
std::size_t oranges(const Shot& s) {
  std::size_t n = 0;
  for (int y = 0; y < int(s.height); ++y)
    for (int x = 0; x < int(s.width); ++x) {
      const Shot::Px p = s.at(x, y);
      if (p.r > p.g + 60 && p.r > p.b + 90) ++n;
    }
  return n;
}

class AgentMenuRun : public UserRunTest {
 protected:
  AgentMenuRun() : UserRunTest("agent-menu-run") {}

  // A right click on Sandbox, and once its menu shows the entry `dy` below
  // the click's point, a click on that entry.
  void choose_from_sandboxs_menu(ProgramOnDisplay& run, const Geometry& g, int dy, const std::string& what) {
    run.move(g.x + kSandboxX, g.y + kSandboxY);
    std::this_thread::sleep_for(300ms);
    run_tool(run.display(), {"xdotool", "click", "3"});
    const int ix = kSandboxX + kMenuDx, iy = kSandboxY + dy;
    // The entry's whole line from its left edge (a short entry such as
    // Share… ends left of the click's point).
    const auto item_drawn = [&](const Shot& s) { return dark_pixels(s, ix - 60, iy - 7, 110, 14) > 40; };
    const auto menu = capture_area_when(run, g, item_drawn);
    ASSERT_TRUE(menu && item_drawn(*menu))
        << "the agent's menu did not show" << (menu ? "; " + keep(*menu, what + "-no-menu.png") : "");
    run.click(g, ix, iy);
  }
};

// Pause from Sandbox's menu turns its state dot from green to orange, and
// Resume, the entry's name while it is paused, turns it back.
TEST_F(AgentMenuRun, PauseAndResumeTurnTheAgentsStateDot) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  ASSERT_TRUE(open_studio_tab(run, *g, kRailX, kRailStudioY, kRunTabX)) << "the Studio's Run tab did not open";
  const Geometry dot{g->x + kSandboxDot.x, g->y + kSandboxDot.y, kSandboxDot.width, kSandboxDot.height};
  const auto running = [](const Shot& s) { return greens(s) > 8 && oranges(s) == 0; };
  const auto paused = [](const Shot& s) { return oranges(s) > 8 && greens(s) == 0; };
  const auto first = capture_area_when(run, dot, running);
  ASSERT_TRUE(first && running(*first)) << "Sandbox is not shown running; " << (first ? keep(*first, "first.png") : "");
  struct Step {
    const char* name;
    std::function<bool(const Shot&)> shown;
  };
  const Step steps[] = {{"pause", paused}, {"resume", running}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    choose_from_sandboxs_menu(run, *g, kPauseDy, step.name);
    ASSERT_FALSE(HasFatalFailure());
    const auto after = capture_area_when(run, dot, step.shown, 10s);
    ASSERT_TRUE(after.has_value());
    EXPECT_TRUE(step.shown(*after)) << "the dot does not show the agent " << step.name << "d; "
                                    << keep(*after, std::string(step.name) + "-dot.png");
  }
}

// The delete question asked from Sandbox's menu, answered four ways in turn:
// Enter (its default is Cancel), Escape and Cancel leave the agent listed;
// Delete takes it, and its folder with it, off the list.
TEST_F(AgentMenuRun, OnlyTheDeleteButtonTakesTheAgentOffTheList) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  ASSERT_TRUE(open_studio_tab(run, *g, kRailX, kRailStudioY, kRunTabX)) << "the Studio's Run tab did not open";
  const auto at = [&](const Geometry& r) { return Geometry{g->x + r.x, g->y + r.y, r.width, r.height}; };
  const auto rows_drawn = [](const Shot& s) { return dark_pixels(s, 0, 0, s.width, s.height) > 80; };
  const auto asked = [](const Shot& s) { return dark_pixels(s, 0, 0, s.width, s.height) > 60; };
  const auto listed = capture_area_when(run, at(kLastRows), rows_drawn);
  ASSERT_TRUE(listed && rows_drawn(*listed)) << "the Run section lists no Sandbox";

  struct Answer {
    const char* name;
    std::function<void()> give;
    bool deleted;
  };
  const Answer answers[] = {
      {"enter", [&] { EXPECT_TRUE(run.key_in(main_, "Return")); }, false},
      {"escape", [&] { EXPECT_TRUE(run.key_in(main_, "Escape")); }, false},
      {"cancel", [&] { run.click(*g, kCancelX, kButtonsY); }, false},
      {"delete", [&] { run.click(*g, kConfirmX, kButtonsY); }, true},
  };
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.name);
    choose_from_sandboxs_menu(run, *g, kDeleteDy, a.name);
    ASSERT_FALSE(HasFatalFailure());
    const auto question = capture_area_when(run, at(kQuestionTitle), asked, 10s);
    ASSERT_TRUE(question && asked(*question)) << "Delete asked no question";
    a.give();
    const auto answered = capture_area_when(run, at(kQuestionTitle), [&](const Shot& s) { return !asked(s); }, 10s);
    ASSERT_TRUE(answered && !asked(*answered)) << "the question stayed";
    // The list once the answer has been acted on: the mock answers a
    // removal a tick later, so the rows are read once they stand still.
    const auto gone = [&](const Shot& s) { return !rows_drawn(s); };
    const auto rows = a.deleted ? capture_area_when(run, at(kLastRows), gone, 10s) : run.steady(at(kLastRows));
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows_drawn(*rows), !a.deleted)
        << (a.deleted ? "Sandbox stayed listed after Delete" : "the agent left the list without Delete") << "; "
        << keep(*rows, std::string(a.name) + "-rows.png");
  }
}

// Share… from Sandbox's menu opens the main window's Share dialog on the
// agent: its note is the one an agent's sharing carries.
TEST_F(AgentMenuRun, ShareOpensTheShareDialogOnTheAgent) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  ASSERT_TRUE(open_studio_tab(run, *g, kRailX, kRailStudioY, kRunTabX)) << "the Studio's Run tab did not open";
  const Geometry note{g->x + kShareNote.x, g->y + kShareNote.y, kShareNote.width, kShareNote.height};
  const auto noted = [](const Shot& s) { return dark_pixels(s, 0, 0, s.width, s.height) > 150; };
  const auto before = capture_area(run.display(), note);
  ASSERT_TRUE(before && !noted(*before)) << "the Run section draws there already";
  choose_from_sandboxs_menu(run, *g, kShareDy, "share");
  ASSERT_FALSE(HasFatalFailure());
  const auto dialog = capture_area_when(run, note, noted, 10s);
  ASSERT_TRUE(dialog.has_value());
  EXPECT_TRUE(noted(*dialog)) << "no Share dialog on the agent; "
                              << keep(*capture_area(run.display(), *g), "share.png");
}

// The overview of a selected agent gives each section the lines it is
// shown on: the one-line flow control section (a block value of several
// lines) leaves the gap under it, and under the next section, blank.
TEST_F(AgentMenuRun, TheOverviewsOneLineSectionsStayOnTheirLine) {
  ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g.has_value());
  ASSERT_TRUE(open_studio_tab(run, *g, kRailX, kRailStudioY, kRunTabX)) << "the Studio's Run tab did not open";
  const Geometry column{g->x + kOverview.x, g->y + kOverview.y, kOverview.width, kOverview.height};
  run.click(*g, kSandboxX, kSandboxY);
  // The overview is laid out off the frame thread: read once the event
  // types' line (below the flow control section) is drawn and stands still.
  const auto laid_out = [](const Shot& s) { return dark_pixels(s, 0, kEventTypesLineY, s.width, 10) > 100; };
  const auto drawn = capture_area_when(run, column, laid_out, 10s);
  ASSERT_TRUE(drawn && laid_out(*drawn)) << "Sandbox's overview was not drawn; "
                                         << (drawn ? keep(*drawn, "no-overview.png") : "");
  const auto shown = run.steady(column);
  ASSERT_TRUE(shown.has_value());
  for (const int gap : kOverviewGapsY) {
    SCOPED_TRACE(gap);
    EXPECT_LT(dark_pixels(*shown, 0, gap, shown->width, 12), 5u)
        << "a section's text is drawn into the gap; " << keep(*shown, "overview.png");
  }
}

}  // namespace agent_menu_run_test
