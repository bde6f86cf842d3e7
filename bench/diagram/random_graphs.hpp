#pragma once
// Random layered graphs for the layout benchmark. compare_dot.py builds the
// very same graphs (same SplitMix64 stream, same rules), so its Graphviz
// layouts can be compared with ours graph by graph.
//
// n nodes in L = max(2, round(sqrt(n) / 1.5)) bands of nearly equal size
// (node i in band i * L / n); every node below the first band gets one or
// two parents, usually from the band just above, one time in four from up
// to three bands above (long edges). Widths 40..160, heights 20..60.
#include <cmath>
#include <cstdint>

#include "diagram/layered.hpp"

namespace bench_diagram {

class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        state_ += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t below(std::uint64_t n) { return next() % n; }

private:
    std::uint64_t state_;
};

inline diagram::DiagramInput random_layered_graph(std::uint64_t n, std::uint64_t seed) {
    SplitMix64 rng(seed);
    const std::uint64_t bands = std::max<std::uint64_t>(2, static_cast<std::uint64_t>(std::lround(std::sqrt(double(n)) / 1.5)));
    auto first_of = [&](std::uint64_t band) { return (band * n + bands - 1) / bands; };
    diagram::DiagramInput in;
    for (std::uint64_t i = 0; i < n; ++i) {
        const auto w = static_cast<float>(40 + rng.below(121));
        const auto h = static_cast<float>(20 + rng.below(41));
        in.add_node(w, h);
    }
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t band = i * bands / n;
        if (band == 0) continue;
        const std::uint64_t parents = 1 + rng.below(2);
        for (std::uint64_t p = 0; p < parents; ++p) {
            std::uint64_t span = 1;
            if (rng.below(4) == 0) span += rng.below(3);
            span = std::min(span, band);
            const std::uint64_t lo = first_of(band - span), hi = first_of(band - span + 1);
            in.add_edge(lo + rng.below(hi - lo), i);
        }
    }
    return in;
}

}  // namespace bench_diagram
