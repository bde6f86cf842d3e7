/*
 * Assigns each node a layer by longest path, then builds the graph in which each segment joins
 * neighbouring layers. The first step visits nodes in topological order and afterwards moves
 * sources closer to their successors. The second step uses those layers to split long edges with
 * dummies, and fills positions last, once the layers have stopped growing.
 */
#include "diagram/layering.hpp"

#include <algorithm>
#include <limits>

namespace diagram::layering {

std::vector<std::uint64_t> assign_layers(std::size_t node_count,
                                         const std::vector<cycle::EdgePair>& oriented) {
    std::vector<std::uint64_t> in_degree(node_count, 0);
    std::vector<std::vector<std::uint64_t>> succ(node_count);
    for (const auto& [from, to] : oriented) {
        // A repeated pair counts in both the degree and the successor list, so the countdown below
        // still ends at zero.
        ++in_degree[to];
        succ[from].push_back(to);
    }
    std::vector<std::uint64_t> layer(node_count, 0);
    std::vector<std::uint64_t> stack;
    for (std::uint64_t u = 0; u < node_count; ++u)
        if (in_degree[u] == 0) stack.push_back(u);
    // Copied because the loop below empties the stack, and the pull-down still needs the sources
    // afterwards.
    const std::vector<std::uint64_t> sources = stack;

    std::vector<std::uint64_t> remaining = in_degree;
    while (!stack.empty()) {
        const std::uint64_t u = stack.back();
        stack.pop_back();
        for (const std::uint64_t v : succ[u]) {
            layer[v] = std::max(layer[v], layer[u] + 1);
            // A node is pushed only after its last incoming edge is handled, so its layer is final
            // when its successors read it. On a cycle the count would not reach zero, hence the
            // need for acyclic input.
            if (--remaining[v] == 0) stack.push_back(v);
        }
    }
    // A source would otherwise sit in layer 0 however far below its
    // successors are; pulling it down shortens its edges. Only sources move,
    // and a source's successors are not sources, so the order does not matter.
    for (const std::uint64_t s : sources) {
        if (succ[s].empty()) continue;
        std::uint64_t nearest = std::numeric_limits<std::uint64_t>::max();
        for (const std::uint64_t v : succ[s]) nearest = std::min(nearest, layer[v]);
        // A successor lies in layer 1 or deeper, so this cannot wrap. A source whose nearest
        // successor is in layer 3 moves to layer 2.
        layer[s] = nearest - 1;
    }
    return layer;
}

Chains build_graph(std::size_t node_count, const std::vector<std::uint64_t>& layers,
                   const std::vector<OrientedEdge>& edges) {
    Chains out;
    LayeredGraph& g = out.graph;
    std::uint64_t layer_count = 0;
    for (const std::uint64_t l : layers) layer_count = std::max(layer_count, l + 1);
    g.layers.resize(layer_count);
    g.layer_of = layers;
    g.preds.resize(node_count);
    g.succs.resize(node_count);
    for (std::uint64_t u = 0; u < node_count; ++u) g.layers[layers[u]].push_back(u);

    out.chains.reserve(edges.size());
    for (const OrientedEdge& e : edges) {
        EdgeChain chain;
        chain.edge = e.edge;
        chain.reversed = e.reversed;
        chain.nodes.push_back(e.upper);
        // An edge from layer 0 to layer 3 gets dummies in layers 1 and 2, making a chain of four
        // nodes; an edge between adjacent layers gets none.
        for (std::uint64_t k = layers[e.upper] + 1; k < layers[e.lower]; ++k) {
            // The new index is the current node count, so `layer_of`, `preds` and `succs` must
            // grow together.
            const std::uint64_t dummy = g.layer_of.size();
            g.layer_of.push_back(k);
            g.preds.emplace_back();
            g.succs.emplace_back();
            g.layers[k].push_back(dummy);
            chain.nodes.push_back(dummy);
        }
        chain.nodes.push_back(e.lower);
        for (std::size_t i = 0; i + 1 < chain.nodes.size(); ++i) {
            g.succs[chain.nodes[i]].push_back(chain.nodes[i + 1]);
            g.preds[chain.nodes[i + 1]].push_back(chain.nodes[i]);
        }
        out.chains.push_back(std::move(chain));
    }
    g.pos.assign(g.layer_of.size(), 0);
    for (const auto& list : g.layers)
        for (std::size_t i = 0; i < list.size(); ++i) g.pos[list[i]] = i;
    return out;
}

}  // namespace diagram::layering
