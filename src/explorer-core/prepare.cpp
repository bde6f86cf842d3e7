/*
 * Turns a graph and a configuration into what the explorer displays. Issues come first, because
 * each row's status is the worst severity found for its node; rows are then built and sorted, the
 * first focus is picked from them, and the issues are grouped by heading. Interned indices link
 * the steps: an issue names its subject by index, and the status map and the report look it up by
 * that number. The graph is read throughout and moved into the result at the end.
 */
#include "explorer-core/prepare.hpp"

#include <algorithm>
#include <unordered_set>

namespace explorer_core {

namespace {

std::uint64_t mix(std::uint64_t v) {
  // SplitMix64's finaliser: interned indices are dense and small, so the
  // identity hash would cluster.
  v ^= v >> 30;
  v *= 0xBF58476D1CE4E5B9ull;
  v ^= v >> 27;
  v *= 0x94D049BB133111EBull;
  v ^= v >> 31;
  return v;
}

struct PairHash {
  std::size_t operator()(std::uint64_t v) const { return static_cast<std::size_t>(mix(v)); }
};

// An incoming relation kind at a target.
struct Arrival {
  std::uint32_t target = 0;
  std::uint64_t kind = 0;
  friend bool operator==(const Arrival&, const Arrival&) = default;
};
struct ArrivalHash {
  // The target is mixed before the kind is folded in. With a plain XOR, target 1 with kind 2 and
  // target 2 with kind 1 would both hash as 3.
  std::size_t operator()(const Arrival& a) const { return static_cast<std::size_t>(mix(mix(a.target) ^ a.kind)); }
};

// Packs both indices without loss and keeps direction: (1, 2) gives 0x100000002, while (2, 1)
// gives 0x200000001.
std::uint64_t pair_key(std::uint32_t a, std::uint32_t b) { return (static_cast<std::uint64_t>(a) << 32) | b; }

// The interned index of every node by its position, read off the slots once
// (a lookup by id text per node and rule would hash every id again).
std::vector<std::uint32_t> interned_by_position(const Graph& graph) {
  std::vector<std::uint32_t> out(graph.nodes.size(), 0);
  for (std::uint32_t i = 0; i < graph.slots.size(); ++i) {
    if (graph.slots[i] && *graph.slots[i] < out.size()) out[*graph.slots[i]] = i;
  }
  return out;
}

NavRow make_row(const AssetNode& node, std::uint32_t interned,
                const std::unordered_map<std::uint32_t, Severity>& worst) {
  NavRow row;
  row.id = node.id;
  row.folder = node.folder;
  row.title = node.title;
  row.kind = node.kind;
  row.node = interned;
  if (auto it = worst.find(interned); it != worst.end()) row.status = it->second;
  return row;
}

}  // namespace

std::vector<Issue> compute_issues(const Graph& graph, const std::vector<RequiredIncoming>& rules) {
  std::vector<Issue> out;
  // Incoming kinds per target as (target, kind) pairs: one insertion per edge.
  std::unordered_set<Arrival, ArrivalHash> incoming;
  std::unordered_set<std::uint64_t, PairHash> reported;
  incoming.reserve(graph.edges.size());
  for (const GraphEdge& e : graph.edges) {
    const AssetNode* from = graph.resolve(e.from);
    const AssetNode* to = graph.resolve(e.to);
    if (from && to) {
      // Only edges with a node at both ends are recorded, so a broken reference never satisfies a
      // rule.
      incoming.insert(Arrival{e.to, e.kind.value});
      continue;
    }
    // The relation kind is not part of the key, so two dangling edges from a to x with different
    // kinds give one issue.
    if (!reported.insert(pair_key(e.from, e.to)).second) continue;
    Issue issue;
    issue.node = e.from;
    issue.severity = Severity::Error;
    issue.heading = std::string(kBrokenReferences);
    issue.title = from ? from->title : graph.ids[e.from];
    // Names the end without a node. If both ends lack one, the title is the source id and the
    // detail the target id.
    issue.detail = to ? graph.ids[e.from] : graph.ids[e.to];
    out.push_back(std::move(issue));
  }
  const std::vector<std::uint32_t> interned = interned_by_position(graph);
  for (const RequiredIncoming& rule : rules) {
    for (std::size_t p = 0; p < graph.nodes.size(); ++p) {
      const AssetNode& node = graph.nodes[p];
      if (node.kind != rule.node_kind) continue;
      // Exemption needs a tag on both sides; a node without a tag is never exempt.
      if (rule.exempt_tag && node.tag && *rule.exempt_tag == *node.tag) continue;
      const std::uint32_t index = interned[p];
      bool met = false;
      // One incoming relation of any listed kind is enough. An empty list can never be met, so it
      // reports each node of the kind that is not exempt.
      for (EdgeKindId k : rule.any_of) {
        if (incoming.contains(Arrival{index, k.value})) {
          met = true;
          break;
        }
      }
      if (met) continue;
      out.push_back(Issue{index, rule.severity, rule.heading, node.title, node.tag});
    }
  }
  return out;
}

std::unordered_map<std::uint32_t, Severity> worst_by_node(const std::vector<Issue>& issues) {
  std::unordered_map<std::uint32_t, Severity> out;
  for (const Issue& i : issues) {
    auto [it, inserted] = out.emplace(i.node, i.severity);
    if (!inserted && i.severity == Severity::Error) it->second = Severity::Error;
  }
  return out;
}

NavRow NavRow::from_node(const AssetNode& node, const Graph& graph,
                         const std::unordered_map<std::uint32_t, Severity>& worst) {
  // Every node's id is interned (the graph's invariant).
  return make_row(node, graph.node_index(node.id).value_or(0), worst);
}

bool row_order(const NavRow& a, const NavRow& b, const ExplorerConfig& config) {
  if (a.folder != b.folder) return a.folder < b.folder;
  const std::uint64_t n = config.kinds.size();
  // Kinds outside the configuration share one rank after the configured ones. With three kinds,
  // values 3 and 7 both become 3, and title decides between them.
  const std::uint64_t ka = std::min(a.kind.value, n);
  const std::uint64_t kb = std::min(b.kind.value, n);
  if (ka != kb) return ka < kb;
  return a.title < b.title;
}

// The id breaks the last tie, so among rows with distinct ids the choice does not depend on the
// order they are visited in.
bool focus_order(const NavRow& a, const NavRow& b) {
  if (a.kind.value != b.kind.value) return a.kind.value < b.kind.value;
  if (a.title != b.title) return a.title < b.title;
  return a.id < b.id;
}

IssueReport group_issues(const std::vector<Issue>& issues, const std::vector<std::string>& ids) {
  IssueReport report;
  // Holds positions rather than pointers, because report.groups may reallocate as headings are
  // added.
  std::unordered_map<std::string, std::size_t> by_heading;
  for (const Issue& issue : issues) {
    IssueRow row;
    // The derivation only makes interned subjects; an index past the ids
    // would be a broken graph, shown as an empty id rather than read out of
    // range.
    row.id = issue.node < ids.size() ? ids[issue.node] : std::string();
    row.message = issue.title;
    row.detail = issue.detail;
    row.broken = issue.heading == kBrokenReferences;
    (issue.severity == Severity::Error ? report.errors : report.warnings) += 1;
    auto it = by_heading.find(issue.heading);
    if (it == by_heading.end()) {
      report.groups.push_back(IssueGroup{issue.heading, issue.severity, {}});
      it = by_heading.emplace(issue.heading, report.groups.size() - 1).first;
    }
    report.groups[it->second].rows.push_back(std::move(row));
  }
  return report;
}

Prepared prepare(Graph graph, const ExplorerConfig& config) {
  Prepared out;
  const std::vector<Issue> issues = compute_issues(graph, config.lint);
  const auto worst = worst_by_node(issues);
  out.rows.reserve(graph.nodes.size());
  const std::vector<std::uint32_t> interned = interned_by_position(graph);
  for (std::size_t p = 0; p < graph.nodes.size(); ++p) out.rows.push_back(make_row(graph.nodes[p], interned[p], worst));
  // Rows equal in folder, capped kind and title keep their node order, so the same graph gives the
  // same display order.
  std::stable_sort(out.rows.begin(), out.rows.end(),
                   [&](const NavRow& a, const NavRow& b) { return row_order(a, b, config); });

  const auto is_entry = [&](const NavRow& r) {
    return r.kind.value < config.kinds.size() && config.kinds[static_cast<std::size_t>(r.kind.value)].entry_point;
  };
  // Points into out.rows, so the rows must stay put until the focus id has been copied out.
  const NavRow* best = nullptr;
  for (const NavRow& r : out.rows) {
    if (is_entry(r) && (!best || focus_order(r, *best))) best = &r;
  }
  // Without an entry-point row, any row may become the focus. A graph with no nodes leaves it
  // unset.
  if (!best) {
    for (const NavRow& r : out.rows) {
      if (!best || focus_order(r, *best)) best = &r;
    }
  }
  if (best) out.focus = best->id;
  out.report = group_issues(issues, graph.ids);
  out.fingerprint = config.fingerprint();
  // Must stay after the last read of graph; group_issues above still needs its ids.
  out.graph = std::move(graph);
  return out;
}

}  // namespace explorer_core
