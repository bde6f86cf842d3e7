/*
 * Pins the built-in catalogue to exact counts, orders and texts, then runs it through the graph
 * and the lint rules. The first tests read the raw node and edge lists; the last one moves them
 * into a `Graph`, computes issues from it and groups them into a report. The demo entries exist to
 * trigger findings, so an added entry or relation usually means updating numbers in several tests
 * together.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "explorer-core/catalogue.hpp"
#include "explorer-core/prepare.hpp"

namespace explorer_core {
namespace {

TEST(Catalogue, EntriesAndRelationsAsBuilt) {
  const AssetCatalogue c = catalogue::seed();
  ASSERT_EQ(c.nodes.size(), 136u);
  ASSERT_EQ(c.edges.size(), 261u);
  // Passes only when the vectors carry no spare room, so growth beyond an exact reservation can
  // fail here even if the sizes are right.
  EXPECT_EQ(c.nodes.capacity(), 136u);
  EXPECT_EQ(c.edges.capacity(), 261u);

  std::map<std::uint64_t, int> kinds;
  std::set<std::string> ids;
  for (const AssetNode& n : c.nodes) {
    ++kinds[n.kind.value];
    ids.insert(n.id);
    EXPECT_TRUE(n.editable) << n.id;
    // Comparing two booleans checks both directions: a skill must have a tag, and an entry of
    // another kind must not. The owner check below works the same way for agents and specialists.
    EXPECT_EQ(n.tag.has_value(), n.kind == kind::kSkill) << n.id;
    EXPECT_EQ(n.owner.has_value(), n.kind == kind::kAgent || n.kind == kind::kSpecialist) << n.id;
  }
  EXPECT_EQ(ids.size(), 136u);
  // The counts add up to the 136 entries. Maps are compared whole, so an entry of a kind not
  // listed here fails as well.
  EXPECT_EQ(kinds, (std::map<std::uint64_t, int>{{0, 1}, {1, 11}, {2, 11}, {3, 43}, {4, 1}, {5, 3}, {6, 3}, {7, 2},
                                                 {8, 61}}));
  std::map<std::uint64_t, int> edges;
  // These counts add up to 261. Kind 4 is absent because no relation uses it, and a map entry
  // appears here only once something is counted.
  for (const AssetEdge& e : c.edges) ++edges[e.kind.value];
  // COMPOSES 10, DRAWS_ON 22, MAY_LOAD 23, USES_PROMPT 3, INHERITS_CONFIG 12,
  // USES_TEMPLATE 3, GRANTS_TOOL 148, CAN_DELEGATE 38, REFERENCES 2.
  EXPECT_EQ(edges, (std::map<std::uint64_t, int>{{0, 10}, {1, 22}, {2, 23}, {3, 3}, {5, 12}, {6, 3}, {7, 148},
                                                 {8, 38}, {9, 2}}));
  // Exactly one relation names a missing entry, and it is the last one.
  int dangling = 0;
  // Tests the `to` end alone. The `from` end is covered by the graph test below, where 137 ids for
  // 136 entries leave room for just this one missing name.
  for (const AssetEdge& e : c.edges) dangling += ids.contains(e.to) ? 0 : 1;
  EXPECT_EQ(dangling, 1);
  EXPECT_EQ(c.edges.back(), (AssetEdge{"system/role/orchestrator", "system/demo/missing-skill", edge::kDrawsOn}));
  EXPECT_EQ(c.edges.front(),
            (AssetEdge{"recordspec/Ostrane/Data/pnl", "recordspec/Ostrane/Data/positions", edge::kReferences}));

  // Titles, summaries and owners by the catalogue's rules.
  const auto find = [&](std::string_view id) -> const AssetNode& {
    for (const AssetNode& n : c.nodes) {
      if (n.id == id) return n;
    }
    // A lambda that returns a reference cannot use a fatal assertion, so a miss records a failure
    // and hands back the first node to let the remaining checks run.
    ADD_FAILURE() << id;
    return c.nodes.front();
  };
  EXPECT_EQ(c.nodes[0].id, "agent/SYSTEM/wiring");
  EXPECT_EQ(find("agent/SYSTEM/dataview-handover").title, "Dataview Handover");
  EXPECT_EQ(find("agent/SYSTEM/agent-creator-base").summary, "");
  EXPECT_EQ(find("agent/SYSTEM/agent-creator-base").owner, "SYSTEM");
  EXPECT_EQ(find("agent/SYSTEM/demo/hello-world").folder, "System/Agents");
  // Titles depend on the id's family: the orchestrator role keeps its last segment,
  // `system/dataview/knowledge` drops `system` and joins the rest with " / ", and a Library id
  // keeps all of its segments.
  EXPECT_EQ(find("system/role/orchestrator").title, "orchestrator");
  EXPECT_EQ(find("system/demo/unused-role").title, "demo unused role");
  EXPECT_EQ(find("system/dataview/knowledge").title, "dataview / knowledge");
  EXPECT_EQ(find("system/glossary").title, "glossary");
  EXPECT_EQ(find("Library/Ostrane/Data/trades").title, "Library / Ostrane / Data / trades");
  EXPECT_EQ(find("tool/*all*").title, "All tools");
  EXPECT_EQ(find("tool/*all*").summary, "unrestricted grant");
  EXPECT_EQ(find("tool/whoAmI").summary, "tool");
  EXPECT_EQ(find("recordspec/Ostrane/Data/pnl").title, "Pnl");
  EXPECT_EQ(c.nodes[135].id, "system/demo/orphan-notes");
  int framework_prefixed = 0;
  for (const AssetNode& n : c.nodes) {
    if (n.kind == kind::kRole && n.id.starts_with("system/role/")) {
      EXPECT_TRUE(n.summary.starts_with("Agentic context: ")) << n.id;
    }
    if (n.kind == kind::kSkill && n.id.starts_with("system/") && !n.id.starts_with("system/demo/")) {
      // The prefix stops before the colon because two forms are accepted, plain and "(framework)";
      // the counter pins how many use the second.
      EXPECT_TRUE(n.summary.starts_with("Agentic context")) << n.id;
      framework_prefixed += n.summary.starts_with("Agentic context (framework): ") ? 1 : 0;
    }
    if (n.id.starts_with("Library/Ostrane/Data/")) {
      EXPECT_TRUE(n.summary.starts_with("Firm data guidance: ")) << n.id;
    }
  }
  EXPECT_EQ(framework_prefixed, 15);
  EXPECT_TRUE(find("Library/Ostrane/organisation").summary.starts_with("Firm reference data: "));
  EXPECT_TRUE(find("prompt/System/Default/Empty").summary.starts_with("Well known asset: "));
}

TEST(Catalogue, EntriesNoRelationTouches) {
  const AssetCatalogue c = catalogue::seed();
  std::set<std::string> touched;
  for (const AssetEdge& e : c.edges) {
    touched.insert(e.from);
    touched.insert(e.to);
  }
  std::vector<std::string> untouched;
  for (const AssetNode& n : c.nodes) {
    // Keeps catalogue order, so the expected list below depends on the order of entries as well as
    // on their names.
    if (!touched.contains(n.id)) untouched.push_back(n.id);
  }
  const std::vector<std::string> want = {
      "system/orientation", "system/glossary", "system/dataview/workflows", "system/dataview/examples",
      "system/vask/design", "system/platform/integrations", "system/platform/python-integrations",
      "system/framework/operating-model", "system/framework/composition-model", "system/framework/prompt-model",
      "system/framework/execution-model", "system/framework/sub-tasks", "system/framework/handover",
      "system/framework/agent-spec", "system/framework/asset-versioning-and-locks",
      "system/user-guide-exercises-draft", "system/framework/capability-graph",
      "system/framework/response-envelope", "system/framework/mcp-tool-contract", "tool/describeCollection",
      "tool/queryDataView", "tool/renderChart", "system/demo/unused-role", "system/demo/orphan-notes"};
  EXPECT_EQ(untouched, want);
  // Two configurations and two templates share their titles.
  std::map<std::string, int> titles;
  for (const AssetNode& n : c.nodes) ++titles[n.title];
  // Looking up a title that is gone inserts a zero, so a renamed entry shows up as a failed count.
  EXPECT_EQ(titles["Multi Action"], 2);
  EXPECT_EQ(titles["Single Action"], 2);
}

TEST(Catalogue, CallsAreIndependent) {
  AssetCatalogue a = catalogue::seed();
  const AssetCatalogue b = catalogue::seed();
  EXPECT_EQ(a.nodes, b.nodes);
  EXPECT_EQ(a.edges, b.edges);
  for (AssetNode& n : a.nodes) n.editable = false;
  EXPECT_TRUE(b.nodes[0].editable);
  // Different buffers prove that the second call built its own strings instead of sharing text
  // with the first.
  EXPECT_NE(a.nodes[0].id.data(), b.nodes[0].id.data());
}

TEST(Catalogue, GraphAndLintFindTheDemoEntries) {
  AssetCatalogue c = catalogue::seed();
  // The lists are moved out, so `c` must not be read after this line.
  const Graph g = Graph::build(std::move(c.nodes), std::move(c.edges));
  ASSERT_EQ(g.nodes.size(), 136u);
  // The 136 entries take indices 0 to 135, and the missing target is interned next: it has an id
  // but an empty slot.
  EXPECT_EQ(g.node_index("system/demo/missing-skill"), 136u);
  EXPECT_EQ(g.ids.size(), 137u);
  EXPECT_EQ(g.slots[136], std::nullopt);

  const ExplorerConfig config = explorer_config();
  const auto issues = compute_issues(g, config.lint);
  const IssueReport report = group_issues(issues, g.ids);
  // One error and five warnings match the rows below: one broken reference, four orphans and one
  // unused role.
  EXPECT_EQ(report.errors, 1u);
  EXPECT_EQ(report.warnings, 5u);
  ASSERT_EQ(report.groups.size(), 3u);
  EXPECT_EQ(report.groups[0].heading, "Broken references");
  ASSERT_EQ(report.groups[0].rows.size(), 1u);
  // A broken reference is reported on the entry that holds the relation, with the missing target
  // as its detail.
  EXPECT_EQ(report.groups[0].rows[0], (IssueRow{"system/role/orchestrator", "orchestrator",
                                                std::string("system/demo/missing-skill"), true}));
  EXPECT_EQ(report.groups[1].heading, "Orphaned knowledge");
  std::vector<std::string> orphans;
  for (const IssueRow& r : report.groups[1].rows) orphans.push_back(r.id);
  // `system/agent/authoring-roles-skills` is listed although a relation touches it: it is not
  // among the untouched entries above. The rule looks for particular incoming relation kinds, not
  // for just any relation.
  EXPECT_EQ(orphans, (std::vector<std::string>{"system/dataview/workflows", "system/dataview/examples",
                                               "system/agent/authoring-roles-skills", "system/demo/orphan-notes"}));
  EXPECT_EQ(report.groups[2].heading, "Unused roles");
  ASSERT_EQ(report.groups[2].rows.size(), 1u);
  EXPECT_EQ(report.groups[2].rows[0].id, "system/demo/unused-role");
  EXPECT_EQ(report.groups[2].rows[0].detail, std::nullopt);
}

}  // namespace
}  // namespace explorer_core
