#pragma once
// Explorer list builders: the rows of the asset kinds, the tables the Define
// section prepares from the asset listing (on a worker job), and the asset
// viewer's version choices. Each
// makes new owned records in the order given and changes nothing it reads.
//
// The listing comes from the service: a node whose id is missing from the
// listing's id index, or an edge position outside the interned table, is
// dropped with a logged reason, never a stop of the worker.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "explorer-core/config.hpp"
#include "explorer-core/graph.hpp"
#include "text-engine/font_system.hpp"
#include "ui-core/label.hpp"

namespace tavrin_client {

// ---- Asset kinds ---------------------------------------------------------------

struct KindRow {
  std::string key, label, icon;
  friend bool operator==(const KindRow&, const KindRow&) = default;
};
// Key and label copied; the kind's icon or "cube".
std::vector<KindRow> asset_kind_rows(std::span<const explorer_core::KindSpec> kinds);
// The small category number of a kind key: 0 for AGENT, SPECIALIST,
// SESSION_CONFIGURATION, TOOL and DATA_SCHEMA, 1 for ROLE, SKILL and
// PROMPT, 3 for TEMPLATE, 4 for RECORD_SPEC; 0 for any other key.
std::uint8_t kind_category(std::string_view key);
std::vector<std::uint8_t> kind_categories(std::span<const explorer_core::KindSpec> kinds);

// ---- Define section preparation -------------------------------------------------

struct ListingNode {
  std::string id;
  std::string title, summary, folder;
  std::optional<std::string> tag, owner;
  std::uint64_t kind = 0;  // a position in the kind table
  std::uint64_t extra = 0; // filled by the graph build
};
struct ListingEdge {
  std::uint64_t value = 0;
  std::uint32_t from = 0, to = 0;  // positions in `interned`
};
struct AssetListing {
  std::vector<ListingNode> nodes;
  std::vector<ListingEdge> edges;
  std::vector<std::string> interned;
  std::unordered_map<std::string, std::uint32_t> id_index;
};

struct NodeInfo {
  std::string title;       // the node's first text after the id
  std::string kind_label;  // empty for a kind index past the table
  std::uint8_t category = 0;
  friend bool operator==(const NodeInfo&, const NodeInfo&) = default;
};
struct EdgeTriple {
  std::string from, to;
  std::uint64_t value = 0;
  friend bool operator==(const EdgeTriple&, const EdgeTriple&) = default;
};
struct DefinePrepared {
  std::unordered_map<std::string, std::uint64_t> kind_index;
  std::unordered_map<std::string, NodeInfo> info;
  std::vector<ListingNode> node_copies;  // with `extra` 0; only when a graph is derived
  std::vector<EdgeTriple> edges;
  std::vector<std::string> dropped;  // the logged reasons
};
// `check_index`: the Define section's preparation requires every node's id
// in the id index; the asset slot's own table skips that check.
DefinePrepared prepare_define(const AssetListing& listing, std::span<const explorer_core::KindSpec> kinds,
                              bool derive_graph, bool check_index = true);

// ---- Version choices ---------------------------------------------------------------

struct VersionChoice {
  std::string label;
  std::uint64_t version = 0;
  friend bool operator==(const VersionChoice&, const VersionChoice&) = default;
};
struct AssetVersion {
  std::uint64_t version = 0;
  std::int64_t created_ms = 0;
};
// "v{n} · {d} {Mon} {yy}" in UTC.
std::vector<VersionChoice> version_choices(std::span<const AssetVersion> versions);

}  // namespace tavrin_client
