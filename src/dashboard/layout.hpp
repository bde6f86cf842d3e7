#pragma once
// The restore of a stored dashboard into its docking pane.
//
// `DashboardLayout::restore` turns a definition document into a tree of tab
// boxes whose tabs host components made by the component registry, installs
// it through the pane's restore door, then puts back the user's own state
// (divider fractions, the selected tab of each panel, each component's
// personal half) and offers the personal halves another client stored with
// the version. It answers the config halves the live components report.
//
// Frame thread only, inside the document host's handling of an open or a
// version restore. It never fails as a whole: a content that refuses the
// door opens empty and a config half that is not JSON counts as absent,
// each with one "[restore]" line on standard error.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <map>
#include <memory>
#include <string>

#include "dashboard-persist/doc.hpp"
#include "dashboard-persist/view_state.hpp"
#include "docking/dashboard_content.hpp"
#include "json/value.hpp"
#include "tabpane/tab_box.hpp"
#include "ui-core/registry.hpp"

namespace dashboard {

// One open dashboard in the viewer's list.
struct DashboardEntry {
  std::string name;
  std::unique_ptr<docking::DashboardContent> content;
  std::uint64_t id = 0;  // from a process-wide counter
  bool dirty = false;    // set by every restore
  bool animating = false;  // the content reported an animation on the last frame

  static DashboardEntry make(std::string name, std::unique_ptr<docking::DashboardContent> content);
};

using ConfigHalves = std::map<std::string, json::Value>;

// A document's panel node as a tab box holding its tabs, or a split of two
// such subtrees. A tab's config half is its "config" entry written as
// compact JSON; a kind the registry does not know becomes its placeholder.
docking::DockSpec build_dock_spec(const dashboard_persist::Node& node, const ConfigHalves& config,
                                  const ui_core::ComponentRegistry& registry,
                                  const std::shared_ptr<const tabpane::TabBoxTemplate>& kit,
                                  const tabpane::PanelCtx& ctx);

// What a new tab shows: a component kind of the registry, the instance id
// the caller minted for it, its tab title and its config half.
struct PanelTabSpec {
  std::string type_id;
  std::string instance_id;
  std::string title;
  ui_core::SharedText config;
};

// Hands a new tab its configuration: its instance id, the caller's two
// values, the frame's context and the `PanelTabSpec` it was made from.
using ConfigureTab = std::function<void(ui_core::TabContent& tab, std::string_view instance_id, std::uint64_t a,
                                        std::uint64_t b, const tabpane::PanelCtx& ctx, const PanelTabSpec& spec)>;

// Opens a new tab for `spec` in the dashboard's layout: in its last panel
// when `prefer_existing` is set, else alone in a new panel (an empty tab
// box of `kit`, shaped with `ctx`) beside the last one, or as the root of an
// empty layout. The new tab's instance id, or none when `ctx` has no font
// system, the component's kind refused to make it, the layout refused the
// panel or the last panel is no tab box (nothing changes then); the entry
// is marked dirty when a tab was added.
std::optional<std::string> open_panel_tab(DashboardEntry& entry, const PanelTabSpec& spec,
                                          const ui_core::ComponentRegistry& registry,
                                          const std::shared_ptr<const tabpane::TabBoxTemplate>& kit,
                                          const tabpane::PanelCtx& ctx, std::uint64_t a, std::uint64_t b,
                                          bool prefer_existing, const ConfigureTab& configure);

class DashboardLayout {
 public:
  // `ctx` carries the look (theme and size) and the font system every new
  // tab box and component is made with.
  static ConfigHalves restore(DashboardEntry& entry, const dashboard_persist::DefinitionDoc* doc,
                              const dashboard_persist::DashboardViewState& view, const ConfigHalves& foreign,
                              const ui_core::ComponentRegistry& registry,
                              const std::shared_ptr<const tabpane::TabBoxTemplate>& kit,
                              const tabpane::PanelCtx& ctx);
};

}  // namespace dashboard
