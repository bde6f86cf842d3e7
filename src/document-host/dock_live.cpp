/*
 * Translates docking content into the plain trees and tab lists that the live view and reconcile
 * read. The leaves of the layout tree carry the panel ids by which tabs and screen panes are then
 * looked up. Each lookup asks the content afresh, and an id it does not know gives an empty
 * result.
 */
#include "document-host/dock_live.hpp"

#include "docking/tree.hpp"

namespace document_host {

namespace {

LayoutNode convert(const docking::DockNode& n) {
  LayoutNode out;
  // A split lacking a child becomes a leaf, so a node marked `split` has both children.
  if (n.is_split() && n.a && n.b) {
    out.split = true;
    out.axis = n.axis == docking::Axis::H ? dashboard_persist::Axis::H : dashboard_persist::Axis::V;
    out.fraction = n.fraction;
    out.a = std::make_unique<LayoutNode>(convert(*n.a));
    out.b = std::make_unique<LayoutNode>(convert(*n.b));
  } else {
    out.pane = n.panel;
  }
  return out;
}

}  // namespace

std::optional<LayoutNode> DockLive::layout_tree() const {
  const docking::DockNode tree = content_->snapshot();
  if (tree.is_empty()) return std::nullopt;
  return convert(tree);
}

std::optional<std::pair<std::optional<std::size_t>, std::vector<PaneTab>>> DockLive::pane_tabs(
    std::uint64_t pane) const {
  docking::PanelContent* panel = content_->content_of_mut(pane);
  if (panel == nullptr) return std::nullopt;
  auto [front, snaps] = panel->snapshot();
  std::vector<PaneTab> tabs;
  tabs.reserve(snaps.size());
  for (auto& s : snaps) {
    tabs.push_back(PaneTab{std::move(s.title), std::move(s.type_id), std::move(s.instance_id), std::move(s.config),
                           std::move(s.personal)});
  }
  return std::make_pair(front, std::move(tabs));
}

ScreenPane* DockScreen::pane(std::uint64_t id) {
  docking::PanelContent* panel = content_->content_of_mut(id);
  if (panel == nullptr) {
    // Drops the wrapper of a vanished panel, whose pointer would dangle.
    panes_.erase(id);
    return nullptr;
  }
  // The wrapper is replaced on each call, since the panel behind an id may have changed. Map nodes
  // stay put, so pointers returned for other ids remain valid.
  auto it = panes_.insert_or_assign(id, Pane(panel, &probe_)).first;
  return &it->second;
}

void DockScreen::Pane::visit_data_tabs(const std::function<void(DataTab&)>& visit) {
  if (!*probe_) return;
  panel_->for_each_component(
      [&](std::string_view instance_id, std::any component) { (*probe_)(instance_id, std::move(component), visit); });
}

}  // namespace document_host
