// The real client in LIVE runs against the fake-backend program's default
// worlds (behind the fault proxy where a list must come late), the Teams &
// people window and the Share dialog driven as a user drives them:
//
//  - Share… on Risk Overview (the Dashboards window), the user's own
//    dashboard: the dialog gives no "save it as your own" advice; quant
//    added by its row's "Add" is not offered again under the field, while
//    its grant is on its way nor once it landed, and the service takes one
//    grant.
//  - In that dialog Admins expanded, its member's remove button, then
//    "Open team" in the note that says the access comes from Admins: the
//    dialog closes and Teams & people shows Admins' page, nothing sent.
//  - Tomas Berg added to quant in Teams & people, the service refusing it:
//    the window's foot says so, and the Share dialog opened afterwards says
//    nothing under General access (it sent nothing).
//  - The same addition refused without the service's words (400, 500): the
//    foot says it in the user's words, never "HTTP" (goldens
//    docs/live-program-teams-refused-400.png and -500.png).
//  - Every team's member list held past the client's time-out: People says
//    each person's teams are loading, not "no teams", and Sofia Rossi's
//    page says so under TEAMS with no "Make admin" (golden
//    docs/live-program-people-teams-loading.png); once the lists land the
//    rows name the teams and her page offers "Make admin". The Share
//    dialog meanwhile says its list is loading (golden
//    docs/live-program-share-loading.png), then shows the holders.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "access_world.hpp"
#include "fake_backend.hpp"
#include "fault_proxy.hpp"
#include "program_run.hpp"
#include "scripted_client.hpp"
#include "seen_mark.hpp"
#include "served_run.hpp"
#include "teams_steps.hpp"
#include "ui-paint/testing/golden.hpp"
#include "window_shot.hpp"

namespace tavrin_client::access_run_test {
namespace {

using namespace scripted_client;
using namespace std::chrono_literals;
using served_run::announced;
using teams_steps::caret_at_rest;
using teams_steps::in_teams;
using teams_steps::open_teams;
using teams_steps::share_dialog;
using window_shot::SteadyShot;

// quant's role: the path its grants and its members are patched on.
const std::string kQuantRole = "/api/auth/role/" + std::to_string(fake_backend::kAccessQuant);

// The patches of quant's role the service took, counted in the parent.
struct Patches {
  std::atomic<int> grants{0}, members{0};
};

// A patch of a role's member list (else of its grants).
bool member_patch(const fake_backend::Recorded& r) { return r.body.find("/members/") != std::string::npos; }

// What the dialog's list holds, its names in order.
std::string holder_names(const access_pane::ShareDialog& d) {
  std::string out;
  for (const access_pane::GrantRow& r : d.rows()) out += (out.empty() ? "" : ", ") + r.name;
  return out.empty() ? std::string("nobody") : out;
}

// The names under the field, in order.
std::string offered_names(const access_pane::ShareDialog& d) {
  std::string out;
  for (const access_pane::CandidateRow& r : d.candidate_rows()) out += (out.empty() ? "" : ", ") + r.name;
  return out.empty() ? std::string("nobody") : out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += (out.empty() ? "" : " ") + l;
  return out.empty() ? std::string("nothing") : out;
}

// The Share dialog on Risk Overview once the service's holders are in.
bool holders_in(ui_shell::App& app) {
  const access_pane::ShareDialog* d = share_dialog(app);
  return d != nullptr && d->access_info().has_value() && d->rows().size() >= 2;
}

// ---- Share: the owner's dialog, a team just added ------------------------------------------

class ShareRun : public served_run::ServedRun {
 protected:
  ShareRun() : ServedRun("TAVRIN_ACCESS_RUN_DIR", "access-run", "TAVRIN_ACCESS_RUN_REST", "TAVRIN_ACCESS_RUN_CHAT") {}
  void SetUp() override {
    RunFolder::SetUp();
    if (IsSkipped() || !owner_) return;
    serve("tok-access-run");
    route_patches();
    hand_over(backend_->rest_url());
  }
  // Every patch of quant's role is counted as the service takes it; a
  // grant's answer waits until the child has seen the dialog while it is
  // on its way (or 30 s, and the child's wait for it fails).
  virtual void route_patches() {
    healer_ = served_run::heal_when_seen(dir_, seen_mark::kMark, [released = released_] { released->store(true); });
    std::optional<fake_backend::FakeBackend::Answerer> own = backend_->take_answer("PATCH", kQuantRole);
    ASSERT_TRUE(own.has_value()) << "nothing answers a patch of quant's role";
    backend_->answer("PATCH", kQuantRole,
                     [own = *own, patches = patches_, released = released_](const fake_backend::Recorded& r) {
                       ++(member_patch(r) ? patches->members : patches->grants);
                       const auto until = std::chrono::steady_clock::now() + 30s;
                       while (!member_patch(r) && !released->load() && std::chrono::steady_clock::now() < until)
                         std::this_thread::sleep_for(20ms);
                       return own(r);
                     });
  }
  void TearDown() override {
    if (released_) released_->store(true);
    healer_ = {};
    stop_serving();
    RunFolder::TearDown();
  }
  std::shared_ptr<Patches> patches_ = std::make_shared<Patches>();
  std::shared_ptr<std::atomic<bool>> released_ = std::make_shared<std::atomic<bool>>(false);
  std::jthread healer_;
};

TEST_F(ShareRun, TheOwnersDialogGivesNoCopyAdviceAndATeamJustAddedIsNotOfferedAgain) {
  std::vector<Step> steps = teams_steps::to_risk_share();
  // The dialog with the holders: what it says under the cards, then the
  // field clicked.
  steps.push_back({[](ui_shell::App& app) {
                     const access_pane::ShareDialog* d = share_dialog(app);
                     std::fprintf(stderr, "[test] %s: holders %s; the note says: %s\n", d->title().c_str(),
                                  holder_names(*d).c_str(), joined(d->note_lines()).c_str());
                     const ui_paint::Rect f = d->frame_rect();
                     return served_run::click({f.x + f.width / 2, f.y + 59});
                   },
                   true, announced("the Share dialog with the service's holders", holders_in)});
  // quant's "Add" in the list under the field.
  const auto quant_offered = [](ui_shell::App& app) -> std::optional<std::size_t> {
    const access_pane::ShareDialog* d = share_dialog(app);
    if (d == nullptr || !d->suggestions()) return std::nullopt;
    for (std::size_t i = 0; i < d->suggestions()->size() && i < d->candidate_rows().size(); ++i)
      if (d->candidate_rows()[i].name == "quant") return i;
    return std::nullopt;
  };
  steps.push_back({[quant_offered](ui_shell::App& app) {
                     access_pane::ShareDialog* d = share_dialog(app);
                     std::fprintf(stderr, "[test] offered: %s\n", offered_names(*d).c_str());
                     const ui_paint::Rect b = d->search.list_geometry().action(*quant_offered(app));
                     return served_run::click({b.x + b.width / 2, b.y + b.height / 2});
                   },
                   true, announced("quant offered under the field", [quant_offered](ui_shell::App& app) {
                     return quant_offered(app).has_value();
                   })});
  // The list back under the field while quant's grant is on its way, quant
  // listed as pending among the holders (the service holds its answer until
  // the child has seen this); then the service answers.
  const fs::path dir = dir_;
  steps.push_back({nullptr, true, announced("the list back, quant's grant on its way", [dir](ui_shell::App& app) {
                     const access_pane::ShareDialog* d = share_dialog(app);
                     if (d == nullptr || !d->suggestions() || d->candidate_rows().empty()) return false;
                     // Listed among the holders as on its way, not yet as held.
                     bool pending = false;
                     for (const access_pane::GrantRow& r : d->rows()) {
                       if (r.name == "quant" && !r.pending) return false;
                       pending = pending || (r.name == "quant" && r.pending);
                     }
                     if (!pending) return false;
                     std::fprintf(stderr, "[test] while it is saved: offered: %s\n", offered_names(*d).c_str());
                     seen_mark::mark_seen(dir);
                     return true;
                   })});
  // The grant landed, the list still under the field.
  steps.push_back({nullptr, true, announced("quant among the holders, the list back", [](ui_shell::App& app) {
                     const access_pane::ShareDialog* d = share_dialog(app);
                     if (d == nullptr || !d->suggestions() || d->candidate_rows().empty()) return false;
                     bool holds = false;
                     for (const access_pane::GrantRow& r : d->rows()) holds = holds || (r.name == "quant" && !r.pending);
                     if (!holds) return false;
                     std::fprintf(stderr, "[test] then: holders %s; offered: %s\n", holder_names(*d).c_str(),
                                  offered_names(*d).c_str());
                     return true;
                   })});
  EXPECT_EXIT(run_live_client(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] Share Risk Overview: holders Ana Lind, Admins; the note says: nothing\n"
              "(.|\n)*\\[test\\] offered: quant, research, Kenji Sato, L\u00e9a Moreau, Nadia Haddad, Piet de Vries\n"
              "(.|\n)*\\[test\\] while it is saved: offered: research, Kenji Sato, L\u00e9a Moreau, Nadia Haddad, Piet "
              "de Vries, Ravi Nair\n"
              "(.|\n)*\\[test\\] then: holders Ana Lind, Admins, quant; offered: research, Kenji Sato, L\u00e9a "
              "Moreau, Nadia Haddad, Piet de Vries, Ravi Nair\n");
  if (owner_) {
    EXPECT_EQ(patches_->grants.load(), 1) << "grants on quant's role the service took";
  }
}

// ---- the team note's "Open team": from the Share dialog into Teams & people --------------------

// The first visible row of the dialog that `pick` takes, with its zones.
const access_pane::RowZones* zones_of(const access_pane::ShareDialog& d,
                                      const std::function<bool(const access_pane::GrantRow&)>& pick) {
  for (const access_pane::RowZones& z : d.zones())
    if (z.row < d.rows().size() && pick(d.rows()[z.row])) return &z;
  return nullptr;
}

served_run::At centre(const ui_paint::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

bool admins_row(const access_pane::GrantRow& r) { return r.name == "Admins" && r.expandable; }
bool via_admins(const access_pane::GrantRow& r) { return r.via_team && r.via_text == "via Admins"; }

TEST_F(ShareRun, OpenTeamInTheTeamNoteTakesTheUserToThatTeamInTeamsAndPeople) {
  std::vector<Step> steps = teams_steps::to_risk_share();
  // Admins' caret: its members are listed under it.
  steps.push_back({[](ui_shell::App& app) {
                     return served_run::click(centre(*zones_of(*share_dialog(app), admins_row)->expand));
                   },
                   true, announced("the Share dialog with Admins among the holders", [](ui_shell::App& app) {
                     const access_pane::ShareDialog* d = share_dialog(app);
                     const access_pane::RowZones* z = d ? zones_of(*d, admins_row) : nullptr;
                     return z != nullptr && z->expand.has_value();
                   })});
  // The remove button of the member listed via Admins: the team note.
  steps.push_back({[](ui_shell::App& app) {
                     return served_run::click(centre(*zones_of(*share_dialog(app), via_admins)->remove));
                   },
                   true, announced("a member listed via Admins with its remove button", [](ui_shell::App& app) {
                     const access_pane::ShareDialog* d = share_dialog(app);
                     const access_pane::RowZones* z = d ? zones_of(*d, via_admins) : nullptr;
                     return z != nullptr && z->remove.has_value();
                   })});
  // "Open team" in the note.
  steps.push_back({[](ui_shell::App& app) {
                     const access_pane::ShareDialog* d = share_dialog(app);
                     std::fprintf(stderr, "[test] the note says: %s\n", joined(d->team_note()->lines).c_str());
                     return served_run::click(centre(d->team_note()->link_rect));
                   },
                   true, announced("the team note with its link", [](ui_shell::App& app) {
                     const access_pane::ShareDialog* d = share_dialog(app);
                     return d != nullptr && d->team_note() && d->team_note()->link_rect.width > 0;
                   })});
  // The dialog gone, Teams & people shown on Admins' page.
  steps.push_back(in_teams(nullptr, "Admins' page in Teams & people", [](ui_shell::App& app) {
    teams_window::TeamsWindow* w = open_teams(app);
    if (w == nullptr || w->pane().heading_text().empty()) return false;
    std::fprintf(stderr, "[test] the Share dialog %s; Teams & people shows %s (%s)\n",
                 share_dialog(app) ? "still open" : "closed", w->pane().heading_text().c_str(),
                 w->pane().showing_people() ? "people" : "teams");
    return true;
  }, 0));
  EXPECT_EXIT(run_live_client(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] the note says: Ana Lind's access comes from Admins\\. Change the team's membership to "
              "remove it\\.\n"
              "(.|\n)*\\[test\\] the Share dialog closed; Teams & people shows Admins \\(teams\\)\n");
  if (owner_) {
    EXPECT_EQ(patches_->grants.load() + patches_->members.load(), 0) << "the note changes nothing at the service";
  }
}

// ---- a refusal in Teams & people, and the Share dialog after it ----------------------------

// Every addition to quant's members refused with `status()` and `body()`,
// never reaching the service's own answer (which would make the change).
class RefusingRun : public ShareRun {
 protected:
  virtual std::uint16_t status() const = 0;
  virtual std::string body() const = 0;
  void route_patches() override {
    std::optional<fake_backend::FakeBackend::Answerer> own = backend_->take_answer("PATCH", kQuantRole);
    ASSERT_TRUE(own.has_value()) << "nothing answers a patch of quant's role";
    backend_->answer("PATCH", kQuantRole,
                     [own = *own, patches = patches_, status = status(), body = body()](const fake_backend::Recorded& r) {
                       if (!member_patch(r)) {
                         ++patches->grants;
                         return own(r);
                       }
                       ++patches->members;
                       return fake_backend::Route{.status = status, .body = body};
                     });
  }
};

// The foot's refusal once the window shows it.
Step foot_refusal(std::function<bool(ui_shell::App&)> also = {}) {
  return in_teams(nullptr, "the refusal at the window's foot", [also](ui_shell::App& app) {
    teams_window::TeamsWindow* w = open_teams(app);
    if (w == nullptr || w->pane().refusal_text().empty() || (also && !also(app))) return false;
    std::fprintf(stderr, "[test] the foot says: %s\n", w->pane().status_text().c_str());
    return true;
  }, 0);
}

class ShareQuietRun : public RefusingRun {
 protected:
  std::uint16_t status() const override { return 403; }
  std::string body() const override { return {}; }
};

TEST_F(ShareQuietRun, ARefusalInTeamsAndPeopleIsNotSaidInTheShareDialog) {
  std::vector<Step> steps = teams_steps::add_to_quant("tomas");
  steps.push_back(foot_refusal());
  for (Step& s : teams_steps::to_risk_share()) steps.push_back(std::move(s));
  steps.push_back({nullptr, true, announced("the Share dialog with the service's holders", [](ui_shell::App& app) {
                     if (!holders_in(app)) return false;
                     const access_pane::ShareDialog* d = share_dialog(app);
                     std::fprintf(stderr, "[test] %s: under General access: %s\n", d->title().c_str(),
                                  d->notice().value_or("nothing").c_str());
                     return true;
                   })});
  EXPECT_EXIT(run_live_client(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] the foot says: Tomas Berg was not added to quant: You don't have permission to do that.\n"
              "(.|\n)*\\[test\\] Share Risk Overview: under General access: nothing\n");
  if (owner_) {
    EXPECT_EQ(patches_->members.load(), 1) << "additions to quant the service took";
  }
}

// ---- a refusal without the service's words --------------------------------------------------

struct WordsCase {
  const char* name;
  std::uint16_t status;
  const char* body;
  const char* words;
  const char* golden;
};

void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.name; }

class TeamsWordsRun : public RefusingRun, public ::testing::WithParamInterface<WordsCase> {
 protected:
  std::uint16_t status() const override { return GetParam().status; }
  std::string body() const override { return GetParam().body; }
};

TEST_P(TeamsWordsRun, TheFootSaysARefusalWithoutTheServicesWordsInTheUsersWords) {
  const fs::path picture = dir_ / "teams-refused.png";
  auto shot = std::make_shared<SteadyShot>();
  std::vector<Step> steps = teams_steps::add_to_quant("tomas");
  // The picture once the field's caret rests and the screen holds still.
  steps.push_back(foot_refusal([picture, shot, golden = ui_paint_testing::docs_picture(GetParam().golden)](ui_shell::App& app) {
    return caret_at_rest(app) && shot->take("Teams & people", picture, golden);
  }));
  EXPECT_EXIT(run_live_client(std::move(steps)), ::testing::ExitedWithCode(0),
              std::string("\\[test\\] the foot says: Tomas Berg was not added to quant: ") + GetParam().words + "\n");
  if (owner_) {
    EXPECT_EQ(patches_->members.load(), 1) << "additions to quant the service took";
    program_run::expect_capture(picture.string(), ui_paint_testing::docs_picture(GetParam().golden), 900, 620);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, TeamsWordsRun,
    ::testing::Values(WordsCase{"BadRequest", 400, "{}", "The server did not accept the change\\.",
                                "live-program-teams-refused-400.png"},
                      WordsCase{"ServerError", 500, R"({"error":"proxy says 500"})",
                                "The server ran into a problem\\. Try again in a moment\\.",
                                "live-program-teams-refused-500.png"}),
    [](const ::testing::TestParamInfo<WordsCase>& info) { return info.param.name; });

// ---- member lists on their way ----------------------------------------------------------------

// Every team's member list held past the client's time-out until the child
// has seen what the test waits for; then the proxy answers well, and the
// retried lists land.
class MembersLoadingRun : public seen_mark::ProxiedRun {
 protected:
  MembersLoadingRun()
      : ProxiedRun("TAVRIN_ACCESS_RUN_DIR", "access-run", "TAVRIN_ACCESS_RUN_REST", "TAVRIN_ACCESS_RUN_CHAT") {}
  void SetUp() override {
    RunFolder::SetUp();
    if (IsSkipped() || !owner_) return;
    serve("tok-access-run");
    proxy_and_hand_over();
    for (const std::int64_t team : {fake_backend::kAccessAdmins, fake_backend::kAccessResearch, fake_backend::kAccessQuant})
      proxy_->add_rule({.fault = test_support::Fault::Held, .first = 1000,
                        .path_prefix = "/api/auth/role/" + std::to_string(team) + "/member", .hold = 40000ms,
                        .whole_path = true});
  }
  // The parent's part: the three lists were held, and the picture the
  // child took under the fault (a window of `width` x `height`) is its
  // golden in docs/.
  void expect_picture_under_the_fault(const fs::path& picture, const char* golden, std::uint32_t width,
                                      std::uint32_t height) {
    if (!owner_) return;
    EXPECT_GE(proxy_->spoilt(test_support::Fault::Held), 3u);
    program_run::expect_capture(picture.string(), ui_paint_testing::docs_picture(golden), width, height);
  }
};

// The People list's rows as "name (second line)", with the Admin badge.
std::string people_rows(const teams_window::TeamsWindow& w) {
  std::string out;
  for (const access_pane::TeamListRow& r : w.pane().list_rows())
    out += (out.empty() ? "" : ", ") + r.first + " (" + r.second + (r.admin_badge ? ", Admin" : "") + ")";
  return out;
}

// Sofia Rossi's page as the script reads it.
std::string sofias_page(const teams_window::TeamsWindow& w) {
  const access_pane::TeamsPane& p = w.pane();
  const std::string admin = p.admin_button.shown ? p.admin_button.label.text : std::string("no admin button");
  return p.heading_text() + ": " + p.person_note_text() + "; " + admin;
}

TEST_F(MembersLoadingRun, PeopleSayTheirTeamsAreLoadingUntilTheMemberListsLand) {
  const fs::path picture = dir_ / "people-loading.png";
  auto shot = std::make_shared<SteadyShot>();
  std::vector<Step> steps = teams_steps::to_teams_window();
  // The People switch, once the window is laid out.
  steps.push_back(in_teams(
      [](ui_shell::App& app) {
        const ui_paint::Rect r = open_teams(app, false)->pane().segments.rect;
        return served_run::click({r.x + r.width * 3 / 4, r.y + r.height / 2});
      },
      "the Teams & people window", [](ui_shell::App& app) {
        teams_window::TeamsWindow* w = open_teams(app, false);
        return w != nullptr && w->pane().segments.rect.width > 0;
      }));
  // Sofia's row, once the people are listed.
  steps.push_back(in_teams(
      [](ui_shell::App& app) {
        access_pane::TeamsPane& p = open_teams(app, false)->pane();
        const auto r = p.list_grid.row_rect(access_pane::principal_key_text(
            access_core::Principal::user("sofia.rossi@tavrin.example")));
        return r ? served_run::click({r->x + r->width / 2, r->y + r->height / 2})
                 : std::vector<ui_shell::ShellInputEvent>{};
      },
      "the People list", [](ui_shell::App& app) {
        teams_window::TeamsWindow* w = open_teams(app, false);
        return w != nullptr && w->pane().showing_people() && w->pane().list_rows().size() >= 8;
      }));
  // Her page while the lists are on their way: the picture, then the
  // service answers well.
  steps.push_back(in_teams(nullptr, "Sofia Rossi's page", [picture, shot](ui_shell::App& app) {
    teams_window::TeamsWindow* w = open_teams(app);
    if (w == nullptr || w->pane().heading_text() != "Sofia Rossi" ||
        !shot->take("Teams & people", picture, ui_paint_testing::docs_picture("live-program-people-teams-loading.png")))
      return false;
    std::fprintf(stderr, "[test] people: %s\n[test] %s; the foot says: %s\n", people_rows(*w).c_str(),
                 sofias_page(*w).c_str(), w->pane().status_text().empty() ? "nothing" : w->pane().status_text().c_str());
    seen_mark::mark_seen(picture.parent_path());
    return true;
  }, 0));
  steps.push_back(in_teams(nullptr, "the member lists landed", [](ui_shell::App& app) {
    teams_window::TeamsWindow* w = open_teams(app);
    if (w == nullptr || w->pane().memberships_loading() || !w->pane().status_text().empty()) return false;
    std::fprintf(stderr, "[test] then: %s\n[test] then: %s\n", people_rows(*w).c_str(), sofias_page(*w).c_str());
    return true;
  }, 0));
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] people: Ana Lind \\(loading teams\u2026\\), Kenji Sato \\(loading teams\u2026\\), L\u00e9a "
              "Moreau \\(loading teams\u2026\\), Nadia Haddad \\(loading teams\u2026\\), Piet de Vries \\(loading "
              "teams\u2026\\), Ravi Nair \\(loading teams\u2026\\), Sofia Rossi \\(loading teams\u2026\\), Tomas Berg "
              "\\(loading teams\u2026\\)\n"
              "\\[test\\] Sofia Rossi: Loading teams\u2026; no admin button; the foot says: nothing\n"
              "(.|\n)*\\[test\\] then: Ana Lind \\(research, Admin\\), [^\n]*Sofia Rossi \\(no teams\\), "
              "Tomas Berg \\(research\\)\n"
              "\\[test\\] then: Sofia Rossi: Not a member of any team\\. Add them from a team's page\\.; Make admin\n");
  expect_picture_under_the_fault(picture, "live-program-people-teams-loading.png", 900, 620);
}

TEST_F(MembersLoadingRun, TheShareDialogSaysItsListIsLoadingUntilTheServiceReports) {
  const fs::path picture = dir_ / "share-loading.png";
  auto shot = std::make_shared<SteadyShot>();
  std::vector<Step> steps = teams_steps::to_risk_share();
  steps.push_back({nullptr, true, announced("the Share dialog, its list on its way", [picture, shot](ui_shell::App& app) {
                     const access_pane::ShareDialog* d = share_dialog(app);
                     if (d == nullptr || d->frame.fade < 1 ||
                         !shot->take("dashboard .*", picture, ui_paint_testing::docs_picture("live-program-share-loading.png")))
                       return false;
                     std::fprintf(stderr, "[test] %s: the list says: %s; holders %s; the field shown: %s\n",
                                  d->title().c_str(), std::string(d->loading_text()).c_str(), holder_names(*d).c_str(),
                                  d->search_enabled() ? "yes" : "no");
                     seen_mark::mark_seen(picture.parent_path());
                     return true;
                   })});
  steps.push_back({nullptr, true, announced("the service's holders", [](ui_shell::App& app) {
                     if (!holders_in(app)) return false;
                     const access_pane::ShareDialog* d = share_dialog(app);
                     std::fprintf(stderr, "[test] then: the list says: %s; holders %s; the field shown: %s\n",
                                  d->loading_text().empty() ? "nothing more" : std::string(d->loading_text()).c_str(),
                                  holder_names(*d).c_str(), d->search_enabled() ? "yes" : "no");
                     return true;
                   })});
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] Share Risk Overview: the list says: Loading who has access\u2026; holders nobody; the "
              "field shown: no\n"
              "(.|\n)*\\[test\\] then: the list says: nothing more; holders Ana Lind, Admins; the field shown: yes\n");
  expect_picture_under_the_fault(picture, "live-program-share-loading.png", 1600, 900);
}

}  // namespace
}  // namespace tavrin_client::access_run_test
