/*
 * Checks finished drawings from `layered::layout`, first against exact coordinates worked out by
 * hand for small inputs, then through properties that must hold for random graphs. The random
 * tests are parameterized by seed, which fixes the input. The track test goes through `run_stages`
 * instead, because a finished drawing does not show which track a bend was given.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "diagram/layered.hpp"
#include "diagram/stages.hpp"
#include "graph_fixtures.hpp"

namespace diagram {
namespace {

const LayoutConfig kDown{};
// Has to describe the same distances as the default settings, since the transpose test expects
// both layouts to match point for point.
const LayoutConfig kRight{30, 15, 10, 30, 1};

TEST(Layout, EmptyInputGivesAnEmptyDrawing) {
    DiagramInput in;
    in.add_edge(0, 1);  // ignored: there are no nodes
    const auto out = layered::layout(in, kDown);
    EXPECT_TRUE(out.nodes.empty());
    EXPECT_TRUE(out.edges.empty());
    EXPECT_EQ(out.size, (Point{0, 0}));
}

TEST(Layout, OneNode) {
    DiagramInput in;
    in.add_node(80, 40);
    const auto out = layered::layout(in, kDown);
    EXPECT_EQ(out.nodes, (std::vector<Point>{{0, 0}}));
    EXPECT_EQ(out.size, (Point{80, 40}));
}

TEST(Layout, NodesWithoutEdgesLineUpInOneBand) {
    DiagramInput in;
    in.add_node(40, 20);
    in.add_node(60, 50);
    in.add_node(10, 30);
    const auto out = layered::layout(in, kDown);
    // In x each node starts 30 after the previous one ends: 0 + 40 + 30 = 70, then 70 + 60 + 30 =
    // 160. In y each is centred in the 50 high band: (50 - 20) / 2 = 15, then 0, then (50 - 30) /
    // 2 = 10.
    EXPECT_EQ(out.nodes, (std::vector<Point>{{0, 15}, {70, 0}, {160, 10}}));
    EXPECT_EQ(out.size, (Point{170, 50}));
}

TEST(Layout, SelfLoopHasNoPolylineAndChangesNothing) {
    DiagramInput plain, looped;
    for (auto* in : {&plain, &looped}) {
        in->add_node(40, 20);
        in->add_node(40, 20);
        in->add_edge(0, 1);
    }
    looped.add_edge_flagged(1, 1);
    const auto a = layered::layout(plain, kDown);
    const auto b = layered::layout(looped, kDown);
    // The self-loop still takes its slot in the output, so output edges can be matched to input
    // edges by index.
    ASSERT_EQ(b.edges.size(), 2u);
    EXPECT_TRUE(b.edges[1].points.empty());
    EXPECT_TRUE(b.edges[1].flagged);
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_EQ(a.edges[0].points, b.edges[0].points);
    EXPECT_EQ(a.size, b.size);
}

TEST(Layout, OneEdgeRunsStraightBetweenAlignedCentres) {
    DiagramInput in;
    in.add_node(100, 40);
    in.add_node(60, 20);
    in.add_edge(0, 1);
    const auto out = layered::layout(in, kDown);
    // The widths differ, so it is the centres that must agree and not the left edges: 0 + 50 = 20
    // + 30.
    EXPECT_FLOAT_EQ(out.nodes[0].x + 50, out.nodes[1].x + 30);
    EXPECT_EQ(out.nodes[0].y, 0);
    EXPECT_EQ(out.nodes[1].y, 40 + 30);
    EXPECT_EQ(out.edges[0].points, (std::vector<Point>{{50, 40}, {50, 70}}));
}

TEST(Layout, TwoWayEdgesAreOneParallelGroup) {
    DiagramInput in;
    in.add_node(40, 20);
    in.add_node(40, 20);
    in.add_edge(0, 1);
    in.add_edge(1, 0);
    // Both nodes are 40 wide with their centres at 20. The second edge is drawn from its own
    // start, so its y runs upwards from 50 to 20.
    const auto out = layered::layout(in, kDown);
    // step = min(40 / 3, 10) = 10: moved -5 and +5.
    EXPECT_EQ(out.edges[0].points, (std::vector<Point>{{15, 20}, {15, 50}}));
    EXPECT_EQ(out.edges[1].points, (std::vector<Point>{{25, 50}, {25, 20}}));  // from b to a
}

TEST(Layout, ParallelStepIsBoundedByTheNarrowerNode) {
    struct Case {
        float wa, wb;
        int count;
        std::vector<float> shifts;
    };
    // The step is the narrower width divided by one more than the edge count, capped at 10. Three
    // edges on width 60 give 60 / 4 = 15, capped to 10, so -10, 0, 10; two on width 24 give 24 / 3
    // = 8, so -4 and 4.
    for (const Case& c : {Case{100, 60, 3, {-10, 0, 10}}, Case{24, 24, 2, {-4, 4}}}) {
        DiagramInput in;
        in.add_node(c.wa, 20);
        in.add_node(c.wb, 20);
        for (int k = 0; k < c.count; ++k) in.add_edge(0, 1);
        const auto out = layered::layout(in, kDown);
        const float centre = out.nodes[0].x + c.wa / 2;
        for (int k = 0; k < c.count; ++k) EXPECT_FLOAT_EQ(out.edges[k].points[0].x - centre, c.shifts[k]);
    }
}

TEST(Layout, BendUsesATrackFifteenBelowTheBand) {
    // 0 -> 2 and 0 -> 3: the fan-out from 0 bends on track 0 of gap 0.
    DiagramInput in;
    in.add_node(100, 40);
    in.add_node(20, 20);
    in.add_node(40, 20);
    in.add_node(40, 20);
    in.add_edge(0, 2);
    in.add_edge(0, 3);
    in.add_edge(1, 3);
    const auto out = layered::layout(in, kDown);
    int bent = 0;
    for (const auto& e : out.edges) {
        ASSERT_GE(e.points.size(), 2u);
        // One bend gives four points: the start, two on the track and the end. The first band ends
        // at 40, so track 0 lies at 40 + 15 = 55.
        if (e.points.size() == 4) {
            ++bent;
            EXPECT_EQ(e.points[1].y, 55);
            EXPECT_EQ(e.points[2].y, 55);
        }
    }
    // Nodes 2 and 3 cannot both be centred under node 0, so at least one of its edges has to bend.
    EXPECT_GE(bent, 1);
}

TEST(Layout, HorizontalIsTheTransposeOfVertical) {
    const auto in = testing_fixtures::random_input(7, 30, 45, false);
    DiagramInput swapped = in;
    // With width and height exchanged, both runs see the same breadths and depths in the layer
    // frame, so swapping x and y in one result must give the other.
    for (auto& n : swapped.nodes) std::swap(n.width, n.height);
    const auto right = layered::layout(in, kRight);
    const auto down = layered::layout(swapped, kDown);
    ASSERT_EQ(right.nodes.size(), down.nodes.size());
    for (std::size_t i = 0; i < right.nodes.size(); ++i)
        EXPECT_EQ(right.nodes[i], (Point{down.nodes[i].y, down.nodes[i].x}));
    for (std::size_t k = 0; k < right.edges.size(); ++k) {
        ASSERT_EQ(right.edges[k].points.size(), down.edges[k].points.size());
        for (std::size_t i = 0; i < right.edges[k].points.size(); ++i)
            EXPECT_EQ(right.edges[k].points[i],
                      (Point{down.edges[k].points[i].y, down.edges[k].points[i].x}));
    }
    EXPECT_EQ(right.size, (Point{down.size.y, down.size.x}));
}

// Invariants on random graphs with cycles, parallels and self-loops.
class RandomLayouts : public testing::TestWithParam<std::uint32_t> {};

struct Rect {
    float x0, y0, x1, y1;
};

// Whether the axis-parallel segment a-b passes through the open inside of r.
bool crosses_inside(Point a, Point b, const Rect& r) {
    // Shrinks the rectangle a little on every side, so that an edge ending on a node's border or
    // running along it does not count as passing through.
    constexpr float eps = 1e-3f;
    const float lo_x = std::min(a.x, b.x), hi_x = std::max(a.x, b.x);
    const float lo_y = std::min(a.y, b.y), hi_y = std::max(a.y, b.y);
    return lo_x < r.x1 - eps && hi_x > r.x0 + eps && lo_y < r.y1 - eps && hi_y > r.y0 + eps;
}

TEST_P(RandomLayouts, EdgesAreOrthogonalAvoidNodesAndConnectTheirEnds) {
    const std::uint32_t seed = GetParam();
    const auto in = testing_fixtures::random_input(seed, 40, 60, false);
    const auto out = layered::layout(in, kDown);
    ASSERT_EQ(out.nodes.size(), in.nodes.size());
    ASSERT_EQ(out.edges.size(), in.edges.size());
    std::vector<Rect> rects;
    for (std::size_t i = 0; i < in.nodes.size(); ++i)
        rects.push_back({out.nodes[i].x, out.nodes[i].y, out.nodes[i].x + in.nodes[i].width,
                         out.nodes[i].y + in.nodes[i].height});
    for (const Rect& r : rects) {
        EXPECT_GE(r.x0, -1e-3f);
        EXPECT_LE(r.x1, out.size.x + 1e-3f);
        EXPECT_LE(r.y1, out.size.y + 1e-3f);
    }
    for (std::size_t k = 0; k < in.edges.size(); ++k) {
        const auto& e = in.edges[k];
        const auto& pts = out.edges[k].points;
        EXPECT_EQ(out.edges[k].flagged, e.flagged);
        // Must be skipped before `front` and `back` are used below, which need a non-empty list.
        if (e.from == e.to) {
            EXPECT_TRUE(pts.empty());
            continue;
        }
        ASSERT_GE(pts.size(), 2u);
        // Starts on the far side of `from` and ends on the near side of `to`
        // (reversed edges the other way round), within the node's breadth.
        const Rect& from = rects[e.from];
        const Rect& to = rects[e.to];
        EXPECT_TRUE(pts.front().y == from.y1 || pts.front().y == from.y0) << "edge " << k;
        EXPECT_TRUE(pts.back().y == to.y0 || pts.back().y == to.y1) << "edge " << k;
        EXPECT_GE(pts.front().x, from.x0 - 1e-3f);
        EXPECT_LE(pts.front().x, from.x1 + 1e-3f);
        EXPECT_GE(pts.back().x, to.x0 - 1e-3f);
        EXPECT_LE(pts.back().x, to.x1 + 1e-3f);
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            const Point a = pts[i], b = pts[i + 1];
            EXPECT_TRUE(a.x == b.x || a.y == b.y) << "edge " << k << " segment " << i;
            // The edge's own two nodes are included, so a path may touch them but not run back
            // through them.
            for (std::size_t n = 0; n < rects.size(); ++n)
                EXPECT_FALSE(crosses_inside(a, b, rects[n])) << "edge " << k << " through node " << n;
        }
    }
}

TEST_P(RandomLayouts, TracksOfAGapCarryDisjointRuns) {
    const auto in = testing_fixtures::random_input(GetParam(), 40, 70, true);
    const auto s = layered::run_stages(in, kDown);
    const auto& g = s.graph;
    auto centre = [&](std::uint64_t v) { return double(s.coords[v]) + s.breadth[v] / 2.0; };
    for (std::size_t k = 0; k + 1 < g.layers.size(); ++k) {
        // Sized by `track_count`, so the indexing below also relies on every track number in the
        // table being below that count.
        std::vector<std::vector<std::pair<double, double>>> tracks(s.routing.gaps[k].track_count);
        for (const auto& [u, track] : s.routing.gaps[k].table) {
            if (!track) continue;
            // Recomputes the node's own span from the final coordinates. A dummy that got its
            // track late was placed with a span at least this wide, so the check holds for it too.
            double lo = centre(u), hi = lo;
            for (auto w : g.succs[u]) lo = std::min(lo, centre(w)), hi = std::max(hi, centre(w));
            // Spans that only touch at an end are allowed, matching the rule by which tracks are
            // handed out.
            for (const auto& [a, b] : tracks[*track]) EXPECT_FALSE(b > lo && a < hi) << "gap " << k;
            tracks[*track].emplace_back(lo, hi);
        }
    }
}

// The upper end of the range is excluded, so seeds 1 to 40 run, each through both parameterized
// tests.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomLayouts, testing::Range<std::uint32_t>(1, 41));

}  // namespace
}  // namespace diagram
