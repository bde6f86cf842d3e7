#pragma once
// The dashboards of the running client: the data view kinds and the tab-box
// kit every dashboard panel is made from, the content builder the document
// host restores landed documents with, and each root window's dashboard
// viewer behind the application's ports (`ViewerPort` for the look and the
// commands, `app_loop::RootViewer` for the frame loop).
//
// Frame thread only. The document host answers asynchronously; its
// arrivals join the main viewer in `host_step`, which the slot pump runs.
// Preview cuts run on the build pool when there is one; a finished cut
// wakes the loop through the pool's waker and lands at the next frame.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app-loop/root_ports.hpp"
#include "docking/pane.hpp"
#include "document-host/dock_live.hpp"
#include "tabpane/tab_box.hpp"
#include "tavrin-client/boot_settings.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/tab_factories.hpp"
#include "ui-shell/worker.hpp"

// The viewer, the data view kinds' factory and the document host are
// named, not defined, here: most files that reach the dashboards only pass
// them along, and their headers would make every such file compile the
// viewer's and the document host's internals. A file that reads one
// includes dashboard/viewer.hpp, dataview-tab/factory.hpp or
// document-host/persist_host.hpp itself.
namespace control_host::dvtab {
class HubExchange;
}  // namespace control_host::dvtab

namespace dashboard {
class Viewer;
struct BrowserLook;
struct DashboardEntry;
}  // namespace dashboard

namespace dataview_tab {
struct DataViewFactory;
}  // namespace dataview_tab

namespace document_host {
struct Arrival;
struct HostContext;
class PersistHost;
}  // namespace document_host

namespace tavrin_client {

// The tab-box look of a size preset (the table's lengths) with the
// theme's colours; the animation time follows the motion setting.
ui_core::TabMetrics tab_box_look(std::uint32_t size, const Look& look, std::uint32_t theme);

// The dashboard browser's look of a size preset: its text and small text
// are the type scale's eighth and ninth pairs (the body and the detail
// line; at M exactly the browser's defaults), its spacing the six steps.
dashboard::BrowserLook browser_look(const BrowserMetrics& metrics);

// What the component kinds and the dashboard panels are made with.
struct DashboardKit {
  std::shared_ptr<dataview_tab::DataViewFactory> dataview;
  std::shared_ptr<PaneContext> pane;  // the "+" of a tab box
  std::shared_ptr<const tabpane::TabBoxTemplate> kit;
  docking::PanelFactory panels;
  // The context every restore builds components in (look, fonts).
  tabpane::PanelCtx ctx;
};

// Registers the three kinds on `registry` ("hub.v1" with `hub`, the hub
// slot's tab factory; without one, as in tests that need no hub, the
// registry's placeholder) and builds the tab-box kit and the docking panel
// factory.
DashboardKit build_dashboard_kit(ui_core::ComponentRegistry& registry, text_engine::FontSystem& fonts,
                                 std::shared_ptr<Look> look, std::uint32_t theme,
                                 std::optional<ui_shell::WorkerPool> pool, std::uint64_t start_ms,
                                 std::shared_ptr<const ui_core::ComponentFactory> hub = nullptr);

// The viewer settings the environment gives, applied to `viewer` in the
// boot's order; answers the lines to write, in order.
std::vector<std::string> apply_viewer_settings(dashboard::Viewer& viewer, const os::Env& env, bool pool);

// One root window's dashboard viewer.
class RootDashboards final : public ViewerPort, public app_loop::RootViewer {
 public:
  RootDashboards(std::unique_ptr<dashboard::Viewer> viewer, text_engine::FontSystem& fonts,
                 docking::PanelFactory panels, std::shared_ptr<Look> look,
                 std::optional<ui_shell::WorkerPool> cut_pool);
  ~RootDashboards() override;

  dashboard::Viewer& viewer() { return *viewer_; }
  const dashboard::Viewer& viewer() const { return *viewer_; }
  // The panel context of this frame (look, fonts, the process clock).
  const docking::PanelCtx& ctx();

  // --- ViewerPort
  void set_metrics(const ViewerMetrics& metrics) override;
  // Hands the viewer's browser its sizes (`browser_look`) when they differ
  // from the last ones it was given.
  void set_browser_metrics(const BrowserMetrics& metrics) override;
  void restyle_text() override;
  std::uint32_t set_theme(std::uint32_t theme) override;
  bool has_deck() const override { return deck_ != nullptr; }
  void restyle_deck(const Look& look) override;
  // The deck over this viewer (the main window's), borrowed from the root.
  void set_deck(DeckHost* deck) { deck_ = deck; }
  bool focus_state() const override;
  std::size_t insert_dashboard(std::string title, const Look& look) override;
  void activate(std::size_t index) override;
  void select(std::size_t index) override;
  std::uint64_t cut_backlog() const override;
  bool preview_pending() const override;
  std::vector<std::optional<std::uint64_t>> dashboard_revisions() const override;

  // --- app_loop::RootViewer
  bool update(float dt, float scale, float logical_width, float logical_height) override;
  void set_maximized(bool maximized) override;
  bool land_cuts() override;
  std::shared_ptr<const dashboard_scene::Scene> record(ui_shell::WindowId window, std::uint32_t width_px,
                                                       std::uint32_t height_px, float scale) override;
  bool content_owed() override;
  bool dashboard_open() const override;
  std::size_t dashboards() const override;
  std::optional<app_loop::HelpPlace> help_place() const override;
  void add_render_figures(const dashboard_scene::RenderFigures& figures) override;
  // Direct drawing in effect: asked for (DASH_DIRECT_DRAW) and the
  // executor's targets can take it.
  bool direct_draw() const override;
  std::pair<bool, bool> render_backlog() const override;
  void phase_items(std::vector<std::uint64_t>& out) override;
  void phase_step(std::uint64_t item) override;

  // Adds a landed dashboard; opens it flat when asked and nothing is open.
  std::size_t add_entry(dashboard::DashboardEntry entry, bool open_flat);
  // A landed dashboard in the place of the tile `key` stood in (open flat,
  // or opening, when the tile was); false, `entry` untouched, when no tile
  // has that key.
  bool replace_entry(std::uint64_t key, dashboard::DashboardEntry& entry);
  // Preview cuts handed to the pool since the boot.
  std::uint64_t cuts_submitted() const { return cuts_submitted_; }

  // The open dashboards as the document host's data exchange sees them, in
  // viewer order, their data view tabs recognised by `probe`; `hub` names
  // the hub the probe speaks for (a new one rebuilds every view). Valid
  // until the next call or until the viewer's list changes.
  const std::vector<document_host::ScreenEntry>& screen(const void* hub, const document_host::DataTabProbe& probe);
  // The selected dashboard's key (none without a selection).
  std::vector<std::uint64_t> selected_keys() const;

 private:
  void submit_cuts();
  // Marks every data view tab of the dashboards (and of the browser
  // previews) to take the shared look record again at its next frame.
  void restyle_panels();

  // One open dashboard's view for the data exchange, kept while its entry
  // (same id, same content) is open.
  struct Screen {
    std::uint64_t id = 0;
    const docking::DashboardContent* content = nullptr;
    std::unique_ptr<document_host::DockScreen> view;
  };

  std::unique_ptr<dashboard::Viewer> viewer_;
  DeckHost* deck_ = nullptr;
  text_engine::FontSystem& fonts_;
  docking::PanelFactory panels_;
  std::shared_ptr<Look> look_;
  std::optional<ui_shell::WorkerPool> cut_pool_;
  std::optional<BrowserMetrics> browser_metrics_;
  docking::PanelCtx ctx_;
  std::uint64_t cuts_submitted_ = 0;
  // The scene handed out last frame: once the frame loop has let go of it,
  // the next frame refills its lists in place instead of allocating them.
  std::shared_ptr<dashboard_scene::Scene> scene_;
  const void* screen_hub_ = nullptr;
  std::vector<Screen> screens_;
  std::vector<document_host::ScreenEntry> screen_entries_;
};

// Hands one input event of the window to its viewer: pointer motion,
// presses and releases of the primary button (the secondary opens the
// context menu), wheel turns (Ctrl without Alt zooms), leaving and keys.
// True when the window must be drawn again.
bool route_viewer_input(RootDashboards& dashboards, const ui_shell::ShellInputEvent& event, std::uint32_t modifiers,
                        float scale);

// The first root window's dashboards, if its viewer is built.
RootDashboards* main_dashboards(ui_shell::App& app);

// Opens a window of its own for a dashboard the host restored to a
// satellite place.
using OpenSatellite = std::function<void(dashboard::DashboardEntry entry, window_loop::WindowAttributes attributes)>;

// Where a dashboard the host restored goes: a satellite place with its
// rectangle (logical, scaled by `scale` for the window's position) opens a
// window of its own titled with the dashboard's name, at least 300 x 200;
// any other place, or no `open_satellite`, joins the main viewer (shown
// flat at once when the host brings it forward and nothing is flat there).
// True when the main viewer gained it.
bool place_arrival(document_host::Arrival arrival, RootDashboards& main, const OpenSatellite& open_satellite,
                   double scale);

// The dashboard host step: the host's answers are taken and every landed
// dashboard is placed (`place_arrival`), and a live host's missing
// dashboards (a failed fetch tried again) become the main viewer's line
// (`Viewer::set_missing`); true when the main viewer gained a dashboard or
// its line came or went (the window is drawn again).
bool host_step(document_host::PersistHost& host, RootDashboards& main, const OpenSatellite& open_satellite = {},
               double scale = 1.0);

// The data exchange of the dashboards on screen: the main window's, then
// those of every other root window (`others`, in window order: a pane
// popped out or torn off keeps its data there). Every data view tab trades
// with the host's data view hub (front tabs of the windows' selected
// dashboards first) and adopts its finished builds; with `retire`, the
// views whose tab is on no screen give their lanes back (not while a pane
// is carried between windows: its tabs are on no screen then). True when a
// dashboard must be drawn again. Nothing without a hub.
bool exchange_step(document_host::PersistHost& host, RootDashboards& main,
                   std::span<RootDashboards* const> others = {}, bool retire = true);

// The document host's data view hub with its data view service (the
// Configure view dialog's reconcile takes both: `hub()`, `service()`); none
// when the host trades no data.
control_host::dvtab::HubExchange* data_exchange(document_host::PersistHost& host);

// The mock run's document host: the seeded corpus over the mock data engine
// (`DASH_MOCK_ROWS` multiplies its rows), whose pump runs with the host's
// and whose answers reach the data view tabs through the host's hub.
// `wire`: the wire service the data exchange follows feeds through (none:
// feed requests stay with their tabs).
std::unique_ptr<document_host::PersistHost> start_mock_host(const os::Env& env, std::string_view env_name,
                                                            document_host::HostContext ctx,
                                                            wire::WireService* wire = nullptr);
// The replay run's document host over a captured directory (`DASH_REPLAY`)
// with the capture's data replies behind its hub; the error text when the
// capture cannot be opened (boot refuses with `replay_arm_refusal`).
std::expected<std::unique_ptr<document_host::PersistHost>, std::string> start_replay_host(
    const ReplaySpec& replay, const os::Env& env, document_host::HostContext ctx, wire::WireService* wire = nullptr);

// The data view host step of root window `index`: the modal host's chosen
// menu entry, then `dvhost::reconcile` of the window's data view tabs with
// its configure-view dialog over the document host's data view hub.
// "input" on the window when anything changed.
bool dataview_host_step(ui_shell::App& app, std::size_t index);

}  // namespace tavrin_client
