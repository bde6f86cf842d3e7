#pragma once
// Cycle removal: which edges a depth-first search finds as back edges.
// Reversing exactly those leaves the graph acyclic.
#include <cstdint>
#include <utility>
#include <vector>

namespace diagram::cycle {

using EdgePair = std::pair<std::uint64_t, std::uint64_t>;

// One flag per pair, true for an edge to reverse. The search starts at the
// lowest unvisited node and follows edges in list order, so the choice is
// deterministic. Iterative: deep graphs never touch the call stack.
std::vector<bool> back_edges(std::size_t node_count, const std::vector<EdgePair>& edges);

}  // namespace diagram::cycle
