#pragma once
// The layout's stages up to routing, exposed for tests and benchmarks that
// look inside (crossings, tracks). `layered::layout` is the only entry the
// views use.
#include <vector>

#include "diagram/graph.hpp"
#include "diagram/layered.hpp"
#include "diagram/routing.hpp"

namespace diagram::layered {

struct Stages {
    LayeredGraph graph;
    std::vector<EdgeChain> chains;  // one per kept edge, ascending input index
    std::vector<float> breadth;     // per node and dummy
    std::vector<float> depth;
    std::size_t real_count = 0;
    std::vector<float> coords;      // in-layer coordinate per node and dummy
    routing::Routing routing;
};

// Steps up to routing for an input with at least one node.
Stages run_stages(const DiagramInput& input, const LayoutConfig& config);

// Total crossings over all gaps of the ordered graph.
std::uint64_t total_crossings(const LayeredGraph& graph);

}  // namespace diagram::layered
