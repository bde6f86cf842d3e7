#pragma once
// Reconciliation: folds a dashboard's live docking layout back into its
// stored definition (shared changes: panels, splits, tabs, config halves)
// and into the user's overlay (personal changes: divider fractions, front
// tabs, personal halves).
//
// Frame thread only; no state between calls. Every store is guarded by a
// comparison, so an unchanged layout writes nothing and answers (false,
// false). Entries of `fractions`, `selected`, `component` and `config` are
// only inserted or replaced, never removed.
//
// Callers pass only dashboards whose layout has been restored: a placeholder
// still waiting for its document shows an empty layout, and reconciling it
// would remove the stored root. A non-finite live fraction is never stored
// (it would keep the overlay dirty for ever, since NaN differs from itself)
// and never enters a definition (a rebuilt split takes 0.5 instead).
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "dashboard-persist/doc.hpp"
#include "dashboard-persist/view_state.hpp"
#include "json/value.hpp"

namespace dashboard_persist {

struct LiveTab {
  std::string title;
  std::optional<std::string> type_id;
  std::optional<std::string> instance_id;
  std::optional<json::Value> config;  // the component's shared half
  SharedText personal;                // its personal half, shared with the component; may be null
};

struct LiveNode {
  struct Split {
    std::unique_ptr<LiveNode> a;
    std::unique_ptr<LiveNode> b;
    float fraction = 0.5f;
    Axis axis = Axis::H;
  };
  struct Panel {
    std::optional<std::size_t> selected;  // index of the front tab in `tabs`
    std::vector<LiveTab> tabs;
  };
  std::variant<Split, Panel> content;

  static LiveNode split(Axis axis, float fraction, LiveNode a, LiveNode b);
  static LiveNode panel(std::vector<LiveTab> tabs, std::optional<std::size_t> selected = std::nullopt);
  const Split* if_split() const { return std::get_if<Split>(&content); }
  const Panel* if_panel() const { return std::get_if<Panel>(&content); }
};

// A dashboard on screen without a stored document, kept up to date by
// reconciliation until the user saves it.
struct ScratchEntry {
  DefinitionDoc doc;
  DashboardViewState view;
};

// What a create request stores: the definition and its components'
// personal halves.
struct CreatePayload {
  DefinitionDoc doc;
  std::map<std::string, SharedText> personal;
};

// The scratch layout as it looks on screen: the user's divider fractions
// folded into the definition, with the personal halves beside it.
CreatePayload create_payload_of_scratch(const ScratchEntry& scratch);

namespace reconcile {

struct Flags {
  bool definition = false;
  bool personal = false;
  friend bool operator==(const Flags&, const Flags&) = default;
};

using TabIndex = std::unordered_map<std::string, TabDef>;

Flags reconcile(const LiveNode* live, DefinitionDoc& doc, DashboardViewState& view);

bool same_shape(const LiveNode& live, const Node& node);
Node build_node(const LiveNode& live, const Node* old, const TabIndex& index);
TabIndex index_tabs(const Node& old);
std::optional<TabDef> tab_def(const LiveTab& tab, const TabIndex& index);
// `path` is a scratch buffer: it holds the node's pane path on entry and on return.
bool gather_personal(const LiveNode& live, const Node& node, DashboardViewState& view, std::string& path);
bool sync_configs(const LiveNode& live, std::map<std::string, json::Value>& config);

}  // namespace reconcile

}  // namespace dashboard_persist
