/*
 * Checks cycle removal, layer assignment and the building of the layered graph with its dummies.
 * The parameterized cases run the first two in sequence, because layers can only be assigned once
 * the back edges are turned round. The EdgeChains tests pass hand-written layers and oriented
 * edges to `build_graph`, so they do not depend on the earlier steps.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "diagram/cycle.hpp"
#include "diagram/layering.hpp"

namespace diagram {
namespace {

using Pairs = std::vector<cycle::EdgePair>;

// `reversed` holds one flag per entry of `edges`, in the same order, and `layers` one entry per
// node.
struct CycleCase {
    const char* name;
    std::size_t nodes;
    Pairs edges;
    std::vector<bool> reversed;
    std::vector<std::uint64_t> layers;  // after orienting the reversed edges
};

class CycleAndLayers : public testing::TestWithParam<CycleCase> {};

TEST_P(CycleAndLayers, ReversesBackEdgesAndLayersByLongestPath) {
    const CycleCase& c = GetParam();
    const std::vector<bool> reversed = cycle::back_edges(c.nodes, c.edges);
    EXPECT_EQ(reversed, c.reversed);
    Pairs oriented = c.edges;
    for (std::size_t i = 0; i < oriented.size(); ++i)
        if (reversed[i]) std::swap(oriented[i].first, oriented[i].second);
    const auto layers = layering::assign_layers(c.nodes, oriented);
    EXPECT_EQ(layers, c.layers);
    // Holds whatever layers a case expects: each edge must lead to a strictly higher layer, which
    // is impossible if a cycle is left.
    for (const auto& [from, to] : oriented) EXPECT_LT(layers[from], layers[to]);
}

// In "source_pulled_down" node 3 has no incoming edge but lands in layer 1, directly above its
// neighbour 2 in layer 2, while an isolated node stays in layer 0. GoogleTest needs the case names
// to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Graphs, CycleAndLayers,
    testing::Values(
        CycleCase{"triangle", 3, {{0, 1}, {1, 2}, {2, 0}}, {false, false, true}, {0, 1, 2}},
        CycleCase{"two_way_a_first", 2, {{0, 1}, {1, 0}}, {false, true}, {0, 1}},
        // The search starts at the lowest index, so the edge into node 0 is
        // the one reversed whichever of the two is listed first.
        CycleCase{"two_way_listed_backwards", 2, {{1, 0}, {0, 1}}, {true, false}, {0, 1}},
        CycleCase{"source_pulled_down", 4, {{0, 1}, {1, 2}, {3, 2}}, {false, false, false}, {0, 1, 2, 1}},
        CycleCase{"no_edges", 3, {}, {}, {0, 0, 0}},
        CycleCase{"isolated_source_stays", 3, {{0, 1}}, {false}, {0, 1, 0}},
        CycleCase{"long_and_short_paths", 4, {{0, 1}, {1, 2}, {2, 3}, {0, 3}},
                  {false, false, false, false}, {0, 1, 2, 3}},
        CycleCase{"self_contained_cycles", 4, {{0, 1}, {1, 0}, {2, 3}, {3, 2}},
                  {false, true, false, true}, {0, 1, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EdgeChains, ReversedEdgeOfTriangleGetsOneDummy) {
    // a=0, b=1, c=2; c to a reversed into a to c, which skips layer 1.
    const std::vector<std::uint64_t> layers{0, 1, 2};
    const auto built = layering::build_graph(
        3, layers, {{0, 1, 0, false}, {1, 2, 1, false}, {0, 2, 2, true}});
    ASSERT_EQ(built.chains.size(), 3u);
    // Dummies are numbered after the real nodes, so with three real nodes the first dummy is 3.
    EXPECT_EQ(built.chains[2].nodes, (std::vector<std::uint64_t>{0, 3, 2}));
    EXPECT_TRUE(built.chains[2].reversed);
    EXPECT_EQ(built.chains[2].edge, 2u);
    const LayeredGraph& g = built.graph;
    EXPECT_EQ(g.layers[1], (std::vector<std::uint64_t>{1, 3}));
    EXPECT_EQ(g.layer_of[3], 1u);
    EXPECT_EQ(g.preds[3], (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(g.succs[3], (std::vector<std::uint64_t>{2}));
    EXPECT_EQ(g.succs[0], (std::vector<std::uint64_t>{1, 3}));
    EXPECT_EQ(g.pos[3], 1u);
}

TEST(EdgeChains, LongEdgeDummiesFollowTheLayersRealNodes) {
    // 0 -> 1 -> 2 -> 3 and 4 -> 5 -> 6 -> 3, plus 0 -> 3 which skips two layers.
    const std::vector<std::uint64_t> layers{0, 1, 2, 3, 0, 1, 2};
    // The edge from 0 to 3 runs from layer 0 to layer 3 and needs a dummy in layers 1 and 2, which
    // become nodes 7 and 8.
    const auto built = layering::build_graph(7, layers,
                                             {{0, 1, 0, false},
                                              {1, 2, 1, false},
                                              {2, 3, 2, false},
                                              {0, 3, 3, false},
                                              {4, 5, 4, false}});
    const LayeredGraph& g = built.graph;
    EXPECT_EQ(built.chains[3].nodes, (std::vector<std::uint64_t>{0, 7, 8, 3}));
    EXPECT_EQ(g.layers[1], (std::vector<std::uint64_t>{1, 5, 7}));
    EXPECT_EQ(g.layers[2], (std::vector<std::uint64_t>{2, 6, 8}));
    // `pos` must be the inverse of `layers`: looking up the node at place i gives i again.
    for (std::size_t l = 0; l < g.layers.size(); ++l)
        for (std::size_t i = 0; i < g.layers[l].size(); ++i) EXPECT_EQ(g.pos[g.layers[l][i]], i);
}

// Neighbour lists hold one entry per edge, not per distinct neighbour. The reversed flag does not
// alter them, as the edge is already given from upper to lower node.
TEST(EdgeChains, ParallelEdgesRepeatNeighbours) {
    const auto built = layering::build_graph(2, {0, 1}, {{0, 1, 0, false}, {0, 1, 1, true}});
    EXPECT_EQ(built.graph.succs[0], (std::vector<std::uint64_t>{1, 1}));
    EXPECT_EQ(built.graph.preds[1], (std::vector<std::uint64_t>{0, 0}));
}

TEST(CycleRemoval, DeepChainDoesNotUseTheCallStack) {
    // A search recursing once per node would go 200000 calls deep here. Starting at node 0, only
    // the last edge leads back to a node still on the path, so exactly one edge is reversed.
    constexpr std::size_t n = 200000;
    Pairs edges;
    for (std::uint64_t i = 0; i + 1 < n; ++i) edges.emplace_back(i, i + 1);
    edges.emplace_back(n - 1, 0);
    const auto reversed = cycle::back_edges(n, edges);
    EXPECT_TRUE(reversed.back());
    EXPECT_EQ(std::count(reversed.begin(), reversed.end(), true), 1);
}

}  // namespace
}  // namespace diagram
