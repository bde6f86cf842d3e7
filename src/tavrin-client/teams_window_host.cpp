// The "Teams & people" window in the running client: its body, its
// window's synchronisation, its frame and its input.
//
// Sections: the body | input | boot and the application's record | the
// window's synchronisation | the frame
#include "tavrin-client/teams_window_host.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "app-loop/app_loop.hpp"
#include "dashboard-gfx/frame.hpp"
#include "tavrin-client/browser_window.hpp"
#include "tavrin-client/team_host.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "tavrin-client/keymaps.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/theme.hpp"
#include "ui-shell/secondary_windows.hpp"

namespace tavrin_client {
using ui_paint::Rect;
}

namespace tavrin_client {

namespace {

const ui_icons::IconSet& teams_icons() {
  return ui_icons::IconSet::shared();  // the process's one set: no window builds its own
}

// The application keeps a single window of this kind (`app.teams`), so its frames are always asked
// for under index 0.
constexpr std::uint64_t kTeamsIndex = 0;

}  // namespace

// ---- The body ------------------------------------------------------------------------------

TeamsHost::TeamsHost(std::unique_ptr<teams_window::TeamsWindow> window, ThemeProvider theme,
                     std::shared_ptr<const Look> look, text_engine::FontSystem* fonts)
    : window_(std::move(window)), theme_(std::move(theme)), look_(std::move(look)), fonts_(fonts) {}

TeamsHost::~TeamsHost() = default;

// The look passed in goes unread because `frame` takes size and version from `look_`. Only a new
// font goes to the pane, but the body is marked dirty either way, so a change of colour or size
// alone is repainted too.
void TeamsHost::apply_look(const Look&, bool font_changed) {
  if (font_changed && fonts_ != nullptr) window_->pane().apply_look(*fonts_);
  window_->mark_dirty();
}

std::array<float, 4> TeamsHost::background() const {
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(theme_ ? theme_() : ui_paint::Theme::light());
  return palette.panel;
}

// Answers whether the body wants further frames, not whether this one painted. Without fonts
// nothing is laid out or recorded.
bool TeamsHost::frame(float dt, double logical_width, double logical_height) {
  if (fonts_ == nullptr) return false;
  teams_window::WindowLook look;
  look.theme = theme_ ? theme_() : ui_paint::Theme::light();
  // The window's size steps end at 2: a look of size 4 gives 2, and no look at all gives 1.
  look.size = static_cast<std::uint8_t>(std::min<std::uint32_t>(look_ ? look_->size : 1, 2));
  look.version = look_ ? look_->version : 0;
  // A window of zero or negative size is still laid out as 1 x 1.
  const Rect bounds{0, 0, static_cast<float>(std::max(logical_width, 1.0)),
                    static_cast<float>(std::max(logical_height, 1.0))};
  const bool paint = window_->frame(dt, bounds, look, scale_, *fonts_);
  // The second condition makes sure a first picture exists even when the body reports nothing new
  // to paint. `*this` is passed as the picture's source, whose drawing is in `paint_body`.
  if (paint || !recorder_.picture())
    body_picture::record_body(recorder_, static_cast<float>(logical_width), static_cast<float>(logical_height), scale_,
                              teams_icons(), *fonts_, *this);
  const bool moving = window_->wants_frames();
  return moving;
}

// Popups and the like go on the separate floating canvas, after the body's own drawing.
void TeamsHost::paint_body(body_picture::BodyCanvas& canvas) {
  if (fonts_ == nullptr) return;
  window_->paint(canvas.body, *fonts_);
  window_->paint_floating(canvas.floating, *fonts_);
}

// ---- Input ----------------------------------------------------------------------------------

window_loop::ResizeDirection teams_resize_direction(std::int8_t hx, std::int8_t vy) {
  using D = window_loop::ResizeDirection;
  // The vertical edge is tested first, so the corners are settled before the plain sides: (-1, -1)
  // is NorthWest, (0, 1) South, (1, 0) East. (0, 0) would also give East, so call this only for a
  // real edge, as `press` does for a Resize drag.
  if (vy < 0) return hx < 0 ? D::NorthWest : hx > 0 ? D::NorthEast : D::North;
  if (vy > 0) return hx < 0 ? D::SouthWest : hx > 0 ? D::SouthEast : D::South;
  return hx < 0 ? D::West : D::East;
}

// While a fallback move runs, the pointer drives the OS window and the body hears nothing of it.
bool TeamsHost::pointer_move(float x, float y) {
  if (mover_.active() && os_window_) {
    // Screen pixels: the window's corner plus the pointer in the window.
    const auto [ox, oy] = os_window_->outer_position();
    const double s = os_window_->scale_factor();
    // The window itself shifts under the pointer, so a position inside it is no steady reference;
    // the mover gets screen pixels instead. With the corner at 100, a scale of 1.5 and x = 20, the
    // pointer is at 100 + 30 = 130.
    const auto rect = mover_.follow(ox + static_cast<int>(std::lround(x * s)), oy + static_cast<int>(std::lround(y * s)));
    if (rect) {
      if (rect->x != ox || rect->y != oy) os_window_->set_outer_position(rect->x, rect->y);
      const window_loop::PhysicalSize now = os_window_->inner_size();
      // Sizes are compared in physical pixels but requested in logical ones: a width of 900 at
      // scale 1.5 is requested as 600. An unchanged size sends no request.
      if (static_cast<int>(now.width) != rect->width || static_cast<int>(now.height) != rect->height)
        os_window_->request_inner_size(rect->width / s, rect->height / s);
    }
    return true;
  }
  if (fonts_ == nullptr) return false;
  return window_->pointer_move(x, y, *fonts_);
}

void TeamsHost::end_fallback() {
  // The mover is ended first, even with no OS window, and the capture is let go only if `end`
  // answers true. Callers may therefore use this without checking for a running move.
  if (mover_.end() && os_window_) os_window_->set_pointer_capture(false);
}

std::optional<std::uint32_t> TeamsHost::cursor_zone(float x, float y) const {
  switch (window_->cursor_at(x, y)) {
    case teams_window::cursor::kHorizontal: return 0;
    case teams_window::cursor::kVertical: return 1;
    case teams_window::cursor::kDiagonalDown: return 2;
    case teams_window::cursor::kDiagonalUp: return 3;
    default: return std::nullopt;
  }
}

void TeamsHost::pointer_leave() {
  // A fallback move keeps the pointer (captured) until its release; a
  // plain leave only clears the hover.
  if (mover_.active()) return;
  window_->pointer_leave();
}

// Unlike `pointer_leave`, this ends a running fallback move as well, so neither the move nor the
// pointer capture outlasts the focus.
void TeamsHost::focus_lost() {
  end_fallback();
  window_->pointer_leave();
}

void TeamsHost::press(float x, float y, bool) {
  if (fonts_ == nullptr) return;
  window_->pointer_down(x, y, *fonts_);
  // The body must see the press before it can tell whether it landed on the title or an edge. The
  // drag is stored for every press, so an ordinary one replaces what an earlier press left; the
  // press point is kept for `take_gesture`, which may need it as the mover's start.
  const teams_window::WindowDrag drag = window_->take_window_drag();
  pending_drag_ = drag;
  press_x_ = x;
  press_y_ = y;
  if (drag.kind == teams_window::WindowDrag::Kind::Move) {
    // A move has no edge; East merely fills the field.
    gesture_ = {ui_shell::WindowGesture::Kind::Move, window_loop::ResizeDirection::East};
  } else if (drag.kind == teams_window::WindowDrag::Kind::Resize) {
    gesture_ = {ui_shell::WindowGesture::Kind::Resize, teams_resize_direction(drag.hx, drag.vy)};
  }
}

bool TeamsHost::release(float x, float y, std::uint64_t) {
  if (mover_.active()) {
    // A release anywhere (the pointer was captured) ends the move and lets
    // the pointer go; it is no click of the window.
    end_fallback();
    return false;
  }
  if (fonts_ != nullptr) window_->pointer_up(x, y, *fonts_);
  return false;
}

bool TeamsHost::wheel(float x, float y, float lines, bool, bool) { return window_->wheel(x, y, lines); }

// Key releases, and keys that `named_key_action` does not map, are answered false without reaching
// the body.
bool TeamsHost::key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only) {
  if (!key.pressed || fonts_ == nullptr) return false;
  const std::optional<access_pane::TeamsKey> k = named_key_action(key, shift, ctrl_only);
  if (!k) return false;
  return window_->key(*k, *fonts_);
}

ui_shell::WindowGesture TeamsHost::take_gesture() {
  // Both are emptied as they are read, so one press starts at most one gesture. With a window
  // manager the gesture goes back to the caller; without one the mover starts here and the caller
  // is told None.
  const ui_shell::WindowGesture g = std::exchange(gesture_, {});
  const teams_window::WindowDrag drag = std::exchange(pending_drag_, {});
  if (g.kind == ui_shell::WindowGesture::Kind::None || !os_window_ || os_window_->has_window_manager()) return g;
  // No window manager takes the gesture: follow the pointer here, with the
  // pointer captured so that the release comes back wherever it happens.
  const auto [ox, oy] = os_window_->outer_position();
  const double s = os_window_->scale_factor();
  const window_loop::PhysicalSize size = os_window_->inner_size();
  // The move starts from the press point, not from where the pointer is now, and uses the same
  // conversion to screen pixels as `pointer_move`; the two must stay alike or the window would
  // jump at the first movement.
  mover_.begin(drag, ox + static_cast<int>(std::lround(press_x_ * s)), oy + static_cast<int>(std::lround(press_y_ * s)),
               {ox, oy, static_cast<int>(size.width), static_cast<int>(size.height)});
  os_window_->set_pointer_capture(true);
  return {};
}

bool TeamsHost::take_close() { return window_->take_closed(); }

void TeamsHost::close_by_user() {
  // A gesture not yet taken is dropped, so it cannot start on a closed window. The OS window is
  // hidden by the next `sync_teams`, which finds the body closed.
  gesture_ = {};
  end_fallback();
  window_->close();
}

// ---- Boot and the application's record ---------------------------------------------------

bool boot_teams_window(ui_shell::App& app) {
  ClientApp& c = client(app, "teams boot");
  // The team host and the fonts must exist before this runs; otherwise no body is made and
  // `teams_host` keeps answering null.
  if (!c.teams || c.fonts == nullptr) return false;
  auto window = std::make_unique<teams_window::TeamsWindow>(c.teams->feed, &c.people.directory, *c.fonts);
  window->set_native(true);
  c.bodies.teams = std::make_unique<TeamsHost>(std::move(window), window_theme_provider(c.theme_index), c.look, c.fonts);
  return true;
}

TeamsHost* teams_host(ui_shell::App& app) {
  if (!app.init || !app.hooks) return nullptr;
  return dynamic_cast<TeamsHost*>(client(app, "teams").bodies.teams.get());
}

void open_teams_window(ui_shell::App& app) {
  TeamsHost* host = teams_host(app);
  if (host == nullptr) return;
  host->window().open();
  // Set before the sync, which consumes it; this is what brings forward a window that was already
  // open. If the shell has no Teams window yet, the sync returns early and the request stays for a
  // later one.
  host->raise_wanted = true;
  sync_teams(app);
}

const team_slot::TeamFeed* shown_feed(TeamsHost& host) { return host.window().feed().get(); }

std::optional<std::uint64_t> teams_caret_input(const ClientApp& state) {
  const auto* host = dynamic_cast<const TeamsHost*>(state.bodies.teams.get());
  if (host == nullptr) return std::nullopt;
  const std::optional<std::uint8_t> input = host->window().caret_input();
  return input ? std::optional<std::uint64_t>(*input) : std::nullopt;
}

void set_teams_caret(ui_shell::App& app, bool shown) {
  if (TeamsHost* host = teams_host(app)) host->window().set_caret(shown);
}

ui_shell::SecondaryBody* teams_secondary_body(ui_shell::App& app) { return teams_host(app); }

// ---- The window's synchronisation --------------------------------------------------------

void sync_teams(ui_shell::App& app) {
  if (!app.teams) return;
  TeamsHost* host = teams_host(app);
  if (host == nullptr) return;
  ui_shell::SecondaryWindow& w = *app.teams;
  // Handed over at every sync, since the OS window may be made after the body.
  host->set_os_window(w.window);
  teams_window::TeamsWindow& body = host->window();
  const bool open = body.is_open();
  // The window is always one of its own: a question of the main window's
  // brings the main window over it.
  ui_shell::raise_main_for_prompt(app, w);
  if (!open) {
    // `visible` guards the Hide command, so a body that stays closed queues it once and not at
    // every sync.
    if (w.visible) {
      w.visible = false;
      w.built = false;
      app.queue_command(ui_shell::ShellCommand::simple(ui_shell::ShellCommand::Kind::Hide, w.window_id));
    }
    // A raise left over from before the close must not act on a later opening.
    host->raise_wanted = false;
    return;
  }
  if (!w.visible) {
    w.visible = true;
    w.built = false;
    host->sheet_version = 0;  // the first frame after showing is drawn afresh
    body.mark_dirty();
    if (w.window) w.window->set_visible(true);
    w.push_reason("show");
  }
  // Comes after the showing step, so a window opened just now is visible before Focus is queued.
  // The exchange makes each request count once.
  if (std::exchange(host->raise_wanted, false)) {
    app.queue_command(ui_shell::ShellCommand::simple(ui_shell::ShellCommand::Kind::Focus, w.window_id));
    w.push_reason("show");
  }
}

// ---- The frame --------------------------------------------------------------------------------

void ClientHooks::sync_teams_window(ui_shell::App& app) { sync_teams(app); }

ui_shell::WindowFrame teams_frame(ui_shell::App& app, app_loop::FrameHooks& hooks,
                                  const ui_shell::FrameRequest& request) {
  // Taken before anything else, then stamped on the packet at the end if one was built.
  const std::optional<double> input_ms = hooks.take_input(request.window);
  TeamsHost* host = teams_host(app);
  if (host != nullptr) {
    // Scale and fonts are refreshed before the frame step because `TeamsHost::frame` lays out and
    // records with them.
    host->set_scale(request.scale);
    host->set_fonts(client(app, "teams frame").fonts);
  }
  const auto build = [&](ui_shell::SecondaryWindow& w,
                         const app_loop::PacketAsk& ask) -> std::optional<app_loop::BuiltPacket> {
    const body_picture::SharedPicture& picture = host->recorder().picture();
    // No picture, or one the ask does not want given the last sheet's version, means no packet.
    // `sheet_version` moves on only when a packet is built, and `sync_teams` resets it to 0 on
    // showing.
    if (!picture || !ask.wants(picture->version, host->sheet_version)) return std::nullopt;
    host->sheet_version = picture->version;
    return picture_packet(w, request.size.width, request.size.height, host->background(), picture);
  };
  ui_shell::WindowFrame out =
      app_loop::secondary_window_frame(app, ui_shell::window_kinds::kTeams, kTeamsIndex, request, host, build, false);
  // The packet is a variant, so the input time is set through a visit on whichever kind it holds.
  if (out.packet) std::visit([&](auto& frame) { frame.stamps.input_ms = input_ms; }, out.packet->packet);
  return out;
}

}  // namespace tavrin_client
