// The real client in LIVE runs against the fake-backend program's default
// worlds behind the fault proxy, driven as a user drives it:
//
//  - Teams & people (Settings on the rail, "Teams & people…", quant's row),
//    with quant's member list cut, or answered as a list none of whose
//    entries reads, until the window has shown the line: the window first
//    says at its foot that quant's members could not be loaded and are
//    retried (golden docs/live-program-teams-retrying.png, the window as
//    the X server shows it), and once the retried list arrives the line is
//    gone and quant's members are listed.
//  - Teams & people's People list, with the user directory held past the
//    time-out or answered as a list none of whose entries reads: nobody is
//    listed (the built-in people are on no service) and the line says the
//    people directory is missing (golden
//    docs/live-program-teams-people-missing.png); once the retried
//    directory lands the service's people are listed
//    (docs/live-program-teams-people.png).
//  - Teams & people with every role's lists cut and the directory held: the
//    long line is wrapped to the window with its end on the screen, and
//    each team says its count is not known yet (golden
//    docs/live-program-teams-missing-wrapped.png).
//  - Teams & people again, with one member's photo answered by a closed
//    connection until the window has shown her initials (golden
//    docs/live-program-teams-photo-retrying.png): her photo arrives by the
//    user machine's retry.
//  - The Studio's Wire section (the Studio on the rail, its Wire tab), with
//    the schedule listing answered as a list none of whose entries reads:
//    after three failed tries its list says once that the schedules could
//    not be loaded and are retried (golden
//    docs/live-program-studio-wire-retrying.png), and once the retried
//    listing arrives the banner is gone and the service's schedules are
//    listed (golden docs/live-program-studio-wire.png); with two rows'
//    ids lost, the others are listed, the list says two could not be read,
//    and the listing is asked again until it reads whole.
//  - The Hub (on the rail), with every channel history's answer cut: its
//    band names the conversations as the rail does and says its whole
//    sentence (golden docs/live-program-hub-retrying.png).
//  - The dashboards of the first run, with every payload's answer dropped:
//    each stands on the cylinder as a tile named by its dashboard that says
//    it is retrying (golden docs/dashboard-payload-retrying.png), and once
//    the service answers each fills in its tile's place; likewise with every
//    payload answered 2xx but cut short (a passing cause, never a dashboard
//    read as unreadable).
//  - The same tiles, and Risk Overview opened from the Dashboards window
//    (B, its row, then Open or Enter there), while the service still drops
//    every payload or once it answers again with the tile waiting for its
//    next try: its one tile comes forward open flat and is asked for at
//    once, and it fills that tile; no second copy of it opens.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "access_world.hpp"
#include "auth/credential.hpp"
#include "browser_steps.hpp"
#include "deck_slides.hpp"
#include "document-host/persist_host.hpp"
#include "fake_backend.hpp"
#include "fault_proxy.hpp"
#include "gpu/testing/png.hpp"
#include "hub-slot/hub_window.hpp"
#include "os/env.hpp"
#include "program_run.hpp"
#include "program_worlds.hpp"
#include "studio/studio.hpp"
#include "studio/wire_section.hpp"
#include "teams_steps.hpp"
#include "wire-pane/pane.hpp"
#include "wire-slot/wire_slot.hpp"
#include "scripted_client.hpp"
#include "seen_mark.hpp"
#include "served_run.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "tavrin-client/logging.hpp"
#include "tavrin-client/teams_window_host.hpp"
#include "ui-paint/testing/golden.hpp"
#include "user_run.hpp"
#include "window_shot.hpp"

namespace tavrin_client::retry_run_test {
namespace {

using namespace scripted_client;
using served_run::announced;
using teams_steps::into_teams;
using teams_steps::listed_names;
using teams_steps::open_teams;
using window_shot::read_window;
using window_shot::SteadyShot;
using namespace std::chrono_literals;
using ui_shell::ShellInputEvent;
using K = ShellInputEvent::Kind;


// Where a 1600 x 900 main window puts the Hub on the rail, and
// quant's row in the Teams & people window.
struct Point {
  float x, y;
};
constexpr Point kHub{42, 461}, kQuantRow{68, 175};

// The spoilt list fails (the machine tries again after about 1, 2, 4, 8,
// 16 s and then every 30 s) until the child has seen the window say so and
// says so with a file in the run's folder: then the service answers well,
// and the next try fills the list in.
constexpr std::size_t kSpoiltAnswers = 1000;

std::vector<ShellInputEvent> press_at(Point at) {
  return {pointer(K::PointerMoved, at.x, at.y), pointer(K::PointerDown, at.x, at.y), pointer(K::PointerUp, at.x, at.y)};
}

// The main window's title in a live run ("dashboard — " and the signed-in
// user) as a pattern.
const std::string kMainWindowPattern = "dashboard .*";

// The Teams & people window's picture as the X server has it, at `path`,
// once it matches `golden` (docs/): true then. Read once, the screen may
// still have shown the frame before the one the step waited for.
std::function<bool()> teams_shot(fs::path path, const char* golden) {
  auto shot = std::make_shared<SteadyShot>();
  return [shot, path = std::move(path), golden = ui_paint_testing::docs_picture(golden)] {
    return shot->take("Teams & people", path, golden);
  };
}

// The two pictures a Teams & people run took (under the fault, then after
// it), each against its golden in docs/.
void expect_teams_pictures(const fs::path& under, const char* under_golden, const fs::path& after,
                           const char* after_golden) {
  program_run::expect_capture(under.string(), ui_paint_testing::docs_picture(under_golden), 900, 620);
  program_run::expect_capture(after.string(), ui_paint_testing::docs_picture(after_golden), 900, 620);
}

class RetryRun : public seen_mark::ProxiedRun {
 protected:
  RetryRun() : ProxiedRun("TAVRIN_RETRY_RUN_DIR", "retry-run", "TAVRIN_RETRY_RUN_REST", "TAVRIN_RETRY_RUN_CHAT") {}
  // The answers the proxy spoils until the window has said so.
  virtual test_support::FaultRule rule() const = 0;
  // Whether the parent tells the child once the service answers well again
  // (seen_mark::healed).
  virtual bool tells_when_healed() const { return false; }
  void SetUp() override {
    RunFolder::SetUp();
    if (IsSkipped() || !owner_) return;
    // The parent serves the worlds and the proxy for the child.
    serve("tok-retry-run");
    std::function<void()> heal;
    if (tells_when_healed()) heal = [dir = dir_] { seen_mark::mark_healed(dir); };
    proxy_and_hand_over(std::move(heal));
    proxy_->add_rule(rule());
  }
};

// A wait of up to 30 quiet ticks on what the Teams & people window shows.
Step teams_wait(std::string what, std::function<bool(ui_shell::App&)> ready) {
  Step step{nullptr, true, announced(std::move(what), std::move(ready)), 30};
  step.target = into_teams;
  return step;
}

// Settings on the rail, "Teams & people…" in the settings dialog, quant's
// row in the window: the steps to quant's page. The click on quant is sent
// once the window lists the teams, presented or not: a window that opens
// while nothing in it moves may wait for a first present until it draws
// again, and the click draws it.
std::vector<Step> to_quants_page() {
  const auto teams_listed = [](ui_shell::App& app) {
    teams_window::TeamsWindow* w = open_teams(app, false);
    return w != nullptr && w->pane().list_rows().size() >= 3;
  };
  Step quant{[](ui_shell::App&) { return press_at(kQuantRow); }, true,
             announced("the Teams & people window listing the teams", teams_listed), 60};
  quant.target = into_teams;
  std::vector<Step> steps = teams_steps::to_teams_window();
  steps.push_back(std::move(quant));
  return steps;
}

// The window is waited for once its picture is on the screen. Nothing
// changes on quant's page while the retry waits, so the window's last
// present may come before frames that build nothing (its search field's
// caret blinking); the window still counts as presented through them (the
// frame hooks keep the mark until the next picture), where it once read as
// never presented and the script waited for it forever.
// quant's member list, spoilt by the parameter's fault.
class TeamsRetryRun : public RetryRun, public ::testing::WithParamInterface<test_support::Fault> {
 protected:
  test_support::FaultRule rule() const override {
    return {GetParam(), kSpoiltAnswers, 0, "/api/auth/role/" + std::to_string(fake_backend::kAccessQuant) + "/member",
            1000ms};
  }
};

TEST_P(TeamsRetryRun, TeamsAndPeopleSaysWhatIsMissingAndFillsItInOnceTheRetryLands) {
  const fs::path missing_picture = dir_ / "teams-retrying.png";
  const fs::path filled_picture = dir_ / "teams-filled.png";
  // quant's page while its members are missing: the line at the foot.
  const auto line_shown = [missing_picture,
                           shot = teams_shot(missing_picture, "live-program-teams-retrying.png")](ui_shell::App& app) {
    teams_window::TeamsWindow* w = open_teams(app);
    if (w == nullptr || w->pane().heading_text() != "quant" || w->pane().status_text().empty()) return false;
    if (!shot()) return false;
    std::fprintf(stderr, "[test] status line: %s; members shown: %zu\n", w->pane().status_text().c_str(),
                 w->pane().page_rows().size());
    seen_mark::mark_seen(missing_picture.parent_path());
    return true;
  };
  // Then the retried list lands: the line goes and the members come.
  const auto filled = [shot = teams_shot(filled_picture, "live-program-teams.png")](ui_shell::App& app) {
    teams_window::TeamsWindow* w = open_teams(app);
    if (w == nullptr || !w->pane().status_text().empty() || w->pane().page_rows().size() < 3) return false;
    std::string members;
    for (const access_pane::TeamPageRow& row : w->pane().page_rows())
      if (!row.team) members += (members.empty() ? "" : ", ") + row.name;
    if (!shot()) return false;
    std::fprintf(stderr, "[test] no status line; quant's members: %s\n", members.c_str());
    return true;
  };
  Step wait_line = teams_wait("quant's page with the status line", line_shown);
  Step wait_filled = teams_wait("quant's members and no status line", filled);
  std::vector<Step> steps = to_quants_page();
  steps.push_back(std::move(wait_line));
  steps.push_back(std::move(wait_filled));
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] status line: The members of quant could not be loaded \u2014 retrying\u2026; members shown: 0"
              "(.|\n)*\\[test\\] no status line; quant's members: L\u00e9a Moreau, Nadia Haddad, Piet de Vries");
  if (owner_) {
    EXPECT_GE(proxy_->spoilt(GetParam()), 1u);
    expect_teams_pictures(missing_picture, "live-program-teams-retrying.png", filled_picture, "live-program-teams.png");
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, TeamsRetryRun,
                         ::testing::Values(test_support::Fault::Cut, test_support::Fault::EntriesRetyped),
                         [](const ::testing::TestParamInfo<test_support::Fault>& info) {
                           return info.param == test_support::Fault::Cut ? "Cut" : "EntriesRetyped";
                         });

// Nadia Haddad's photo, its connection closed with no answer: the person
// shows initials while the user machine tries again, and her photo comes
// once the service answers (without a retry it never would: nothing asks
// for the people again in this run).
class PhotoRetryRun : public RetryRun {
 protected:
  static constexpr std::int64_t kNadia = 15;
  test_support::FaultRule rule() const override {
    return {test_support::Fault::Dropped, kSpoiltAnswers, 0, "/api/auth/user/id/" + std::to_string(kNadia) + "/avatar",
            1000ms};
  }
};

// quant's members as "name (photo|initials)", in the page's order; empty
// while the page shows fewer than its three.
std::string members_with_photos(teams_window::TeamsWindow& w) {
  std::string out;
  std::size_t n = 0;
  for (const access_pane::TeamPageRow& row : w.pane().page_rows()) {
    if (row.team) continue;
    out += (out.empty() ? "" : ", ") + row.name + (row.has_image ? " (photo)" : " (initials)");
    ++n;
  }
  return n >= 3 ? out : std::string();
}

TEST_F(PhotoRetryRun, APhotoThatFailedShowsInitialsAndArrivesOnceTheServiceAnswers) {
  const fs::path initials_picture = dir_ / "teams-initials.png";
  const fs::path filled_picture = dir_ / "teams-photos.png";
  // quant's page with Nadia's initials and the others' photos, then the
  // service answers well.
  const auto initials_shown = [initials_picture,
                               shot = teams_shot(initials_picture, "live-program-teams-photo-retrying.png")](ui_shell::App& app) {
    teams_window::TeamsWindow* w = open_teams(app);
    if (w == nullptr || w->pane().heading_text() != "quant") return false;
    const std::string members = members_with_photos(*w);
    if (members.find("(initials)") == std::string::npos || members.find("(photo)") == std::string::npos) return false;
    if (!shot()) return false;
    std::fprintf(stderr, "[test] quant's members: %s\n", members.c_str());
    seen_mark::mark_seen(initials_picture.parent_path());
    return true;
  };
  // Then the retried photo lands.
  const auto filled = [shot = teams_shot(filled_picture, "live-program-teams.png")](ui_shell::App& app) {
    teams_window::TeamsWindow* w = open_teams(app);
    if (w == nullptr) return false;
    const std::string members = members_with_photos(*w);
    if (members.empty() || members.find("(initials)") != std::string::npos) return false;
    if (!shot()) return false;
    std::fprintf(stderr, "[test] then: %s\n", members.c_str());
    return true;
  };
  Step wait_initials = teams_wait("quant's page with Nadia's initials", initials_shown);
  Step wait_photo = teams_wait("Nadia's photo", filled);
  std::vector<Step> steps = to_quants_page();
  steps.push_back(std::move(wait_initials));
  steps.push_back(std::move(wait_photo));
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] quant's members: L\u00e9a Moreau \\(photo\\), Nadia Haddad \\(initials\\), Piet de Vries "
              "\\(photo\\)(.|\n)*\\[test\\] then: L\u00e9a Moreau \\(photo\\), Nadia Haddad \\(photo\\), Piet de "
              "Vries \\(photo\\)");
  if (owner_) {
    EXPECT_GE(proxy_->spoilt(test_support::Fault::Dropped), 1u);
    expect_teams_pictures(initials_picture, "live-program-teams-photo-retrying.png", filled_picture,
                          "live-program-teams.png");
  }
}

// The user directory alone (the path itself, not a user's record or
// photo), spoilt by the parameter's fault: held past the client's time-out,
// or answered as a list none of whose entries reads.
class PeopleRetryRun : public RetryRun, public ::testing::WithParamInterface<test_support::Fault> {
 protected:
  test_support::FaultRule rule() const override {
    return {.fault = GetParam(), .first = kSpoiltAnswers, .path_prefix = "/api/auth/user", .hold = 1000ms,
            .whole_path = true};
  }
};

// The People switch at the head of the window's list, once it is laid out.
Step to_people_list() {
  Step people{[](ui_shell::App& app) {
                const ui_paint::Rect r = open_teams(app, false)->pane().segments.rect;
                return press_at({r.x + r.width * 3 / 4, r.y + r.height / 2});
              },
              true,
              announced("the Teams & people window listing the teams",
                        [](ui_shell::App& app) {
                          teams_window::TeamsWindow* w = open_teams(app, false);
                          return w != nullptr && w->pane().segments.rect.width > 0 && !w->pane().list_rows().empty();
                        }),
              60};
  people.target = into_teams;
  return people;
}

TEST_P(PeopleRetryRun, ThePeopleListShowsOnlyTheServicesPeopleAndSaysWhileTheyAreMissing) {
  const fs::path missing_picture = dir_ / "people-missing.png";
  const fs::path filled_picture = dir_ / "people-listed.png";
  // The People list while the directory is missing: nobody (the built-in
  // people are on no service), and the line says what is missing.
  const auto line_shown = [missing_picture,
                           shot = teams_shot(missing_picture, "live-program-teams-people-missing.png")](ui_shell::App& app) {
    teams_window::TeamsWindow* w = open_teams(app);
    if (w == nullptr || !w->pane().showing_people() || w->pane().status_text().empty()) return false;
    ClientApp& c = client(app);
    std::size_t hub_people = 0;
    if (c.hub_directory) hub_people = c.hub_directory->hold()->directory.people().size();
    if (!shot()) return false;
    std::fprintf(stderr, "[test] status line: %s; people listed: %s; directory %zu, hub %zu\n",
                 w->pane().status_text().c_str(), listed_names(*w).c_str(), c.people.directory.people().size(),
                 hub_people);
    seen_mark::mark_seen(missing_picture.parent_path());
    return true;
  };
  // Then the retried directory lands: the line goes and the service's
  // people are listed (the picture once their photos are in).
  const auto filled = [shot = teams_shot(filled_picture, "live-program-teams-people.png")](ui_shell::App& app) {
    teams_window::TeamsWindow* w = open_teams(app);
    if (w == nullptr || !w->pane().status_text().empty() || w->pane().list_rows().size() < 8) return false;
    for (const access_pane::TeamListRow& row : w->pane().list_rows())
      if (!row.has_image) return false;
    if (!shot()) return false;
    std::fprintf(stderr, "[test] no status line; people listed: %s\n", listed_names(*w).c_str());
    return true;
  };
  Step wait_line = teams_wait("the People list with the status line", line_shown);
  Step wait_filled = teams_wait("the service's people and no status line", filled);
  std::vector<Step> steps = to_quants_page();
  steps.pop_back();  // the list, not quant's page
  steps.push_back(to_people_list());
  steps.push_back(std::move(wait_line));
  steps.push_back(std::move(wait_filled));
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] status line: The people directory could not be loaded \u2014 retrying\u2026; people "
              "listed: none; directory 0, hub 0"
              "(.|\n)*\\[test\\] no status line; people listed: Ana Lind, Kenji Sato, L\u00e9a Moreau, Nadia "
              "Haddad, Piet de Vries, Ravi Nair, Sofia Rossi, Tomas Berg\n");
  if (owner_) {
    EXPECT_GE(proxy_->spoilt(GetParam()), 1u);
    expect_teams_pictures(missing_picture, "live-program-teams-people-missing.png", filled_picture,
                          "live-program-teams-people.png");
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, PeopleRetryRun,
                         ::testing::Values(test_support::Fault::Held, test_support::Fault::EntriesRetyped),
                         [](const ::testing::TestParamInfo<test_support::Fault>& info) {
                           return info.param == test_support::Fault::Held ? "Held" : "EntriesRetyped";
                         });

// The user directory and every team's member list held (their answers kept
// back past the client's time-out), until the window has shown it: while
// the listings are on their way the Teams list says "Loading teams…" with
// "New team…" in its place, unable to act (golden
// docs/live-program-teams-loading.png), and the People list "Loading
// people…" (golden docs/live-program-teams-people-loading.png), neither
// "No teams" nor "No people"; once the service answers they are listed.
class TeamsLoadingRun : public RetryRun {
 protected:
  static test_support::FaultRule held(std::string path) {
    return {.fault = test_support::Fault::Held, .first = kSpoiltAnswers, .path_prefix = std::move(path), .hold = 40000ms,
            .whole_path = true};
  }
  test_support::FaultRule rule() const override { return held("/api/auth/user"); }
  void SetUp() override {
    RetryRun::SetUp();
    if (IsSkipped() || !owner_) return;
    for (const std::int64_t team : {fake_backend::kAccessAdmins, fake_backend::kAccessResearch, fake_backend::kAccessQuant})
      proxy_->add_rule(held("/api/auth/role/" + std::to_string(team) + "/member"));
  }
};

TEST_F(TeamsLoadingRun, AListOnItsWaySaysItIsLoadingNotThatThereIsNone) {
  const fs::path teams_picture = dir_ / "teams-loading.png";
  const fs::path people_picture = dir_ / "people-loading.png";
  auto shot = std::make_shared<SteadyShot>();
  const auto foot = [](teams_window::TeamsWindow& w) {
    return w.pane().status_text().empty() ? std::string("nothing") : w.pane().status_text();
  };
  // The Teams list while nothing has landed, its picture once it holds still.
  const auto teams_loading = [=](ui_shell::App& app) {
    teams_window::TeamsWindow* w = open_teams(app);
    if (w == nullptr || w->pane().showing_people() || !w->pane().list_rows().empty()) return false;
    if (!shot->take("Teams & people", teams_picture, ui_paint_testing::docs_picture("live-program-teams-loading.png")))
      return false;
    const access_pane::TeamsButton& b = w->pane().new_team;
    std::fprintf(stderr, "[test] Teams: %s; New team\u2026 shown: %s, acts: %s; the foot says: %s\n",
                 w->pane().empty_list_text().c_str(), w->pane().new_team_shown() && b.rect.width > 0 ? "yes" : "no",
                 b.enabled ? "yes" : "no", foot(*w).c_str());
    return true;
  };
  // The People switch, once the Teams list has been seen.
  Step people{[](ui_shell::App& app) {
                const ui_paint::Rect r = open_teams(app, false)->pane().segments.rect;
                return press_at({r.x + r.width * 3 / 4, r.y + r.height / 2});
              },
              true, announced("the Teams list loading", teams_loading), 30};
  people.target = into_teams;
  auto people_shot = std::make_shared<SteadyShot>();
  const auto people_loading = [=](ui_shell::App& app) {
    teams_window::TeamsWindow* w = open_teams(app);
    if (w == nullptr || !w->pane().showing_people() || !w->pane().list_rows().empty()) return false;
    if (!people_shot->take("Teams & people", people_picture,
                           ui_paint_testing::docs_picture("live-program-teams-people-loading.png")))
      return false;
    std::fprintf(stderr, "[test] People: %s; the foot says: %s\n", w->pane().empty_list_text().c_str(),
                 foot(*w).c_str());
    seen_mark::mark_seen(people_picture.parent_path());
    return true;
  };
  // Then the held lists are answered (after the client's time-out they are
  // asked again): the people listed, the teams known.
  const auto filled = [](ui_shell::App& app) {
    teams_window::TeamsWindow* w = open_teams(app);
    if (w == nullptr || w->pane().list_rows().size() < 8 || w->pane().teams().size() < 3) return false;
    std::string teams;
    for (const access_pane::Team& t : w->pane().teams()) teams += (teams.empty() ? "" : ", ") + t.name;
    std::fprintf(stderr, "[test] then: people listed: %s; teams: %s\n", listed_names(*w).c_str(), teams.c_str());
    return true;
  };
  std::vector<Step> steps = teams_steps::to_teams_window();
  steps.push_back(std::move(people));
  steps.push_back(teams_wait("the People list loading", people_loading));
  steps.push_back(teams_wait("the service's people and teams", filled));
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] Teams: Loading teams\u2026; New team\u2026 shown: yes, acts: no; the foot says: nothing\n"
              "(.|\n)*\\[test\\] People: Loading people\u2026; the foot says: nothing\n"
              "(.|\n)*\\[test\\] then: people listed: Ana Lind, Kenji Sato, L\u00e9a Moreau, Nadia Haddad, Piet de "
              "Vries, Ravi Nair, Sofia Rossi, Tomas Berg; teams: Admins, quant, research\n");
  if (owner_) {
    EXPECT_GE(proxy_->spoilt(test_support::Fault::Held), 4u);
    expect_teams_pictures(teams_picture, "live-program-teams-loading.png", people_picture,
                          "live-program-teams-people-loading.png");
  }
}

// Every team's member and access lists cut, and the directory held, at
// once: the window's line names each of them, so it runs over more than one
// line; it is wrapped to the window, its end on the screen, and every team
// says its count is not known yet (golden
// docs/live-program-teams-missing-wrapped.png). Once the service answers
// the line goes and the counts come.
class TeamsManyMissingRun : public RetryRun {
 protected:
  static test_support::FaultRule cut_role(std::int64_t role) {
    return {test_support::Fault::Cut, kSpoiltAnswers, 0, "/api/auth/role/" + std::to_string(role) + "/", 1000ms};
  }
  test_support::FaultRule rule() const override { return cut_role(fake_backend::kAccessAdmins); }
  void SetUp() override {
    RetryRun::SetUp();
    if (IsSkipped() || !owner_) return;
    proxy_->add_rule(cut_role(fake_backend::kAccessResearch));
    proxy_->add_rule(cut_role(fake_backend::kAccessQuant));
    proxy_->add_rule({.fault = test_support::Fault::Held, .first = kSpoiltAnswers, .path_prefix = "/api/auth/user",
                      .hold = 1000ms, .whole_path = true});
  }
};

TEST_F(TeamsManyMissingRun, TheLineIsWrappedToTheWindowAndTheCountsAreNotKnownYet) {
  const fs::path missing_picture = dir_ / "teams-many-missing.png";
  const fs::path filled_picture = dir_ / "teams-filled.png";
  // quant's page once the line names the directory too, which fails last
  // (every list's first answer is cut at once, the directory's is held).
  const auto wrapped = [missing_picture,
                        shot = teams_shot(missing_picture, "live-program-teams-missing-wrapped.png")](ui_shell::App& app) {
    teams_window::TeamsWindow* w = open_teams(app);
    if (w == nullptr || w->pane().heading_text() != "quant") return false;
    const std::string text = w->pane().status_text();
    if (text.find("the people directory") == std::string::npos ||
        text.find("the members of research") == std::string::npos)
      return false;
    const std::vector<std::string> lines = w->pane().status_lines();
    std::string joined;
    for (const std::string& l : lines) joined += (joined.empty() ? "" : " ") + l;
    const access_pane::TeamsPane& pane = w->pane();
    const float band = pane.status_rect().height;
    const float needed = float(lines.size()) * pane.metrics().text.small_line + 2 * pane.metrics().gap();
    std::string counts;
    for (const access_pane::TeamListRow& row : pane.list_rows()) counts += (counts.empty() ? "" : "; ") + row.second;
    if (!shot()) return false;
    std::fprintf(stderr, "[test] %zu lines, whole: %s, band holds them: %s, last: %s\n", lines.size(),
                 joined == text ? "yes" : "no", band >= needed ? "yes" : "no",
                 lines.empty() ? "" : lines.back().c_str());
    std::fprintf(stderr, "[test] teams: %s; page: %s\n", counts.c_str(), pane.summary_text().c_str());
    seen_mark::mark_seen(missing_picture.parent_path());
    return true;
  };
  // The members by name with their photos: the directory came too.
  const auto filled = [shot = teams_shot(filled_picture, "live-program-teams.png")](ui_shell::App& app) {
    teams_window::TeamsWindow* w = open_teams(app);
    if (w == nullptr || !w->pane().status_text().empty()) return false;
    const std::string members = members_with_photos(*w);
    if (members.empty() || members.find("(initials)") != std::string::npos) return false;
    std::string counts;
    for (const access_pane::TeamListRow& row : w->pane().list_rows())
      counts += (counts.empty() ? "" : "; ") + row.second;
    if (!shot()) return false;
    std::fprintf(stderr, "[test] no status line; teams: %s\n", counts.c_str());
    return true;
  };
  Step wait_wrapped = teams_wait("quant's page with the whole line", wrapped);
  Step wait_filled = teams_wait("quant's members and no status line", filled);
  std::vector<Step> steps = to_quants_page();
  steps.push_back(std::move(wait_wrapped));
  steps.push_back(std::move(wait_filled));
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] [2-9] lines, whole: yes, band holds them: yes, last: [^\n]*loaded \u2014 retrying\u2026\n"
              "\\[test\\] teams: members not known yet \u00b7 administrators; members not known yet; members not known "
              "yet; page: Team \u00b7 members not known yet \u00b7 you manage this team\n"
              "(.|\n)*\\[test\\] no status line; teams: 1 member \u00b7 administrators; 3 members; 4 members\n");
  if (owner_) {
    EXPECT_GE(proxy_->spoilt(test_support::Fault::Cut), 6u);
    EXPECT_GE(proxy_->spoilt(test_support::Fault::Held), 1u);
    expect_teams_pictures(missing_picture, "live-program-teams-missing-wrapped.png", filled_picture,
                          "live-program-teams.png");
  }
}

// The schedule listing, answered as a list none of whose entries reads.
class WireRetryRun : public RetryRun {
 protected:
  test_support::FaultRule rule() const override {
    return {test_support::Fault::EntriesRetyped, kSpoiltAnswers, 0, "/api/mcp/scheduled", 1000ms};
  }
};

// The Studio's body once the deck rests on it.
studio::Studio* studio_body(ui_shell::App& app) {
  ClientRoot* root = client_root(app.roots[0]);
  if (root == nullptr || !root->deck || !deck_rests_on_studio(app)) return nullptr;
  return dynamic_cast<studio::Studio*>(root->deck->deck().slide(root->deck->studio()));
}

// The Wire section once it is current, with its live slot.
studio::WireSection* wire_section(ui_shell::App& app) {
  studio::Studio* body = studio_body(app);
  if (body == nullptr || body->section() != studio::StudioSection::Wire || !body->wire().slot() ||
      body->wire().slot()->arm().live() == nullptr)
    return nullptr;
  return &body->wire();
}

// How many listings in a row failed or read only in part.
std::uint32_t listing_failures(studio::WireSection& wire) {
  return wire.slot()->arm().live()->machine().listing_retry.failures();
}

// What the Wire section's list side says: its banner (or "none"), the
// notices at the detail side's top, the rows listed, and whether the list
// may say it is empty (a listing landed).
std::string wire_says(studio::WireSection& wire) {
  const wire_pane::WirePane& pane = wire.pane;
  return fmt::format("banner: {}; notices: {}; rows: {}; a listing landed: {}",
                     pane.banner ? pane.banner->text : std::string("none"), pane.notices.size(), pane.rows.size(),
                     pane.has_listing ? "yes" : "no");
}

// The Studio by its rail entry, then its Wire tab.
std::vector<Step> to_the_wire() {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return press_at({42, 531}); }, true, announced("the dashboards on the ring", {})});
  steps.push_back({[](ui_shell::App&) { return press_at({567, 24}); }, true,
                   announced("the Studio at rest", [](ui_shell::App& app) { return studio_body(app) != nullptr; })});
  return steps;
}

// Every listing fails: after three failed tries in a row the section says
// once, in the user's words, that the schedules could not be loaded and are
// retried (golden docs/live-program-studio-wire-retrying.png), with no
// notice stacked per try and without claiming the list is empty; once the
// retried listing reads, the banner is gone and the schedules are listed
// (golden docs/live-program-studio-wire.png).
TEST_F(WireRetryRun, TheWireSaysOnceThatTheSchedulesAreMissingAndListsThemOnceTheRetryLands) {
  const fs::path dir = dir_;
  const fs::path missing_picture = dir_ / "wire-retrying.png";
  const auto third_failure = [](ui_shell::App& app) {
    studio::WireSection* wire = wire_section(app);
    return wire != nullptr && listing_failures(*wire) >= 3;
  };
  // After a further while of frames drawn, the window as the screen shows
  // it at rest.
  auto shot = std::make_shared<SteadyShot>();
  const auto retrying = [dir, missing_picture, shot](ui_shell::App& app) {
    studio::WireSection* wire = wire_section(app);
    if (wire == nullptr ||
        !shot->take(kMainWindowPattern, missing_picture,
                    ui_paint_testing::docs_picture("live-program-studio-wire-retrying.png")))
      return false;
    std::fprintf(stderr, "[test] after %u failed listings: %s\n", listing_failures(*wire), wire_says(*wire).c_str());
    seen_mark::mark_seen(dir);
    return true;
  };
  const auto listed = [](ui_shell::App& app) {
    studio::WireSection* wire = wire_section(app);
    if (wire == nullptr || wire->pane.rows.empty() || wire->pane.banner) return false;
    std::fprintf(stderr, "[test] then: %s\n", wire_says(*wire).c_str());
    return true;
  };
  std::vector<Step> steps = to_the_wire();
  steps.push_back({nullptr, true, announced("three failed listings", third_failure), 30});
  steps.push_back({nullptr, true, announced("the Wire section while the listing is retried", retrying), 30});
  steps.push_back({nullptr, true, announced("the retried listing's schedules", listed), 30});
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] after [3-9] failed listings: banner: The schedules could not be loaded \u2014 "
              "retrying\u2026; notices: 0; rows: 0; a listing landed: no"
              "(.|\n)*\\[test\\] then: banner: none; notices: 0; rows: 4; a listing landed: yes");
  if (owner_) {
    EXPECT_GE(proxy_->spoilt(test_support::Fault::EntriesRetyped), 3u);
    program_run::expect_capture(missing_picture.string(),
                                ui_paint_testing::docs_picture("live-program-studio-wire-retrying.png"));
    program_run::expect_capture((dir_ / "ring@1.00.png").string(),
                                ui_paint_testing::docs_picture("live-program-studio-wire.png"));
  }
}

// The schedule listing with the ids of its first two rows lost (the
// back-end writes them under another name until the section has said so):
// the rows that read are listed at once, the section says how many could
// not be read and asks again, and the listing that reads whole lists all
// four and ends the banner.
class WirePartRetryRun : public seen_mark::ProxiedRun {
 protected:
  WirePartRetryRun()
      : ProxiedRun("TAVRIN_WIRE_PART_DIR", "wire-part-run", "TAVRIN_WIRE_PART_REST", "TAVRIN_WIRE_PART_CHAT") {}
  void SetUp() override {
    RunFolder::SetUp();
    if (IsSkipped() || !owner_) return;
    serve("tok-wire-part");
    spoil_answers("GET", "/api/mcp/scheduled", [this](const fake_backend::Recorded&, fake_backend::Route route) {
      if (!nameless_) return route;
      ++nameless_answers_;
      // The first two entries' ids under a name the client does not read.
      std::size_t at = 0;
      for (int i = 0; i < 2; ++i) {
        at = route.body.find("\"scheduleId\":", at);
        if (at == std::string::npos) break;
        route.body.replace(at, 12, "\"scheduleRef\"");
      }
      return route;
    });
    proxy_and_hand_over([this] { nameless_ = false; });
  }
  std::atomic<bool> nameless_{true};
  std::atomic<std::size_t> nameless_answers_{0};
};

TEST_F(WirePartRetryRun, RowsThatLostTheirIdsAreSaidMissingAndTheListingIsAskedAgainUntilItReadsWhole) {
  const fs::path dir = dir_;
  const auto part_listed = [dir](ui_shell::App& app) {
    studio::WireSection* wire = wire_section(app);
    if (wire == nullptr || !wire->pane.has_listing) return false;
    std::fprintf(stderr, "[test] the first listing: %s\n", wire_says(*wire).c_str());
    seen_mark::mark_seen(dir);
    return true;
  };
  const auto listed = [](ui_shell::App& app) {
    studio::WireSection* wire = wire_section(app);
    if (wire == nullptr || wire->pane.rows.size() < 4 || wire->pane.banner) return false;
    std::fprintf(stderr, "[test] then: %s\n", wire_says(*wire).c_str());
    return true;
  };
  std::vector<Step> steps = to_the_wire();
  steps.push_back({nullptr, true, announced("the first listing in the Wire section", part_listed), 30});
  steps.push_back({nullptr, true, announced("the listing read whole", listed), 30});
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] the first listing: banner: 2 schedules could not be read \u2014 retrying\u2026; notices: "
              "0; rows: 2; a listing landed: yes"
              "(.|\n)*\\[test\\] then: banner: none; notices: 0; rows: 4; a listing landed: yes");
  if (owner_) {
    EXPECT_GE(nameless_answers_.load(), 1u);
  }
}

// The Hub while the service cannot give a single channel's history (every
// page's answer cut): driven as a user drives it (the Hub on the rail), the
// band under the header names each conversation as the rail does, never by
// its channel id, and says its whole sentence, what went wrong at its end,
// on as many lines as it takes (golden docs/live-program-hub-retrying.png).
class HubRetryRun : public RetryRun {
 protected:
  test_support::FaultRule rule() const override {
    return {test_support::Fault::Cut, kSpoiltAnswers, 0, "/api/channel/", 1000ms};
  }
};

TEST_F(HubRetryRun, TheHubsBandNamesTheChannelsAsTheRailDoesAndSaysItsSentenceWhole) {
  // The band once every followed channel's page has failed at least once
  // and the slide rests: its lines as drawn, then what they say.
  const auto band_shown = [](ui_shell::App& app) {
    hub_slot::HubWindow* hub = scripted_client::hub_window(app);
    if (!scripted_client::deck_rests_on_hub(app) || hub == nullptr) return false;
    const hub::HubPane& pane = hub->slot().pane();
    const std::vector<std::string> lines = pane.missing_lines();
    if (lines.empty() || pane.missing().size() < 3) return false;
    std::string joined;
    for (const std::string& l : lines) joined += (joined.empty() ? "" : " ") + l;
    std::fprintf(stderr, "[test] band of %zu line(s): %s\n", lines.size(), joined.c_str());
    std::fprintf(stderr, "[test] whole: %s; channel ids: %s\n", joined == pane.missing_text() ? "yes" : "no",
                 joined.find("ch-") != std::string::npos ? "shown" : "none");
    return true;
  };
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return press_at(kHub); }, true,
                   announced("the dashboards on the ring", {})});
  steps.push_back({nullptr, true, announced("the Hub at rest with its band", band_shown), 60});
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] band of [0-9]+ line\\(s\\): The history of [^\n]*"
              "could not be loaded \u2014 retrying\u2026\n"
              "\\[test\\] whole: yes; channel ids: none");
  if (owner_) {
    EXPECT_GE(proxy_->spoilt(test_support::Fault::Cut), 3u);
    program_run::expect_capture((dir_ / "ring@1.00.png").string(),
                                ui_paint_testing::docs_picture("live-program-hub-retrying.png"));
  }
}

// Every dashboard payload's connection closed with no answer (or, in
// PayloadCutRun, answered 2xx with its body cut short), until the child has
// seen the tiles that stand in.
class PayloadRetryRun : public RetryRun {
 protected:
  virtual test_support::Fault fault() const { return test_support::Fault::Dropped; }
  test_support::FaultRule rule() const override { return {fault(), kSpoiltAnswers, 0, "/api/asset-payload", 1000ms}; }
  // The first run's dashboards each stand as a tile that says it retries,
  // and each fills its tile's place once its payload lands; the child's log
  // says `failed` for each spoilt answer.
  void each_tile_fills_its_place(const std::string& failed);
};

class PayloadCutRun : public PayloadRetryRun {
 protected:
  test_support::Fault fault() const override { return test_support::Fault::Cut; }
};

// The main window's dashboards in the viewer's order, each "name" or
// "name (retrying)" while a tile stands in for it; empty until three are on
// the cylinder.
std::vector<std::string> dashboards_shown(ui_shell::App& app) {
  RootDashboards* d = main_dashboards(app);
  document_host::PersistHost& host = *client(app, "test").host;
  if (d == nullptr || d->viewer().dashboards.size() < 3) return {};
  std::vector<std::string> out;
  for (const dashboard::DashboardEntry& e : d->viewer().dashboards) {
    const auto tile = host.placeholders().find(e.id);
    const bool retrying = tile != host.placeholders().end() && host.retrying_opens().contains(tile->second);
    const bool loaded = host.docs().contains(e.id) && e.content && !e.content->panel_ids().empty();
    out.push_back(e.name + (retrying ? " (retrying)" : loaded ? "" : " (neither)"));
  }
  return out;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

bool all_retrying(const std::vector<std::string>& shown) {
  return !shown.empty() &&
         std::all_of(shown.begin(), shown.end(), [](const std::string& s) { return s.ends_with(" (retrying)"); });
}

void PayloadRetryRun::each_tile_fills_its_place(const std::string& failed) {
  const fs::path dir = dir_;
  auto tiles = std::make_shared<std::vector<std::string>>();
  const auto retrying = [dir, tiles](ui_shell::App& app) {
    const std::vector<std::string> shown = dashboards_shown(app);
    if (!all_retrying(shown)) return false;
    *tiles = shown;
    std::fprintf(stderr, "[test] on the cylinder: %s\n", joined(shown).c_str());
    seen_mark::mark_seen(dir);
    return true;
  };
  const auto filled = [tiles](ui_shell::App& app) {
    const std::vector<std::string> shown = dashboards_shown(app);
    if (shown.empty() || std::any_of(shown.begin(), shown.end(), [](const std::string& s) {
          return s.find(" (") != std::string::npos;
        }))
      return false;
    bool in_place = shown.size() == tiles->size();
    for (std::size_t i = 0; in_place && i < shown.size(); ++i) in_place = (*tiles)[i] == shown[i] + " (retrying)";
    std::fprintf(stderr, "[test] then: %s; each in its tile's place: %s\n", joined(shown).c_str(),
                 in_place ? "yes" : "no");
    return true;
  };
  std::vector<Step> steps;
  steps.push_back({nullptr, true, announced("a tile for each dashboard", retrying), 1});
  steps.push_back({nullptr, true, announced("the dashboards in their tiles' places", filled), 1});
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              failed +
                  "(.|\n)*\\[test\\] on the cylinder: [A-Za-z ]+ \\(retrying\\), [A-Za-z ]+ "
                  "\\(retrying\\), [A-Za-z ]+ \\(retrying\\)\n(.|\n)*\\[persist\\] asking for '[A-Za-z ]+' again"
                  "(.|\n)*\\[test\\] then: [A-Za-z ]+, [A-Za-z ]+, [A-Za-z ]+; each in its tile's place: yes");
  if (owner_) {
    EXPECT_GE(proxy_->spoilt(fault()), 3u);
  }
}

TEST_F(PayloadRetryRun, EachDashboardStandsAsATileNamedByItAndFillsItsPlaceOnceItsPayloadLands) {
  each_tile_fills_its_place("load: payload fetch");
}

// An answer cut short is a passing cause as a dropped one is: the tiles
// that stand in are retried, never left as placeholders of unreadable
// dashboards.
TEST_F(PayloadCutRun, EachDashboardWhosePayloadCameCutStandsAsATileAndFillsItsPlaceOnceItLandsWhole) {
  each_tile_fills_its_place("2xx payload body did not parse");
}

// The same start, the service never answering a payload: the front tile,
// opened flat by a click as a user opens it, says which dashboard it stands
// for and that it is retried.
TEST_F(PayloadRetryRun, TheTilesSayWhichDashboardTheyStandForAndThatItIsRetried) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return press_at({840, 390}); }, true,
                   announced("a tile for each dashboard", [](ui_shell::App& app) {
                     const std::vector<std::string> shown = dashboards_shown(app);
                     if (!all_retrying(shown)) return false;
                     std::vector<std::string> sorted = shown;
                     std::sort(sorted.begin(), sorted.end());
                     std::fprintf(stderr, "[test] on the cylinder: %s\n", joined(sorted).c_str());
                     return true;
                   }),
                   1});
  steps.push_back({nullptr, true, announced("the front tile open flat", [](ui_shell::App& app) {
                     const dashboard::Viewer& v = main_dashboards(app)->viewer();
                     if (!v.flat_focus() || !v.selected) return false;
                     std::fprintf(stderr, "[test] open flat: %s\n", v.dashboards[*v.selected].name.c_str());
                     return true;
                   }),
                   30});
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] on the cylinder: FX Desk \\(retrying\\), Flow Monitor \\(retrying\\), Risk Overview "
              "\\(retrying\\)\n(.|\n)*\\[test\\] open flat: Risk Overview\n");
  if (owner_) {
    program_run::expect_capture((dir_ / "ring@1.00.png").string(),
                                ui_paint_testing::docs_picture("dashboard-payload-retrying.png"));
  }
}

// The same start, and the user opens a dashboard whose tile retries from
// the Dashboards window (B, its row, Open or Enter there): the one tile
// standing for it comes forward, open flat, and is asked for at once; its
// payload fills that tile in its place. Nothing makes a second copy of it,
// nor a question about it.
class PayloadOpenRun : public PayloadRetryRun {
 protected:
  bool tells_when_healed() const override { return true; }
};

// Risk Overview's id while a tile stands in for it ("" otherwise).
std::string risk_id(ui_shell::App& app) {
  for (const auto& [id, open] : client(app, "test").host->retrying_opens())
    if (open.name == "Risk Overview") return id;
  return {};
}

// The dashboard open flat in the main window as dashboards_shown names it
// ("nothing" for none).
std::string open_flat(ui_shell::App& app) {
  const dashboard::Viewer& v = main_dashboards(app)->viewer();
  const std::vector<std::string> shown = dashboards_shown(app);
  if (!v.flat_focus() || !v.selected || *v.selected >= shown.size()) return "nothing";
  return shown[*v.selected];
}

// The question on the main window ("none" for none).
std::string question(ui_shell::App& app) {
  ClientRoot* root = client_root(app.roots[0]);
  if (root == nullptr || !root->prompt.open || !root->prompt.spec) return "none";
  return root->prompt.spec->title;
}

// The last step: once no tile stands in for a dashboard (and no zoom onto
// one is on its way), the main window's dashboards in name order, what is
// open flat and the question asked, on standard error.
Step every_dashboard_filled() {
  return {nullptr, true, announced("every dashboard in its tile's place", [](ui_shell::App& app) {
            const std::vector<std::string> shown = dashboards_shown(app);
            if (shown.empty() || std::any_of(shown.begin(), shown.end(), [](const std::string& s) {
                  return s.find(" (") != std::string::npos;
                }))
              return false;
            // A zoom on its way ends first: on a slow machine the payload
            // lands while the tile still comes forward, and the dashboard
            // is open flat only once the zoom is over.
            const dashboard::Viewer& v = main_dashboards(app)->viewer();
            if (v.selected && v.open_requested && !v.flat_focus()) return false;
            std::vector<std::string> sorted = shown;
            std::sort(sorted.begin(), sorted.end());
            std::fprintf(stderr, "[test] then: %s; open flat: %s; question: %s\n", joined(sorted).c_str(),
                         open_flat(app).c_str(), question(app).c_str());
            return true;
          }),
          1};
}

// What the runs' log says when Risk Overview's tile came forward and was
// asked for at once, and when it then filled its tile, each dashboard
// once.
const std::string kAskedAtOnce =
    "\\[persist\\] 'Risk Overview' opened while it is retried -- its tile comes forward and it is asked for again "
    "now\n";
const std::string kFilledOnce =
    "\\[test\\] then: FX Desk, Flow Monitor, Risk Overview; open flat: Risk Overview; question: none\n";

// B with the tiles on the cylinder, then Risk Overview's row in the
// Dashboards window; the last step waits for the row selected, and `ready`
// before the B.
std::vector<Step> to_risk_row(std::function<bool(ui_shell::App&)> ready) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return std::vector<ShellInputEvent>{key("b", true), key("b", false)}; }, true,
                   std::move(ready), 1});
  Step row{[](ui_shell::App& app) { return browser_steps::click_row(app, "Risk Overview"); }, true,
           announced("the Dashboards window listing the dashboards",
                     [](ui_shell::App& app) { return browser_steps::lists(app, 3); }),
           30};
  row.target = browser_steps::window;
  steps.push_back(std::move(row));
  steps.push_back({nullptr, true, announced("Risk Overview selected in the Dashboards window", [](ui_shell::App& app) {
                     return browser_steps::selected_name(app) == "Risk Overview";
                   }),
                   10});
  return steps;
}

// Whether Risk Overview's tile waits for its next try at least `ms` away.
bool risk_retry_at_least(ui_shell::App& app, std::int64_t ms) {
  document_host::PersistHost& host = *client(app, "test").host;
  const std::optional<std::int64_t> due = host.open_retry_due(risk_id(app));
  return due && *due - std::int64_t(host.clock_ms()) >= ms;
}

// The service answers again while Risk Overview's tile waits for its next
// try (far enough away that the user's Open comes first): Open in the
// Dashboards window brings that tile forward and its payload fills it,
// where a second copy of it used to open beside the tile. The service
// fails until the row is selected: a busy machine's steps to it may take
// longer than the wait, and a try that falls among them fails and waits
// longer (the service answering at once would fill the tile before the
// Open).
TEST_F(PayloadOpenRun, OpenOnADashboardWhoseTileWaitsForItsNextTryFillsThatTileAndMakesNoSecond) {
  const fs::path dir = dir_;
  std::vector<Step> steps;
  for (Step& step : to_risk_row(announced("Risk Overview's tile, its next try some seconds away", [](ui_shell::App& app) {
         return all_retrying(dashboards_shown(app)) && risk_retry_at_least(app, 8000);
       })))
    steps.push_back(std::move(step));
  steps.push_back({nullptr, true, announced("Risk Overview's next try still some seconds away", [dir](ui_shell::App& app) {
                     if (!risk_retry_at_least(app, 5000)) return false;
                     seen_mark::mark_seen(dir);
                     return true;
                   }), 1});
  Step open{[](ui_shell::App& app) {
              document_host::PersistHost& host = *client(app, "test").host;
              std::fprintf(stderr, "[test] Open on Risk Overview, its tile waiting for its next try: %s\n",
                           host.open_retry_due(risk_id(app)) ? "yes" : "no");
              return browser_steps::click_footer(app, browser_steps::kOpen, "Open");
            },
            true, announced("the service answering again", [dir](ui_shell::App&) { return seen_mark::healed(dir); }),
            1};
  open.target = browser_steps::window;
  steps.push_back(std::move(open));
  steps.push_back(every_dashboard_filled());
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] Open on Risk Overview, its tile waiting for its next try: yes\n(.|\n)*" + kAskedAtOnce +
                  "(.|\n)*" + kFilledOnce);
}

// Enter in the Dashboards window while the service still drops every
// payload: Risk Overview's tile comes forward open flat (the question
// "Could not open" used to come instead, and a second copy once the
// service answered), and once the service answers it fills that tile.
TEST_F(PayloadOpenRun, EnterOnADashboardWhoseTileRetriesShowsThatTileOpenFlatUntilItFills) {
  const fs::path dir = dir_;
  std::vector<Step> steps = to_risk_row(announced("a tile for each dashboard", [](ui_shell::App& app) {
    return all_retrying(dashboards_shown(app));
  }));
  Step enter{[](ui_shell::App&) { return scripted_client::named_key(window_loop::key::kEnter); }, true, {}, 1};
  enter.target = browser_steps::window;
  steps.push_back(std::move(enter));
  // What Enter did: a dashboard open flat, or a question.
  steps.push_back({nullptr, true, announced("what Enter did", [dir](ui_shell::App& app) {
                     const std::string flat = open_flat(app), asked = question(app);
                     if (flat == "nothing" && asked == "none") return false;
                     const dashboard::Viewer& v = main_dashboards(app)->viewer();
                     const auto copies = std::count_if(v.dashboards.begin(), v.dashboards.end(),
                                                       [](const dashboard::DashboardEntry& e) {
                                                         return e.name == "Risk Overview";
                                                       });
                     const dashboard::Browser& b = browser_steps::browser(app);
                     const auto row = std::find_if(b.rows().begin(), b.rows().end(), [](const dashboard::BrowserRow& r) {
                       return r.name == "Risk Overview";
                     });
                     std::fprintf(stderr, "[test] after Enter: %s open flat; question: %s; Risk Overview shown %d "
                                  "time(s); marked open in the list: %s\n", flat.c_str(), asked.c_str(), int(copies),
                                  row != b.rows().end() && row->open ? "yes" : "no");
                     seen_mark::mark_seen(dir);
                     return true;
                   }),
                   1});
  steps.push_back(every_dashboard_filled());
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              kAskedAtOnce +
                  "(.|\n)*\\[test\\] after Enter: Risk Overview \\(retrying\\) open flat; question: none; Risk "
                  "Overview shown 1 time\\(s\\); marked open in the list: yes\n(.|\n)*" +
                  kFilledOnce);
  if (owner_) {
    EXPECT_GE(proxy_->spoilt(test_support::Fault::Dropped), 4u);
  }
}

}  // namespace
}  // namespace tavrin_client::retry_run_test
