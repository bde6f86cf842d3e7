#include <gtest/gtest.h>

#include "diagram/routing.hpp"
#include "graph_fixtures.hpp"

namespace diagram {
namespace {

using testing_fixtures::layered_from;

using testing_fixtures::kConfig;

TEST(Routing, GapSizeAndTrackPositions) {
    routing::GapRouting gap;
    EXPECT_EQ(routing::gap_size(gap, kConfig), 30);
    gap.track_count = 1;
    EXPECT_EQ(routing::gap_size(gap, kConfig), 30);
    gap.track_count = 2;
    EXPECT_EQ(routing::gap_size(gap, kConfig), 40);
    gap.track_count = 4;
    EXPECT_EQ(routing::gap_size(gap, kConfig), 60);
    EXPECT_EQ(routing::track_position(0, 100, kConfig), 115);
    EXPECT_EQ(routing::track_position(2, 100, kConfig), 135);
}

TEST(Routing, PushPointDropsRepeatsAndMergesStraightRuns) {
    std::vector<Point> line;
    routing::push_point(line, {0, 0});
    routing::push_point(line, {0, 0.00005f});  // equal within 1e-4: dropped
    EXPECT_EQ(line.size(), 1u);
    routing::push_point(line, {0, 10});
    routing::push_point(line, {0, 20});  // the vertical run goes on
    EXPECT_EQ(line, (std::vector<Point>{{0, 0}, {0, 20}}));
    routing::push_point(line, {5, 20});
    routing::push_point(line, {9, 20});  // the horizontal run goes on
    routing::push_point(line, {9, 30});
    EXPECT_EQ(line, (std::vector<Point>{{0, 0}, {0, 20}, {9, 20}, {9, 30}}));
}

// Layer 0: nodes 0 and 1; layer 1: nodes 2 and 3; edges from `edges`;
// every node breadth 0 at the given coordinates.
routing::Routing route_two_layers(const std::vector<cycle::EdgePair>& edges,
                                  const std::vector<float>& coords) {
    const auto built = layered_from(coords.size(), edges);
    const std::vector<float> breadth(coords.size(), 0.0f);
    return routing::route(built.graph, coords, breadth, built.chains);
}

struct TrackCase {
    const char* name;
    std::vector<cycle::EdgePair> edges;
    std::vector<float> coords;
    std::vector<std::int64_t> tracks;  // per upper node 0, 1
    std::uint32_t track_count;
};

class Tracks : public testing::TestWithParam<TrackCase> {};

TEST_P(Tracks, AssignFirstFreeTrack) {
    const TrackCase& c = GetParam();
    const auto r = route_two_layers(c.edges, c.coords);
    ASSERT_EQ(r.gaps.size(), 1u);
    EXPECT_EQ(r.gaps[0].track_count, c.track_count);
    EXPECT_EQ(r.track_of[0], c.tracks[0]);
    EXPECT_EQ(r.track_of[1], c.tracks[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, Tracks,
    testing::Values(
        TrackCase{"overlapping_spans", {{0, 3}, {1, 2}}, {0, 10, 5, 20}, {0, 1}, 2},
        TrackCase{"touching_spans_share", {{0, 2}, {1, 3}}, {0, 10, 10, 20}, {0, 0}, 1},
        TrackCase{"straight_within_half", {{0, 2}, {0, 3}, {1, 3}}, {0, 100, 0.2f, 0.4f}, {-1, 0}, 1},
        TrackCase{"all_straight", {{0, 2}, {1, 3}}, {0, 50, 0.3f, 50}, {-1, -1}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Routing, DriftedDummyStillGetsATrackForItsBend) {
    // A chain 0 -> d1 -> d2 -> 1 whose run goes straight through d1 (0.4
    // from the start) but then bends at d2 (0.8 from the start): d1's own
    // span is 0.4 wide, so the span rule alone leaves it without a track.
    const auto chains = layering::build_graph(2, {0, 3}, {{0, 1, 0, false}});
    const LayeredGraph& g = chains.graph;
    ASSERT_EQ(chains.chains[0].nodes, (std::vector<std::uint64_t>{0, 2, 3, 1}));
    const std::vector<float> coords{0, 0.8f, 0.4f, 0.8f};
    const std::vector<float> breadth(4, 0.0f), depth(4, 0.0f);
    const auto r = routing::route(g, coords, breadth, chains.chains);
    EXPECT_EQ(r.track_of[2], 0);
    EXPECT_EQ(r.gaps[1].track_count, 1u);
    routing::Bands bands{{0, 30, 60, 90}, {0, 0, 0, 0}};
    const auto line = routing::polyline(chains.chains[0], g, coords, breadth, depth, bands, r, kConfig);
    EXPECT_EQ(line, (std::vector<Point>{{0, 0}, {0, 45}, {0.8f, 45}, {0.8f, 90}}));
}

}  // namespace
}  // namespace diagram
