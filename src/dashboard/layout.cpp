#include "dashboard/layout.hpp"

#include <any>
#include <cstdio>

#include "base/debug.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"

namespace dashboard {

namespace {

std::atomic<std::uint64_t> g_next_entry_id{1};

// Outside text in a "[restore]" line: escaped, and capped so a huge name or
// message cannot flood the log.
constexpr std::size_t kLogCap = 200;

docking::Axis axis_of(dashboard_persist::Axis a) {
  return a == dashboard_persist::Axis::H ? docking::Axis::H : docking::Axis::V;
}

}  // namespace

DashboardEntry DashboardEntry::make(std::string name, std::unique_ptr<docking::DashboardContent> content) {
  return DashboardEntry{std::move(name), std::move(content), g_next_entry_id.fetch_add(1), false};
}

std::optional<std::string> open_panel_tab(DashboardEntry& entry, const PanelTabSpec& spec,
                                          const ui_core::ComponentRegistry& registry,
                                          const std::shared_ptr<const tabpane::TabBoxTemplate>& kit,
                                          const tabpane::PanelCtx& ctx, std::uint64_t a, std::uint64_t b,
                                          bool prefer_existing, const ConfigureTab& configure) {
  if (!entry.content || ctx.fonts == nullptr) return std::nullopt;
  docking::DashboardContent& layout = *entry.content;
  // 1-2. The panel: the last one, or a new one beside it (as the root of an
  // empty layout). A new panel is an empty tab box shaped with the caller's
  // context, never the layout's factory panel: that one comes with a blank
  // tab of its own and is shaped with the context the layout was last
  // painted with, which a dashboard never painted does not have.
  const std::vector<docking::PanelId> panels = layout.panel_ids();
  tabpane::TabBox* box = nullptr;
  std::unique_ptr<tabpane::TabBox> fresh;
  if (!panels.empty() && prefer_existing) {
    docking::PanelContent* panel = layout.content_of_mut(panels.back());
    if (panel == nullptr) return std::nullopt;
    std::any any = panel->as_any();
    auto** held = std::any_cast<tabpane::TabBox*>(&any);
    if (held == nullptr || *held == nullptr) return std::nullopt;
    box = *held;
  } else {
    if (!kit) return std::nullopt;
    fresh = tabpane::TabBox::make(0, kit, ctx);
    box = fresh.get();
  }
  // 3. The tab, made before a new panel joins the layout, so a refused
  // component leaves no empty panel behind.
  const ui_core::TabMetrics metrics = box->look(ctx);
  std::unique_ptr<ui_core::TabContent> component =
      registry.create(spec.type_id, spec.instance_id, spec.config, metrics, ctx.env, *ctx.fonts);
  if (!component) return std::nullopt;
  ui_core::TabContent* made = component.get();
  box->push_tab(tabpane::TabEntry::make(spec.title, std::move(component), metrics, *ctx.fonts), ctx);
  if (fresh) {
    const docking::AddResult added = panels.empty()
                                         ? layout.insert_content(std::move(fresh), 0, std::nullopt)
                                         : layout.insert_content(std::move(fresh), panels.back(), docking::Side::Right);
    if (!added.first) return std::nullopt;
  }
  // 4. Its configuration.
  if (configure) configure(*made, spec.instance_id, a, b, ctx, spec);
  // 5.
  entry.dirty = true;
  return spec.instance_id;
}

docking::DockSpec build_dock_spec(const dashboard_persist::Node& node, const ConfigHalves& config,
                                  const ui_core::ComponentRegistry& registry,
                                  const std::shared_ptr<const tabpane::TabBoxTemplate>& kit,
                                  const tabpane::PanelCtx& ctx) {
  if (const auto* split = node.if_split()) {
    docking::DockSpec a = build_dock_spec(*split->a, config, registry, kit, ctx);
    docking::DockSpec b = build_dock_spec(*split->b, config, registry, kit, ctx);
    return docking::DockSpec::split(axis_of(split->axis), split->fraction, std::move(a), std::move(b));
  }
  std::unique_ptr<tabpane::TabBox> box = tabpane::TabBox::make(0, kit, ctx);
  const ui_core::TabMetrics metrics = box->look(ctx);  // one call per panel
  for (const dashboard_persist::TabDef& tab : node.if_panel()->tabs) {
    ui_core::SharedText half;
    if (auto it = config.find(tab.instance_id); it != config.end()) {
      half = std::make_shared<const std::string>(json::to_text(it->second));
    }
    std::unique_ptr<ui_core::TabContent> component =
        registry.create(tab.type_id, tab.instance_id, std::move(half), metrics, ctx.env, *ctx.fonts);
    box->push_tab(tabpane::TabEntry::make(tab.title, std::move(component), metrics, *ctx.fonts), ctx);
  }
  return docking::DockSpec::leaf(std::move(box));
}

ConfigHalves DashboardLayout::restore(DashboardEntry& entry, const dashboard_persist::DefinitionDoc* doc,
                                      const dashboard_persist::DashboardViewState& view, const ConfigHalves& foreign,
                                      const ui_core::ComponentRegistry& registry,
                                      const std::shared_ptr<const tabpane::TabBoxTemplate>& kit,
                                      const tabpane::PanelCtx& ctx) {
  ConfigHalves result;
  docking::DashboardContent& pane = *entry.content;

  // 1. The tree with the user's fractions (paths that step out of a panel,
  // end on one or hold other letters are ignored).
  std::optional<dashboard_persist::Node> root;
  if (doc && doc->root) root = doc->with_fractions(view.fractions).root;

  // 2-4. Build the dock layout and pass it through the restore door.
  docking::DockSpec spec = root ? build_dock_spec(*root, doc->config, registry, kit, ctx) : docking::DockSpec::empty();
  const docking::RestoreOutcome outcome = pane.restore(std::move(spec));
  if (!outcome.accepted) {
    std::fprintf(stderr, "[restore] content refused the restore door -- '%s' opens empty (degrade, never panic)\n",
                 base::log_safe(entry.name, kLogCap).c_str());
    entry.dirty = true;
    return result;
  }
  const std::vector<docking::PanelId>& ids = outcome.ids;

  // 5. The config halves the live components report.
  for (const docking::PanelId id : ids) {
    docking::PanelContent* content = pane.content_of_mut(id);
    if (!content) continue;
    for (const tabpane::TabSnapshot& tab : content->snapshot().second) {
      if (!tab.instance_id || !tab.config) continue;
      auto value = json::parse(*tab.config);
      if (!value) {
        std::fprintf(stderr, "[restore] a component's config half is not JSON (%s) -- treated as absent (degrade, loudly)\n",
                     base::log_safe(value.error().display(), kLogCap).c_str());
        continue;
      }
      result.insert_or_assign(*tab.instance_id, std::move(*value));
    }
  }

  // 6. Selected tabs: the door's ids and the document's panels pair up by
  // position in tree order.
  if (root) {
    const std::vector<std::string> paths = root->panel_paths();
    for (std::size_t w = 0; w < std::min(ids.size(), paths.size()); ++w) {
      auto it = view.selected.find(paths[w]);
      if (it == view.selected.end()) continue;
      if (docking::PanelContent* content = pane.content_of_mut(ids[w])) content->select_instance(it->second, ctx);
    }
  }

  // 7. Personal halves: the first panel holding the instance takes it.
  for (const auto& [instance, text] : view.component) {
    if (!text) continue;
    for (const docking::PanelId id : ids) {
      docking::PanelContent* content = pane.content_of_mut(id);
      if (content && content->restore_personal(instance, *text).first) break;
    }
  }

  // 8. Halves another client stored, for instances without one of ours.
  for (const auto& [instance, value] : foreign) {
    if (view.component.contains(instance)) continue;
    const std::string text = json::to_text(value);
    for (const docking::PanelId id : ids) {
      docking::PanelContent* content = pane.content_of_mut(id);
      if (content && content->import_foreign_state(instance, text).first) break;
    }
  }

  entry.dirty = true;
  return result;
}

}  // namespace dashboard
