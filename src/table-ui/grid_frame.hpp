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
  animate_rows(std::move(snap), suppress_sweeps, t.old ? &*t.old : nullptr, std::move(t.log));
}

}  // namespace table
