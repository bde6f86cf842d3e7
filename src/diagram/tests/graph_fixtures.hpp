#pragma once
// Small graph builders shared by the diagram tests.
#include <cstdint>
#include <random>
#include <vector>

#include "diagram/cycle.hpp"
#include "diagram/layered.hpp"
#include "diagram/layering.hpp"

namespace diagram::testing_fixtures {

// The default layout settings.
inline const LayoutConfig kConfig{};

// A layered graph from acyclic (from, to) pairs, in the layout's own way.
inline layering::Chains layered_from(std::size_t n, const std::vector<cycle::EdgePair>& edges) {
    const auto layers = layering::assign_layers(n, edges);
    std::vector<layering::OrientedEdge> oriented;
    for (std::uint64_t k = 0; k < edges.size(); ++k)
        oriented.push_back({edges[k].first, edges[k].second, k, false});
    return layering::build_graph(n, layers, oriented);
}

// Random edges, possibly with cycles, parallels and self-loops when asked.
inline DiagramInput random_input(std::uint32_t seed, std::size_t n, std::size_t m, bool acyclic) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> size(10.0f, 120.0f);
    std::uniform_int_distribution<std::uint64_t> pick(0, n - 1);
    DiagramInput in;
    for (std::size_t i = 0; i < n; ++i) in.add_node(size(rng), size(rng));
    for (std::size_t k = 0; k < m; ++k) {
        std::uint64_t a = pick(rng), b = pick(rng);
        if (acyclic) {
            if (a == b) continue;
            if (a > b) std::swap(a, b);
        }
        if (k % 7 == 3) in.add_edge_flagged(a, b);
        else in.add_edge(a, b);
    }
    return in;
}

inline std::vector<cycle::EdgePair> random_dag(std::uint32_t seed, std::size_t n, std::size_t m) {
    const DiagramInput in = random_input(seed, n, m, true);
    std::vector<cycle::EdgePair> out;
    for (const auto& e : in.edges) out.emplace_back(e.from, e.to);
    return out;
}

}  // namespace diagram::testing_fixtures
