#pragma once
// The grid's small stable orderings: which columns and header cells paint
// over which, and in which order column fits are measured. Pure functions on
// the UI thread; the per-frame ones write into storage their caller reuses.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "table/header.hpp"

namespace table::order {

// Stable ordering: insertion sort below 20 items (no buffer), merge sort
// above (both stable, so the result is the same either way).
template <class T, class Less>
void stable_order(std::vector<T>& v, Less less) {
  if (v.size() < 20) {
    for (std::size_t i = 1; i < v.size(); ++i)
      for (std::size_t j = i; j > 0 && less(v[j], v[j - 1]); --j) std::swap(v[j], v[j - 1]);
  } else {
    std::stable_sort(v.begin(), v.end(), less);
  }
}

// The frozen column count: 0 when nothing is pinned, else the pinned
// setting, at most the number of leading columns (`leaves`, the header leaf
// of each laid-out column in display order) that are top-level leaves other
// than pivot cells.
std::size_t frozen_column_count(std::uint64_t pinned, std::span<const NodeId> leaves, const HeaderTree& header);

// Column indices 0..n-1 into `out`, ordered by (dragged, frozen): scrolling,
// frozen, then the dragged columns, display order within each part.
// `Column` has a `leaf`.
template <class Column>
void column_paint_order(std::span<const Column> columns, const std::unordered_set<NodeId>& dragged,
                        std::size_t frozen, std::vector<std::size_t>& out) {
  out.resize(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) out[i] = i;
  if (frozen == 0 && dragged.empty()) return;
  auto rank_of = [&](std::size_t i) { return (dragged.contains(columns[i].leaf) ? 2 : 0) + (i < frozen ? 1 : 0); };
  stable_order(out, [&](std::size_t a, std::size_t b) { return rank_of(a) < rank_of(b); });
}

// Header nodes 1..m-1 into `out`, those outside `dragged` first, tree order
// kept.
void header_paint_order(const HeaderTree& header, const std::unordered_set<NodeId>& dragged,
                        std::vector<NodeId>& out);

// The leaves whose fit was requested (all for none), each once, in display
// order; ids that are not current leaves are ignored.
std::vector<NodeId> fit_request_order(const HeaderTree& header, const std::optional<std::vector<NodeId>>& requested);

// One text run a column fit measures: its text, metrics and weight, and the
// width the cell adds around it.
struct TextMeasure {
  std::string text;
  float font_size = 0, line_height = 0;
  float extra = 0;
  std::uint16_t weight = 400;
};

// Sorts by text, weight, size, line height, extra width (floats in total
// order) and drops repeats, so each distinct run is measured once.
void prepare_fit_requests(std::vector<TextMeasure>& requests);

}  // namespace table::order
