// The look kept over a restart, as a user meets it: the real client (mock,
// and live against the fake back-end's default worlds) changes its look by
// the Settings dialog (Dark, L, Geist, Reduced) or by the T key, is quit by
// the main window's own close button, and is started again in the same
// home folder: the second start shows the look the first left. A T pressed
// in a live run while its sign-in is still held back (the fault proxy cuts
// "who am I" until the child has seen Dark) is kept through the sign-in
// and over the restart too. And the program itself, clicked as a user
// clicks it: reduced motion and the grid are in workspace.json right after
// their clicks, with the program still running.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/credential.hpp"
#include "fault_proxy.hpp"
#include "fake_backend.hpp"
#include "os/env.hpp"
#include "program_worlds.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "settings_steps.hpp"
#include "dashboard/viewer.hpp"
#include "dashboard-persist/workspace.hpp"
#include "document-host/persist_host.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/logging.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "user_run_fixture.hpp"

namespace tavrin_client::look_kept_test {
namespace {

using namespace scripted_client;
using served_run::At;
using served_run::click;
using ui_shell::ShellInputEvent;
using namespace std::chrono_literals;

using settings_steps::choose;
using settings_steps::close_settings;
using settings_steps::kRailSettings;
using settings_steps::settings_open;

std::vector<ShellInputEvent> press_key(const char* c) { return {key(c, true), key(c, false)}; }

// A click on the main window's close button (the last of the caption
// buttons at the right of its top bar): the close flow runs and the
// program exits. The buttons answer while no dialog is up.
Step close_main_window() {
  return {served_run::click_close_button, true, [](ui_shell::App& app) { return !settings_open(app); }, 30};
}

// The look as the program holds it, said once.
Step say_look() {
  return {[](ui_shell::App& app) {
            ClientApp& c = client(app, "test");
            std::fprintf(stderr, "[test] look at this start: theme %u, size %u, font %u, motion %s, grid %s\n",
                         *c.theme_index, c.look->size, c.look->font, c.look->motion ? "reduced" : "full",
                         app.roots[0].grid ? "on" : "off");
            return std::vector<ShellInputEvent>{};
          },
          true, {}, 30};
}

// The first start's changes, by the dialog or by the key.
struct Change {
  const char* name;
  std::vector<Step> (*steps)();
  const char* kept;  // the second start's look line
};

std::vector<Step> by_settings() {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kRailSettings); }, true});
  steps.push_back(choose(kThemeRow, 1));   // Dark
  steps.push_back(choose(kSizeRow, 2));    // L
  steps.push_back(choose(kFontRow, 1));    // Geist
  steps.push_back(choose(kMotionRow, 1));  // Reduced
  steps.push_back(close_settings());
  steps.push_back(close_main_window());
  return steps;
}

std::vector<Step> by_key() {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return press_key("t"); }, true});  // Light to Dark
  steps.push_back(close_main_window());
  return steps;
}

const Change kChanges[] = {
    {"Settings", by_settings, "theme 1, size 2, font 1, motion reduced"},
    {"TKey", by_key, "theme 1, size 1, font 0, motion full"},
};

class LookKept : public RunFolder, public ::testing::WithParamInterface<Change> {
 protected:
  LookKept() : RunFolder("TAVRIN_LOOK_KEPT_DIR", "look-kept") {}
};

TEST_P(LookKept, TheLookChangedBeforeAQuitIsTheLookOfTheNextStart) {
  EXPECT_EXIT(run_client(dir_, "ring", GetParam().steps()), ::testing::ExitedWithCode(0),
              "closing with the title bar's close button(.|\n)*close flow complete -- exiting");
  EXPECT_EXIT(run_client(dir_, "ring", {say_look()}), ::testing::ExitedWithCode(0),
              std::string("\\[test\\] look at this start: ") + GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Changes, LookKept, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) { return info.param.name; });

// Waits until the screen's picture of `area` (of the main window `g`)
// differs from `before` and holds still over two looks: a dialog that
// opened, its fade over. False when it did not within 20 s.
bool changed_and_still(const user_run::ProgramOnDisplay& run, const user_run::Geometry& g, user_run::Geometry area,
                       const std::optional<user_run::Shot>& before) {
  area.x += g.x;
  area.y += g.y;
  auto last = std::make_shared<std::optional<user_run::Shot>>();
  const auto shot = user_run::capture_area_when(run, area, [&before, last](const user_run::Shot& s) {
    const bool still = *last && (*last)->rgba == s.rgba;
    *last = s;
    return still && !(before && before->rgba == s.rgba);
  });
  return shot && *last && (*last)->rgba == shot->rgba && !(before && before->rgba == shot->rgba);
}

// What the screen shows of `area` of the main window `g` now.
std::optional<user_run::Shot> area_now(const user_run::ProgramOnDisplay& run, const user_run::Geometry& g,
                                       user_run::Geometry area) {
  return user_run::capture_area(run.display(), {g.x + area.x, g.y + area.y, area.width, area.height});
}

// The program itself, as a user starts and clicks it: a choice of the look
// is in workspace.json right after the click that made it, with the program
// running on (a crash would leave what the file holds). Nothing else moves
// the pointer or presses a key meanwhile, so the program sleeps once it has
// drawn the choice: a record that waited for a later wake-up waited for the
// user's next input, or for the quit.
class LookRecorded : public user_run::UserRunTest {
 protected:
  LookRecorded() : UserRunTest("look-recorded") {}
  // How long the record may take to reach the disk after a click: the click
  // itself and the writer thread's one write, on a loaded machine.
  static constexpr auto kRecordedWithin = 4000ms;
  // The user's workspace.json as the disk holds it, when there is one.
  std::optional<dashboard_persist::DashboardUserState> record_on_disk() const {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir_ / "data", ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().filename() != "workspace.json") continue;
      if (auto r = dashboard_persist::workspace::read_record(it->path())) return *r;
    }
    return std::nullopt;
  }
  // Waits up to `kRecordedWithin` for the file to hold what `holds` looks
  // for; says how long it took, or that it did not come.
  void expect_recorded(const char* what, bool (*holds)(const dashboard_persist::DashboardUserState&)) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      const auto r = record_on_disk();
      const auto waited = std::chrono::steady_clock::now() - start;
      if (r && holds(*r)) {
        std::fprintf(stderr, "[test] workspace.json holds %s after %lld ms\n", what,
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()));
        return;
      }
      if (waited > kRecordedWithin) break;
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "workspace.json does not hold " << what << " " << kRecordedWithin.count() << " ms after the click";
  }
};

// Where a 1600 x 900 main window puts the Settings dialog's Reduced (the
// motion row, with the area around it) and the footer's Grid toggle.
constexpr int kReducedX = 794, kReducedY = 483;
constexpr user_run::Geometry kMotionRowArea{640, 466, 320, 34};
constexpr int kGridX = 803, kGridY = 876;

// One choice of the look as a user makes it, and what its record holds.
struct LookChoice {
  const char* name;
  const char* what;
  void (*choose)(const user_run::ProgramOnDisplay& run, const user_run::Geometry& g);
  bool (*holds)(const dashboard_persist::DashboardUserState& r);
};

const LookChoice kLookChoices[] = {
    // The Settings dialog on the rail; Reduced once the dialog shows.
    {"Motion", "reduced motion",
     [](const user_run::ProgramOnDisplay& run, const user_run::Geometry& g) {
       const auto ring = area_now(run, g, kMotionRowArea);
       run.click(g, int(kRailSettings.x), int(kRailSettings.y));
       ASSERT_TRUE(changed_and_still(run, g, kMotionRowArea, ring)) << "the Settings dialog did not show";
       run.click(g, kReducedX, kReducedY);
     },
     [](const dashboard_persist::DashboardUserState& r) { return r.motion == "Reduced"; }},
    // The footer's Grid toggle under the cylinder.
    {"Grid", "the grid",
     [](const user_run::ProgramOnDisplay& run, const user_run::Geometry& g) { run.click(g, kGridX, kGridY); },
     [](const dashboard_persist::DashboardUserState& r) { return r.grid; }},
};

class LookRecordedChoice : public LookRecorded, public ::testing::WithParamInterface<LookChoice> {};

TEST_P(LookRecordedChoice, IsInTheRecordRightAfterItsClick) {
  user_run::ProgramOnDisplay run(dir_, false);
  const auto g = boot(run);
  ASSERT_TRUE(g);
  GetParam().choose(run, *g);
  if (HasFatalFailure()) return;
  expect_recorded(GetParam().what, GetParam().holds);
}

INSTANTIATE_TEST_SUITE_P(Choices, LookRecordedChoice, ::testing::ValuesIn(kLookChoices),
                         [](const ::testing::TestParamInfo<LookChoice>& info) { return info.param.name; });

// Live: the look and the grid are the signed-in user's, kept over a restart
// against the same service.
class LiveLookKept : public served_run::PlainServedRun {
 protected:
  LiveLookKept()
      : PlainServedRun("TAVRIN_LIVE_LOOK_KEPT_DIR", "live-look-kept", "TAVRIN_LIVE_LOOK_KEPT_REST",
                       "TAVRIN_LIVE_LOOK_KEPT_CHAT", "tok-look-kept") {}
  [[noreturn]] void run_live(std::vector<Step> steps) { run_live_client(std::move(steps)); }
};

TEST_F(LiveLookKept, TheThemeSizeAndGridChangedBeforeAQuitAreTheNextStarts) {
  const auto first = [] {
    std::vector<Step> steps;
    steps.push_back({[](ui_shell::App&) { return press_key("t"); }, true});  // Light to Dark
    steps.push_back({[](ui_shell::App&) { return press_key("g"); }, true});  // the grid
    steps.push_back({[](ui_shell::App&) { return click(kRailSettings); }, true});
    steps.push_back(choose(kSizeRow, 0));  // S
    steps.push_back(close_settings());
    steps.push_back(close_main_window());
    return steps;
  };
  EXPECT_EXIT(run_live(first()), ::testing::ExitedWithCode(0),
              "closing with the title bar's close button(.|\n)*close flow complete -- exiting");
  EXPECT_EXIT(run_live({say_look()}), ::testing::ExitedWithCode(0),
              "\\[test\\] look at this start: theme 1, size 0, font 0, motion full, grid on");
}

// Live, with the sign-in held back: the service's answer to "who am I" is
// cut until the child has seen its T take effect, so the T lands while the
// run still waits for its user; the cut strikes at least once however late
// the client asks (a cold start on a busy machine may show the main window
// and take the T before it asks: the proxy heals only once the rule has
// struck). The sign-in that follows loads the user's record and must not
// undo the choice, and the next start shows it.
class EarlyLookKept : public served_run::ServedRun {
 protected:
  EarlyLookKept()
      : ServedRun("TAVRIN_EARLY_LOOK_KEPT_DIR", "early-look-kept", "TAVRIN_EARLY_LOOK_KEPT_REST",
                  "TAVRIN_EARLY_LOOK_KEPT_CHAT") {}
  void SetUp() override {
    RunFolder::SetUp();
    if (IsSkipped() || !owner_) return;
    serve("tok-early-look");
    proxy_ = std::make_unique<served_run::HealingProxy>(
        backend_->rest_url(),
        test_support::FaultRule{test_support::Fault::Cut, 100000, 0, "/api/auth/user/id/0", std::chrono::milliseconds(1000)},
        dir_, "seen");
    hand_over(proxy_->url());
  }
  void TearDown() override {
    proxy_.reset();
    stop_serving();
    RunFolder::TearDown();
  }
  // `corpus`: the dashboards the script waits for before its first step
  // (none while the sign-in is held back).
  [[noreturn]] void run_live(std::vector<Step> steps, std::size_t corpus = 3) {
    run_live_client(std::move(steps), corpus);
  }

  std::unique_ptr<served_run::HealingProxy> proxy_;
};

bool signed_in(ui_shell::App& app) {
  ClientApp& c = client(app, "test");
  return c.host && c.host->persist_enabled();
}

// The main window shown while the sign-in is still held back.
bool not_signed_in_yet(ui_shell::App& app) { return main_dashboards(app) != nullptr && !signed_in(app); }

// Signed in, with the service's dashboards on the cylinder.
bool signed_in_with_dashboards(ui_shell::App& app) {
  dashboard::Viewer* v = main_dashboards(app) ? &main_dashboards(app)->viewer() : nullptr;
  return signed_in(app) && v != nullptr && v->dashboards.size() >= 3;
}

TEST_F(EarlyLookKept, ATChosenBeforeTheSignInIsKeptThroughItAndOverARestart) {
  const fs::path dir = dir_;
  std::vector<Step> steps;
  // T, once the main window shows while nobody is signed in.
  steps.push_back({[](ui_shell::App&) { return press_key("t"); }, true,
                   served_run::announced("the main window, not signed in yet", not_signed_in_yet), 1});
  steps.push_back({nullptr, true,
                   served_run::announced("Dark before the sign-in", [dir](ui_shell::App& app) {
                     ClientApp& c = client(app, "test");
                     if (*c.theme_index != 1) return false;
                     std::fprintf(stderr, "[test] before the sign-in (signed in: %s): theme %u\n",
                                  signed_in(app) ? "yes" : "no", *c.theme_index);
                     std::ofstream(dir / "seen") << "seen\n";
                     return true;
                   }), 1});
  steps.push_back({nullptr, true, served_run::announced("the service's dashboards", [](ui_shell::App& app) {
                     if (!signed_in_with_dashboards(app)) return false;
                     std::fprintf(stderr, "[test] after the sign-in: theme %u\n", *client(app, "test").theme_index);
                     return true;
                   }), 1});
  steps.push_back(close_main_window());
  EXPECT_EXIT(run_live(std::move(steps), 0), ::testing::ExitedWithCode(0),
              "\\[test\\] before the sign-in \\(signed in: no\\): theme 1(.|\n)*\\[test\\] after the sign-in: theme 1"
              "(.|\n)*close flow complete -- exiting");
  EXPECT_EXIT(run_live({say_look()}), ::testing::ExitedWithCode(0),
              "\\[test\\] look at this start: theme 1, size 1, font 0, motion full, grid off");
  if (owner_) {
    EXPECT_GE(proxy_->spoilt(test_support::Fault::Cut), 1u);
  }
}

// The user's record already keeps Geist; before the sign-in the Settings
// dialog changes the size alone (it hands size, font and motion over
// together): the sign-in keeps the record's Geist with the new size, and
// the next start shows both.
TEST_F(EarlyLookKept, ASizeChosenBeforeTheSignInLeavesTheRecordsFontAsItIs) {
  if (owner_) {
    dashboard_persist::DashboardUserState kept;
    kept.font = "Geist";
    ASSERT_TRUE(dashboard_persist::workspace::write_record(
        dir_ / "data" / "TAVRIN_PROD" / "ana.lind@tavrin.example" / "workspace.json", kept));
  }
  const fs::path dir = dir_;
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kRailSettings); }, true,
                   served_run::announced("the main window, not signed in yet", not_signed_in_yet), 1});
  steps.push_back(choose(kSizeRow, 0));  // S
  steps.push_back(close_settings());
  steps.push_back({nullptr, true, served_run::announced("S before the sign-in", [dir](ui_shell::App& app) {
                     ClientApp& c = client(app, "test");
                     if (c.look->size != 0) return false;
                     std::fprintf(stderr, "[test] before the sign-in (signed in: %s): size %u, font %u\n",
                                  signed_in(app) ? "yes" : "no", c.look->size, c.look->font);
                     std::ofstream(dir / "seen") << "seen\n";
                     return true;
                   }), 1});
  steps.push_back({nullptr, true, served_run::announced("the service's dashboards", [](ui_shell::App& app) {
                     if (!signed_in_with_dashboards(app)) return false;
                     ClientApp& c = client(app, "test");
                     std::fprintf(stderr, "[test] after the sign-in: size %u, font %u\n", c.look->size, c.look->font);
                     return true;
                   }), 1});
  steps.push_back(close_main_window());
  EXPECT_EXIT(run_live(std::move(steps), 0), ::testing::ExitedWithCode(0),
              "\\[test\\] before the sign-in \\(signed in: no\\): size 0, font 0(.|\n)*\\[test\\] after the sign-in: "
              "size 0, font 1(.|\n)*close flow complete -- exiting");
  EXPECT_EXIT(run_live({say_look()}), ::testing::ExitedWithCode(0),
              "\\[test\\] look at this start: theme 0, size 0, font 1, motion full, grid off");
  if (owner_) {
    EXPECT_GE(proxy_->spoilt(test_support::Fault::Cut), 1u);
  }
}

}  // namespace
}  // namespace tavrin_client::look_kept_test
