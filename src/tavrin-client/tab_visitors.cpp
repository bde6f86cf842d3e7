/*
 * Applies small operations to data view tabs, each a callable that receives one type-erased
 * content and returns early when as_dvtab finds no data view tab in it. visit_tabs supplies the
 * contents panel by panel, and bind_live_previews joins it with PoolVisitor to move previews on
 * and off the build pool. Results stay in the visitor or its counter, to be read after the walk.
 */
#include "tavrin-client/tab_visitors.hpp"

#include "dashboard/viewer.hpp"
#include "docking/dashboard_content.hpp"
#include "docking/panel_content.hpp"
#include "tabpane/tab_box.hpp"

namespace tavrin_client {

void PoolVisitor::operator()(const std::any& content) const {
  dataview_tab::DvTab* tab = dataview_tab::as_dvtab(content);
  if (tab == nullptr) return;
  if (attach) {
    tab->attach_pool(pool);
  } else {
    tab->detach_pool();
  }
}

// The walk is not stopped by a match, so every tab with this instance id would follow the feed.
void PromotionVisitor::operator()(const std::any& content) {
  dataview_tab::DvTab* tab = dataview_tab::as_dvtab(content);
  if (tab == nullptr || tab->instance_id != instance_id) return;
  // The feed becomes the whole source: no presentation of its own yet.
  tab->adapter.follow_feed(feed, dataview::Presentation{});
  tab->request_build();
  applied = true;
}

void ConfigureVisitor::operator()(const std::any& content) {
  if (configured) return;
  dataview_tab::DvTab* tab = dataview_tab::as_dvtab(content);
  if (tab == nullptr) return;
  tab->set_source(dataview_tab::TabSource::of(config));
  // Also serves as the guard that makes later calls return at once.
  configured = tab->instance_id;
}

void PendingWorkCounter::operator()(const std::any& content) const {
  const dataview_tab::DvTab* tab = dataview_tab::as_dvtab(content);
  if (tab == nullptr || counter == nullptr || !tab->pool || !tab->last_request) return;
  const std::uint64_t wanted = tab->adapter.live_updates;
  // With revision 7 wanted and 5 adopted, a last request for 6 counts as owed work, one for 7 does
  // not.
  if (wanted != tab->pane.adopted_serial && wanted != tab->last_request->model_serial) ++*counter;
}

std::size_t visit_tabs(docking::DashboardContent& dashboard, const std::function<void(const std::any&)>& visit) {
  std::size_t visited = 0;
  for (const docking::PanelId id : dashboard.panel_ids()) {
    docking::PanelContent* panel = dashboard.content_of_mut(id);
    if (panel == nullptr) continue;
    bool any = false;
    panel->for_each_component([&](std::string_view, std::any component) {
      any = true;
      visit(component);
    });
    // Counts panels, not tabs: a panel with three tabs adds one.
    if (any) ++visited;
  }
  return visited;
}

bool bind_live_previews(std::vector<dashboard::PreviewSlot>& previews, std::optional<std::uint64_t> live_key,
                        const std::optional<ui_shell::WorkerPool>& pool) {
  bool changed = false;
  for (dashboard::PreviewSlot& p : previews) {
    // A preview without content keeps its old live flag, so it is bound on a later call once it
    // has some.
    if (!p.payload || !p.payload->content) continue;
    const bool live = live_key && *live_key == p.dashboard_id;
    if (live == p.live) continue;
    const PoolVisitor bind{live, live ? pool : std::nullopt};
    visit_tabs(*p.payload->content, [&](const std::any& content) { bind(content); });
    p.dirty = true;
    p.live = live;
    changed = true;
  }
  return changed;
}

}  // namespace tavrin_client
