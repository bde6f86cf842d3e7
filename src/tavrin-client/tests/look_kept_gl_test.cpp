// The look kept over a restart, as a user meets it: the real client (mock,
// and live against the fake back-end's default worlds) changes its look by
// the Settings dialog (Dark, L, Geist, Reduced) or by the T key, is quit by
// the main window's own close button, and is started again in the same
// home folder: the second start shows the look the first left.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "auth/credential.hpp"
#include "fake_backend.hpp"
#include "os/env.hpp"
#include "program_worlds.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "dashboard/viewer.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/logging.hpp"
#include "tavrin-client/modal_hook.hpp"

namespace tavrin_client::look_kept_test {
namespace {

using namespace scripted_client;
using served_run::At;
using served_run::click;
using ui_shell::ShellInputEvent;

constexpr At kRailSettings{42, 799};

std::vector<ShellInputEvent> press_key(const char* c) { return {key(c, true), key(c, false)}; }

bool settings_open(ui_shell::App& app) {
  ClientRoot* root = client_root(app.roots[0]);
  return root != nullptr && root->modal.settings.open && root->modal.settings.rows[kThemeRow].strip.rect.width > 0;
}

// A click on choice `i` of the Settings dialog's row `row`, where the
// dialog now draws it.
Step choose(std::size_t row, std::size_t i) {
  return {[row, i](ui_shell::App& app) {
            const ui_paint::Rect r = client_root(app.roots[0])->modal.settings.rows[row].strip.segment_rect(i);
            return click({r.x + r.width / 2, r.y + r.height / 2});
          },
          true, settings_open, 20};
}

// A click on the main window's close button (the last of the caption
// buttons at the right of its top bar): the close flow runs and the
// program exits. The buttons answer while no dialog is up.
Step close_main_window() {
  return {[](ui_shell::App& app) {
            const dashboard::Viewer& viewer = main_dashboards(app)->viewer();
            const ui_paint::Rect r = viewer.caption.rects(viewer.top_bar_rect()).back();
            std::fprintf(stderr, "[test] closing with the title bar's close button\n");
            return click({r.x + r.width / 2, r.y + r.height / 2});
          },
          true, [](ui_shell::App& app) { return !settings_open(app); }, 30};
}

// Escape: the Settings dialog closes.
Step close_settings() {
  return {[](ui_shell::App&) {
            std::vector<ShellInputEvent> out;
            for (const bool pressed : {true, false}) {
              ShellInputEvent e;
              e.kind = ShellInputEvent::Kind::Key;
              e.key.named = window_loop::key::kEscape;
              e.key.pressed = pressed;
              out.push_back(e);
            }
            return out;
          },
          true, settings_open, 20};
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

// Live: the look and the grid are the signed-in user's, kept over a restart
// against the same service.
class LiveLookKept : public served_run::ServedRun {
 protected:
  LiveLookKept()
      : ServedRun("TAVRIN_LIVE_LOOK_KEPT_DIR", "live-look-kept", "TAVRIN_LIVE_LOOK_KEPT_REST",
                  "TAVRIN_LIVE_LOOK_KEPT_CHAT") {}
  void SetUp() override {
    RunFolder::SetUp();
    if (IsSkipped() || !owner_) return;
    serve("tok-look-kept");
    hand_over(backend_->rest_url());
  }
  void TearDown() override {
    stop_serving();
    RunFolder::TearDown();
  }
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

}  // namespace
}  // namespace tavrin_client::look_kept_test
