#pragma once
// Layered diagram layout.
//
// Lays out a directed graph of rectangles in layers (Sugiyama style): cycle
// removal, longest-path layering, dummy chains for long edges, crossing
// reduction, placement by weighted isotonic regression and orthogonal edge
// routing on tracks between the layers. One call, `layered::layout`, takes
// the node sizes, the edges and the spacing, and returns node corners, one
// polyline per edge and the drawing's size.
//
// Ownership and threads: the caller owns the input; every call builds its
// own working state and returns an owned result, so layouts may run on any
// thread, several at a time. The layout keeps nothing between calls and
// never touches anything but its arguments.
#include <cstdint>
#include <vector>

namespace diagram {

struct NodeSize {
    float width = 0;
    float height = 0;
};

struct DiagramEdge {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    bool flagged = false;  // the caller's mark, copied into the result
};

// The graph to lay out. Self-loops and parallel edges (either direction)
// are allowed; endpoints must name added nodes and sizes must be finite and
// non-negative (the callers guarantee both, nothing here checks).
struct DiagramInput {
    std::vector<NodeSize> nodes;
    std::vector<DiagramEdge> edges;

    std::uint64_t add_node(float width, float height);
    void add_edge(std::uint64_t from, std::uint64_t to);
    void add_edge_flagged(std::uint64_t from, std::uint64_t to);
};

// Spacing. Both callers pass the defaults below and pick `horizontal`.
struct LayoutConfig {
    float node_gap = 30;        // in-layer gap between two real nodes
    float node_dummy_gap = 15;  // real to dummy gap; band edge to first track
    float dummy_gap = 10;       // dummy to dummy gap; track to track distance
    float min_layer_gap = 30;   // smallest distance between two layer bands
    std::uint8_t horizontal = 0;  // 0: layers top to bottom; 1: left to right
};

struct Point {
    float x = 0;
    float y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct RoutedEdge {
    std::vector<Point> points;  // from the edge's `from` to its `to`; empty for a self-loop
    bool flagged = false;
};

struct DiagramLayout {
    std::vector<Point> nodes;       // top-left corner per input node, in input order
    std::vector<RoutedEdge> edges;  // one per input edge, in input order
    Point size;                     // width (x) and height (y) of the drawing
};

namespace layered {

DiagramLayout layout(const DiagramInput& input, const LayoutConfig& config);

}  // namespace layered
}  // namespace diagram
