#pragma once
// Row dragging helper: where a dragged row would land. Frame thread only; it
// reads the tree and the visible rows.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "table/rank.hpp"
#include "table/tree.hpp"
#include "table/view_state.hpp"

namespace table::drag {

struct DropTarget {
  NodeId parent = 0;
  std::uint64_t position = 0;  // in the parent's child list before the move
  std::uint16_t depth = 0;     // where the marker is drawn
  friend bool operator==(const DropTarget&, const DropTarget&) = default;
};

// The place for a dragged item at gap `slot` of `rows` (the visible rows
// without the dragged subtree), nearest to `desired_depth`, keeping groups
// ahead of rows and, when given, under `required_parent`.
std::optional<DropTarget> drop_target(const TreeBase& tree, std::span<const VisibleRow> rows, std::uint64_t slot,
                                      std::uint16_t desired_depth, bool moving_group,
                                      std::optional<NodeId> required_parent, const KeySet& collapsed);

}  // namespace table::drag
