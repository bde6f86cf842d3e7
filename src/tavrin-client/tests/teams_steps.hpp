// The steps of a live program run into the "Teams & people" window, as a
// user takes them: Settings on the rail, "Teams & people…" in the settings
// dialog; and the window's body as the script reads it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "access-pane/share_dialog.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "tavrin-client/teams_window_host.hpp"
#include "ui-shell/frame_tick.hpp"

namespace tavrin_client::teams_steps {

// Where a 1600 x 900 main window puts Settings on the rail; quant's row in
// the Teams & people window; in the Dashboards window (900 x 560), Risk
// Overview's row and Share… at the foot of its preview.
inline constexpr served_run::At kSettings{42, 799};
inline constexpr served_run::At kQuantRow{68, 175};
inline constexpr served_run::At kBrowserRiskRow{83, 242}, kBrowserShare{764, 537};

// The Teams & people window once shown (`presented`: once its last picture
// is on the screen).
inline teams_window::TeamsWindow* open_teams(ui_shell::App& app, bool presented = true) {
  TeamsHost* host = teams_host(app);
  if (host == nullptr || !app.teams || !app.teams->visible || (presented && !app.teams->presented)) return nullptr;
  return host->window().is_open() ? &host->window() : nullptr;
}

inline ui_shell::WindowId into_teams(ui_shell::App& app) { return app.teams->window_id; }

// The settings dialog open over the main window, its "Teams & people…"
// laid out.
inline bool settings_open(ui_shell::App& app) {
  ClientRoot* root = client_root(app.roots[0]);
  return root != nullptr && root->modal.settings.open && root->modal.settings.teams_button.rect.width > 0;
}

// Settings on the rail, then "Teams & people…" once the dialog shows it.
// Both steps keep the main window's clock running while they wait.
inline std::vector<scripted_client::Step> to_teams_window() {
  const auto press_teams_button = [](ui_shell::App& app) {
    const ui_paint::Rect r = client_root(app.roots[0])->modal.settings.teams_button.rect;
    return served_run::click({r.x + r.width / 2, r.y + r.height / 2});
  };
  std::vector<scripted_client::Step> steps;
  steps.push_back({[](ui_shell::App&) { return served_run::click(kSettings); }, true,
                   served_run::announced("the dashboards on the ring", {})});
  steps.push_back({press_teams_button, true, served_run::announced("the settings dialog", settings_open), 30});
  return steps;
}

// A step into the Teams & people window that waits for `ready` without the
// main window's clock running: nothing but the Teams window wakes the
// client while it waits.
inline scripted_client::Step in_teams(std::function<std::vector<ui_shell::ShellInputEvent>(ui_shell::App&)> events,
                                      std::string what, std::function<bool(ui_shell::App&)> ready,
                                      int quiet_ticks = 30) {
  scripted_client::Step s{std::move(events), false, served_run::announced(std::move(what), std::move(ready)),
                          quiet_ticks};
  s.target = into_teams;
  return s;
}

// The Teams window's caret has stopped blinking (it stays shown from six
// seconds after its field changed): the picture holds still.
inline bool caret_at_rest(ui_shell::App& app) {
  const ui_shell::CaretBlink& rec = app.carets[3];
  return rec.started && !ui_shell::caret_phase(app.clocks.now() - *rec.started).next_change;
}

// quant's page, then "Add people to this team", `name` typed and the first
// suggestion taken with Down and Enter: the steps that ask the service to
// add a person to quant.
inline std::vector<scripted_client::Step> add_to_quant(std::string name) {
  std::vector<scripted_client::Step> steps = to_teams_window();
  steps.push_back(in_teams([](ui_shell::App&) { return served_run::click(kQuantRow); },
                           "the Teams & people window listing the teams", [](ui_shell::App& app) {
                             teams_window::TeamsWindow* w = open_teams(app, false);
                             return w != nullptr && w->pane().list_rows().size() >= 3;
                           }));
  steps.push_back(in_teams(
      [](ui_shell::App& app) {
        const ui_paint::Rect r = open_teams(app, false)->pane().member_search.field.rect;
        return served_run::click({r.x + r.width / 2, r.y + r.height / 2});
      },
      "quant's page with its member search", [](ui_shell::App& app) {
        teams_window::TeamsWindow* w = open_teams(app, false);
        return w != nullptr && w->pane().heading_text() == "quant" && w->pane().member_search_shown() &&
               w->pane().member_search.field.rect.width > 0;
      }));
  steps.push_back(in_teams([name](ui_shell::App&) { return served_run::type_text(name); }, "the member search focused",
                           [](ui_shell::App& app) {
                             teams_window::TeamsWindow* w = open_teams(app, false);
                             return w != nullptr && w->pane().focus() == access_pane::TeamsFocus::MemberSearch;
                           }));
  steps.push_back(in_teams(
      [](ui_shell::App&) {
        std::vector<ui_shell::ShellInputEvent> out = scripted_client::named_key(window_loop::key::kArrowDown);
        for (const ui_shell::ShellInputEvent& e : scripted_client::named_key(window_loop::key::kEnter)) out.push_back(e);
        return out;
      },
      "the member search's suggestion", [](ui_shell::App& app) {
        teams_window::TeamsWindow* w = open_teams(app, false);
        return w != nullptr && w->pane().suggestions() && w->pane().suggestions()->size() == 1;
      }));
  return steps;
}

// The main window's Share dialog while it is open.
inline access_pane::ShareDialog* share_dialog(ui_shell::App& app) {
  ClientRoot* root = client_root(app.roots[0]);
  access_pane::ShareDialog* d = root != nullptr ? root->modal.share_dialog() : nullptr;
  return d != nullptr && d->is_open() ? d : nullptr;
}

// B in the main window, Risk Overview's row and Share… in the Dashboards
// window: the steps that open the main window's Share dialog on Risk
// Overview.
inline std::vector<scripted_client::Step> to_risk_share() {
  const auto into_browser = [](ui_shell::App& app) { return app.browser->window_id; };
  std::vector<scripted_client::Step> steps;
  steps.push_back({[](ui_shell::App&) {
                     return std::vector<ui_shell::ShellInputEvent>{scripted_client::key("b", true),
                                                                   scripted_client::key("b", false)};
                   },
                   true, served_run::announced("the dashboards on the ring", {})});
  scripted_client::Step row{[](ui_shell::App&) { return served_run::click(kBrowserRiskRow); }, true,
                            served_run::announced("the Dashboards window shown",
                                                  [](ui_shell::App& app) { return app.browser && app.browser->visible; }),
                            120};
  row.target = into_browser;
  steps.push_back(std::move(row));
  scripted_client::Step share{[](ui_shell::App&) { return served_run::click(kBrowserShare); }, true, {}, 60};
  share.target = into_browser;
  steps.push_back(std::move(share));
  return steps;
}

// The names the window's list shows, in its order ("none" for none).
inline std::string listed_names(const teams_window::TeamsWindow& w) {
  std::string out;
  for (const access_pane::TeamListRow& row : w.pane().list_rows()) out += (out.empty() ? "" : ", ") + row.first;
  return out.empty() ? std::string("none") : out;
}

}  // namespace tavrin_client::teams_steps
