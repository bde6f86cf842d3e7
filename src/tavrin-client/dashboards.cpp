// Sections: the tab-box look and kit | viewer settings | a root window's
// viewer | the dashboard host step | the data exchange and the hosts of
// the mock and replay runs
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/studio_host.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <any>
#include <cstdio>
#include <tuple>

#include "base/scratch.hpp"
#include "base/debug.hpp"
#include "base/num.hpp"
#include "base/panic.hpp"
#include "control-host/control_host.hpp"
#include "control-host/rpc_slot.hpp"
#include "control-host/tabs/host_exchange.hpp"
#include "dashboard/dialog.hpp"
#include "dashboard/direct.hpp"
#include "dashboard/viewer.hpp"
#include "dataview-tab/factory.hpp"
#include "document-host/dock/dock_builder.hpp"
#include "document-host/persist_host.hpp"
#include "dashboard-scene/clock.hpp"
#include "hub-slot/live_step.hpp"
#include "hub-slot/shell.hpp"
#include "docking/secondary.hpp"
#include "perf/perf.hpp"
#include "ui-shell/job_kinds.hpp"
#include "tavrin-dashboard/shell.hpp"
#include "tavrin-client/boot_settings.hpp"
#include "tavrin-client/agent_host.hpp"
#include "tavrin-client/asset_host.hpp"
#include "tavrin-client/assistant_host.hpp"
#include "tavrin-client/data_host.hpp"
#include "tavrin-client/wire_host.hpp"
#include "wire-slot/wire_slot.hpp"
#include "tavrin-client/team_host.hpp"
#include "tavrin-client/deck_host.hpp"
#include "tavrin-client/drain.hpp"
#include "tavrin-client/hub_step.hpp"
#include "tavrin-client/live_boot.hpp"
#include "tavrin-client/live_host.hpp"
#include "tavrin-client/root_lookup.hpp"
#include "tavrin-client/satellites.hpp"
#include "tavrin-client/startup.hpp"
#include "tavrin-client/tab_verbs.hpp"
#include "tavrin-client/viewer_knobs.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "ui-icons/icon_set.hpp"

namespace tavrin_client {

namespace {

const ui_icons::IconSet& icon_set() {
  return ui_icons::IconSet::shared();  // the process's one set: no window builds its own
}

// The built-in user service owes an answer (a live user shell answers on
// its own and is not counted).
bool users_pending(const ClientApp& state) {
  const PeopleDrain* people = state.people.drain.get();
  return !(state.live && state.live->users) && people && people->mock && people->mock->busy();
}

}  // namespace

// ---------------------------------------------------------------------------
// The tab-box look and kit

ui_core::TabMetrics tab_box_look(std::uint32_t size, const Look& look, std::uint32_t theme) {
  // The lengths the tab box reads from a preset: header height, minimum tab
  // width, button size and gap, caption size and line height (values 0, 8,
  // 9, 10, 16 and 17); the rest keep the tab box's defaults.
  const TabBoxMetrics m = tab_box_metrics(size);
  ui_core::TabMetrics preset;
  preset.header_height = m[0];
  preset.min_tab_width = m[8];
  preset.button_size = m[9];
  preset.button_gap = m[10];
  preset.caption_text_size = m[16];
  preset.caption_line_height = m[17];
  preset.slide_time = tab_box_animation_seconds(look);
  ui_core::TabMetrics out = ui_core::TabMetrics::derive(preset, dashboard::theme_preset(theme));
  out.slide_time = preset.slide_time;
  return out;
}

dashboard::BrowserLook browser_look(const BrowserMetrics& metrics) {
  dashboard::BrowserLook out;
  std::tie(out.text_size, out.line_height) = metrics.text[7];
  std::tie(out.small_text_size, out.small_line_height) = metrics.text[8];
  out.spacing = metrics.spacing;
  return out;
}

DashboardKit build_dashboard_kit(ui_core::ComponentRegistry& registry, text_engine::FontSystem& fonts,
                                 std::shared_ptr<Look> look, std::uint32_t theme,
                                 std::optional<ui_shell::WorkerPool> pool, std::uint64_t start_ms,
                                 std::shared_ptr<const ui_core::ComponentFactory> hub) {
  DashboardKit out;
  // The data view kinds: one factory record shared by "dataview.v1" and
  // "table.v1", each tab told which kind it is.
  auto dv = std::make_shared<dataview_tab::DataViewFactory>();
  dv->fonts = &fonts;
  dv->look->theme = theme;
  dv->pool = pool;
  out.dataview = dv;
  KindFactories kinds;
  kinds.dataview = dataview_tab::component_factory(dv, "dataview.v1");
  kinds.hub = hub ? std::move(hub) : hub_component_factory(fonts);
  kinds.table = dataview_tab::component_factory(dv, "table.v1");
  register_component_kinds(registry, kinds);

  // The "+" of a tab box: a new data view tab "P{n}" with no configuration.
  out.pane = std::make_shared<PaneContext>();
  out.pane->look = look;
  out.pane->start_ms = start_ms;
  auto pane = out.pane;
  tabpane::ComponentFactory new_tab = [pane, dv](ui_core::TabEnv*, const ui_core::TabMetrics& metrics,
                                                 text_engine::FontSystem& f) {
    const NewTab t = pane->next_tab();
    return tabpane::TabEntry::make(t.title, dv->make("dataview.v1", t.instance_id, nullptr), metrics, f);
  };
  tabpane::LookProvider provider = [look](const tabpane::LookContext& c) {
    return tab_box_look(c.size_preset, *look, c.theme);
  };
  out.kit = tabpane::TabBoxTemplate::make(std::move(new_tab), std::move(provider), tabpane::PanelButton::application_list(), true);
  out.panels = docking::panel_factory(out.kit);
  out.ctx.fonts = &fonts;
  out.ctx.look = tabpane::LookContext{look->size, theme % 3};
  return out;
}

// ---------------------------------------------------------------------------
// Viewer settings

std::vector<std::string> apply_viewer_settings(dashboard::Viewer& v, const os::Env& env, bool pool) {
  std::vector<std::string> lines;
  auto take = [&lines](const std::vector<std::string>& more) { lines.insert(lines.end(), more.begin(), more.end()); };
  // The stage clip keeps panel contents inside their cards.
  const auto clip = no_stage_clip_from_env(env);
  take(clip.lines);
  if (clip.value) {
    v.content_flag = false;
    v.apply_content_look();
  }
  // A setting's lines, then its value where it has one.
  auto set = [&take](const auto& setting, auto& field) {
    take(setting.lines);
    if (setting.value) field = *setting.value;
  };
  set(raster_k_from_env(env), v.raster_budget_k);
  set(gpu_ms_per_mtexel_from_env(env), v.gpu_ms_per_mtexel);
  set(raster_ms_from_env(env), v.raster_allowance_ms);
  set(glass_g_from_env(env), v.glass_cap_g);
  const auto tier2 = tier2_from_env(env);
  take(tier2.lines);
  v.tier2 = tier2.value;
  set(preview_margin_from_env(env), v.preview_margin);
  const auto breath = preview_breath_from_env(env);
  take(breath.lines);
  v.preview_breath = breath.value;

  // Cuts: inline without a pool or when asked for, else on the pool.
  v.cuts_inline = env_cuts(env, pool);
  v.cut_slow_ms = env_cut_slow_ms(env);
  const char* cuts = v.cuts_inline ? "inline" : "pool";
  v.direct_draw = env_direct_draw(env);
  if (v.direct_draw) {
    lines.push_back(fmt::format(
        "[viewer] DIRECT DRAW (the default since 2026-09-04; DASH_DIRECT_DRAW=0 for the picture path): records "
        "through the pose, no preview textures | cuts: {} (M3; DASH_CUTS=inline|pool, the default pool; the SLOW cut "
        "line's threshold {} ms, DASH_CUT_SLOW_MS)",
        cuts, v.cut_slow_ms));
    const bool legacy = env_fill_legacy(env);
    if (legacy != v.fill_legacy) {
      v.fill_legacy = legacy;
      // Every dashboard records again (its card with it) under the new fill.
      for (dashboard::DashboardEntry& e : v.dashboards) e.dirty = true;
    }
    if (legacy) {
      lines.push_back(
          "[viewer] FILL LEGACY requested (DASH_FILL=legacy): the pre-cut record and depth ladder -- the A/B's "
          "baseline");
    }
  } else {
    lines.push_back(fmt::format(
        "[viewer] PICTURE PATH requested (DASH_DIRECT_DRAW=0): per-panel preview textures -- the pre-2026-09-04 "
        "default, kept for the level-of-detail read | cuts: {} (M3; DASH_CUTS=inline|pool, the default pool; the "
        "SLOW cut line's threshold {} ms, DASH_CUT_SLOW_MS)",
        cuts, v.cut_slow_ms));
  }
  return lines;
}

// ---------------------------------------------------------------------------
// A root window's viewer

RootDashboards::RootDashboards(std::unique_ptr<dashboard::Viewer> viewer, text_engine::FontSystem& fonts,
                               docking::PanelFactory panels, std::shared_ptr<Look> look,
                               std::optional<ui_shell::WorkerPool> cut_pool)
    : viewer_(std::move(viewer)),
      fonts_(fonts),
      panels_(std::move(panels)),
      look_(std::move(look)),
      cut_pool_(std::move(cut_pool)) {
  TAVRIN_ASSERT(viewer_ != nullptr, "a root window's viewer");
  // A viewer not lent the executor's pool (built without one) keeps a
  // pool of its own.
  if (!viewer_->buffer_pool) viewer_->set_buffer_pool(std::make_shared<dashboard::BufferPool>());
  ctx_.fonts = &fonts_;
}

RootDashboards::~RootDashboards() = default;

bool RootDashboards::focus_state() const { return viewer_->focus_state(); }
std::uint64_t RootDashboards::cut_backlog() const { return viewer_->cuts_in_flight(); }
bool RootDashboards::preview_pending() const { return viewer_->preview_pending; }
bool RootDashboards::dashboard_open() const { return viewer_->focus_state(); }
std::size_t RootDashboards::dashboards() const { return viewer_->dashboards.size(); }
bool RootDashboards::direct_draw() const { return viewer_->direct_draw && viewer_->texture_flag; }
std::pair<bool, bool> RootDashboards::render_backlog() const {
  return {viewer_->records_pending, viewer_->preview_pending};
}
void RootDashboards::phase_items(std::vector<std::uint64_t>& out) { viewer_->phase_items(out); }
void RootDashboards::phase_step(std::uint64_t item) { (void)viewer_->phase_step(item); }

const docking::PanelCtx& RootDashboards::ctx() {
  ctx_.look = tabpane::LookContext{look_->size, static_cast<std::uint32_t>(viewer_->theme_index % 3)};
  ctx_.now = dashboard_scene::process_clock_ms() / 1000.0;
  return ctx_;
}

void RootDashboards::set_metrics(const ViewerMetrics& metrics) {
  dashboard::ViewerMetrics m;
  m.v = metrics;
  viewer_->set_metrics(m);
  // The viewer restyles its dashboards' docking; the data view tabs in
  // them, whose density is the size preset, take the new size at their next
  // frame, not at their next restyle.
  restyle_panels();
}

void RootDashboards::restyle_panels() {
  // Only the data view tabs: their density is read from the shared look
  // record when they next restyle. (The panels' own context is the
  // docking's and stays as it is.)
  auto visit = [](docking::DashboardContent& content) {
    for (auto id : content.panel_ids()) {
      docking::PanelContent* panel = content.content_of_mut(id);
      if (panel == nullptr) continue;
      panel->for_each_component([](std::string_view, std::any c) {
        if (dataview_tab::DvTab* const* tab = std::any_cast<dataview_tab::DvTab*>(&c)) (*tab)->look_applied = false;
      });
    }
  };
  for (dashboard::DashboardEntry& e : viewer_->dashboards) {
    if (e.content) visit(*e.content);
  }
  for (dashboard::PreviewSlot& p : viewer_->browser_previews) {
    if (p.payload && p.payload->content) visit(*p.payload->content);
  }
}

void RootDashboards::set_browser_metrics(const BrowserMetrics& metrics) {
  if (browser_metrics_ == metrics) return;
  browser_metrics_ = metrics;
  viewer_->browser.apply_look(browser_look(metrics));
}

void RootDashboards::restyle_text() {
  viewer_->refresh_fonts(fonts_);
  // The viewer re-measures its own texts and the docking's; every panel's
  // tabs (their captions and what each tab has laid out, a data view's
  // grid labels and typed filters among them) are laid out again in the
  // new font set too.
  const docking::PanelCtx& c = ctx();
  auto visit = [&](docking::DashboardContent& content) {
    for (auto id : content.panel_ids())
      if (docking::PanelContent* panel = content.content_of_mut(id)) panel->apply_look(c);
  };
  for (dashboard::DashboardEntry& e : viewer_->dashboards) {
    if (e.content) visit(*e.content);
  }
  for (dashboard::PreviewSlot& p : viewer_->browser_previews) {
    if (p.payload && p.payload->content) visit(*p.payload->content);
  }
}

void RootDashboards::restyle_deck(const Look&) {
  if (deck_ != nullptr) deck_->restyle();
}

std::uint32_t RootDashboards::set_theme(std::uint32_t theme) {
  const std::uint32_t kept = theme % 3;
  if (viewer_->theme_index != kept) viewer_->set_content_theme(kept);
  return kept;
}

std::size_t RootDashboards::insert_dashboard(std::string title, const Look&) {
  return viewer_->add_dashboard(dashboard::dialog::placeholder_content(std::move(title), panels_));
}

void RootDashboards::activate(std::size_t index) { viewer_->activate(index, ctx()); }

void RootDashboards::select(std::size_t index) { viewer_->select(index); }

std::vector<std::optional<std::uint64_t>> RootDashboards::dashboard_revisions() const {
  std::vector<std::optional<std::uint64_t>> out;
  out.reserve(viewer_->dashboards.size());
  for (const dashboard::DashboardEntry& e : viewer_->dashboards) out.push_back(e.content->layout_hash());
  return out;
}

std::size_t RootDashboards::add_entry(dashboard::DashboardEntry entry, bool open_flat) {
  const std::size_t index = viewer_->add_dashboard(std::move(entry));
  if (open_flat && !viewer_->flat_focus()) viewer_->select_now(index);
  return index;
}

bool RootDashboards::replace_entry(std::uint64_t key, dashboard::DashboardEntry& entry) {
  dashboard::Viewer& v = *viewer_;
  const auto it = std::find_if(v.dashboards.begin(), v.dashboards.end(),
                               [key](const dashboard::DashboardEntry& e) { return e.id == key; });
  if (it == v.dashboards.end()) return false;
  const auto index = static_cast<std::size_t>(it - v.dashboards.begin());
  const bool shown = v.flat_focus() && v.selected == index;
  // Still zooming in on the tile (opened by the user, the load landing a
  // moment later): the zoom goes on to the dashboard from where it is.
  const bool opening = !shown && v.selected == index && v.open_requested;
  const auto tween = v.open_tween;
  v.remove_dashboard(index);  // the tile's content dropped
  v.reorder(v.add_dashboard(std::move(entry)), index);
  if (shown) {
    v.select_now(index);
  } else if (opening) {
    v.open_tween = tween;
    v.select(index);
  }
  return true;
}

const std::vector<document_host::ScreenEntry>& RootDashboards::screen(const void* hub,
                                                                      const document_host::DataTabProbe& probe) {
  if (hub != screen_hub_) {
    screens_.clear();
    screen_hub_ = hub;
  }
  // Views of dashboards that left the viewer (or whose content was
  // replaced) go; one is made for each dashboard new to the list. The
  // browser preview that "Load data" made live is served too (under its
  // preview key), so its data views fill in the drawer's picture.
  auto live_preview = [](const dashboard::PreviewSlot& p) { return p.live && p.payload && p.payload->content; };
  std::erase_if(screens_, [&](const Screen& s) {
    const bool open =
        std::any_of(viewer_->dashboards.begin(), viewer_->dashboards.end(), [&](const dashboard::DashboardEntry& e) {
          return e.id == s.id && e.content.get() == s.content;
        });
    return !open && std::none_of(viewer_->browser_previews.begin(), viewer_->browser_previews.end(),
                                 [&](const dashboard::PreviewSlot& p) {
                                   return live_preview(p) && p.dashboard_id == s.id &&
                                          p.payload->content.get() == s.content;
                                 });
  });
  screen_entries_.clear();
  const docking::PanelCtx& panel_ctx = ctx();
  auto entry = [&](std::uint64_t id, const std::string& name, docking::DashboardContent& content, bool* dirty) {
    auto it = std::find_if(screens_.begin(), screens_.end(), [&](const Screen& s) { return s.id == id; });
    if (it == screens_.end()) {
      screens_.push_back(Screen{id, &content, std::make_unique<document_host::DockScreen>(content, panel_ctx, probe)});
      it = std::prev(screens_.end());
    }
    screen_entries_.push_back(document_host::ScreenEntry{id, name, it->view.get(), dirty});
  };
  for (dashboard::DashboardEntry& e : viewer_->dashboards) {
    if (e.content) entry(e.id, e.name, *e.content, &e.dirty);
  }
  for (dashboard::PreviewSlot& p : viewer_->browser_previews) {
    if (live_preview(p)) entry(p.dashboard_id, p.payload->title, *p.payload->content, &p.dirty);
  }
  return screen_entries_;
}

std::vector<std::uint64_t> RootDashboards::selected_keys() const {
  const auto& v = *viewer_;
  if (!v.selected || *v.selected >= v.dashboards.size()) return {};
  return {v.dashboards[*v.selected].id};
}

bool RootDashboards::update(float dt, float scale, float logical_width, float logical_height) {
  viewer_->viewport = {0, 0, std::max(logical_width, 1.0f), std::max(logical_height, 1.0f)};
  return viewer_->tick(dt, scale);
}

void RootDashboards::set_maximized(bool maximized) { viewer_->caption.use_alt = maximized; }

bool RootDashboards::land_cuts() { return viewer_->land_cuts() > 0; }

void RootDashboards::add_render_figures(const dashboard_scene::RenderFigures& figures) {
  viewer_->add_render_figures(figures);
}

std::optional<app_loop::HelpPlace> RootDashboards::help_place() const {
  const dashboard::Viewer& v = *viewer_;
  // Right of the rail, so the avatar chip stays clear; above the footer's
  // view toggles while they show (the cards' stage, with nothing selected),
  // else on the window's bottom edge. The theme's panel under the theme's
  // strongest text: they read in every theme.
  const float rail = v.metrics.rail_width();
  app_loop::HelpPlace place;
  place.left = v.viewport.x + rail;
  place.width = std::max(v.viewport.w - rail, 1.0f);
  const bool footer = !v.frozen && !v.selected && !v.footer.items.empty();
  place.bottom = footer ? v.footer_rect().y : v.viewport.y + std::max(v.viewport.h, 1.0f);
  place.text = v.theme.text_strong;
  place.backing = {v.theme.panel[0], v.theme.panel[1], v.theme.panel[2], 1.0f};
  return place;
}

void RootDashboards::submit_cuts() {
  std::vector<dashboard::CutRequest> requests = viewer_->take_cut_requests();
  for (dashboard::CutRequest& r : requests) {
    if (!cut_pool_) {
      dashboard::land_cut_inline(std::move(r));
      continue;
    }
    // The job owns the request; the result lands in the card's sink and
    // the pool's waker brings the frame thread round to adopt it (once:
    // a result that replaces one not yet taken finds it woken already).
    // A cut goes to the head of the queue, in place of an older cut of its
    // dashboard still queued there: a card waits for no build behind it,
    // and an outdated cut never runs.
    // A cut that fails on its worker still answers its card (a failed
    // result of the awaited sequence), so the cut backlog drains.
    const std::uint64_t id = r.id, sequence = r.sequence;
    std::shared_ptr<dashboard::CutSink> sink = r.sink;
    auto put = std::make_shared<std::move_only_function<bool(dashboard::CutResult)>>(
        [sink](dashboard::CutResult result) { return sink && sink->put(std::move(result)); });
    ui_shell::jobs::submit_cut<dashboard::CutResult>(
        *cut_pool_, std::to_string(id), std::move(put), cut_pool_->waker(),
        [job = std::make_shared<dashboard::CutRequest>(std::move(r))]() {
          const auto start = perf::Clock::now();
          dashboard::CutResult result = dashboard::run_cut_job(std::move(*job)).first;
          return ui_shell::jobs::Measured<dashboard::CutResult>{
              std::move(result), std::chrono::duration<double, std::milli>(perf::Clock::now() - start).count()};
        },
        [id, sequence] { return dashboard::failed_cut(id, sequence); });
    ++cuts_submitted_;
  }
}

std::shared_ptr<const dashboard_scene::Scene> RootDashboards::record(ui_shell::WindowId window,
                                                                     std::uint32_t width_px, std::uint32_t height_px,
                                                                     float scale) {
  const ui_paint::Palette palette = viewer_->theme;
  const dashboard::RecordPainter painter{fonts_, icon_set(), palette, ctx()};
  if (!scene_ || scene_.use_count() != 1) scene_ = std::make_shared<dashboard_scene::Scene>();
  viewer_->update_frame(*scene_, painter, window, width_px, height_px, scale);
  submit_cuts();
  return scene_;
}

bool RootDashboards::content_owed() {
  return viewer_->cut_pending() || viewer_->records_pending || viewer_->preview_pending;
}

bool route_viewer_input(RootDashboards& d, const ui_shell::ShellInputEvent& event, std::uint32_t modifiers,
                        float scale) {
  using K = ui_shell::ShellInputEvent::Kind;
  dashboard::Viewer& v = d.viewer();
  switch (event.kind) {
    case K::PointerMoved: return v.pointer_move(event.x, event.y, d.ctx());
    case K::PointerDown:
      if (event.button == window_loop::button::kRight) return v.on_context_click(event.x, event.y, scale, d.ctx());
      if (event.button != window_loop::button::kLeft) return false;
      v.on_press(event.x, event.y, scale, modifiers, d.ctx());
      return true;
    case K::PointerUp:
      if (event.button != window_loop::button::kLeft || !v.pressed) return false;
      v.on_release(d.ctx(), scale);
      return true;
    case K::Wheel: {
      // A line is one notch; pixel deltas count a notch per 40 px.
      const float delta = event.lines != 0 ? event.dy : event.py / 40.0f;
      const bool zoom = (modifiers & window_loop::kModCtrl) != 0 && (modifiers & window_loop::kModAlt) == 0;
      return v.on_wheel_turn(delta, zoom);
    }
    case K::PointerLeft:
    case K::FocusLost:
      v.pointer_leave(d.ctx());
      return true;
    case K::Key: return event.key.pressed && v.on_key(event.key);
    default: return false;
  }
}

RootDashboards* main_dashboards(ui_shell::App& app) {
  if (app.roots.empty()) return nullptr;
  ClientRoot* root = client_root(app.roots[0]);
  return root ? dynamic_cast<RootDashboards*>(root->viewer.get()) : nullptr;
}

// ---------------------------------------------------------------------------
// The dashboard host step

bool place_arrival(document_host::Arrival arrival, RootDashboards& main, const OpenSatellite& open_satellite,
                   double scale) {
  if (arrival.place == document_host::Place::Satellite && arrival.rect && open_satellite) {
    const document_host::Rect4& r = *arrival.rect;
    const double s = scale > 0 ? scale : 1.0;
    window_loop::WindowAttributes attributes =
        window_attributes(arrival.content.name, std::max<double>(r.w, 300.0), std::max<double>(r.h, 200.0));
    // The host keeps where the window stood in logical units.
    attributes.position = std::pair<int, int>{base::saturating_cast<std::int32_t>(r.x * s),
                                              base::saturating_cast<std::int32_t>(r.y * s)};
    open_satellite(std::move(arrival.content), std::move(attributes));
    return false;
  }
  // A dashboard asked for again lands where its tile stood.
  if (arrival.replaces && main.replace_entry(*arrival.replaces, arrival.content)) return true;
  main.add_entry(std::move(arrival.content), arrival.front);
  return true;
}

bool host_step(document_host::PersistHost& host, RootDashboards& main, const OpenSatellite& open_satellite,
               double scale) {
  bool gained = false;
  // The host's tick: its answers taken, and the dashboards they bring.
  std::vector<document_host::Arrival> arrivals = perf::timed("host.tick", [&] { return host.pump_outcomes(); });
  for (document_host::Arrival& a : arrivals) {
    if (place_arrival(std::move(a), main, open_satellite, scale)) gained = true;
  }
  // While the live service's dashboards are fetched again after a failed
  // answer, or a failed listing is asked again, the stage and the browser's
  // list say so (a window that showed nothing while the retry waited looked
  // like a service without dashboards); the line goes with the first whole
  // fetch and the first listing that lands.
  tavrin_dashboard::DashboardShell* shell = live_dashboard_shell(host);
  if (shell != nullptr || host.listing_retrying()) {
    std::vector<std::string> missing = shell != nullptr ? shell->missing() : std::vector<std::string>{};
    const std::string_view dashboards = tavrin_dashboard::kWorldMissing;
    if (host.listing_retrying() && std::find(missing.begin(), missing.end(), dashboards) == missing.end())
      missing.emplace_back(dashboards);
    if (main.viewer().set_missing(missing)) gained = true;
  } else if (main.viewer().set_missing({})) {
    gained = true;
  }
  // A capture whose folder can no longer be written says so on the stage
  // for the rest of the run (standard error alone went unseen).
  if (shell != nullptr) {
    if (const auto capture = shell->capture_state()) {
      if (main.viewer().set_run_notice(tavrin_dataview::recording_line(*capture))) gained = true;
    }
  }
  return gained;
}

// ---------------------------------------------------------------------------
// The data exchange and the hosts of the mock and replay runs

control_host::dvtab::HubExchange* data_exchange(document_host::PersistHost& host) {
  return dynamic_cast<control_host::dvtab::HubExchange*>(host.data_hub());
}

bool exchange_step(document_host::PersistHost& host, RootDashboards& main, std::span<RootDashboards* const> others,
                   bool retire) {
  control_host::dvtab::HubExchange* hub = data_exchange(host);
  if (hub == nullptr) return false;
  auto span = perf::span("host.exchange_data");
  const std::vector<document_host::ScreenEntry>& first = main.screen(hub, hub->probe());
  if (others.empty()) return host.exchange_data(first, retire, main.selected_keys());
  // With other windows the lists are joined into leased ones; the exchange
  // reads no title, so none is copied.
  base::ScratchVec<document_host::ScreenEntry> all;
  base::ScratchVec<std::uint64_t> selected;
  const auto join = [&](RootDashboards& window, const std::vector<document_host::ScreenEntry>& entries) {
    for (const document_host::ScreenEntry& e : entries) all->push_back({e.key, {}, e.content, e.dirty});
    for (const std::uint64_t key : window.selected_keys()) selected->push_back(key);
  };
  join(main, first);
  for (RootDashboards* window : others) {
    if (window != nullptr) join(*window, window->screen(hub, hub->probe()));
  }
  return host.exchange_data(*all, retire, *selected);
}

std::unique_ptr<document_host::PersistHost> start_mock_host(const os::Env& env, std::string_view env_name,
                                                            document_host::HostContext ctx, wire::WireService* wire) {
  std::shared_ptr<dataview::DataViewBackend> service;
  auto host = document_host::PersistHost::new_mock(env, env_name, std::move(ctx), [&](const std::string& today) {
    const control_host::RpcSlot slot = control_host::RpcSlot::open_mock_engine(today, env);
    service = slot.shared_data();
    return slot.data_step();
  });
  if (service) host->set_data_hub(std::make_unique<control_host::dvtab::HubExchange>(std::move(service), wire));
  return host;
}

std::expected<std::unique_ptr<document_host::PersistHost>, std::string> start_replay_host(
    const ReplaySpec& replay, const os::Env& env, document_host::HostContext ctx, wire::WireService* wire) {
  auto started = control_host::start_replay(control_host::ReplayArg{replay.dir, replay.count}, std::move(ctx),
                                            document_host::today_stamp(env));
  if (!started) return std::unexpected(std::move(started.error().message));
  if (auto service = started->slot.shared_data()) {
    started->host->set_data_hub(std::make_unique<control_host::dvtab::HubExchange>(std::move(service), wire));
  }
  return std::move(started->host);
}

}  // namespace tavrin_client

// ---------------------------------------------------------------------------
// The application's hooks for its dashboards

namespace tavrin_client {

app_loop::RootViewer* ClientHooks::root_viewer(ui_shell::App&, ui_shell::RootWindow& root) {
  ClientRoot* r = client_root(root);
  return r ? dynamic_cast<RootDashboards*>(r->viewer.get()) : nullptr;
}

bool dataview_host_step(ui_shell::App& app, std::size_t index) {
  ClientRoot* root = client_root(app.roots[index]);
  auto* d = root ? dynamic_cast<RootDashboards*>(root->viewer.get()) : nullptr;
  if (d == nullptr || !root->dv) return false;
  ClientApp& c = client(app, "data view host");
  bool changed = take_menu_choice(root->modal, *root->dv);
  control_host::dvtab::HubExchange* hub = c.host ? data_exchange(*c.host) : nullptr;
  if (hub != nullptr) {
    const docking::PanelCtx& ctx = d->ctx();
    // Leased lists: an idle pump allocates nothing.
    base::ScratchVec<EntryDashboard> entries;
    entries->reserve(d->viewer().dashboards.size());
    for (dashboard::DashboardEntry& e : d->viewer().dashboards) entries->emplace_back(e, ctx);
    base::ScratchVec<dataview_tab::dvhost::HostedDashboard*> list;
    for (EntryDashboard& e : *entries) list->push_back(&e);
    if (dataview_tab::dvhost::reconcile(*root->dv, *list, hub->hub(), hub->service())) changed = true;
  }
  if (changed) app.roots[index].push_reason("input");
  return changed;
}

void ClientHooks::pump_slots(ui_shell::App& app) {
  // 1. The minute tick: the top bar's clocks, and the wire listing's
  // next-fire texts restamped when the local date turned.
  step_clocks(app);
  // 2. The event drain (the document host's requests, dialogs, browser and
  // departures), then the host's arrivals and the data exchange.
  drain_events(app);
  RootDashboards* main = state.host ? main_dashboards(app) : nullptr;
  if (main == nullptr) {
    // No dashboards to carry: only the access hand-offs run.
    run_team_slot(app, state, {});
    return;
  }
  // Dashboards restored to a window of their own open one (the window
  // arrives in a later frame; a refused window hands it to the main viewer).
  const OpenSatellite open_satellite = [&app](dashboard::DashboardEntry entry,
                                              window_loop::WindowAttributes attributes) {
    open_restored_satellite(app, std::move(entry), std::move(attributes));
  };
  const double scale = app.roots[0].window ? app.roots[0].window->scale_factor() : 1.0;
  if (host_step(*state.host, *main, open_satellite, scale)) app.roots[0].push_reason("sweep");
  // What the outcomes changed, on the windows at once: the next drain may
  // be a while off, and an outcome that adds nothing to the screen (a save's
  // answer) wakes nothing after this pump. The names the service gave, then
  // every window's title (a saved dashboard's loses its "*").
  show_service_names(app, *state.host);
  show_window_titles(app, *state.host);
  // The data exchange serves every root window's dashboards; what it moved
  // is drawn again in each of them, the main window first. A pane carried
  // between windows, or on its way to a window of its own (the window
  // arrives frames after the pop-out), is on no screen meanwhile: its lanes
  // are kept until it lands.
  {
    const bool travelling =
        app.panel_drag.has_value() ||
        std::any_of(app.pending_window_requests.begin(), app.pending_window_requests.end(),
                    [](const ui_shell::WindowRequest& r) { return r.kind <= ui_shell::request_kinds::kRestoredSatellite; });
    base::ScratchVec<RootDashboards*> others;
    for (std::size_t i = 1; i < app.roots.size(); ++i) {
      ClientRoot* r = client_root(app.roots[i]);
      if (auto* d = r ? dynamic_cast<RootDashboards*>(r->viewer.get()) : nullptr) others->push_back(d);
    }
    if (exchange_step(*state.host, *main, *others, !travelling)) {
      for (ui_shell::RootWindow& root : app.roots) {
        ClientRoot* r = client_root(root);
        if (r != nullptr && dynamic_cast<RootDashboards*>(r->viewer.get()) != nullptr) root.push_reason("damage");
      }
    }
  }
  // The data view host of each root window: the menu's choice, the
  // configure-view dialog against its tab.
  for (std::size_t i = 0; i < app.roots.size(); ++i) dataview_host_step(app, i);
  // The asset step: the slot's pump; a move while the Studio shows sweeps
  // the main window, and any move hands the editor window its asks.
  if (state.assets) run_asset_step(app, *state.assets);
  // Whether the main window's deck shows the Studio: its Run and Data
  // sections show what the agent feed and the data slot move.
  ClientRoot* main_root = client_root(app.roots[0]);
  const bool studio_shown = main_root != nullptr && main_root->deck &&
                            main_root->deck->deck().current() == main_root->deck->studio();
  // The data step: the data slot's pump, then the panes' requests of the
  // application (both stages run here, with the catalogue check when the
  // data slot moved); a move while the Studio shows repaints it.
  const bool data_moved = state.data && data_step(*state.data, studio_shown);
  if (data_moved && studio_shown) app.roots[0].push_reason("sweep");
  // The agent step: the feed's pump (on screen while the Studio shows, so
  // the mock's steps run only while its Run section can be seen), then its
  // watches grow the router's agent lane.
  if (state.agent) {
    if (agent_step(*state.agent, studio_shown)) app.roots[0].push_reason("sweep");
    if (state.live) grow_agent_lane(*state.agent, state.live->router, state.live->lanes.agent, kAgentLaneAtPump, app.print);
  }
  // The studio outbox: the Wire section's feeds to show on a dashboard
  // join the request queue as request 7, which the wire pump takes.
  if (state.studio_outbox) {
    (void)studio_outbox_step(*state.studio_outbox, *state.drain.requests.queue,
                             [&app](std::string_view line) { app.print(line); });
  }
  app_request_steps(app, data_moved);
  // The wire pump: the wire slot with the dashboards, the modal hosts, the
  // main window's prompt and deck, and the router's wire lane.
  wire_step(app);
  // The control host's requests and its tour ("damage" when it moved),
  // then the agents' dashboard asks.
  control_step(app);
  dashboard_asks_step(app);
  // The hub step: on the live arm the service step (history pages, grants,
  // the assistants' fetches, the feed index) before the hostings refresh,
  // every window repainted when it changed what they show; then the
  // channels the hostings created are taken for the access step.
  std::vector<hub_slot::CreatedChannel> channels;
  if (state.hub_shell) {
    const std::uint64_t now_ms = hub_slot::time::now_unix_ms();
    // The mock counterpart's script and the live service step: whatever
    // moved sweeps the main window and repaints the other windows that
    // show the hub (hub tabs in satellites, the visible assistants).
    const bool scripted = advance_counterpart(*state.hub_shell, now_ms);
    bool moved = false;
    {
      auto span = perf::span("hub.pump");
      moved = hub_slot::live_history(*state.hub_shell, now_ms);
    }
    // The channels the live hub subscribed since the last pump: their
    // session events reach the hub from the next drain on.
    if (state.live) grow_hub_lane(*state.hub_shell, state.live->router, state.live->lanes.hub, app.print);
    if (moved || scripted) {
      perf::count("live.hub.moved", 1);
      app.roots[0].push_reason("sweep");
      for (std::size_t i = 1; i < app.roots.size(); ++i) app.roots[i].push_reason("damage");
      damage_assistants(app, "damage");
    }
    channels = hub_slot::drain_shell_events(*state.hub_shell);
  }
  // The access hand-offs: the modal hosts' Teams requests, "Who can see
  // this?" for the new channels and dashboards, the waiting grants and the
  // team slot's pump.
  run_team_slot(app, state, std::move(channels));
}

std::size_t grow_hub_lane(hub_slot::ShellCell& shell, ui_shell::Router& router, std::size_t hub_lane,
                          const std::function<void(std::string_view)>& print) {
  std::size_t added = 0;
  for (std::string& id : hub_slot::take_announced_channels(shell)) {
    if (hub_lane >= router.lanes.size()) continue;
    if (!router.lanes[hub_lane].channels.insert(id).second) continue;
    ++added;
    const std::string line =
        fmt::format("[hub] following {} -- the router's hub lane grows\n", base::log_safe(id, 200));
    if (print) print(line);
    else std::fwrite(line.data(), 1, line.size(), stderr);
  }
  return added;
}

void ClientHooks::after_input(ui_shell::App& app, std::size_t index) {
  TAVRIN_ASSERT(app.init != nullptr, "input after init");
  TAVRIN_ASSERT(index < app.roots.size(), "a root window index the registry produced");
  // 1. Satellites holding two or more panes forget their home placement.
  forget_shared_homes(app);
  ClientRoot* root = client_root(app.roots[index]);
  // 3-6. A tab rename waiting for the shared prompt.
  if (root) rename_follow_up(app, index, *root);
  // 7. The tab boxes' verbs open the modal host's menu at the pointer.
  if (auto* d = root ? dynamic_cast<RootDashboards*>(root->viewer.get()) : nullptr) {
    const auto [px, py] = root->pointer.value_or(std::pair<double, double>{0, 0});
    const auto say = [&app](std::string_view line) { app.print(line); };
    if (route_verbs(root->modal, d->viewer().dashboards, static_cast<float>(px), static_cast<float>(py),
                    client(app, "tab verbs").registry.get(), say)) {
      // The menu takes the pointer: the viewer's hover and tips under it go.
      d->viewer().reset_transient(d->ctx());
      app.roots[index].push_reason("input");
    }
  }
  // 9. The slot pump runs with the first root window's follow-up.
  if (index == 0) {
    pump_slots(app);
  } else {
    wake_pump_for_satellite(app, index);
    // What the satellite's input queued (a hub tab's or a dialog's
    // request) is carried by the frame tick's pump before the loop sleeps.
    app.pump_owed = true;
  }
  if (root == nullptr) return;
  // 10-11. Dashboards whose cards finished leaving; the footer's toggle.
  card_follow_ups(app, index, *root);
  // 12. The launcher's entry chosen on the rail.
  launcher_step(app, index);
  // 14. "Teams & people…" from the settings window.
  teams_follow_up(app, root->modal);
  // A dialog closed here gives the keys back to the window that asked for
  // it.
  if (index == 0) return_from_dialog(app);
  auto* dashboards = dynamic_cast<RootDashboards*>(root->viewer.get());
  if (dashboards == nullptr) return;
  // 15. The New card: a numbered dashboard, the selection kept.
  if (std::exchange(dashboards->viewer().new_card_clicked, false)) {
    add_dashboard(app, index, false);
    app.roots[index].push_reason("input");
  }
  // 16. A popped-out pane: a satellite of its own (the follow-up ends), or
  // home from a satellite. 17. A satellite left with no pane closes.
  if (take_popped_pane(app, index)) return;
  close_emptied_satellite(app, index);
}

std::optional<ui_shell::Instant> ClientHooks::slots_next_deadline(ui_shell::App& app, ui_shell::Instant now) {
  if (!state.host) return std::nullopt;
  // The drain's own work is due at once: a request for the host, the
  // status line not shown yet, an answer of the host's dialog not taken.
  if (drain_due(app)) return now;
  const auto frame = app.effective_frame_interval();
  std::optional<ui_shell::Instant> wake = state.host->next_wake(now, frame);
  const auto sooner = [&wake](std::optional<ui_shell::Instant> at) {
    if (at && (!wake || *at < *wake)) wake = at;
  };
  // A live dashboard shell's retry of a failed fetch: its own time, no reply wakes it.
  sooner(live_dashboard_wake(*state.host, now, app.clocks.wall_ms()));
  // A live user shell's retry of a failed photo or directory fetch.
  if (state.live && state.live->users) sooner(live_users_wake(*state.live->users, now, app.clocks.wall_ms()));
  // The built-in user service answers at the next drain, and the control
  // host works a step per pump: either keeps the pump due on every frame
  // while it has work.
  const bool users_due = users_pending(state);
  // The mock team feed wants a frame only while it holds work.
  if (state.teams) sooner(team_next_wake(*state.teams, now, frame));
  if (state.agent) sooner(agent_next_wake(*state.agent, now, frame));
  if (state.assets) sooner(asset_next_wake(*state.assets, now, frame, app.clocks.wall_ms()));
  if (state.data) sooner(data_next_wake(*state.data, now, frame));
  if (state.wire) sooner(wire_next_wake(*state.wire, now, frame));
  // The hub and the mock agents' steps are not among these: their due times
  // are the frame tick's own (`hub_due_ms`, `agent_next_run_ms`), which
  // wakes the main window for them.
  if (users_due || (state.control && control_live(*state.control))) sooner(now + frame);
  return wake;
}

ui_shell::ServicesBusy ClientHooks::services_busy(const ui_shell::App&) const {
  ui_shell::ServicesBusy b;
  b.persist = state.host && state.host->busy();
  // The control host with a request queued or its tour under way, and the
  // built-in user service with an answer owed: a scripted run waits for
  // both before it calls the screen settled.
  b.control = state.control && state.control->host->busy();
  b.users = users_pending(state);
  b.team_mock = state.teams && team_mock_busy(*state.teams);
  b.asset_mock = state.assets && asset_mock_busy(*state.assets);
  b.data_mock = state.data && data_mock_busy(*state.data);
  b.wire_mock = state.wire && wire_mock_busy(*state.wire);
  return b;
}

std::optional<std::uint64_t> ClientHooks::wire_next_fire_ms(const ui_shell::App&) const {
  return state.wire ? state.wire->mock_next_fire() : std::nullopt;
}

std::optional<std::uint64_t> ClientHooks::hub_due_ms(const ui_shell::App&) const {
  return state.hub_shell ? hub_next_due(*state.hub_shell) : std::nullopt;
}

std::optional<std::uint64_t> ClientHooks::agent_next_run_ms(const ui_shell::App&) const {
  return state.agent ? agent_run_due(*state.agent) : std::nullopt;
}

}  // namespace tavrin_client
