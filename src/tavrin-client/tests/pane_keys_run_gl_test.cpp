// Keys and arrows on an open dashboard, as a user meets them: the real
// client in mock mode, driven through the application's own input routing.
//
//  - Risk opened flat from the front card, a row of its left pane's grid
//    clicked: that pane holds the keys. "t" then goes to the grid (its
//    filter strip opens with the letter) and the look stays light (the
//    letter used to switch the whole look to dark); a paste (Ctrl+V) goes
//    to the grid too (it used to reach nothing).
//  - The left pane's Limits tab dragged over the Alerts pane: Arrow Up
//    moves the drop one level, as a wheel notch does (the arrows did
//    nothing).
//  - A filter typed into the grid, then Settings › Font changed by clicks:
//    the filter's letters are shaped again in the new font (they kept the
//    old one until edited).
#include <gtest/gtest.h>

#include <any>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "dashboard/viewer.hpp"
#include "dataview-tab/dvtab.hpp"
#include "docking/dashboard_content.hpp"
#include "os/clipboard.hpp"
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
namespace pane_keys_run {

using namespace scripted_client;
using served_run::At;
using served_run::click;
using served_run::kFrontCard;
using served_run::open_flat;
using ui_shell::ShellInputEvent;
using K = ShellInputEvent::Kind;

// Where a 1600 x 900 main window draws, with Risk open flat, the left
// pane's Limits tab (the second of Exposure and Limits) and a point inside
// the Alerts pane.
constexpr At kLimitsTab{222, 79}, kAlertsPane{1300, 500};

dashboard::Viewer& viewer(ui_shell::App& app) { return main_dashboards(app)->viewer(); }

docking::DashboardContent* open_content(ui_shell::App& app) {
  dashboard::Viewer& v = viewer(app);
  if (!v.selected || *v.selected >= v.dashboards.size()) return nullptr;
  return v.dashboards[*v.selected].content.get();
}

// The open dashboard's leftmost data view tab (the left pane's grid) and
// its pane.
struct Found {
  dataview_tab::DvTab* tab = nullptr;
  docking::PanelId panel = 0;
};
Found left_grid(ui_shell::App& app) {
  Found found;
  docking::DashboardContent* content = open_content(app);
  if (content == nullptr) return found;
  for (const docking::PanelId pid : content->panel_ids()) {
    std::any any = content->content_of_mut(pid)->as_any();
    auto** box = std::any_cast<tabpane::TabBox*>(&any);
    if (box == nullptr) continue;
    auto* tab = dynamic_cast<dataview_tab::DvTab*>((*box)->selected_content());
    if (tab != nullptr && (found.tab == nullptr || tab->bounds.x < found.tab->bounds.x)) found = {tab, pid};
  }
  return found;
}

bool grid_shown(ui_shell::App& app) {
  const Found f = left_grid(app);
  return open_flat(app) && f.tab != nullptr && f.tab->bounds.width > 0 && f.tab->pane.table_visible() &&
         !f.tab->pane.in_empty_state() && f.tab->pane.shown_grid() != nullptr;
}

// A click on the grid's third line (below its header), where a row lies.
std::vector<ShellInputEvent> click_row(ui_shell::App& app) {
  const Found f = left_grid(app);
  const ui_paint::Rect body = f.tab->pane.table_body_rect();
  return click({f.tab->bounds.x + body.x + body.width / 3, f.tab->bounds.y + body.y + 64});
}

bool row_selected(ui_shell::App& app) {
  const Found f = left_grid(app);
  const table::Table* grid = f.tab != nullptr ? f.tab->pane.shown_grid() : nullptr;
  return grid != nullptr && grid->view.selected().has_value();
}

// What the grid's filter strip holds, its chips' texts one after the other.
std::string strip_text(ui_shell::App& app) {
  std::string out;
  for (const auto& chip : left_grid(app).tab->pane.filter_strip.chips) out += chip.input.input.text();
  return out;
}

// The look's theme when the row was clicked.
std::optional<std::uint32_t> clicked_theme;

// Says whether the look is still the one of the click, whether the left
// pane holds the keys and what the grid's filter strip holds.
std::vector<ShellInputEvent> say(ui_shell::App& app, const char* when) {
  const std::uint32_t theme = app.hook().main_theme_index(app);
  if (!clicked_theme) clicked_theme = theme;
  const std::optional<docking::PanelId> keys = open_content(app)->key_pane();
  std::fprintf(stderr, "[test] %s: the look %s, the grid holds the keys: %s, its strip: '%s'\n", when,
               theme == *clicked_theme ? "kept" : "switched", keys == left_grid(app).panel ? "yes" : "no",
               strip_text(app).c_str());
  return {};
}

class PaneKeysRun : public RunFolder {
 protected:
  PaneKeysRun() : RunFolder("TAVRIN_PANE_KEYS_DIR", "pane-keys") {}
};

TEST_F(PaneKeysRun, AClickedGridRowTakesTheLettersAndThePaste) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kFrontCard); }, true});
  steps.push_back({click_row, true, grid_shown, 30});
  steps.push_back({[](ui_shell::App& app) {
                     say(app, "clicked");
                     app.modifiers = 0;
                     return served_run::type_text("t");
                   },
                   true, row_selected, 20});
  steps.push_back({[](ui_shell::App& app) {
                     say(app, "after t");
                     os::clipboard::set_text("ab");
                     return served_run::ctrl_key(app, "v");
                   },
                   true, {}, 20});
  steps.push_back({[](ui_shell::App& app) {
                     app.modifiers = 0;
                     return say(app, "after Ctrl+V");
                   },
                   true, {}, 20});
  steps.push_back(end_run());
  EXPECT_EXIT(run_client_within(120, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] clicked: the look kept, the grid holds the keys: yes, its strip: ''\n"
              "(.|\n)*\\[test\\] after t: the look kept, the grid holds the keys: yes, its strip: 't'\n"
              "(.|\n)*\\[test\\] after Ctrl\\+V: the look kept, the grid holds the keys: yes, its strip: 'tab'\n");
}

// The level the carried pane would drop at, said as "level/top", or "none".
std::string drop_level(ui_shell::App& app) {
  docking::DashboardContent* content = open_content(app);
  const auto level = content != nullptr ? content->drop_level() : std::nullopt;
  if (!level) return "none";
  return std::to_string(level->first) + "/" + std::to_string(level->second);
}

TEST_F(PaneKeysRun, ArrowUpMovesTheDropOfADraggedPane) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kFrontCard); }, true});
  // The Limits tab pressed and carried, a move a tick, over the Alerts pane.
  steps.push_back({[](ui_shell::App&) {
                     std::vector<ShellInputEvent> out = {pointer(K::PointerMoved, kLimitsTab.x, kLimitsTab.y),
                                                         pointer(K::PointerDown, kLimitsTab.x, kLimitsTab.y)};
                     for (int i = 1; i <= 12; ++i) {
                       const float t = float(i) / 12;
                       out.push_back(pointer(K::PointerMoved, kLimitsTab.x + (kAlertsPane.x - kLimitsTab.x) * t,
                                             kLimitsTab.y + (kAlertsPane.y - kLimitsTab.y) * t));
                     }
                     return out;
                   },
                   true, grid_shown, 30});
  static std::string before;
  steps.push_back({[](ui_shell::App& app) {
                     before = drop_level(app);
                     std::fprintf(stderr, "[test] dragging: %s\n", open_content(app)->is_dragging() ? "yes" : "no");
                     return named_key(window_loop::key::kArrowUp);
                   },
                   true, [](ui_shell::App& app) { return drop_level(app) != "none"; }, 20});
  steps.push_back({[](ui_shell::App& app) {
                     const std::string after = drop_level(app);
                     std::fprintf(stderr, "[test] drop level %s, after Arrow Up %s: %s\n", before.c_str(),
                                  after.c_str(), after != before ? "moved" : "unmoved");
                     return std::vector<ShellInputEvent>{};
                   },
                   true, {}, 20});
  steps.push_back(end_run());
  EXPECT_EXIT(run_client_within(120, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] dragging: yes\n(.|\n)*\\[test\\] drop level [0-9]+/[1-9][0-9]*, after Arrow Up [0-9/]+: "
              "moved\n");
}

// The font of the first shaped letter in the grid's filter chips (none
// while no chip holds a shaped letter).
std::optional<text_engine::FontId> typed_font(ui_shell::App& app) {
  for (const auto& chip : left_grid(app).tab->pane.filter_strip.chips)
    for (const text_engine::LayoutRun& run : chip.input.input.editor.buffer().layout_runs())
      if (!run.glyphs.empty()) return run.glyphs.front().font_id;
  return std::nullopt;
}

TEST_F(PaneKeysRun, AFontChangeShapesTheTypedFilterAgain) {
  using settings_steps::choose;
  static std::optional<text_engine::FontId> before;
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kFrontCard); }, true});
  steps.push_back({click_row, true, grid_shown, 30});
  steps.push_back({[](ui_shell::App& app) {
                     app.modifiers = 0;
                     return served_run::type_text("t");
                   },
                   true, row_selected, 20});
  steps.push_back({[](ui_shell::App& app) {
                     before = typed_font(app);
                     std::fprintf(stderr, "[test] typed: its strip: '%s', shaped: %s\n", strip_text(app).c_str(),
                                  before ? "yes" : "no");
                     return click(settings_steps::kRailSettings);
                   },
                   true, [](ui_shell::App& app) { return typed_font(app).has_value(); }, 20});
  steps.push_back(choose(modal_host::kFontRow, 1));
  steps.push_back(settings_steps::close_settings());
  steps.push_back({[](ui_shell::App& app) {
                     const std::optional<text_engine::FontId> after = typed_font(app);
                     std::fprintf(stderr, "[test] after the font change: font %u, its strip: '%s', its letters %s\n",
                                  client(app, "test").look->font, strip_text(app).c_str(),
                                  !after ? "unshaped" : *after == *before ? "in the old font" : "in a new font");
                     return std::vector<ShellInputEvent>{};
                   },
                   true, [](ui_shell::App& app) { return !settings_steps::settings_open(app); }, 30});
  steps.push_back(end_run());
  EXPECT_EXIT(run_client_within(120, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] typed: its strip: 't', shaped: yes\n"
              "(.|\n)*\\[test\\] after the font change: font 1, its strip: 't', its letters in a new font\n");
}

}  // namespace pane_keys_run
}  // namespace tavrin_client
