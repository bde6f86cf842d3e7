/*
 * Makes tabs from stored configurations and wraps that step in a component factory bound to one
 * kind; the closure shares ownership of the factory record, keeping it alive.
 */
#include "dataview-tab/factory.hpp"

namespace dataview_tab {

std::unique_ptr<DvTab> DataViewFactory::make(std::string kind, std::string instance_id,
                                             const ui_core::SharedText& config) const {
  // A null config is read as an empty object. `fonts` must be set before this call.
  auto tab = DvTab::from_config({std::move(kind), std::move(instance_id)}, *fonts, config ? *config : "{}");
  tab->look = look;
  tab->feed_catalogue = catalogue;
  // Comes last because `attach_pool` requests a build at once, when the look and catalogue must be
  // in place.
  if (pool) tab->attach_pool(*pool);
  return tab;
}

std::shared_ptr<const ui_core::ComponentFactory> component_factory(std::shared_ptr<const DataViewFactory> factory,
                                                                   std::string kind) {
  return std::make_shared<const ui_core::ComponentFactory>(
      [factory = std::move(factory), kind = std::move(kind)](
          ui_core::TabEnv*, const ui_core::TabMetrics&, std::string_view instance_id,
          ui_core::SharedText config) -> std::unique_ptr<ui_core::TabContent> {
        return factory->make(kind, std::string(instance_id), config);
      });
}

}  // namespace dataview_tab
