#pragma once
// Coordinate placement: the in-layer coordinate (left or top edge) of every
// node and dummy, keeping each layer's order and minimum gaps while pulling
// nodes towards the median of their neighbours. Dummies weigh twice as much
// as real nodes, so long edges straighten first.
#include <cstdint>
#include <vector>

#include "diagram/graph.hpp"
#include "diagram/layered.hpp"
#include "diagram/ordering.hpp"

namespace diagram::placement {

using ordering::Side;

// Coordinates of all nodes (real nodes are those below `real_count`),
// shifted so the smallest is 0. `breadth` has one entry per node, 0 for dummies.
std::vector<float> place(const LayeredGraph& graph, const std::vector<float>& breadth,
                         std::size_t real_count, const LayoutConfig& config);

// Re-places layer l against the current centres of its neighbours on `side`
// by weighted isotonic regression (pool adjacent violators); the result is
// the least-squares placement that keeps every minimum gap.
void place_layer(const LayeredGraph& graph, const std::vector<float>& breadth,
                 std::size_t real_count, const LayoutConfig& config, std::uint64_t l, Side side,
                 std::vector<float>& coords);

// Median of the values (mean of the middle two for an even count); the
// values are sorted in place. Requires a non-empty list.
double median(std::vector<double>& values);

}  // namespace diagram::placement
