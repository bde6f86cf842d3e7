#pragma once
// Edge routing: orthogonal polylines whose in-layer runs lie on tracks in
// the gaps between layer bands. Works in the layer frame (first coordinate
// in-layer, second along the layer axis); the driver swaps for horizontal.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "diagram/graph.hpp"
#include "diagram/layered.hpp"

namespace diagram::routing {

// The tracks of the gap between layer k and layer k+1.
struct GapRouting {
    // Each node of layer k with a lower neighbour, in layer order, with its
    // track, or none when its segments in the gap run straight.
    std::vector<std::pair<std::uint64_t, std::optional<std::uint32_t>>> table;
    std::uint32_t track_count = 0;
};

struct Routing {
    std::vector<GapRouting> gaps;      // L-1 gaps, in order
    std::vector<std::int64_t> track_of;  // per node: its track in the gap below it, -1 for none
};

// Tracks for every gap. A node whose segments spread over half a unit or
// more takes the first track whose intervals it does not overlap (a new one
// when all do). A chain can also bend below a dummy whose own span is
// narrower (its run went straight through with a small drift); such a dummy
// gets a track too, assigned after the others in its gap so they keep theirs.
Routing route(const LayeredGraph& graph, const std::vector<float>& coords,
              const std::vector<float>& breadth, const std::vector<EdgeChain>& chains);

// Depth of gap k: `min_layer_gap`, or enough for its tracks and the margins.
float gap_size(const GapRouting& gap, const LayoutConfig& config);

// Where track t of a gap lies on the layer axis, given the far edge of the
// band above it.
float track_position(std::uint32_t track, float band_end, const LayoutConfig& config);

// Appends a point, dropping a repeat and merging a point that continues a
// straight run (coordinates closer than 1e-4 count as equal).
void push_point(std::vector<Point>& line, Point p);

// Band geometry for building polylines.
struct Bands {
    std::vector<float> start;      // per layer
    std::vector<float> thickness;  // per layer
};

// The polyline of one chain from its upper end to its lower end, reversed
// for a reversed chain so it runs from the edge's `from` to its `to`.
std::vector<Point> polyline(const EdgeChain& chain, const LayeredGraph& graph,
                            const std::vector<float>& coords, const std::vector<float>& breadth,
                            const std::vector<float>& depth, const Bands& bands,
                            const Routing& routing, const LayoutConfig& config);

}  // namespace diagram::routing
