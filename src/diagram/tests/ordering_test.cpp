/*
 * Checks the ordering of nodes within layers against slow but simple models. `brute_crossings`
 * counts crossings straight from the definition and validates both the fast count and the
 * predicted effect of a swap. `reference_order` repeats the whole ordering with full recounts and
 * must end in exactly the same order. Both models read `pos`, so code that swaps nodes by hand has
 * to update it together with `layers`.
 */
#include <gtest/gtest.h>

#include "diagram/ordering.hpp"
#include "diagram/stages.hpp"
#include "graph_fixtures.hpp"

namespace diagram {
namespace {

using testing_fixtures::layered_from;
using testing_fixtures::random_dag;
using List = std::vector<std::uint64_t>;

// The definition, pair by pair: segments whose ends are in strictly
// opposite order.
std::uint64_t brute_crossings(const LayeredGraph& g, std::uint64_t l) {
    // The last layer has no gap below it. Written as an addition, the test also holds for an empty
    // graph, where `size() - 1` would wrap.
    if (l + 1 >= g.layers.size()) return 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> segs;
    for (auto u : g.layers[l])
        for (auto v : g.succs[u]) segs.emplace_back(g.pos[u], g.pos[v]);
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < segs.size(); ++i)
        for (std::size_t j = i + 1; j < segs.size(); ++j) {
            const auto [a1, b1] = segs[i];
            const auto [a2, b2] = segs[j];
            // Both comparisons are strict, so segments sharing an end never count. Ends (0, 1) and
            // (1, 0) cross, while (0, 1) and (1, 1) do not.
            if ((a1 < a2 && b2 < b1) || (a2 < a1 && b1 < b2)) ++count;
        }
    return count;
}

std::uint64_t brute_total(const LayeredGraph& g) {
    std::uint64_t total = 0;
    for (std::uint64_t l = 0; l < g.layers.size(); ++l) total += brute_crossings(g, l);
    return total;
}

TEST(Ordering, OneLayerKeepsInputOrder) {
    auto built = layered_from(4, {});
    ordering::order(built.graph);
    EXPECT_EQ(built.graph.layers[0], (List{0, 1, 2, 3}));
}

TEST(Ordering, DownSweepUncrossesTwoEdges) {
    // a, b in layer 0; c, d in layer 1; a -> d and b -> c.
    auto built = layered_from(4, {{0, 3}, {1, 2}});
    LayeredGraph& g = built.graph;
    // Before sorting, a layer lists its nodes by index, which leaves the two edges crossed.
    ASSERT_EQ(g.layers[1], (List{2, 3}));
    EXPECT_EQ(ordering::crossings(g, 0), 1u);
    // Node 2 hangs under position 1 and node 3 under position 0, so node 3 moves to the front.
    ordering::sort_layer(g, 1, ordering::Side::Up);
    EXPECT_EQ(g.layers[1], (List{3, 2}));
    EXPECT_EQ(g.pos[3], 0u);
    EXPECT_EQ(ordering::crossings(g, 0), 0u);
}

TEST(Ordering, NodeWithoutNeighboursKeysOnItsOwnPlaceAndTiesAreStable) {
    // Layer 1 is c, d, e: c has no upper neighbour (key 0), d hangs under a
    // (key 0), e under b (key 1). c was first and stays first.
    auto built = layered_from(5, {{0, 3}, {1, 4}, {2, 3}});
    LayeredGraph& g = built.graph;
    // Node 2 is a source pulled next to 3, so layer 0 is 0, 1, 2; make a
    // layer 1 of 3 and 4 and check the tie rule on layer 0 going down.
    ASSERT_EQ(g.layers[0], (List{0, 1, 2}));
    ordering::sort_layer(g, 0, ordering::Side::Down);
    // Keys: 0 -> pos(3)=0, 1 -> pos(4)=1, 2 -> pos(3)=0: stable gives 0, 2, 1.
    EXPECT_EQ(g.layers[0], (List{0, 2, 1}));
}

struct CrossCase {
    const char* name;
    std::size_t nodes;
    std::vector<cycle::EdgePair> edges;
    std::uint64_t crossings;
};

class CrossingCount : public testing::TestWithParam<CrossCase> {};

// Tests both counters against a number worked out by hand, so a mistake they shared would still
// show.
TEST_P(CrossingCount, MatchesTheDefinition) {
    const auto& c = GetParam();
    const auto built = layered_from(c.nodes, c.edges);
    EXPECT_EQ(ordering::crossings(built.graph, 0), c.crossings);
    EXPECT_EQ(brute_crossings(built.graph, 0), c.crossings);
}

// In the 2x3 case every pair of the three lower nodes gives one crossing, hence 3. In the parallel
// case each of the two equal edges crosses 1 -> 2 once, hence 2.
INSTANTIATE_TEST_SUITE_P(
    Gaps, CrossingCount,
    testing::Values(CrossCase{"none", 4, {{0, 2}, {1, 3}}, 0},
                    CrossCase{"one", 4, {{0, 3}, {1, 2}}, 1},
                    CrossCase{"shared_end_never_crosses", 3, {{0, 2}, {1, 2}}, 0},
                    CrossCase{"parallel_pair_crosses_twice", 4, {{0, 3}, {0, 3}, {1, 2}}, 2},
                    CrossCase{"parallels_do_not_cross_each_other", 2, {{0, 1}, {0, 1}}, 0},
                    CrossCase{"full_bipartite_2x3", 5, {{0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4}}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Ordering, FastCountAndSwapDeltaAgreeWithRecounting) {
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        auto built = layered_from(40, random_dag(seed, 40, 70));
        LayeredGraph& g = built.graph;
        for (std::uint64_t l = 0; l < g.layers.size(); ++l) {
            ASSERT_EQ(ordering::crossings(g, l), brute_crossings(g, l)) << "seed " << seed;
            auto& layer = g.layers[l];
            for (std::size_t k = 0; k + 1 < layer.size(); ++k) {
                const std::uint64_t before = brute_total(g);
                // The prediction has to be asked for while the old order is still in place. The
                // swap is not undone afterwards, so later steps are checked on orders that sorting
                // alone might not produce.
                const std::int64_t predicted = ordering::swap_delta(g, l, k);
                std::swap(layer[k], layer[k + 1]);
                g.pos[layer[k]] = k;
                g.pos[layer[k + 1]] = k + 1;
                const std::uint64_t after = brute_total(g);
                // Signed, because a swap can lower the count as well as raise it.
                ASSERT_EQ(static_cast<std::int64_t>(after) - static_cast<std::int64_t>(before), predicted)
                    << "seed " << seed << " layer " << l << " k " << k;
            }
        }
    }
}

// The transposition phase as first written: recount both gaps next to the
// layer around every trial swap and undo it unless the sum drops.
void reference_order(LayeredGraph& g) {
    const std::uint64_t L = g.layers.size();
    if (L >= 2)
        for (int round = 0; round < 3; ++round) {
            for (std::uint64_t l = 1; l < L; ++l) ordering::sort_layer(g, l, ordering::Side::Up);
            // The condition tests `l` and then decrements it, so with four layers the body sees 2,
            // 1, 0 and the unsigned index never wraps inside the loop.
            for (std::uint64_t l = L - 1; l-- > 0;) ordering::sort_layer(g, l, ordering::Side::Down);
        }
    // Swapping two nodes of layer l only changes the gaps directly above and below it, so
    // comparing this sum is as good as comparing the total.
    auto around = [&](std::uint64_t l) {
        return (l > 0 ? brute_crossings(g, l - 1) : 0) + (l + 1 < L ? brute_crossings(g, l) : 0);
    };
    for (int pass = 0; pass < 4; ++pass) {
        bool kept = false;
        for (std::uint64_t l = 0; l < L; ++l) {
            auto& layer = g.layers[l];
            for (std::size_t k = 0; k + 1 < layer.size(); ++k) {
                const auto before = around(l);
                std::swap(layer[k], layer[k + 1]);
                g.pos[layer[k]] = k;
                g.pos[layer[k + 1]] = k + 1;
                // Only a strict drop is kept. Keeping ties as well would lead to a different final
                // order, and swaps that gain nothing could go on being made in every pass. After a
                // kept swap the moved node sits at k + 1 and is tried against the next one, so it
                // can travel several places in one pass.
                if (around(l) < before) {
                    kept = true;
                } else {
                    std::swap(layer[k], layer[k + 1]);
                    g.pos[layer[k]] = k;
                    g.pos[layer[k + 1]] = k + 1;
                }
            }
        }
        // A pass without a kept swap leaves the order as it was, so further passes would repeat
        // the same trials.
        if (!kept) break;
    }
}

TEST(Ordering, SameOrderAsRecountingEveryTrialSwap) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        auto fast = layered_from(60, random_dag(seed, 60, 100));
        // Copied before either is ordered, so both start from the same arrangement.
        auto slow = fast;
        ordering::order(fast.graph);
        reference_order(slow.graph);
        // Compares the orders themselves and not just their crossing counts, so ties have to be
        // settled the same way in both.
        ASSERT_EQ(fast.graph.layers, slow.graph.layers) << "seed " << seed;
        ASSERT_EQ(fast.graph.pos, slow.graph.pos) << "seed " << seed;
    }
}

TEST(Ordering, NeverWorseThanTheStartingOrder) {
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        auto built = layered_from(50, random_dag(seed, 50, 80));
        // Sorting a layer by its neighbours on one side can add crossings on the other, so the
        // total is compared with the unsorted order over many seeds.
        const std::uint64_t start = layered::total_crossings(built.graph);
        ordering::order(built.graph);
        EXPECT_LE(layered::total_crossings(built.graph), start) << "seed " << seed;
    }
}

}  // namespace
}  // namespace diagram
