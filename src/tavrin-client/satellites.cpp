#include "tavrin-client/satellites.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "app-loop/app_loop.hpp"
#include "app-loop/executor_adapter.hpp"
#include "base/debug.hpp"
#include "base/panic.hpp"
#include "dashboard/dialog.hpp"
#include "tavrin-client/boot.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/look.hpp"
#include "tavrin-client/startup.hpp"
#include "ui-shell/secondary_windows.hpp"

namespace tavrin_client {

namespace {

RootDashboards* dashboards_of(ui_shell::RootWindow& root) {
  ClientRoot* r = client_root(root);
  return r ? dynamic_cast<RootDashboards*>(r->viewer.get()) : nullptr;
}

std::size_t panes_of(const dashboard::Viewer& v) {
  std::size_t n = 0;
  for (const dashboard::DashboardEntry& e : v.dashboards)
    if (e.content) n += e.content->panel_ids().size();
  return n;
}

// Truncated toward zero into 32 bits, saturating; not-a-number is 0.
std::int64_t truncate_i32(double v) {
  if (std::isnan(v)) return 0;
  constexpr double lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int64_t>(std::trunc(std::clamp(v, lo, hi)));
}

int saturate_int(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

std::optional<std::pair<int, int>> pane_window_position(std::optional<std::pair<int, int>> outer, float pointer_x,
                                                        float pointer_y, double scale) {
  if (!outer) return std::nullopt;
  const std::int64_t dx = truncate_i32(static_cast<double>(pointer_x) * scale);
  const std::int64_t dy = truncate_i32(static_cast<double>(pointer_y) * scale);
  return std::pair<int, int>{saturate_int(std::int64_t{outer->first} + dx + kPaneWindowOffset),
                             saturate_int(std::int64_t{outer->second} + dy + kPaneWindowOffset)};
}

std::string popped_name(ui_shell::App& app, std::string title, const std::optional<PaneHome>& home) {
  if (!home || home->kind == PaneHome::Kind::Nowhere) return title;
  for (ui_shell::RootWindow& root : app.roots) {
    const RootDashboards* d = dashboards_of(root);
    if (d == nullptr) continue;
    for (const dashboard::DashboardEntry& e : d->viewer().dashboards)
      if (e.id == home->dashboard && !e.name.empty()) return fmt::format("{} (from {})", title, e.name);
  }
  return title;
}

std::uint64_t open_pane_window(ui_shell::App& app, std::uint64_t kind, SatellitePayload payload,
                               window_loop::WindowAttributes attributes) {
  const bool scripted = client(app, "open_pane_window").golden.has_value();
  return ui_shell::request_window_with_attrs(app, kind, 0, std::make_shared<SatellitePayload>(std::move(payload)),
                                             std::move(attributes), scripted);
}

void open_restored_satellite(ui_shell::App& app, dashboard::DashboardEntry entry,
                             window_loop::WindowAttributes attributes) {
  SatellitePayload payload;
  payload.title = entry.name;
  payload.dashboard = std::move(entry);
  open_pane_window(app, ui_shell::request_kinds::kRestoredSatellite, std::move(payload), std::move(attributes));
}

// ---------------------------------------------------------------------------
// The follow-ups of input

void forget_shared_homes(ui_shell::App& app) {
  for (ui_shell::RootWindow& root : app.roots) {
    ClientRoot* r = client_root(root);
    if (r == nullptr || !r->home) continue;
    const RootDashboards* d = dashboards_of(root);
    if (d != nullptr && panes_of(d->viewer()) >= 2) r->home.reset();
  }
}

void wake_pump_for_satellite(ui_shell::App& app, std::size_t index) {
  if (index == 0 || index >= app.roots.size()) return;
  const RootDashboards* d = dashboards_of(app.roots[index]);
  if (d == nullptr) return;
  for (const dashboard::DashboardEntry& e : d->viewer().dashboards) {
    if (e.content && e.content->has_pending()) {
      app.roots[0].push_reason("input");
      return;
    }
  }
}

namespace {

// A pane carried out of root window `index` and let go past every drop
// zone: off every window it opens in a window of its own there; over the
// window's chrome, or over another window, it goes back where it came
// from. True when a window was asked for from the main window (its
// follow-up ends there).
bool take_torn_pane(ui_shell::App& app, std::size_t index, dashboard::TornPane torn) {
  ui_shell::RootWindow& root = app.roots[index];
  root.push_reason("input");
  PaneHome home = home_of(torn.source_dashboard, torn.cargo);
  PanePtr pane = std::move(torn.cargo.content);
  const std::optional<std::pair<int, int>> origin = app.hook().window_origin(app, root.window_id);
  const double scale = app.hook().window_scale(app, root.window_id);
  const double s = scale > 0 ? scale : 1.0;
  const double sx = origin ? origin->first + torn.x * s : 0, sy = origin ? origin->second + torn.y * s : 0;
  // Over the window's chrome, or over another window that would not take
  // it (one that would have taken it over during the drag): back home.
  if (!torn.outside || !origin || over_root_window(app, sx, sy)) {
    rehome_pane(app, std::move(home), std::move(pane), "input");
    return false;
  }
  // A satellite left with no pane closes: the new window takes over its
  // way home.
  if (index != 0) {
    const RootDashboards* d = dashboards_of(root);
    ClientRoot* r = client_root(root);
    if (d != nullptr && r != nullptr && panes_of(d->viewer()) == 0 && r->home)
      home = *std::exchange(r->home, std::nullopt);
  }
  open_torn_window(app, std::move(pane), std::move(home), sx, sy);
  return index == 0;
}

}  // namespace

void open_torn_window(ui_shell::App& app, PanePtr pane, std::optional<PaneHome> home, double sx, double sy) {
  if (!pane) return;
  const std::string title = pane_title(*pane);
  window_loop::WindowAttributes attributes = window_attributes(title, kPaneWindowWidth, kPaneWindowHeight);
  attributes.position =
      pane_window_position(std::pair<int, int>{0, 0}, static_cast<float>(sx), static_cast<float>(sy), 1.0);
  SatellitePayload payload;
  payload.title = popped_name(app, title, home);
  payload.pane = std::move(pane);
  payload.home = std::move(home);
  app.print(fmt::format("[app] '{}' let go off every window: a window of its own beside {},{}\n",
                        base::log_safe(title), static_cast<long long>(sx), static_cast<long long>(sy)));
  open_pane_window(app, kPaneWindowKind, std::move(payload), std::move(attributes));
}

bool take_popped_pane(ui_shell::App& app, std::size_t index) {
  TAVRIN_ASSERT(index < app.roots.size(), "a root window index the registry produced");
  RootDashboards* d = dashboards_of(app.roots[index]);
  if (d == nullptr) return false;
  std::optional<dashboard::PopOut> out = d->viewer().take_pop_out();
  if (!out || !out->pane) {
    std::optional<dashboard::TornPane> torn = d->viewer().take_torn_pane();
    return torn && torn->cargo.content && take_torn_pane(app, index, std::move(*torn));
  }
  std::optional<PaneHome> home;
  if (const auto placement = out->home_placement())
    home = PaneHome{PaneHome::Kind::InLayout, *placement, out->dashboard_id, 0};
  app.roots[index].push_reason("input");
  if (index != 0) {
    // Out of a satellite: back to where the satellite's own pane came from
    // when nothing is left here, else a dashboard of its own.
    ClientRoot* r = client_root(app.roots[index]);
    std::optional<PaneHome> back;
    if (panes_of(d->viewer()) == 0 && r != nullptr) back = std::exchange(r->home, std::nullopt);
    rehome_pane(app, std::move(back), std::move(out->pane), "input");
    return false;
  }
  // Out of the main window: a satellite of its own beside the pointer.
  ui_shell::RootWindow& main = app.roots[0];
  window_loop::WindowAttributes attributes = window_attributes(out->title, kPaneWindowWidth, kPaneWindowHeight);
  if (main.window) {
    attributes.position = pane_window_position(main.window->outer_position(), main.pointer_x, main.pointer_y,
                                               app.hook().window_scale(app, main.window_id));
  }
  SatellitePayload payload;
  payload.title = popped_name(app, out->title, home);
  payload.pane = std::move(out->pane);
  payload.home = std::move(home);
  open_pane_window(app, kPaneWindowKind, std::move(payload), std::move(attributes));
  return true;
}

void close_emptied_satellite(ui_shell::App& app, std::size_t index) {
  if (index == 0 || index >= app.roots.size()) return;
  // A pane dragged out of this window (or held by it) is on its way: its
  // home may be this window's dashboard, and closing the window would end
  // the drag and put the pane back into a window about to go. The window
  // is looked at again once the drag is over (the drop damages it).
  const ui_shell::WindowId id = app.roots[index].window_id;
  if (app.panel_drag && (app.panel_drag->started_in == id || app.panel_drag->over == id)) return;
  const RootDashboards* d = dashboards_of(app.roots[index]);
  if (d != nullptr && panes_of(d->viewer()) > 0) return;
  app.hook().close_root_window(app, index, false, "input");
}

// ---------------------------------------------------------------------------
// The shell's answer

std::unique_ptr<ui_shell::RootContent> build_satellite_root(ui_shell::App& app, const ui_shell::WindowRequest& request,
                                                            const std::shared_ptr<window_loop::Window>& window) {
  TAVRIN_ASSERT(app.init != nullptr, "spawn after init");
  ClientApp& c = client(app, "spawn");
  if (c.fonts == nullptr || !c.kit) return nullptr;
  // The executor's texture ceiling, as the main window's viewer has it.
  dashboard_gfx::ExecutorInfo info;
  if (auto* adapter = dynamic_cast<app_loop::ExecutorAdapter*>(app.init->executor.get()))
    info = adapter->handle().info();
  BuiltRoot built = build_root_content(c, info, os::Env::process(), app.pipeline_pool, false);
  ClientRoot& root = *built.root;
  dashboard::Viewer& v = built.dashboards->viewer();
  // A further window's content fades in from its background colour over
  // its first 250 ms instead of appearing at once.
  v.start_curtain_fade();
  // The house button left of the window's buttons; the main window's
  // content theme.
  v.caption.items.insert(v.caption.items.begin(), {.icon = std::string(kHouseIcon)});
  root.theme = built.dashboards->set_theme(*c.theme_index);
  root.modal.settings.rows[kThemeRow].set_current(root.theme);
  if (window) root.maximised = window->is_maximized();
  auto* payload = static_cast<SatellitePayload*>(request.payload.get());
  if (payload != nullptr) {
    std::optional<dashboard::DashboardEntry> entry;
    if (payload->dashboard) {
      entry = std::move(*payload->dashboard);
      payload->dashboard.reset();
    } else if (payload->pane) {
      entry = dashboard::dialog::placeholder_content(payload->title, c.kit->panels);
      entry->content->insert_content(std::move(payload->pane), 0, std::nullopt);
      entry->dirty = true;
      root.home = std::move(payload->home);
    }
    // Shown flat at once, without a camera flight.
    if (entry) v.select_now(v.add_dashboard(std::move(*entry)));
  }
  return std::move(built.root);
}

void refuse_satellite_request(ui_shell::App& app, const ui_shell::WindowRequest& request) {
  auto* payload = static_cast<SatellitePayload*>(request.payload.get());
  if (payload == nullptr) return;
  if (payload->dashboard) {
    if (RootDashboards* main = main_dashboards(app)) main->add_entry(std::move(*payload->dashboard), false);
    payload->dashboard.reset();
    app.roots[0].push_reason("input");
    return;
  }
  // Back where it came from: the window was to take it out of there.
  if (payload->pane) rehome_pane(app, std::move(payload->home), std::move(payload->pane), "input");
}

bool has_house_button(ui_shell::App& app, std::size_t index) {
  if (index == 0 || index >= app.roots.size()) return false;
  const RootDashboards* d = dashboards_of(app.roots[index]);
  return d != nullptr && !d->viewer().caption.items.empty() && d->viewer().caption.items.front().icon == kHouseIcon;
}

std::unique_ptr<ui_shell::RootContent> ClientHooks::build_satellite(ui_shell::App& app,
                                                                   const ui_shell::WindowRequest& request,
                                                                   const std::shared_ptr<window_loop::Window>& window) {
  return build_satellite_root(app, request, window);
}

void ClientHooks::satellite_refused(ui_shell::App& app, const ui_shell::WindowRequest& request) {
  refuse_satellite_request(app, request);
}

}  // namespace tavrin_client
