// The steps of a live program run into the "Teams & people" window, as a
// user takes them: Settings on the rail, "Teams & people…" in the settings
// dialog; and the window's body as the script reads it.
#pragma once

#include <string>
#include <vector>

#include "scripted_client.hpp"
#include "served_run.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "tavrin-client/teams_window_host.hpp"

namespace tavrin_client::teams_steps {

// Where a 1600 x 900 main window puts Settings on the rail.
inline constexpr served_run::At kSettings{42, 799};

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

// The names the window's list shows, in its order ("none" for none).
inline std::string listed_names(const teams_window::TeamsWindow& w) {
  std::string out;
  for (const access_pane::TeamListRow& row : w.pane().list_rows()) out += (out.empty() ? "" : ", ") + row.first;
  return out.empty() ? std::string("none") : out;
}

}  // namespace tavrin_client::teams_steps
