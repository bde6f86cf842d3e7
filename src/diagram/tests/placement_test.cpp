#include <gtest/gtest.h>

#include "diagram/placement.hpp"
#include "graph_fixtures.hpp"

namespace diagram {
namespace {

using testing_fixtures::layered_from;
using ordering::Side;

using testing_fixtures::kConfig;

TEST(Placement, MedianOfOddAndEvenCounts) {
    std::vector<double> odd{60, 10, 50};
    EXPECT_DOUBLE_EQ(placement::median(odd), 50);
    std::vector<double> even{50, 10};
    EXPECT_DOUBLE_EQ(placement::median(even), 30);
    std::vector<double> one{7};
    EXPECT_DOUBLE_EQ(placement::median(one), 7);
}

TEST(Placement, SingleNodeGoesToTheMedianOfItsNeighbours) {
    struct Case {
        std::vector<float> upper;  // centres of the upper neighbours (breadth 0)
        float centre;
    };
    for (const Case& c : {Case{{10, 50, 60}, 50}, Case{{10, 50}, 30}}) {
        const std::size_t k = c.upper.size();
        std::vector<cycle::EdgePair> edges;
        for (std::uint64_t i = 0; i < k; ++i) edges.emplace_back(i, k);
        const auto built = layered_from(k + 1, edges);
        std::vector<float> breadth(k + 1, 0.0f);
        breadth[k] = 20;
        std::vector<float> coords = c.upper;
        coords.push_back(0);
        placement::place_layer(built.graph, breadth, k + 1, kConfig, 1, Side::Up, coords);
        EXPECT_FLOAT_EQ(coords[k] + 10, c.centre);
    }
}

// Layer 1 holds two nodes hanging under one node of layer 0 at centre 100.
struct PoolCase {
    const char* name;
    std::size_t real_count;  // 3: both real; 2: the second node of layer 1 is a dummy
    float breadth_b;
    float coord_a, coord_b;
};

class Pooling : public testing::TestWithParam<PoolCase> {};

TEST_P(Pooling, KeepsTheGapAndSplitsTheMissByWeight) {
    const PoolCase& c = GetParam();
    const auto built = layered_from(3, {{0, 1}, {0, 2}});
    std::vector<float> breadth{0, 40, c.breadth_b};
    std::vector<float> coords{100, 0, 0};
    placement::place_layer(built.graph, breadth, c.real_count, kConfig, 1, Side::Up, coords);
    EXPECT_NEAR(coords[1], c.coord_a, 1e-4);
    EXPECT_NEAR(coords[2], c.coord_b, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Layers, Pooling,
    testing::Values(
        // off 0 and 70, wanted 80 and 10, pooled to 45: centres 65 and 135.
        PoolCase{"two_real_nodes", 3, 40, 45, 115},
        // off 0 and 55, wanted 80 (w 1) and 45 (w 2): mean 170/3. The dummy
        // misses by 35/3, the real node by 70/3.
        PoolCase{"real_then_dummy", 2, 0, 170.0f / 3, 170.0f / 3 + 55}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Placement, LayersWithoutNeighboursKeepTheLeftPacking) {
    const auto built = layered_from(3, {});
    const std::vector<float> breadth{40, 10, 25};
    const auto coords = placement::place(built.graph, breadth, 3, kConfig);
    EXPECT_EQ(coords, (std::vector<float>{0, 70, 110}));
}

TEST(Placement, NodeWithoutNeighboursOnTheSweepSideOnlyMovesWhenPushed) {
    // Layer 1: node 2 (no upper neighbour, at 0) then node 3 under node 0
    // which sits far right. Node 2 stays, node 3 moves right.
    const auto built = layered_from(4, {{0, 3}, {1, 2}});
    ASSERT_EQ(built.graph.layers[1], (std::vector<std::uint64_t>{2, 3}));
    LayeredGraph g = built.graph;
    g.preds[2].clear();
    std::vector<float> breadth{20, 20, 20, 20};
    std::vector<float> coords{500, 0, 0, 50};
    placement::place_layer(g, breadth, 4, kConfig, 1, Side::Up, coords);
    EXPECT_FLOAT_EQ(coords[2], 0);
    EXPECT_FLOAT_EQ(coords[3], 500);
    // Now aim node 3 left of node 2: it pushes node 2 by a tiny weight only.
    coords = {-100, 0, 0, 50};
    placement::place_layer(g, breadth, 4, kConfig, 1, Side::Up, coords);
    EXPECT_NEAR(coords[3] - coords[2], 50, 1e-3);
    EXPECT_LT(coords[2], -140);
}

TEST(Placement, KeepsOrderAndGapsAndStartsAtZero) {
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        const auto in = testing_fixtures::random_input(seed, 60, 100, true);
        std::vector<cycle::EdgePair> edges;
        for (const auto& e : in.edges) edges.emplace_back(e.from, e.to);
        const auto built = layered_from(60, edges);
        const auto& g = built.graph;
        std::vector<float> breadth(g.node_count(), 0.0f);
        for (std::size_t i = 0; i < 60; ++i) breadth[i] = in.nodes[i].width;
        const auto coords = placement::place(g, breadth, 60, kConfig);
        float smallest = coords[0];
        for (const auto& layer : g.layers)
            for (std::size_t i = 0; i + 1 < layer.size(); ++i) {
                const auto a = layer[i], b = layer[i + 1];
                const float gap = (a < 60 && b < 60) ? 30 : (a >= 60 && b >= 60) ? 10 : 15;
                EXPECT_GE(coords[b] - (coords[a] + breadth[a]), gap - 1e-3) << "seed " << seed;
            }
        for (const float c : coords) smallest = std::min(smallest, c);
        EXPECT_EQ(smallest, 0.0f);
    }
}

}  // namespace
}  // namespace diagram
