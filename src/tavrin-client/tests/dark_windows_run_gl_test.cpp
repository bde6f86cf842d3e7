// The real client in mock mode, in a child process of this test: T pressed
// in the main window turns the look Dark, then a secondary window is opened
// as a user opens it (a click on the rail, a key, a button of the window
// that leads to it) and its picture is read from the X server once it holds
// still. Every part of it, the body's ground, its title bar, frame and
// handles, is drawn in the dark look (golden pictures under docs/).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "assistant-window/assistant_window.hpp"
#include "document-host/deck/editor_window.hpp"
#include "explorer/nav.hpp"
#include "studio/studio.hpp"
#include "tavrin-client/assistant_host.hpp"
#include "tavrin-client/editor_host.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"

#include "program_run.hpp"
#include "scripted_client.hpp"
#include "deck_slides.hpp"
#include "editor_steps.hpp"
#include "served_run.hpp"
#include "teams_steps.hpp"
#include "ui-paint/testing/golden.hpp"
#include "window_shot.hpp"

namespace tavrin_client {
namespace {
namespace dark_windows {

using namespace scripted_client;
using editor_steps::editor_shown;
using served_run::announced;
using Events = std::vector<ui_shell::ShellInputEvent>;

class DarkWindowsRun : public RunFolder {
 protected:
  DarkWindowsRun() : RunFolder("TAVRIN_DARK_WINDOWS_DIR", "dark-windows") {}
};

// The carets that blink with the wall clock: the Dashboards window's search
// field's and the editor's, at the text's start.
constexpr program_run::UnsteadyArea kSearchCaret{12, 36, 12, 26}, kEditorCaret{104, 104, 12, 30};
// The Teams & people title's and close button's shade follows the window's
// focus, which reaches it at no fixed frame: the band of their text (the
// bar's ground above it stays compared; its divider shades with it too).
constexpr program_run::UnsteadyArea kTeamsTitleText{0, 10, 900, 24};

// The look the main window's theme cell holds: 1 is Dark.
bool look_is_dark(ui_shell::App& app) {
  const ClientApp& c = client(app, "dark windows");
  return c.theme_index && *c.theme_index % 3 == 1;
}

// T on the main window, once the dashboards are on the ring.
Step press_t() {
  return {[](ui_shell::App&) -> Events { return {key("t", true), key("t", false)}; }, true,
          announced("the dashboards on the ring", {})};
}

// The window titled `title` (a pattern) read from the screen once `shown`
// holds and two reads in a row are alike; then its size is said and the
// run ends.
std::vector<Step> shoot(std::string what, std::function<bool(ui_shell::App&)> shown, std::string title,
                        fs::path picture) {
  auto shot = std::make_shared<window_shot::SteadyShot>();
  std::vector<Step> steps;
  steps.push_back({nullptr, true,
                   announced(std::move(what),
                             [shown = std::move(shown), title, picture, shot](ui_shell::App& app) {
                               if (!look_is_dark(app) || !shown(app)) return false;
                               if (!shot->take(title, picture)) return false;
                               std::fprintf(stderr, "[test] %s read from the screen in the Dark look\n", title.c_str());
                               return true;
                             }),
                   30});
  steps.push_back(end_run());
  return steps;
}

void run_and_compare(const fs::path& dir, std::vector<Step> steps, const fs::path& picture, const std::string& golden,
                     std::uint32_t width, std::uint32_t height, const std::string& title,
                     std::vector<program_run::UnsteadyArea> unsteady = {}) {
  EXPECT_EXIT(run_client_within(150, dir, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] " + title + " read from the screen in the Dark look");
  program_run::expect_steady_capture(picture.string(), ui_paint_testing::docs_picture(golden), width, height,
                                     unsteady);
}

// Settings on the rail, "Teams & people…" in the dialog.
TEST_F(DarkWindowsRun, TeamsAndPeople) {
  const fs::path picture = dir_ / "teams.png";
  std::vector<Step> steps{press_t()};
  for (Step& s : teams_steps::to_teams_window()) steps.push_back(std::move(s));
  for (Step& s : shoot(
           "the Teams & people window listing the teams",
           [](ui_shell::App& app) {
             teams_window::TeamsWindow* w = teams_steps::open_teams(app);
             return w != nullptr && w->pane().list_rows().size() >= 3 &&
                    (!app.carets[3].started || teams_steps::caret_at_rest(app));
           },
           "Teams & people", picture))
    steps.push_back(std::move(s));
  run_and_compare(dir_, std::move(steps), picture, "teams-window-dark.png", 900, 620, "Teams & people",
                  {kTeamsTitleText});
}

// The rail's AI entry: the Vezevuru RA greeted in its own window.
TEST_F(DarkWindowsRun, TheAssistant) {
  const fs::path picture = dir_ / "assistant.png";
  std::vector<Step> steps{press_t()};
  steps.push_back({[](ui_shell::App& app) { return served_run::click_rail(app, "AI"); }, true, look_is_dark, 30});
  for (Step& s : shoot(
           "the Vezevuru RA's window",
           [](ui_shell::App& app) {
             AssistantHost* ra = assistant_host(app, 0);
             return ra != nullptr && ra->window().is_open() && app.assistants[0] && app.assistants[0]->visible &&
                    app.assistants[0]->presented;
           },
           "Vezevuru RA", picture))
    steps.push_back(std::move(s));
  run_and_compare(dir_, std::move(steps), picture, "assistant-window-dark.png", 1000, 800, "Vezevuru RA");
}

// B in the main window: the Dashboards window.
TEST_F(DarkWindowsRun, TheDashboardsWindow) {
  const fs::path picture = dir_ / "dashboards.png";
  std::vector<Step> steps{press_t()};
  steps.push_back({[](ui_shell::App&) -> Events { return {key("b", true), key("b", false)}; }, true, look_is_dark, 30});
  for (Step& s : shoot(
           "the Dashboards window",
           [](ui_shell::App& app) { return app.browser && app.browser->visible && app.browser->presented; },
           "Dashboards", picture))
    steps.push_back(std::move(s));
  run_and_compare(dir_, std::move(steps), picture, "dashboards-window-dark.png", 900, 560, "Dashboards",
                  {kSearchCaret});
}

// Studio on the rail, the navigator's first asset, then the pencil over
// its preview: the asset open in the editor window.
TEST_F(DarkWindowsRun, TheEditor) {
  const fs::path picture = dir_ / "editor.png";
  std::vector<Step> steps{press_t()};
  steps.push_back({[](ui_shell::App& app) { return served_run::click_rail(app, "Studio"); }, true, look_is_dark, 30});
  editor_steps::push_open_first_asset(steps);
  auto shot = std::make_shared<window_shot::SteadyShot>();
  steps.push_back({nullptr, true,
                   announced("the editor window",
                             [picture, shot](ui_shell::App& app) {
                               if (!editor_shown(app)) return false;
                               const std::string title = editor_host(app)->window().body().title();
                               // Its title begins "Edit Skill" (the rest holds a dash the pattern
                               // would have to spell).
                               if (!shot->take(title.substr(0, 10) + ".*", picture)) return false;
                               std::fprintf(stderr, "[test] the editor read from the screen in the Dark look\n");
                               return true;
                             }),
                   30});
  steps.push_back(end_run());
  run_and_compare(dir_, std::move(steps), picture, "editor-window-dark.png", 900, 640, "the editor",
                  {kEditorCaret});
}

}  // namespace dark_windows
}  // namespace
}  // namespace tavrin_client
