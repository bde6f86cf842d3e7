/*
 * Builds the asset graph and answers which nodes surround a focus. Building interns node ids first
 * and edge ends second, so each id text becomes a dense index shared by ids and slots, and then
 * sorts edge positions into rows per source and per target. Neighbourhood queries walk those rows
 * while the recorded sizes still match, and otherwise rescan the edge list until nothing new is
 * reached. Both routes must give the same nodes in the same order, so a change to the follow rules
 * belongs in both.
 */
#include "explorer-core/graph.hpp"

#include <algorithm>
#include <atomic>
#include <functional>
#include <span>
#include <random>
#include <unordered_set>

#include "base/hash.hpp"
#include "base/panic.hpp"

namespace explorer_core {

namespace {

// The key must stay fixed for the life of the process, because a table filled under one key could
// not be searched under another. The static local draws it once, even when several threads arrive
// together.
std::uint64_t process_key() {
  static const std::uint64_t key = [] {
    std::random_device rd;
    return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  }();
  return key;
}

}  // namespace

// Hash values differ from run to run, so they must not be stored or used to order anything.
std::size_t IdHash::operator()(std::string_view s) const {
  base::SipHasher13 h(process_key(), 0x9E3779B97F4A7C15ull);
  h.write_str(s);
  return static_cast<std::size_t>(h.finish());
}

AssetNode make_entry(std::string_view id, std::string_view title, std::string_view summary, KindId kind,
                     std::string_view folder, std::optional<std::string> tag, std::optional<std::string> owner) {
  AssetNode n;
  n.id = std::string(id);
  n.title = std::string(title);
  n.summary = std::string(summary);
  n.folder = std::string(folder);
  n.tag = std::move(tag);
  n.owner = std::move(owner);
  n.kind = kind;
  n.editable = true;
  return n;
}

// Keeps ids, slots and index_ in step: a new id gets the next index and an empty slot. With "a"
// and "b" interned, "c" returns 2 and a second "a" returns 0.
std::uint32_t Graph::intern(std::string_view id) {
  if (auto it = index_.find(id); it != index_.end()) return it->second;
  if (ids.size() >= 0xFFFFFFFFull) base::panic("asset graph: more ids than 32-bit indices");
  const auto i = static_cast<std::uint32_t>(ids.size());
  ids.emplace_back(id);
  index_.emplace(std::string(id), i);
  slots.emplace_back(std::nullopt);
  return i;
}

std::optional<std::uint32_t> Graph::node_index(std::string_view id) const {
  if (auto it = index_.find(id); it != index_.end()) return it->second;
  return std::nullopt;
}

// Goes from index to slot to node, and gives null for an index out of range or an id named only by
// edges. The pointer leads into nodes, so it lasts only until that vector reallocates.
const AssetNode* Graph::resolve(std::uint32_t index) const {
  if (index >= slots.size() || !slots[index]) return nullptr;
  const std::uint32_t pos = *slots[index];
  return pos < nodes.size() ? &nodes[pos] : nullptr;
}

Graph Graph::build(std::vector<AssetNode> in_nodes, std::vector<AssetEdge> in_edges) {
  Graph g;
  g.index_.reserve(in_nodes.size() + in_edges.size() / 4);
  g.nodes.reserve(in_nodes.size());
  for (AssetNode& n : in_nodes) {
    const std::uint32_t i = g.intern(n.id);
    // A filled slot means an earlier node took this id. Nodes a, b, a leave two nodes, and an edge
    // from b to x then gives x index 2 with an empty slot.
    if (g.slots[i]) continue;
    g.slots[i] = static_cast<std::uint32_t>(g.nodes.size());
    g.nodes.push_back(std::move(n));
  }
  g.edges.reserve(in_edges.size());
  for (const AssetEdge& e : in_edges) {
    const std::uint32_t f = g.intern(e.from);
    const std::uint32_t t = g.intern(e.to);
    g.edges.push_back(GraphEdge{e.kind, f, t});
  }
  // Has to come after all interning, since the rows are sized by the final number of ids.
  g.index_edges();
  return g;
}

// A counting sort, run once per edge end. For three ids and edges 0→1, 2→0, 0→2, the outgoing
// counts [0,2,0,1] sum to starts [0,2,2,3], and the list becomes [0,2,1]: id 0 owns positions 0
// and 2, id 1 none, id 2 position 1.
void Graph::index_edges() {
  const std::size_t n = ids.size();
  auto rows = [&](auto end_of, std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& list) {
    start.assign(n + 1, 0);
    for (const GraphEdge& e : edges) ++start[end_of(e) + 1];
    for (std::size_t i = 0; i < n; ++i) start[i + 1] += start[i];
    list.assign(edges.size(), 0);
    // Write cursors, copied so that start keeps the row bounds. Going through the edges in order
    // leaves each row ascending, which the neighbourhood walk relies on.
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t p = 0; p < edges.size(); ++p) list[fill[end_of(edges[p])]++] = static_cast<std::uint32_t>(p);
  };
  rows([](const GraphEdge& e) { return e.from; }, out_start_, out_edges_);
  rows([](const GraphEdge& e) { return e.to; }, in_start_, in_edges_);
  indexed_ids_ = n;
  indexed_edges_ = edges.size();
}

// Compares sizes only, so an edge replaced in place does not count as a change. The last test
// makes a default-constructed graph, whose sizes all match at zero, count as unindexed.
bool Graph::indexed() const {
  return indexed_ids_ == ids.size() && indexed_edges_ == edges.size() && out_start_.size() == ids.size() + 1;
}

// The edge-by-edge definition: every pass reads all edges.
Neighbourhood Graph::scan_neighbourhood(std::uint32_t focus, const std::vector<EdgeKindSpec>& kinds,
                                        bool spine_only) const {
  Neighbourhood out;
  if (!resolve(focus)) return out;
  const auto in_range = [&](EdgeKindId k) { return k.value < kinds.size(); };
  const auto spine_ok = [&](const GraphEdge& e) {
    // An edge of an unconfigured kind can still give a direct neighbour or a link outside
    // spine-only mode, but the closure never follows it.
    return !spine_only || (in_range(e.kind) && kinds[static_cast<std::size_t>(e.kind.value)].spine);
  };
  const auto usable = [&](const GraphEdge& e) { return resolve(e.from) && resolve(e.to) && spine_ok(e); };

  std::unordered_set<std::uint32_t> taken{focus};
  out.nodes.push_back(focus);
  const auto take = [&](std::uint32_t i) {
    if (taken.insert(i).second) out.nodes.push_back(i);
  };
  for (const GraphEdge& e : edges) {
    if (!usable(e)) continue;
    if (e.from == focus) take(e.to);
    if (e.to == focus) take(e.from);
  }
  // Downstream closure to a fixed point; each pass is linear in the edges.
  for (bool added = true; added;) {
    added = false;
    for (const GraphEdge& e : edges) {
      if (!usable(e) || !in_range(e.kind)) continue;
      const EdgeKindSpec& k = kinds[static_cast<std::size_t>(e.kind.value)];
      bool follow = k.deep;
      // A kind that is not deep is still followed when the source node has the kind named by
      // deep_from, though never in spine-only mode.
      if (!follow && !spine_only && k.deep_from) follow = resolve(e.from)->kind == *k.deep_from;
      if (!follow || !taken.contains(e.from) || taken.contains(e.to)) continue;
      taken.insert(e.to);
      out.nodes.push_back(e.to);
      added = true;
    }
  }
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const GraphEdge& e = edges[i];
    if (resolve(e.from) && resolve(e.to) && taken.contains(e.from) && taken.contains(e.to) && spine_ok(e)) {
      out.links.push_back(i);
    }
  }
  return out;
}

// The same answer read through the edge index. A pass of the definition
// follows, in edge order, the edges whose source is taken when it reaches
// them; here those are the taken nodes' outgoing edges in a min-heap, and an
// edge behind the one that took its source waits for the next pass, as it
// would there. Links are the taken nodes' outgoing edges, in edge order.
Neighbourhood Graph::neighbourhood(std::uint32_t focus, const std::vector<EdgeKindSpec>& kinds,
                                   bool spine_only) const {
  if (!indexed()) return scan_neighbourhood(focus, kinds, spine_only);
  Neighbourhood out;
  if (!resolve(focus)) return out;
  const auto in_range = [&](EdgeKindId k) { return k.value < kinds.size(); };
  const auto spine_ok = [&](const GraphEdge& e) {
    return !spine_only || (in_range(e.kind) && kinds[static_cast<std::size_t>(e.kind.value)].spine);
  };
  const auto usable = [&](const GraphEdge& e) { return resolve(e.from) && resolve(e.to) && spine_ok(e); };
  const auto outgoing = [&](std::uint32_t i) {
    return std::span<const std::uint32_t>(out_edges_).subspan(out_start_[i], out_start_[i + 1] - out_start_[i]);
  };

  std::vector<std::uint8_t> taken(ids.size(), 0);
  taken[focus] = 1;
  out.nodes.push_back(focus);
  const auto take = [&](std::uint32_t i) {
    if (taken[i]) return false;
    taken[i] = 1;
    out.nodes.push_back(i);
    return true;
  };
  // Direct neighbours: the focus's edges either way, in edge order (a self
  // edge is in both lists and read once).
  std::vector<std::uint32_t> touching(outgoing(focus).begin(), outgoing(focus).end());
  touching.insert(touching.end(), in_edges_.begin() + in_start_[focus], in_edges_.begin() + in_start_[focus + 1]);
  std::sort(touching.begin(), touching.end());
  touching.erase(std::unique(touching.begin(), touching.end()), touching.end());
  for (const std::uint32_t p : touching) {
    const GraphEdge& e = edges[p];
    if (!usable(e)) continue;
    if (e.from == focus) take(e.to);
    if (e.to == focus) take(e.from);
  }
  // Downstream closure, pass by pass.
  std::vector<std::uint32_t> next;
  // Seeds the first pass with the outgoing edges of the focus and its direct neighbours. Nodes
  // taken later queue their own edges at that moment, so no edge is queued twice.
  for (const std::uint32_t n : out.nodes) next.insert(next.end(), outgoing(n).begin(), outgoing(n).end());
  std::vector<std::uint32_t> heap;
  while (!next.empty()) {
    heap.swap(next);
    next.clear();
    std::make_heap(heap.begin(), heap.end(), std::greater<>{});
    while (!heap.empty()) {
      std::pop_heap(heap.begin(), heap.end(), std::greater<>{});
      const std::uint32_t p = heap.back();
      heap.pop_back();
      const GraphEdge& e = edges[p];
      if (!usable(e) || !in_range(e.kind)) continue;
      const EdgeKindSpec& k = kinds[static_cast<std::size_t>(e.kind.value)];
      bool follow = k.deep;
      if (!follow && !spine_only && k.deep_from) follow = resolve(e.from)->kind == *k.deep_from;
      if (!follow || !take(e.to)) continue;
      for (const std::uint32_t q : outgoing(e.to)) {
        // If edge 5 takes a node whose edges are 3 and 8, edge 8 joins this pass and edge 3 waits
        // for the next. Following 3 at once could change the discovery order compared with the
        // full scan.
        if (q > p) {
          heap.push_back(q);
          std::push_heap(heap.begin(), heap.end(), std::greater<>{});
        } else {
          next.push_back(q);
        }
      }
    }
  }
  for (const std::uint32_t n : out.nodes) {
    for (const std::uint32_t p : outgoing(n)) {
      const GraphEdge& e = edges[p];
      if (taken[e.to] && resolve(e.from) && resolve(e.to) && spine_ok(e)) out.links.push_back(p);
    }
  }
  // Rows were read in discovery order, so the positions need sorting back into edge order. Each
  // edge sits in one source row, so there are no duplicates to remove.
  std::sort(out.links.begin(), out.links.end());
  return out;
}

}  // namespace explorer_core
