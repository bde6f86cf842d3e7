/*
 * Turns placed coordinates into orthogonal edge paths in two steps. `route` computes how far each
 * node's segments spread in the gap below it and packs those spans onto tracks, first fit,
 * recording the result in `track_of`. `polyline` later walks one chain and bends at the recorded
 * track. Both decide where a bend occurs by the same comparison, so they must be given the same
 * chains, coordinates and breadths. `gap_size` needs the final track counts, so it can only follow
 * `route`.
 */
#include "diagram/routing.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace diagram::routing {
namespace {

// Shared by `route` and `polyline`: if the two used different limits, `polyline` could bend below
// a node that was never given a track.
constexpr double kStraight = 0.5;     // spans narrower than this run straight
constexpr double kSamePoint = 1e-4;   // coordinates this close are equal

double centre(const std::vector<float>& coords, const std::vector<float>& breadth, std::uint64_t v) {
    return static_cast<double>(coords[v]) + static_cast<double>(breadth[v]) / 2.0;
}

struct Interval {
    double lo, hi;
};

// First track none of whose intervals overlaps (lo, hi); touching ends do
// not overlap. Adds a track when every one does.
std::uint32_t take_track(std::vector<std::vector<Interval>>& tracks, Interval span) {
    // First fit in index order: with (0, 10) on track 0, the span (10, 15) also goes there,
    // because 10 > 10 is false.
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const bool overlaps = std::any_of(tracks[t].begin(), tracks[t].end(), [&](const Interval& iv) {
            return iv.hi > span.lo && iv.lo < span.hi;
        });
        if (!overlaps) {
            tracks[t].push_back(span);
            return static_cast<std::uint32_t>(t);
        }
    }
    tracks.push_back({span});
    return static_cast<std::uint32_t>(tracks.size() - 1);
}

}  // namespace

Routing route(const LayeredGraph& g, const std::vector<float>& coords,
              const std::vector<float>& breadth, const std::vector<EdgeChain>& chains) {
    Routing out;
    out.track_of.assign(g.node_count(), -1);
    const std::size_t layer_count = g.layers.size();
    // Must come before the resize: with no layers, `layer_count - 1` would wrap around to a huge
    // size.
    if (layer_count < 2) return out;
    out.gaps.resize(layer_count - 1);

    // The span of every node's segments into the gap below it: its own
    // centre widened by its lower neighbours' centres.
    std::vector<Interval> span(g.node_count());
    for (std::uint64_t u = 0; u < g.node_count(); ++u) {
        double lo = centre(coords, breadth, u), hi = lo;
        for (const auto w : g.succs[u]) {
            const double c = centre(coords, breadth, w);
            lo = std::min(lo, c);
            hi = std::max(hi, c);
        }
        span[u] = {lo, hi};
    }

    // Bends the polylines will make below a node that the span rule leaves
    // without a track (only dummies can be such nodes: a chain's first node
    // spans all of its lower neighbours). Found before assignment so each
    // gap can add them after its regular nodes.
    std::vector<std::vector<std::pair<std::uint64_t, Interval>>> extra(layer_count - 1);
    for (const EdgeChain& chain : chains) {
        // `v` is where the line currently runs, which is not always the centre of the last node
        // passed.
        double v = centre(coords, breadth, chain.nodes.front());
        for (std::size_t i = 1; i < chain.nodes.size(); ++i) {
            const double p = centre(coords, breadth, chain.nodes[i]);
            // Leaving `v` unchanged lets small drifts add up. With centres 10, 10.4 and 10.8 the
            // first step is straight, but the second measures 0.8 from 10 and bends below the
            // dummy at 10.4. That dummy's own span is only 0.4 wide, so it is queued here with the
            // span 10 to 10.8.
            if (std::abs(p - v) < kStraight) continue;
            const std::uint64_t reached = chain.nodes[i - 1];
            const Interval own = span[reached];
            if (own.hi - own.lo < kStraight)
                extra[g.layer_of[reached]].push_back(
                    {reached, {std::min({own.lo, v, p}), std::max({own.hi, v, p})}});
            v = p;
        }
    }

    std::vector<std::vector<Interval>> tracks;
    for (std::size_t k = 0; k + 1 < layer_count; ++k) {
        tracks.clear();
        GapRouting& gap = out.gaps[k];
        for (const std::uint64_t u : g.layers[k]) {
            if (g.succs[u].empty()) continue;
            if (span[u].hi - span[u].lo < kStraight) {
                // The row is kept even without a track, because the late bends below look it up
                // and fill it in.
                gap.table.emplace_back(u, std::nullopt);
                continue;
            }
            const std::uint32_t t = take_track(tracks, span[u]);
            gap.table.emplace_back(u, t);
            out.track_of[u] = t;
        }
        if (!extra[k].empty()) {
            std::unordered_map<std::uint64_t, std::size_t> row;
            for (std::size_t i = 0; i < gap.table.size(); ++i) row.emplace(gap.table[i].first, i);
            for (const auto& [u, bend] : extra[k]) {
                const std::uint32_t t = take_track(tracks, bend);
                gap.table[row.at(u)].second = t;
                out.track_of[u] = t;
            }
        }
        // Counted last, since the late bends may have opened new tracks.
        gap.track_count = static_cast<std::uint32_t>(tracks.size());
    }
    return out;
}

float gap_size(const GapRouting& gap, const LayoutConfig& c) {
    // Also keeps the unsigned `track_count - 1` below from wrapping. With a dummy gap of 10 and a
    // node-dummy gap of 15, three tracks need 2 * 10 + 2 * 15 = 50.
    if (gap.track_count == 0) return c.min_layer_gap;
    return std::max(c.min_layer_gap,
                    static_cast<float>(gap.track_count - 1) * c.dummy_gap + 2 * c.node_dummy_gap);
}

float track_position(std::uint32_t track, float band_end, const LayoutConfig& c) {
    return static_cast<float>(track) * c.dummy_gap + (band_end + c.node_dummy_gap);
}

void push_point(std::vector<Point>& line, Point p) {
    auto same = [](float a, float b) { return std::abs(static_cast<double>(a) - b) < kSamePoint; };
    if (!line.empty() && same(line.back().x, p.x) && same(line.back().y, p.y)) return;
    // If the last two points and `p` share an x or a y, the middle one is redundant: (50, 40),
    // (50, 55) followed by (50, 70) becomes (50, 40), (50, 70).
    if (line.size() >= 2) {
        const Point& prev = line[line.size() - 2];
        const Point& last = line.back();
        if ((same(prev.x, last.x) && same(last.x, p.x)) || (same(prev.y, last.y) && same(last.y, p.y))) {
            line.back() = p;
            return;
        }
    }
    line.push_back(p);
}

std::vector<Point> polyline(const EdgeChain& chain, const LayeredGraph& g,
                            const std::vector<float>& coords, const std::vector<float>& breadth,
                            const std::vector<float>& depth, const Bands& bands,
                            const Routing& routing, const LayoutConfig& config) {
    // Nodes are centred in their band along the layer axis: a depth of 20 in a band 50 thick
    // starts 15 in.
    auto near_side = [&](std::uint64_t v) {
        const auto k = g.layer_of[v];
        return bands.start[k] + (bands.thickness[k] - depth[v]) / 2;
    };
    std::vector<Point> line;
    const std::uint64_t first = chain.nodes.front();
    double v = centre(coords, breadth, first);
    line.push_back({static_cast<float>(v), near_side(first) + depth[first]});
    for (std::size_t i = 1; i < chain.nodes.size(); ++i) {
        const double p = centre(coords, breadth, chain.nodes[i]);
        if (std::abs(p - v) < kStraight) continue;
        const std::uint64_t reached = chain.nodes[i - 1];
        const auto k = g.layer_of[reached];
        const std::int64_t track = routing.track_of[reached];
        // Checked before the cast, which would turn -1 into the largest track number.
        if (track < 0) invariant_failed("every bend has a track");
        const float ty = track_position(static_cast<std::uint32_t>(track),
                                        bands.start[k] + bands.thickness[k], config);
        push_point(line, {static_cast<float>(v), ty});
        push_point(line, {static_cast<float>(p), ty});
        v = p;
    }
    // Ends at `v` rather than at the last node's centre, so the final segment stays axis-parallel;
    // the two differ by less than kStraight.
    push_point(line, {static_cast<float>(v), near_side(chain.nodes.back())});
    if (chain.reversed) std::reverse(line.begin(), line.end());
    return line;
}

}  // namespace diagram::routing
