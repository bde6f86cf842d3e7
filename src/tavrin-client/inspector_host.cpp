// The event inspector window in the running client: its body, its input,
// the boot, the window's synchronisation, its frame and the application's
// hooks for the hub's asks.
//
// Sections: the body | input | boot | synchronisation and frame | the hooks
#include "tavrin-client/inspector_host.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app-loop/app_loop.hpp"
#include "inspector-window/inspector_window.hpp"
#include "tavrin-client/browser_window.hpp"
#include "tavrin-client/golden_script.hpp"
#include "tavrin-client/look.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/theme.hpp"
#include "ui-shell/secondary_windows.hpp"

namespace tavrin_client {

namespace {

constexpr std::uint64_t kInspectorIndex = 0;

// The main window's set (built in its first frame): a set of the
// inspector's own was built in the first frame of its first show, which
// held the frame thread for tens of milliseconds.
const ui_icons::IconSet& inspector_icons() { return ui_icons::IconSet::shared(); }

// The signs pick the edge: negative `hx` is left, negative `vy` is top, zero is neither. So (1,
// -1) gives NorthEast and (-1, 0) gives West. (0, 0) falls through to East, so call it only for a
// real resize.
window_loop::ResizeDirection resize_direction(std::int8_t hx, std::int8_t vy) {
  using D = window_loop::ResizeDirection;
  if (vy < 0) return hx < 0 ? D::NorthWest : hx > 0 ? D::NorthEast : D::North;
  if (vy > 0) return hx < 0 ? D::SouthWest : hx > 0 ? D::SouthEast : D::South;
  return hx < 0 ? D::West : D::East;
}

}  // namespace

// ---- the body -------------------------------------------------------------------------------

InspectorHost::InspectorHost(std::unique_ptr<inspector_window::InspectorWindow> window, ThemeProvider theme,
                             text_engine::FontSystem* fonts)
    : window_(std::move(window)), theme_(std::move(theme)), fonts_(fonts) {}

InspectorHost::~InspectorHost() = default;

// A closed body still counts as visible while its fade is above zero.
bool InspectorHost::body_visible() const { return window_->is_open() || window_->frame().fade > 0; }

bool InspectorHost::take_close() { return window_->take_closed(); }

void InspectorHost::apply_look(const Look&, bool font_changed) {
  // Only a font change is passed on here. Theme and size reach the window through the look
  // callback given at boot, whose version moves with them.
  if (font_changed && fonts_ != nullptr) window_->apply_look(*fonts_);
}

std::array<float, 4> InspectorHost::background() const {
  // White under a light look, else the look's window colour.
  const ui_paint::Theme theme = theme_ ? theme_() : ui_paint::Theme::light();
  if (!inspector_window::is_dark_look(theme)) return {1, 1, 1, 1};
  const ui_paint::Linear c = theme.window().linear();
  return {c[0], c[1], c[2], 1};
}

// Lays out, steps and, where needed, records the body; the answer is whether the animation is
// still moving. A clean body keeps its last picture, so an idle frame costs no new recording.
bool InspectorHost::frame(float dt, double logical_width, double logical_height) {
  if (fonts_ == nullptr) return false;
  // Clamped to one unit so that a window of zero size still gets a layout with an area.
  window_->layout({0, 0, static_cast<float>(std::max(logical_width, 1.0)),
                   static_cast<float>(std::max(logical_height, 1.0))});
  // Stepped before the dirty test, so a change the step marks is recorded in this same frame.
  const bool moving = window_->animate(dt, *fonts_);
  // The picture test forces a first recording even when the window reports itself clean.
  if (window_->dirty() || !recorder_.picture()) {
    // Prepared at the current scale before `record_body`, which gets this object as its source and
    // paints through `paint_body`.
    window_->prepare(*fonts_, scale_);
    body_picture::record_body(recorder_, static_cast<float>(logical_width), static_cast<float>(logical_height), scale_,
                              inspector_icons(), *fonts_, *this);
  }
  return moving;
}

// The overlay goes to the floating canvas, apart from the body, so the two layers must not be
// merged into one call.
void InspectorHost::paint_body(body_picture::BodyCanvas& canvas) {
  if (fonts_ == nullptr) return;
  window_->paint(canvas.body, *fonts_);
  window_->paint_overlay(canvas.floating, *fonts_);
}

// ---- input ----------------------------------------------------------------------------------

bool InspectorHost::pointer_move(float x, float y) { return window_->pointer_move(x, y); }

// Translates the window's cursor codes to the zone numbers the shell reads. No value means that
// the point has no special cursor or that its code has no number here, so a new code needs a case
// of its own.
std::optional<std::uint32_t> InspectorHost::cursor_zone(float x, float y) const {
  namespace cur = inspector_window::cursor;
  const std::optional<std::uint8_t> c = window_->cursor_at(x, y);
  if (!c) return std::nullopt;
  switch (*c) {
    case cur::kHorizontal: return 0;
    case cur::kVertical: return 1;
    case cur::kDiagonalDown: return 2;
    case cur::kDiagonalUp: return 3;
    case cur::kColumn: return 4;
    case cur::kRowResize: return 5;
    default: return std::nullopt;
  }
}

void InspectorHost::pointer_leave() { window_->pointer_leave(); }

// Losing the focus ends hovering just as the pointer leaving does.
void InspectorHost::focus_lost() { window_->pointer_leave(); }

void InspectorHost::press(float x, float y, bool) {
  // The press goes in first because the drag request read next is what it leaves behind. Without a
  // request, `gesture_` stays as it was.
  window_->pointer_down(x, y);
  const inspector_window::OsDrag drag = window_->take_os_drag();
  if (drag.kind == inspector_window::OsDrag::Kind::Move) {
    // A move has no direction; East merely fills the field.
    gesture_ = {ui_shell::WindowGesture::Kind::Move, window_loop::ResizeDirection::East};
  } else if (drag.kind == inspector_window::OsDrag::Kind::Resize) {
    gesture_ = {ui_shell::WindowGesture::Kind::Resize, resize_direction(drag.hx, drag.vy)};
  }
}

bool InspectorHost::release(float x, float y, std::uint64_t) {
  window_->pointer_up(x, y);
  return false;  // a close by the button leaves the close flag, read next
}

bool InspectorHost::wheel(float x, float y, float lines, bool ctrl_only, bool shift) {
  return window_->wheel(x, y, lines, ctrl_only, shift);
}

bool InspectorHost::key(const window_loop::KeyEvent& key, bool, bool) {
  // Releases and every key but Escape are answered as not handled.
  if (!key.pressed || key.named != window_loop::key::kEscape) return false;
  return window_->key_escape();
}

// Hands the gesture out once and resets it, so one press cannot start the same drag twice.
ui_shell::WindowGesture InspectorHost::take_gesture() { return std::exchange(gesture_, {}); }

void InspectorHost::close_by_user() {
  // A gesture not yet taken is dropped, or it could be handed out after the window was closed.
  gesture_ = {};
  window_->close();
}

// ---- boot -----------------------------------------------------------------------------------

inspector_window::WindowLook inspector_look(const ClientApp& c) {
  inspector_window::WindowLook look;
  // The remainder keeps the index in 0 to 2 (5 becomes 2), which also lets it fit the two low bits
  // of the version below. No index means theme 0.
  const std::uint32_t theme = c.theme_index ? *c.theme_index % 3 : 0;
  // The derived hub look, as the assistant windows' hub hostings take it:
  // the inspector shows the hub's items on the hub's ground.
  look.theme = derived_hub_theme(ui_paint::theme_for_window(theme));
  // Capped before the narrowing cast: 256 becomes 2, where casting first would give 0. Without a
  // look, size is 1 and font is 0.
  look.size = static_cast<std::uint8_t>(std::min<std::uint32_t>(c.look ? c.look->size : 1, 2));
  look.font = static_cast<std::uint8_t>(std::min<std::uint32_t>(c.look ? c.look->font : 0, 2));
  // A new theme is a new look as much as a new size or font.
  look.version = ((c.look ? c.look->version : 0) << 2) | theme;
  return look;
}

bool boot_inspector_window(ui_shell::App& app) {
  ClientApp& c = client(app, "inspector boot");
  if (c.fonts == nullptr) return false;
  // The look callback keeps this pointer and reads the record anew on each call, so the record
  // must stay at its address while the window lives. The window itself is owned by the record's
  // `bodies`.
  const ClientApp* record = &c;
  auto window = std::make_unique<inspector_window::InspectorWindow>(*c.fonts, [record] { return inspector_look(*record); });
  if (app.pipeline_pool) window->with_pool(*app.pipeline_pool);
  // Moves and resizes now come out as drag requests, which `press` turns into gestures for the
  // shell.
  window->set_os_drag(true);
  // Its window's ground (`background`) follows the same derived hub look.
  c.bodies.inspector = std::make_unique<InspectorHost>(
      std::move(window), hub_theme_provider(window_theme_provider(c.theme_index)), c.fonts);
  return true;
}

// Null before the application is initialised or has hooks, and while no inspector body is stored.
// Callers must test the result, since the hooks may run before the boot has built the body.
InspectorHost* inspector_host(ui_shell::App& app) {
  if (!app.init || !app.hooks) return nullptr;
  return dynamic_cast<InspectorHost*>(client(app, "inspector").bodies.inspector.get());
}

namespace {

// Copies the header fields and leaves the request readable, because `inspector_refresh` still
// keeps it as the hub's inspection afterwards.
inspector_window::ResolveAsk ask_header_of(const hub_slot::InspectRequest& request) {
  inspector_window::ResolveAsk ask;
  ask.header.number = request.event;
  ask.header.subject = request.kind;
  ask.header.author = request.title;
  ask.header.time = request.time_ms;
  ask.header.resolves = request.resolves;
  return ask;
}

}  // namespace

inspector_window::ResolveAsk take_resolve_ask(hub_slot::InspectRequest& request) {
  inspector_window::ResolveAsk ask = ask_header_of(request);
  // The exchange leaves an empty body in the request while its event, kind and title stay, so a
  // second call would give the same header with an empty payload.
  ask.payload = std::exchange(request.body, hub::SharedBody()).share();
  return ask;
}

// ---- synchronisation and frame --------------------------------------------------------------

void sync_inspector(ui_shell::App& app, bool raise) {
  if (!app.inspector) return;
  InspectorHost* host = inspector_host(app);
  if (host == nullptr) return;
  ui_shell::SecondaryWindow& w = *app.inspector;
  // The wish is stored, not acted on, so one set earlier survives a call with `raise` false until
  // the window is open.
  if (raise) host->raise_wanted = true;
  // The inspector is always a window of its own: a question of the main
  // window's brings the main window over it.
  ui_shell::raise_main_for_prompt(app, w);
  if (!host->window().is_open()) {
    // The Hide command is queued only on the change from shown to hidden, not on each call while
    // the body is closed.
    if (w.visible) {
      w.visible = false;
      w.built = false;
      app.queue_command(ui_shell::ShellCommand::simple(ui_shell::ShellCommand::Kind::Hide, w.window_id));
    }
    // A wish to raise a closed window is dropped; kept, it would pull the focus at some later
    // opening.
    host->raise_wanted = false;
    return;
  }
  if (!w.visible) {
    w.visible = true;
    w.built = false;
    host->sheet_version = 0;  // the first frame after showing is drawn afresh
    if (w.window) w.window->set_visible(true);
    w.push_reason("show");
  }
  // Comes after the showing step, so a body that was just opened is visible before it is focused.
  // The exchange makes one wish queue one Focus command.
  if (std::exchange(host->raise_wanted, false)) {
    app.queue_command(ui_shell::ShellCommand::simple(ui_shell::ShellCommand::Kind::Focus, w.window_id));
    w.push_reason("show");
  }
}

ui_shell::WindowFrame inspector_frame(ui_shell::App& app, app_loop::FrameHooks& hooks,
                                      const ui_shell::FrameRequest& request) {
  const std::optional<double> input_ms = hooks.take_input(request.window);
  InspectorHost* host = inspector_host(app);
  if (host != nullptr) {
    // Scale and fonts are refreshed before the shared frame routine gets the host, so layout and
    // recording use this frame's values.
    host->set_scale(request.scale);
    host->set_fonts(client(app, "inspector frame").fonts);
  }
  // A scripted run that captures this window reads its next frame back.
  GoldenRun* capture = secondary_capture(app, GoldenScene::Window::Inspector);
  const auto build = [&](ui_shell::SecondaryWindow& w,
                         const app_loop::PacketAsk& ask) -> std::optional<app_loop::BuiltPacket> {
    const body_picture::SharedPicture& picture = host->recorder().picture();
    // Nothing is built without a picture or when the ask does not want its version over the last
    // one sent. `sync_inspector` sets `sheet_version` to 0 on showing so that the first frame is
    // sent again.
    if (!picture || !ask.wants(picture->version, host->sheet_version)) return std::nullopt;
    host->sheet_version = picture->version;
    // `capture` is used untested here: this relies on a read-back being asked only when the last
    // argument of the call below was true.
    if (ask.readback) send_secondary_readback(app, *capture, w.window_id);
    return picture_packet(w, request.size.width, request.size.height, host->background(), picture);
  };
  ui_shell::WindowFrame out = app_loop::secondary_window_frame(app, ui_shell::window_kinds::kInspector,
                                                               kInspectorIndex, request, host, build, capture != nullptr);
  // Each kind of packet carries stamps, so the visit sets the input time whichever kind was built.
  if (out.packet) std::visit([&](auto& frame) { frame.stamps.input_ms = input_ms; }, out.packet->packet);
  return out;
}

// ---- the hooks ------------------------------------------------------------------------------

void ClientHooks::sync_inspector_window(ui_shell::App& app, bool raise) { sync_inspector(app, raise); }

bool ClientHooks::inspector_exists(const ui_shell::App& app) const {
  return state.bodies.inspector != nullptr && app.init;
}

bool ClientHooks::inspector_on_due(ui_shell::App& app) {
  InspectorHost* host = inspector_host(app);
  if (host == nullptr || state.fonts == nullptr) return false;
  return host->window().on_due(*state.fonts);
}

std::optional<window_loop::LogicalSize> ClientHooks::take_inspector_size_request(ui_shell::App& app) {
  InspectorHost* host = inspector_host(app);
  if (host == nullptr) return std::nullopt;
  // Taking the wish clears it from the window; the pair is width, then height.
  const auto size = host->window().take_wished_size();
  if (!size) return std::nullopt;
  return window_loop::LogicalSize{size->first, size->second};
}

std::string ClientHooks::inspector_title(const ui_shell::App& app) const {
  // Cast directly from the record because `inspector_host` needs a mutable App. Before the body
  // exists, the fixed title is used.
  const auto* host = dynamic_cast<const InspectorHost*>(state.bodies.inspector.get());
  (void)app;
  return host != nullptr ? host->window().title() : std::string(inspector_window::kTitle);
}

// Only looks, despite its name: the ask stays on the record until `inspector_show_changes` takes
// it, so that call must follow or this keeps answering true.
bool ClientHooks::take_hub_show_changes(ui_shell::App&) { return state.inspector_changes != nullptr; }

std::optional<std::uint64_t> ClientHooks::take_hub_inspect_event(ui_shell::App&) {
  if (!state.hub_shell) return std::nullopt;
  auto shell = state.hub_shell->hold();
  if (!shell->inspect_request) return std::nullopt;
  state.inspector_resolve = std::move(shell->inspect_request);
  // A moved-from optional still holds a value, so without this reset the next call would take a
  // hollow request again. The shell stays held from the test to here.
  shell->inspect_request.reset();
  return state.inspector_resolve->event;
}

void ClientHooks::inspector_show_changes(ui_shell::App& app) {
  // Taken off the record before the checks, so an ask that cannot be shown is dropped instead of
  // being offered again on the next tick.
  std::shared_ptr<inspector_window::ChangesAsk> ask = std::exchange(state.inspector_changes, nullptr);
  InspectorHost* host = inspector_host(app);
  if (!ask || host == nullptr || state.fonts == nullptr) return;
  host->window().show_changes(std::move(*ask), *state.fonts);
}

void ClientHooks::inspector_refresh(ui_shell::App& app, std::uint64_t event) {
  // Also taken before the checks. The request must be the one `take_hub_inspect_event` announced:
  // with event 7 stored and 8 passed in, nothing is shown and the request is gone.
  std::optional<hub_slot::InspectRequest> request = std::exchange(state.inspector_resolve, std::nullopt);
  InspectorHost* host = inspector_host(app);
  if (!request || request->event != event || host == nullptr || state.fonts == nullptr) return;
  // The body moves into the window's shared buffer: a copy of a large
  // payload held the frame thread (about 15 ms for 20 MB). The inspection
  // the hub keeps names the event shown, without its body.
  host->window().inspect_event(take_resolve_ask(*request), *state.fonts);
  // Must follow the hand-over above, as this moves the rest of the request away.
  if (state.hub_shell) state.hub_shell->hold()->set_inspection(hub_slot::Inspection{std::move(*request)});
}

// One sixtieth (about 0.0167) while the window animates; no value when it is still or not built,
// so no further frame is asked for.
std::optional<double> ClientHooks::inspector_animating(const ui_shell::App&) const {
  const auto* host = dynamic_cast<const InspectorHost*>(state.bodies.inspector.get());
  if (host == nullptr || !host->window().animating()) return std::nullopt;
  return 1.0 / 60.0;
}

}  // namespace tavrin_client
