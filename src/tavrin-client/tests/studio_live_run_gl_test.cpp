// The Studio's sections as a user meets them live: the real program against
// the fake back-end's default worlds (served by this test's process), on an
// X server of its own, clicks and keys by xdotool, pictures read from the server
// (tests/user_run.hpp).
//
//  - Data: the first query tab reads its relation's title whole on a fresh
//    start (it read "en…" for "entry" until something laid the row out
//    again; docs/live-studio-data-first-tab.png); a SELECT on another table
//    than the tab's, then an UPDATE of that table: "1 row affected", and
//    the rows shown are read again as the write left them
//    (docs/live-studio-data-write-read-again.png).
//  - Define: an agent (System › Agents › demo › Hello World) and a
//    configuration (System › Configurations › Default › Hub Agent), which
//    the service takes no edit of, offer no Edit: the preview's header says
//    they cannot be changed (docs/live-studio-define-read-only.png), and
//    the row's menu shows Edit disabled
//    (docs/live-studio-define-read-only-menu.png).
//  - Wire: a subscription shown on a dashboard awaits its feed; Publish now
//    on it says "Published now", which goes when another subscription is
//    selected (docs/live-studio-wire-other-selected.png), and the
//    dashboard's pane shows the publication
//    (docs/live-studio-feed-published.png).
//  - A dashboard created as "Tour Board" takes an id no asset of the
//    library has.
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "data_steps.hpp"
#include "fake_backend.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "live_user_run.hpp"
#include "program_worlds.hpp"
#include "served_run.hpp"
#include "user_run.hpp"

namespace studio_live_run_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tavrin_client::user_run;

// Where a 1600 x 900 main window draws them: the rail's entries; the
// Studio's tabs.
constexpr int kRailX = 42, kDashboardY = 358, kStudioY = 530, kNewDashboardX = 25, kNewDashboardY = 411;
constexpr int kDefineTabX = 466, kWireTabX = 567, kDataTabX = 753;
// Data: the query tab row's first tab; the results footer and the grid's
// first rows; the "active" column's cells, row n centred at
// kFirstRowY + (n - 1) * kRowPitch.
constexpr Geometry kFirstTab{432, 92, 200, 26};
constexpr Geometry kWriteOutcome{430, 350, 830, 130};
constexpr int kActiveX = 1118, kActiveWidth = 60, kFirstRowY = 444, kRowPitch = 24;
// Define: the navigator rows of Hello World and Hub Agent (System's
// folders open as the library lands); the preview's header; the menu a
// right click on Hub Agent's row opens (under the row: its three entries
// fit above the window's foot).
constexpr int kHelloWorldX = 188, kHelloWorldY = 720, kHubAgentX = 185, kHubAgentY = 792;
constexpr Geometry kPreviewHeader{1143, 408, 455, 30};
constexpr Geometry kRowMenu{180, 785, 172, 100};
// Wire: the list's rows, the row menu's "Show on dashboard…" and the
// dashboards it lists (Risk Overview first), the detail card's Publish now,
// the confirmation's "Publish now"; the detail side's top, and the owner's
// avatar as the card shows it below a notice.
constexpr int kPositionsX = 148, kPositionsY = 180, kTradesY = 212;
constexpr int kShowOnDashboardX = 248, kShowOnDashboardY = 225, kRiskOverviewX = 302, kRiskOverviewY = 245;
// Where positions' row menu opens, and where the dashboards' list that
// replaces it shows them below Risk Overview.
constexpr Geometry kRowMenuArea{150, 200, 224, 92}, kDashboardListArea{250, 252, 200, 96};
constexpr int kPublishNowX = 769, kPublishNowY = 869, kConfirmX = 996, kConfirmY = 505;
constexpr Geometry kDetailTop{720, 55, 500, 110};
constexpr int kLoweredAvatarX = 738, kLoweredAvatarY = 138;
// Risk Overview's fourth pane, where a feed shown on it lands.
constexpr Geometry kFeedPane{1263, 490, 322, 390};

// The pixels of a rectangle of a picture that differ clearly (by more than
// 40 in a channel) from those of another rectangle of it, the same size.
std::size_t differing(const Shot& s, const Geometry& a, const Geometry& b) {
  std::size_t n = 0;
  for (int dy = 0; dy < a.height; ++dy)
    for (int dx = 0; dx < a.width; ++dx) {
      const Shot::Px p = s.at(a.x + dx, a.y + dy), q = s.at(b.x + dx, b.y + dy);
      n += std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)}) > 40;
    }
  return n;
}

// The "active" cell of result row n.
Geometry active_cell(int n) { return {kActiveX, kFirstRowY + (n - 1) * kRowPitch - 9, kActiveWidth, 18}; }
// Two cells read the same value ("true" twice) or not ("true", "false").
bool same_value(const Shot& s, int a, int b) { return differing(s, active_cell(a), active_cell(b)) <= 12; }
bool other_value(const Shot& s, int a, int b) { return differing(s, active_cell(a), active_cell(b)) >= 60; }

// The person table as the seed has it: Ada (row 1) and Ivor (row 2) are
// active, Wes (row 12) is not.
bool person_rows_shown(const Shot& s) {
  return dark_pixels(s, active_cell(12).x, active_cell(12).y, kActiveWidth, 18) > 20 && same_value(s, 1, 2) &&
         other_value(s, 1, 12);
}
// Ada's row as the UPDATE left it: inactive, as Wes.
bool ada_inactive(const Shot& s) { return same_value(s, 1, 12) && other_value(s, 1, 2); }

// The service's clock is the served runs' fixed one.
fake_backend::ProgramWorldOptions fixed_clock() {
  fake_backend::ProgramWorldOptions options;
  options.clock = [] { return tavrin_client::served_run::kServiceNow; };
  return options;
}

class StudioLiveRun : public LiveUserRunTest {
 protected:
  StudioLiveRun() : LiveUserRunTest("studio-live-run", fixed_clock()) {}
  // The live program's main window once the service's dashboards landed.
  std::optional<Geometry> start(ProgramOnDisplay& run) { return boot(run, "opening 3 readable dashboards"); }
  // The same, then the Studio by its rail entry on its tab at `tab_x`; none,
  // with the failure said, when either did not show.
  std::optional<Geometry> start_on_studio_tab(ProgramOnDisplay& run, int tab_x) {
    const auto g = start(run);
    if (!g) return std::nullopt;
    if (open_studio_tab(run, *g, kRailX, kStudioY, tab_x)) return g;
    ADD_FAILURE() << "the Studio's tab at x " << tab_x << " did not open";
    return std::nullopt;
  }
};

TEST_F(StudioLiveRun, TheDataSectionsFirstTabReadsWholeAndAWriteReadsTheShownRowsAgain) {
  ProgramOnDisplay run(dir_, false, live());
  const auto g = start_on_studio_tab(run, kDataTabX);
  ASSERT_TRUE(g.has_value());
  // The first relation's tab, its title whole, once the screen shows it.
  expect_steady_picture(run, *g, kFirstTab, "live-studio-data-first-tab.png", "first-tab.png");

  // A SELECT on another table than the tab's (entry), then an UPDATE of it.
  run_statement(run, *g, "SELECT * FROM person");
  ASSERT_TRUE(main_shows(run, person_rows_shown, "the person table never showed", "person.png"));
  run_statement(run, *g, "UPDATE \"timelog\".\"person\" SET active = false WHERE id = 1");
  const auto written = main_shows(run, ada_inactive, "the rows shown were not read again after the write",
                                 "after-write.png");
  ASSERT_TRUE(written.has_value());
  expect_steady_picture(run, *g, kWriteOutcome, "live-studio-data-write-read-again.png", "write-outcome.png");
}

TEST_F(StudioLiveRun, TheDefineSectionSaysAReadOnlyAssetCannotBeChangedAndOffersNoEdit) {
  ProgramOnDisplay run(dir_, false, live());
  const auto g = start_on_studio_tab(run, kDefineTabX);
  ASSERT_TRUE(g.has_value());
  // The library's rows: Hub Agent's drawn.
  ASSERT_TRUE(main_shows(
      run, [](const Shot& s) { return dark_pixels(s, kHubAgentX - 20, kHubAgentY - 8, 80, 16) > 30; },
      "the library's System rows never showed", "library.png", 60s));
  for (const auto& [name, x, y] : {std::tuple{"hello-world", kHelloWorldX, kHelloWorldY},
                                   std::tuple{"hub-agent", kHubAgentX, kHubAgentY}}) {
    SCOPED_TRACE(name);
    run.click(*g, x, y);
    // The pointer away from the rows, the preview's header as it stands.
    run.move(g->x + 700, g->y + 600);
    expect_steady_picture(run, *g, kPreviewHeader, "live-studio-define-read-only.png",
                          std::string(name) + "-header.png");
  }
  // Hub Agent's row menu: Edit there, disabled.
  right_click(run, *g, kHubAgentX, kHubAgentY);
  run.move(g->x + 700, g->y + 600);
  expect_steady_picture(run, *g, kRowMenu, "live-studio-define-read-only-menu.png", "row-menu.png");
}

TEST_F(StudioLiveRun, PublishedNowGoesWithAnotherSelectionAndTheFeedShowsThePublication) {
  ProgramOnDisplay run(dir_, false, live());
  const auto g = start_on_studio_tab(run, kWireTabX);
  ASSERT_TRUE(g.has_value());
  const auto listed = [](const Shot& s) { return dark_pixels(s, kPositionsX - 40, kPositionsY - 8, 120, 16) > 30; };
  ASSERT_TRUE(main_shows(run, listed, "the schedules never showed", "schedules.png"));
  // positions shown on Risk Overview: its pane follows the feed and waits.
  // Each entry is clicked once its menu stands drawn.
  const Geometry menu{g->x + kRowMenuArea.x, g->y + kRowMenuArea.y, kRowMenuArea.width, kRowMenuArea.height};
  ASSERT_TRUE(run.after_step(menu, [&] { right_click(run, *g, kPositionsX, kPositionsY); }).has_value())
      << "positions' row menu never showed";
  const Geometry listed_on{g->x + kDashboardListArea.x, g->y + kDashboardListArea.y, kDashboardListArea.width,
                           kDashboardListArea.height};
  ASSERT_TRUE(run.after_step(listed_on, [&] { run.click(*g, kShowOnDashboardX, kShowOnDashboardY); }).has_value())
      << "Show on dashboard\xE2\x80\xA6 listed no dashboards";
  run.click(*g, kRiskOverviewX, kRiskOverviewY);
  const auto pane_ink = [](const Shot& s) {
    return dark_pixels(s, kFeedPane.x, kFeedPane.y + 60, kFeedPane.width, kFeedPane.height - 100);
  };
  const auto awaiting = main_shows(
      run, [&](const Shot& s) { return dark_pixels(s, kFeedPane.x, kFeedPane.y, 120, 20) > 20 && pane_ink(s) < 600; },
      "positions was not shown on Risk Overview", "shown.png");
  ASSERT_TRUE(awaiting.has_value());
  // Back in the Studio's Wire section: Publish now on positions once the
  // section stands still (the deck's motion in, which a loaded machine
  // draws over seconds, may still be on its way), confirmed once the
  // question stands on the screen.
  run.click(*g, kRailX, kStudioY);
  ASSERT_TRUE(main_shows(run, listed, "the Studio's Wire section did not come back", "wire-again.png"));
  const auto same = [](const Shot& a, const Shot& b) { return a.rgba == b.rgba; };
  ASSERT_TRUE(capture_area_steady(run, *g, same).has_value()) << "the Wire section never stood still";
  run.click(*g, kPublishNowX, kPublishNowY);
  const auto asked = [](const Shot& s) { return blue_button(s, kConfirmX - 25, kConfirmY - 7); };
  ASSERT_TRUE(main_shows(run, asked, "the Publish now question never showed", "question.png"));
  ASSERT_TRUE(capture_area_steady(run, *g, same).has_value()) << "the Publish now question never stood still";
  run.click(*g, kConfirmX, kConfirmY);
  const auto lowered = [](const Shot& s) {
    const Shot::Px p = s.at(kLoweredAvatarX, kLoweredAvatarY);
    return std::abs(p.r - 147) <= 8 && std::abs(p.g - 164) <= 8 && std::abs(p.b - 148) <= 8;
  };
  ASSERT_TRUE(main_shows(run, lowered, "\"Published now\" never showed over positions' card", "published.png"));
  // trades chosen: its card with nothing said of positions over it.
  run.click(*g, kPositionsX, kTradesY);
  run.move(g->x + 1000, g->y + 600);
  expect_steady_picture(run, *g, kDetailTop, "live-studio-wire-other-selected.png", "trades.png");
  // The dashboard's pane shows what was published.
  run.click(*g, kRailX, kDashboardY);
  run.move(g->x + 700, g->y + 860);
  ASSERT_TRUE(main_shows(run, [&](const Shot& s) { return pane_ink(s) > 2000; },
                        "the pane following positions still awaits its feed after Publish now", "feed.png"));
  expect_steady_picture(run, *g, kFeedPane, "live-studio-feed-published.png", "feed-pane.png");
}

TEST_F(StudioLiveRun, ACreatedDashboardTakesAnIdNoLibraryAssetHas) {
  std::string created;
  {
    ProgramOnDisplay run(dir_, false, live());
    const auto g = start(run);
    ASSERT_TRUE(g.has_value());
    // Each step once the one before stands drawn: the new dashboard open,
    // the pointer's hover at rest, the prompt for its name.
    ASSERT_TRUE(run.after_step(*g, [&] { run.click(*g, kNewDashboardX, kNewDashboardY); }).has_value())
        << "New dashboard opened nothing";
    run.move(g->x + 900, g->y + 600);
    ASSERT_TRUE(run.steady(*g).has_value()) << "the new dashboard never stood still";
    ASSERT_TRUE(run.after_step(*g, [&] { run.key("ctrl+s"); }).has_value()) << "Ctrl+S asked for no name";
    run.key("ctrl+a");
    type_text(run, "Tour Board", 20);
    run.key("Return");
    ASSERT_TRUE(run.wait_log("[persist] created 'Tour Board' (id ", 30s)) << run.log();
    const std::string log = run.log();
    const std::size_t at = log.find("[persist] created 'Tour Board' (id ") + 35;
    created = log.substr(at, log.find(')', at) - at);
  }
  // The library as the service lists it: no asset of that id.
  std::optional<fake_backend::FakeBackend::Answerer> listing = backend_->take_answer("GET", "/api/asset");
  ASSERT_TRUE(listing);
  const auto doc = json::parse((*listing)(fake_backend::Recorded{"GET", "/api/asset"}).body);
  ASSERT_TRUE(doc && doc->is_array());
  ASSERT_FALSE(doc->as_array().empty());
  for (const json::Value& a : doc->as_array())
    EXPECT_NE(a.get("id")->number_text(), created) << "Tour Board took the library asset " << json::to_text(a);
}

}  // namespace studio_live_run_test
