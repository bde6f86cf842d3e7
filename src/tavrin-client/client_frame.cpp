// The application's part of each root window's frame: the chrome over the
// stage and the clock line's minute tick; what a root window's input left
// behind.
#include <chrono>

#include "base/panic.hpp"
#include "dashboard-gfx/hud.hpp"
#include "dashboard-scene/clock.hpp"
#include "dashboard/browser.hpp"
#include "dashboard/viewer.hpp"
#include "tavrin-client/assistant_host.hpp"
#include "tavrin-client/inspector_host.hpp"
#include "tavrin-client/browser_window.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/drain.hpp"
#include "tavrin-client/root_input.hpp"
#include "tavrin-client/satellites.hpp"
#include "tavrin-client/teams_window_sync.hpp"
#include "agent-slot/feed.hpp"
#include "app-loop/input.hpp"
#include "tavrin-client/golden_script.hpp"
#include "tavrin-client/look.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/text_painter.hpp"
#include "ui-paint/theme.hpp"
#include "wire-slot/wire_slot.hpp"

namespace tavrin_client {

namespace {

// The process's one set, which the secondary windows share: built in the
// main window's first frame, so none of theirs builds its own.
const ui_icons::IconSet& icon_set() { return ui_icons::IconSet::shared(); }

ui_paint::Theme theme_of(std::uint32_t index) {
  switch (index % 3) {
    case 1: return ui_paint::Theme::dark();
    case 2: return ui_paint::Theme::terminal();
    default: return ui_paint::Theme::light();
  }
}


}  // namespace

bool step_clocks(ui_shell::App& app, std::int64_t unix_seconds, std::uint32_t nanos) {
  ClientApp& c = client(app, "clocks");
  const std::int64_t minute = unix_seconds >= 0 ? unix_seconds / 60 : -((-unix_seconds + 59) / 60);
  if (c.clocks.last_minute == minute) return false;
  // 1. The minute, remembered; the frame tick wakes the loop when it ends.
  c.clocks.last_minute = minute;
  if (minute >= 0) app.shown_minute = static_cast<std::uint64_t>(minute);
  // 2. The labels at this instant.
  std::vector<ClockLabel> labels = c.clocks.labels(unix_seconds, nanos);
  // 3-4. A new local date (midnight, or the system zone moved the day):
  // the next-fire texts that read "today" are restamped. The first tick
  // only remembers the date.
  const base::CivilDate today = c.clocks.local_date(unix_seconds);
  if (c.local_date && *c.local_date != today && c.wire) {
    const std::int64_t now_ms = unix_seconds < 0 ? 0 : unix_seconds * 1000 + nanos / 1'000'000;
    c.wire->refresh_listing(static_cast<std::uint64_t>(now_ms));
  }
  c.local_date = today;
  // 5. The main window's top bar.
  if (app.roots.empty()) return false;
  ClientRoot* main = client_root(app.roots[0]);
  if (main == nullptr) return false;
  bool changed = false;
  if (RootDashboards* d = main_dashboards(app)) {
    std::vector<dashboard::Clock> line;
    line.reserve(labels.size());
    for (const ClockLabel& l : labels)
      line.push_back({l.time, l.label, std::string(l.name), std::string(l.code), l.home});
    if (d->viewer().set_clocks(std::move(line))) {
      app.roots[0].push_reason("damage");
      changed = true;
    }
  }
  if (labels == main->clock_labels) return changed;
  main->clock_labels = std::move(labels);
  // The application's title bar draws them only over the bare stage, until
  // the viewer draws its own chrome: under the viewer its revision stays,
  // so a turned minute forces no packet beyond the one the top bar's new
  // labels ask for.
  if (!main->viewer) {
    ++main->chrome_revision;
    app.roots[0].push_reason("deadline");
  }
  return true;
}

bool step_clocks(ui_shell::App& app) {
  const std::uint64_t ms = app.clocks.wall_ms();
  return step_clocks(app, static_cast<std::int64_t>(ms / 1000), static_cast<std::uint32_t>(ms % 1000) * 1'000'000u);
}

// What a root window's input and frames left behind (the frame tail and
// the key handler call it through `after_input`): a tab rename waiting for
// the prompt, dashboards whose cards finished leaving, the footer's view
// toggle. The per-wake drain is the slot pump's, never the frame's.
void ClientHooks::rename_follow_up(ui_shell::App& app, std::size_t index, ClientRoot& root) {
  auto* d = dynamic_cast<RootDashboards*>(root.viewer.get());
  if (d == nullptr || state.fonts == nullptr) return;
  ViewerRenames renames(d->viewer(), d->ctx());
  if (rename_step(app, index, root.prompt, renames, state.rename, *state.fonts)) {
    ++root.chrome_revision;
    app.roots[index].push_reason("input");
  }
}

void ClientHooks::card_follow_ups(ui_shell::App& app, std::size_t index, ClientRoot& root) {
  auto* d = dynamic_cast<RootDashboards*>(root.viewer.get());
  if (d == nullptr) return;
  dashboard::Viewer& v = d->viewer();
  if (!v.retired_ids.empty()) {
    std::unique_ptr<DrainHost> host = state.host ? bind_drain_host(app, *state.host) : nullptr;
    const RemoveById remove = [&v](std::uint64_t id) -> std::optional<dashboard::DashboardEntry> {
      for (std::size_t i = 0; i < v.dashboards.size(); ++i)
        if (v.dashboards[i].id == id) return v.remove_dashboard(i);
      return std::nullopt;
    };
    if (take_departures(v.take_retired_ids(), remove, host.get(), state.drain)) app.roots[index].push_reason("input");
  }
  if (const auto choice = std::exchange(v.footer_clicked, std::nullopt)) {
    const bool known = view_toggle(app.roots[index], v, *choice);
    if (known && root.input) root.input->sync_view_toggles(app.roots[index].grid);
    app.roots[index].push_reason("input");
  }
}

void ClientHooks::paint_overlay(ui_shell::App& app, ClientRoot& root, std::size_t index, float width, float height,
                                dashboard_gfx::ViewerFrame& frame) {
  if (state.fonts == nullptr) return;
  // A window whose viewer records its own scene draws its own chrome (the
  // title strip, the clocks, the caption buttons) and each slide of its
  // deck its own header in that band: this title bar painted over them
  // would hide the slide's header and the viewer's top bar alike. It
  // stands in only over the bare stage.
  if (frame.viewer_scene) return;
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(theme_of(root.theme));
  overlay_mesh_.clear();
  overlay_lists_.clear();
  const ui_paint::Rect window{0, 0, width, height};
  ui_paint::UiPainter painter(overlay_mesh_, overlay_lists_, icon_set(), window, ui_paint::Rgba{0, 0, 0, 0}, 1.0f);
  const std::string_view title = index == 0 ? std::string_view("dashboard") : std::string_view("dashboard window");
  root.chrome.paint(painter, width, title, root.clock_labels, root.buttons, root.chrome_state, palette, *state.fonts);
  // The shared prompt and the modal host are the viewer's to paint (its
  // prompt layer and its frame hook's two layers).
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
  overlay_text_.clear();
  overlay_text_.add_runs(overlay_lists_.text_runs);
  overlay_text_.flush(*state.fonts, overlay_glyphs_);
  record->glyphs.insert(record->glyphs.end(), overlay_glyphs_.glyphs.begin(), overlay_glyphs_.glyphs.end());
  frame.hud = std::move(record);
  (void)app;
}

namespace {

// The browser is shown in its own window (its drawer is not painted in the
// main window).
bool browser_shown_apart(ui_shell::App& app) {
  if (!app.browser || !app.browser->visible) return false;
  RootDashboards* main = main_dashboards(app);
  return main != nullptr && main->viewer().browser.own_window();
}

// The main viewer's last tick moved nothing but the browser.
bool only_browser_moves(ui_shell::App& app) {
  RootDashboards* main = main_dashboards(app);
  if (main == nullptr) return false;
  const std::array<bool, 10>& reasons = main->viewer().live_reasons();
  for (std::size_t i = 0; i < reasons.size(); ++i)
    if (reasons[i] != (i == static_cast<std::size_t>(dashboard::LiveReason::Browser))) return false;
  return true;
}

}  // namespace

ui_shell::WindowFrame ClientHooks::window_frame(ui_shell::App& app, const ui_shell::FrameRequest& request) {
  const ui_shell::WindowKind kind = ui_shell::window_kind(app, request.window);
  if (kind.kind == ui_shell::window_kinds::kEditor) return editor_window_frame(app, request);
  if (kind.kind == ui_shell::window_kinds::kBrowser) return browser_window_frame(app, *this, request);
  if (kind.kind == ui_shell::window_kinds::kTeams) return teams_frame(app, *this, request);
  if (kind.kind == ui_shell::window_kinds::kAssistant && kind.index < 2)
    return assistant_frame(app, *this, request, static_cast<std::size_t>(kind.index));
  if (kind.kind == ui_shell::window_kinds::kInspector) return inspector_frame(app, *this, request);
  ClientRoot* root = nullptr;
  bool stepped = false;
  if (kind.kind == ui_shell::window_kinds::kRoot && app.init && kind.index < app.roots.size()) {
    root = client_root(app.roots[kind.index]);
    if (kind.index == 0) {
      // The results the feeds' jobs delivered over one not yet adopted.
      mailboxes_replaced = state.agent ? state.agent->replaced_results() : 0;
      // A scripted run's process clock moves one grid step per main-window
      // frame, so every animation advances alike on every run.
      if (state.golden && dashboard_scene::clock_is_fixed() && golden::clock_steps(*state.golden)) {
        dashboard_scene::step_fixed_clock();
        stepped = true;
      }
    }
    // A chrome that changed since it was last drawn needs a new packet, and
    // so does a window whose shown pixels the window system dropped (a
    // window over it went, it was raised or moved): with nothing changed no
    // packet would go out and the uncovered part would stay blank.
    if (root && (root->chrome_revision != root->chrome_drawn || request.pixels_lost))
      root_state(request.window).last_description.reset();
  }
  // While the browser shows in its own window, the main window's viewer
  // steps the browser's fades and lists with its own frames, but draws
  // nothing of them: its description before the frame, to tell a frame
  // that changed nothing on the main window's screen (see below).
  std::optional<app_loop::FrameDescription> before;
  const bool browser_apart = root && kind.index == 0 && !state.golden && browser_shown_apart(app);
  if (browser_apart) before = root_state(request.window).last_description;
  ui_shell::WindowFrame out = app_loop::FrameHooks::window_frame(app, request);
  // A main-window frame whose viewer moved only for the browser's window
  // and that draws the picture already drawn is not published: it would
  // present the same picture again, and keep the render side from the
  // browser window's own first pictures (a whole-window raster each). Its
  // description may still differ in the marks that only say more frames
  // follow (the browser's first step sets them). A frame the render side
  // owes (its glyphs were not resident) is published: it draws what the
  // last one could not. The frame still wants the next one, so the browser
  // keeps being stepped.
  const app_loop::RootFrameState& drawn = root_state(request.window);
  if (browser_apart && out.packet && before && !stepped && drawn.last_description && !drawn.content_owed) {
    app_loop::RootDeck* deck = root_deck(app, app.roots[0]);
    if (only_browser_moves(app) && !(deck && deck->covers()) &&
        app_loop::draws_like(std::move(*before), *drawn.last_description)) {
      out.packet = nullptr;
      out.in_flight = false;
    }
  }
  // A step whose frame has no packet is made here; one with a packet once
  // the packet is handed to the render side (the executor adapter).
  if (stepped && !out.packet) dashboard_scene::mark_fixed_step_built();
  if (root && out.packet) {
    if (auto* frame = std::get_if<dashboard_gfx::ViewerFrame>(&out.packet->packet)) {
      const float scale = frame->scene.scale > 0 ? frame->scene.scale : 1.0f;
      paint_overlay(app, *root, kind.index, static_cast<float>(frame->width) / scale,
                    static_cast<float>(frame->height) / scale, *frame);
      root->chrome_drawn = root->chrome_revision;
    }
  }
  // The browser window shows the main viewer's browser, which this frame
  // stepped.
  if (root && kind.index == 0) follow_main_frame(app);
  // A scripted run counts the main window's frames (running and held).
  if (root && kind.index == 0 && state.golden && !state.golden->captured) {
    golden_step_input(app, golden::on_frame(*state.golden, dashboard_scene::fixed_clock_frame()));
  }
  return out;
}

void ClientHooks::handle_input(ui_shell::App& app, ui_shell::WindowId window, const ui_shell::ShellInputEvent& event) {
  app_loop::handle_input(app, window, event);
}

}  // namespace tavrin_client
