/*
 * Tests how a graph is built from entries and relations, and which nodes and links make up the
 * neighbourhood of a focus node. Small hand-made graphs pin the exact results, including their
 * order. Generated graphs then compare the indexed search with a plain scan over all edges, so the
 * two ways must change together.
 */
#include <gtest/gtest.h>

#include "explorer-core/graph.hpp"

namespace explorer_core {
namespace {

AssetNode node(std::string id, KindId kind = KindId{0}, std::string title = "") {
  // Without a title the id is used, which keeps graphs short where only the links matter.
  return make_entry(id, title.empty() ? id : title, "", kind, "F", std::nullopt, std::nullopt);
}

TEST(Graph, BuildKeepsTheFirstNodeAndInternsDanglingEndsLast) {
  std::vector<AssetNode> nodes = {node("a", KindId{1}, "first"), node("b"), node("a", KindId{2}, "second")};
  std::vector<AssetEdge> edges = {{"b", "x", EdgeKindId{3}}, {"y", "a", EdgeKindId{0}}, {"a", "a", EdgeKindId{1}},
                                  {"b", "x", EdgeKindId{3}}};
  const Graph g = Graph::build(std::move(nodes), std::move(edges));
  ASSERT_EQ(g.nodes.size(), 2u);
  EXPECT_EQ(g.nodes[0].title, "first");
  EXPECT_EQ(g.nodes[0].kind, KindId{1});
  // Real nodes come first, then dangling ends as the edges mention them: `x` from the first edge
  // gets 2, `y` from the second gets 3.
  EXPECT_EQ(g.ids, (std::vector<std::string>{"a", "b", "x", "y"}));
  EXPECT_EQ(g.slots.size(), g.ids.size());
  EXPECT_EQ(g.slots[2], std::nullopt);
  EXPECT_EQ(g.edges.size(), 4u);  // repeated and self edges stay
  EXPECT_EQ(g.edges[0], (GraphEdge{EdgeKindId{3}, 1, 2}));
  EXPECT_EQ(g.edges[2], (GraphEdge{EdgeKindId{1}, 0, 0}));

  // An index does not prove that a node exists: `x` has one, yet `resolve` returns null for it, as
  // it does for an index past the end.
  EXPECT_EQ(g.node_index("x"), 2u);
  EXPECT_EQ(g.resolve(2), nullptr);
  EXPECT_EQ(g.node_index("nobody"), std::nullopt);
  EXPECT_EQ(g.resolve(99), nullptr);
  ASSERT_NE(g.resolve(1), nullptr);
  EXPECT_EQ(g.resolve(1)->id, "b");
}

// Kinds: 0 plain, 1 deep, 2 deep_from kind 7, 3 spine only.
std::vector<EdgeKindSpec> kinds() {
  std::vector<EdgeKindSpec> k(4);
  k[1].deep = true;
  k[1].spine = true;
  k[2].deep_from = KindId{7};
  k[3].spine = true;
  return k;
}

TEST(Graph, NeighbourhoodFollowsDeepKindsDownstreamOnly) {
  const Graph g = Graph::build({node("A"), node("B"), node("C"), node("D")},
                               {{"A", "B", EdgeKindId{0}}, {"B", "C", EdgeKindId{1}}, {"C", "D", EdgeKindId{1}},
                                {"A", "ghost", EdgeKindId{1}}, {"A", "A", EdgeKindId{0}}});
  const auto A = *g.node_index("A"), B = *g.node_index("B"), C = *g.node_index("C"), D = *g.node_index("D");
  Neighbourhood n = g.neighbourhood(A, kinds(), false);
  // B is a direct neighbour; the deep edges then lead from B to C and from C to D. Links are edge
  // positions, so 3 is skipped because its target has no node.
  EXPECT_EQ(n.nodes, (std::vector<std::uint32_t>{A, B, C, D}));
  EXPECT_EQ(n.links, (std::vector<std::size_t>{0, 1, 2, 4}));  // the dangling edge never

  n = g.neighbourhood(C, kinds(), false);
  // B joins as a direct neighbour against the edge's direction, but the search does not continue
  // upstream from it to A.
  EXPECT_EQ(n.nodes, (std::vector<std::uint32_t>{C, B, D}));  // A is not C's neighbour
  EXPECT_EQ(n.links, (std::vector<std::size_t>{1, 2}));

  EXPECT_TRUE(g.neighbourhood(*g.node_index("ghost"), kinds(), false).nodes.empty());
  const Graph lone = Graph::build({node("L")}, {});
  n = lone.neighbourhood(0, kinds(), false);
  EXPECT_EQ(n.nodes, (std::vector<std::uint32_t>{0}));
  EXPECT_TRUE(n.links.empty());
}

TEST(Graph, SpineOnlyDropsOtherKindsAndDeepFrom) {
  const Graph g = Graph::build(
      {node("A"), node("S", KindId{7}), node("T"), node("U"), node("W")},
      {{"A", "S", EdgeKindId{3}}, {"S", "T", EdgeKindId{2}}, {"A", "U", EdgeKindId{0}}, {"A", "W", EdgeKindId{9}}});
  const auto A = *g.node_index("A"), S = *g.node_index("S"), T = *g.node_index("T"), U = *g.node_index("U"),
             W = *g.node_index("W");
  Neighbourhood n = g.neighbourhood(A, kinds(), false);
  // Out-of-range kind 9: a direct neighbour, never followed deep.
  EXPECT_EQ(n.nodes, (std::vector<std::uint32_t>{A, S, U, W, T}));
  n = g.neighbourhood(A, kinds(), true);
  // Only A to S uses a spine kind. The `deep_from` kind is not on the spine, so T drops out, and
  // kind 9 has no specification that could put W there.
  EXPECT_EQ(n.nodes, (std::vector<std::uint32_t>{A, S}));
  EXPECT_EQ(n.links, (std::vector<std::size_t>{0}));
}

TEST(Graph, DeepEdgesListedBeforeTheirSourceJoinInTheNextPass) {
  // D -> E (deep) comes before C -> D in edge order: E is found one pass
  // after D, so after F (found in D's pass through a later edge).
  const Graph g = Graph::build({node("A"), node("C"), node("D"), node("E"), node("F")},
                               {{"D", "E", EdgeKindId{1}}, {"A", "C", EdgeKindId{0}}, {"C", "D", EdgeKindId{1}},
                                {"D", "F", EdgeKindId{1}}});
  const auto id = [&](const char* s) { return *g.node_index(s); };
  const Neighbourhood n = g.neighbourhood(id("A"), kinds(), false);
  // The first pass adds D and then F, the second adds E. The links below still come out in edge
  // order, not in the order of discovery.
  EXPECT_EQ(n.nodes, (std::vector<std::uint32_t>{id("A"), id("C"), id("D"), id("F"), id("E")}));
  EXPECT_EQ(n.links, (std::vector<std::size_t>{0, 1, 2, 3}));
}

TEST(Graph, TheEdgeIndexGivesTheScansAnswerForEveryFocus) {
  // Generated graphs with every edge kind (one out of range), dangling ends,
  // self and repeated edges; an id interned after the build drops the index,
  // so the copy answers by scanning every edge.
  for (std::uint32_t seed : {1u, 7u, 42u, 1234u}) {
    std::uint32_t state = seed;
    const auto next = [&](std::uint32_t n) {
      // Unsigned arithmetic wraps by definition, so each seed gives the same graph on every
      // platform. The shift drops the low bits, which repeat with short periods in such a
      // generator.
      state = state * 1664525u + 1013904223u;
      return (state >> 8) % n;
    };
    std::vector<AssetNode> nodes;
    // About a third of the nodes get kind 7, so that the `deep_from` rule takes effect on some
    // sources and not on others.
    for (int i = 0; i < 40; ++i) nodes.push_back(node("n" + std::to_string(i), KindId{next(3) == 0 ? 7u : 0u}));
    std::vector<AssetEdge> edges;
    for (int i = 0; i < 120; ++i) {
      // About one target in ten is dangling, and the loop counter gives each of them its own name.
      const std::string to = next(10) == 0 ? "ghost" + std::to_string(i) : "n" + std::to_string(next(40));
      // Draws kinds 0 to 4 while `kinds()` describes only 0 to 3.
      edges.push_back({"n" + std::to_string(next(40)), to, EdgeKindId{next(5)}});
    }
    const Graph indexed = Graph::build(nodes, edges);
    Graph scanned = indexed;
    scanned.intern("after the build");
    // The range includes dangling ids, so an empty result has to match as well. The id added to
    // the copy lies beyond it.
    for (std::uint32_t focus = 0; focus < indexed.ids.size(); ++focus) {
      for (bool spine : {false, true}) {
        const Neighbourhood a = indexed.neighbourhood(focus, kinds(), spine);
        const Neighbourhood b = scanned.neighbourhood(focus, kinds(), spine);
        EXPECT_EQ(a.nodes, b.nodes) << "seed " << seed << " focus " << focus << " spine " << spine;
        EXPECT_EQ(a.links, b.links) << "seed " << seed << " focus " << focus << " spine " << spine;
      }
    }
  }
}

}  // namespace
}  // namespace explorer_core
