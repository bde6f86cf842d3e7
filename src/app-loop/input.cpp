// Window input dispatch and root window pointer input.
#include "app-loop/input.hpp"

#include <chrono>
#include <cmath>
#include <utility>

#include "app-loop/app_loop.hpp"
#include "base/panic.hpp"
#include "dashboard-gfx/host.hpp"

namespace app_loop {

namespace {

using ui_shell::App;
using ui_shell::RootInput;
using ui_shell::RootWindow;
using ui_shell::ShellInputEvent;
using K = ShellInputEvent::Kind;

// The zone under a point in logical coordinates; a window whose size is unknown has no edges, so
// the point counts as content.
std::optional<window_loop::ResizeDirection> root_edge(App& app, RootWindow& root, float x, float y) {
  const auto size = app.hook().window_logical_size(app, root.window_id);
  if (!size) return std::nullopt;
  return edge_zone(x, y, static_cast<float>(size->width), static_cast<float>(size->height));
}

void pointer_moved(App& app, std::size_t index, float x, float y) {
  RootWindow& root = app.roots[index];
  RootInput& v = root_port(app, index);
  ui_shell::AppHooks& h = app.hook();
  // Stored before anything else: the press and wheel handlers take their position from here, not
  // from their own event. A panel drag also needs it, although it skips all hover and cursor work
  // below.
  root.pointer_x = x;
  root.pointer_y = y;
  if (app.panel_drag) {
    h.on_drag(app, index);
    return;
  }
  std::optional<window_loop::ResizeDirection> edge;
  // No edge is looked up while a press is held, so a drag that passes near the border keeps its
  // own cursor, nor on a maximized window, which left presses do not resize either.
  if (!h.window_maximized(app, root.window_id) && !v.press_held()) edge = root_edge(app, root, x, y);
  // Both hovers are called in statements of their own. Placed inside the `||` further down, the
  // second would be skipped whenever the first reported a change, and its hover would go stale.
  const bool deck_changed = v.has_deck() && v.deck_hover(x, y);
  const bool viewer_changed = v.pointer_move(x, y);
  const ui_shell::CursorHit hit = v.cursor_hit(x, y);
  std::uint32_t icon;
  // The first match wins, from the window's edge down to the dividers. An edge cursor is the base
  // plus the direction's enumerator value, so the cursor numbering has to follow the order of
  // `ResizeDirection`.
  if (edge) {
    icon = cursor::kEdgeBase + static_cast<std::uint32_t>(*edge);
  } else if (const auto zone = v.resize_zone(x, y)) {
    icon = zone_cursor(*zone);
  } else if (hit.row_edge) {
    icon = cursor::kRow;
  } else if (hit.column_edge) {
    icon = cursor::kColumn;
  } else if (hit.clickable) {
    icon = cursor::kPointer;
  } else {
    std::optional<std::uint32_t> divider = v.has_deck() ? v.deck_divider_at(x, y) : std::nullopt;
    // The port's own divider overrides the deck's; pane dividers are asked only when neither was
    // hit.
    if (const auto own = v.divider_at(x, y)) divider = own;
    if (!divider) divider = v.pane_divider_at(x, y);
    icon = divider_cursor(divider);
  }
  h.set_window_cursor(app, root.window_id, icon);
  // Motion that changes no hover and holds no press asks for no redraw.
  if (deck_changed || viewer_changed || v.press_held()) root.push_reason("input");
  h.on_drag(app, index);
}

// The hold a left press takes on the pointer, let go of.
void release_capture(App& app) {
  // The hold is cleared before the hook hears of it, so a nested call finds nothing left to
  // release. With no hold this does nothing.
  if (const auto held = std::exchange(app.pointer_capture, std::nullopt))
    app.hook().set_pointer_capture(app, *held, false);
}

void pointer_left(App& app, std::size_t index) {
  const WindowId id = app.roots[index].window_id;
  // While the press holds the pointer, a leave is the pointer on its way to
  // another window: the press (and a drag out of the window) goes on.
  if (app.pointer_capture == id) return;
  // With no button down the drag that started here is over.
  if (app.panel_drag && app.panel_drag->started_in == id) {
    app.hook().end_drag(app);
    return;
  }
  RootInput& v = root_port(app, index);
  v.pointer_leave();
  if (v.has_deck()) v.deck_pointer_left();
  app.roots[index].push_reason("input");
}

void focus_lost(App& app, std::size_t index) {
  RootWindow& root = app.roots[index];
  // The window system takes the pointer hold away with the focus.
  if (app.pointer_capture == root.window_id) release_capture(app);
  if (app.panel_drag && app.panel_drag->started_in == root.window_id) {
    app.hook().end_drag(app);
    return;
  }
  RootInput& v = root_port(app, index);
  v.set_ids_overlay(false);
  v.focus_lost();
  v.dismiss_popups();
  if (v.has_deck()) v.deck_focus_lost();
  root.push_reason("input");
}

// Each modifier sets a separate bit, so they combine: Alt with Shift gives 0x10001.
std::uint32_t modifier_word(std::uint32_t m) {
  return (ui_shell::ctrl_only(m) ? 0x100u : 0u) | (ui_shell::alt_held(m) ? 0x10000u : 0u) |
         (ui_shell::shift_held(m) ? 1u : 0u);
}

// Offers the click at the last known pointer position to the deck first, then to the rest of the
// port. An overlay over the point swallows it, and a redraw is asked only when one of them took
// it.
void right_press(App& app, std::size_t index) {
  RootWindow& root = app.roots[index];
  RootInput& v = root_port(app, index);
  const float x = root.pointer_x, y = root.pointer_y;
  if (v.overlay_covers(x, y)) return;
  if (v.has_deck() && v.deck_contains(x, y) && v.deck_context_click(x, y)) {
    root.push_reason("input");
    return;
  }
  if (v.context_click(x, y, static_cast<float>(app.hook().window_scale(app, root.window_id)))) root.push_reason("input");
}

// A press goes to the first taker among window edge, chrome, title strip and content; a release
// goes to a pressed title button, then the deck, then the rest. Presses taken by the edge or the
// chrome, and releases of a title button, return before `after_input`.
void left_button(App& app, std::size_t index, bool press) {
  RootWindow& root = app.roots[index];
  RootInput& v = root_port(app, index);
  ui_shell::AppHooks& h = app.hook();
  const float x = root.pointer_x, y = root.pointer_y;
  const float s = static_cast<float>(h.window_scale(app, root.window_id));
  if (press) {
    if (!h.window_maximized(app, root.window_id)) {
      if (const auto edge = root_edge(app, root, x, y)) {
        h.begin_window_resize(app, root.window_id, *edge);
        return;
      }
    }
    if (v.chrome_press(x, y)) {
      root.push_reason("input");
      return;
    }
    // The strip yields to a deck that claims the point, unless an overlay covers the deck there.
    if ((!v.has_deck() || !v.deck_claims(x, y) || v.overlay_covers(x, y)) && v.on_title_strip(x, y)) {
      const ui_shell::Instant now = app.clocks.now();
      // The stored click is used up whether or not it pairs. In three quick clicks the first is
      // stored, the second toggles maximize and stores nothing, and the third starts a new pair.
      const auto stored = std::exchange(root.title_click, std::nullopt);
      if (stored && is_double_click(*stored, now, x, y)) {
        h.set_window_maximized(app, root.window_id, !h.window_maximized(app, root.window_id));
      } else {
        root.title_click = RootWindow::TitleClick{now, x, y};
        h.begin_window_move(app, root.window_id);
      }
    } else {
      // A content press between two title clicks keeps them from pairing.
      root.title_click.reset();
      // A press on the content holds the pointer until the button comes up,
      // so a pane carried out of the window keeps hearing the pointer.
      release_capture(app);
      app.pointer_capture = root.window_id;
      h.set_pointer_capture(app, root.window_id, true);
      // `deck_press` runs only when the deck is hit and uncovered; if it declines, the press falls
      // through to `pointer_down`.
      if (!v.has_deck() || !v.deck_contains(x, y) || v.overlay_covers(x, y) || !v.deck_press(x, y))
        v.pointer_down(x, y, s, modifier_word(app.modifiers));
    }
  } else {
    if (v.title_button_pressed()) {
      // The button under the pointer at release decides, so sliding off before letting go runs
      // nothing. The redraw is asked first, and `root` is not touched once the button's action has
      // run.
      const auto button = v.title_button_at(x, y);
      root.push_reason("input");
      if (button) h.run_titlebar_button(app, index, *button);
      return;
    }
    if (!v.has_deck() || !v.deck_release()) v.pointer_up(s);
  }
  // The handlers above may have closed windows; the root still stands.
  if (index < app.roots.size()) app.roots[index].push_reason("input");
  h.after_input(app, index);
}

void wheel(App& app, std::size_t index, const ShellInputEvent& e) {
  RootWindow& root = app.roots[index];
  ui_shell::AppHooks& h = app.hook();
  const float lines = wheel_lines(e, static_cast<float>(h.window_scale(app, root.window_id)));
  if (app.panel_drag) {
    // During a panel drag the wheel scrolls the root under the dragged panel, which may differ
    // from the one that got the event, and modifiers are ignored.
    const std::size_t target = drag_target_root(app, index);
    root_port(app, target).wheel(lines, false);
    app.roots[target].push_reason("input");
    return;
  }
  RootInput& v = root_port(app, index);
  // The flag follows Shift while a modal is active and Ctrl otherwise.
  const bool flag = v.modal_active() ? ui_shell::shift_held(app.modifiers) : ui_shell::ctrl_only(app.modifiers);
  const float x = root.pointer_x, y = root.pointer_y;
  if (!(v.has_deck() && v.deck_contains(x, y) && !v.overlay_covers(x, y) && v.deck_wheel(x, y, lines, flag)))
    v.wheel(lines, flag);
  root.push_reason("input");
}

}  // namespace

// Left is tested before right and top before bottom, which settles windows narrower than two
// margins. Each test compares one side only, so a point beyond the border still counts as that
// edge.
std::optional<window_loop::ResizeDirection> edge_zone(float x, float y, float w, float h) {
  using D = window_loop::ResizeDirection;
  const bool left = x < kEdgeMargin, right = x > w - kEdgeMargin;
  const bool top = y < kEdgeMargin, bottom = y > h - kEdgeMargin;
  if (left) return top ? D::NorthWest : bottom ? D::SouthWest : D::West;
  if (right) return top ? D::NorthEast : bottom ? D::SouthEast : D::East;
  if (top) return D::North;
  if (bottom) return D::South;
  return std::nullopt;
}

std::uint32_t zone_cursor(std::uint32_t zone) {
  switch (zone) {
    case 0: return cursor::kEw;
    case 1: return cursor::kNs;
    case 2: return cursor::kNwse;
    case 3: return cursor::kNesw;
    default: return cursor::kDefault;
  }
}

std::uint32_t divider_cursor(std::optional<std::uint32_t> divider) {
  if (!divider) return cursor::kDefault;
  return *divider == 0 ? cursor::kColumn : *divider == 1 ? cursor::kRow : cursor::kDefault;
}

// Whole milliseconds are compared, with the rest cut off: a gap of 1.9996 s counts as 1999 ms. A
// clock that went backwards never pairs. The slop applies to each axis separately, so the accepted
// area is a square.
bool is_double_click(const RootWindow::TitleClick& stored, ui_shell::Instant now, float x, float y) {
  const auto gap = now - stored.at;
  if (gap < std::chrono::nanoseconds(0)) return false;
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(gap);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(gap - secs);
  const std::int64_t ms = secs.count() * 1000 + nanos.count() / 1'000'000;
  return ms <= kDoubleClickMs && std::abs(x - stored.x) < kDoubleClickSlop && std::abs(y - stored.y) < kDoubleClickSlop;
}

// A non-zero `lines` means `dy` is already in lines. Otherwise the pixel delta is negated, scaled
// and divided: `py` of -30 at scale 2 with 20 pixels per line gives 3 lines. `px_per_line` must
// not be zero.
float wheel_lines(const ShellInputEvent& e, float scale, float px_per_line) {
  if (e.lines != 0) return e.dy;
  return -e.py * scale / px_per_line;
}

RootInput& root_port(App& app, std::size_t index) {
  // One fallback object stands in for every root without a port, so callers need no null check,
  // but nothing may be kept in it for a particular root.
  static RootInput nothing;
  RootInput* p = app.hook().root_input(app, index);
  return p ? *p : nothing;
}

// Falls back to the event's own root when the drag is over no window, or over one that is not a
// root.
std::size_t drag_target_root(const App& app, std::size_t index) {
  if (!app.panel_drag || !app.panel_drag->over) return index;
  for (std::size_t i = 0; i < app.roots.size(); ++i)
    if (app.roots[i].window_id == *app.panel_drag->over) return i;
  return index;
}

namespace {

void route_input(App& app, WindowId window, const ShellInputEvent& event) {
  const ui_shell::WindowKind k = ui_shell::window_kind(app, window);
  if (k.kind == ui_shell::window_kinds::kNone) return;
  if (k.kind == ui_shell::window_kinds::kRoot) {
    handle_root_input(app, static_cast<std::size_t>(k.index), event);
    return;
  }
  if (!app.init || ui_shell::secondary(app, k.kind, k.index) == nullptr) return;
  if (app.hook().secondary_body(app, k.kind, k.index) == nullptr) return;
  handle_secondary_input(app, k.kind, k.index, event);
}

// What the user did, as opposed to what the window system did to a window
// (focus taken away, a size imposed).
bool is_user_input(K kind) { return kind != K::FocusLost && kind != K::Resized; }

// Every window's redraw asks, in registry order: its redraw reasons, twice,
// plus one while a root window owes a frame, so the count grows when an
// input pushes a reason or leaves a frame owed.
template <class F>
void each_window_reasons(App& app, F&& f) {
  // Doubling lets a new reason outweigh a cleared owed frame: 3 reasons and an owed frame make 7,
  // 4 reasons without one make 8.
  for (const RootWindow& root : app.roots) f(root.window_id, 2 * root.redraw_reasons.size() + (root.owed ? 1 : 0));
  for (const std::optional<ui_shell::SecondaryWindow>* w :
       {&app.browser, &app.assistants[0], &app.assistants[1], &app.inspector, &app.editor, &app.teams})
    if (*w) f((*w)->window_id, 2 * (*w)->redraw_reasons.size());
}

}  // namespace

void handle_input(App& app, WindowId window, const ShellInputEvent& event) {
  // Only once the render side is booted (the boot record exists): the
  // process clock is first read after a golden run has put it on its fixed
  // grid, never before.
  auto* hooks =
      app.hooks && app.init && is_user_input(event.kind) ? dynamic_cast<FrameHooks*>(&app.hook()) : nullptr;
  if (is_user_input(event.kind)) ui_shell::frame_trace().push("input");
  if (!hooks) {
    route_input(app, window, event);
    return;
  }
  // The input's instant on the process clock the render loop reads; every
  // window the input asks to redraw owes a frame that answers it.
  const double at = dashboard_gfx::scene::now();
  auto& before = hooks->reasons_before;
  // The vector lives in the hooks and keeps its capacity, so repeated inputs seldom allocate.
  before.clear();
  each_window_reasons(app, [&](WindowId w, std::size_t n) { before.emplace_back(w, n); });
  route_input(app, window, event);
  each_window_reasons(app, [&](WindowId w, std::size_t n) {
    // Windows are matched by id, since routing may open or close some. One opened by this input
    // has no earlier count and is not noted.
    for (const auto& [bw, bn] : before)
      if (bw == w && n > bn) hooks->note_input(w, at);
  });
}

void handle_root_input(App& app, std::size_t index, const ShellInputEvent& event) {
  if (!app.init) return;
  TAVRIN_ASSERT(index < app.roots.size(), "root window {} of {}", index, app.roots.size());
  switch (event.kind) {
    case K::Key: handle_root_key(app, index, event.key); break;
    case K::PointerMoved: pointer_moved(app, index, event.x, event.y); break;
    case K::PointerLeft: pointer_left(app, index); break;
    case K::FocusLost: focus_lost(app, index); break;
    case K::PointerDown:
      if (event.button == window_loop::button::kRight) {
        right_press(app, index);
      } else if (event.button == window_loop::button::kLeft) {
        left_button(app, index, true);
      }
      break;
    case K::PointerUp:
      if (event.button != window_loop::button::kLeft) break;
      // The hold ends before the drag is settled and whether or not a drag is running.
      release_capture(app);
      if (app.panel_drag) {
        app.hook().drag_over(app);
        TAVRIN_ASSERT(app.init != nullptr, "input after init");
      }
      // `index` is checked again because settling the drag may have changed the roots. The release
      // still reaches the port, so the press that began the drag ends there too.
      if (index < app.roots.size()) left_button(app, index, false);
      break;
    case K::Wheel: wheel(app, index, event); break;
    case K::Resized: {
      RootWindow& root = app.roots[index];
      // Maximizing and restoring arrive as size changes, so the cached flag is refreshed here.
      root.maximized = app.hook().window_maximized(app, root.window_id);
      break;
    }
    case K::DroppedFile: break;
  }
}

}  // namespace app_loop
