/*
 * Answers queries about a viewer's dashboards by reading the borrowed viewer on each call, with no
 * cache in between. A dashboard id is first resolved to its entry; the entry's content then
 * supplies either a snapshot of the split tree, flattened into leaves with paths, or the panel
 * behind one leaf id. Leaf ids from the flattened list are the ones the panel lookup expects.
 */
#include "control-host/viewer/viewer_control.hpp"

#include "docking/tree.hpp"

namespace control_host {

namespace {

// Depth first, `a` before `b`: the step letter appended on the way down and
// removed on the way back.
void walk(const docking::DockNode& n, std::string& path, std::vector<ViewerLeaf>& out) {
  if (n.is_leaf()) {
    out.push_back(ViewerLeaf{n.panel, path});
    return;
  }
  if (!n.is_split()) return;
  if (n.a) {
    path.push_back('a');
    walk(*n.a, path, out);
    path.pop_back();
  }
  if (n.b) {
    path.push_back('b');
    walk(*n.b, path, out);
    path.pop_back();
  }
}

}  // namespace

// The pointer refers into the viewer's own list, so use it at once and don't keep it across
// changes to that list.
dashboard::DashboardEntry* ViewerControl::entry(std::uint64_t id) const {
  for (auto& e : v_->dashboards) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

std::vector<ViewerDashboard> ViewerControl::dashboards() const {
  std::vector<ViewerDashboard> out;
  out.reserve(v_->dashboards.size());
  for (const auto& e : v_->dashboards) out.push_back(ViewerDashboard{e.id, e.name});
  return out;
}

std::optional<std::uint64_t> ViewerControl::selected_id() const {
  // The selection is an index, not an id; with two dashboards, a stale index of 2 reads as no
  // selection.
  if (!v_->selected || *v_->selected >= v_->dashboards.size()) return std::nullopt;
  return v_->dashboards[*v_->selected].id;
}

std::optional<std::vector<ViewerLeaf>> ViewerControl::leaves(std::uint64_t dashboard) const {
  dashboard::DashboardEntry* e = entry(dashboard);
  if (e == nullptr || !e->content) return std::nullopt;
  const docking::DockNode root = e->content->snapshot();
  // An empty tree answers like an unknown dashboard, with no value instead of an empty list.
  if (root.is_empty()) return std::nullopt;
  std::vector<ViewerLeaf> out;
  std::string path;
  walk(root, path, out);
  return out;
}

std::optional<ViewerPanel> ViewerControl::panel_at(std::uint64_t dashboard, std::uint64_t leaf) const {
  dashboard::DashboardEntry* e = entry(dashboard);
  if (e == nullptr || !e->content) return std::nullopt;
  docking::PanelContent* panel = e->content->content_of_mut(leaf);
  if (panel == nullptr) return std::nullopt;
  auto [active, tabs] = panel->snapshot();
  ViewerPanel out;
  out.active = active;
  for (auto& t : tabs) out.tabs.push_back(ViewerTab{std::move(t.title), std::move(t.type_id), std::move(t.instance_id)});
  return out;
}

}  // namespace control_host
