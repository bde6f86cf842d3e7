#pragma once
// Dashboard addressing for remote control: the read-only queries that turn
// the live viewers into control records (the open dashboards of every root
// window, a dashboard reference resolved to a position, the panes of one
// dashboard) over a narrow port of each viewer.
//
// Frame thread only; the queries never change a viewer (the changes are the
// control host's).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document-host/records.hpp"

namespace control_host {

using document_host::Address;
using document_host::ComponentInfo;
using document_host::ControlError;
using document_host::ControlEvent;
using document_host::DashboardDescription;
using document_host::DashboardDocId;
using document_host::DashboardInfo;
using document_host::DashboardRef;
using document_host::PaneInfo;
using document_host::PanePath;
using document_host::RequestId;

struct ViewerDashboard {
  std::uint64_t id = 0;  // the viewer's content id
  std::string title;
};

// A leaf of a dashboard's split tree with its path (depth first, `a`
// before `b`).
struct ViewerLeaf {
  std::uint64_t leaf = 0;
  std::string path;
};

struct ViewerTab {
  std::string title;
  std::optional<std::string> type_id;
  std::optional<std::string> instance_id;
};

struct ViewerPanel {
  std::vector<ViewerTab> tabs;
  std::optional<std::size_t> active;
};

// What the control host reads of, and does to, one root window's viewer.
class ViewerPort {
 public:
  virtual ~ViewerPort() = default;
  virtual std::vector<ViewerDashboard> dashboards() const = 0;
  // The selected dashboard's content id, when there is a selection.
  virtual std::optional<std::uint64_t> selected_id() const = 0;
  // The selected dashboard is open flat (not among the cards).
  virtual bool open_flat() const = 0;
  // The leaves of the dashboard's split root; none without a root.
  virtual std::optional<std::vector<ViewerLeaf>> leaves(std::uint64_t dashboard) const = 0;
  // The panel docked at a leaf; none without one.
  virtual std::optional<ViewerPanel> panel_at(std::uint64_t dashboard, std::uint64_t leaf) const = 0;
  // The first dashboard whose content reports a lit pane, with that leaf.
  virtual std::optional<std::pair<std::uint64_t, std::uint64_t>> focused_dashboard() const = 0;

  virtual void clear_focus() = 0;
  virtual void select_by_id(std::uint64_t id) = 0;
  virtual void focus_leaf(std::uint64_t dashboard, std::uint64_t leaf) = 0;
  // Lights the pane `step` places from the lit one; false when none could be.
  virtual bool focus_pane(std::int32_t step) = 0;
  virtual void set_path_overlay(bool on) = 0;
};

// Built fresh for every pump.
struct ControlContext {
  ViewerPort* main = nullptr;
  std::vector<ViewerPort*> others;
  // Content id -> stored document id, for the documents the host holds.
  std::unordered_map<std::uint64_t, std::string> doc_ids;
  // The store listing's ids, then the held documents' ids it lacks.
  std::vector<std::string> known_ids;

  ViewerPort* window(std::size_t w) const { return w == 0 ? main : others.at(w - 1); }
  std::size_t window_count() const { return 1 + others.size(); }
};

struct OpenDashboard {
  std::optional<DashboardDocId> doc_id;
  std::size_t window = 0;
  std::size_t index = 0;
  std::string name;
  std::uint64_t id = 0;  // content id
};

struct Position {
  std::size_t window = 0;
  std::size_t index = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// The main viewer's selected position: only with a selection open flat.
std::optional<std::size_t> selected_position(const ControlContext& ctx);
std::vector<OpenDashboard> open_dashboards(const ControlContext& ctx);
std::expected<Position, ControlError> resolve_dashboard(const std::vector<OpenDashboard>& open, const DashboardRef& ref,
                                                        const std::vector<std::string>& known_ids);
std::vector<DashboardInfo> list_dashboards(const ControlContext& ctx);
std::vector<PaneInfo> describe_panes(const ControlContext& ctx, std::size_t window, std::size_t index);
std::optional<PaneInfo> pane_info(const ViewerPort& viewer, std::uint64_t dashboard, std::uint64_t leaf,
                                  const std::string& path);
DashboardDescription describe(const ControlContext& ctx, const std::vector<OpenDashboard>& open, Position at);
// `Doc` with the document id, else `Name` with the name.
DashboardRef reference_of(const OpenDashboard& d);

// One row per open dashboard for the dashboard calls slot.
struct DashboardViewRow {
  std::string reference;  // the document id, or the name without one
  std::string name;
  std::size_t window = 0;
  bool selected = false;
  friend bool operator==(const DashboardViewRow&, const DashboardViewRow&) = default;
};
std::vector<DashboardViewRow> open_dashboard_views(const ControlContext& ctx);

}  // namespace control_host
