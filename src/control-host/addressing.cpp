/*
 * Turns the state of the viewers into plain records and turns references back into positions.
 * open_dashboards() flattens the windows into one list, which resolve_dashboard() searches and
 * describe() uses to fill in the dashboard's own record. A position is a window number, 0 being
 * the main one, and an index into that viewer's current list, so it holds only until that list
 * changes. Selection is known for the main window alone, through selected_position().
 */
#include "control-host/addressing.hpp"

#include "document-host/log.hpp"
#include "table/filter.hpp"

namespace control_host {

std::optional<std::size_t> selected_position(const ControlContext& ctx) {
  if (ctx.main == nullptr || !ctx.main->open_flat()) return std::nullopt;
  const auto sel = ctx.main->selected_id();
  if (!sel) return std::nullopt;
  const auto list = ctx.main->dashboards();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].id == *sel) return i;
  }
  return std::nullopt;
}

std::vector<OpenDashboard> open_dashboards(const ControlContext& ctx) {
  std::vector<OpenDashboard> out;
  for (std::size_t w = 0; w < ctx.window_count(); ++w) {
    const ViewerPort* v = ctx.window(w);
    if (v == nullptr) continue;
    const auto list = v->dashboards();
    for (std::size_t i = 0; i < list.size(); ++i) {
      OpenDashboard d;
      // A dashboard whose content id has no entry keeps an empty doc_id and can then be referred
      // to by name only.
      if (auto it = ctx.doc_ids.find(list[i].id); it != ctx.doc_ids.end()) d.doc_id = DashboardDocId{it->second};
      d.window = w;
      d.index = i;
      d.name = list[i].title;
      d.id = list[i].id;
      out.push_back(std::move(d));
    }
  }
  return out;
}

// Names are compared in lower case and must match exactly one open dashboard. A document id takes
// the first match instead, so the same document open in two windows resolves to the lower window
// number.
std::expected<Position, ControlError> resolve_dashboard(const std::vector<OpenDashboard>& open, const DashboardRef& ref,
                                                        const std::vector<std::string>& known_ids) {
  if (const auto* n = std::get_if<DashboardRef::Name>(&ref.v)) {
    const std::string want = table::filter::to_lower(n->name);
    std::optional<Position> found;
    for (const OpenDashboard& d : open) {
      if (table::filter::to_lower(d.name) != want) continue;
      // The search goes on after the first hit just to find a second one: "Sales" and "sales" both
      // open refuse either spelling.
      if (found) return std::unexpected(ControlError::Ambiguous);
      found = Position{d.window, d.index};
    }
    if (!found) return std::unexpected(ControlError::NotFound);
    return *found;
  }
  const std::string& id = std::get<DashboardRef::Doc>(ref.v).id.text;
  for (const OpenDashboard& d : open) {
    if (d.doc_id && d.doc_id->text == id) return Position{d.window, d.index};
  }
  // An id that is known but open nowhere gets NotOpen, which tells the caller that the document
  // exists.
  for (const std::string& k : known_ids) {
    if (k == id) return std::unexpected(ControlError::NotOpen);
  }
  return std::unexpected(ControlError::NotFound);
}

std::vector<DashboardInfo> list_dashboards(const ControlContext& ctx) {
  const auto sel = selected_position(ctx);
  std::vector<DashboardInfo> out;
  for (const OpenDashboard& d : open_dashboards(ctx)) {
    // The window test is needed because `sel` counts within the main window, and index 2 of
    // another window would match it too. An empty `sel` equals no index.
    out.push_back(DashboardInfo{d.doc_id, d.name, d.window == 0 && sel == d.index});
  }
  return out;
}

std::optional<PaneInfo> pane_info(const ViewerPort& viewer, std::uint64_t dashboard, std::uint64_t leaf,
                                  const std::string& path) {
  auto parsed = PanePath::parse(path);
  if (!parsed) {
    document_host::eprint("[control] a leaf path refused PanePath::parse -- pane dropped from a description");
    return std::nullopt;
  }
  PaneInfo info{*parsed, {}};
  if (auto panel = viewer.panel_at(dashboard, leaf)) {
    for (std::size_t i = 0; i < panel->tabs.size(); ++i) {
      const ViewerTab& t = panel->tabs[i];
      // An empty `active` equals no index, so then no tab is marked active.
      info.components.push_back(ComponentInfo{t.title, t.type_id, t.instance_id, panel->active == i});
    }
  }
  return info;
}

// The window must have a viewer, as it does in positions from resolve_dashboard(), whose list
// skips null viewers. A stale index or a dashboard without a split root gives an empty list.
std::vector<PaneInfo> describe_panes(const ControlContext& ctx, std::size_t window, std::size_t index) {
  const ViewerPort* v = ctx.window(window);
  const auto list = v->dashboards();
  std::vector<PaneInfo> out;
  if (index >= list.size()) return out;
  const std::uint64_t id = list[index].id;
  const auto leaves = v->leaves(id);
  if (!leaves) return out;
  for (const ViewerLeaf& l : *leaves) {
    // A leaf whose path does not parse is left out, so the result can be shorter than the leaf
    // list.
    if (auto info = pane_info(*v, id, l.leaf, l.path)) out.push_back(std::move(*info));
  }
  return out;
}

DashboardDescription describe(const ControlContext& ctx, const std::vector<OpenDashboard>& open, Position at) {
  const auto sel = selected_position(ctx);
  DashboardDescription d;
  for (const OpenDashboard& o : open) {
    if (o.window == at.window && o.index == at.index) {
      d.dashboard = DashboardInfo{o.doc_id, o.name, at.window == 0 && sel == at.index};
      break;
    }
  }
  d.panes = describe_panes(ctx, at.window, at.index);
  return d;
}

DashboardRef reference_of(const OpenDashboard& d) {
  if (d.doc_id) return DashboardRef{DashboardRef::Doc{*d.doc_id}};
  return DashboardRef::name(d.name);
}

std::vector<DashboardViewRow> open_dashboard_views(const ControlContext& ctx) {
  const auto sel = selected_position(ctx);
  std::vector<DashboardViewRow> out;
  for (const OpenDashboard& d : open_dashboards(ctx)) {
    // Falls back to the name as reference_of() does, but as bare text that no longer tells which
    // of the two it is.
    out.push_back(DashboardViewRow{d.doc_id ? d.doc_id->text : d.name, d.name, d.window, d.window == 0 && sel == d.index});
  }
  return out;
}

}  // namespace control_host
