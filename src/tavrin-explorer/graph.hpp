#pragma once
// The asset graph derivation and its helpers: node ids of listed assets, the
// tool catalogue reader, the payload reference scanners and `derive_graph`,
// which turns the listing, the catalogue and the writable set into the
// explorer's `Graph`.
//
// Pure functions of their arguments: no I/O, no logging, no error results
// beyond the catalogue's two texts. They run inside the explorer machine's
// pump on the "ctl" pool. Server JSON is read leniently (a member of the
// wrong type counts as absent) and never walked deeper than `kMaxDepth`;
// the machine feeds the derivation only payloads that
// `payload_member_problem` passes, so leniency never hides a misread.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "explorer-core/config.hpp"
#include "explorer-core/graph.hpp"
#include "json/value.hpp"

namespace tavrin_explorer {

using explorer_core::AssetEdge;
using explorer_core::AssetNode;
using explorer_core::EdgeKindId;
using explorer_core::Graph;
using explorer_core::KindId;

// Nested tool parameters and record-spec shapes are followed this deep;
// deeper levels are left out.
inline constexpr int kMaxDepth = 64;

// ---- tool catalogue ------------------------------------------------------------

struct ToolProperty {
  std::string name;
  std::string type_text;  // "string", "string[]", "string (date-time)", " (uuid)"
  std::string description;
  std::vector<std::string> enum_values;
  std::vector<ToolProperty> properties;
  bool required = false;
  friend bool operator==(const ToolProperty&, const ToolProperty&) = default;
};

struct ToolRow {
  std::string group;
  std::string name;  // never empty
  std::string description;
  std::vector<std::string> requiredGrantTypes;  // ascending by bytes
  std::vector<ToolProperty> properties;
  friend bool operator==(const ToolRow&, const ToolRow&) = default;
};

// What the inspector shows for a tool node.
struct ToolDetails {
  std::string description;
  std::vector<std::pair<std::string, std::string>> facts;  // ("Group", ...), then ("Requires", ...)
  std::vector<ToolProperty> parameters;
  friend bool operator==(const ToolDetails&, const ToolDetails&) = default;
};

struct ToolCatalogue {
  std::vector<ToolRow> rows;          // body order
  std::vector<std::string> warnings;  // one per dropped row, body order
};

// "mcp catalogue body is not JSON" or "mcp catalogue body has no tools
// array"; rows without a non-empty "name" are dropped with a warning.
std::expected<ToolCatalogue, std::string> parse_tool_catalogue(std::string_view body);
// Nothing for a value without a string "name". `depth` counts nesting;
// nested parameters past `kMaxDepth` are left out.
std::optional<ToolProperty> parse_tool_property(const json::Value& v, int depth = 0);
ToolDetails tool_details(const ToolRow& row);
// Row by row, every field; the caller compares the lengths first.
bool catalogues_equal(const std::vector<ToolRow>& a, const std::vector<ToolRow>& b);

// ---- reference scanners --------------------------------------------------------

// Knowledge paths ("system/", "Library/", "Users/" ...) that the text tells
// an agent to load: each must follow a "loadskill" (any ASCII case) by at
// most 200 bytes. First appearance order, no duplicates.
std::vector<std::string> scan_text_references(std::string_view text);
// Appends the "ref" and "asset:" "$ref" names of a record-spec shape, first
// appearance order, no duplicates.
void collect_shape_refs(const json::Value& shape, std::vector<std::string>& out);

// ---- derivation ----------------------------------------------------------------

// The node id of a listed asset: ROLE and SKILL by bare name, other library
// types under their prefix; none for any other type.
std::optional<std::string> node_id(std::string_view type, std::string_view name);
// "System/Tools", plus "/" and the name up to its last "/" when it has one.
std::string tool_folder(std::string_view tool_name);
std::string node_title(std::string_view type, std::string_view name);
// The folder label is the kind's navigator word ("Agents", "Roles", ...).
std::string node_folder(std::string_view type, std::string_view name, std::string_view label);

// A payload the machine holds for an asset; `value` points into the
// machine's store (or a test's fixture) and lives as long as it does.
struct ListedPayload {
  std::uint32_t version = 0;
  const json::Value* value = nullptr;
};

// One listed asset as the machine hands it over.
struct ListedAsset {
  std::int64_t id = 0;
  std::string type;
  std::string name;
  std::string description;
  struct Version {
    std::int64_t id = 0;
    std::uint32_t version = 0;
  };
  std::vector<Version> versions;  // ascending; the last is the head
  std::optional<ListedPayload> payload;
  // The payload when it belongs to the head version.
  const json::Value* current_payload() const;
};

// The triples already emitted, by hash: positions in the edge list, so no
// text is copied to remember an edge.
using EdgeSet = std::unordered_multimap<std::uint64_t, std::uint32_t>;
// Appends the edge unless (from, to, kind) was emitted before.
void add_edge(std::vector<AssetEdge>& edges, EdgeSet& seen, std::string_view from, std::string_view to,
              EdgeKindId kind);

// Why a payload fetched for the graph cannot stand for its asset's edges:
// a member the derivation reads for an asset of `type` is there (and not
// null) in another shape than it reads -- a list of texts holding something
// else, an id that is no integer, an object that is not one -- or the
// payload is no object. The derivation would take such a member as absent
// and quietly drop its edges (a retyped "tools" would even read as every
// tool granted), so the machine takes the payload as a failed fetch
// instead. Nothing when every member the derivation reads reads. The text
// names the member and the shape found, never a value.
std::optional<std::string> payload_member_problem(std::string_view type, const json::Value& payload);

// The text key of the savable kinds ("text", "content"); none for the rest
// (the structured kinds: the service takes no text edit of them).
std::optional<std::string_view> text_key(std::string_view type);

// Nodes: assets (SPECIALIST before AGENT, ROLE before SKILL win a shared
// id), catalogued tools, granted tools; edges from every current payload.
// The node's `summary` is its subtitle, `owner` its scope ("SYSTEM" for
// agents), `editable` whether the id is in `writable` and its kind is one
// a save takes (`text_key`): the editor is never offered on an asset whose
// commit could only be refused.
Graph derive_graph(const std::vector<ListedAsset>& assets, const std::vector<ToolRow>& catalogue,
                   const std::unordered_set<std::int64_t>& writable);

}  // namespace tavrin_explorer
