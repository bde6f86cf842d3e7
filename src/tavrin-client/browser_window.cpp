// The dashboard browser in its own window: the body, its frame and its
// input.
//
// Sections: the body | input | the application's record | the frame
#include "tavrin-client/browser_window.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "app-loop/app_loop.hpp"
#include "app-loop/executor_adapter.hpp"
#include "dashboard-gfx/frame.hpp"
#include "dashboard-gfx/host.hpp"
#include "dashboard/browser.hpp"
#include "dashboard/viewer.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "ui-core/caption.hpp"
#include "ui-core/frame.hpp"
#include "ui-icons/icon_set.hpp"
#include "window-loop/window_loop.hpp"

namespace tavrin_client {

namespace {

const ui_icons::IconSet& browser_window_icons() {
  return ui_icons::IconSet::shared();  // the process's one set: no window builds its own
}

dashboard::Viewer* browser_main_viewer(ui_shell::App& app) {
  RootDashboards* main = main_dashboards(app);
  return main ? &main->viewer() : nullptr;
}

}  // namespace

// ---- The body ----------------------------------------------------------------------------------

BrowserWindowBody::BrowserWindowBody(ui_shell::App& app) : app_(&app) {}

dashboard::Browser* BrowserWindowBody::browser() const {
  dashboard::Viewer* v = browser_main_viewer(*app_);
  return v ? &v->browser : nullptr;
}

ui_paint::Rect BrowserWindowBody::rect() const { return {0, 0, width_, height_}; }

std::array<float, 4> BrowserWindowBody::background() const {
  const dashboard::Viewer* v = browser_main_viewer(*app_);
  const ui_paint::Palette palette = v ? v->theme : ui_paint::theme_for_pane(0);
  return ui_core::caption::frame_base(ui_core::FloatingFrame{}, palette).linear();
}

body_picture::SharedPicture BrowserWindowBody::opening_picture() const {
  auto picture = std::make_shared<body_picture::BodyPicture>();
  picture->width = width_;
  picture->height = height_;
  picture->scale = scale_;
  return picture;
}

bool BrowserWindowBody::frame(float, double logical_width, double logical_height) {
  width_ = std::max(static_cast<float>(logical_width), 1.0f);
  height_ = std::max(static_cast<float>(logical_height), 1.0f);
  bool moving = false;
  if (dashboard::Browser* b = browser()) {
    b->set_scale(scale_);
    // The main window's viewer steps the browser; a zero step only answers
    // whether anything of it still moves.
    moving = b->tick(0.0f);
  }
  // Without fonts (before the client's start) there is nothing to lay out.
  if (text_engine::FontSystem* fonts = client(*app_, "browser window frame").fonts)
    body_picture::record_body(recorder_, width_, height_, scale_, browser_window_icons(), *fonts, *this);
  return moving;
}

void BrowserWindowBody::paint_body(body_picture::BodyCanvas& canvas) {
  dashboard::Viewer* v = browser_main_viewer(*app_);
  if (v == nullptr || !v->browser.own_window()) return;
  v->browser.paint(canvas.body, v->theme, ui_paint::Rect{0, 0, canvas.width, canvas.height});
  // The selected dashboard's rendered preview over its picture area (the
  // render side resolves the key among the previews it rastered).
  v->browser.paint_preview_picture(canvas.body, v->theme.radius);
}

// ---- Input --------------------------------------------------------------------------------------

bool BrowserWindowBody::pointer_move(float x, float y) {
  dashboard::Browser* b = browser();
  return b != nullptr && b->on_pointer_move(rect(), x, y);
}

std::optional<std::uint32_t> BrowserWindowBody::cursor_zone(float x, float y) const {
  dashboard::Browser* b = browser();
  if (b == nullptr || !b->is_open()) return std::nullopt;
  if (const auto zone = b->frame_zone(rect(), x, y)) return *zone;
  if (b->strip_wants_pointer(x, y)) return ui_shell::body_zone::kRow;
  if (b->on_hover(rect(), x, y)) return ui_shell::body_zone::kColumn;
  if (b->hit_test(rect(), x, y)) return ui_shell::body_zone::kClickable;
  return std::nullopt;
}

void BrowserWindowBody::pointer_leave() {
  if (dashboard::Browser* b = browser()) b->on_pointer_leave();
}

void BrowserWindowBody::focus_lost() {
  if (dashboard::Browser* b = browser()) b->cancel_pointer_state();
}

window_loop::ResizeDirection browser_resize_direction(std::uint8_t zone, float x, float y, float width,
                                                      float height) {
  using D = window_loop::ResizeDirection;
  const bool left = x < width / 2, top = y < height / 2;
  switch (zone) {
    case 0: return left ? D::West : D::East;
    case 1: return top ? D::North : D::South;
    case 2: return left || top ? D::NorthWest : D::SouthEast;
    default: return !left || top ? D::NorthEast : D::SouthWest;
  }
}

void BrowserWindowBody::press(float x, float y, bool) {
  dashboard::Browser* b = browser();
  if (b == nullptr) return;
  b->on_press(rect(), x, y);
  const std::optional<dashboard::WindowRequest> request = std::exchange(b->window_request, std::nullopt);
  if (!request) return;
  if (request->kind == dashboard::WindowRequest::Kind::Move) {
    gesture_ = {ui_shell::WindowGesture::Kind::Move, window_loop::ResizeDirection::East};
  } else {
    gesture_ = {ui_shell::WindowGesture::Kind::Resize,
                browser_resize_direction(request->zone, x, y, width_, height_)};
  }
}

bool BrowserWindowBody::release(float x, float y, std::uint64_t) {
  if (dashboard::Browser* b = browser()) b->on_release(rect(), x, y);
  return false;
}

bool BrowserWindowBody::wheel(float x, float y, float lines, bool, bool) {
  dashboard::Browser* b = browser();
  return b != nullptr && b->on_scroll(rect(), x, y, lines);
}

bool BrowserWindowBody::key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only) {
  dashboard::Browser* b = browser();
  if (b == nullptr || !key.pressed) return false;
  const bool was_open = b->is_open();
  const bool closing = b->on_key(key, shift, ctrl_only, b->fonts);
  return closing || (was_open && !b->is_open());
}

ui_shell::WindowGesture BrowserWindowBody::take_gesture() { return std::exchange(gesture_, {}); }

bool BrowserWindowBody::is_open() const {
  const dashboard::Browser* b = browser();
  return b != nullptr && b->is_open();
}

void BrowserWindowBody::close_by_user() {
  gesture_ = {};
  if (dashboard::Browser* b = browser()) b->set_open(false);
  app_->hook().host_set_browser_open(*app_, false);
  if (app_->browser) app_->browser->push_reason("input");
  if (!app_->roots.empty()) app_->roots[0].push_reason("input");
}

// ---- The application's record ------------------------------------------------------------------

BrowserWindowBody* browser_window_body(ui_shell::App& app) {
  if (!app.init || !app.hooks || !app.browser || browser_main_viewer(app) == nullptr) return nullptr;
  ClientApp& c = client(app, "browser window");
  if (!c.browser_body) c.browser_body = std::make_shared<BrowserWindowBody>(app);
  return static_cast<BrowserWindowBody*>(c.browser_body.get());
}

// The browser's placement follows the browser window (the frame tick
// makes it the inverse of the docked setting while that window exists).
bool ClientRoot::browser_popped_out() const {
  const auto* dash = dynamic_cast<const RootDashboards*>(viewer.get());
  return dash != nullptr && dash->viewer().browser.own_window();
}

void ClientRoot::set_browser_popped_out(bool popped) {
  auto* dash = dynamic_cast<RootDashboards*>(viewer.get());
  if (dash == nullptr) return;
  dashboard::Browser& browser = dash->viewer().browser;
  if (browser.own_window() == popped) return;
  // The drawer changes layout: its pointer state belongs to the old one.
  browser.cancel_pointer_state();
  browser.set_own_window(popped);
  dash->viewer().chrome_dirty = true;
}

// ---- The frame ------------------------------------------------------------------------------------

namespace {

// The scripted run asks the browser window's read-back: its scene captures
// that window and the capture is asked for and not yet sent.
GoldenRun* browser_capture(ui_shell::App& app) {
  ClientApp& c = client(app, "browser capture");
  if (!c.golden) return nullptr;
  GoldenRun& run = *c.golden;
  if (!golden_scenes()[run.scene].captures_browser_window) return nullptr;
  if (!run.capture_requested || run.captured || run.readback_sent) return nullptr;
  return &run;
}

}  // namespace

app_loop::BuiltPacket picture_packet(ui_shell::SecondaryWindow& w, std::uint32_t width, std::uint32_t height,
                                     const std::array<float, 4>& background,
                                     const body_picture::SharedPicture& picture) {
  dashboard_gfx::SheetFrame sheet;
  sheet.generation = ++w.serial;
  sheet.width = width;
  sheet.height = height;
  const double clock = dashboard_gfx::scene::now();
  sheet.stamps.clock_ms = clock;
  // The render side draws the whole picture (rects, quads, images, text)
  // over the background.
  sheet.scene.background = background;
  sheet.scene.scale = picture->scale;
  sheet.picture = picture;
  app_loop::BuiltPacket out;
  out.packet = std::make_shared<ui_shell::FramePacket>(ui_shell::FramePacket{std::move(sheet)});
  out.clock_ms = clock;
  return out;
}

ui_shell::WindowFrame browser_window_frame(ui_shell::App& app, app_loop::FrameHooks& hooks,
                                           const ui_shell::FrameRequest& request) {
  const std::optional<double> input_ms = hooks.take_input(request.window);
  BrowserWindowBody* body = browser_window_body(app);
  if (body != nullptr) body->set_scale(request.scale);
  GoldenRun* capture = app.init ? browser_capture(app) : nullptr;
  const auto build = [&](ui_shell::SecondaryWindow& w,
                         const app_loop::PacketAsk& ask) -> std::optional<app_loop::BuiltPacket> {
    const bool readback = ask.readback;
    const body_picture::SharedPicture& picture = body->recorder().picture();
    if (!picture) return std::nullopt;
    const dashboard::Viewer* v = browser_main_viewer(app);
    const std::uint64_t preview = v ? v->browser_preview_mark() : 0;
    if (body->opening && !readback) {
      // The background first; the browser's picture in the next frame (the
      // fade keeps the window framing).
      body->opening = false;
      return picture_packet(w, request.size.width, request.size.height, body->background(), body->opening_picture());
    }
    body->opening = false;
    if (!ask.wants(picture->version, body->sheet_version) && preview == body->sheet_preview) return std::nullopt;
    body->sheet_version = picture->version;
    body->sheet_preview = preview;
    if (readback) {
      auto* adapter = dynamic_cast<app_loop::ExecutorAdapter*>(app.init->executor.get());
      if (adapter != nullptr) {
        adapter->handle().send(dashboard_gfx::command::GoldenReadback{w.window_id});
        capture->readback_sent = true;
      }
    }
    return picture_packet(w, request.size.width, request.size.height, body->background(), picture);
  };
  ui_shell::WindowFrame out = app_loop::secondary_window_frame(app, ui_shell::window_kinds::kBrowser, 0, request,
                                                               body, build, capture != nullptr);
  if (out.packet) std::visit([&](auto& frame) { frame.stamps.input_ms = input_ms; }, out.packet->packet);
  return out;
}

void follow_main_frame(ui_shell::App& app) {
  if (!app.browser) return;
  if (app.browser->visible) {
    app.browser->push_reason("damage");
  } else if (BrowserWindowBody* body = browser_window_body(app)) {
    body->sheet_version = 0;
    body->opening = !client(app, "browser opening").golden;
  }
}

// The browser window takes the size setting's least size, and its size
// while it still has the one the setting before gave it (a size the user
// dragged it to is theirs). The window exists some frames after the look
// was restored, so the setting is checked here rather than when it changes.
void fit_browser_window_to_size(ui_shell::App& app, ClientApp& state) {
  if (!app.browser) return;
  const std::shared_ptr<window_loop::Window>& w = app.browser->window;
  const std::uint32_t size = state.look->size;
  if (!w || size == state.browser_window_sized_for) return;
  const BrowserWindowSize before = browser_window_size(state.browser_window_sized_for);
  const BrowserWindowSize now = browser_window_size(size);
  state.browser_window_sized_for = size;
  if (now == before) return;
  const double s = w->scale_factor() > 0 ? w->scale_factor() : 1.0;
  const window_loop::PhysicalSize inner = w->inner_size();
  const bool as_opened =
      std::abs(inner.width / s - before.width) < 2 && std::abs(inner.height / s - before.height) < 2;
  w->set_min_inner_size(now.min_width, now.min_height);
  if (as_opened) w->request_inner_size(now.width, now.height);
}

}  // namespace tavrin_client
