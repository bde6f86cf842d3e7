/*
 * Resolves window ids to the windows held in an App and supplies the default behaviour of its
 * hooks on top of that lookup. An id is first classified into a kind and index, which then select
 * a root entry or a secondary slot; the scale, size, move and capture hooks all go through this
 * path and tolerate an id that matches nothing. Closing and exiting only change the App's own
 * records and queue commands, which the shell carries out later. Redraw reasons collect on each
 * window until one drain takes them all. No locks are taken, so everything must run on the frame
 * thread.
 */
#include "ui-shell/app.hpp"

#include "base/panic.hpp"
#include "os/clipboard.hpp"
#include "ui-shell/input_ports.hpp"

#include <cstdio>
#include "dashboard-scene/clock.hpp"

namespace ui_shell {

std::string_view user_event::label(std::uint64_t kind) {
  static constexpr std::string_view kLabels[] = {"quit", "data", "pump", "rest", "socket", "users", "cut", "notice"};
  // The position in the table is the event number, so the order of the labels matters: 7 gives
  // "notice", and 8 or anything larger gives "other".
  return kind < std::size(kLabels) ? kLabels[kind] : std::string_view("other");
}

// The now clock is not set here because its member initializer already supplies the steady clock.
AppClocks::AppClocks()
    : wall_ms([] {
        auto since = std::chrono::system_clock::now().time_since_epoch();
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
        // A count before the epoch is negative, and casting it directly would wrap: -1 would
        // become 18446744073709551615.
        return ms < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(ms);
      }),
      process_ms([] { return dashboard_scene::process_clock_ms(); }),
      instant_at_ms([](double t) { return dashboard_scene::instant_at_ms(t); }),
      steps_with_frames([] { return dashboard_scene::clock_is_fixed(); }) {}

// Hooks start as a plain AppHooks, so hook() has an object to dereference before the boot installs
// another one.
App::App()
    : hooks(std::make_unique<AppHooks>()), print([](std::string_view text) {
        // The length is passed explicitly because a string_view need not end in a null character.
        std::fwrite(text.data(), 1, text.size(), stderr);
      }) {}

std::chrono::nanoseconds App::effective_frame_interval() const {
  return frame_interval.count() == 0 ? kDefaultFrameInterval : frame_interval;
}

WindowFrame AppHooks::window_frame(App& app, const FrameRequest& request) { return WindowFrame{}; }

// Without a document host the program ends at once; with one, the close
// flow replaces whatever request waits (a pending Save or AdoptDividers is
// dropped) and the next tick drains it: the host asks about unsaved work
// and waits for its writes before the program exits.
void AppHooks::begin_close_flow(App& app) {
  if (!has_document_host(app)) {
    app.queue_command(ShellCommand::simple(ShellCommand::Kind::Exit));
    return;
  }
  app.pending_host_request = HostRequest{HostRequest::Kind::CloseFlow, {}, {}};
  // The reason goes to the main window, which is always entry 0; the list can still be empty here.
  if (!app.roots.empty()) app.roots[0].push_reason("input");
}

// The main window is never closed here (its close is the close flow); any
// other root window leaves the list, its render target and its frame state
// go, and the shell is told to destroy the window.
void AppHooks::close_root_window(App& app, std::size_t index, bool flag, Reason reason) {
  if (index == 0) return;
  TAVRIN_ASSERT(index < app.roots.size(), "close after init");
  // The id is copied first, since the erase below destroys this entry and moves later ones down:
  // after closing index 1 of three, the former index 2 is index 1.
  const WindowId id = app.roots[index].window_id;
  // A drag touches the closing window if it began there or currently hovers over it; an empty over
  // never equals an id.
  if (app.panel_drag && (app.panel_drag->started_in == id || app.panel_drag->over == id)) end_drag(app);
  if (app.pointer_capture == id) {
    // Capture has to be released before the erase, because the hook finds the window by searching
    // the roots.
    set_pointer_capture(app, id, false);
    app.pointer_capture.reset();
  }
  app.roots.erase(app.roots.begin() + static_cast<std::ptrdiff_t>(index));
  if (app.init && app.init->executor) app.init->executor->remove_window(id);
  app.queue_command(ShellCommand::simple(ShellCommand::Kind::Close, id));
  forget_window(app, id);
  // Entry 0 still exists, as only an index of 1 or more gets this far.
  app.roots[0].push_reason(reason);
}

void AppHooks::end_drag(App& app) { app.panel_drag.reset(); }

void AppHooks::drag_over(App& app) { end_drag(app); }

std::optional<std::string> AppHooks::clipboard_text(App& app) { return os::clipboard::get_text(); }

void AppHooks::set_clipboard_text(App& app, std::string text) { os::clipboard::set_text(std::move(text)); }

void AppHooks::close_secondary_body(App& app, std::int64_t kind, std::uint64_t index) {
  if (SecondaryBody* body = secondary_body(app, kind, index)) body->close_by_user();
}

// Roots are searched first and the first match wins. An unmatched id yields kind -1 with index 0,
// which secondary() in turn answers with null.
WindowKind window_kind(const App& app, WindowId window) {
  for (std::size_t i = 0; i < app.roots.size(); ++i)
    if (app.roots[i].window_id == window) return {window_kinds::kRoot, i};
  if (app.browser && app.browser->window_id == window) return {window_kinds::kBrowser, 0};
  for (std::size_t i = 0; i < app.assistants.size(); ++i)
    if (app.assistants[i] && app.assistants[i]->window_id == window) return {window_kinds::kAssistant, i};
  if (app.inspector && app.inspector->window_id == window) return {window_kinds::kInspector, 0};
  if (app.editor && app.editor->window_id == window) return {window_kinds::kEditor, 0};
  if (app.teams && app.teams->window_id == window) return {window_kinds::kTeams, 0};
  return {};
}

SecondaryWindow* secondary(App& app, std::int64_t kind, std::uint64_t index) {
  std::optional<SecondaryWindow>* slot = nullptr;
  switch (kind) {
    case window_kinds::kBrowser: slot = &app.browser; break;
    case window_kinds::kAssistant:
      // Only assistants use the index, and one past the array leaves the slot null instead of
      // reading out of bounds.
      if (index < app.assistants.size()) slot = &app.assistants[index];
      break;
    case window_kinds::kInspector: slot = &app.inspector; break;
    case window_kinds::kEditor: slot = &app.editor; break;
    case window_kinds::kTeams: slot = &app.teams; break;
    default: break;
  }
  // The pointer aims into the App's own optional, so it is valid only until that slot is reset or
  // replaced.
  return slot && *slot ? &**slot : nullptr;
}

// The result is borrowed from the entry's shared pointer and can be null even for a known id, when
// the entry holds no window.
window_loop::Window* find_window(App& app, WindowId window) {
  const WindowKind k = window_kind(app, window);
  if (k.kind == window_kinds::kRoot) return app.roots[k.index].window.get();
  if (SecondaryWindow* w = secondary(app, k.kind, k.index)) return w->window.get();
  return nullptr;
}

double AppHooks::window_scale(App& app, WindowId window) {
  const window_loop::Window* w = find_window(app, window);
  return w ? w->scale_factor() : 1.0;
}

std::optional<window_loop::LogicalSize> AppHooks::window_logical_size(App& app, WindowId window) {
  const window_loop::Window* w = find_window(app, window);
  if (!w) return std::nullopt;
  const double s = w->scale_factor();
  const auto size = w->inner_size();
  // Dividing by the scale turns physical pixels into logical ones: 1500 by 900 at scale 1.5
  // becomes 1000 by 600.
  return window_loop::LogicalSize{size.width / s, size.height / s};
}

bool AppHooks::window_maximized(App& app, WindowId window) {
  const window_loop::Window* w = find_window(app, window);
  return w && w->is_maximized();
}

void AppHooks::set_window_maximized(App& app, WindowId window, bool maximized) {
  if (window_loop::Window* w = find_window(app, window)) w->set_maximized(maximized);
}

void AppHooks::set_window_cursor(App& app, WindowId window, std::uint32_t icon) {
  if (window_loop::Window* w = find_window(app, window)) w->set_cursor(icon);
}

void AppHooks::begin_window_move(App& app, WindowId window) {
  if (window_loop::Window* w = find_window(app, window)) w->drag_window();
}

void AppHooks::begin_window_resize(App& app, WindowId window, window_loop::ResizeDirection direction) {
  if (window_loop::Window* w = find_window(app, window)) w->drag_resize_window(direction);
}

void AppHooks::minimize_window(App& app, WindowId window) {
  if (window_loop::Window* w = find_window(app, window)) w->set_minimized();
}

std::optional<std::pair<int, int>> AppHooks::window_origin(App& app, WindowId window) {
  const window_loop::Window* w = find_window(app, window);
  if (!w) return std::nullopt;
  return w->outer_position();
}

void AppHooks::set_pointer_capture(App& app, WindowId window, bool captured) {
  if (window_loop::Window* w = find_window(app, window)) w->set_pointer_capture(captured);
}

std::vector<std::pair<WindowId, Reason>> drain_redraw_reasons(App& app) {
  std::vector<std::pair<WindowId, Reason>> out;
  for (auto& root : app.roots) {
    // Each reason becomes its own pair, duplicates included, so a window with two reasons appears
    // twice in the result.
    for (Reason r : root.redraw_reasons) out.emplace_back(root.window_id, r);
    root.redraw_reasons.clear();
  }
  // Visibility is checked when a reason is pushed, not here, so a window hidden since then still
  // reports what it had collected.
  auto drain = [&](std::optional<SecondaryWindow>& w) {
    if (!w) return;
    for (Reason r : w->redraw_reasons) out.emplace_back(w->window_id, r);
    w->redraw_reasons.clear();
  };
  drain(app.browser);
  drain(app.assistants[0]);
  drain(app.assistants[1]);
  drain(app.inspector);
  drain(app.editor);
  drain(app.teams);
  return out;
}

}  // namespace ui_shell
