#pragma once
// Crossing reduction: barycenter sweeps, then adjacent transpositions.
// Changes only the order within layers (`layers` and `pos`).
#include <cstdint>

#include "diagram/graph.hpp"

namespace diagram::ordering {

enum class Side : std::uint8_t {
    Up,    // order by upper neighbours (`preds`)
    Down,  // order by lower neighbours (`succs`)
};

// The whole stage, in place: three rounds of a down and an up sweep (with at
// least two layers), then at most four transposition passes that keep a swap
// only when it strictly lowers the crossings next to the layer.
void order(LayeredGraph& graph);

// Stable sort of layer `l` by the mean position of each node's neighbours
// on `side`; a node without neighbours there keys on its own position.
void sort_layer(LayeredGraph& graph, std::uint64_t l, Side side);

// Crossings between layer l and layer l+1 (0 for the last layer): pairs of
// segments whose ends are in strictly opposite order. Segments that share
// an end never cross; a repeated segment counts once per repetition.
// O(s log s) for s segments.
std::uint64_t crossings(const LayeredGraph& graph, std::uint64_t l);

// Change in the crossings next to layer l if the nodes at positions k and
// k+1 swapped places (negative when the swap helps). Exact: only segments
// at the two nodes change their relative order.
std::int64_t swap_delta(const LayeredGraph& graph, std::uint64_t l, std::size_t k);

}  // namespace diagram::ordering
