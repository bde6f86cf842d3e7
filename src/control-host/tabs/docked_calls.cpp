/*
 * Walks a docked dashboard's panels down to the data view tabs inside them, and hands a new view
 * over to the callback given at construction.
 */
#include "control-host/tabs/docked_calls.hpp"

#include <any>

#include "tabpane/tab_box.hpp"

namespace control_host::dvtab {

void DockedDashboard::visit_data_views(
    const std::function<bool(std::string_view, std::string_view, dataview_tab::DvTab&)>& visit) {
  for (docking::PanelId id : content_->panel_ids()) {
    docking::PanelContent* panel = content_->content_of_mut(id);
    if (panel == nullptr) continue;
    std::any any = panel->as_any();
    // The cast points into the local `any`, so that has to live as long as `box` is used; a panel
    // of another kind gives null.
    tabpane::TabBox** box = std::any_cast<tabpane::TabBox*>(&any);
    if (box == nullptr) continue;
    for (auto& item : (*box)->state.tabs.items) {
      ui_core::TabContent* content = item.value.content.get();
      if (content == nullptr) continue;
      dataview_tab::DvTab* tab = dataview_tab::as_dvtab(*content);
      if (tab == nullptr) continue;
      // A false from the visitor ends the whole walk, later panels included.
      if (!visit(tab->instance_id, item.value.caption.text, *tab)) return;
    }
  }
}

std::optional<std::string> DockedDashboard::add_data_view(std::string_view name, std::string_view config_json) {
  // Calling an empty std::function would throw.
  if (!add_) return std::nullopt;
  return add_(*content_, name, config_json);
}

}  // namespace control_host::dvtab
