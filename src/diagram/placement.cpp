/*
 * Gives each node a coordinate along its layer, keeping the layer order and the minimum gaps.
 * Layers start packed from zero, then sweeps pull nodes towards the median centre of their
 * neighbours in the adjacent layer. Within a layer this is a weighted least-squares fit, solved by
 * merging neighbouring blocks that want to overlap. Each sweep reads coordinates the previous
 * steps wrote, so the order of the sweeps affects the result.
 */
#include "diagram/placement.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace diagram::placement {
namespace {

// Must stay above zero, as a block's mean divides by its total weight.
constexpr double kIdleWeight = 0.001;  // a node with no neighbour on the side barely holds its place
constexpr double kRealWeight = 1.0;
constexpr double kDummyWeight = 2.0;

float min_gap(std::uint64_t a, std::uint64_t b, std::size_t real_count, const LayoutConfig& c) {
    const bool real_a = a < real_count, real_b = b < real_count;
    if (real_a && real_b) return c.node_gap;
    if (!real_a && !real_b) return c.dummy_gap;
    return c.node_dummy_gap;
}

// A run of consecutive nodes that move by one common shift, the weighted mean of what they each
// wanted.
struct Block {
    double weight;
    double weighted_sum;
    std::size_t count;
    double mean() const { return weighted_sum / weight; }
};

}  // namespace

// Sorts the caller's vector in place and needs at least one value; place_layer calls it only for
// nodes with neighbours. An even count averages the middle two, so 1, 3, 7, 20 gives 5.
double median(std::vector<double>& values) {
    for (const double v : values)
        if (std::isnan(v)) invariant_failed("positions are finite");
    std::stable_sort(values.begin(), values.end());
    const std::size_t n = values.size();
    if (n % 2 == 1) return values[n / 2];
    return (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

void place_layer(const LayeredGraph& g, const std::vector<float>& breadth, std::size_t real_count,
                 const LayoutConfig& config, std::uint64_t l, Side side,
                 std::vector<float>& coords) {
    const auto& layer = g.layers[l];
    const std::size_t m = layer.size();
    if (m == 0) return;
    const auto& neighbours = side == Side::Up ? g.preds : g.succs;

    // Left edge of each node if the layer were packed tightly from zero.
    std::vector<double> offset(m, 0.0);
    for (std::size_t i = 1; i < m; ++i) {
        const auto prev = layer[i - 1];
        offset[i] = offset[i - 1] + breadth[prev] + min_gap(prev, layer[i], real_count, config);
    }

    std::vector<Block> blocks;
    blocks.reserve(m);
    std::vector<double> centres;
    for (std::size_t i = 0; i < m; ++i) {
        const auto v = layer[i];
        double target;
        double weight;
        const auto& nb = neighbours[v];
        if (nb.empty()) {
            target = static_cast<double>(coords[v]) + static_cast<double>(breadth[v]) / 2.0;
            weight = kIdleWeight;
        } else {
            centres.clear();
            for (const auto u : nb)
                centres.push_back(static_cast<double>(coords[u]) + static_cast<double>(breadth[u]) / 2.0);
            target = median(centres);
            weight = v < real_count ? kRealWeight : kDummyWeight;
        }
        // With the packed offset removed, the gap rule becomes simply that shifts must not
        // decrease from left to right.
        const double wanted = target - static_cast<double>(breadth[v]) / 2.0 - offset[i];
        blocks.push_back({weight, weight * wanted, 1});
        // Merging repeats because a merged block's lower mean may now undercut the block before
        // it. Shifts 10 with weight 1 and 4 with weight 2 merge to (10 + 8) / 3 = 6.
        while (blocks.size() >= 2 && blocks[blocks.size() - 2].mean() > blocks.back().mean()) {
            const Block top = blocks.back();
            blocks.pop_back();
            blocks.back().weight += top.weight;
            blocks.back().weighted_sum += top.weighted_sum;
            blocks.back().count += top.count;
        }
    }
    std::size_t i = 0;
    for (const Block& b : blocks) {
        const double shift = b.mean();
        // Nodes of one block end up exactly at their minimum gaps, since they share the shift; a
        // larger shift in the next block only widens the gap.
        for (std::size_t j = 0; j < b.count; ++j, ++i)
            coords[layer[i]] = static_cast<float>(shift + offset[i]);
    }
}

std::vector<float> place(const LayeredGraph& g, const std::vector<float>& breadth,
                         std::size_t real_count, const LayoutConfig& config) {
    std::vector<float> coords(g.node_count(), 0.0f);
    for (const auto& layer : g.layers) {
        for (std::size_t i = 1; i < layer.size(); ++i) {
            const auto prev = layer[i - 1];
            coords[layer[i]] = coords[prev] + breadth[prev] + min_gap(prev, layer[i], real_count, config);
        }
    }
    const std::uint64_t layer_count = g.layers.size();
    if (layer_count >= 2) {
        for (int round = 0; round < 2; ++round) {
            // Downward sweeps align with the layer above, upward ones with the layer below; the
            // fixed layer must already hold coordinates, which the packing above provides.
            for (std::uint64_t l = 1; l < layer_count; ++l)
                place_layer(g, breadth, real_count, config, l, Side::Up, coords);
            for (std::uint64_t l = layer_count - 1; l-- > 0;)
                place_layer(g, breadth, real_count, config, l, Side::Down, coords);
        }
    }
    float smallest = std::numeric_limits<float>::infinity();
    for (const float c : coords)
        if (!std::isnan(c)) smallest = std::min(smallest, c);
    // Without nodes the minimum stays infinite and nothing is moved; otherwise the leftmost node
    // lands at zero.
    if (std::isfinite(smallest))
        for (float& c : coords) c -= smallest;
    return coords;
}

}  // namespace diagram::placement
