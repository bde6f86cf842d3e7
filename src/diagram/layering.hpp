#pragma once
// Layer assignment (longest path from the sources, sources pulled down next
// to their successors) and the layered graph with its dummy chains.
#include <cstdint>
#include <vector>

#include "diagram/cycle.hpp"
#include "diagram/graph.hpp"

namespace diagram::layering {

// Layer of every node for an acyclic list of oriented (from, to) pairs;
// afterwards every pair goes from a lower layer to a higher one.
std::vector<std::uint64_t> assign_layers(std::size_t node_count,
                                         const std::vector<cycle::EdgePair>& oriented);

// One kept edge after cycle removal, oriented downwards.
struct OrientedEdge {
    std::uint64_t upper = 0;
    std::uint64_t lower = 0;
    std::uint64_t edge = 0;  // input edge index
    bool reversed = false;
};

struct Chains {
    LayeredGraph graph;
    std::vector<EdgeChain> chains;  // one per kept edge, in the given order
};

// Builds the layered graph: real nodes in index order per layer, then one
// dummy per skipped layer of each edge, appended in chain order.
Chains build_graph(std::size_t node_count, const std::vector<std::uint64_t>& layers,
                   const std::vector<OrientedEdge>& edges);

}  // namespace diagram::layering
