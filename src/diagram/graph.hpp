#pragma once
// The working graph shared by the layout stages (internal to `diagram`).
//
// Nodes 0..n-1 are the caller's nodes ("real"); dummy nodes that split long
// edges follow from n on in creation order, so `index < n` is the realness
// test. Every segment joins two consecutive layers. `pos` always agrees with
// `layers`.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace diagram {

struct LayeredGraph {
    std::vector<std::vector<std::uint64_t>> layers;  // order within each layer
    std::vector<std::uint64_t> pos;                  // index within its layer
    std::vector<std::uint64_t> layer_of;
    std::vector<std::vector<std::uint64_t>> preds;   // upper neighbours, repeats kept
    std::vector<std::vector<std::uint64_t>> succs;   // lower neighbours, repeats kept

    std::size_t node_count() const { return layer_of.size(); }
};

// One kept (non-self-loop) input edge as a run of nodes from its upper end
// to its lower end, one node per layer.
struct EdgeChain {
    std::vector<std::uint64_t> nodes;
    std::uint64_t edge = 0;  // input edge index
    bool reversed = false;   // the chain runs from the edge's `to` down to its `from`
};

// Invariant checks that no valid input can trip; they stay on in release
// builds because a wrong layout would be silently drawn otherwise.
[[noreturn]] inline void invariant_failed(const char* message) {
    std::fprintf(stderr, "diagram: invariant violated: %s\n", message);
    std::abort();
}

}  // namespace diagram
