// The application's answers to the window input routing and the window
// handlers: each root window's input port, the title-bar buttons, the theme
// hotkey, the dashboard browser, closing a root window and keeping the
// browser's window in step with its drawer.
#include <utility>

#include "base/panic.hpp"
#include "dashboard-scene/clock.hpp"
#include "dashboard/dialog.hpp"
#include "dashboard/viewer.hpp"
#include "dataview-tab/dvhost.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/drain.hpp"
#include "tavrin-client/gallery.hpp"
#include "tavrin-client/look.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "tavrin-client/root_input.hpp"
#include "tavrin-client/satellites.hpp"
#include "tavrin-client/wire_pump.hpp"
#include "document-host/persist_host.hpp"

namespace tavrin_client {

// The wire_pump and drain references bind to objects that the two unique_ptr members own. Members
// initialise in the order the class declares them, whatever the order of this list, so each
// pointer has to be declared ahead of its reference.
ClientApp::ClientApp()
    : wire_pump_state_(std::make_unique<WirePumpState>()),
      wire_pump(*wire_pump_state_),
      drain_state_(std::make_unique<DrainState>()),
      drain(*drain_state_) {}
// Defaulted here rather than in the header because destroying the unique_ptr members needs the
// complete state types, which this file has.
ClientApp::~ClientApp() = default;

// The modal reference aliases the host that modal_host_ owns, so modal_host_ must be initialised
// first and must not be reseated while the root lives.
ClientRoot::ClientRoot(base::CivilDate today)
    : modal_host_(std::make_unique<ModalHost>(today)), modal(*modal_host_) {}
ClientRoot::ClientRoot(base::CivilDate today, text_engine::FontSystem& fonts)
    : modal_host_(std::make_unique<ModalHost>(today, fonts)), modal(*modal_host_) {}
// The viewer borrows the prompt and the modal host: it goes first.
ClientRoot::~ClientRoot() { viewer.reset(); }

// The viewer says whether a field of its own holds the keys (the drawer's
// search, its prompt, a modal's field through its frame hook); a window
// without a dashboard viewer asks its prompt and modals itself.
bool ClientRoot::has_text_focus() const {
  // An open prompt settles the answer before the viewer is asked, so the order matters only for
  // speed when the viewer reports the prompt too, but it decides the result when it does not.
  if (prompt.open) return true;
  if (const auto* d = dynamic_cast<const RootDashboards*>(viewer.get())) return d->viewer().captures_keys();
  return modal.captures_keys();
}

// Yields 1 while the viewer has an active channel at the process clock's current time, and 0
// otherwise, including for a root without a dashboard viewer.
int ClientRoot::animation_state() const {
  const auto* d = dynamic_cast<const RootDashboards*>(viewer.get());
  return d != nullptr && d->viewer().active_channel(dashboard_scene::process_clock_ms()).has_value() ? 1 : 0;
}

// An empty result means no frame is asked for; a root without a dashboard viewer gives that answer
// as well.
std::optional<double> ClientRoot::next_frame_at(double t_ms) {
  auto* d = dynamic_cast<RootDashboards*>(viewer.get());
  return d != nullptr ? d->viewer().needs_frame(t_ms) : std::nullopt;
}

// The input port is built on the first request and then kept by the root, which owns it; callers
// borrow the pointer. The window size is refreshed on each call, and when the size is unknown the
// port keeps the one it had.
ui_shell::RootInput* ClientHooks::root_input(ui_shell::App& app, std::size_t index) {
  if (index >= app.roots.size()) return nullptr;
  ClientRoot* root = client_root(app.roots[index]);
  if (root == nullptr) return nullptr;
  if (!root->input) root->input = std::make_unique<ViewerInput>(app, *root, state);
  if (const auto size = window_logical_size(app, app.roots[index].window_id)) {
    root->input->set_window_size(static_cast<float>(size->width), static_cast<float>(size->height));
  }
  return root->input.get();
}

void ClientHooks::run_titlebar_button(ui_shell::App& app, std::size_t root_index, std::size_t button) {
  on_titlebar_button(app, root_index, button);
}

void ClientHooks::host_set_browser_open(ui_shell::App&, bool open) {
  if (state.host) state.host->set_browser_open(open);
}

void ClientHooks::toggle_theme(ui_shell::App& app, std::uint32_t theme, ui_shell::Reason reason) {
  apply_theme(app, theme, reason);
}

// Works for the main window alone and needs both a host and a dashboard viewer. The viewer's own
// open flag is the source of truth: it is flipped first, then the host is told the new state, and
// the browser's window is synced last so that it sees both settled.
void ClientHooks::toggle_browser(ui_shell::App& app, std::size_t root_index) {
  if (root_index != 0 || !state.host) return;
  RootDashboards* main = main_dashboards(app);
  if (main == nullptr) return;
  dashboard::Browser& browser = main->viewer().browser;
  const bool open = !browser.is_open();
  browser.set_open(open);
  app.roots[0].push_reason("input");
  state.host->set_browser_open(open);
  sync_browser_window(app);
}

void ClientHooks::start_tour(ui_shell::App& app) { start_control_tour(app); }

void ClientHooks::seed_mock_dashboards(ui_shell::App& app, std::size_t root_index) {
  if (root_index == 0) toggle_gallery(app, 0);
}

void ClientHooks::build_docked_browser(ui_shell::App& app) {
  RootDashboards* main = main_dashboards(app);
  if (main == nullptr || !state.host) return;
  dashboard::DashboardEntry entry = state.host->docked_browser();
  if (!entry.content) return;  // no content builder
  main->add_entry(std::move(entry), false);
}

// ---------------------------------------------------------------------------
// The root windows as the pane drag sees them

namespace {

// Adapter that shows the app's root windows to the pane drag by index. It is built on the stack
// for a single operation: viewers_ is a snapshot taken in the constructor, while the other calls
// read app.roots live, so an instance must not be kept across a change to the root list.
class ClientDragWindows final : public DragWindows {
 public:
  ClientDragWindows(ui_shell::App& app, ClientApp& c) : app_(app), c_(c) {
    for (ui_shell::RootWindow& r : app.roots) {
      ClientRoot* root = client_root(r);
      auto* d = root ? dynamic_cast<RootDashboards*>(root->viewer.get()) : nullptr;
      // A root without a dashboard viewer still pushes a null entry, which keeps viewers_ index
      // for index in line with app.roots.
      viewers_.push_back(d ? std::make_unique<ViewerDrag>(d->viewer(), d->ctx(), root->prompt.open) : nullptr);
    }
  }
  std::size_t count() const override { return app_.roots.size(); }
  ui_shell::WindowId id(std::size_t w) const override { return app_.roots[w].window_id; }
  // The bound is the snapshot's size, not the live root count, so a window added after
  // construction answers null instead of reading past the end.
  DragViewer* viewer(std::size_t w) override { return w < viewers_.size() ? viewers_[w].get() : nullptr; }
  std::optional<std::pair<double, double>> origin(std::size_t w) const override {
    const auto o = app_.hook().window_origin(app_, app_.roots[w].window_id);
    if (!o) return std::nullopt;
    return std::pair<double, double>{double(o->first), double(o->second)};
  }
  // A scale of zero or less is replaced by 1, which keeps size() from collapsing to nothing.
  double scale(std::size_t w) const override {
    const double s = app_.hook().window_scale(app_, app_.roots[w].window_id);
    return s > 0 ? s : 1.0;
  }
  // The logical size is multiplied by the scale: 800 by 600 at 1.5 gives 1200 by 900. A window
  // with no known size reports 0 by 0.
  std::pair<double, double> size(std::size_t w) const override {
    const auto logical = app_.hook().window_logical_size(app_, app_.roots[w].window_id);
    if (!logical) return {0, 0};
    const double s = scale(w);
    return {logical->width * s, logical->height * s};
  }
  std::pair<float, float> pointer(std::size_t w) const override {
    return {app_.roots[w].pointer_x, app_.roots[w].pointer_y};
  }
  void damage(std::size_t w, ui_shell::Reason reason) override { app_.roots[w].push_reason(reason); }
  bool has_home(std::size_t w) const override {
    ClientRoot* r = client_root(app_.roots[w]);
    return r != nullptr && r->home.has_value();
  }
  void forget_home(std::size_t w) override {
    if (ClientRoot* r = client_root(app_.roots[w])) r->home.reset();
  }
  // Wraps a pane in a new dashboard of its own in the main window: a placeholder entry is made,
  // the pane goes in at position 0, and the entry is marked dirty before the main viewer takes it.
  void dock_home(std::string title, PanePtr pane, ui_shell::Reason reason) override {
    TAVRIN_ASSERT(app_.init != nullptr, "dock_home after init");
    RootDashboards* main = main_dashboards(app_);
    if (main == nullptr || !c_.kit || !pane) return;
    dashboard::DashboardEntry entry = dashboard::dialog::placeholder_content(std::move(title), c_.kit->panels);
    entry.content->insert_content(std::move(pane), 0, std::nullopt);
    entry.dirty = true;
    main->add_entry(std::move(entry), false);
    app_.roots[0].push_reason(reason);
  }
  // Focus is queued as a shell command, not carried out during the call.
  void focus(std::size_t w) override {
    app_.queue_command(ui_shell::ShellCommand::simple(ui_shell::ShellCommand::Kind::Focus, app_.roots[w].window_id));
  }
  void open_window(PanePtr pane, PaneHome home, double sx, double sy) override {
    open_torn_window(app_, std::move(pane), std::move(home), sx, sy);
  }

 private:
  ui_shell::App& app_;
  ClientApp& c_;
  std::vector<std::unique_ptr<ViewerDrag>> viewers_;
};

}  // namespace

// Like the two functions below, this runs the pane state over a fresh window view and then copies
// its record to app.panel_drag. The copy must follow every change, since close_root_window decides
// from app.panel_drag whether a drag has to end.
void ClientHooks::on_drag(ui_shell::App& app, std::size_t root_index) {
  TAVRIN_ASSERT(app.init != nullptr, "drag after init");
  ClientDragWindows windows(app, state);
  state.panes.on_drag(windows, root_index);
  app.panel_drag = state.panes.shell_record();
}

void ClientHooks::end_drag(ui_shell::App& app) {
  ClientDragWindows windows(app, state);
  state.panes.end_drag(windows);
  app.panel_drag = state.panes.shell_record();
}

void ClientHooks::drag_over(ui_shell::App& app) {
  ClientDragWindows windows(app, state);
  state.panes.drop_drag(windows);
  app.panel_drag = state.panes.shell_record();
}

// Re-homing: a satellite holding the single pane it was opened for sends
// that pane home; otherwise its dashboards move into the main window (an
// empty one is dropped). The window itself goes through the shell's steps.
void ClientHooks::close_root_window(ui_shell::App& app, std::size_t index, bool rehome, ui_shell::Reason reason) {
  // The main window is refused because it is the one that receives what the others give up.
  if (index == 0 || index >= app.roots.size()) return;
  TAVRIN_ASSERT(app.init != nullptr, "close after init");
  // A drag that started in this window or whose pane it holds ends first:
  // the carried pane goes home before the window's dashboards are taken.
  const ui_shell::WindowId id = app.roots[index].window_id;
  if (app.panel_drag && (app.panel_drag->started_in == id || app.panel_drag->over == id)) end_drag(app);
  std::vector<dashboard::DashboardEntry> moved;
  PanePtr single;
  std::optional<PaneHome> home;
  if (rehome) {
    ClientRoot* root = client_root(app.roots[index]);
    auto* closing = root ? dynamic_cast<RootDashboards*>(root->viewer.get()) : nullptr;
    // The home is moved out into a local because it is needed after the window has closed.
    home = root ? std::exchange(root->home, std::nullopt) : std::nullopt;
    if (closing != nullptr) {
      dashboard::Viewer& v = closing->viewer();
      // The single-pane path needs a recorded home, exactly one dashboard and exactly one panel in
      // it. With a home but two panels, nothing is removed here and the whole dashboard moves
      // below.
      if (home && v.dashboards.size() == 1 && v.dashboards[0].content) {
        const auto ids = v.dashboards[0].content->panel_ids();
        if (ids.size() == 1) single = v.dashboards[0].content->remove_panel(ids[0]);
      }
      if (!single) {
        // Removal is always at index 0, as the list shrinks with each pass, and the break stops
        // the loop if a removal yields nothing. Dashboards with 2, 0 and 1 panels leave two
        // entries in moved, in their old order.
        while (!v.dashboards.empty()) {
          std::optional<dashboard::DashboardEntry> e = v.remove_dashboard(0);
          if (!e) break;
          if (e->content && !e->content->panel_ids().empty()) moved.push_back(std::move(*e));
        }
      }
    }
  }
  // Whatever is to survive already sits in locals, so the root, its viewer and the index are not
  // used after this call.
  app_loop::FrameHooks::close_root_window(app, index, rehome, reason);
  if (single) {
    // Built after the close so that the snapshot matches the remaining roots. The early return
    // loses nothing: moved is empty whenever single is set.
    ClientDragWindows windows(app, state);
    state.panes.rehome_pane(windows, home, std::move(single), reason);
    return;
  }
  if (RootDashboards* main = main_dashboards(app)) {
    for (dashboard::DashboardEntry& e : moved) main->add_entry(std::move(e), false);
  }
}

// Entry point for callers outside the hooks. Unlike the close path, where a single pane always
// comes with a home, the home may be empty here.
void rehome_pane(ui_shell::App& app, std::optional<PaneHome> home, PanePtr pane, ui_shell::Reason reason) {
  TAVRIN_ASSERT(app.init != nullptr, "restore after init");
  ClientApp& c = client(app, "restore");
  ClientDragWindows windows(app, c);
  c.panes.rehome_pane(windows, std::move(home), std::move(pane), reason);
}

bool over_root_window(ui_shell::App& app, double sx, double sy) {
  ClientDragWindows windows(app, client(app, "drop"));
  return over_any_window(windows, sx, sy);
}

}  // namespace tavrin_client
