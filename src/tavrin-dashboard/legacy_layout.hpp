#pragma once
// The legacy layout: dashboards written by the older client are stored with
// a payload in an older shape (a tree of "hsplit"/"vsplit"/"tabs"/"card"/
// "component" nodes plus a "componentProperties" side table). `from_legacy`
// reads one into a current `DefinitionDoc` (a data view's properties split
// into the shared config half and the personal half); `to_legacy` writes a
// document back in that shape so the older client can still open it.
//
// Pure functions over in-memory values; any thread. Warnings go to the log
// (target `tavrin_dashboard::legacy_layout`) and never stop a conversion; an
// error always does and returns nothing of the partial tree. The tree walk
// keeps its own stack and is depth-capped (a deeper tree is Malformed), so no
// input can exhaust the call stack; a divider is clamped into [0, 1] after narrowing (else 0.5).
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dashboard-persist/doc.hpp"
#include "json/value.hpp"

namespace tavrin_dashboard::legacy_layout {

// Deepest node path the reader follows (each split, card or tab entry is one
// level); deeper trees are refused as Malformed.
inline constexpr std::size_t kMaxDepth = 64;

struct LegacyLayoutError {
  enum class Kind : std::uint8_t { Malformed, Unsupported };
  Kind kind = Kind::Malformed;
  std::string message;
  friend bool operator==(const LegacyLayoutError&, const LegacyLayoutError&) = default;
};

struct Converted {
  dashboard_persist::DefinitionDoc doc;
  std::map<std::string, json::Value> foreign_personal;  // personal halves by instance id
};

std::expected<Converted, LegacyLayoutError> from_legacy(const json::Value& layout);
json::Value to_legacy(const dashboard_persist::DefinitionDoc& doc, std::string_view name);

// "Data View" <-> "dataview.v1"; every other id is the same on both sides.
std::string legacy_to_v1_type(std::string_view type_id);
std::string v1_to_legacy_type(std::string_view type_id);

// properties[instance]["dataViewSpec"]["name"] when that is a string, else
// the legacy type id.
std::string default_title(std::string_view legacy_type, std::string_view instance_id, const json::Value& properties);

// Every tab's instance id to its type id, depth first (a later tab wins).
std::map<std::string, std::string> tab_types(const dashboard_persist::Node& root);

// The tab entries of a tab group: {"name": title, "child": component}, in
// order. (The reader reads a tab's content from "child", so this is the
// member the writer uses.)
json::Value named_children(const std::vector<dashboard_persist::TabDef>& tabs);

// Extra fields over the whole tree: each node's and each tab's.
std::size_t count_extra_fields(const dashboard_persist::Node& root);

}  // namespace tavrin_dashboard::legacy_layout
