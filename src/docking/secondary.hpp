#pragma once
// The docking pane's panel factory: `new_panel` is what a docking pane's
// factory makes, a fresh tab box holding one tab from the kit's new-tab
// factory. (A pane that drives its own tab row, the agent data pane's query
// tabs, keeps a `tabpane::QueryTabStrip`.) Frame thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "docking/pane.hpp"
#include "tabpane/header.hpp"
#include "tabpane/tab_box.hpp"

namespace docking {

// A tab box with one tab made by the kit's new-tab factory.
std::unique_ptr<PanelContent> new_panel(const std::shared_ptr<const tabpane::TabBoxTemplate>& kit, const PanelCtx& ctx);

// The docking pane's panel factory over `kit`.
PanelFactory panel_factory(std::shared_ptr<const tabpane::TabBoxTemplate> kit);

}  // namespace docking
