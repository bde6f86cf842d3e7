#pragma once
// Window input routing: every window event the shell hands the application.
//
// `handle_input` routes by window kind: root dashboard windows go to
// `handle_root_input` (pointer, wheel, focus and size here; keys through
// `handle_root_key`), the six secondary windows to their bodies
// (`handle_secondary_input`). The routing asks the viewer, the deck, the
// prompt, the modal and the bodies through the ports of
// ui-shell/input_ports.hpp in a fixed order, applies what they ask of their
// window (cursor shape, OS move or resize, maximise, hiding) and leaves the
// redraw reason "input" on every window whose content changed. Frame thread
// only, inside the shell's event callback; nothing here blocks.
#include <cstdint>
#include <optional>

#include "ui-shell/app.hpp"
#include "ui-shell/input_ports.hpp"

namespace app_loop {

using ui_shell::WindowId;

// The cursor icons (the window library's numbering).
namespace cursor {
inline constexpr std::uint32_t kDefault = 0;
inline constexpr std::uint32_t kPointer = 3;
inline constexpr std::uint32_t kEdgeBase = 17;  // + the resize direction
inline constexpr std::uint32_t kEw = 25;
inline constexpr std::uint32_t kNs = 26;
inline constexpr std::uint32_t kNesw = 27;
inline constexpr std::uint32_t kNwse = 28;
inline constexpr std::uint32_t kColumn = 29;
inline constexpr std::uint32_t kRow = 30;
}  // namespace cursor

// The frameless window's resize edges: 8 logical pixels inside each side.
inline constexpr float kEdgeMargin = 8;
// Title-strip double click: at most 399 whole milliseconds apart, and
// under 4 logical pixels in each direction.
inline constexpr std::int64_t kDoubleClickMs = 399;
inline constexpr float kDoubleClickSlop = 4;

// The resize edge at (x, y) of a window of logical size (w, h); none inside.
std::optional<window_loop::ResizeDirection> edge_zone(float x, float y, float w, float h);
// A chrome or viewer resize zone (0 EW, 1 NS, 2 NWSE, 3 NESW) as its cursor.
std::uint32_t zone_cursor(std::uint32_t zone);
// A divider answer (0 column, 1 row, none) as its cursor.
std::uint32_t divider_cursor(std::optional<std::uint32_t> divider);
// Whether a press at `now`, (x, y) doubles the stored title-strip press.
bool is_double_click(const ui_shell::RootWindow::TitleClick& stored, ui_shell::Instant now, float x, float y);
// Wheel lines of a root window (and the browser window): the line delta, or
// the physical pixel delta over 40. `px_per_line` 48 gives the other
// secondary windows' lines.
float wheel_lines(const ui_shell::ShellInputEvent& event, float scale, float px_per_line = 40);

// The application's entry for one window input event.
void handle_input(ui_shell::App& app, WindowId window, const ui_shell::ShellInputEvent& event);
// Input of root window `index`.
void handle_root_input(ui_shell::App& app, std::size_t index, const ui_shell::ShellInputEvent& event);
// A Key event of root window `index` (pressed or released).
void handle_root_key(ui_shell::App& app, std::size_t index, const window_loop::KeyEvent& key);
// The viewer's hotkeys, withheld from the viewer while the deck shows pages:
// the character keys c, g, i, k, l and z (one character, either case) and
// Tab, Space, the four arrows, Home and Escape.
bool viewer_key(const window_loop::KeyEvent& key);
// Input of a secondary window (kind and index of `window_kind`).
void handle_secondary_input(ui_shell::App& app, std::int64_t kind, std::uint64_t index,
                            const ui_shell::ShellInputEvent& event);

// The port of root window `index`, or one that takes nothing.
ui_shell::RootInput& root_port(ui_shell::App& app, std::size_t index);

// The root index of the window a cross-window panel drag is over, else
// `index`.
std::size_t drag_target_root(const ui_shell::App& app, std::size_t index);

}  // namespace app_loop
