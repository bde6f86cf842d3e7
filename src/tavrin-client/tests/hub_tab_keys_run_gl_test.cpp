// A hub tab on a dashboard takes Shift and Ctrl as the Hub slide does: the
// real client in mock mode, driven as a user drives it through the
// application's own input routing: the front card clicked open (Risk,
// flat), the Alerts pane's strip menu ⋯, "Hub", a click into the tab's
// composer and Ctrl+Tab until that pane holds the keys; then keys typed.
//
//  - Shift+Enter breaks the composer's line and sends nothing (it used to
//    send the first line, as a bare Enter does);
//  - Ctrl+A selects the composer's text, so the next letter replaces it
//    (it used to select nothing).
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "dashboard/viewer.hpp"
#include "docking/dashboard_content.hpp"
#include "hub-slot/look.hpp"
#include "modal-host/modal_host.hpp"
#include "program_run.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "settings_steps.hpp"
#include "tabpane/tab_box.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "text-engine/buffer.hpp"

namespace tavrin_client {
// Named: the test programs are built in unity batches, where helpers of
// other program runs share the file's anonymous namespace.
namespace hub_tab_keys_run {

using namespace scripted_client;
using served_run::At;
using served_run::click;
using served_run::kFrontCard;
using served_run::open_flat;
using ui_shell::ShellInputEvent;

// Where a 1600 x 900 main window draws, with Risk open flat, the Alerts
// pane's strip menu ⋯.
constexpr At kStripMenu{1502, 79};

dashboard::Viewer& viewer(ui_shell::App& app) { return main_dashboards(app)->viewer(); }

bool menu_open(ui_shell::App& app) { return client_root(app.roots[0])->modal.menu.open; }

// A click on the main window's open menu's entry `label`.
std::vector<ShellInputEvent> click_menu(ui_shell::App& app, const std::string& label) {
  const ui_core::Menu& menu = client_root(app.roots[0])->modal.menu;
  const dashboard::Viewer& v = viewer(app);
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    if (menu.items[i].label != label) continue;
    const ui_paint::Rect r = menu.item_rect(i, modal_host::modal_menu_metrics(), {0, 0, v.viewport.w, v.viewport.h});
    return click({r.x + r.width / 2, r.y + r.height / 2});
  }
  std::fprintf(stderr, "[test] the menu has no \"%s\"\n", label.c_str());
  return {};
}

// The open dashboard's hub tab (the tab its pane shows) and that pane.
struct Found {
  hub_slot::HubTab* tab = nullptr;
  docking::PanelId panel = 0;
};
Found hub_tab(ui_shell::App& app) {
  dashboard::Viewer& v = viewer(app);
  if (!v.selected || *v.selected >= v.dashboards.size()) return {};
  docking::DashboardContent& content = *v.dashboards[*v.selected].content;
  for (const docking::PanelId pid : content.panel_ids()) {
    std::any any = content.content_of_mut(pid)->as_any();
    auto** box = std::any_cast<tabpane::TabBox*>(&any);
    if (box == nullptr) continue;
    if (auto* tab = dynamic_cast<hub_slot::HubTab*>((*box)->selected_content())) return {tab, pid};
  }
  return {};
}

bool tab_laid_out(ui_shell::App& app) {
  const Found f = hub_tab(app);
  return f.tab != nullptr && f.tab->slot().pane().composer_box().width > 0 && f.tab->queued() == 0 &&
         !viewer(app).modal_active();
}

std::vector<ShellInputEvent> click_composer(ui_shell::App& app) {
  const ui_paint::Rect b = hub_tab(app).tab->slot().pane().composer_box();
  return click({b.x + b.width / 2, b.y + b.height / 2});
}

// Ctrl+Tab, unless the hub tab's pane already holds the keys.
std::vector<ShellInputEvent> light_hub_pane(ui_shell::App& app) {
  const Found f = hub_tab(app);
  if (viewer(app).dashboards[*viewer(app).selected].content->spotlight() == f.panel) return {};
  app.modifiers = window_loop::kModCtrl;
  return named_key(window_loop::key::kTab);
}

bool pane_holds_keys(ui_shell::App& app) {
  const Found f = hub_tab(app);
  return f.tab != nullptr && f.tab->slot().pane().keyboard_focused &&
         viewer(app).dashboards[*viewer(app).selected].content->spotlight() == f.panel;
}

// The composer's text as one line ("\n" for a line break).
std::string composer(ui_shell::App& app) {
  std::string out;
  for (const char c : hub_tab(app).tab->slot().pane().composer_text()) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

// Keys with `modifiers` held (the application's modifier state as the
// window library reports it).
Step keys(std::function<std::vector<ShellInputEvent>()> events, std::uint32_t modifiers,
          const char* say = nullptr) {
  return {[events = std::move(events), modifiers, say](ui_shell::App& app) {
            if (say != nullptr) std::fprintf(stderr, "[test] %s: '%s'\n", say, composer(app).c_str());
            app.modifiers = modifiers;
            return events();
          },
          true, [](ui_shell::App& app) { return hub_tab(app).tab->queued() == 0; }, 20};
}

// The front card opened flat, the Hub chosen in its pane's menu, the
// composer clicked and the hub tab's pane lit by Ctrl+Tab until it holds the
// keys, then `text` typed into the composer.
std::vector<Step> type_into_the_composer(const char* text) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kFrontCard); }, true});
  steps.push_back({[](ui_shell::App&) { return click(kStripMenu); }, true, open_flat, 30});
  steps.push_back({[](ui_shell::App& app) { return click_menu(app, "Hub"); }, true, menu_open, 20});
  steps.push_back({click_composer, true, tab_laid_out, 30});
  for (int i = 0; i < 6; ++i)
    steps.push_back({light_hub_pane, true, [](ui_shell::App& app) { return hub_tab(app).tab->queued() == 0; }, 10});
  steps.push_back({[text](ui_shell::App& app) {
                     app.modifiers = 0;
                     return served_run::type_text(text);
                   },
                   true, pane_holds_keys, 10});
  return steps;
}

class HubTabKeysRun : public RunFolder {
 protected:
  HubTabKeysRun() : RunFolder("TAVRIN_HUB_TAB_KEYS_DIR", "hub-tab-keys") {}
};

TEST_F(HubTabKeysRun, ShiftEnterBreaksTheLineAndCtrlASelectsAll) {
  std::vector<Step> steps = type_into_the_composer("first");
  steps.push_back(keys([] { return named_key(window_loop::key::kEnter); }, window_loop::kModShift));
  steps.push_back(keys([] { return served_run::type_text("second"); }, 0));
  steps.push_back(keys([] { return std::vector<ShellInputEvent>{key("a", true), key("a", false)}; },
                       window_loop::kModCtrl, "after Shift+Enter the composer holds"));
  steps.push_back(keys([] { return served_run::type_text("z"); }, 0));
  steps.push_back({[](ui_shell::App& app) {
                     std::fprintf(stderr, "[test] after Ctrl+A and z the composer holds: '%s'\n",
                                  composer(app).c_str());
                     return std::vector<ShellInputEvent>{};
                   },
                   true, [](ui_shell::App& app) { return hub_tab(app).tab->queued() == 0; }, 20});
  steps.push_back(end_run());
  EXPECT_EXIT(run_client_within(120, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] after Shift\\+Enter the composer holds: 'first\\\\nsecond'\n"
              "(.|\n)*\\[test\\] after Ctrl\\+A and z the composer holds: 'z'\n");
}

// The font of the composer's first shaped letter (none while it holds
// none shaped).
std::optional<text_engine::FontId> composer_font(ui_shell::App& app) {
  const Found f = hub_tab(app);
  if (f.tab == nullptr) return std::nullopt;
  for (const text_engine::LayoutRun& run : f.tab->slot().pane().composer_input().editor.buffer().layout_runs())
    if (!run.glyphs.empty()) return run.glyphs.front().font_id;
  return std::nullopt;
}

// Text typed into the composer, then Settings › Font's second set: the
// composer's letters, unchanged, are drawn in the new set's fonts at once
// (reapplying its family kept their old shaping).
TEST_F(HubTabKeysRun, AFontChangeShapesTheComposersTextAgain) {
  using settings_steps::choose;
  static std::optional<text_engine::FontId> before;
  std::vector<Step> steps = type_into_the_composer("Paris");
  steps.push_back({[](ui_shell::App& app) {
                     before = composer_font(app);
                     std::fprintf(stderr, "[test] typed: the composer holds '%s', shaped: %s\n", composer(app).c_str(),
                                  before ? "yes" : "no");
                     return click(settings_steps::kRailSettings);
                   },
                   true,
                   [](ui_shell::App& app) { return composer(app) == "Paris" && composer_font(app).has_value(); }, 20});
  steps.push_back(choose(modal_host::kFontRow, 1));
  steps.push_back(settings_steps::close_settings());
  steps.push_back({[](ui_shell::App& app) {
                     const std::optional<text_engine::FontId> after = composer_font(app);
                     std::fprintf(stderr, "[test] after the font change: font %u, the composer '%s', its letters %s\n",
                                  client(app, "test").look->font, composer(app).c_str(),
                                  !after ? "unshaped" : *after == *before ? "in the old font" : "in a new font");
                     return std::vector<ShellInputEvent>{};
                   },
                   true,
                   [](ui_shell::App& app) {
                     return !settings_steps::settings_open(app) && hub_tab(app).tab->queued() == 0;
                   },
                   30});
  steps.push_back(end_run());
  EXPECT_EXIT(run_client_within(120, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] typed: the composer holds 'Paris', shaped: yes\n"
              "(.|\n)*\\[test\\] after the font change: font 1, the composer 'Paris', its letters in a new font\n");
}

}  // namespace hub_tab_keys_run
}  // namespace tavrin_client
