// The configure-view dialog in the running client: the real program in mock
// mode (in a child process of this test, as the window input tests run it)
// opens the first dashboard flat with a click on its card, opens a data view
// tab's menu with a click on its pane header's configure button, picks
// Configure… with a click, clicks into the dialog's name field and types
// through the window's key routing; the scripted run then captures the main
// window with the dialog over it (golden docs/dataview-config-client.png).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "dataview-tab/config_dialog.hpp"
#include "gpu/testing/png.hpp"
#include "tavrin-client/boot.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/ctl_pool.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/golden_script.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "tavrin-client/startup.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-shell/wrapper.hpp"

#include "configure_steps.hpp"
#include "program_run.hpp"
#include "scripted_client.hpp"

namespace tavrin_client {
namespace {

using namespace scripted_client;
namespace fs = std::filesystem;
using ui_shell::ShellInputEvent;
using Events = std::vector<ShellInputEvent>;

Events dialog_click(float x, float y) {
  using K = ShellInputEvent::Kind;
  return {pointer(K::PointerMoved, x, y), pointer(K::PointerDown, x, y), pointer(K::PointerUp, x, y)};
}

// Key presses and releases typing `text` (a space is the Space key).
Events dialog_typing(std::string_view text) {
  Events out;
  for (const char c : text) {
    for (const bool pressed : {true, false}) {
      ShellInputEvent e;
      e.kind = ShellInputEvent::Kind::Key;
      if (c == ' ') {
        e.key.named = window_loop::key::kSpace;
      } else {
        e.key.character = std::string(1, c);
        if (pressed) e.key.text = e.key.character;
      }
      e.key.pressed = pressed;
      out.push_back(std::move(e));
    }
  }
  return out;
}

ClientRoot& main_root(ui_shell::App& app) { return *client_root(app.roots[0]); }

// The steps, each after the client has been quiet for a while: a click on
// the first card, once its dashboard is open flat a click on the
// configure button of the header of the pane holding its first data view
// tab, a click on the tab menu's "Configure…" (configure_steps.hpp), then:
// A click into the dialog's name field, where it was last laid out.
Events click_name(ui_shell::App& app) {
  const dataview_tab::ConfigDialog* d = main_root(app).modal.config_view();
  if (d == nullptr || !d->open) {
    ADD_FAILURE() << "the dialog did not open";
    return {};
  }
  const ui_core::Rect r = d->data.name_input.rect;
  return dialog_click(r.x + r.width - 8, r.y + r.height / 2);
}

// Typing at the end of the name.
Events type_name(ui_shell::App& app) {
  const dataview_tab::ConfigDialog* d = main_root(app).modal.config_view();
  if (d == nullptr || !d->captures_keys()) ADD_FAILURE() << "the name field has no focus";
  Events out;
  ShellInputEvent end;
  end.kind = ShellInputEvent::Kind::Key;
  end.key.named = window_loop::key::kEnd;
  end.key.pressed = true;
  out.push_back(end);
  for (ShellInputEvent& e : dialog_typing(" by desk")) out.push_back(std::move(e));
  return out;
}

class DialogInClient : public RunFolder {
 protected:
  DialogInClient() : RunFolder("TAVRIN_DIALOG_CLIENT_DIR", "dialog-client") {}
};

TEST_F(DialogInClient, TheTabMenuOpensTheDialogAndItsNameFieldTakesTyping) {
  // Each step once the client has been quiet for 60 ticks; the run must
  // write its capture.
  const std::vector<Step> steps{{click_card, true, {}, 60},
                                {click_configure_button, false, dashboard_open_flat, 60},
                                {pick_configure, false, {}, 60},
                                {click_name, false, {}, 60},
                                {type_name, false, {}, 60}};
  EXPECT_EXIT(run_client(dir_, "flat", steps), ::testing::ExitedWithCode(0),
              "flat@1\\.00\\.png written: 1600x900");
  // The whole 1600 x 900 window against the picture, its clock line left
  // out.
  program_run::expect_capture((dir_ / "flat@1.00.png").string(),
                              ui_paint_testing::docs_picture("dataview-config-client.png"));
}

}  // namespace
}  // namespace tavrin_client
