#pragma once
// The live view description: a dashboard on screen described in the shape of
// its stored document (its split tree, and per pane the tabs with their
// parsed shared half and their personal half), for reconciliation and the
// close prompts.
//
// Frame thread only. Parsing is the costly step, so a component's parsed
// shared half is reused while the component reports the very same shared
// text object (identity, one pointer compare, never content), and a
// personal half is reported only when its object is new since the cache
// last saw it.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dashboard-persist/reconcile.hpp"
#include "document-host/content.hpp"
#include "json/value.hpp"
#include "ui-core/registry.hpp"

namespace document_host {

// Keyed by (dashboard key, component instance id).
struct ComponentCache {
  using Key = std::pair<std::uint64_t, std::string>;
  std::map<Key, std::pair<dashboard_persist::SharedText, json::Value>> parsed;
  std::map<Key, dashboard_persist::SharedText> personal;
  std::set<Key> seen;  // met during the current pass; pruning is reconcile's
};

namespace live_view {

dashboard_persist::LiveNode describe_tree(const LiveDashboard& content, const LayoutNode& node, std::uint64_t key,
                                          ComponentCache* cache);
std::vector<dashboard_persist::LiveTab> resolve_halves(std::vector<PaneTab> tabs, std::uint64_t key,
                                                       ComponentCache* cache);
// Depth first; true at the first typed tab whose kind accepts its config.
bool any_tab_accepted(const dashboard_persist::LiveNode& description, const ui_core::ComponentRegistry& registry);
// The same walk with a plain predicate (type id, compact config text or none).
bool any_tab_accepted(const dashboard_persist::LiveNode& description,
                      const std::function<bool(std::string_view, const std::string*)>& accepts);

}  // namespace live_view

namespace persist_host {
// One whole JSON value; an error prints the "not JSON" line and gives none.
std::optional<json::Value> parse_half(std::string_view half, std::string_view text);
}  // namespace persist_host

}  // namespace document_host
