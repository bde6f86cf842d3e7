// The application's part of each root window's frame: the chrome over the
// stage, the open settings window, the clock line's minute tick, and the
// chrome's pointer input.
#include <chrono>

#include "base/panic.hpp"
#include "dashboard-gfx/hud.hpp"
#include "dashboard-scene/clock.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/golden_script.hpp"
#include "tavrin-client/look.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/text_painter.hpp"
#include "ui-paint/theme.hpp"

namespace tavrin_client {

namespace {

const ui_icons::IconSet& icon_set() {
  static const ui_icons::IconSet icons = ui_icons::IconSet::build();
  return icons;
}

ui_paint::Theme theme_of(std::uint32_t index) {
  switch (index % 3) {
    case 1: return ui_paint::Theme::dark();
    case 2: return ui_paint::Theme::terminal();
    default: return ui_paint::Theme::light();
  }
}

ui_paint::Rect window_rect(const ui_shell::RootWindow& root) {
  if (!root.window) return {};
  const auto size = root.window->inner_size();
  const double s = root.window->scale_factor();
  return {0, 0, static_cast<float>(size.width / s), static_cast<float>(size.height / s)};
}

}  // namespace

bool step_clocks(ui_shell::App& app, std::int64_t unix_seconds, std::uint32_t nanos) {
  ClientApp& c = client(app, "clocks");
  const std::int64_t minute = unix_seconds >= 0 ? unix_seconds / 60 : -((-unix_seconds + 59) / 60);
  if (c.clocks.last_minute == minute) return false;
  c.clocks.last_minute = minute;
  if (app.roots.empty()) return false;
  ClientRoot* main = client_root(app.roots[0]);
  if (main == nullptr) return false;
  std::vector<ClockLabel> labels = c.clocks.labels(unix_seconds, nanos);
  if (labels == main->clock_labels) return false;
  main->clock_labels = std::move(labels);
  ++main->chrome_revision;
  app.roots[0].push_reason("deadline");
  return true;
}

void on_titlebar_button(ui_shell::App& app, std::size_t index, std::size_t button) {
  TAVRIN_ASSERT(index < app.roots.size(), "a title-bar button of root window {} of {}", index, app.roots.size());
  ui_shell::RootWindow& root = app.roots[index];
  ClientRoot* r = client_root(root);
  const auto buttons = r ? r->buttons : window_loop::titlebar_buttons();
  if (button >= buttons.size() || !buttons[button].present) return;
  switch (buttons[button].kind) {
    case window_loop::kTitlebarMinimise:
      if (root.window) root.window->set_minimized();
      break;
    case window_loop::kTitlebarMaximise:
      if (root.window) {
        const bool next = !root.window->is_maximized();
        root.window->set_maximized(next);
        if (r) {
          r->maximised = next;
          r->chrome_state.maximised = next;
          ++r->chrome_revision;
        }
      }
      break;
    case window_loop::kTitlebarClose:
      if (index == 0) {
        app.hook().begin_close_flow(app);
      } else {
        app.hook().close_root_window(app, index, false, "close");
      }
      break;
    default: break;
  }
}

void ClientHooks::paint_overlay(ui_shell::App& app, ClientRoot& root, std::size_t index, float width, float height,
                                dashboard_gfx::ViewerFrame& frame) {
  if (state.fonts == nullptr) return;
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(theme_of(root.theme));
  overlay_mesh_.clear();
  overlay_lists_.clear();
  const ui_paint::Rect window{0, 0, width, height};
  ui_paint::UiPainter painter(overlay_mesh_, overlay_lists_, icon_set(), window, ui_paint::Rgba{0, 0, 0, 0}, 1.0f);
  const std::string_view title = index == 0 ? std::string_view("dashboard") : std::string_view("dashboard window");
  root.chrome.paint(painter, width, title, root.clock_labels, root.buttons, root.chrome_state, palette, *state.fonts);
  root.modal.settings.paint(painter, window, palette, *state.fonts);
  // Solid geometry goes over the viewer's scene in the final pass (over
  // the stand-in stage it joins the stage's shapes); text is laid out here
  // into glyph records that the render side draws in the final pass.
  auto shapes = std::make_shared<dashboard_gfx::Vertices>();
  auto& base = frame.viewer_scene ? frame.overlay : frame.scene.shapes;
  if (base) *shapes = *base;
  shapes->insert(shapes->end(), overlay_mesh_.vertices.begin(), overlay_mesh_.vertices.end());
  base = std::move(shapes);
  auto record = std::make_shared<dashboard_gfx::HudRecord>();
  if (frame.hud) *record = *frame.hud;
  record->revision = (record->revision << 20) ^ root.chrome_revision;
  for (const ui_paint::TextRun& run : overlay_lists_.text_runs) {
    if (run.layout == nullptr) continue;
    ui_paint::emit_glyphs(*run.layout, run.origin_x, run.origin_y, run.scale, run.clip, run.colour, record->glyphs);
  }
  frame.hud = std::move(record);
  (void)app;
}

ui_shell::WindowFrame ClientHooks::window_frame(ui_shell::App& app, const ui_shell::FrameRequest& request) {
  const ui_shell::WindowKind kind = ui_shell::window_kind(app, request.window);
  ClientRoot* root = nullptr;
  if (kind.kind == ui_shell::window_kinds::kRoot && app.init && kind.index < app.roots.size()) {
    root = client_root(app.roots[kind.index]);
    if (kind.index == 0) {
      // A scripted run's process clock moves one grid step per main-window
      // frame, so every animation advances alike on every run.
      if (state.golden && dashboard_scene::clock_is_fixed()) dashboard_scene::step_fixed_clock();
      const auto now = std::chrono::system_clock::now().time_since_epoch();
      const auto secs = std::chrono::floor<std::chrono::seconds>(now);
      step_clocks(app, secs.count(), static_cast<std::uint32_t>((now - secs).count()));
    }
    // A chrome that changed since it was last drawn needs a new packet.
    if (root && root->chrome_revision != root->chrome_drawn) root_state(request.window).last_description.reset();
  }
  ui_shell::WindowFrame out = app_loop::FrameHooks::window_frame(app, request);
  if (root && out.packet) {
    if (auto* frame = std::get_if<dashboard_gfx::ViewerFrame>(&out.packet->packet)) {
      const float scale = frame->scene.scale > 0 ? frame->scene.scale : 1.0f;
      paint_overlay(app, *root, kind.index, static_cast<float>(frame->width) / scale,
                    static_cast<float>(frame->height) / scale, *frame);
      root->chrome_drawn = root->chrome_revision;
    }
  }
  if (root && root->modal.settings.tick(request.dt)) {
    ++root->chrome_revision;
    out.wants_anim = true;
  }
  // A scripted run counts the main window's frames (running and held).
  if (root && kind.index == 0 && state.golden && !state.golden->captured) {
    golden_step_input(app, golden::on_frame(*state.golden, dashboard_scene::fixed_clock_frame()));
  }
  return out;
}

void ClientHooks::handle_input(ui_shell::App& app, ui_shell::WindowId window, const ui_shell::ShellInputEvent& event) {
  app_loop::FrameHooks::handle_input(app, window, event);
  const ui_shell::WindowKind kind = ui_shell::window_kind(app, window);
  if (kind.kind != ui_shell::window_kinds::kRoot || kind.index >= app.roots.size() || !app.init) return;
  ui_shell::RootWindow& rw = app.roots[kind.index];
  ClientRoot* root = client_root(rw);
  if (root == nullptr) return;
  using K = ui_shell::ShellInputEvent::Kind;
  const ui_paint::Rect window_r = window_rect(rw);
  const ui_paint::Rect bar{0, 0, window_r.width, kTitleBarHeight};
  SettingsWindow& settings = root->modal.settings;
  bool changed = false;
  switch (event.kind) {
    case K::PointerMoved: {
      root->pointer = std::pair<double, double>{event.x, event.y};
      if (settings.open) changed |= settings.pointer_move(window_r, event.x, event.y);
      const auto hot = settings.open ? std::nullopt : titlebar_button_at(bar, root->buttons, event.x, event.y);
      if (hot != root->chrome_state.hovered) {
        root->chrome_state.hovered = hot;
        if (!hot) root->chrome_state.pressed = false;
        changed = true;
      }
      break;
    }
    case K::PointerLeft:
      changed = root->chrome_state.hovered.has_value();
      root->chrome_state.hovered.reset();
      root->chrome_state.pressed = false;
      break;
    case K::PointerDown:
      if (settings.open) {
        changed |= settings.pointer_down(window_r, event.x, event.y);
      } else if (root->chrome_state.hovered) {
        root->chrome_state.pressed = true;
        changed = true;
      }
      break;
    case K::PointerUp:
      if (settings.open) {
        changed |= settings.pointer_up(window_r, event.x, event.y);
        // Pending choices are applied at once: every window restyles.
        if (const auto t = settings.take_pending(kThemeRow)) apply_theme(app, static_cast<std::uint32_t>(*t), "input");
        const auto s = settings.take_pending(kSizeRow);
        const auto f = settings.take_pending(kFontRow);
        const auto m = settings.take_pending(kMotionRow);
        if (s || f || m) {
          const Look& look = *state.look;
          apply_look(app, s ? static_cast<std::uint32_t>(*s) : look.size,
                     f ? static_cast<std::uint32_t>(*f) : look.font, m ? *m == 1 : look.motion, "input");
          if (f) root->chrome.restyle();
        }
        changed = true;
      } else if (root->chrome_state.pressed) {
        root->chrome_state.pressed = false;
        changed = true;
        const auto hot = titlebar_button_at(bar, root->buttons, event.x, event.y);
        if (hot && hot == root->chrome_state.hovered) {
          ++root->chrome_revision;
          rw.push_reason("input");
          on_titlebar_button(app, kind.index, *hot);
          return;
        }
      }
      break;
    default: break;
  }
  if (changed) {
    ++root->chrome_revision;
    rw.push_reason("input");
  }
  // What the chrome does not hold goes to the window's dashboards: not
  // while the settings window is open, a title-bar button is hovered or
  // pressed, or the pointer is over the title bar.
  auto* dashboards = dynamic_cast<RootDashboards*>(root->viewer.get());
  if (dashboards == nullptr || settings.open) return;
  const bool on_bar = root->pointer && root->pointer->second < kTitleBarHeight;
  const bool pointer_event = event.kind == K::PointerMoved || event.kind == K::PointerDown ||
                             event.kind == K::PointerUp || event.kind == K::Wheel;
  if (pointer_event && (root->chrome_state.hovered || root->chrome_state.pressed) && event.kind != K::PointerUp) return;
  if (event.kind == K::PointerDown && on_bar) return;
  const float scale = rw.window ? static_cast<float>(rw.window->scale_factor()) : 1.0f;
  if (route_viewer_input(*dashboards, event, app.modifiers, scale)) rw.push_reason("input");
}

}  // namespace tavrin_client
