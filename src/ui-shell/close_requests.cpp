/*
 * Looks up which kind of window the id names and routes its close to the app's hooks, closing a
 * secondary window's body before its sync runs.
 */
#include "ui-shell/close_requests.hpp"

#include "base/panic.hpp"

namespace ui_shell {

void on_close_requested(App& app, WindowId window) {
  AppHooks& h = app.hook();
  WindowKind k = window_kind(app, window);
  switch (k.kind) {
    case window_kinds::kRoot:
      // Index 0 is the main window; an extra root, say index 1, is closed directly by that index.
      if (k.index == 0) {
        h.begin_close_flow(app);
      } else {
        h.close_root_window(app, static_cast<std::size_t>(k.index), true, "input");
      }
      break;
    case window_kinds::kBrowser:
      TAVRIN_ASSERT(!app.roots.empty(), "a browser closes only beside a main root window");
      h.close_secondary_body(app, k.kind, 0);
      h.sync_browser_window(app);
      break;
    case window_kinds::kAssistant:
      TAVRIN_ASSERT(k.index < 2, "an assistant index is 0 or 1");
      h.close_secondary_body(app, k.kind, k.index);
      h.sync_assistant_window(app, static_cast<std::size_t>(k.index));
      break;
    case window_kinds::kInspector:
      h.close_secondary_body(app, k.kind, 0);
      // False, as in the tick's routine sync; frame_tick passes true after it has adopted a hub
      // request.
      h.sync_inspector_window(app, false);
      break;
    case window_kinds::kEditor:
      h.close_secondary_body(app, k.kind, 0);
      h.sync_editor_window(app);
      break;
    case window_kinds::kTeams:
      h.close_secondary_body(app, k.kind, 0);
      h.sync_teams_window(app);
      break;
    default:
      break;  // no window has the id
  }
}

}  // namespace ui_shell
