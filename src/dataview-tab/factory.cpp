#include "dataview-tab/factory.hpp"

namespace dataview_tab {

std::unique_ptr<DvTab> DataViewFactory::make(std::string kind, std::string instance_id,
                                             const ui_core::SharedText& config) const {
  auto tab = DvTab::from_config({std::move(kind), std::move(instance_id)}, *fonts, config ? *config : "{}");
  tab->look = look;
  tab->feed_catalogue = catalogue;
  if (pool) tab->attach_pool(*pool);
  return tab;
}

void register_kinds(ui_core::ComponentRegistry& registry, std::shared_ptr<const DataViewFactory> factory) {
  for (const char* kind : {"dataview.v1", "table.v1"}) {
    ui_core::ComponentKind k;
    k.type_id = kind;
    k.title = kind;
    k.factory = std::make_shared<const ui_core::ComponentFactory>(
        [factory, kind](ui_core::TabEnv*, const ui_core::TabMetrics&, std::string_view instance_id,
                        ui_core::SharedText config) -> std::unique_ptr<ui_core::TabContent> {
          return factory->make(kind, std::string(instance_id), config);
        });
    registry.register_kind(std::move(k));
  }
}

}  // namespace dataview_tab
