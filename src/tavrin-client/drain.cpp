// The per-wake drain.
//
// Sections:
//   1. the host step (pending request, dialogs, quit flow)
//   2. departures
//   3. the document host over the windows on screen
//   4. drain_events
//   5. the dashboard asks
//   6. app requests
#include "tavrin-client/drain.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fmt/format.h>

#include "agent-slot/feed.hpp"
#include "base/panic.hpp"
#include "control-host/addressing.hpp"
#include "control-host/rpc_slot.hpp"
#include "control-host/tabs/call_answers.hpp"
#include "control-host/tabs/docked_calls.hpp"
#include "dashboard/viewer.hpp"
#include "data-slot/slot.hpp"
#include "document-host/departure.hpp"
#include "document-host/dock_live.hpp"
#include "document-host/persist_host.hpp"
#include "perf/perf.hpp"
#include "tavrin-client/assistant_host.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "tavrin-client/teams_window_sync.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/deck_host.hpp"
#include "tavrin-client/studio_host.hpp"
#include "tavrin-client/gallery.hpp"
#include "tavrin-client/session_drain.hpp"
#include "tavrin-client/tab_factories.hpp"
#include "tavrin-client/tab_visitors.hpp"

namespace tavrin_client {

namespace {

std::optional<std::uint64_t> parse_key(std::string_view text) {
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return v;
}

bool same_version_rows(const std::vector<dashboard::VersionRow>& a, const std::vector<dashboard::VersionRow>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.version == y.version && x.author_label == y.author_label && x.saved_text == y.saved_text &&
           x.avatar_key == y.avatar_key && x.author_has_image == y.author_has_image;
  });
}

}  // namespace

// ---------------------------------------------------------------------------
// 1. The host step

std::uint32_t user_theme(const std::optional<std::string>& theme) {
  if (theme == "Dark") return 1;
  if (theme == "Terminal") return 2;
  return 0;
}

namespace {

// Step 10 of the host step outside gallery mode: the listing, the actions
// (the dashboards to bring forward collected in `to_open`, a Share… taken
// into `share`), the selected row's preview, the previews kept, a finished
// one adopted, the flat view's focus, and the versions panel's history.
void browser_host_step(ui_shell::App& app, DrainHost& host, DrainWindow& main, DrainState& state,
                       std::vector<std::uint64_t>& to_open, std::optional<std::pair<std::string, std::string>>& share) {
  // 2. A new listing.
  if (auto rows = host.take_listing()) {
    main.set_listing(std::move(*rows));
    app.roots[0].push_reason("damage");
  }
  // 4. Every queued action in order.
  while (auto action = main.take_browser_action()) {
    if (const auto key = host.browser_action(*action)) to_open.push_back(*key);
    app.roots[0].push_reason("sweep");
  }
  // 5. A Share… for the Share dialog.
  share = host.take_share();
  // 6. The preview of the selected row: at the version chosen in the
  // versions panel when the panel is about that row and its list has
  // arrived, else at the latest. Asked on every drain while the drawer is
  // open (the host compares the pair with the one it holds).
  const BrowserPick pick = main.browser_pick();
  if (pick.open) {
    std::optional<std::uint32_t> pinned;
    if (pick.selected && pick.versions_about == *pick.selected && !pick.versions_loading) pinned = pick.chosen;
    host.request_preview(pick.selected, pinned);
  }
  // 7-8. The previews the host still stands behind stay; a finished one
  // comes in.
  main.retain_previews(host.live_previews());
  if (auto preview = host.take_preview()) {
    main.adopt_preview(preview->first, std::move(preview->second));
    app.roots[0].push_reason("damage");
  }
  // 9. The live preview: the one "Load data" made the host's view has its
  // data view tabs on the build pool (the data exchange serves it), the
  // others leave it; only a change of a preview's live state acts.
  if (main.sync_live_previews(host.view_key())) app.roots[0].push_reason("sweep");
  // 11. A pane focused in the flat view is drawn in its focus at once.
  const bool focused = main.flat_focused_component();
  if (focused && !state.flat_focused) app.roots[0].push_reason("damage");
  state.flat_focused = focused;
  // The versions panel: a history the panel has not been handed yet, or
  // the one it waits for (a history asked again may answer what it held);
  // the panel takes one only for the selected row, so only then is one
  // awaited.
  if (auto view = host.versions()) {
    const bool fresh = !state.versions_handed || state.versions_handed->first != view->first ||
                       !same_version_rows(state.versions_handed->second, view->second);
    const bool awaited = pick.versions_loading && pick.versions_about == view->first && pick.selected == view->first &&
                         pick.selected_listed;
    if (fresh || awaited) {
      main.set_versions(view->first, view->second);
      state.versions_handed = std::move(view);
      app.roots[0].push_reason("damage");
    }
  } else {
    state.versions_handed.reset();
  }
}

// The first root window after the main one whose viewer holds the
// dashboard with the viewer key `key`.
std::optional<std::size_t> window_showing(ui_shell::App& app, std::uint64_t key) {
  for (std::size_t i = 1; i < app.roots.size(); ++i) {
    ClientRoot* r = client_root(app.roots[i]);
    const auto* d = r ? dynamic_cast<const RootDashboards*>(r->viewer.get()) : nullptr;
    if (d == nullptr) continue;
    const auto& open = d->viewer().dashboards;
    if (std::any_of(open.begin(), open.end(), [key](const dashboard::DashboardEntry& e) { return e.id == key; }))
      return i;
  }
  return std::nullopt;
}

}  // namespace

HostStepOutcome host_drain_step(ui_shell::App& app, DrainHost& host, DrainWindow& main, ui_core::Prompt& prompt,
                                text_engine::FontSystem& fonts, DrainState& state) {
  HostStepOutcome out;
  // 1-2. The pending request, taken; without the boot record it is dropped.
  std::optional<ui_shell::HostRequest> request = std::exchange(app.pending_host_request, std::nullopt);
  if (!app.init) return out;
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
  // Someone else signed in under the live session: the first user's
  // workspace is not written under the new one; the switch to the new
  // principal starts, its questions asked as any switch's are.
  if (host.switch_to_new_principal()) app.roots[0].push_reason("sweep");
  // 8. The host's close list, for the drain's end.
  out.close = host.take_close_list();
  // 9. The root dialog: a close the host asked for, then its answer.
  if (host.take_close_prompt()) {
    prompt.close_by(document_host::kPromptOwner);
    app.roots[0].push_reason("sweep");
  }
  // The dashboards to bring forward (step 20): an answer's (a failed open's
  // Retry on one open by now) and the browser's.
  std::vector<std::uint64_t> to_open;
  if (auto result = prompt.take_result_for(document_host::kPromptOwner)) {
    if (const auto key = host.answer(result->first, std::move(result->second))) to_open.push_back(*key);
    app.roots[0].push_reason("sweep");
  }
  // 10. The browser.
  std::optional<std::pair<std::string, std::string>> share;
  if (main.gallery()) {
    // The drawer holds the samples: nothing of it reaches the host, and the
    // host's listing, previews and histories wait for the gallery's end.
    while (main.take_browser_action()) app.print(kGalleryInertLine);
    // The sample dialog's answer is as inert as its drawer.
    if (prompt.take_result_for(kGalleryPromptOwner)) app.roots[0].push_reason("sweep");
    if (!main.browser_pick().open) main.leave_gallery();
  } else {
    browser_host_step(app, host, main, state, to_open, share);
  }
  // 12. A completed user switch: the main window starts over for the new
  // user (the look and the other windows follow at the drain's end).
  if (host.complete_switch()) {
    UserSettings settings = host.user_settings();
    main.reset_for_user(settings);
    main.set_identity(host.whoami());
    app.roots[0].push_reason("sweep");
    out.switched = std::move(settings);
  }
  // 13. The user switcher asked for: the switch runs in the next drain.
  if (main.take_user_switcher() && !app.pending_host_request) {
    app.pending_host_request = ui_shell::HostRequest{Kind::SwitchUser, {}, {}};
    app.roots[0].push_reason("input");
  }
  // 14. The quit flow.
  out.quit = host.quit_complete();
  // 15. The host's next dialog, when the root prompt is free.
  if (!prompt.ask_pending()) {
    if (auto spec = host.next_dialog()) {
      main.dismiss_popups();
      prompt.open_with(std::move(*spec), fonts, document_host::kPromptOwner);
      host_dialog_opened(app);
      app.roots[0].push_reason("sweep");
    }
  }
  // 17. The signed-in person at the rail's foot: compared before it is set.
  const std::pair<std::string, std::string>& who = host.whoami();
  if (const auto shown = main.identity(); !shown || shown->first != who.first || shown->second != who.second) {
    main.set_identity(who);
    app.roots[0].push_reason("damage");
  }
  // 18.
  if (host.is_busy()) perf::count("live.host.busy", 1);
  // 19. The Share… taken in step 10 goes to the main window's Share dialog.
  if (share) main.deliver_share(dashboard_share_subject(std::move(share->first), std::move(share->second)));
  // 20. Dashboards to open that are open already come forward: selected in
  // the main window, or the other window that shows one comes to the front
  // with the keys.
  for (const std::uint64_t key : to_open) {
    if (main.select_dashboard(key)) {
      app.roots[0].push_reason("sweep");
    } else if (const auto window = window_showing(app, key)) {
      app.queue_command(ui_shell::ShellCommand::simple(ui_shell::ShellCommand::Kind::Focus, app.roots[*window].window_id));
      app.roots[*window].push_reason("sweep");
    }
  }
  return out;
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

// The dashboards of the windows as the host reads them. The reconcile of
// every drain refills one kept screen (its lists and screens reused), so an
// idle drain allocates nothing; what it points at is valid for one call.
struct Screen {
  std::vector<std::unique_ptr<document_host::DockScreen>> screens;
  std::size_t screens_used = 0;
  document_host::MainWindow main;
  std::vector<document_host::SatelliteWindow> satellites;

  // Forgets the last call's dashboards, keeping the storage.
  void reset() {
    screens_used = 0;
    main.selected.reset();
    main.grid = false;
  }
  document_host::DockScreen* screen_for(dashboard::DashboardEntry& e, const docking::PanelCtx& ctx) {
    if (screens_used == screens.size()) {
      screens.push_back(std::make_unique<document_host::DockScreen>(*e.content, ctx, document_host::DataTabProbe{}));
    } else {
      screens[screens_used]->rebind(*e.content, ctx);
    }
    return screens[screens_used++].get();
  }
  // Writes `e` as entry `n` of `list` (its title's storage reused).
  void put(std::vector<document_host::ScreenEntry>& list, std::size_t n, dashboard::DashboardEntry& e,
           const docking::PanelCtx& ctx) {
    if (n == list.size()) list.emplace_back();
    document_host::ScreenEntry& out = list[n];
    out.key = e.id;
    out.title.assign(e.name);
    out.content = screen_for(e, ctx);
    out.dirty = &e.dirty;
  }
  document_host::ScreenEntry entry(dashboard::DashboardEntry& e, const docking::PanelCtx& ctx) {
    return document_host::ScreenEntry{e.id, e.name, screen_for(e, ctx), &e.dirty};
  }
};

class PersistDrainHost final : public DrainHost {
 public:
  PersistDrainHost(ui_shell::App& app, document_host::PersistHost& host) : app_(app), host_(host) {}

  void reconcile(bool forced) override {
    fill(kept_, true);
    host_.reconcile(kept_.main, kept_.satellites, forced);
  }
  void switch_user() override {
    Screen s;
    fill(s, false);
    host_.switch_by_command(s.main, s.satellites);
  }
  bool switch_to_new_principal() override {
    if (!host_.principal_switch_pending() || host_.flow()) return false;
    Screen s;
    fill(s, false);
    return host_.switch_to_new_principal(s.main, s.satellites);
  }
  void save(std::uint64_t key, std::string_view name) override {
    // A save that finds nothing to save says so over the stage as well as
    // in the log. The drain runs after the key's frame, and an idle window
    // draws again only when asked: without a frame of its own the notice
    // would wait for the user's next input.
    if (host_.save_command(key, name)) return;
    if (RootDashboards* main = main_dashboards(app_)) {
      main->viewer().show_notice(fmt::format("{} has no changes to save", name));
      app_.roots[0].push_reason("input");
    }
  }
  void adopt_dividers(std::uint64_t key, std::string_view name) override { host_.adopt_dividers(key, name); }
  bool begin_quit() override {
    // Departed dashboards already have their question queued.
    Screen s;
    fill(s, false);
    return host_.begin_flow(document_host::FlowKind{document_host::FlowKind::Quit{}}, s.main, s.satellites);
  }
  bool take_close_prompt() override { return host_.take_close_prompt(); }
  std::optional<std::uint64_t> answer(std::size_t button, std::optional<std::string> text) override {
    return host_.answer(button, std::move(text));
  }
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
    std::optional<std::uint64_t> open = host_.browser_action(action);
    // The host records a Share… as its share target: this drain takes it.
    if (action.kind == dashboard::BrowserAction::Kind::Share) share_ = host_.share_target();
    return open;
  }
  const std::pair<std::string, std::string>& whoami() override {
    control_host::whoami_into(host_.arm(), who_);
    return who_;
  }
  bool complete_switch() override { return host_.finish_switch(); }
  UserSettings user_settings() override {
    const auto& rec = host_.record();
    return UserSettings{rec.grid, rec.theme, rec.size, rec.font, rec.motion};
  }
  bool is_busy() override { return host_.busy(); }
  void request_preview(const std::optional<std::string>& id, std::optional<std::uint32_t> pinned) override {
    host_.request_load(id, pinned.has_value(), pinned.value_or(0));
  }
  std::optional<std::pair<std::string, std::vector<dashboard::VersionRow>>> versions() override {
    const std::optional<document_host::HistoryView>& view = host_.history_view();
    if (!view) return std::nullopt;
    std::vector<dashboard::VersionRow> rows;
    rows.reserve(view->rows.size());
    for (const document_host::HistoryRow& h : view->rows) {
      // The row has no avatar key (the author column draws its plain
      // person); its name is looked up again each drain, so a directory
      // that arrives after the history still names the author.
      dashboard::VersionRow row;
      row.author_label = host_.version_author(h);
      row.saved_text = h.time_text;
      row.version = h.version;
      rows.push_back(std::move(row));
    }
    return std::pair{view->id, std::move(rows)};
  }
  std::vector<std::uint64_t> live_previews() override {
    std::vector<std::uint64_t> keys;
    for (const document_host::PreviewKey& k : host_.recent_previews()) {
      keys.push_back(document_host::view_key_hash(k.id, k.version));
    }
    return keys;
  }
  std::optional<std::pair<std::uint64_t, dashboard::DashboardEntry>> take_preview() override {
    return host_.take_preview();
  }
  std::vector<std::uint64_t> take_close_list() override { return host_.take_reload_keys(); }
  std::optional<std::pair<std::string, std::string>> take_share() override { return std::exchange(share_, std::nullopt); }
  std::optional<std::uint64_t> view_key() override {
    const std::optional<document_host::PreviewKey>& k = host_.preview_target();
    if (!k) return std::nullopt;
    return document_host::view_key_hash(k->id, k->version);
  }

 private:
  // The main window's dashboards (with the departed ones the host still
  // asks about, when `with_departed`) and the other root windows', into `s`.
  void fill(Screen& s, bool with_departed) {
    s.reset();
    std::size_t n = 0;
    std::size_t windows = 0;
    RootDashboards* main = main_dashboards(app_);
    if (main != nullptr) {
      const docking::PanelCtx& ctx = main->ctx();
      dashboard::Viewer& v = main->viewer();
      for (dashboard::DashboardEntry& e : v.dashboards) s.put(s.main.dashboards, n++, e, ctx);
      if (v.flat_focus() && v.selected && *v.selected < v.dashboards.size()) s.main.selected = v.selected;
      s.main.grid = app_.roots[0].grid;
      if (with_departed) {
        for (dashboard::DashboardEntry& e : client(app_).drain.departed) s.put(s.main.dashboards, n++, e, ctx);
      }
      for (std::size_t i = 1; i < app_.roots.size(); ++i) {
        ClientRoot* r = client_root(app_.roots[i]);
        auto* d = r ? dynamic_cast<RootDashboards*>(r->viewer.get()) : nullptr;
        if (d == nullptr) continue;
        if (windows == s.satellites.size()) s.satellites.emplace_back();
        document_host::SatelliteWindow& w = s.satellites[windows++];
        std::size_t m = 0;
        for (dashboard::DashboardEntry& e : d->viewer().dashboards) s.put(w.dashboards, m++, e, d->ctx());
        w.dashboards.resize(m);
        w.x = w.y = w.w = w.h = 0;
        if (const auto& win = app_.roots[i].window) {
          const double scale = win->scale_factor() > 0 ? win->scale_factor() : 1.0;
          const auto [x, y] = win->outer_position();
          w.x = static_cast<float>(x / scale);
          w.y = static_cast<float>(y / scale);
          const auto size = win->inner_size();
          w.w = static_cast<float>(size.width / scale);
          w.h = static_cast<float>(size.height / scale);
        }
      }
    }
    s.main.dashboards.resize(n);
    s.satellites.resize(windows);
  }

  ui_shell::App& app_;
  document_host::PersistHost& host_;
  std::optional<std::pair<std::string, std::string>> share_;
  Screen kept_;                                // refilled by every reconcile
  std::pair<std::string, std::string> who_;    // the last whoami's answer

};

// The main window's viewer and its browser drawer.
class ViewerDrainWindow final : public DrainWindow {
 public:
  ViewerDrainWindow(ui_shell::App& app, RootDashboards& d) : app_(app), d_(d), v_(d.viewer()) {}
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
  std::optional<std::pair<std::string_view, std::string_view>> identity() const override {
    if (!v_.identity) return std::nullopt;
    return std::pair<std::string_view, std::string_view>{v_.identity->id, v_.identity->display};
  }
  void set_identity(const std::pair<std::string, std::string>& who) override {
    v_.set_identity(who.first, who.second);
  }
  bool take_user_switcher() override { return std::exchange(v_.avatar_clicked, false); }
  BrowserPick browser_pick() const override {
    const dashboard::Browser& b = v_.browser;
    BrowserPick pick;
    pick.open = b.is_open();
    pick.selected = b.selected();
    pick.selected_listed = pick.selected && b.row_by_id(*pick.selected) != nullptr;
    pick.versions_about = b.versions.dashboard;
    pick.versions_loading = b.versions.loading;
    if (b.versions.has_selection) pick.chosen = b.versions.selected_version;
    return pick;
  }
  void set_versions(std::string_view id, std::vector<dashboard::VersionRow> rows) override {
    v_.browser.set_versions(id, std::move(rows));
  }
  void retain_previews(const std::vector<std::uint64_t>& keys) override { v_.prune_previews(keys); }
  void adopt_preview(std::uint64_t key, dashboard::DashboardEntry entry) override {
    if (!entry.content) return;
    v_.place_preview(dashboard::PreviewPayload{std::move(entry.name), std::move(entry.content), {}}, key);
  }
  bool sync_live_previews(std::optional<std::uint64_t> live_key) override {
    return bind_live_previews(v_.browser_previews, live_key, app_.pipeline_pool);
  }
  void reset_for_user(const UserSettings& settings) override {
    // 1-2. Out of the flat view; every dashboard leaves (the host has
    // dropped their documents with the old user's world).
    v_.close_flat(d_.ctx());
    while (!v_.dashboards.empty()) v_.remove_dashboard(0);
    // 4-5. The user's arrangement and the footer's toggles.
    ui_shell::RootWindow& root = app_.roots[0];
    if (settings.grid != root.grid) {
      root.grid = settings.grid;
      v_.set_grid(settings.grid);
    }
    v_.sync_view_toggles(root.grid);
    // 6. The user's theme.
    apply_theme(app_, user_theme(settings.theme), "damage");
    // 7. The drawer closed on an empty listing; a listing the gallery set
    // aside was the old user's.
    v_.browser.set_open(false);
    v_.browser.drop_listing_aside();
    v_.browser.set_listing({});
  }
  bool gallery() const override { return client(app_, "gallery").gallery; }
  void leave_gallery() override { end_gallery(app_); }
  // The host's share target is the browser's Share…: the Dashboards
  // window asked, when the browser stands in a window of its own.
  void deliver_share(const ShareSubject& subject) override {
    std::optional<ui_shell::WindowId> from;
    if (app_.browser && app_.browser->visible) from = app_.browser->window_id;
    deliver_share_request(app_, subject, from);
  }
  void dismiss_popups() override { v_.reset_transient(d_.ctx()); }
  bool flat_focused_component() const override {
    if (!v_.flat_focus() || !v_.selected || *v_.selected >= v_.dashboards.size()) return false;
    const dashboard::DashboardEntry& e = v_.dashboards[*v_.selected];
    return e.content && e.content->spotlight().has_value();
  }

 private:
  ui_shell::App& app_;
  RootDashboards& d_;
  dashboard::Viewer& v_;
};

}  // namespace

std::pair<std::string, std::string> signed_in(document_host::PersistHost& host) {
  return control_host::whoami(host.arm());
}

bool teams_follow_up(ui_shell::App& app, ModalHost& modal) {
  if (!std::exchange(modal.settings.teams_requested, false)) return false;
  if (!app.teams || teams_host(app) == nullptr) {
    app.print(kNoTeamsWindowLine);
    return true;
  }
  open_teams_window(app);
  app.teams->push_reason("input");
  return true;
}

std::unique_ptr<DrainHost> bind_drain_host(ui_shell::App& app, document_host::PersistHost& host) {
  return std::make_unique<PersistDrainHost>(app, host);
}

// ---------------------------------------------------------------------------
// 4. drain_events

void sync_window_titles(ui_shell::App& app, document_host::PersistHost& host, const SetTitle& set_title) {
  std::vector<std::pair<ui_shell::WindowId, std::string>>& shown = client(app, "titles").drain.titles;
  // Windows that closed forget their title.
  std::erase_if(shown, [&app](const auto& t) {
    return std::none_of(app.roots.begin(), app.roots.end(),
                        [&](const ui_shell::RootWindow& r) { return r.window_id == t.first; });
  });
  for (ui_shell::RootWindow& root : app.roots) {
    ClientRoot* r = client_root(root);
    auto* d = r ? dynamic_cast<RootDashboards*>(r->viewer.get()) : nullptr;
    if (d == nullptr) continue;
    const dashboard::Viewer& v = d->viewer();
    // The flat selection: the dashboard shown at 1:1, when there is one.
    const bool flat = v.flat_focus() && v.selected && *v.selected < v.dashboards.size();
    // Built into a kept text: an unchanged title allocates nothing.
    std::string& title = client(app, "titles").drain.title_scratch;
    if (flat) {
      host.window_title_into(title, true, v.dashboards[*v.selected].id, v.dashboards[*v.selected].name);
    } else {
      host.window_title_into(title, false, std::nullopt, {});
    }
    auto it = std::find_if(shown.begin(), shown.end(), [&](const auto& t) { return t.first == root.window_id; });
    if (it != shown.end() && it->second == title) continue;
    set_title(root, title);
    if (it == shown.end()) {
      shown.emplace_back(root.window_id, title);
    } else {
      it->second.assign(title);
    }
  }
}

void show_window_titles(ui_shell::App& app, document_host::PersistHost& host) {
  sync_window_titles(app, host, [](ui_shell::RootWindow& root, std::string_view title) {
    if (root.window) root.window->set_title(title);
  });
}

bool show_service_names(ui_shell::App& app, document_host::PersistHost& host) {
  bool shown = false;
  for (auto& [key, name] : host.take_renamed()) {
    for (ui_shell::RootWindow& root : app.roots) {
      ClientRoot* r = client_root(root);
      auto* d = r ? dynamic_cast<RootDashboards*>(r->viewer.get()) : nullptr;
      if (d == nullptr) continue;
      dashboard::Viewer& v = d->viewer();
      const auto it = std::find_if(v.dashboards.begin(), v.dashboards.end(),
                                   [key](const dashboard::DashboardEntry& e) { return e.id == key; });
      if (it == v.dashboards.end() || !v.rename_dashboard(static_cast<std::size_t>(it - v.dashboards.begin()), name))
        continue;
      root.push_reason("sweep");
      shown = true;
    }
  }
  return shown;
}

void close_listed_dashboards(ui_shell::App& app, const std::vector<std::uint64_t>& keys) {
  for (const std::uint64_t key : keys) {
    // The last window holding the dashboard is the one touched.
    for (std::size_t i = app.roots.size(); i-- > 0;) {
      ClientRoot* r = client_root(app.roots[i]);
      auto* d = r ? dynamic_cast<RootDashboards*>(r->viewer.get()) : nullptr;
      if (d == nullptr) continue;
      dashboard::Viewer& v = d->viewer();
      auto it = std::find_if(v.dashboards.begin(), v.dashboards.end(),
                             [key](const dashboard::DashboardEntry& e) { return e.id == key; });
      if (it == v.dashboards.end()) continue;
      v.remove_dashboard(static_cast<std::size_t>(it - v.dashboards.begin()));  // its content dropped
      app.roots[i].push_reason("sweep");
      if (i != 0 && v.dashboards.empty()) app.hook().close_root_window(app, i, false, "damage");
      break;
    }
  }
}

bool drain_due(const ui_shell::App& app) {
  if (!app.init || app.roots.empty() || !app.hooks) return false;
  const auto* hooks = dynamic_cast<const ClientHooks*>(app.hooks.get());
  if (hooks == nullptr || !hooks->state.host) return false;
  if (app.pending_host_request || !hooks->state.drain.status_shown) return true;
  // Asks left over from the last batch are answered on the next pump.
  if (hooks->state.control && hooks->state.control->asks && hooks->state.control->asks->queued() > 0) return true;
  // A grid switched by a key or the footer is recorded by the next drain;
  // nothing else may run one before the user's next input.
  const document_host::PersistHost& host = *hooks->state.host;
  if (host.persist_enabled() && app.roots[0].grid != host.record().grid) return true;
  // A new principal's switch starts in the next drain, not at the next input.
  if (host.principal_switch_pending() && !host.flow()) return true;
  const auto* main = dynamic_cast<const ClientRoot*>(app.roots[0].content.get());
  if (main == nullptr) return false;
  // A question the host queued after the last drain (a save's conflict, an
  // answer's next question) opens in the next one and is drawn in the frame
  // after it: a live host wakes for nothing else, and it waited for the
  // user's next input.
  if (!main->prompt.ask_pending() && host.dialog_waiting()) return true;
  return main->prompt.result && main->prompt.owner == document_host::kPromptOwner;
}

void drain_events(ui_shell::App& app) {
  ClientApp& c = client(app, "drain");
  // 1. Nothing before the document host exists.
  if (!c.host) return;
  ++c.drain.runs;
  TAVRIN_ASSERT(!app.roots.empty(), "frame after init");
  ClientRoot* main = client_root(app.roots[0]);
  if (main == nullptr || c.fonts == nullptr) return;
  // 2-4. Session events by lane, the status line, people and avatars.
  drain_session_and_people(app);
  // 5. The document host.
  RootDashboards* dashboards = main_dashboards(app);
  if (dashboards == nullptr) return;
  if (c.drain.bound_to != c.host.get()) {
    c.drain.bound_host = bind_drain_host(app, *c.host);
    c.drain.bound_to = c.host.get();
  }
  DrainHost* host = c.drain.bound_host.get();
  // A sign-in has loaded the user's record: their look, grid included,
  // comes back (before the reconcile below would record the screen's).
  if (c.host->take_record_loaded()) restore_recorded_look(app, *c.host);
  ViewerDrainWindow window(app, *dashboards);
  release_departed(*host, c.drain);
  const HostStepOutcome out = host_drain_step(app, *host, window, main->prompt, *c.fonts, c.drain);
  // 21. After a user switch the other root windows close and the new
  // user's look applies everywhere.
  if (out.switched) {
    while (app.roots.size() > 1) app.hook().close_root_window(app, 1, false, "damage");
    const RestoredLook look = restored_look(out.switched->grid, std::nullopt, out.switched->size,
                                            out.switched->font, out.switched->motion);
    apply_look(app, look.size, look.font, look.reduced_motion, "damage");
  }
  // 22. The dashboards the host took off the screen.
  close_listed_dashboards(app, out.close);
  // 11, 16. The windows' titles.
  show_window_titles(app, *c.host);
  // 6. The end of the close flow.
  // While the host's writes are in flight its next wake keeps the pump
  // due, so a later pump sees the flow end.
  if (out.quit) {
    app.print(kCloseFlowDoneLine);
    app.queue_command(ui_shell::ShellCommand::simple(ui_shell::ShellCommand::Kind::Exit));
  }
}

// ---------------------------------------------------------------------------
// 5. The dashboard asks

namespace {

// The root window index whose viewer is `d`.
std::optional<std::size_t> root_of(ui_shell::App& app, const RootDashboards* d) {
  for (std::size_t i = 0; i < app.roots.size(); ++i) {
    const ClientRoot* r = client_root(app.roots[i]);
    if (r != nullptr && r->viewer.get() == d) return i;
  }
  return std::nullopt;
}

dashboard::DashboardEntry* entry_by_id(RootDashboards& d, std::uint64_t id) {
  for (dashboard::DashboardEntry& e : d.viewer().dashboards) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

}  // namespace

std::size_t dashboard_asks_step(ui_shell::App& app) {
  ClientApp& c = client(app, "rpc");
  if (!c.control || !c.control->asks) return 0;
  ControlSlot& slot = *c.control;
  control_host::RpcAsks& asks = *slot.asks;
  // 1. No asks: nothing to do.
  if (asks.queued() == 0) return 0;
  // 2. Before the boot completed every ask is dropped.
  if (!app.init || c.fonts == nullptr) {
    std::size_t dropped = 0;
    for (std::vector<control_host::RpcAsk> batch = asks.take_batch(); !batch.empty(); batch = asks.take_batch())
      dropped += batch.size();
    app.print(fmt::format("[rpc] {} ask(s) arrived before the shell had a font system; dropped\n", dropped));
    return dropped;
  }
  // 3. The open dashboards of every root window, described afresh for each
  // ask (a call before it may have changed them).
  std::vector<control_host::OpenDashboard> open;
  std::vector<control_host::DashboardViewRow> rows;
  if (refresh_control_context(app, slot)) {
    open = control_host::open_dashboards(*slot.ctx);
    rows = control_host::open_dashboard_views(*slot.ctx);
  }
  std::vector<std::unique_ptr<control_host::dvtab::DockedDashboard>> docked;
  auto snapshot = [&]() {
    docked.clear();
    dataview_tab::calls::Snapshot s;
    for (std::size_t i = 0; i < open.size() && i < rows.size(); ++i) {
      RootDashboards* d = open[i].window < slot.windows.size() ? slot.windows[open[i].window] : nullptr;
      dashboard::DashboardEntry* e = d != nullptr ? entry_by_id(*d, open[i].id) : nullptr;
      if (e == nullptr || !e->content) continue;
      // The new-panel step: a "dataview.v1" tab under a minted instance id,
      // alone in a new panel beside the dashboard's last one (the window's
      // panel context shapes it).
      control_host::dvtab::DockedDashboard::AddView add;
      if (c.registry && c.kit && c.kit->pane && c.kit->kit) {
        add = [&c, d, e](docking::DashboardContent&, std::string_view name,
                         std::string_view config) -> std::optional<std::string> {
          const NewTab minted = c.kit->pane->next_tab();
          return dashboard::open_panel_tab(
              *e,
              dashboard::PanelTabSpec{"dataview.v1", minted.instance_id, std::string(name),
                                      std::make_shared<const std::string>(config)},
              *c.registry, c.kit->kit, d->ctx(), 0, 0, false, {});
        };
      }
      s.rows.push_back(dataview_tab::calls::ListingRow{rows[i].reference, rows[i].name, rows[i].selected});
      docked.push_back(std::make_unique<control_host::dvtab::DockedDashboard>(e->name, *e->content, e->dirty,
                                                                             std::move(add)));
      s.dashboards.push_back(docked.back().get());
    }
    return s;
  };
  // The rows as the snapshots list them (a dashboard without content is
  // left out of each alike).
  std::vector<std::size_t> listed;
  for (std::size_t i = 0; i < open.size() && i < rows.size(); ++i) {
    RootDashboards* d = open[i].window < slot.windows.size() ? slot.windows[open[i].window] : nullptr;
    dashboard::DashboardEntry* e = d != nullptr ? entry_by_id(*d, open[i].id) : nullptr;
    if (e != nullptr && e->content) listed.push_back(i);
  }
  const control_host::dvtab::BatchOutcome out = control_host::dvtab::answer_batch(asks, snapshot);
  docked.clear();
  // 5. One count per batch; the windows the calls changed are drawn again.
  if (out.taken > 0 && perf::enabled()) perf::count("live.rpc", 1);
  for (const std::size_t k : out.changed) {
    if (k >= listed.size()) continue;
    const control_host::OpenDashboard& o = open[listed[k]];
    if (o.window >= slot.windows.size()) continue;
    if (const auto root = root_of(app, slot.windows[o.window])) app.roots[*root].push_reason("damage");
  }
  if (asks.queued() > 0) app.roots[0].push_reason("damage");
  // 6. The last dashboard that gained a panel comes forward on the main
  // window, unless a gesture is in progress there.
  if (!out.gained_panel.empty() && out.gained_panel.back() < listed.size() && !slot.windows.empty()) {
    const control_host::OpenDashboard& o = open[listed[out.gained_panel.back()]];
    RootDashboards* main = slot.windows.front();
    bool gesture = false;
    for (const dashboard::DashboardEntry& e : main->viewer().dashboards) {
      if (e.content && (e.content->is_busy() || e.content->is_dragging())) gesture = true;
    }
    if (gesture) {
      app.print("[rpc] a created card is left where it is: the root has a live gesture (RPC-2 / PERF-2)\n");
    } else if (o.window == 0 && o.index < main->viewer().dashboards.size()) {
      if (main->focus_state()) {
        main->activate(o.index);
      } else {
        main->select(o.index);
      }
      // The dashboards' slide comes to the front for it.
      switch_deck(app, 0, 0, "damage");
    }
  }
  return out.taken;
}

// ---------------------------------------------------------------------------
// 6. App requests

namespace {

// The windows and slots of this build as the requests reach them. Review
// with AI goes to the Agent Creator window (absent when its body was not
// built); there is no Studio here, so its requests take the path of an
// absent part. Share requests open the main window's Share dialog. Schema
// drops and the catalogue go to the data slot.
class ClientTargets final : public RequestTargets {
 public:
  ClientTargets(ui_shell::App& app, ClientApp& c) : app_(app), c_(c) {}

  Creator agent_creator() const override {
    return assistant_host(app_, 1) != nullptr ? Creator::Ready : Creator::Absent;
  }
  std::string agent_arm() const override { return c_.agent ? c_.agent->arm_name() : "mock"; }
  // The Agent Creator reviews the agent (its id, its name as the context)
  // and its window is shown.
  void review(std::int64_t id, std::string_view name, std::int64_t now_ms) override {
    (void)review_with_assistant(app_, std::to_string(id), name, now_ms < 0 ? 0 : static_cast<std::uint64_t>(now_ms));
  }
  bool share(const ShareSubject& subject) override {
    if (!open_share_dialog(app_, subject)) return false;
    app_.roots[0].push_reason("damage");
    return true;
  }
  // The schema's asset number goes to the Studio's ask queue (the Studio
  // finds the node the world lists for it at its next paint), and the main
  // window's deck moves to the Studio's slide.
  void open_in_define(std::string_view, std::int64_t asset_id) override {
    queue_open_in_define(*c_.studio_inbox, asset_id);
    if (app_.roots.empty()) return;
    if (ClientRoot* main = client_root(app_.roots[0]); main != nullptr && main->deck) {
      switch_deck(app_, 0, main->deck->studio(), "damage");
    }
  }
  bool data_live() const override { return c_.data && c_.data->feed()->is_live(); }
  std::optional<std::string> drop_schema(std::string_view schema, std::optional<std::string> confirm_token) override {
    if (!c_.data) return std::string("this session has no data slot");
    auto done = c_.data->drop_schema(std::string(schema), std::move(confirm_token));
    if (!done) return done.error();
    return std::nullopt;
  }
  std::optional<std::vector<std::string>> catalogue_names() const override {
    if (!data_live()) return std::nullopt;
    auto f = c_.data->feed()->borrow();
    const auto& catalogue = f->adapter.catalogue();
    if (!catalogue) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& s : catalogue->schemas) names.push_back(s.name);
    return names;
  }

 private:
  ui_shell::App& app_;
  ClientApp& c_;
};

std::int64_t wall_ms() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

}  // namespace

void app_request_steps(ui_shell::App& app, bool data_moved) {
  ClientApp& c = client(app, "app requests");
  AppRequestState& state = c.drain.requests;
  // A live drop the server asked to confirm goes back to the user.
  if (c.data) {
    for (data_slot::DropConfirmAsk& ask : c.data->take_drop_confirms()) {
      queue_drop_confirm(state, std::move(ask.schema), ask.estimate, std::move(ask.token),
                         [&app](std::string_view line) { app.print(line); });
    }
  }
  // Idle: an empty queue and no drop waiting cost nothing.
  if (state.queue->empty() && !state.pending_drop && !data_moved) return;
  ClientTargets targets(app, c);
  const SayLine say = [&app](std::string_view line) { app.print(line); };
  const MarkMain mark = [&app](std::string_view reason) {
    if (!app.roots.empty()) app.roots[0].push_reason(reason == "sweep" ? "sweep" : "damage");
  };
  requests_stage_one(state, targets, wall_ms(), say, mark);
  if (data_moved) check_catalogue(state, targets, say);
  RootPromptUse root;
  if (!app.roots.empty()) {
    if (ClientRoot* main = client_root(app.roots[0])) {
      root.prompt = &main->prompt;
      root.title_ask = c.rename && c.rename->window == app.roots[0].window_id;
      root.other_ask = main->prompt.ask_pending() && main->prompt.owner != kDropPromptOwner;
    }
  }
  drop_schema_answer(state, targets, root, say, mark);
  StageTwoContext ctx;
  ctx.booted = app.init != nullptr;
  ctx.root = root;
  ctx.fonts = c.fonts;
  ctx.pool = app.pipeline_pool ? &*app.pipeline_pool : nullptr;
  requests_stage_two(state, targets, ctx, say, mark);
}

}  // namespace tavrin_client
