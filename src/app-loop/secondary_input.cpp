// Secondary window input: the browser, the two assistants, the inspector,
// the editor and the Teams window, each routed to its body.
#include <cctype>

#include "app-loop/input.hpp"
#include "base/panic.hpp"

namespace app_loop {

namespace {

using ui_shell::App;
using ui_shell::SecondaryBody;
using ui_shell::SecondaryWindow;
using ui_shell::ShellInputEvent;
using K = ShellInputEvent::Kind;
namespace wk = ui_shell::window_kinds;

// A body's cursor zone as the window's cursor, per window kind.
std::uint32_t body_cursor(std::int64_t kind, std::optional<std::uint32_t> zone) {
  if (!zone) return cursor::kDefault;
  // Zones 0 to 3 mean a resize direction in every kind of window, so they are settled before the
  // kind is looked at.
  if (*zone <= 3) return zone_cursor(*zone);
  switch (kind) {
    case wk::kAssistant: return cursor::kDefault;  // chrome zones only
    case wk::kEditor: return cursor::kColumn;      // any higher zone
    default: break;
  }
  if (*zone == ui_shell::body_zone::kColumn) return cursor::kColumn;
  if (*zone == ui_shell::body_zone::kRow) return kind == wk::kTeams ? cursor::kDefault : cursor::kRow;
  if (*zone == ui_shell::body_zone::kClickable && kind == wk::kBrowser) return cursor::kPointer;
  return cursor::kDefault;
}

// Brings a window in line with its body's state, for instance after the body asked to close. Only
// the assistants need the index, as there are two of them; an unknown kind does nothing.
void run_sync(App& app, std::int64_t kind, std::uint64_t index) {
  ui_shell::AppHooks& h = app.hook();
  switch (kind) {
    case wk::kBrowser: h.sync_browser_window(app); break;
    case wk::kAssistant: h.sync_assistant_window(app, static_cast<std::size_t>(index)); break;
    case wk::kInspector: h.sync_inspector_window(app, false); break;
    case wk::kEditor: h.sync_editor_window(app); break;
    case wk::kTeams: h.sync_teams_window(app); break;
    default: break;
  }
}

// "input" after an event other than a move or a press: on the window
// (hidden windows drop it), the browser's also on the main root for a
// release or a key, an assistant's on both assistant windows.
void push_after(App& app, std::int64_t kind, SecondaryWindow& w, bool release_or_key) {
  if (kind == wk::kAssistant) {
    for (auto& a : app.assistants)
      if (a) a->push_reason("input");
    return;
  }
  w.push_reason("input");
  if (kind == wk::kBrowser && release_or_key && !app.roots.empty()) app.roots[0].push_reason("input");
}

// An assistant's release or key moved the hub slot: the main root redraws.
void hub_moved(App& app, std::int64_t kind, std::optional<std::uint64_t> before) {
  if (kind != wk::kAssistant || app.roots.empty()) return;
  // `before` must be read ahead of the call into the body, or the change would already be in it.
  // Two absent revisions compare equal and cause no redraw.
  if (app.hook().hub_revision(app) != before) app.roots[0].push_reason("input");
}

bool main_prompt_open(App& app) {
  if (app.roots.empty()) return false;
  ui_shell::RootInput* main = app.hook().root_input(app, 0);
  // A main window without a port counts as having no prompt.
  return main != nullptr && main->prompt_open();
}

void browser_closed(App& app) {
  ui_shell::AppHooks& h = app.hook();
  if (h.has_document_host(app)) h.host_set_browser_open(app, false);
}

void secondary_key(App& app, std::int64_t kind, std::uint64_t index, SecondaryWindow& w, SecondaryBody& body,
         const window_loop::KeyEvent& k) {
  ui_shell::AppHooks& h = app.hook();
  const bool shift = ui_shell::shift_held(app.modifiers);
  const bool ctrl = ui_shell::ctrl_only(app.modifiers);
  // Taken for every kind, though `hub_moved` uses it for the assistants alone.
  const auto before = h.hub_revision(app);
  switch (kind) {
    case wk::kBrowser:
      // True from the browser's body means the key closed it. The host and the main window's port
      // are told first, so the sync runs with both already knowing.
      if (body.key(k, shift, ctrl)) {
        browser_closed(app);
        if (ui_shell::RootInput* main = h.root_input(app, 0)) main->browser_set_open(false);
        h.sync_browser_window(app);
      }
      break;
    case wk::kAssistant: {
      // The body cannot read the clipboard, so Ctrl+V is caught here and the text handed over.
      // With no text the press is dropped; a repeat is not a paste and goes to the body as an
      // ordinary key.
      const bool paste = ctrl && !k.repeat && k.named == window_loop::key::kNone && k.character.size() == 1 &&
                         std::tolower(static_cast<unsigned char>(k.character[0])) == 'v';
      if (paste) {
        if (auto text = h.clipboard_text(app)) body.paste(*text);
      } else {
        body.key(k, shift, ctrl);
      }
      // Asked after a paste as well as after a key, since both go through the body.
      if (body.take_close()) run_sync(app, kind, index);
      break;
    }
    case wk::kInspector:
    case wk::kTeams:
      body.key(k, shift, ctrl);
      if (body.take_close()) run_sync(app, kind, index);
      break;
    case wk::kEditor:
      body.key(k, shift, ctrl);
      // The body only offers the copied text; the clipboard is written here, before the sync.
      if (auto copy = body.take_copy_text()) h.set_clipboard_text(app, std::move(*copy));
      h.sync_editor_window(app);
      break;
    default: break;
  }
  push_after(app, kind, w, true);
  hub_moved(app, kind, before);
}

void secondary_release(App& app, std::int64_t kind, std::uint64_t index, SecondaryWindow& w, SecondaryBody& body) {
  ui_shell::AppHooks& h = app.hook();
  const auto before = h.hub_revision(app);
  // The release happens where the last move left the pointer, not at coordinates of this event.
  // The inspector is the one kind that acts on the answer; the others are asked for their state
  // below.
  const bool asked = body.release(w.pointer_x, w.pointer_y, app.clocks.wall_ms());
  switch (kind) {
    case wk::kBrowser:
      // The browser shows a close by no longer being open, not through `take_close`.
      if (!body.is_open()) {
        browser_closed(app);
        h.sync_browser_window(app);
      }
      break;
    case wk::kInspector:
      if (asked) run_sync(app, kind, index);
      break;
    case wk::kEditor: h.sync_editor_window(app); break;
    // The two assistants and the Teams window.
    default:
      if (body.take_close()) run_sync(app, kind, index);
      break;
  }
  push_after(app, kind, w, true);
  hub_moved(app, kind, before);
}

}  // namespace

// Does nothing until the application is initialised, or when the window or its body does not
// exist. The prompt check comes before any call that changes the body, so an open prompt in the
// main window keeps presses, wheel and keys away from it.
void handle_secondary_input(App& app, std::int64_t kind, std::uint64_t index, const ShellInputEvent& event) {
  if (!app.init) return;
  // Checked before the lookups below, which take the index as it is.
  TAVRIN_ASSERT(kind != wk::kAssistant || index < 2, "an assistant index is 0 or 1, not {}", index);
  SecondaryWindow* w = ui_shell::secondary(app, kind, index);
  ui_shell::AppHooks& h = app.hook();
  SecondaryBody* body = h.secondary_body(app, kind, index);
  if (w == nullptr || body == nullptr) return;

  // While the main window's rename prompt is open, it keeps the keyboard
  // and the pointer's presses: those go back to the main window.
  if (main_prompt_open(app)) {
    // Moves are still stored, so the first press after the prompt closes lands in the right place.
    // Losing the pointer or the focus falls through to the normal handling, so the body does not
    // keep a stale hover. `app.roots[0]` exists here because an open prompt implies a main window.
    switch (event.kind) {
      case K::PointerMoved:
        w->pointer_x = event.x;
        w->pointer_y = event.y;
        return;
      case K::PointerDown:
      case K::Wheel:
      case K::Key:
        app.queue_command(ui_shell::ShellCommand::simple(ui_shell::ShellCommand::Kind::Focus, app.roots[0].window_id));
        app.roots[0].push_reason("input");
        return;
      case K::PointerUp: return;
      default: break;
    }
  }

  // Whatever this input queues for a service is carried by the frame
  // tick's slot pump before the loop sleeps; a move queues nothing.
  if (event.kind != K::PointerMoved) app.pump_owed = true;

  switch (event.kind) {
    case K::PointerMoved: {
      w->pointer_x = event.x;
      w->pointer_y = event.y;
      const bool changed = body->pointer_move(event.x, event.y);
      // Set on every move, since the zone can change while the body's content does not; only a
      // changed body costs a redraw.
      h.set_window_cursor(app, w->window_id, body_cursor(kind, body->cursor_zone(event.x, event.y)));
      if (changed) w->redraw_reasons.push_back("input");
      break;
    }
    case K::PointerLeft:
    case K::FocusLost:
      // The Teams body treats lost focus as the pointer leaving; the other kinds have a call of
      // their own for it.
      if (event.kind == K::PointerLeft || kind == wk::kTeams) {
        body->pointer_leave();
      } else {
        body->focus_lost();
      }
      push_after(app, kind, *w, false);
      break;
    case K::PointerDown: {
      if (event.button != window_loop::button::kLeft) break;
      body->press(w->pointer_x, w->pointer_y, ui_shell::shift_held(app.modifiers));
      // Asked for after the press, because the press decides whether it hit a part that moves or
      // resizes the window. The move or resize itself is then started through the hooks.
      const ui_shell::WindowGesture g = body->take_gesture();
      if (g.kind == ui_shell::WindowGesture::Kind::Move) {
        h.begin_window_move(app, w->window_id);
      } else if (g.kind == ui_shell::WindowGesture::Kind::Resize) {
        h.begin_window_resize(app, w->window_id, g.direction);
      }
      w->redraw_reasons.push_back("input");
      break;
    }
    case K::PointerUp:
      if (event.button != window_loop::button::kLeft) break;
      secondary_release(app, kind, index, *w, *body);
      break;
    case K::Wheel: {
      // A pixel delta of 120 at scale 1 is 3 lines in the browser (over 40) and 2.5 in the other
      // windows (over 48).
      const float per_line = kind == wk::kBrowser ? 40.0f : 48.0f;
      const float lines = wheel_lines(event, static_cast<float>(h.window_scale(app, w->window_id)), per_line);
      // A wheel the body did not use, for example at the end of a list, causes no redraw.
      if (body->wheel(w->pointer_x, w->pointer_y, lines, ui_shell::ctrl_only(app.modifiers),
                      ui_shell::shift_held(app.modifiers)))
        push_after(app, kind, *w, false);
      break;
    }
    case K::Key:
      // Bodies see presses and their repeats; releases of keys are dropped here.
      if (event.key.pressed) secondary_key(app, kind, index, *w, *body, event.key);
      break;
    case K::Resized:
    case K::DroppedFile: break;
  }
}

}  // namespace app_loop
