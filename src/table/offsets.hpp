#pragma once
// Animated offsets: the one decay rule that brings displaced rows, columns
// and ghosts to rest, and the small operations the grid's tick, paint and
// toggle handling run on them. Frame thread only; the maps belong to one grid.
#include <cmath>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "table/rank.hpp"
#include "table/tree.hpp"

namespace table {

using OffsetMap = std::unordered_map<NodeId, float>;

struct StepParams {
  float step = 0.0f;    // 14 x dt
  float factor = 1.0f;  // e^(-9.75 x dt)
  static StepParams for_dt(float dt) { return {14.0f * dt, std::exp(-9.75f * dt)}; }
};

// One frame of the decay rule; 0 when the value comes to rest (|m| <= 0.1
// or not a number).
float decay_offset(float x, StepParams p);
// Decays every entry in place and erases those at rest; never inserts.
void animation_step(OffsetMap& offsets, StepParams p);
// Each listed node's laid-out position plus its displacement.
OffsetMap visual_positions(std::span<const std::pair<float, NodeId>> moves, const OffsetMap& offsets);
// Visible row indices of the rows displaced by more than `threshold`, in the
// map's order, into `out` (cleared first; its storage is reused).
void moving_rows(const OffsetMap& offsets, float threshold, const Rank& rank, const TreeBase& tree,
                 std::vector<std::uint64_t>& out);

struct AnchorExtent {
  float base = 0.0f;
  float limit = 0.0f;
};

// Re-anchors a ghost of an older toggle animation to the nearest ancestor
// taking part in the new one; false drops it. G has `anchored` (bool),
// `anchor` (NodeId), `y` and `offset` (float, its displacement). `tree` is
// null when the grid has no rows; an anchor outside it is dropped too.
template <class G>
bool reanchor_ghost(G& ghost, std::span<const NodeId> toggled, const TreeBase* tree,
                    const std::unordered_map<NodeId, AnchorExtent>& extents,
                    const std::unordered_map<NodeId, float>& shifts, float row_height) {
  if (!ghost.anchored) return true;
  bool toggled_anchor = false;
  for (NodeId t : toggled) toggled_anchor = toggled_anchor || t == ghost.anchor;
  if (!toggled_anchor) return true;
  if (!tree || ghost.anchor == 0 || ghost.anchor >= tree->node_count()) return false;
  std::optional<NodeId> found;
  for (NodeId x = tree->parent(ghost.anchor);; x = tree->parent(x)) {
    if (extents.contains(x)) {
      found = x;
      break;
    }
    if (x == 0) break;
  }
  if (!found) return false;
  auto s_it = shifts.find(ghost.anchor);
  const float s = s_it == shifts.end() ? 0.0f : s_it->second;
  const AnchorExtent& e = extents.at(*found);
  if (ghost.y + ghost.offset + s + row_height > e.limit + 0.5f) return false;
  ghost.offset = ghost.offset + s - e.base;
  ghost.anchor = *found;
  ghost.anchored = true;
  return true;
}

}  // namespace table
