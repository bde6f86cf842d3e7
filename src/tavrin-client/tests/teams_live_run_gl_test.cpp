// The Teams & people window and the Share dialogs as a user meets them
// live: the real program against the fake back-end's default worlds
// (served by this test's process, which changes what the service answers;
// behind the fault proxy where member lists must come late), on an X
// server of its own, clicks and keys by xdotool, pictures read from the server.
//
//  - Share… on Risk Overview (the Dashboards window), the user's own
//    dashboard: no "save it as your own" advice
//    (docs/live-share-own-dashboard.png); quant added by its + is not
//    offered again under the field while the service holds its grant
//    (docs/live-share-added-on-its-way.png) nor once it landed
//    (docs/live-share-team-added.png).
//  - Tomas Berg added to quant in Teams & people, the service refusing it:
//    the window's foot says so (docs/live-teams-refused-403.png), and
//    neither Share dialog opened afterwards says it: Risk Overview's
//    (docs/live-share-own-dashboard.png) nor #general's "Who has access…"
//    (docs/live-channel-share.png).
//  - The same addition refused without the service's words (400, 500, 302):
//    the foot says it in the user's words, never "HTTP"
//    (docs/live-teams-refused-*.png).
//  - Every team's member list held by the fault proxy: once the client's
//    time-out passed, People says each person's teams are not known and
//    Sofia Rossi's page says so with no "Make admin", the foot saying the
//    lists could not be loaded, with Retry (docs/live-people-teams-loading.png),
//    until the lists land (docs/live-people-teams-landed.png); the Share
//    dialog says "Loading who has access…" (docs/live-share-loading.png)
//    until they land and it lists the holders.
//  - A team made while its member list is held: listed at once, its members
//    loading (docs/live-teams-new-team-loading.png).
//  - quant's member list refused with a closed connection: both tabs' foot
//    says it could not be loaded, with Retry (docs/live-teams-retry.png,
//    docs/live-people-retry.png); Retry asks for it again at once.
//  - Share… on Risk Overview: the dialog keeps its top edge while the list
//    under the field opens and quant lands, and a click on the field then
//    focuses it, granting nobody (docs/live-share-kept-top.png); a grant the
//    service holds is listed as saving (docs/live-share-grant-pending.png),
//    and once refused as not added (docs/live-share-grant-refused.png);
//    once quant holds Risk Overview the Dashboards window's Sharing column
//    says "Shared" (docs/live-dashboards-shared.png).
//
// Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "access_world.hpp"
#include "fake_backend.hpp"
#include "fault_proxy.hpp"
#include "live_user_run.hpp"
#include "program_run.hpp"
#include "screen_colours.hpp"
#include "user_run.hpp"

namespace teams_live_run_test {

using namespace std::chrono_literals;
using namespace tavrin_client::user_run;

// Where the windows draw them (logical pixels, scale 1). The main window
// (1600 x 900): the rail's Hub; the settings dialog's "Teams & people…"
// text; the Hub's general row, and its menu's "Who has access…".
constexpr int kRailHubX = 42, kRailHubY = 461;
constexpr Geometry kTeamsButtonText{710, 513, 90, 15};
constexpr int kGeneralX = 150, kGeneralY = 140, kWhoHasAccessX = 225, kWhoHasAccessY = 158;
// A blank point of the main window, right of the ring.
constexpr int kMainBlankX = 1450, kMainBlankY = 700;
// The Teams & people window (900 x 620): quant's row, the People switch,
// Sofia Rossi's row among the people; a team's page: its heading, its
// "Add people to this team" field and the first suggestion's Add; the
// window's close button; a blank point of the page; the foot, and the
// band along it where a refusal or a retry is said.
constexpr int kQuantRowX = 68, kQuantRowY = 175, kPeopleX = 108, kPeopleY = 64, kSofiaX = 80, kSofiaY = 375;
constexpr Geometry kHeading{341, 54, 44, 15};
constexpr int kMemberFieldX = 590, kMemberFieldY = 116, kAddX = 847, kAddY = 158;
constexpr Geometry kAddText{835, 151, 27, 15};
constexpr int kTeamsCloseX = 883, kTeamsCloseY = 17, kPageBlankX = 600, kPageBlankY = 470;
constexpr Geometry kFoot{0, 500, 900, 120}, kBand{10, 598, 400, 14};
// The Dashboards window (900 x 560): Risk Overview's row, Share…, its
// close button.
constexpr int kRiskOverviewX = 83, kRiskOverviewY = 250, kBrowserShareX = 764, kBrowserShareY = 537;
constexpr int kBrowserCloseX = 882, kBrowserCloseY = 17;
// The main window's Share dialog: 520 wide from x 540, as tall as what it
// holds, in the middle; the column of its left margin, white from its top
// to its bottom. Its holder rows, the first centred `kFirstHolder` below
// its top while its field lists nothing, their roles from `kRoleX`.
constexpr int kDialogX = 540, kDialogWidth = 520, kDialogMarginX = 545, kFirstHolder = 137, kHolderPitch = 40;
constexpr int kRoleX = 945;
// Where the field's caret stands in the dialog's picture, and the member
// field's in the Teams & people window.
constexpr tavrin_client::program_run::UnsteadyArea kDialogCaret{12, 40, 14, 36}, kMemberCaret{298, 104, 10, 24};

// quant's role: where its grants and its members are patched.
const std::string kQuantRole = "/api/auth/role/" + std::to_string(fake_backend::kAccessQuant);
// A patch of a role's member list (else of its grants).
bool member_patch(const fake_backend::Recorded& r) { return r.body.find("/members/") != std::string::npos; }

bool white(const Shot::Px& p) { return p.r == 255 && p.g == 255 && p.b == 255; }

// The Share dialog's box in a picture of the main window: the rows of its
// left margin that are white (nothing else there is, under the scrim);
// none when no dialog shows.
std::optional<Geometry> dialog_box(const Shot& s) {
  int top = -1, bottom = -1;
  for (int y = 0; y < int(s.height); ++y)
    if (white(s.at(kDialogMarginX, y))) {
      if (top < 0) top = y;
      bottom = y;
    }
  // Greyed by the scrim just left of it.
  if (top < 0 || bottom - top < 200 || white(s.at(kDialogX - 3, top + 50))) return std::nullopt;
  return Geometry{kDialogX, top, kDialogWidth, bottom - top + 1};
}
// The dialog's picture: its box within its round corners (what they show
// of the main window under the scrim may move).
Geometry dialog_picture(const Geometry& box) { return {box.x + 8, box.y, box.width - 16, box.height}; }
// Holder row `n` (from 1) shown while the field lists nothing: its role
// at the right (nothing else is drawn there between the field and the
// cards).
bool holder_drawn(const Shot& s, int n) {
  const auto box = dialog_box(s);
  return box && dark_pixels(s, kRoleX, box->y + kFirstHolder + (n - 1) * kHolderPitch - 7, 60, 14) > 15;
}
// The dialog with `holders` holders listed (and none more).
bool holders_shown(const Shot& s, int holders) { return holder_drawn(s, holders) && !holder_drawn(s, holders + 1); }

// The field's list shown under it (the dialog grown), and quant first in
// it: the first name as short as "quant" (the next, "research", runs on).
bool list_open(const Shot& s) {
  const auto box = dialog_box(s);
  return box && box->height > 600 && dark_pixels(s, 614, box->y + 80, 33, 20) > 20;
}
bool first_offered_is_quant(const Shot& s) { return dark_pixels(s, 650, dialog_box(s)->y + 80, 20, 20) == 0; }

// A refusal of adding to quant's members: `status`, `body` and headers.
struct Refusal {
  std::uint16_t status = 403;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers = {};
};

// The Teams & people window's New team…, its fourth list row (research,
// once a team sorts before quant), the Retry at its foot's right end and
// the row's second line of quant.
constexpr int kNewTeamX = 140, kNewTeamY = 590, kFourthRowY = 255;
constexpr int kRetryX = 848, kRetryY = 605;
constexpr Geometry kRetryText{830, 598, 50, 14}, kQuantSecond{50, 184, 150, 14};
// The Dashboards window's list row of Risk Overview, from its name to its
// version.
constexpr Geometry kRiskOverviewRow{12, kRiskOverviewY - 20, 560, 42};

class TeamsLiveRun : public LiveUserRunTest {
 protected:
  TeamsLiveRun() : LiveUserRunTest("teams-live-run") {}
  // The live program's main window once the service's dashboards landed.
  std::optional<Geometry> start(ProgramOnDisplay& run) { return boot(run, "opening 3 readable dashboards"); }

  // Every addition to quant's members refused as `refusal` says (never
  // reaching the service's own answer, which would make it); the service's
  // grants on quant's role answered once `release_grants` (at once unless
  // `hold_grants`). Both are counted, and the grants answered.
  void route_quant(const Refusal& refusal, bool hold_grants = false) {
    released_->store(!hold_grants);
    spoil_answers("PATCH", kQuantRole,
                  [refusal, grants = grants_, granted = granted_, members = members_, released = released_](
                      const fake_backend::Recorded& r, const fake_backend::FakeBackend::Answerer& own) {
                    if (member_patch(r)) {
                      ++*members;
                      return fake_backend::Route{.status = refusal.status, .body = refusal.body, .headers = refusal.headers};
                    }
                    ++*grants;
                    const auto until = std::chrono::steady_clock::now() + 60s;
                    while (!released->load() && std::chrono::steady_clock::now() < until)
                      std::this_thread::sleep_for(20ms);
                    fake_backend::Route answer = own(r);
                    ++*granted;
                    return answer;
                  });
  }
  void release_grants() { released_->store(true); }
  // quant's grants (never its members) held until `release_grants`, then
  // refused 403 without the service's words; counted as asked.
  void refuse_quant_grants() {
    released_->store(false);
    spoil_answers("PATCH", kQuantRole,
                  [grants = grants_, released = released_](const fake_backend::Recorded& r,
                                                          const fake_backend::FakeBackend::Answerer& own) {
                    if (member_patch(r)) return own(r);
                    ++*grants;
                    const auto until = std::chrono::steady_clock::now() + 60s;
                    while (!released->load() && std::chrono::steady_clock::now() < until)
                      std::this_thread::sleep_for(20ms);
                    return fake_backend::Route{.status = 403, .body = "{}"};
                  });
  }
  // The grant patches the service was asked for on any role (a person's
  // own role or a team's).
  std::size_t grant_patches() const {
    std::size_t n = 0;
    for (const fake_backend::Recorded& r : backend_->requests())
      if (r.method == "PATCH" && r.target.starts_with("/api/auth/role/") && r.body.find("/grants/") != std::string::npos)
        ++n;
    return n;
  }
  // Waits until `done` holds (up to `limit`); whether it did.
  static bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
    return done();
  }
  void TearDown() override {
    release_grants();
    LiveUserRunTest::TearDown();
  }

  // The Teams & people window through the rail's Settings and the settings
  // dialog's "Teams & people…", once it lists the teams; its geometry.
  std::optional<Geometry> open_teams(ProgramOnDisplay& run, const Geometry& main) {
    run.click(main, kRailSettingsX, kRailSettingsY);
    if (!main_shows(
            run,
            [](const Shot& s) {
              return dark_pixels(s, kTeamsButtonText.x, kTeamsButtonText.y, kTeamsButtonText.width,
                                 kTeamsButtonText.height) > 100;
            },
            "the settings dialog never showed", "no-settings.png"))
      return std::nullopt;
    run.click(main, kTeamsButtonX, kTeamsButtonY);
    teams_ = run.wait_window("^Teams & people$", 15s);
    EXPECT_FALSE(teams_.empty()) << "the Teams & people window did not open\n" << run.log();
    if (teams_.empty() || !run.wait_shown(teams_)) return std::nullopt;
    const auto t = run.geometry(teams_);
    if (!t || !area_shows(
                  run, *t, [](const Shot& s) { return dark_pixels(s, 50, kQuantRowY - 7, 40, 15) > 40; },
                  "the Teams & people window never listed the teams", "no-teams.png"))
      return std::nullopt;
    return t;
  }
  // quant's page, "Add people to this team", `name` typed and its
  // suggestion's Add: the service is asked to add them to quant. The
  // window's foot, as it was before, in `foot_before`.
  bool ask_to_add_to_quant(ProgramOnDisplay& run, const Geometry& t, const std::string& name,
                           std::optional<Shot>& foot_before) {
    run.click(t, kQuantRowX, kQuantRowY);
    if (!area_shows(
            run, t, [](const Shot& s) { return dark_pixels(s, kHeading.x, kHeading.y, kHeading.width, kHeading.height) > 60; },
            "quant's page never showed", "no-quant.png"))
      return false;
    run.click(t, kMemberFieldX, kMemberFieldY);
    if (!run.wait_focus(teams_)) {
      ADD_FAILURE() << "the Teams & people window never took the keys (focus " << run.focus() << ")";
      return false;
    }
    type_text(run, name);
    if (!area_shows(
            run, t, [](const Shot& s) { return dark_pixels(s, kAddText.x, kAddText.y, kAddText.width, kAddText.height) > 30; },
            "the member search never offered " + name, "no-suggestion.png"))
      return false;
    foot_before = capture_area(run.display(), {t.x + kFoot.x, t.y + kFoot.y, kFoot.width, kFoot.height});
    run.click(t, kAddX, kAddY);
    run.move(t.x + kPageBlankX, t.y + kPageBlankY);
    return foot_before.has_value();
  }
  // The same, then the refusal said at the window's foot (it reads other
  // than before, and holds still); false, with the failure said, when it
  // never was, or the service was asked other than once.
  bool provoke_refusal(ProgramOnDisplay& run, const Geometry& t) {
    std::optional<Shot> before;
    if (!ask_to_add_to_quant(run, t, "tomas", before)) return false;
    const Geometry foot{t.x + kFoot.x, t.y + kFoot.y, kFoot.width, kFoot.height};
    if (!area_shows(run, foot, [&](const Shot& s) { return s.rgba != before->rgba; },
                    "the window's foot never said the refusal", "no-refusal.png"))
      return false;
    capture_area_steady(run, foot, [](const Shot& a, const Shot& b) { return a.rgba == b.rgba; });
    EXPECT_EQ(members_->load(), 1) << "additions to quant the service was asked for";
    return true;
  }
  // The program started, the Teams & people window opened and the
  // addition of Tomas Berg to quant refused at its foot
  // (`provoke_refusal`): where the main window and the Teams & people
  // window lie; none, with the failure said, when a step did not show.
  struct Windows {
    Geometry main, teams;
  };
  std::optional<Windows> refused_in_teams(ProgramOnDisplay& run) {
    const auto g = start(run);
    if (!g) return std::nullopt;
    const auto t = open_teams(run, *g);
    if (!t || !provoke_refusal(run, *t)) return std::nullopt;
    return Windows{*g, *t};
  }
  // The Dashboards window by B, Risk Overview chosen in it and its Share…:
  // true once the main window's Share dialog says it opened.
  bool share_risk_overview(ProgramOnDisplay& run) {
    if (!run.key_in(main_, "b")) {
      ADD_FAILURE() << "the main window never took the keys (focus " << run.focus() << ")";
      return false;
    }
    browser_ = run.wait_window("^Dashboards$", 20s);
    EXPECT_FALSE(browser_.empty()) << "B opened no Dashboards window\n" << run.log();
    if (browser_.empty() || !run.wait_shown(browser_)) return false;
    const auto b = run.geometry(browser_);
    if (!b) return false;
    const auto drawn = [](const Shot& s) { return dark_pixels(s, kRiskOverviewX - 40, kRiskOverviewY - 15, 80, 14) > 40; };
    const auto chosen = [](const Shot& s) { return browser_row_selected(s, kRiskOverviewY); };
    if (!area_shows(run, *b, drawn, "the Dashboards window never listed Risk Overview", "no-risk-overview.png"))
      return false;
    run.click(*b, kRiskOverviewX, kRiskOverviewY);
    if (!area_shows(run, *b, chosen, "Risk Overview never showed chosen", "risk-overview-not-chosen.png")) return false;
    run.click(*b, kBrowserShareX, kBrowserShareY);
    const bool opened = run.wait_log("[access] Share\xE2\x80\xA6 on Risk Overview", 10s);
    EXPECT_TRUE(opened) << "Share… opened no dialog\n" << run.log();
    return opened;
  }
  // The main window's Share dialog once `ready` holds, the pointer resting
  // on the scrim; its box.
  std::optional<Geometry> dialog_when(ProgramOnDisplay& run, const Geometry& g,
                                      const std::function<bool(const Shot&)>& ready, const std::string& what,
                                      const std::string& kept, std::chrono::milliseconds limit = 30s) {
    run.move(g.x + kMainBlankX, g.y + kMainBlankY);
    const auto shot = main_shows(
        run, [&](const Shot& s) { return dialog_box(s) && ready(s); }, what, kept, limit);
    if (!shot) return std::nullopt;
    return dialog_box(*shot);
  }
  // The dialog `box` against docs/`picture` once it holds still; with
  // `field_focused`, the field's caret (blinking, then at rest) painted over.
  void expect_dialog(ProgramOnDisplay& run, const Geometry& g, const Geometry& box, const std::string& picture,
                     bool field_focused = false) {
    const tavrin_client::program_run::UnsteadyArea caret[] = {kDialogCaret};
    expect_steady_picture(run, g, dialog_picture(box), picture, picture,
                          field_focused ? std::span(caret) : std::span<const tavrin_client::program_run::UnsteadyArea>());
  }

  std::string teams_, browser_;
  std::shared_ptr<std::atomic<int>> grants_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> granted_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> members_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<bool>> released_ = std::make_shared<std::atomic<bool>>(true);
};

TEST_F(TeamsLiveRun, TheOwnersShareDialogGivesNoCopyAdviceAndATeamJustAddedIsNotOfferedAgain) {
  route_quant({}, /*hold_grants=*/true);
  ProgramOnDisplay run(dir_, false, live());
  const auto g = start(run);
  ASSERT_TRUE(g.has_value());
  ASSERT_TRUE(share_risk_overview(run));
  // The service's holders (Ana Lind, Admins), nothing said under them.
  const auto box = dialog_when(run, *g, [](const Shot& s) { return holders_shown(s, 2); },
                               "the Share dialog never listed the service's holders", "no-holders.png");
  ASSERT_TRUE(box.has_value());
  expect_dialog(run, *g, *box, "live-share-own-dashboard.png");
  // The field, then quant's + (the first offered).
  run.click(*g, kDialogX + kDialogWidth / 2, box->y + 58);
  const auto offered = main_shows(
      run, [](const Shot& s) { return list_open(s) && first_offered_is_quant(s); },
      "the field never offered quant first", "not-offered.png");
  ASSERT_TRUE(offered.has_value());
  const auto open_box = dialog_box(*offered);
  run.click(*g, 1012, open_box->y + 96);
  // While the service holds quant's grant: the list under the field again,
  // without quant.
  const auto asked = std::chrono::steady_clock::now() + 20s;
  while (grants_->load() == 0 && std::chrono::steady_clock::now() < asked) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(grants_->load(), 1) << "the service was not asked for quant's grant\n" << run.log();
  const auto on_its_way = dialog_when(
      run, *g, [](const Shot& s) { return list_open(s) && !first_offered_is_quant(s); },
      "the list under the field never came back without quant", "no-list.png");
  ASSERT_TRUE(on_its_way.has_value());
  expect_steady_picture(run, *g, {kDialogX + 10, on_its_way->y + 76, kDialogWidth - 20, 275},
                        "live-share-added-on-its-way.png", "on-its-way.png");
  // The grant landed: quant among the holders, still not offered.
  release_grants();
  const auto answering = std::chrono::steady_clock::now() + 20s;
  while (granted_->load() == 0 && std::chrono::steady_clock::now() < answering) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(granted_->load(), 1) << "the service never answered quant's grant";
  const auto landed = dialog_when(
      run, *g, [](const Shot& s) { return dialog_box(s)->height > 700; }, "quant never showed among the holders",
      "not-landed.png");
  ASSERT_TRUE(landed.has_value());
  expect_dialog(run, *g, *landed, "live-share-team-added.png", /*field_focused=*/true);
  EXPECT_EQ(grants_->load(), 1) << "grants on quant's role the service was asked for";
}

TEST_F(TeamsLiveRun, ARefusalInTeamsAndPeopleIsSaidThereAndInNoShareDialog) {
  route_quant({.status = 403, .body = {}});
  ProgramOnDisplay run(dir_, false, live());
  const auto w = refused_in_teams(run);
  ASSERT_TRUE(w.has_value());
  const Geometry* g = &w->main;
  const Geometry* t = &w->teams;
  const tavrin_client::program_run::UnsteadyArea caret[] = {kMemberCaret};
  expect_steady_picture(run, *t, {0, 0, t->width, t->height}, "live-teams-refused-403.png", "refused.png", caret);
  // The window closed; the Dashboards window's Share… on Risk Overview.
  run.click(*t, kTeamsCloseX, kTeamsCloseY);
  run.click(*g, kMainBlankX, kMainBlankY);
  ASSERT_TRUE(share_risk_overview(run));
  const auto box = dialog_when(run, *g, [](const Shot& s) { return holders_shown(s, 2); },
                               "the Share dialog never listed the service's holders", "no-holders.png");
  ASSERT_TRUE(box.has_value());
  expect_dialog(run, *g, *box, "live-share-own-dashboard.png");
  // The dialog closed and the Dashboards window too; #general's "Who has
  // access…" in the Hub.
  ASSERT_TRUE(run.key_in(main_, "Escape"));
  const auto b = run.geometry(browser_);
  ASSERT_TRUE(b.has_value());
  ASSERT_TRUE(run.wait_shown(browser_));
  run.click(*b, kBrowserCloseX, kBrowserCloseY);
  run.click(*g, kRailHubX, kRailHubY);
  ASSERT_TRUE(main_shows(
      run, [](const Shot& s) { return pixels_of(s, 300, kGeneralY - 8, 40, 16, 217, 231, 248) > 500; },
      "the Hub never showed general", "no-hub.png"));
  right_click(run, *g, kGeneralX, kGeneralY);
  ASSERT_TRUE(main_shows(
      run, [](const Shot& s) { return dark_pixels(s, kWhoHasAccessX - 53, kWhoHasAccessY - 7, 108, 15) > 100; },
      "general's menu never showed", "no-menu.png"));
  run.click(*g, kWhoHasAccessX, kWhoHasAccessY);
  const auto channel = dialog_when(run, *g, [](const Shot& s) { return holders_shown(s, 3); },
                                   "#general's Share dialog never listed its holders", "no-channel-holders.png");
  ASSERT_TRUE(channel.has_value());
  expect_dialog(run, *g, *channel, "live-channel-share.png");
}

// ---- a refusal without the service's words ----------------------------------------------------

struct WordsCase {
  const char* name;
  Refusal refusal;
  const char* picture;
};

void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.name; }

class TeamsWordsLiveRun : public TeamsLiveRun, public ::testing::WithParamInterface<WordsCase> {};

TEST_P(TeamsWordsLiveRun, TheFootSaysARefusalWithoutTheServicesWordsInTheUsersWords) {
  route_quant(GetParam().refusal);
  ProgramOnDisplay run(dir_, false, live());
  const auto w = refused_in_teams(run);
  ASSERT_TRUE(w.has_value());
  expect_steady_picture(run, w->teams, kFoot, GetParam().picture, "refused-foot.png");
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, TeamsWordsLiveRun,
    ::testing::Values(WordsCase{"BadRequest", {400, "{}"}, "live-teams-refused-400.png"},
                      WordsCase{"ServerError", {500, R"({"error":"proxy says 500"})"}, "live-teams-refused-500.png"},
                      WordsCase{"Redirected", {302, "", {{"Location", "https://sso.tavrin.example/login?ticket=t-91"}}},
                                "live-teams-refused-302.png"},
                      WordsCase{"RedirectedNowhere", {307, "<html>Moved</html>"}, "live-teams-refused-307.png"}),
    [](const ::testing::TestParamInfo<WordsCase>& info) { return info.param.name; });

// ---- member lists on their way ----------------------------------------------------------------

// Every team's member list held by the fault proxy (past the client's
// time-out) until `let_lists_through`; then the lists the client asks for
// again land.
class MembersLoadingLiveRun : public TeamsLiveRun {
 protected:
  void SetUp() override {
    TeamsLiveRun::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    proxy_ = std::make_unique<test_support::FaultProxy>(backend_->rest_url());
    for (const std::int64_t team : {fake_backend::kAccessAdmins, fake_backend::kAccessResearch, fake_backend::kAccessQuant})
      proxy_->add_rule({.fault = test_support::Fault::Held, .first = 1000,
                        .path_prefix = "/api/auth/role/" + std::to_string(team) + "/member", .hold = 40000ms,
                        .whole_path = true});
  }
  void TearDown() override {
    if (proxy_) proxy_->stop();
    TeamsLiveRun::TearDown();
  }
  void let_lists_through() {
    EXPECT_GE(proxy_->spoilt(test_support::Fault::Held), 3u) << "member lists the proxy held";
    proxy_->clear_rules();
  }
  std::unique_ptr<test_support::FaultProxy> proxy_;
};

TEST_F(MembersLoadingLiveRun, PeopleSayTheirTeamsAreLoadingUntilTheMemberListsLand) {
  ProgramOnDisplay run(dir_, false, live(proxy_->url()));
  const auto g = start(run);
  ASSERT_TRUE(g.has_value());
  const auto t = open_teams(run, *g);
  ASSERT_TRUE(t.has_value());
  run.click(*t, kPeopleX, kPeopleY);
  ASSERT_TRUE(area_shows(
      run, *t, [](const Shot& s) { return dark_pixels(s, 50, kSofiaY - 7, 60, 14) > 40; },
      "the People list never showed Sofia Rossi", "no-people.png"));
  run.click(*t, kSofiaX, kSofiaY);
  run.move(t->x + kPageBlankX, t->y + kPageBlankY);
  ASSERT_TRUE(area_shows(
      run, *t, [](const Shot& s) { return dark_pixels(s, kHeading.x, kHeading.y, 90, kHeading.height) > 100; },
      "Sofia Rossi's page never showed", "no-sofia.png"));
  // Once the client's time-out passed, the foot says the lists are being
  // fetched again.
  ASSERT_TRUE(area_shows(
      run, *t, [](const Shot& s) { return dark_pixels(s, kBand.x, kBand.y, kBand.width, kBand.height) > 100; },
      "the window's foot never said the member lists are fetched again", "no-retrying.png", 60s));
  expect_steady_picture(run, *t, {0, 0, t->width, t->height}, "live-people-teams-loading.png", "loading.png");
  // The lists through: the rows name the teams, her page offers "Make admin".
  const Geometry ana_teams{t->x + 50, t->y + 145, 150, 14};
  const auto loading_line = capture_area(run.display(), ana_teams);
  ASSERT_TRUE(loading_line.has_value());
  let_lists_through();
  ASSERT_TRUE(area_shows(
      run, ana_teams, [&](const Shot& s) { return s.rgba != loading_line->rgba; },
      "Ana Lind's row never named her teams", "ana-loading.png", 90s));
  expect_steady_picture(run, *t, {0, 0, t->width, t->height}, "live-people-teams-landed.png", "landed.png");
}

TEST_F(MembersLoadingLiveRun, TheShareDialogSaysItsListIsLoadingUntilTheMemberListsLand) {
  ProgramOnDisplay run(dir_, false, live(proxy_->url()));
  const auto g = start(run);
  ASSERT_TRUE(g.has_value());
  ASSERT_TRUE(share_risk_overview(run));
  const auto loading = dialog_when(run, *g, [](const Shot&) { return true; },
                                   "the Share dialog never showed", "no-dialog.png");
  ASSERT_TRUE(loading.has_value());
  expect_dialog(run, *g, *loading, "live-share-loading.png");
  let_lists_through();
  const auto box = dialog_when(run, *g, [](const Shot& s) { return holders_shown(s, 2); },
                               "the Share dialog never listed the service's holders", "no-holders.png", 90s);
  ASSERT_TRUE(box.has_value());
  expect_dialog(run, *g, *box, "live-share-own-dashboard.png");
}

// ---- a team made while its members are slow ----------------------------------------------------

// The first team the client makes (the service numbers it) has its member
// list held by the fault proxy past the client's time-out.
class NewTeamMembersHeldLiveRun : public TeamsLiveRun {
 protected:
  void SetUp() override {
    TeamsLiveRun::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    proxy_ = std::make_unique<test_support::FaultProxy>(backend_->rest_url());
    proxy_->add_rule({.fault = test_support::Fault::Held, .first = 1000,
                      .path_prefix = "/api/auth/role/" + std::to_string(fake_backend::kAccessFirstCreated) + "/member",
                      .hold = 40000ms, .whole_path = true});
  }
  void TearDown() override {
    if (proxy_) proxy_->stop();
    TeamsLiveRun::TearDown();
  }
  std::unique_ptr<test_support::FaultProxy> proxy_;
};

TEST_F(NewTeamMembersHeldLiveRun, ANewTeamIsListedAtOnceWithItsMembersLoading) {
  ProgramOnDisplay run(dir_, false, live(proxy_->url()));
  const auto g = start(run);
  ASSERT_TRUE(g.has_value());
  const auto t = open_teams(run, *g);
  ASSERT_TRUE(t.has_value());
  run.click(*t, kNewTeamX, kNewTeamY);
  ASSERT_TRUE(area_shows(
      run, *t, [](const Shot& s) { return !white(s.at(kPageBlankX, kPageBlankY)); },
      "the New team prompt never opened", "no-prompt.png"));
  ASSERT_TRUE(run.wait_focus(teams_)) << "the Teams & people window never took the keys (focus " << run.focus() << ")";
  type_text(run, "desk");
  run.key("Return");
  // Listed within moments, while its members are held for 40 s: four teams,
  // desk among them saying its members are loading.
  ASSERT_TRUE(area_shows(
      run, *t, [](const Shot& s) { return dark_pixels(s, 50, kFourthRowY - 7, 40, 15) > 40; },
      "the new team was not listed while its member list was on its way", "not-listed.png", 10s));
  expect_steady_picture(run, *t, {0, 0, t->width, t->height}, "live-teams-new-team-loading.png", "new-team.png");
  EXPECT_GE(proxy_->spoilt(test_support::Fault::Held), 1u) << "the new team's member list the proxy held";
  const auto made = [&] {
    for (const fake_backend::Recorded& r : backend_->requests())
      if (r.method == "POST" && r.target == "/api/auth/role" && r.body.find("group/desk") != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(made()) << "the service was asked for no team desk";
}

// ---- a member list that could not be read, and Retry ------------------------------------------

// quant's member list answered by a closed connection until the test
// heals the proxy: it fails at once, every time, and is tried again with a
// growing wait.
class MembersDroppedLiveRun : public TeamsLiveRun {
 protected:
  void SetUp() override {
    TeamsLiveRun::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    proxy_ = std::make_unique<test_support::FaultProxy>(backend_->rest_url());
    proxy_->add_rule({.fault = test_support::Fault::Dropped, .first = 1000, .path_prefix = kQuantRole + "/member",
                      .whole_path = true});
  }
  void TearDown() override {
    if (proxy_) proxy_->stop();
    TeamsLiveRun::TearDown();
  }
  std::unique_ptr<test_support::FaultProxy> proxy_;
};

TEST_F(MembersDroppedLiveRun, BothTabsSayTheListCouldNotBeReadWithRetryWhichAsksAgainAtOnce) {
  ProgramOnDisplay run(dir_, false, live(proxy_->url()));
  const auto g = start(run);
  ASSERT_TRUE(g.has_value());
  const auto t = open_teams(run, *g);
  ASSERT_TRUE(t.has_value());
  // The Teams tab: quant's members are not known; the foot says so, with Retry.
  const auto retry_drawn = [](const Shot& s) {
    return dark_pixels(s, kRetryText.x, kRetryText.y, kRetryText.width, kRetryText.height) > 20 &&
           dark_pixels(s, kBand.x, kBand.y, kBand.width, kBand.height) > 100;
  };
  run.move(t->x + kPageBlankX, t->y + kPageBlankY);
  ASSERT_TRUE(area_shows(run, *t, retry_drawn, "the Teams tab's foot never offered Retry", "no-retry.png"));
  expect_steady_picture(run, *t, {0, 0, t->width, t->height}, "live-teams-retry.png", "teams-retry.png");
  // The People tab says it too.
  run.click(*t, kPeopleX, kPeopleY);
  run.move(t->x + kPageBlankX, t->y + kPageBlankY);
  ASSERT_TRUE(area_shows(
      run, *t, [&](const Shot& s) { return dark_pixels(s, 50, kSofiaY - 7, 60, 14) > 40 && retry_drawn(s); },
      "the People tab's foot never offered Retry", "no-people-retry.png"));
  expect_steady_picture(run, *t, {0, 0, t->width, t->height}, "live-people-retry.png", "people-retry.png");
  // Back on the Teams tab, once the client waits long between its own tries
  // (five failed), the service answers well again and Retry asks at once.
  run.click(*t, 45, kPeopleY);
  ASSERT_TRUE(wait_until([&] { return proxy_->spoilt(test_support::Fault::Dropped) >= 5; }, 90s))
      << "quant's member list was asked for " << proxy_->spoilt(test_support::Fault::Dropped) << " times";
  proxy_->clear_rules();
  const Geometry quant_second{t->x + kQuantSecond.x, t->y + kQuantSecond.y, kQuantSecond.width, kQuantSecond.height};
  const auto not_known = capture_area(run.display(), quant_second);
  ASSERT_TRUE(not_known.has_value());
  run.click(*t, kRetryX, kRetryY);
  ASSERT_TRUE(area_shows(
      run, quant_second, [&](const Shot& s) { return s.rgba != not_known->rgba; },
      "Retry did not bring quant's members at once", "not-retried.png", 6s));
  ASSERT_TRUE(area_shows(
      run, *t, [](const Shot& s) { return dark_pixels(s, kBand.x, kBand.y, kBand.width, kBand.height) == 0; },
      "the foot line stayed once quant's members landed", "line-stayed.png"));
}

// ---- the Share dialog as it grows ---------------------------------------------------------------

TEST_F(TeamsLiveRun, TheShareDialogKeepsItsTopEdgeAndAClickOnTheFieldGrantsNobody) {
  route_quant({});
  ProgramOnDisplay run(dir_, false, live());
  const auto g = start(run);
  ASSERT_TRUE(g.has_value());
  ASSERT_TRUE(share_risk_overview(run));
  const auto box = dialog_when(run, *g, [](const Shot& s) { return holders_shown(s, 2); },
                               "the Share dialog never listed the service's holders", "no-holders.png");
  ASSERT_TRUE(box.has_value());
  const int top = box->y;
  // The field: the list opens under it, the dialog grown downward only.
  run.click(*g, kDialogX + kDialogWidth / 2, top + 58);
  const auto offered = main_shows(
      run, [](const Shot& s) { return list_open(s) && first_offered_is_quant(s); },
      "the field never offered quant first", "not-offered.png");
  ASSERT_TRUE(offered.has_value());
  const auto open_box = dialog_box(*offered);
  EXPECT_EQ(open_box->y, top) << "the list under the field moved the dialog's top";
  // quant's +: once its grant landed the dialog grew again, its top still
  // where it was.
  run.click(*g, 1012, top + 96);
  ASSERT_TRUE(wait_until([&] { return granted_->load() == 1; }, 20s)) << "the service never answered quant's grant";
  const auto landed = dialog_when(
      run, *g, [&](const Shot& s) { return dialog_box(s)->height > open_box->height && list_open(s); },
      "quant never showed among the holders", "not-landed.png");
  ASSERT_TRUE(landed.has_value());
  EXPECT_EQ(landed->y, top) << "quant landing moved the dialog's top";
  const std::size_t asked = grant_patches();
  // A click on the field where it was drawn all along: the field, no grant.
  run.click(*g, kDialogX + kDialogWidth / 2, top + 58);
  const auto still = dialog_when(run, *g, [&](const Shot& s) { return list_open(s) && !first_offered_is_quant(s); },
                                 "the list under the field did not stay", "no-list.png");
  ASSERT_TRUE(still.has_value());
  expect_dialog(run, *g, *still, "live-share-kept-top.png", /*field_focused=*/true);
  EXPECT_EQ(still->y, top);
  EXPECT_EQ(grant_patches(), asked) << "a click on the field granted someone";
  EXPECT_EQ(grants_->load(), 1) << "grants on quant's role the service was asked for";
}

TEST_F(TeamsLiveRun, AGrantOnItsWayIsListedAsSavingAndOnceRefusedAsNotAdded) {
  refuse_quant_grants();
  ProgramOnDisplay run(dir_, false, live());
  const auto g = start(run);
  ASSERT_TRUE(g.has_value());
  ASSERT_TRUE(share_risk_overview(run));
  const auto box = dialog_when(run, *g, [](const Shot& s) { return holders_shown(s, 2); },
                               "the Share dialog never listed the service's holders", "no-holders.png");
  ASSERT_TRUE(box.has_value());
  run.click(*g, kDialogX + kDialogWidth / 2, box->y + 58);
  const auto offered = main_shows(
      run, [](const Shot& s) { return list_open(s) && first_offered_is_quant(s); },
      "the field never offered quant first", "not-offered.png");
  ASSERT_TRUE(offered.has_value());
  const int open_height = dialog_box(*offered)->height;
  run.click(*g, 1012, box->y + 96);
  ASSERT_TRUE(wait_until([&] { return grants_->load() == 1; }, 20s)) << "the service was not asked for quant's grant";
  // While the service holds it: quant listed among the holders, saving.
  const auto saving = dialog_when(
      run, *g, [&](const Shot& s) { return dialog_box(s)->height > open_height && list_open(s); },
      "quant's grant on its way was listed nowhere", "not-listed.png");
  ASSERT_TRUE(saving.has_value());
  expect_dialog(run, *g, *saving, "live-share-grant-pending.png", /*field_focused=*/true);
  // Refused: still listed, as not added, and the notice says why.
  const auto before = capture_area(run.display(), {g->x + saving->x, g->y + saving->y, saving->width, saving->height});
  ASSERT_TRUE(before.has_value());
  release_grants();
  const auto refused = dialog_when(
      run, *g, [&](const Shot& s) {
        const auto b = dialog_box(s);
        return b && b->height > saving->height && list_open(s);
      },
      "the refusal was never said", "no-refusal.png");
  ASSERT_TRUE(refused.has_value());
  expect_dialog(run, *g, *refused, "live-share-grant-refused.png", /*field_focused=*/true);
}

// ---- the Sharing column -------------------------------------------------------------------------

TEST_F(TeamsLiveRun, TheDashboardsWindowSaysADashboardSharedWithATeamIsShared) {
  route_quant({});
  ProgramOnDisplay run(dir_, false, live());
  const auto g = start(run);
  ASSERT_TRUE(g.has_value());
  ASSERT_TRUE(share_risk_overview(run));
  const auto box = dialog_when(run, *g, [](const Shot& s) { return holders_shown(s, 2); },
                               "the Share dialog never listed the service's holders", "no-holders.png");
  ASSERT_TRUE(box.has_value());
  run.click(*g, kDialogX + kDialogWidth / 2, box->y + 58);
  ASSERT_TRUE(main_shows(
      run, [](const Shot& s) { return list_open(s) && first_offered_is_quant(s); },
      "the field never offered quant first", "not-offered.png"));
  run.click(*g, 1012, box->y + 96);
  ASSERT_TRUE(wait_until([&] { return granted_->load() == 1; }, 20s)) << "the service never answered quant's grant";
  // The dialog closed (the list, then the dialog); the Dashboards window
  // behind it names Risk Overview shared.
  ASSERT_TRUE(run.key_in(main_, "Escape"));
  ASSERT_TRUE(run.key_in(main_, "Escape"));
  ASSERT_TRUE(main_shows(run, [](const Shot& s) { return !dialog_box(s); }, "the Share dialog never closed",
                         "not-closed.png"));
  ASSERT_TRUE(run.wait_shown(browser_));
  const auto b = run.geometry(browser_);
  ASSERT_TRUE(b.has_value());
  run.move(b->x + kBrowserCloseX - 100, b->y + kBrowserCloseY);
  expect_steady_picture(run, *b, kRiskOverviewRow, "live-dashboards-shared.png", "shared-row.png");
}

}  // namespace teams_live_run_test
