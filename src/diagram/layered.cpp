/*
 * Chains the layout stages and turns their results into node corners, edge polylines and a drawing
 * size. Each stage needs the one before it: cycles are broken, layers assigned, dummies added,
 * layers ordered, coordinates placed and edges routed. All of this happens in one frame, where x
 * runs along a layer and y runs across the layers. A horizontal layout swaps width and height on
 * the way in and x and y on the way out, so the code between handles a single direction.
 */
#include "diagram/layered.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "diagram/cycle.hpp"
#include "diagram/layering.hpp"
#include "diagram/ordering.hpp"
#include "diagram/placement.hpp"
#include "diagram/stages.hpp"

namespace diagram {

std::uint64_t DiagramInput::add_node(float width, float height) {
    nodes.push_back({width, height});
    return nodes.size() - 1;
}

void DiagramInput::add_edge(std::uint64_t from, std::uint64_t to) { edges.push_back({from, to, false}); }

void DiagramInput::add_edge_flagged(std::uint64_t from, std::uint64_t to) {
    edges.push_back({from, to, true});
}

namespace layered {

Stages run_stages(const DiagramInput& input, const LayoutConfig& config) {
    Stages s;
    const std::size_t n = input.nodes.size();
    // Nodes from this index on are dummies; placement and the final node loop both rely on that
    // split.
    s.real_count = n;
    s.breadth.reserve(n);
    s.depth.reserve(n);
    for (const NodeSize& size : input.nodes) {
        s.breadth.push_back(config.horizontal ? size.height : size.width);
        s.depth.push_back(config.horizontal ? size.width : size.height);
    }

    std::vector<std::uint64_t> kept;
    std::vector<cycle::EdgePair> pairs;
    for (std::uint64_t k = 0; k < input.edges.size(); ++k) {
        const DiagramEdge& e = input.edges[k];
        // Self-loops span no layers and are dropped here. `kept` maps each position in the
        // shortened list back to its input edge index, which the chains carry on to the result.
        if (e.from == e.to) continue;
        kept.push_back(k);
        pairs.emplace_back(e.from, e.to);
    }
    const std::vector<bool> reversed = cycle::back_edges(n, pairs);
    std::vector<layering::OrientedEdge> oriented;
    oriented.reserve(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // The swap is done in `pairs` itself because assign_layers reads that list next and needs
        // it acyclic.
        if (reversed[i]) std::swap(pairs[i].first, pairs[i].second);
        oriented.push_back({pairs[i].first, pairs[i].second, kept[i], reversed[i]});
    }
    const std::vector<std::uint64_t> layers = layering::assign_layers(n, pairs);
    layering::Chains built = layering::build_graph(n, layers, oriented);
    s.graph = std::move(built.graph);
    s.chains = std::move(built.chains);
    // Dummies have no size of their own; zero entries let later stages index both vectors by any
    // node.
    s.breadth.resize(s.graph.node_count(), 0.0f);
    s.depth.resize(s.graph.node_count(), 0.0f);

    ordering::order(s.graph);
    s.coords = placement::place(s.graph, s.breadth, n, config);
    s.routing = routing::route(s.graph, s.coords, s.breadth, s.chains);
    return s;
}

std::uint64_t total_crossings(const LayeredGraph& graph) {
    std::uint64_t total = 0;
    // Writing the bound as l + 1 avoids the unsigned wrap that size() - 1 would give for a graph
    // without layers.
    for (std::uint64_t l = 0; l + 1 < graph.layers.size(); ++l) total += ordering::crossings(graph, l);
    return total;
}

DiagramLayout layout(const DiagramInput& input, const LayoutConfig& config) {
    DiagramLayout out;
    // Past this point there is at least one layer, which the `layer_count - 1` index used for the
    // size depends on.
    if (input.nodes.empty()) return out;
    const Stages s = run_stages(input, config);
    const LayeredGraph& g = s.graph;
    const std::size_t layer_count = g.layers.size();

    routing::Bands bands;
    bands.thickness.assign(layer_count, 0.0f);
    for (std::uint64_t v = 0; v < g.node_count(); ++v)
        bands.thickness[g.layer_of[v]] = std::max(bands.thickness[g.layer_of[v]], s.depth[v]);
    bands.start.assign(layer_count, 0.0f);
    // A band starts where the previous one ends plus the routed gap, so routing must have run
    // before any y is known.
    for (std::size_t k = 0; k + 1 < layer_count; ++k)
        bands.start[k + 1] = bands.start[k] + bands.thickness[k] + routing::gap_size(s.routing.gaps[k], config);

    out.edges.resize(input.edges.size());
    // Flags are copied for all input edges, including self-loops, which have no chain and so keep
    // an empty polyline.
    for (std::size_t k = 0; k < input.edges.size(); ++k) out.edges[k].flagged = input.edges[k].flagged;
    for (const EdgeChain& chain : s.chains)
        out.edges[chain.edge].points =
            routing::polyline(chain, g, s.coords, s.breadth, s.depth, bands, s.routing, config);

    // Parallel edges, of either direction, are fanned out around their
    // shared route so they stay distinguishable; the size is not widened.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<std::uint64_t>> groups;
    for (const EdgeChain& chain : s.chains) {
        const DiagramEdge& e = input.edges[chain.edge];
        // Ordering the two ends makes a-b and b-a share a key, so opposite edges land in the same
        // group.
        groups[{std::min(e.from, e.to), std::max(e.from, e.to)}].push_back(chain.edge);
    }
    for (auto& [ends, members] : groups) {
        if (members.size() < 2) continue;
        std::sort(members.begin(), members.end());
        const float n = static_cast<float>(members.size());
        // Dividing by n + 1 keeps the largest shift below half the narrower end's breadth. With
        // three edges and breadths 100 and 40, 40 / 4 gives 10; at a dummy gap of 10 the step is
        // 10 and the shifts are -10, 0 and 10.
        const float step = std::min(std::min(s.breadth[ends.first], s.breadth[ends.second]) / (n + 1),
                                    config.dummy_gap);
        for (std::size_t k = 0; k < members.size(); ++k) {
            const float shift = (static_cast<float>(k) - (n - 1) / 2) * step;
            for (Point& p : out.edges[members[k]].points) p.x += shift;
        }
    }

    out.nodes.reserve(s.real_count);
    for (std::uint64_t v = 0; v < s.real_count; ++v) {
        const auto k = g.layer_of[v];
        // Centres the node in its band: depth 20 in a band 50 thick starts 15 below the band's
        // edge.
        out.nodes.push_back({s.coords[v], bands.start[k] + (bands.thickness[k] - s.depth[v]) / 2});
    }
    float extent = 0.0f;
    for (std::uint64_t v = 0; v < g.node_count(); ++v) extent = std::max(extent, s.coords[v] + s.breadth[v]);
    out.size = {extent, bands.start[layer_count - 1] + bands.thickness[layer_count - 1]};

    if (config.horizontal) {
        auto swap_xy = [](Point& p) { std::swap(p.x, p.y); };
        for (Point& p : out.nodes) swap_xy(p);
        for (RoutedEdge& e : out.edges)
            for (Point& p : e.points) swap_xy(p);
        swap_xy(out.size);
    }
    return out;
}

}  // namespace layered
}  // namespace diagram
