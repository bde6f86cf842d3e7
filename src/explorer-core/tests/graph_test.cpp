#include <gtest/gtest.h>

#include "explorer-core/graph.hpp"

namespace explorer_core {
namespace {

AssetNode node(std::string id, KindId kind = KindId{0}, std::string title = "") {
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
  EXPECT_EQ(g.ids, (std::vector<std::string>{"a", "b", "x", "y"}));
  EXPECT_EQ(g.slots.size(), g.ids.size());
  EXPECT_EQ(g.slots[2], std::nullopt);
  EXPECT_EQ(g.edges.size(), 4u);  // repeated and self edges stay
  EXPECT_EQ(g.edges[0], (GraphEdge{EdgeKindId{3}, 1, 2}));
  EXPECT_EQ(g.edges[2], (GraphEdge{EdgeKindId{1}, 0, 0}));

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
  EXPECT_EQ(n.nodes, (std::vector<std::uint32_t>{A, B, C, D}));
  EXPECT_EQ(n.links, (std::vector<std::size_t>{0, 1, 2, 4}));  // the dangling edge never

  n = g.neighbourhood(C, kinds(), false);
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
  EXPECT_EQ(n.nodes, (std::vector<std::uint32_t>{A, S}));
  EXPECT_EQ(n.links, (std::vector<std::size_t>{0}));
}

}  // namespace
}  // namespace explorer_core
