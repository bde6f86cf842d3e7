/*
 * Walks the graph depth first from each unvisited node and flags an edge when its target is still
 * on the current path. An explicit stack holds that path together with each node's next adjacency
 * slot, so a node resumes where it stopped once its descendants are done. Endpoints must be below
 * the node count, since they index the arrays unchecked.
 */
#include "diagram/cycle.hpp"

namespace diagram::cycle {

std::vector<bool> back_edges(std::size_t node_count, const std::vector<EdgePair>& edges) {
    // Adjacency in compressed form: for node u, entries [start[u], start[u+1])
    // hold (target, edge index) in edge-list order.
    std::vector<std::size_t> start(node_count + 1, 0);
    // Counts go one slot up so the running sum turns them into start offsets: three nodes with
    // edges 0-1, 0-2, 1-2 give 0,2,1,0 and then 0,2,3,3.
    for (const auto& [from, to] : edges) ++start[from + 1];
    for (std::size_t u = 0; u < node_count; ++u) start[u + 1] += start[u];
    std::vector<std::pair<std::uint64_t, std::size_t>> adjacency(edges.size());
    {
        std::vector<std::size_t> fill(start.begin(), start.end() - 1);
        for (std::size_t k = 0; k < edges.size(); ++k)
            adjacency[fill[edges[k].first]++] = {edges[k].second, k};
    }

    enum class State : std::uint8_t { Unvisited, OnPath, Done };
    std::vector<State> state(node_count, State::Unvisited);
    std::vector<bool> reversed(edges.size(), false);
    std::vector<std::pair<std::uint64_t, std::size_t>> stack;  // (node, next adjacency slot)

    for (std::uint64_t root = 0; root < node_count; ++root) {
        if (state[root] != State::Unvisited) continue;
        state[root] = State::OnPath;
        stack.emplace_back(root, start[root]);
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            if (next == start[node + 1]) {
                state[node] = State::Done;
                stack.pop_back();
                continue;
            }
            // The slot advances before the push below, while the references into the stack are
            // still valid.
            const auto [target, edge] = adjacency[next++];
            switch (state[target]) {
                case State::Unvisited:
                    state[target] = State::OnPath;
                    stack.emplace_back(target, start[target]);  // may invalidate node/next
                    break;
                case State::OnPath: reversed[edge] = true; break;
                case State::Done: break;
            }
        }
    }
    return reversed;
}

}  // namespace diagram::cycle
