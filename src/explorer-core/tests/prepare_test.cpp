#include <gtest/gtest.h>

#include "explorer-core/prepare.hpp"

namespace explorer_core {
namespace {

// Kinds: 0 AGENT (entry point), 1 ROLE, 2 SKILL. Rules: roles need COMPOSES
// (0), skills need DRAWS_ON (1) unless tagged "framework"; an Error rule
// with an empty any_of on agents.
ExplorerConfig small_config() {
  ExplorerConfig c;
  c.kinds.resize(3);
  c.kinds[0].key = "AGENT";
  c.kinds[0].entry_point = true;
  c.kinds[1].key = "ROLE";
  c.kinds[2].key = "SKILL";
  c.edge_kinds.resize(2);
  c.lint = {
      {KindId{1}, std::nullopt, {EdgeKindId{0}}, "Unused roles", Severity::Warning},
      {KindId{2}, std::string("framework"), {EdgeKindId{1}}, "Orphans", Severity::Warning},
  };
  return c;
}

AssetNode entry(std::string id, KindId kind, std::string folder, std::string title,
                std::optional<std::string> tag = std::nullopt) {
  return make_entry(id, title, "", kind, folder, std::move(tag), std::nullopt);
}

TEST(Prepare, IssuesStatusRowsFocusAndStamp) {
  std::vector<AssetNode> nodes = {
      entry("skill/orphan", KindId{2}, "Lib/Skills", "orphan", std::string("knowledge")),
      entry("skill/frame", KindId{2}, "Lib/Skills", "frame", std::string("framework")),
      entry("role/used", KindId{1}, "Lib/Roles", "used"),
      entry("role/idle", KindId{1}, "Lib/Roles", "idle"),
      entry("agent/b", KindId{0}, "Lib", "Beta"),
      entry("agent/a", KindId{0}, "Lib", "Alpha"),
      entry("odd", KindId{7}, "Lib", "Aardvark"),
  };
  std::vector<AssetEdge> edges = {
      {"agent/b", "role/used", EdgeKindId{0}},
      {"agent/b", "role/gone", EdgeKindId{0}},   // missing target
      {"agent/b", "role/gone", EdgeKindId{1}},   // same pair: no second issue
      {"ghost", "role/idle", EdgeKindId{0}},     // missing source: idle stays unused
      {"ghost", "phantom", EdgeKindId{4}},       // both missing
      {"role/used", "skill/orphan", EdgeKindId{0}},  // wrong kind for the rule
  };
  const ExplorerConfig config = small_config();
  const Prepared p = prepare(Graph::build(std::move(nodes), std::move(edges)), config);

  ASSERT_EQ(p.report.groups.size(), 3u);
  const IssueGroup& broken = p.report.groups[0];
  EXPECT_EQ(broken.heading, "Broken references");
  EXPECT_EQ(broken.severity, Severity::Error);
  EXPECT_EQ(broken.rows, (std::vector<IssueRow>{
                             {"agent/b", "Beta", std::string("role/gone"), true},
                             {"ghost", "ghost", std::string("ghost"), true},
                             {"ghost", "ghost", std::string("phantom"), true},
                         }));
  EXPECT_EQ(p.report.groups[1].heading, "Unused roles");
  EXPECT_EQ(p.report.groups[1].rows, (std::vector<IssueRow>{{"role/idle", "idle", std::nullopt, false}}));
  EXPECT_EQ(p.report.groups[2].heading, "Orphans");
  EXPECT_EQ(p.report.groups[2].rows,
            (std::vector<IssueRow>{{"skill/orphan", "orphan", std::string("knowledge"), false}}));
  EXPECT_EQ(p.report.errors, 3u);
  EXPECT_EQ(p.report.warnings, 2u);

  // Display order: folder bytes ("Lib" < "Lib/Roles" < "Lib/Skills"), then
  // capped kind (the unconfigured kind last), then title.
  std::vector<std::string> order;
  for (const NavRow& r : p.rows) order.push_back(r.id);
  EXPECT_EQ(order, (std::vector<std::string>{"agent/a", "agent/b", "odd", "role/idle", "role/used", "skill/frame",
                                             "skill/orphan"}));
  EXPECT_EQ(p.rows[1].status, Severity::Error);
  EXPECT_EQ(p.rows[3].status, Severity::Warning);
  EXPECT_EQ(p.rows[0].status, std::nullopt);
  EXPECT_EQ(p.rows[1].node, *p.graph.node_index("agent/b"));
  // The entry-point kind wins over the lower title "Aardvark".
  EXPECT_EQ(p.focus, "agent/a");
  EXPECT_EQ(p.fingerprint, config.fingerprint());
  EXPECT_EQ(p.graph.nodes.size(), 7u);
}

TEST(Prepare, EdgeCases) {
  const ExplorerConfig config = small_config();
  const Prepared empty = prepare(Graph::build({}, {}), config);
  EXPECT_TRUE(empty.rows.empty());
  EXPECT_TRUE(empty.report.groups.empty());
  EXPECT_EQ(empty.focus, std::nullopt);

  // No entry point: the least (kind, title, id) over all rows, which need not
  // be the first row in display order.
  std::vector<AssetNode> nodes = {entry("z", KindId{2}, "A", "s", std::string("framework")),
                                  entry("y", KindId{1}, "B", "r"), entry("x", KindId{1}, "B", "r")};
  ExplorerConfig rules_off = config;
  rules_off.lint.clear();
  const Prepared p = prepare(Graph::build(std::move(nodes), {}), rules_off);
  EXPECT_EQ(p.rows.front().id, "z");
  EXPECT_EQ(p.focus, "x");
  // Equal rows keep the node order.
  EXPECT_EQ(p.rows[1].id, "y");
  EXPECT_EQ(p.rows[2].id, "x");

  // Severity combination and several rules per node; an empty any_of never
  // satisfies; a node without a tag is never exempt.
  ExplorerConfig strict = config;
  strict.lint.push_back({KindId{1}, std::string("framework"), {}, "Every role", Severity::Error});
  std::vector<AssetNode> roles = {entry("r", KindId{1}, "F", "r")};
  const Prepared q = prepare(Graph::build(std::move(roles), {}), strict);
  ASSERT_EQ(q.report.groups.size(), 2u);
  EXPECT_EQ(q.rows[0].status, Severity::Error);
  EXPECT_NE(q.fingerprint, p.fingerprint);
}

}  // namespace
}  // namespace explorer_core
