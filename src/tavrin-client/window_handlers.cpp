// The window handlers of the application: the title-bar buttons of a root
// window (the close button while a dialog is up included), the browser's
// window following its drawer, share requests for the main window, and the
// keys handed back to the window a dialog of the main window was opened for.
//
// Frame thread only. The window library's operations (minimise, maximise)
// go through the hooks, so the handlers never touch a window object.
#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/panic.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "tavrin-client/browser_window.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/drain.hpp"
#include "tavrin-client/satellites.hpp"
#include "ui-shell/secondary_windows.hpp"
#include "window-loop/window_loop.hpp"

namespace tavrin_client {

namespace {

// What title-bar button `button` of root window `index` is: a satellite's
// house button (left of the three), or one of the window's own by its kind;
// none for an absent button.
struct TitleButton {
  bool house = false;
  std::uint8_t kind = 0;
};

std::optional<TitleButton> title_button(ui_shell::App& app, std::size_t index, std::size_t button) {
  if (has_house_button(app, index)) {
    if (button == 0) return TitleButton{true, 0};
    --button;
  }
  ClientRoot* r = client_root(app.roots[index]);
  const auto buttons = r ? r->buttons : window_loop::titlebar_buttons();
  if (button >= buttons.size() || !buttons[button].present) return std::nullopt;
  return TitleButton{false, buttons[button].kind};
}

}  // namespace

void on_titlebar_button(ui_shell::App& app, std::size_t index, std::size_t button) {
  TAVRIN_ASSERT(index < app.roots.size(), "a title-bar button of root window {} of {}", index, app.roots.size());
  const std::optional<TitleButton> b = title_button(app, index, button);
  if (!b) return;
  // The house button sends the satellite's pane home, as its close does.
  if (b->house) {
    app.hook().close_root_window(app, index, true, "input");
    return;
  }
  ui_shell::RootWindow& root = app.roots[index];
  ClientRoot* r = client_root(root);
  ui_shell::AppHooks& h = app.hook();
  switch (b->kind) {
    case window_loop::kTitlebarMinimise:
      h.minimize_window(app, root.window_id);
      break;
    case window_loop::kTitlebarMaximise: {
      const bool next = !h.window_maximized(app, root.window_id);
      h.set_window_maximized(app, root.window_id, next);
      root.maximized = next;
      if (r) {
        r->maximised = next;
        r->chrome_state.maximised = next;
        ++r->chrome_revision;
      }
      root.push_reason("input");
      break;
    }
    case window_loop::kTitlebarClose:
      if (index == 0) {
        h.begin_close_flow(app);
      } else {
        h.close_root_window(app, index, true, "input");
      }
      break;
    default: break;
  }
}

bool press_close_under_modal(ui_shell::App& app, std::size_t index, float x, float y) {
  TAVRIN_ASSERT(index < app.roots.size(), "a title-bar button of root window {} of {}", index, app.roots.size());
  ClientRoot* r = client_root(app.roots[index]);
  auto* d = r ? dynamic_cast<RootDashboards*>(r->viewer.get()) : nullptr;
  if (d == nullptr) return false;
  dashboard::Viewer& v = d->viewer();
  if (!r->prompt.open && !v.modal_active()) return false;
  const std::optional<std::size_t> hit = v.caption.item_at(v.top_bar_rect(), x, y);
  if (!hit) return false;
  const std::optional<TitleButton> b = title_button(app, index, *hit);
  if (!b || b->house || b->kind != window_loop::kTitlebarClose) return false;
  // What would lose the user's work or answer for them keeps the window:
  // the line says which, and the press goes nowhere.
  modal_host::ModalHost& modal = r->modal;
  std::string_view waits;
  if (r->prompt.open) {
    waits = "a question is open -- answer it first";
  } else if (modal.picker_open()) {
    waits = "the sharing question is open -- answer it first";
  } else if (const auto* c = modal.config_dialog.get(); c != nullptr && c->is_open()) {
    waits = "the configure dialog is open -- apply or cancel it first";
  }
  if (!waits.empty()) {
    app.print(fmt::format("[app] the window stays open: {}\n", waits));
    return true;
  }
  // The settings window applies each choice as it is made, the menu and
  // the share dialog hold nothing unsent: they close, and the button takes
  // the press (its release runs the close as it always does).
  if (modal.settings.open) modal.settings.close();
  if (modal.menu.open) {
    modal.menu.open = false;
    modal.menu.hovered.reset();
    modal.menu_context.reset();
  }
  if (modal.share_open()) modal.close_share_dialog();
  ++r->chrome_revision;
  app.roots[index].push_reason("input");
  return v.caption.on_press(v.top_bar_rect(), x, y);
}

// The browser's window follows its drawer: shown while the drawer is open
// in its own-window mode, hidden otherwise; it is never raised here. The
// window is the browser's by kind (`App::browser`).
void ClientHooks::sync_browser_window(ui_shell::App& app) {
  if (!app.browser) return;
  fit_browser_window_to_size(app, state);
  RootDashboards* main = main_dashboards(app);
  if (main == nullptr) return;
  const dashboard::Browser& browser = main->viewer().browser;
  ui_shell::sync_secondary_window(app, *app.browser, browser.own_window(), browser.is_open(), false);
}

// Share requests open the Share dialog of the main window's modal host,
// when every layer there is closed and the host holds the team feed. The
// request often comes from another window (the Dashboards window's
// "Share…", a satellite, the Hub's windows) that lies over the main
// window: the main window comes to the front and takes the keys, or the
// dialog would open out of sight behind the window that asked for it.
// That window is kept, so that closing the dialog brings it back in front.
namespace {

// A window other than the main one that holds the keys now.
std::optional<ui_shell::WindowId> other_window_with_keys(ui_shell::App& app) {
  std::vector<ui_shell::WindowId> ids;
  for (std::size_t i = 1; i < app.roots.size(); ++i) ids.push_back(app.roots[i].window_id);
  for (const ui_shell::SecondaryWindow* w : ui_shell::secondary_window_records(app))
    if (w->visible) ids.push_back(w->window_id);
  for (const ui_shell::WindowId id : ids)
    if (const window_loop::Window* w = ui_shell::find_window(app, id); w != nullptr && w->has_focus()) return id;
  return std::nullopt;
}

// Whether `id` names a window that is still open and shown.
bool window_shown(ui_shell::App& app, ui_shell::WindowId id) {
  for (std::size_t i = 1; i < app.roots.size(); ++i)
    if (app.roots[i].window_id == id) return true;
  for (const ui_shell::SecondaryWindow* w : ui_shell::secondary_window_records(app))
    if (w->window_id == id) return w->visible;
  return false;
}

}  // namespace

bool open_share_dialog(ui_shell::App& app, const ShareSubject& subject, std::optional<ui_shell::WindowId> from) {
  if (app.roots.empty()) return false;
  ClientRoot* root = client_root(app.roots[0]);
  if (root == nullptr) return false;
  if (!from) from = other_window_with_keys(app);
  if (!root->modal.open_share(share_target(subject))) return false;
  root->dialog_return = from && *from != app.roots[0].window_id ? from : std::nullopt;
  app.queue_command(ui_shell::ShellCommand::simple(ui_shell::ShellCommand::Kind::Focus, app.roots[0].window_id));
  return true;
}

void host_dialog_opened(ui_shell::App& app) {
  if (app.roots.empty()) return;
  ClientRoot* root = client_root(app.roots[0]);
  if (root == nullptr) return;
  // A question that follows another keeps the window the first one came
  // from: the keys are on the main window by then.
  if (const auto from = other_window_with_keys(app)) root->dialog_return = from;
  if (root->dialog_return)
    app.queue_command(ui_shell::ShellCommand::simple(ui_shell::ShellCommand::Kind::Focus, app.roots[0].window_id));
}

void return_from_dialog(ui_shell::App& app) {
  if (app.roots.empty()) return;
  ClientRoot* root = client_root(app.roots[0]);
  if (root == nullptr || !root->dialog_return || root->modal.share_open() || root->modal.picker_open() ||
      root->prompt.ask_pending())
    return;
  const ui_shell::WindowId to = *std::exchange(root->dialog_return, std::nullopt);
  if (!window_shown(app, to)) return;
  app.queue_command(ui_shell::ShellCommand::simple(ui_shell::ShellCommand::Kind::Focus, to));
}

void deliver_share_request(ui_shell::App& app, const ShareSubject& subject, std::optional<ui_shell::WindowId> from) {
  if (!app.init) return;  // dropped: nothing can show it yet
  if (open_share_dialog(app, subject, from)) {
    app.print(fmt::format("[access] Share\xE2\x80\xA6 on {}\n", base::log_safe(subject.name, 200)));
    app.roots[0].push_reason("damage");
    return;
  }
  app.print(fmt::format(
      "[access] Share\xE2\x80\xA6 on {}: another room is open (one modal per window; close it first)\n",
      base::log_safe(subject.name, 200)));
}

}  // namespace tavrin_client
