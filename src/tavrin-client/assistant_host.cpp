// The two assistant windows in the running client: their bodies, input,
// boot, the launcher's toggle and the review hand-off, the window sync, the
// frame and the hub step's mock counterpart and deadline.
//
// Sections: the body | input | boot and the application's record | the
// window's synchronisation | the frame | the hub step
#include "tavrin-client/assistant_host.hpp"

#include <algorithm>
#include <cctype>
#include <utility>
#include <variant>

#include "assistant-window/assistant_window.hpp"
#include "hub-slot/live_step.hpp"
#include "hub-slot/look.hpp"
#include "tavrin-client/browser_window.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/theme.hpp"
#include "ui-shell/secondary_windows.hpp"

namespace tavrin_client {

namespace {

const ui_icons::IconSet& assistant_icons() {
  return ui_icons::IconSet::shared();  // the process's one set: no window builds its own
}

}  // namespace

// ---- The body ------------------------------------------------------------------------------

AssistantHost::AssistantHost(std::unique_ptr<assistant_window::AssistantWindow> window, ThemeProvider theme,
                             text_engine::FontSystem* fonts)
    : window_(std::move(window)), theme_(std::move(theme)), fonts_(fonts) {}

// Defined here, where the full AssistantWindow type is included, because destroying the owned
// window_ needs the complete type.
AssistantHost::~AssistantHost() = default;

bool AssistantHost::body_visible() const { return window_->visible(); }

// The look passed in is not read. The window gets its look through the closure set in
// boot_assistant_windows, so this call only has to restyle the pane when the font changed and
// force a new recording.
void AssistantHost::apply_look(const Look&, bool font_changed) {
  // A slot that already styled for this look version restyles now; one
  // that did not restyles itself at its next look pass.
  hub_slot::HubSlot& slot = window_->slot();
  if (font_changed && fonts_ != nullptr && slot.settings_version() == slot.settings_seen)
    slot.pane().apply_look(*fonts_);
  // Either flag alone makes the next frame() record again; without them the picture in the old
  // look would stay up.
  slot.dirty = true;
  window_->mark_dirty();
}

// The theme is asked for on each call, so a theme change shows in the next packet. With no
// provider bound the light theme stands in.
std::array<float, 4> AssistantHost::background() const {
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(theme_ ? theme_() : ui_paint::Theme::light());
  return palette.panel;
}

// Lays out, ticks, then records a new picture only if something changed. The result says whether
// an animation is still moving, not whether a picture was recorded; assistant_frame finds that out
// from the picture's version.
bool AssistantHost::frame(float dt, double logical_width, double logical_height) {
  if (fonts_ == nullptr) return false;
  // Layout gets at least 1 by 1, so a window reported as 0 by 0 still has a rectangle with an
  // area; the recording below keeps the size as given.
  window_->layout({0, 0, static_cast<float>(std::max(logical_width, 1.0)),
                   static_cast<float>(std::max(logical_height, 1.0))});
  // The tick comes before the paint test, so a change it makes can be recorded in this same frame.
  const bool moving = window_->tick(dt);
  // The missing-picture test covers the first frame, when nothing need be marked dirty yet.
  if (window_->needs_paint() || window_->slot().dirty || !recorder_.picture()) {
    window_->prepare(*fonts_, scale_);
    body_picture::record_body(recorder_, static_cast<float>(logical_width), static_cast<float>(logical_height),
                              scale_, assistant_icons(), *fonts_, *this);
  }
  return moving;
}

// The window paints in two passes, its content on the body canvas and its overlay on the floating
// one, both over the whole canvas area.
void AssistantHost::paint_body(body_picture::BodyCanvas& canvas) {
  const ui_paint::Rect all{0, 0, canvas.width, canvas.height};
  window_->paint(canvas.body, all);
  window_->paint_overlay(canvas.floating, all);
}

// ---- Input ----------------------------------------------------------------------------------

std::optional<document_host::EditKey> assistant_key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only) {
  using K = document_host::EditKey::Kind;
  // Releases give no edit key, so one keystroke edits once.
  if (!key.pressed) return std::nullopt;
  // With Ctrl alone only Enter, A, C and X have a meaning here. Ctrl+V gives none, since pasted
  // text comes in through paste().
  if (ctrl_only) {
    document_host::EditKey out;
    if (key.named == window_loop::key::kEnter) {
      out.kind = K::CtrlEnter;
      return out;
    }
    // The size counts bytes, so a letter such as é, two bytes in UTF-8, is turned away before the
    // switch looks at a single char.
    if (key.named != window_loop::key::kNone || key.character.size() != 1) return std::nullopt;
    // Lower-casing lets Ctrl+A work with Caps Lock on. The cast to unsigned char is needed because
    // tolower is undefined for negative values.
    switch (std::tolower(static_cast<unsigned char>(key.character[0]))) {
      case 'a': out.kind = K::SelectAll; return out;
      case 'c': out.kind = K::Copy; return out;
      case 'x': out.kind = K::Cut; return out;
      default: return std::nullopt;
    }
  }
  std::optional<document_host::EditKey> out = hub_slot::edit_key_of(key);
  if (out) out->shift = shift;
  return out;
}

bool AssistantHost::pointer_move(float x, float y) {
  if (fonts_ == nullptr) return false;
  return window_->pointer_move(x, y, *fonts_).handled;
}

std::optional<std::uint32_t> AssistantHost::cursor_zone(float x, float y) const {
  const std::optional<std::uint8_t> c = window_->cursor_at(x, y);
  // The window's "no cursor" value and an absent answer both become an empty result, so a caller
  // tests one case only.
  if (!c || *c == ui_core::kCursorNone) return std::nullopt;
  return *c;
}

void AssistantHost::pointer_leave() { window_->pointer_leave(); }

void AssistantHost::focus_lost() { window_->pointer_cancel(); }

// A press can start a move or resize of the window itself. The window notes that as a drag during
// pointer_down; it is taken at once and kept in gesture_ until take_gesture collects it.
void AssistantHost::press(float x, float y, bool) {
  if (fonts_ == nullptr) return;
  window_->pointer_down(x, y, *fonts_);
  const assistant_window::WindowDrag drag = window_->take_window_drag();
  using M = assistant_window::WindowDrag::Mode;
  if (drag.mode == M::Move) {
    gesture_ = {ui_shell::WindowGesture::Kind::Move, window_loop::ResizeDirection::East};
  } else if (drag.mode == M::Resize) {
    using D = window_loop::ResizeDirection;
    // The signs of vy and hx pick the edge or corner, with negative meaning north and west. For
    // example vy -1 with hx 1 gives NorthEast, and vy 0 with hx -1 gives West.
    const D direction = drag.vy < 0   ? (drag.hx < 0 ? D::NorthWest : drag.hx > 0 ? D::NorthEast : D::North)
                        : drag.vy > 0 ? (drag.hx < 0 ? D::SouthWest : drag.hx > 0 ? D::SouthEast : D::South)
                                      : (drag.hx < 0 ? D::West : D::East);
    gesture_ = {ui_shell::WindowGesture::Kind::Resize, direction};
  }
}

bool AssistantHost::release(float x, float y, std::uint64_t now_unix_ms) {
  window_->pointer_up(x, y, now_unix_ms);
  return false;
}

bool AssistantHost::wheel(float x, float y, float lines, bool, bool) { return window_->wheel(x, y, lines); }

bool AssistantHost::key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only) {
  const std::optional<document_host::EditKey> k = assistant_key(key, shift, ctrl_only);
  if (!k) return false;
  return window_->key(*k);
}

// Pasted text goes in as one Text key, the same path as typed text, so the window needs no paste
// handling of its own. An empty paste is dropped first.
void AssistantHost::paste(const std::string& text) {
  if (text.empty()) return;
  window_->key({document_host::EditKey::Kind::Text, text, false, 0});
}

// The exchange leaves an empty gesture behind, so each press starts at most one move or resize.
ui_shell::WindowGesture AssistantHost::take_gesture() { return std::exchange(gesture_, {}); }

bool AssistantHost::take_close() { return window_->take_closing(); }

void AssistantHost::close_by_user() {
  // A gesture not yet collected is dropped, so a window being closed does not start moving or
  // resizing.
  gesture_ = {};
  window_->close();
}

// ---- Boot and the application's record -------------------------------------------------

std::array<bool, 2> boot_assistant_windows(ui_shell::App& app,
                                           std::shared_ptr<hub_slot::TextSettingsCell> text_settings) {
  ClientApp& c = client(app, "assistant boot");
  // Both windows need the hub shell, its directory and the fonts. If one is missing neither is
  // built, and the caller learns it from the two false flags.
  if (!c.hub_shell || !c.hub_directory || c.fonts == nullptr) return {false, false};
  const ThemeProvider theme = window_theme_provider(c.theme_index);
  assistant_window::Inputs inputs;
  // The closure reads the theme and look when it is called, so later changes reach the windows
  // without building them again. The size step is capped at 2 before it is narrowed, so a stored 5
  // becomes 2.
  inputs.look = [theme, look = c.look] {
    return assistant_window::WindowLook{theme(), look->font, static_cast<std::uint8_t>(std::min<std::uint32_t>(look->size, 2)),
                                        look->version};
  };
  inputs.shell = c.hub_shell;
  inputs.directory = c.hub_directory;
  inputs.text_settings = std::move(text_settings);
  std::array<bool, 2> built{false, false};
  // Index 0 is the Orchestrator and 1 the Agent Creator, the same numbering assistant_host and
  // sync_assistant use. Both are built from the same inputs and so share one shell and directory.
  for (std::size_t i = 0; i < 2; ++i) {
    const auto kind = i == 0 ? assistant_window::Assistant::Orchestrator : assistant_window::Assistant::AgentCreator;
    auto window = std::make_unique<assistant_window::AssistantWindow>(inputs, kind, *c.fonts);
    // Needed for the window to appear at all: sync_assistant keeps a body that is not movable
    // hidden.
    window->set_movable(true);
    c.bodies.assistants[i] = std::make_unique<AssistantHost>(std::move(window), theme, c.fonts);
    built[i] = true;
  }
  return built;
}

AssistantHost* assistant_host(ui_shell::App& app, std::size_t index) {
  // Checked before client() is called, so asking too early or with a bad index gives null. The
  // cast also gives null for a slot that holds no body.
  if (!app.init || !app.hooks || index >= 2) return nullptr;
  return dynamic_cast<AssistantHost*>(client(app, "assistant").bodies.assistants[index].get());
}

void toggle_orchestrator(ui_shell::App& app, std::uint64_t now_ms) {
  AssistantHost* host = assistant_host(app, 0);
  if (host == nullptr || !app.assistants[0]) return;
  assistant_window::AssistantWindow& w = host->window();
  // On closing, the closing flag is taken straight away. The sync below already hides the window,
  // and a flag left set would be reported by take_close as a second close.
  if (w.is_open()) {
    w.close();
    (void)w.take_closing();
  } else {
    w.start_session(now_ms, false, true);
  }
  if (!app.roots.empty()) app.roots[0].push_reason("input");
  sync_assistant(app, 0);
}

bool review_with_assistant(ui_shell::App& app, std::string_view agent_id, std::string_view agent_name,
                           std::uint64_t now_ms) {
  AssistantHost* host = assistant_host(app, 1);
  if (host == nullptr) return false;
  host->window().review(std::string(agent_id), std::string(agent_name), now_ms);
  // The window the user turned to comes forward, also when it was open
  // already behind the main window.
  sync_assistant(app, 1, true);
  // The sync pushes no redraw for a window hidden by its state, and this push makes a visible one
  // show the new subject.
  damage_assistants(app, "damage");
  return true;
}

void damage_assistants(ui_shell::App& app, ui_shell::Reason reason) {
  for (auto& a : app.assistants)
    if (a) a->push_reason(reason);
}

// ---- The window's synchronisation --------------------------------------------------------

void sync_assistant(ui_shell::App& app, std::size_t index, bool raise) {
  // Brings the system window in line with the body's open state: hide when closed, show when newly
  // opened, and raise only if asked and already visible. Calling it again without a change queues
  // no second Hide or show.
  if (index >= 2 || !app.assistants[index]) return;
  AssistantHost* host = assistant_host(app, index);
  if (host == nullptr) return;
  ui_shell::SecondaryWindow& w = *app.assistants[index];
  const bool open = host->window().is_open();
  const bool own = host->window().movable();
  if (own) ui_shell::raise_main_for_prompt(app, w);
  if (!own || !open) {
    if (w.visible) {
      w.visible = false;
      w.built = false;
      app.queue_command(ui_shell::ShellCommand::simple(ui_shell::ShellCommand::Kind::Hide, w.window_id));
    }
    return;
  }
  if (!w.visible) {
    w.visible = true;
    w.built = false;
    host->sheet_version = 0;  // the first frame after showing is drawn afresh
    host->window().mark_dirty();
    if (w.window) w.window->set_visible(true);
    w.push_reason("show");
    // A window just shown returns here, so even with raise set no Focus command is queued for it.
    return;
  }
  if (raise) {
    app.queue_command(ui_shell::ShellCommand::simple(ui_shell::ShellCommand::Kind::Focus, w.window_id));
    w.push_reason("show");
  }
}

void ClientHooks::sync_assistant_window(ui_shell::App& app, std::size_t index) { sync_assistant(app, index); }

std::optional<std::uint64_t> ClientHooks::hub_revision(const ui_shell::App&) const {
  if (!state.hub_shell) return std::nullopt;
  return state.hub_shell->hold()->version;
}

// ---- The frame --------------------------------------------------------------------------------

ui_shell::WindowFrame assistant_frame(ui_shell::App& app, app_loop::FrameHooks& hooks,
                                      const ui_shell::FrameRequest& request, std::size_t index) {
  // Taken before the build, and stamped at the end on the packet if one was made.
  const std::optional<double> input_ms = hooks.take_input(request.window);
  AssistantHost* host = assistant_host(app, index);
  if (host != nullptr) {
    // Scale and fonts are set before the body's frame runs, since frame() prepares and records
    // with them and does nothing without fonts.
    host->set_scale(request.scale);
    host->set_fonts(client(app, "assistant frame").fonts);
  }
  const auto build = [&](ui_shell::SecondaryWindow& w,
                         const app_loop::PacketAsk& ask) -> std::optional<app_loop::BuiltPacket> {
    const body_picture::SharedPicture& picture = host->recorder().picture();
    // sheet_version is the picture version last packed. Comparing it with the current one avoids
    // sending the same picture twice, and sync_assistant resets it to 0 when the window is shown.
    if (!picture || !ask.wants(picture->version, host->sheet_version)) return std::nullopt;
    host->sheet_version = picture->version;
    return picture_packet(w, request.size.width, request.size.height, host->background(), picture);
  };
  ui_shell::WindowFrame out = app_loop::secondary_window_frame(app, ui_shell::window_kinds::kAssistant, index,
                                                               request, host, build, false);
  if (out.packet) std::visit([&](auto& frame) { frame.stamps.input_ms = input_ms; }, out.packet->packet);
  return out;
}

// ---- The hub step -------------------------------------------------------------------------------

bool advance_counterpart(hub_slot::ShellCell& cell, std::uint64_t now_ms) {
  // The hold is kept for the whole function, so the advance and the version step happen under one
  // hold. The version rises only when the counterpart moved, which is how hub_revision reports a
  // change.
  auto shell = cell.hold();
  hub_slot::MockHub* mock = shell->mock();
  if (mock == nullptr || !mock->counterpart) return false;
  if (!mock->counterpart->advance(static_cast<std::int64_t>(now_ms))) return false;
  ++shell->version;
  return true;
}

std::optional<std::uint64_t> hub_next_due(hub_slot::ShellCell& cell) {
  auto shell = cell.hold();
  if (hub_slot::LiveArm* live = shell->live()) return live->hub.next_deadline();
  const hub_slot::MockHub* mock = shell->mock();
  if (mock == nullptr || !mock->counterpart || mock->counterpart->schedule.empty()) return std::nullopt;
  const std::int64_t due = mock->counterpart->schedule.front().due_ms;
  // A negative due time becomes 0, meaning already due; cast directly, -5 would wrap to a time far
  // in the future.
  return due < 0 ? 0 : static_cast<std::uint64_t>(due);
}

}  // namespace tavrin_client
