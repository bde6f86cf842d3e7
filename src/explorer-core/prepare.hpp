#pragma once
// The explorer's derivation: everything that depends only on the asset graph
// and the configuration, computed in one pure call off the frame thread.
//
// `prepare` checks every relation and lint rule (issues), reduces them to a
// status per asset, makes one navigator row per node in display order, picks
// the first focus, groups the issues into the report the issues panel shows,
// and stamps the result with the configuration's fingerprint. The view adopts
// a `Prepared` only when that stamp equals its own configuration's
// fingerprint, so rows are always read against the tables that made them.
//
// Other names for these, as the explorer's other code knows them: `Explorer::prepare` is `prepare`,
// `Explorer::lint` is `compute_issues`, `IssuesPanel::group` (also
// `IssueReport::build`) is `group_issues`, `IssueEntry` is `IssueRow`,
// `NavEntry` is `NavRow`.
//
// Pure values for any thread: no state, no logging, no failure outcomes.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "explorer-core/config.hpp"
#include "explorer-core/graph.hpp"

namespace explorer_core {

inline constexpr std::string_view kBrokenReferences = "Broken references";

// One finding of the derivation.
struct Issue {
  std::uint32_t node = 0;  // the subject; for a broken reference, the relation's source
  Severity severity = Severity::Warning;
  std::string heading;
  std::string title;
  std::optional<std::string> detail;
  friend bool operator==(const Issue&, const Issue&) = default;
};

struct IssueRow {
  std::string id;       // the subject's id text
  std::string message;  // the issue's title
  std::optional<std::string> detail;
  bool broken = false;  // the heading is exactly "Broken references"
  friend bool operator==(const IssueRow&, const IssueRow&) = default;
};

struct IssueGroup {
  std::string heading;
  Severity severity = Severity::Warning;  // that of its first finding
  std::vector<IssueRow> rows;             // in finding order
  friend bool operator==(const IssueGroup&, const IssueGroup&) = default;
};

struct IssueReport {
  std::vector<IssueGroup> groups;  // by first appearance of the heading
  std::uint64_t errors = 0;
  std::uint64_t warnings = 0;
  friend bool operator==(const IssueReport&, const IssueReport&) = default;
};

struct NavRow {
  std::string id;
  std::string folder;
  std::string title;
  KindId kind;
  std::uint32_t node = 0;  // the node's interned id
  std::optional<Severity> status;
  friend bool operator==(const NavRow&, const NavRow&) = default;

  static NavRow from_node(const AssetNode& node, const Graph& graph,
                          const std::unordered_map<std::uint32_t, Severity>& worst);
};

struct Prepared {
  Graph graph;
  IssueReport report;
  std::vector<NavRow> rows;  // display order
  std::optional<std::string> focus;
  std::uint64_t fingerprint = 0;
};

// Broken references first (one per dangling (source, target) pair, on either
// side of an edge), then the rules, rule-major in node order.
std::vector<Issue> compute_issues(const Graph& graph, const std::vector<RequiredIncoming>& rules);
// The worst severity per subject (Error beats Warning).
std::unordered_map<std::uint32_t, Severity> worst_by_node(const std::vector<Issue>& issues);
// Folder bytes, then the kind capped at the configured count, then title
// bytes.
bool row_order(const NavRow& a, const NavRow& b, const ExplorerConfig& config);
// Kind (uncapped), title bytes, id bytes.
bool focus_order(const NavRow& a, const NavRow& b);
// Groups findings by heading; ids come from the graph's interned texts.
IssueReport group_issues(const std::vector<Issue>& issues, const std::vector<std::string>& ids);

Prepared prepare(Graph graph, const ExplorerConfig& config);

}  // namespace explorer_core
