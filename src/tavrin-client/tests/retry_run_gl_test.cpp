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
//  - Teams & people again, with one member's photo answered by a closed
//    connection until the window has shown her initials (golden
//    docs/live-program-teams-photo-retrying.png): her photo arrives by the
//    user machine's retry.
//  - The Studio's Wire section (the Studio on the rail, its Wire tab), with
//    the schedule listing answered as a list none of whose entries reads:
//    it says the schedules could not be refreshed and are retried, and once
//    the retried listing arrives shows the service's schedules.
//  - The Hub (on the rail), with every channel history's answer cut: its
//    band names the conversations as the rail does and says its whole
//    sentence (golden docs/live-program-hub-retrying.png).
//  - The dashboards of the first run, with every payload's answer dropped:
//    each stands on the cylinder as a tile named by its dashboard that says
//    it is retrying (golden docs/dashboard-payload-retrying.png), and once
//    the service answers each fills in its tile's place.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "access_world.hpp"
#include "auth/credential.hpp"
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

namespace tavrin_client::retry_run_test {
namespace {

using namespace scripted_client;
using served_run::announced;
using namespace std::chrono_literals;
using ui_shell::ShellInputEvent;
using K = ShellInputEvent::Kind;


// Where a 1600 x 900 main window puts Settings and the Hub on the rail, and
// quant's row in the Teams & people window.
struct Point {
  float x, y;
};
constexpr Point kSettings{42, 799}, kHub{42, 461}, kQuantRow{68, 175};

// The spoilt list fails (the machine tries again after about 1, 2, 4, 8,
// 16 s and then every 30 s) until the child has seen the window say so and
// says so with a file in the run's folder: then the service answers well,
// and the next try fills the list in.
constexpr std::size_t kSpoiltAnswers = 1000;

std::vector<ShellInputEvent> press_at(Point at) {
  return {pointer(K::PointerMoved, at.x, at.y), pointer(K::PointerDown, at.x, at.y), pointer(K::PointerUp, at.x, at.y)};
}

// The X server's picture of the window titled `title`, cut from the screen.
bool shoot_window(const std::string& title, const fs::path& path) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr) return false;
  const user_run::ToolRun found = user_run::run_tool(display, {"xdotool", "search", "--name", "^" + title + "$"});
  std::istringstream ids(found.out);
  std::string id;
  if (!(ids >> id)) return false;
  const user_run::ToolRun geometry = user_run::run_tool(display, {"xdotool", "getwindowgeometry", "--shell", id});
  std::map<std::string, int> g;
  std::istringstream lines(geometry.out);
  for (std::string line; std::getline(lines, line);)
    if (const auto eq = line.find('='); eq != std::string::npos) g[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
  const std::optional<user_run::Shot> screen = user_run::capture(display);
  if (!screen || g["WIDTH"] <= 0 || g["HEIGHT"] <= 0) return false;
  const std::uint32_t w = std::uint32_t(g["WIDTH"]), h = std::uint32_t(g["HEIGHT"]);
  if (g["X"] < 0 || g["Y"] < 0 || g["X"] + w > screen->width || g["Y"] + h > screen->height) return false;
  std::vector<std::uint8_t> cut(std::size_t(w) * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    std::copy_n(&screen->rgba[(std::size_t(g["Y"] + y) * screen->width + std::size_t(g["X"])) * 4], std::size_t(w) * 4,
                &cut[std::size_t(y) * w * 4]);
  return gpu_testing::write_png(path.string(), cut, w, h);
}

// The Teams & people window once shown (`presented`: once its last picture
// is on the screen).
teams_window::TeamsWindow* open_teams(ui_shell::App& app, bool presented = true) {
  TeamsHost* host = teams_host(app);
  if (host == nullptr || !app.teams || !app.teams->visible || (presented && !app.teams->presented)) return nullptr;
  return host->window().is_open() ? &host->window() : nullptr;
}

class RetryRun : public seen_mark::ProxiedRun {
 protected:
  RetryRun() : ProxiedRun("TAVRIN_RETRY_RUN_DIR", "retry-run", "TAVRIN_RETRY_RUN_REST", "TAVRIN_RETRY_RUN_CHAT") {}
  // The answers the proxy spoils until the window has said so.
  virtual test_support::FaultRule rule() const = 0;
  void SetUp() override {
    RunFolder::SetUp();
    if (IsSkipped() || !owner_) return;
    // The parent serves the worlds and the proxy for the child.
    serve("tok-retry-run");
    proxy_and_hand_over();
    proxy_->add_rule(rule());
  }
};

ui_shell::WindowId into_teams(ui_shell::App& app) { return app.teams->window_id; }

// Settings on the rail, "Teams & people…" in the settings dialog, quant's
// row in the window: the steps to quant's page. The click on quant is sent
// once the window lists the teams, presented or not: a window that opens
// while nothing in it moves may wait for a first present until it draws
// again, and the click draws it.
std::vector<Step> to_quants_page() {
  const auto settings_open = [](ui_shell::App& app) {
    ClientRoot* root = client_root(app.roots[0]);
    return root != nullptr && root->modal.settings.open && root->modal.settings.teams_button.rect.width > 0;
  };
  const auto press_teams_button = [](ui_shell::App& app) {
    const ui_paint::Rect r = client_root(app.roots[0])->modal.settings.teams_button.rect;
    return press_at({r.x + r.width / 2, r.y + r.height / 2});
  };
  const auto teams_listed = [](ui_shell::App& app) {
    teams_window::TeamsWindow* w = open_teams(app, false);
    return w != nullptr && w->pane().list_rows().size() >= 3;
  };
  Step quant{[](ui_shell::App&) { return press_at(kQuantRow); }, true,
             announced("the Teams & people window listing the teams", teams_listed), 60};
  quant.target = into_teams;
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return press_at(kSettings); }, true,
                   announced("the dashboards on the ring", {})});
  steps.push_back({press_teams_button, true, announced("the settings dialog", settings_open), 30});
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
  const auto line_shown = [missing_picture](ui_shell::App& app) {
    teams_window::TeamsWindow* w = open_teams(app);
    if (w == nullptr || w->pane().heading_text() != "quant" || w->pane().status_text().empty()) return false;
    std::fprintf(stderr, "[test] status line: %s; members shown: %zu\n", w->pane().status_text().c_str(),
                 w->pane().page_rows().size());
    if (!shoot_window("Teams & people", missing_picture)) std::fprintf(stderr, "[test] the window was not read\n");
    seen_mark::mark_seen(missing_picture.parent_path());
    return true;
  };
  // Then the retried list lands: the line goes and the members come.
  const auto filled = [filled_picture](ui_shell::App& app) {
    teams_window::TeamsWindow* w = open_teams(app);
    if (w == nullptr || !w->pane().status_text().empty() || w->pane().page_rows().size() < 3) return false;
    std::string members;
    for (const access_pane::TeamPageRow& row : w->pane().page_rows())
      if (!row.team) members += (members.empty() ? "" : ", ") + row.name;
    std::fprintf(stderr, "[test] no status line; quant's members: %s\n", members.c_str());
    if (!shoot_window("Teams & people", filled_picture)) std::fprintf(stderr, "[test] the window was not read\n");
    return true;
  };
  Step wait_line{nullptr, true, announced("quant's page with the status line", line_shown), 30};
  wait_line.target = into_teams;
  Step wait_filled{nullptr, true, announced("quant's members and no status line", filled), 30};
  wait_filled.target = into_teams;
  std::vector<Step> steps = to_quants_page();
  steps.push_back(std::move(wait_line));
  steps.push_back(std::move(wait_filled));
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] status line: The members of quant could not be loaded \u2014 retrying\u2026; members shown: 0"
              "(.|\n)*\\[test\\] no status line; quant's members: L\u00e9a Moreau, Nadia Haddad, Piet de Vries");
  if (owner_) {
    EXPECT_GE(proxy_->spoilt(GetParam()), 1u);
    program_run::expect_capture(missing_picture.string(),
                                ui_paint_testing::docs_picture("live-program-teams-retrying.png"), 900, 620);
    program_run::expect_capture(filled_picture.string(), ui_paint_testing::docs_picture("live-program-teams.png"), 900,
                                620);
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
  const auto initials_shown = [initials_picture](ui_shell::App& app) {
    teams_window::TeamsWindow* w = open_teams(app);
    if (w == nullptr || w->pane().heading_text() != "quant") return false;
    const std::string members = members_with_photos(*w);
    if (members.find("(initials)") == std::string::npos || members.find("(photo)") == std::string::npos) return false;
    std::fprintf(stderr, "[test] quant's members: %s\n", members.c_str());
    if (!shoot_window("Teams & people", initials_picture)) std::fprintf(stderr, "[test] the window was not read\n");
    seen_mark::mark_seen(initials_picture.parent_path());
    return true;
  };
  // Then the retried photo lands.
  const auto filled = [filled_picture](ui_shell::App& app) {
    teams_window::TeamsWindow* w = open_teams(app);
    if (w == nullptr) return false;
    const std::string members = members_with_photos(*w);
    if (members.empty() || members.find("(initials)") != std::string::npos) return false;
    std::fprintf(stderr, "[test] then: %s\n", members.c_str());
    if (!shoot_window("Teams & people", filled_picture)) std::fprintf(stderr, "[test] the window was not read\n");
    return true;
  };
  Step wait_initials{nullptr, true, announced("quant's page with Nadia's initials", initials_shown), 30};
  wait_initials.target = into_teams;
  Step wait_photo{nullptr, true, announced("Nadia's photo", filled), 30};
  wait_photo.target = into_teams;
  std::vector<Step> steps = to_quants_page();
  steps.push_back(std::move(wait_initials));
  steps.push_back(std::move(wait_photo));
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] quant's members: L\u00e9a Moreau \\(photo\\), Nadia Haddad \\(initials\\), Piet de Vries "
              "\\(photo\\)(.|\n)*\\[test\\] then: L\u00e9a Moreau \\(photo\\), Nadia Haddad \\(photo\\), Piet de "
              "Vries \\(photo\\)");
  if (owner_) {
    EXPECT_GE(proxy_->spoilt(test_support::Fault::Dropped), 1u);
    program_run::expect_capture(initials_picture.string(),
                                ui_paint_testing::docs_picture("live-program-teams-photo-retrying.png"), 900, 620);
    program_run::expect_capture(filled_picture.string(), ui_paint_testing::docs_picture("live-program-teams.png"), 900,
                                620);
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

// The Wire section's model once the section is current.
const wire_pane::WireModel* wire_model(ui_shell::App& app) {
  studio::Studio* body = studio_body(app);
  if (body == nullptr || body->section() != studio::StudioSection::Wire || !body->wire().slot()) return nullptr;
  return &body->wire().slot()->model();
}

TEST_F(WireRetryRun, TheWireSaysTheSchedulesAreMissingAndListsThemOnceTheRetryLands) {
  const fs::path dir = dir_;
  // The section's error notice while the listing is missing, and no rows.
  const auto notice_shown = [dir](ui_shell::App& app) {
    const wire_pane::WireModel* m = wire_model(app);
    if (m == nullptr) return false;
    for (const wire_pane::WireNotice& n : m->notices) {
      if (!n.error || !n.text.starts_with("Could not refresh schedules")) continue;
      std::fprintf(stderr, "[test] notice: %s; rows shown: %zu\n", n.text.c_str(), m->rows.size());
      seen_mark::mark_seen(dir);
      return true;
    }
    return false;
  };
  const auto listed = [](ui_shell::App& app) {
    const wire_pane::WireModel* m = wire_model(app);
    if (m == nullptr || m->rows.empty()) return false;
    std::fprintf(stderr, "[test] schedules listed: %zu\n", m->rows.size());
    return true;
  };
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return press_at({42, 531}); }, true, announced("the dashboards on the ring", {})});
  steps.push_back({[](ui_shell::App&) { return press_at({738, 24}); }, true,
                   announced("the Studio at rest", [](ui_shell::App& app) { return studio_body(app) != nullptr; })});
  steps.push_back({nullptr, true, announced("the Wire section's notice", notice_shown), 30});
  steps.push_back({nullptr, true, announced("the retried listing's schedules", listed), 30});
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] notice: Could not refresh schedules: bad EnrichedScheduledMcpCall list: no entry could be "
              "read \\([0-9]+ listed\\)\\. Missing until the service answers -- retrying in [0-9]+ s \\(Refresh asks "
              "now\\)\\.; rows shown: 0(.|\n)*\\[test\\] schedules listed: [1-9]");
  if (owner_) {
    EXPECT_GE(proxy_->spoilt(test_support::Fault::EntriesRetyped), 1u);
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

// Every dashboard payload's connection closed with no answer, until the
// child has seen the tiles that stand in.
class PayloadRetryRun : public RetryRun {
 protected:
  test_support::FaultRule rule() const override {
    return {test_support::Fault::Dropped, kSpoiltAnswers, 0, "/api/asset-payload", 1000ms};
  }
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

TEST_F(PayloadRetryRun, EachDashboardStandsAsATileNamedByItAndFillsItsPlaceOnceItsPayloadLands) {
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
              "load: payload fetch(.|\n)*\\[test\\] on the cylinder: [A-Za-z ]+ \\(retrying\\), [A-Za-z ]+ "
              "\\(retrying\\), [A-Za-z ]+ \\(retrying\\)\n(.|\n)*\\[persist\\] asking for '[A-Za-z ]+' again"
              "(.|\n)*\\[test\\] then: [A-Za-z ]+, [A-Za-z ]+, [A-Za-z ]+; each in its tile's place: yes");
  if (owner_) {
    EXPECT_GE(proxy_->spoilt(test_support::Fault::Dropped), 3u);
  }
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

}  // namespace
}  // namespace tavrin_client::retry_run_test
