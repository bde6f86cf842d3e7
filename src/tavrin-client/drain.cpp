// The per-wake drain.
//
// Sections:
//   1. the host step (pending request, dialogs, quit flow)
//   2. departures
//   3. the document host over the windows on screen
//   4. drain_events
#include "tavrin-client/drain.hpp"

#include <charconv>
#include <fmt/format.h>

#include "base/panic.hpp"
#include "document-host/departure.hpp"
#include "document-host/dock_live.hpp"
#include "document-host/persist_host.hpp"
#include "perf/perf.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"

namespace tavrin_client {

namespace {

std::optional<std::uint64_t> parse_key(std::string_view text) {
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// 1. The host step

bool host_drain_step(ui_shell::App& app, DrainHost& host, DrainWindow& main, ui_core::Prompt& prompt,
                     text_engine::FontSystem& fonts) {
  // 1-2. The pending request, taken; without the boot record it is dropped.
  std::optional<ui_shell::HostRequest> request = std::exchange(app.pending_host_request, std::nullopt);
  if (!app.init) return false;
  TAVRIN_ASSERT(!app.roots.empty(), "frame after init");
  // 4. The request.
  using Kind = ui_shell::HostRequest::Kind;
  if (!request) {
    perf::Span span("host.reconcile_all");
    host.reconcile(false);
  } else {
    switch (request->kind) {
      case Kind::SwitchUser: host.switch_user(); break;
      case Kind::Save:
      case Kind::AdoptDividers:
        // The hotkeys name the viewer's dashboard by its key in decimal.
        if (const auto key = parse_key(request->dashboard_id)) {
          host.reconcile(true);
          if (request->kind == Kind::Save) {
            host.save(*key, request->name);
          } else {
            host.adopt_dividers(*key, request->name);
          }
        }
        break;
      case Kind::CloseFlow: host.begin_quit(); break;
    }
  }
  // 9. The root dialog: a close the host asked for, then its answer.
  if (host.take_close_prompt()) {
    prompt.close_by(document_host::kPromptOwner);
    app.roots[0].push_reason("sweep");
  }
  if (auto result = prompt.take_result_for(document_host::kPromptOwner)) {
    host.answer(result->first, std::move(result->second));
    app.roots[0].push_reason("sweep");
  }
  // 10. The browser: a new listing, then every queued action in order.
  std::vector<std::uint64_t> to_open;
  if (auto rows = host.take_listing()) {
    main.set_listing(std::move(*rows));
    app.roots[0].push_reason("damage");
  }
  while (auto action = main.take_browser_action()) {
    if (const auto key = host.browser_action(*action)) to_open.push_back(*key);
    app.roots[0].push_reason("sweep");
  }
  // 14. The quit flow.
  const bool quit = host.quit_complete();
  // 15. The host's next dialog, when the root prompt is free.
  if (!prompt.ask_pending()) {
    if (auto spec = host.next_dialog()) {
      prompt.open_with(std::move(*spec), fonts, document_host::kPromptOwner);
      app.roots[0].push_reason("sweep");
    }
  }
  // 20. Dashboards to open that are open already come forward.
  for (const std::uint64_t key : to_open) {
    if (main.select_dashboard(key)) app.roots[0].push_reason("sweep");
  }
  return quit;
}

// ---------------------------------------------------------------------------
// 2. Departures

bool take_departures(const std::vector<std::uint64_t>& retired, const RemoveById& remove, DrainHost* host,
                     DrainState& state) {
  bool any = false;
  for (const std::uint64_t id : retired) {
    std::optional<dashboard::DashboardEntry> entry = remove(id);
    if (!entry) continue;  // no longer listed
    any = true;
    // Closing a dashboard with unsaved work asks first; the entry stays
    // with the application until the host is done with it.
    if (host != nullptr && host->depart(*entry)) state.departed.push_back(std::move(*entry));
  }
  return any;
}

void release_departed(DrainHost& host, DrainState& state) {
  std::erase_if(state.departed, [&](const dashboard::DashboardEntry& e) { return !host.still_asks(e.id); });
}

// ---------------------------------------------------------------------------
// 3. The document host over the windows on screen

namespace {

// The dashboards of the windows as the host reads them, alive for one call.
struct Screen {
  std::vector<std::unique_ptr<document_host::DockScreen>> screens;
  document_host::MainWindow main;
  std::vector<document_host::SatelliteWindow> satellites;

  document_host::ScreenEntry entry(dashboard::DashboardEntry& e, const docking::PanelCtx& ctx) {
    screens.push_back(std::make_unique<document_host::DockScreen>(*e.content, ctx, document_host::DataTabProbe{}));
    return document_host::ScreenEntry{e.id, e.name, screens.back().get(), &e.dirty};
  }
};

class PersistDrainHost final : public DrainHost {
 public:
  PersistDrainHost(ui_shell::App& app, document_host::PersistHost& host) : app_(app), host_(host) {}

  void reconcile(bool forced) override {
    Screen s = screen(true);
    host_.reconcile(s.main, s.satellites, forced);
  }
  void switch_user() override {
    Screen s = screen(false);
    host_.switch_by_command(s.main, s.satellites);
  }
  void save(std::uint64_t key, std::string_view name) override { host_.save_command(key, name); }
  void adopt_dividers(std::uint64_t key, std::string_view name) override { host_.adopt_dividers(key, name); }
  bool begin_quit() override {
    // Departed dashboards already have their question queued.
    Screen s = screen(false);
    return host_.begin_flow(document_host::FlowKind{document_host::FlowKind::Quit{}}, s.main, s.satellites);
  }
  bool take_close_prompt() override { return host_.take_close_prompt(); }
  void answer(std::size_t button, std::optional<std::string> text) override { host_.answer(button, std::move(text)); }
  std::optional<ui_core::PromptSpec> next_dialog() override { return host_.next_dialog(); }
  bool quit_complete() override { return host_.quit_ready(); }
  bool depart(dashboard::DashboardEntry& entry) override {
    RootDashboards* main = main_dashboards(app_);
    if (main == nullptr || !entry.content) return false;
    Screen s;
    return document_host::depart_dashboard(host_, s.entry(entry, main->ctx()));
  }
  bool still_asks(std::uint64_t key) override { return document_host::asks_about(host_, key); }
  std::optional<std::vector<dashboard::BrowserRow>> take_listing() override { return host_.browser_model(); }
  std::optional<std::uint64_t> browser_action(const dashboard::BrowserAction& action) override {
    return host_.browser_action(action);
  }

 private:
  // The main window's dashboards (with the departed ones the host still
  // asks about, when `with_departed`) and the other root windows'.
  Screen screen(bool with_departed) {
    Screen s;
    RootDashboards* main = main_dashboards(app_);
    if (main == nullptr) return s;
    const docking::PanelCtx& ctx = main->ctx();
    dashboard::Viewer& v = main->viewer();
    s.screens.reserve(v.dashboards.size());
    for (dashboard::DashboardEntry& e : v.dashboards) s.main.dashboards.push_back(s.entry(e, ctx));
    if (v.flat_focus() && v.selected && *v.selected < v.dashboards.size()) s.main.selected = v.selected;
    s.main.grid = app_.roots[0].grid;
    if (with_departed) {
      for (dashboard::DashboardEntry& e : client(app_).drain.departed) s.main.dashboards.push_back(s.entry(e, ctx));
    }
    for (std::size_t i = 1; i < app_.roots.size(); ++i) {
      ClientRoot* r = client_root(app_.roots[i]);
      auto* d = r ? dynamic_cast<RootDashboards*>(r->viewer.get()) : nullptr;
      if (d == nullptr) continue;
      document_host::SatelliteWindow w;
      for (dashboard::DashboardEntry& e : d->viewer().dashboards) w.dashboards.push_back(s.entry(e, d->ctx()));
      if (const auto& win = app_.roots[i].window) {
        const double scale = win->scale_factor() > 0 ? win->scale_factor() : 1.0;
        const auto [x, y] = win->outer_position();
        w.x = static_cast<float>(x / scale);
        w.y = static_cast<float>(y / scale);
        const auto size = win->inner_size();
        w.w = static_cast<float>(size.width / scale);
        w.h = static_cast<float>(size.height / scale);
      }
      s.satellites.push_back(std::move(w));
    }
    return s;
  }

  ui_shell::App& app_;
  document_host::PersistHost& host_;
};

// The main window's viewer and its browser drawer.
class ViewerDrainWindow final : public DrainWindow {
 public:
  explicit ViewerDrainWindow(dashboard::Viewer& v) : v_(v) {}
  void set_listing(std::vector<dashboard::BrowserRow> rows) override { v_.browser.set_listing(std::move(rows)); }
  std::optional<dashboard::BrowserAction> take_browser_action() override { return v_.browser.take_action(); }
  bool select_dashboard(std::uint64_t key) override {
    for (std::size_t i = 0; i < v_.dashboards.size(); ++i) {
      if (v_.dashboards[i].id != key) continue;
      v_.select(i);
      return true;
    }
    return false;
  }

 private:
  dashboard::Viewer& v_;
};

}  // namespace

std::unique_ptr<DrainHost> bind_drain_host(ui_shell::App& app, document_host::PersistHost& host) {
  return std::make_unique<PersistDrainHost>(app, host);
}

// ---------------------------------------------------------------------------
// 4. drain_events

bool drain_due(const ui_shell::App& app) {
  if (!app.init || app.roots.empty() || !app.hooks) return false;
  const auto* hooks = dynamic_cast<const ClientHooks*>(app.hooks.get());
  if (hooks == nullptr || !hooks->state.host) return false;
  if (app.pending_host_request || !hooks->state.drain.status_shown) return true;
  const auto* main = dynamic_cast<const ClientRoot*>(app.roots[0].content.get());
  return main != nullptr && main->prompt.result && main->prompt.owner == document_host::kPromptOwner;
}

void drain_events(ui_shell::App& app) {
  ClientApp& c = client(app, "drain");
  // 1. Nothing before the document host exists.
  if (!c.host) return;
  ++c.drain.runs;
  TAVRIN_ASSERT(!app.roots.empty(), "frame after init");
  ClientRoot* main = client_root(app.roots[0]);
  if (main == nullptr || c.fonts == nullptr) return;
  // 2. No server session in this build. 3. The status line, once: a run
  // without a session keeps it.
  if (!c.drain.status_shown) {
    c.drain.status_shown = true;
    if (RootDashboards* d = main_dashboards(app)) {
      if (d->viewer().set_connection(dashboard::ConnectionStatus{std::string(kMockStatusLine), "globe", 0}))
        app.roots[0].push_reason("damage");
    }
  }
  // 5. The document host.
  RootDashboards* dashboards = main_dashboards(app);
  if (dashboards == nullptr) return;
  std::unique_ptr<DrainHost> host = bind_drain_host(app, *c.host);
  ViewerDrainWindow window(dashboards->viewer());
  release_departed(*host, c.drain);
  const bool quit = host_drain_step(app, *host, window, main->prompt, *c.fonts);
  // 6. The end of the close flow.
  // While the host's writes are in flight its next wake keeps the pump
  // due, so a later pump sees the flow end.
  if (quit) {
    app.print(kCloseFlowDoneLine);
    app.queue_command(ui_shell::ShellCommand::simple(ui_shell::ShellCommand::Kind::Exit));
  }
}

}  // namespace tavrin_client
