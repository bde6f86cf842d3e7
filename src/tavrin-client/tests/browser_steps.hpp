// The Dashboards window as the program runs reach it: its window, whether
// it is shown and lists the dashboards, a click on a dashboard's row where
// its list draws it, and a click on one of the footer's buttons (Open,
// Rename…) where the window draws it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "dashboard/browser.hpp"
#include "dashboard/viewer.hpp"
#include "served_run.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"

namespace tavrin_client::browser_steps {

// The footer's buttons, in the order the window draws them.
inline constexpr std::size_t kOpen = 0, kRename = 1;

// The main window's browser, which the Dashboards window shows.
inline const dashboard::Browser& browser(ui_shell::App& app) { return main_dashboards(app)->viewer().browser; }

// The window the steps' events go to.
inline ui_shell::WindowId window(ui_shell::App& app) { return app.browser->window_id; }

// Shown, drawn, and listing at least `rows` dashboards.
inline bool lists(ui_shell::App& app, std::size_t rows) {
  return app.browser && app.browser->visible && app.browser->presented && main_dashboards(app) != nullptr &&
         browser(app).order().size() >= rows;
}

// The name of the dashboard selected in the window ("" for none).
inline std::string selected_name(ui_shell::App& app) {
  const dashboard::Browser& b = browser(app);
  const dashboard::BrowserRow* r = b.selected() ? b.row_by_id(*b.selected()) : nullptr;
  return r != nullptr ? r->name : std::string();
}

// A click on the row named `name` where the list draws it: under its
// group's row, "Yours" first.
inline std::vector<ui_shell::ShellInputEvent> click_row(ui_shell::App& app, std::string_view name) {
  const dashboard::Browser& b = browser(app);
  std::vector<std::string> shown;
  for (const bool mine : {true, false}) {
    bool group = false;
    for (const auto& [row_mine, id] : b.order()) {
      if (row_mine != mine) continue;
      if (!group) shown.emplace_back();
      group = true;
      shown.push_back(id);
    }
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const dashboard::BrowserRow* r = shown[i].empty() ? nullptr : b.row_by_id(shown[i]);
    if (r == nullptr || r->name != name) continue;
    const float y = b.list.body_top() + (float(i) + 0.5f) * b.list.row_height - b.list.scroll_y.offset;
    return served_run::click({b.list.rect.x + 45, y});
  }
  std::fprintf(stderr, "[test] no %.*s row in the browser's list\n", int(name.size()), name.data());
  return {};
}

// A click on the footer's button `button` (`kOpen`, `kRename`, ...) of the
// selected row, called `label` on standard error.
inline std::vector<ui_shell::ShellInputEvent> click_footer(ui_shell::App& app, std::size_t button,
                                                           const char* label) {
  const dashboard::Browser& b = browser(app);
  const auto [w, h] = app.browser->window->inner_size();
  for (const auto& [i, r] : b.footer_buttons(b.layout({0, 0, float(w), float(h)}))) {
    if (i != button) continue;
    std::fprintf(stderr, "[test] %s at %.0f,%.0f\n", label, r.x + r.width / 2, r.y + r.height / 2);
    return served_run::click({r.x + r.width / 2, r.y + r.height / 2});
  }
  std::fprintf(stderr, "[test] no %s in the browser's footer\n", label);
  return {};
}

}  // namespace tavrin_client::browser_steps
