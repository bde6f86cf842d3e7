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
#include <memory>
#include <optional>
#include <string>

#include "app-loop/app_loop.hpp"
#include "dashboard/viewer.hpp"
#include "dataview-tab/factory.hpp"
#include "document-host/dock/dock_builder.hpp"
#include "document-host/persist_host.hpp"
#include "tabpane/tab_box.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/tab_factories.hpp"
#include "ui-shell/worker.hpp"

namespace tavrin_client {

// The tab-box look of a size preset (the table's lengths) with the
// theme's colours; the animation time follows the motion setting.
ui_core::TabMetrics tab_box_look(std::uint32_t size, bool reduced_motion, std::uint32_t theme);

// What the component kinds and the dashboard panels are made with.
struct DashboardKit {
  std::shared_ptr<dataview_tab::DataViewFactory> dataview;
  std::shared_ptr<PaneContext> pane;  // the "+" of a tab box
  std::shared_ptr<const tabpane::TabBoxTemplate> kit;
  docking::PanelFactory panels;
  // The context every restore builds components in (look, fonts).
  tabpane::PanelCtx ctx;
};

// Registers the three kinds (the hub's has no factory in this build) on
// `registry` and builds the tab-box kit and the docking panel factory.
DashboardKit build_dashboard_kit(ui_core::ComponentRegistry& registry, text_engine::FontSystem& fonts,
                                 std::shared_ptr<Look> look, std::uint32_t theme,
                                 std::optional<ui_shell::WorkerPool> pool, std::uint64_t start_ms);

// The viewer settings the environment gives, applied to `viewer` in the
// boot's order; answers the lines to write, in order.
std::vector<std::string> apply_viewer_settings(dashboard::Viewer& viewer, const os::Env& env, bool pool);

// One root window's dashboard viewer.
class RootDashboards final : public ViewerPort, public app_loop::RootViewer {
 public:
  RootDashboards(std::unique_ptr<dashboard::Viewer> viewer, text_engine::FontSystem& fonts,
                 docking::PanelFactory panels, std::shared_ptr<Look> look,
                 std::optional<ui_shell::WorkerPool> cut_pool);

  dashboard::Viewer& viewer() { return *viewer_; }
  const dashboard::Viewer& viewer() const { return *viewer_; }
  // The panel context of this frame (look, fonts, the process clock).
  const docking::PanelCtx& ctx();

  // --- ViewerPort
  void set_metrics(const ViewerMetrics& metrics) override;
  void set_browser_metrics(const BrowserMetrics& metrics) override { browser_metrics_ = metrics; }
  void restyle_text() override;
  std::uint32_t set_theme(std::uint32_t theme) override;
  bool has_deck() const override { return false; }
  void restyle_deck(const Look&) override {}  // no deck in this window
  bool focus_state() const override { return viewer_->focus_state(); }
  std::size_t insert_dashboard(std::string title, const Look& look) override;
  void activate(std::size_t index) override;
  void select(std::size_t index) override;
  std::uint64_t cut_backlog() const override { return viewer_->cuts_in_flight(); }
  bool preview_pending() const override { return viewer_->preview_pending; }
  std::vector<std::optional<std::uint64_t>> dashboard_revisions() const override;

  // --- app_loop::RootViewer
  bool update(float dt, float scale, float logical_width, float logical_height) override;
  bool land_cuts() override;
  std::shared_ptr<const dashboard_scene::Scene> record(ui_shell::WindowId window, std::uint32_t width_px,
                                                       std::uint32_t height_px, float scale) override;
  bool content_owed() override;
  bool dashboard_open() const override { return viewer_->focus_state(); }
  std::size_t dashboards() const override { return viewer_->dashboards.size(); }

  // Adds a landed dashboard; opens it flat when asked and nothing is open.
  std::size_t add_entry(dashboard::DashboardEntry entry, bool open_flat);
  // Preview cuts handed to the pool since the boot.
  std::uint64_t cuts_submitted() const { return cuts_submitted_; }

 private:
  void submit_cuts();

  std::unique_ptr<dashboard::Viewer> viewer_;
  text_engine::FontSystem& fonts_;
  docking::PanelFactory panels_;
  std::shared_ptr<Look> look_;
  std::optional<ui_shell::WorkerPool> cut_pool_;
  BrowserMetrics browser_metrics_{};
  docking::PanelCtx ctx_;
  std::uint64_t cuts_submitted_ = 0;
};

// Hands one input event of the window to its viewer: pointer motion,
// presses and releases of the primary button (the secondary opens the
// context menu), wheel turns (Ctrl without Alt zooms), leaving and keys.
// True when the window must be drawn again.
bool route_viewer_input(RootDashboards& dashboards, const ui_shell::ShellInputEvent& event, std::uint32_t modifiers,
                        float scale);

// The first root window's dashboards, if its viewer is built.
RootDashboards* main_dashboards(ui_shell::App& app);

// The dashboard host step: the host's answers are taken and every landed
// dashboard joins the main viewer (satellite places too, until windows of
// their own exist); true when the viewer gained one.
bool host_step(document_host::PersistHost& host, RootDashboards& main);

}  // namespace tavrin_client
