#include "explorer-core/graph.hpp"

#include <atomic>
#include <random>
#include <unordered_set>

#include "base/hash.hpp"
#include "base/panic.hpp"

namespace explorer_core {

namespace {

std::uint64_t process_key() {
  static const std::uint64_t key = [] {
    std::random_device rd;
    return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  }();
  return key;
}

}  // namespace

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
  return g;
}

Neighbourhood Graph::neighbourhood(std::uint32_t focus, const std::vector<EdgeKindSpec>& kinds,
                                   bool spine_only) const {
  Neighbourhood out;
  if (!resolve(focus)) return out;
  const auto in_range = [&](EdgeKindId k) { return k.value < kinds.size(); };
  const auto spine_ok = [&](const GraphEdge& e) {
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

}  // namespace explorer_core
