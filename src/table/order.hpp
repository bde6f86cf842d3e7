#pragma once
// The grid's small stable orderings: which columns and header cells paint
// over which, and in which order column fits are measured. Pure functions on
// the UI thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "table/header.hpp"

namespace table::order {

// The frozen column count: 0 when pinning is off, else the pinned setting,
// at most the number of leading columns that are top-level leaves other
// than pivot cells.
std::size_t frozen_column_count(bool pinning, std::size_t pinned, std::span<const HeaderTree::LeafLayout> columns,
                                const HeaderTree& header);

// Column indices 0..n-1 ordered by (dragged, frozen): scrolling, frozen,
// then the dragged columns, display order within each part.
std::vector<std::size_t> column_paint_order(std::span<const HeaderTree::LeafLayout> columns,
                                            const std::unordered_set<NodeId>& dragged, std::size_t frozen);

// Header nodes 1..m-1, those outside `dragged` first, tree order kept.
std::vector<NodeId> header_paint_order(const HeaderTree& header, const std::unordered_set<NodeId>& dragged);

// The leaves whose fit was requested (all for none), each once, in display
// order; ids that are not current leaves are ignored.
std::vector<NodeId> fit_request_order(const HeaderTree& header, const std::optional<std::vector<NodeId>>& requested);

struct FitTextRequest {
  std::string text;
  std::uint16_t weight = 400;
  float font_size = 0.0f;
  float line_height = 0.0f;
  float max_width = 0.0f;
};

// Sorts by text, weight, size, line height, max width (floats in total
// order) and drops repeats, so each distinct request is measured once.
// Records the profiler sample "fit.requested".
void prepare_fit_requests(std::vector<FitTextRequest>& requests);

}  // namespace table::order
