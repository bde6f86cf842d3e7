#pragma once
// How a host makes data view tabs: the factory record behind the component
// kinds "dataview.v1" and "table.v1", and the component factory of a kind.
//
// Frame thread only. The font system, the look cell and the pool are the
// host's; the tabs keep references to them.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dataview-tab/dvtab.hpp"
#include "ui-core/registry.hpp"

namespace dataview_tab {

struct DataViewFactory {
  text_engine::FontSystem* fonts = nullptr;
  std::shared_ptr<LookCell> look = std::make_shared<LookCell>();
  std::shared_ptr<const dataview::FeedCatalogue> catalogue = std::make_shared<dataview::FeedCatalogue>();
  std::optional<ui_shell::WorkerPool> pool;

  // A tab of `kind` from its stored configuration (none: a tab with no
  // source), given the factory's look, catalogue and pool.
  std::unique_ptr<DvTab> make(std::string kind, std::string instance_id, const ui_core::SharedText& config) const;
};

// The component factory of `kind` ("dataview.v1" or "table.v1"): each tab it
// makes is the factory record's, told which kind it is. The host registers it
// under the kind.
std::shared_ptr<const ui_core::ComponentFactory> component_factory(std::shared_ptr<const DataViewFactory> factory,
                                                                   std::string kind);

}  // namespace dataview_tab
