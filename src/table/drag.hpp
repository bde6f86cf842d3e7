#pragma once
// Row dragging helpers: where a dragged row would land, how many rows it
// carries, and which rows captured positions belong to. Frame thread only;
// they read the tree and the rank.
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

struct CaptureRecord {
  std::uint64_t id = 0;
  std::uint64_t first = 0;
  float top = 0.0f;
  float y = 0.0f;
};

struct ResolvedCapture {
  std::uint64_t found = 0;
  std::uint64_t node = 0;
  float y_laid = 0.0f;
  std::uint64_t id = 0;
  std::uint64_t row = 0;
  float top = 0.0f;
  float delta = 0.0f;
};

// Resolves captured positions to visible rows. `open_gap` is the slot of the
// insertion gap that shifts rows (the second gap when open, else the
// row-drag gap), none when no gap is open.
void resolve_capture_rows(std::span<const CaptureRecord> records, float row_height, const Rank* rank,
                          const TreeBase* tree, std::optional<std::uint64_t> open_gap,
                          std::vector<ResolvedCapture>& out);

// The grid's row-drag record: armed by a press, its insertion gap opened,
// moved and closed as the pointer moves and the drag ends.
struct RowDragRecord {
  bool gap_open = false;
  std::uint64_t slot = 0;  // rows at or after it are laid out one row lower
  std::optional<NodeId> node;
  double pointer_x = 0.0;
  double pointer_y = 0.0;
  float carry = 0.0f;
};

void open_drag_gap(std::optional<RowDragRecord>& record, std::optional<NodeId> node, double x, double y,
                   std::uint64_t slot, float carry);
// Only when a record is present; keeps its node.
void move_drag_gap(std::optional<RowDragRecord>& record, std::uint64_t slot, double x, double y, float carry);
void close_row_drag(std::optional<RowDragRecord>& record);

// One change of the row-drag record, in the fixed order the grid relies on:
// capture where rows are drawn, detach the rank and apply the change (the
// rank side is `RankKeeper::transition`), bring the rows up to date, then
// animate from the capture with the old rank and the change log.
template <class Capture, class Change, class EnsureRows, class Animate>
decltype(auto) run_transition(RankKeeper& keeper, const TreeBase* tree, ViewState& state,
                              std::optional<RowDragRecord>& record, bool second_gap_open, Capture&& capture,
                              Change&& change, EnsureRows&& ensure_rows, Animate&& animate) {
  auto positions = capture();
  auto t = keeper.transition(tree, state, second_gap_open, [&] {
    change(record);
    return record.has_value();
  });
  ensure_rows();
  return animate(std::move(positions), false, std::move(t.old), std::move(t.log));
}

}  // namespace table::drag
