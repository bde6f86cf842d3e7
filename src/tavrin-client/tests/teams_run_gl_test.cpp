// The real client in LIVE runs against the fake-backend program's default
// worlds, the Teams & people window driven as a user drives it (Settings on
// the rail, "Teams & people…", then the window's own buttons and keys):
//
//  - "New team…", a name typed and Enter, the window left open: the team's
//    request reaches the service within a second of the Enter and the new
//    team is listed; the same name tried again (in another letter case) is
//    refused in the prompt and never sent.
//  - The same with the service refusing the creation (its error answered
//    until the window has said so): the window says at its foot which team
//    was not created and why, in the service's words, and the New team
//    prompt comes back with the name as typed and the refusal under it
//    (golden docs/live-program-teams-refused.png); once the service
//    answers well, Enter in that prompt creates the team and it is listed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fake_backend.hpp"
#include "program_run.hpp"
#include "scripted_client.hpp"
#include "seen_mark.hpp"
#include "served_run.hpp"
#include "teams_steps.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-shell/frame_tick.hpp"
#include "window_shot.hpp"

namespace tavrin_client::teams_run_test {
namespace {

using namespace scripted_client;
using namespace std::chrono_literals;
using served_run::announced;
using teams_steps::caret_at_rest;
using teams_steps::in_teams;
using teams_steps::into_teams;
using teams_steps::listed_names;
using teams_steps::open_teams;
using Clock = std::chrono::steady_clock;

// How long the script waits for what a request brings before it says it
// never came (the run then fails on its line, well before its time-out).
constexpr auto kNeverCame = 20s;

// The instants of the requests the service took, in the parent (the
// child's steady clock is the same machine-wide clock).
class Arrivals {
 public:
  void add(Clock::time_point at) {
    std::lock_guard lock(mu_);
    at_.push_back(at);
  }
  std::vector<Clock::time_point> all() const {
    std::lock_guard lock(mu_);
    return at_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<Clock::time_point> at_;
};

// An instant the child writes into the run's folder, for the parent.
void write_instant(const fs::path& file, Clock::time_point at) {
  std::ofstream(file) << at.time_since_epoch().count() << "\n";
}
std::optional<Clock::time_point> read_instant(const fs::path& file) {
  std::ifstream in(file);
  Clock::rep n = 0;
  if (!(in >> n)) return std::nullopt;
  return Clock::time_point(Clock::duration(n));
}

class TeamsRun : public served_run::ServedRun {
 protected:
  TeamsRun() : ServedRun("TAVRIN_TEAMS_RUN_DIR", "teams-run", "TAVRIN_TEAMS_RUN_REST", "TAVRIN_TEAMS_RUN_CHAT") {}
  void SetUp() override {
    RunFolder::SetUp();
    if (IsSkipped() || !owner_) return;
    serve("tok-teams-run");
    // Every team creation the service takes is timed as it arrives.
    spoil_answers("POST", "/api/auth/role", [arrivals = arrivals_](const fake_backend::Recorded&, fake_backend::Route own) {
      arrivals->add(Clock::now());
      return own;
    });
    hand_over(backend_->rest_url());
  }
  void TearDown() override {
    stop_serving();
    RunFolder::TearDown();
  }
  std::shared_ptr<Arrivals> arrivals_ = std::make_shared<Arrivals>();
};

// A click on the window's "New team…" once it is shown and enabled, with
// no prompt open.
Step click_new_team(std::string what) {
  return in_teams(
      [](ui_shell::App& app) {
        const ui_paint::Rect r = open_teams(app, false)->pane().new_team.rect;
        return served_run::click({r.x + r.width / 2, r.y + r.height / 2});
      },
      std::move(what),
      [](ui_shell::App& app) {
        const teams_window::TeamsWindow* w = open_teams(app, false);
        if (w == nullptr || w->pane().prompt_open() || w->pane().list_rows().size() < 3) return false;
        const access_pane::TeamsButton& b = w->pane().new_team;
        return w->pane().new_team_shown() && b.enabled && b.rect.width > 0;
      });
}

// The New team prompt open, the name typed and Enter pressed.
Step type_name(std::string name) {
  return in_teams([name](ui_shell::App&) { return served_run::type_and_enter(name); }, "the New team prompt",
                  [](ui_shell::App& app) {
                    const teams_window::TeamsWindow* w = open_teams(app, false);
                    return w != nullptr && w->pane().prompt_open();
                  });
}

bool listed(const teams_window::TeamsWindow& w, std::string_view name) {
  for (const access_pane::TeamListRow& row : w.pane().list_rows())
    if (row.first == name) return true;
  return false;
}

TEST_F(TeamsRun, ANewTeamIsSentAtOnceAndListedWithTheWindowOpenAndItsNameIsThenTaken) {
  const fs::path enter_file = dir_ / "enter-at";
  std::vector<Step> steps = teams_steps::to_teams_window();
  steps.push_back(click_new_team("the Teams & people window listing the teams, New team\u2026 shown"));
  steps.push_back(type_name("Desk Ops"));
  // Enter closed the prompt: the instant is the parent's to compare.
  auto entered = std::make_shared<std::optional<Clock::time_point>>();
  steps.push_back(in_teams(nullptr, "the prompt closed by Enter",
                           [enter_file, entered](ui_shell::App& app) {
                             const teams_window::TeamsWindow* w = open_teams(app, false);
                             if (w == nullptr || w->pane().prompt_open()) return false;
                             *entered = Clock::now();
                             write_instant(enter_file, **entered);
                             return true;
                           },
                           0));
  // The new team listed, the window open all along (or it never came).
  steps.push_back(in_teams(nullptr, "Desk Ops listed", [entered](ui_shell::App& app) {
    const teams_window::TeamsWindow* w = open_teams(app, false);
    const bool open = w != nullptr;
    if (open && listed(*w, "Desk Ops")) {
      std::fprintf(stderr, "[test] listed: %s; the window open: yes\n", listed_names(*w).c_str());
      return true;
    }
    if (Clock::now() - **entered < kNeverCame) return false;
    std::fprintf(stderr, "[test] Desk Ops not listed %lld s after Enter (the window open: %s)\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kNeverCame).count()),
                 open ? "yes" : "no");
    return true;
  }, 0));
  // The same name again: the prompt says it is taken and Enter sends nothing.
  steps.push_back(click_new_team("New team\u2026 again"));
  steps.push_back(type_name("desk ops"));
  steps.push_back(in_teams(nullptr, "the prompt after the second Enter", [](ui_shell::App& app) {
    const teams_window::TeamsWindow* w = open_teams(app, false);
    if (w == nullptr) return false;
    std::fprintf(stderr, "[test] again: the prompt open: %s; it says: %s\n", w->pane().prompt_open() ? "yes" : "no",
                 w->pane().name_hint_text().value_or("nothing").c_str());
    return true;
  }, 0));
  EXPECT_EXIT(run_live_client(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] listed: Admins, Desk Ops, quant, research; the window open: yes\n"
              "(.|\n)*\\[test\\] again: the prompt open: yes; it says: A team with that name exists already\n");
  if (owner_) {
    const std::optional<Clock::time_point> enter = read_instant(enter_file);
    ASSERT_TRUE(enter.has_value()) << "the child never saw the prompt close";
    const std::vector<Clock::time_point> posts = arrivals_->all();
    ASSERT_EQ(posts.size(), 1u) << "team creations the service took";
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(posts.front() - *enter);
    std::fprintf(stderr,
                 "[test] the creation reached the service %lld ms after the script saw the prompt close (its reads "
                 "come a 16 ms tick apart)\n",
                 static_cast<long long>(after.count()));
    EXPECT_LT(after, 1000ms) << "the creation reached the service " << after.count() << " ms after Enter";
  }
}

// The service refuses team creations, in its own words, until the child
// has seen the window say so; then it answers well.
class TeamsRefusedRun : public TeamsRun {
 protected:
  static constexpr const char* kDown = "The role service is down for maintenance";
  void SetUp() override {
    RunFolder::SetUp();
    if (IsSkipped() || !owner_) return;
    serve("tok-teams-run");
    // A refused creation never reaches the service's own answer (which
    // would make the team).
    std::optional<fake_backend::FakeBackend::Answerer> own = backend_->take_answer("POST", "/api/auth/role");
    ASSERT_TRUE(own.has_value()) << "nothing answers a team's creation";
    backend_->answer("POST", "/api/auth/role",
                     [own = *own, arrivals = arrivals_, healed = healed_](const fake_backend::Recorded& r) {
                       arrivals->add(Clock::now());
                       if (healed->load()) return own(r);
                       return fake_backend::Route{.status = 503, .body = std::string(R"({"message":")") + kDown + "\"}"};
                     });
    healer_ = served_run::heal_when_seen(dir_, seen_mark::kMark, [healed = healed_, dir = dir_] {
      healed->store(true);
      seen_mark::mark_healed(dir);
    });
    hand_over(backend_->rest_url());
  }
  void TearDown() override {
    healer_ = {};
    TeamsRun::TearDown();
  }
  std::shared_ptr<std::atomic<bool>> healed_ = std::make_shared<std::atomic<bool>>(false);
  std::jthread healer_;
};

TEST_F(TeamsRefusedRun, ARefusedTeamIsSaidWithItsNameKeptAndIsCreatedOnceTheServiceTakesIt) {
  const fs::path picture = dir_ / "teams-refused.png";
  std::vector<Step> steps = teams_steps::to_teams_window();
  steps.push_back(click_new_team("the Teams & people window listing the teams, New team… shown"));
  steps.push_back(type_name("Desk Ops"));
  // The refusal said, the prompt back with the name: the picture once it
  // holds still, then the service is told to answer well.
  auto shot = std::make_shared<window_shot::SteadyShot>();
  steps.push_back(in_teams(nullptr, "the refusal in the window", [picture, shot](ui_shell::App& app) {
    teams_window::TeamsWindow* w = open_teams(app);
    if (w == nullptr || w->pane().refusal_text().empty() || !w->pane().prompt_open() || !caret_at_rest(app))
      return false;
    if (!shot->take("Teams & people", picture, ui_paint_testing::docs_picture("live-program-teams-refused.png"))) return false;
    std::fprintf(stderr, "[test] the foot says: %s; the prompt again holds \"%s\" and says: %s\n",
                 w->pane().status_text().c_str(), w->pane().prompt.input->text().c_str(),
                 w->pane().name_hint_text().value_or("nothing").c_str());
    seen_mark::mark_seen(picture.parent_path());
    return true;
  }, 0));
  // Enter again in the prompt as it came back, once the service takes it.
  const fs::path dir = dir_;
  steps.push_back(in_teams([](ui_shell::App&) { return named_key(window_loop::key::kEnter); },
                           "the service answering well", [dir](ui_shell::App&) { return seen_mark::healed(dir); },
                           0));
  auto since = std::make_shared<std::optional<Clock::time_point>>();
  steps.push_back(in_teams(nullptr, "Desk Ops listed", [since](ui_shell::App& app) {
    const teams_window::TeamsWindow* w = open_teams(app, false);
    if (!*since) *since = Clock::now();
    if (w != nullptr && listed(*w, "Desk Ops")) {
      std::fprintf(stderr, "[test] then: listed: %s; the foot says: %s\n", listed_names(*w).c_str(),
                   w->pane().status_text().empty() ? "nothing" : w->pane().status_text().c_str());
      return true;
    }
    if (Clock::now() - **since < kNeverCame) return false;
    std::fprintf(stderr, "[test] Desk Ops not listed; the foot says: %s\n",
                 w ? w->pane().status_text().c_str() : "(no window)");
    return true;
  }, 0));
  EXPECT_EXIT(run_live_client(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] the foot says: The team \u201cDesk Ops\u201d was not created: The role service is down for "
              "maintenance; the prompt again holds \"Desk Ops\" and says: The role service is down for maintenance\n"
              "(.|\n)*\\[test\\] then: listed: Admins, Desk Ops, quant, research; the foot says: nothing\n");
  if (owner_) {
    EXPECT_EQ(arrivals_->all().size(), 2u) << "team creations the service took";
    program_run::expect_capture(picture.string(), ui_paint_testing::docs_picture("live-program-teams-refused.png"), 900,
                                620);
  }
}

}  // namespace
}  // namespace tavrin_client::teams_run_test
