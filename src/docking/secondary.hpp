#pragma once
// Tab rows that a pane drives itself, and the docking pane's panel factory.
//
// Some panes own a tab box directly (the agent data pane's query tabs);
// these operations give them the row's behaviour with the front change
// (the content slide and the active shape's crossfade) that docked panels
// get through their panel interface. `new_panel` is what a docking pane's
// factory makes: a fresh tab box holding one tab from the kit's new-tab
// factory. Frame thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "docking/pane.hpp"
#include "tabpane/header.hpp"
#include "tabpane/tab_box.hpp"

namespace docking {

struct SecondaryTabs {
  // Appends the tab (it becomes active and may grow in), then the front change.
  static std::size_t push_tab(tabpane::TabBox& box, tabpane::TabEntry tab, const PanelCtx& ctx);
  // The box's press handling (a close button closes its tab), then the front
  // change; a blank header area answers none.
  static tabpane::HeaderHit press(tabpane::TabBox& box, float x, float y, const PanelCtx& ctx);
  // The x and width of the tab's strip rect.
  static std::optional<std::pair<float, float>> tab_span(tabpane::TabBox& box, std::uint64_t tab_id,
                                                         const PanelCtx& ctx);
  static std::optional<std::size_t> active_index(const tabpane::TabBox& box);
};

// A tab box with one tab made by the kit's new-tab factory.
std::unique_ptr<PanelContent> new_panel(const std::shared_ptr<const tabpane::TabBoxTemplate>& kit, const PanelCtx& ctx);

// The docking pane's panel factory over `kit`.
PanelFactory panel_factory(std::shared_ptr<const tabpane::TabBoxTemplate> kit);

}  // namespace docking
