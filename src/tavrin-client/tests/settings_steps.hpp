// The Settings dialog as the program runs reach it: its rail entry, whether
// it is open and drawn, a click on one of a row's choices where the dialog
// draws it, and Escape to close it.
#pragma once

#include <cstddef>

#include "tavrin-client/modal_hook.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "tavrin-client/client_app.hpp"

namespace tavrin_client::settings_steps {

// The rail's Settings entry in a 1600 x 900 main window.
inline constexpr served_run::At kRailSettings{42, 799};

// The dialog is open on the main window and its rows are laid out.
inline bool settings_open(ui_shell::App& app) {
  ClientRoot* root = client_root(app.roots[0]);
  return root != nullptr && root->modal.settings.open && root->modal.settings.rows[kThemeRow].strip.rect.width > 0;
}

// A click on choice `i` of the dialog's row `row`, where the dialog now
// draws it, once it is open.
inline scripted_client::Step choose(std::size_t row, std::size_t i) {
  return {[row, i](ui_shell::App& app) {
            const ui_paint::Rect r = client_root(app.roots[0])->modal.settings.rows[row].strip.segment_rect(i);
            return served_run::click({r.x + r.width / 2, r.y + r.height / 2});
          },
          true, settings_open, 20};
}

// Escape: the dialog closes.
inline scripted_client::Step close_settings() {
  return {[](ui_shell::App&) { return scripted_client::named_key(window_loop::key::kEscape); }, true, settings_open, 20};
}

}  // namespace tavrin_client::settings_steps
