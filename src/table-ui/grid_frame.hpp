#pragma once
// Frame-internal records of the grid (not for panes): the values the
// preparation computes for the row walk and the header, and what the op
// translation needs to reach the label cache.
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "table-ui/grid.hpp"

namespace table::frame {

struct FrameText {
  FontSystem* fonts = nullptr;
  LabelCache* cache = nullptr;
  text_engine::Metrics metrics;
  std::uint16_t strong_weight = 600;
  std::uint16_t emphasis_weight = 500;
  float scale = 1;
};

// Moves every op of `scratch` into `target`: shapes clipped to `clip` (and
// dropped when nothing is left), colours faded by `alpha`, texts through the
// label cache under (node, column, slot). Leaves `scratch` empty.
void translate_ops(FrameText& ft, std::vector<DisplayOp>& target, PaintList& scratch, Rect clip, float alpha,
                   NodeId node, std::uint64_t column);

struct CellSpan {
  std::uint64_t first_row = 0, last_row = 0;
  std::uint64_t first_column = 0, last_column = 0;
};

struct Prep {
  std::vector<LayoutSpan> layout;
  float header_height = 0;  // band + levels x header row height
  Rect body;
  float content_width = 0;
  std::size_t frozen_count = 0;
  float frozen_edge = 0;
  std::optional<std::uint64_t> hover_row;
  std::optional<NodeId> selected_node;
  std::optional<CellSpan> cell_span;
  std::optional<std::uint64_t> hover_column;
  // Row drag values.
  bool dragging = false;
  bool drop_into = false;
  NodeId into_node = 0;
  NodeId drag_node = 0;
  float drag_y = 0;
  std::optional<std::uint16_t> drop_depth;  // a Between drag's drop place depth
  std::optional<std::uint16_t> into_depth;
  std::unordered_map<NodeId, float> frame_offsets;
  std::unordered_set<NodeId> moved_leaves;
  std::vector<std::size_t> paint_order;
  std::vector<RowRange> row_ranges;
  std::vector<SweepRange> sweep_ranges;
};

struct PaintRow {
  std::uint64_t kind = 1;  // 0 ghost, 1 live row, 2 the dragged row
  std::uint64_t row = 0;
  NodeId node = 0;
  std::uint16_t depth = 0;
  bool clipped = false;
  float clip_top = 0, clip_bottom = 0;
  float y = 0;
  float alpha = 1;
  float dx = 0;
};

}  // namespace table::frame

namespace table {

// The shared shape of every re-layout: snapshot where rows are drawn, hand
// the rank over with the change (patched when the view state's log proves
// only collapses happened and nothing is dragged), bring the rows up to
// date, then animate from the snapshot with the old rank and the log.
template <class Change>
void Table::relayout(bool force_rebuild, bool suppress_sweeps, Change&& change, bool keep_old) {
  LayoutSnapshot snap = snapshot();
  auto t = rank_keeper.transition(tree(), view, drop_preview.has_value(), [&] {
    change();
    return row_drag.has_value();
  });
  if (force_rebuild || !rank()) {
    rank_valid = false;
  } else {
    rank_generation = view.expansion_generation();
  }
  ensure_rows();
  if (!keep_old) {
    t.old.reset();
    t.log.reset();
  }
  animate_rows(std::move(snap), suppress_sweeps, std::move(t.old), std::move(t.log));
}

}  // namespace table
