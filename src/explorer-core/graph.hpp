#pragma once
// The asset graph: library entries (`AssetNode`) and the typed relations
// between them, every id interned to a 32-bit index so views refer to nodes
// by number.
//
// Built from two plain lists (the live listing or the built-in catalogue),
// usually on a worker; immutable afterwards and read on the frame thread.
// Edges may name ids no node carries ("dangling"): such ids are interned
// without a node and every consumer resolves an index before use.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "explorer-core/config.hpp"

namespace explorer_core {

// One library entry. An absent optional text differs from an empty one.
struct AssetNode {
  std::string id;
  std::string title;
  std::string summary;  // the line under the title
  std::string folder;   // navigator path, "/"-separated
  std::optional<std::string> tag;    // compared with a lint rule's exempt tag
  std::optional<std::string> owner;  // shown after the kind's display name
  KindId kind;
  bool editable = true;
  friend bool operator==(const AssetNode&, const AssetNode&) = default;
};

// One relation by id; `to` may name an id no node has.
struct AssetEdge {
  std::string from;
  std::string to;
  EdgeKindId kind;
  friend bool operator==(const AssetEdge&, const AssetEdge&) = default;
};

// A relation between interned indices.
struct GraphEdge {
  EdgeKindId kind;
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  friend bool operator==(const GraphEdge&, const GraphEdge&) = default;
};

// The position in `Graph::nodes` of the node holding an interned id; none
// when only edges name it.
using GraphSlot = std::optional<std::uint32_t>;

struct Neighbourhood {
  std::vector<std::uint32_t> nodes;  // the focus first, then discovery order
  std::vector<std::size_t> links;    // positions in `Graph::edges`, in order
};

// Copies every text; `editable` set.
AssetNode make_entry(std::string_view id, std::string_view title, std::string_view summary, KindId kind,
                     std::string_view folder, std::optional<std::string> tag, std::optional<std::string> owner);

// Hashes ids with keys drawn once per process, so outside ids cannot be
// chosen to collide.
struct IdHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const;
};

class Graph {
 public:
  std::vector<std::string> ids;
  std::vector<AssetNode> nodes;
  std::vector<GraphSlot> slots;
  std::vector<GraphEdge> edges;

  // The first node with an id wins; later ones are dropped whole. Edge ends
  // are interned after all node ids, in edge order (from before to). Nothing
  // else is checked: dangling, self and repeated edges all stay.
  static Graph build(std::vector<AssetNode> nodes, std::vector<AssetEdge> edges);

  // The index of `id`, interning it when new (the build's step).
  std::uint32_t intern(std::string_view id);
  // The interned index of `id`; it may belong to an id without a node.
  std::optional<std::uint32_t> node_index(std::string_view id) const;
  // The node an index names, or null when it names none.
  const AssetNode* resolve(std::uint32_t index) const;

  // The focus, its direct neighbours over usable edges, then the downstream
  // closure over deep kinds (and, outside spine-only, `deep_from` kinds from
  // sources of that kind); the links are the usable edges inside the set.
  // With the edge index `build` makes it reads only the edges at the nodes
  // it takes (a graph changed by hand afterwards scans every edge); the
  // answer is the same either way.
  Neighbourhood neighbourhood(std::uint32_t focus, const std::vector<EdgeKindSpec>& kinds, bool spine_only) const;

 private:
  std::unordered_map<std::string, std::uint32_t, IdHash, std::equal_to<>> index_;
  // Edge positions by end, ascending, per id (compressed rows: id i's
  // outgoing edges are out_edges_[out_start_[i] .. out_start_[i + 1])).
  // Valid while ids and edges keep the sizes it was built for.
  std::vector<std::uint32_t> out_start_, out_edges_, in_start_, in_edges_;
  std::size_t indexed_ids_ = 0, indexed_edges_ = 0;

  void index_edges();
  bool indexed() const;
  Neighbourhood scan_neighbourhood(std::uint32_t focus, const std::vector<EdgeKindSpec>& kinds, bool spine_only) const;
};

}  // namespace explorer_core
