// The gallery (Y) as a user leaves it, in a mock run of the real client,
// keys and clicks through the application's own routing: Y and Escape
// leave it from every layer, the sample dialog over the sample drawer and
// the drawer alone once the dialog was answered (Cancel), and neither key is
// typed into the dialog's field or the drawer's search; T recolours the
// gallery as its dialog says, and is not typed either.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "dashboard/viewer.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/gallery.hpp"

namespace tavrin_client::gallery_keys_run_test {
namespace {

using namespace scripted_client;
using served_run::announced;
using ui_shell::ShellInputEvent;

ClientRoot& main_root(ui_shell::App& app) { return *client_root(app.roots[0]); }

bool dialog_shown(ui_shell::App& app) {
  const ui_core::Prompt& p = main_root(app).prompt;
  return p.open && !p.result && p.owner == kGalleryPromptOwner;
}

bool drawer_alone(ui_shell::App& app) {
  return client(app, "test").gallery && !main_root(app).prompt.open && main_dashboards(app)->viewer().browser.is_open();
}

// Y: the gallery, its dialog over its drawer.
Step open_gallery() {
  return {[](ui_shell::App&) { return served_run::type_text("y"); }, true, {}, 60};
}

// The dialog answered by its Cancel button: the drawer stays.
Step cancel_dialog() {
  return {[](ui_shell::App& app) { return served_run::click_prompt_button(app, "Cancel"); }, true,
          announced("the sample dialog", dialog_shown), 30};
}

// What is left on the screen, in one line.
Step say_state(const char* after, std::function<bool(ui_shell::App&)> ready) {
  return {[after](ui_shell::App& app) {
            const ClientApp& c = client(app, "test");
            const ui_core::Prompt& p = main_root(app).prompt;
            const dashboard::Viewer& v = main_dashboards(app)->viewer();
            std::fprintf(stderr, "[test] after %s: gallery %s, dialog %s, drawer %s, field \"%s\", search \"%s\", theme %u\n",
                         after, c.gallery ? "on" : "off", p.open ? "open" : "closed",
                         v.browser.is_open() ? "open" : "closed", p.input ? p.input->text().c_str() : "",
                         v.browser.search.text().c_str(), *c.theme_index);
            return std::vector<ShellInputEvent>{};
          },
          true, announced("the key's effect", std::move(ready)), 30};
}

bool gallery_left(ui_shell::App& app) {
  return !client(app, "test").gallery && !main_root(app).prompt.open && !main_dashboards(app)->viewer().browser.is_open();
}

struct Leave {
  const char* name;
  bool answered_first;  // Cancel pressed on the dialog before the key
  std::vector<ShellInputEvent> (*key)();
};

std::vector<ShellInputEvent> y_key() { return served_run::type_text("y"); }
std::vector<ShellInputEvent> escape_key() { return named_key(window_loop::key::kEscape); }

// Runs are named by their case.
void PrintTo(const Leave& c, std::ostream* os) { *os << c.name; }

const Leave kLeaves[] = {
    {"YOnTheDialog", false, y_key},
    {"EscapeOnTheDialog", false, escape_key},
    {"YOnTheDrawer", true, y_key},
    {"EscapeOnTheDrawer", true, escape_key},
};

class GalleryKeysRun : public RunFolder, public ::testing::WithParamInterface<Leave> {
 protected:
  GalleryKeysRun() : RunFolder("TAVRIN_GALLERY_KEYS_RUN_DIR", "gallery-keys-run") {}
};

TEST_P(GalleryKeysRun, TheKeyLeavesTheGalleryAndTypesNothing) {
  const Leave leave = GetParam();
  std::vector<Step> steps;
  steps.push_back(open_gallery());
  if (leave.answered_first) steps.push_back(cancel_dialog());
  steps.push_back({[leave](ui_shell::App&) { return leave.key(); }, true,
                   announced(leave.answered_first ? "the sample drawer alone" : "the sample dialog",
                             leave.answered_first ? drawer_alone : dialog_shown),
                   30});
  steps.push_back(say_state(leave.name, gallery_left));
  steps.push_back(end_run());
  EXPECT_EXIT(run_client_within(120, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              std::string("\\[test\\] after ") + leave.name +
                  ": gallery off, dialog closed, drawer closed, field \"[^\"y]*\", search \"\"");
}

INSTANTIATE_TEST_SUITE_P(Layers, GalleryKeysRun, ::testing::ValuesIn(kLeaves),
                         [](const ::testing::TestParamInfo<Leave>& info) { return std::string(info.param.name); });

class GalleryThemeRun : public RunFolder {
 protected:
  GalleryThemeRun() : RunFolder("TAVRIN_GALLERY_THEME_RUN_DIR", "gallery-theme-run") {}
};

// T on the dialog and then on the drawer: the next theme each time, the
// dialog's field and the drawer's search as they were.
TEST_F(GalleryThemeRun, TRecoloursTheGalleryFromEveryLayer) {
  std::vector<Step> steps;
  steps.push_back(open_gallery());
  steps.push_back({[](ui_shell::App&) { return served_run::type_text("t"); }, true,
                   announced("the sample dialog", dialog_shown), 30});
  steps.push_back(say_state("T on the dialog", dialog_shown));
  steps.push_back(cancel_dialog());
  steps.push_back({[](ui_shell::App&) { return served_run::type_text("t"); }, true,
                   announced("the sample drawer alone", drawer_alone), 30});
  steps.push_back(say_state("T on the drawer", drawer_alone));
  steps.push_back(end_run());
  EXPECT_EXIT(run_client_within(120, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] after T on the dialog: gallery on, dialog open, drawer open, field \"Sample name\", "
              "search \"\", theme 1\n(.|\n)*\\[test\\] after T on the drawer: gallery on, dialog closed, drawer "
              "open, field \"Sample name\", search \"\", theme 2\n");
}

}  // namespace
}  // namespace tavrin_client::gallery_keys_run_test
