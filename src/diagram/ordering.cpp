#include "diagram/ordering.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace diagram::ordering {
namespace {

constexpr int kSweepRounds = 3;
constexpr int kMaxTranspositionPasses = 4;

// For two neighbour lists of the nodes a (left) and b (right): how many
// pairs (x of a, y of b) are in opposite order (y before x), minus how many
// are in the same order (x before y). Swapping a and b turns the first kind
// from crossing into not crossing and the second the other way; equal
// positions (a shared neighbour) never cross either way.
std::int64_t pair_balance(const LayeredGraph& g, const std::vector<std::uint64_t>& a_nb,
                          const std::vector<std::uint64_t>& b_nb, std::vector<std::uint64_t>& xs,
                          std::vector<std::uint64_t>& ys) {
    if (a_nb.empty() || b_nb.empty()) return 0;
    xs.clear();
    ys.clear();
    for (const auto x : a_nb) xs.push_back(g.pos[x]);
    for (const auto y : b_nb) ys.push_back(g.pos[y]);
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    // crossing_now: pairs with y < x; crossing_after: pairs with x < y.
    std::int64_t now = 0, after = 0;
    std::size_t below = 0, not_above = 0;  // ys strictly below x / at most x
    for (const auto x : xs) {
        while (below < ys.size() && ys[below] < x) ++below;
        while (not_above < ys.size() && ys[not_above] <= x) ++not_above;
        now += static_cast<std::int64_t>(below);
        after += static_cast<std::int64_t>(ys.size() - not_above);
    }
    return after - now;
}

}  // namespace

void sort_layer(LayeredGraph& g, std::uint64_t l, Side side) {
    auto& layer = g.layers[l];
    const auto& neighbours = side == Side::Up ? g.preds : g.succs;
    std::vector<std::pair<double, std::uint64_t>> keyed;
    keyed.reserve(layer.size());
    for (const std::uint64_t v : layer) {
        const auto& nb = neighbours[v];
        double key = static_cast<double>(g.pos[v]);
        if (!nb.empty()) {
            double sum = 0;
            for (const auto u : nb) sum += static_cast<double>(g.pos[u]);
            key = sum / static_cast<double>(nb.size());
        }
        if (std::isnan(key)) invariant_failed("barycenter keys are finite");
        keyed.emplace_back(key, v);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        layer[i] = keyed[i].second;
        g.pos[keyed[i].second] = i;
    }
}

std::uint64_t crossings(const LayeredGraph& g, std::uint64_t l) {
    if (l + 1 >= g.layers.size()) return 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
    for (const std::uint64_t u : g.layers[l])
        for (const std::uint64_t v : g.succs[u]) pairs.emplace_back(g.pos[u], g.pos[v]);
    std::sort(pairs.begin(), pairs.end());
    // Sorted by first then second, a pair i before j crosses j exactly when
    // second(j) < second(i) (equal firsts are sorted by second and never
    // count). Count those strict inversions with a Fenwick tree over the
    // lower layer's positions, scanning from the right.
    const std::size_t width = g.layers[l + 1].size();
    std::vector<std::uint64_t> tree(width + 1, 0);
    std::uint64_t count = 0;
    for (std::size_t i = pairs.size(); i-- > 0;) {
        const std::size_t s = pairs[i].second;
        for (std::size_t j = s; j > 0; j -= j & (~j + 1)) count += tree[j];  // later pairs with second < s
        for (std::size_t j = s + 1; j <= width; j += j & (~j + 1)) ++tree[j];
    }
    return count;
}

namespace {

std::int64_t swap_delta_into(const LayeredGraph& g, std::uint64_t l, std::size_t k,
                             std::vector<std::uint64_t>& xs, std::vector<std::uint64_t>& ys) {
    const std::uint64_t a = g.layers[l][k];
    const std::uint64_t b = g.layers[l][k + 1];
    std::int64_t delta = 0;
    if (l > 0) delta += pair_balance(g, g.preds[a], g.preds[b], xs, ys);
    if (l + 1 < g.layers.size()) delta += pair_balance(g, g.succs[a], g.succs[b], xs, ys);
    return delta;
}

}  // namespace

std::int64_t swap_delta(const LayeredGraph& g, std::uint64_t l, std::size_t k) {
    std::vector<std::uint64_t> xs, ys;
    return swap_delta_into(g, l, k, xs, ys);
}

void order(LayeredGraph& g) {
    const std::uint64_t layer_count = g.layers.size();
    if (layer_count >= 2) {
        for (int round = 0; round < kSweepRounds; ++round) {
            for (std::uint64_t l = 1; l < layer_count; ++l) sort_layer(g, l, Side::Up);
            for (std::uint64_t l = layer_count - 1; l-- > 0;) sort_layer(g, l, Side::Down);
        }
    }
    // Transpositions. A trial swap of neighbours k, k+1 changes the
    // crossing count only between the segments of those two nodes, so the
    // decision "after < before" is the sign of that local difference; this
    // keeps the very same swaps as recounting both gaps, at the cost of the
    // two nodes' degrees instead of the whole gaps.
    std::vector<std::uint64_t> xs, ys;
    for (int pass = 0; pass < kMaxTranspositionPasses; ++pass) {
        bool kept = false;
        for (std::uint64_t l = 0; l < layer_count; ++l) {
            auto& layer = g.layers[l];
            for (std::size_t k = 0; k + 1 < layer.size(); ++k) {
                if (swap_delta_into(g, l, k, xs, ys) < 0) {
                    std::swap(layer[k], layer[k + 1]);
                    g.pos[layer[k]] = k;
                    g.pos[layer[k + 1]] = k + 1;
                    kept = true;
                }
            }
        }
        if (!kept) break;
    }
}

}  // namespace diagram::ordering
