/*
 * Finds where a dragged item may land from the gap it hovers over. The rows around the gap bound
 * the possible depths, which are tried nearest first until one gives a parent and position that
 * accept the item.
 */
#include "table/drag.hpp"

#include <algorithm>
#include <cmath>

#include "base/num.hpp"

namespace table::drag {

std::optional<DropTarget> drop_target(const TreeBase& tree, std::span<const VisibleRow> rows, std::uint64_t slot,
                                      std::uint16_t desired_depth, bool moving_group,
                                      std::optional<NodeId> required_parent, const KeySet& collapsed) {
  const std::uint64_t n = rows.size();
  const std::uint64_t g = std::min<std::uint64_t>(slot, n);
  const VisibleRow* below = g < n ? &rows[g] : nullptr;
  const VisibleRow* above = g > 0 ? &rows[g - 1] : nullptr;

  const std::uint32_t lo = below ? below->depth : 1;
  std::uint32_t hi = std::max<std::uint32_t>(above ? above->depth : 1, lo);
  // An open group above can take the item as its first child, one level deeper. With that group
  // and the row below both at depth 1, the range is 1 to 2.
  if (above && (!below || below->depth <= above->depth) && tree.is_group(above->node) &&
      !collapsed.contains(tree.node_key(above->node))) {
    hi = std::max<std::uint32_t>(hi, static_cast<std::uint32_t>(above->depth) + 1);
  }
  const std::uint32_t target = std::clamp<std::uint32_t>(desired_depth, lo, hi);
  std::vector<std::uint32_t> candidates;
  candidates.reserve(hi - lo + 1);
  for (std::uint32_t d = lo; d <= hi; ++d) candidates.push_back(d);
  // Candidates start in ascending order, so the stable sort puts the shallower first on a tie:
  // range 1 to 3 with target 2 gives 2, 1, 3.
  std::stable_sort(candidates.begin(), candidates.end(), [&](std::uint32_t a, std::uint32_t b) {
    const std::uint32_t da = a > target ? a - target : target - a;
    const std::uint32_t db = b > target ? b - target : target - b;
    return da < db;
  });

  // Ahead of all rows only the root's first position is possible, which a plain row may take only
  // when the root has no groups.
  if (!above) {
    const bool fits = moving_group || tree.group_count(0) == 0;
    if (fits && (!required_parent || *required_parent == 0))
      return DropTarget{0, 0, static_cast<std::uint16_t>(candidates.front())};
    return std::nullopt;
  }
  for (std::uint32_t d : candidates) {
    NodeId parent;
    std::uint64_t position;
    if (d == static_cast<std::uint32_t>(above->depth) + 1) {
      parent = above->node;
      position = 0;
    } else {
      if (d == 0) continue;  // the climb would pass the root
      NodeId x = above->node;
      // Climbs to the ancestor at depth d, behind which the item lands: from depth 3 to 1 takes
      // two steps.
      for (std::uint32_t steps = above->depth - d; steps > 0; --steps) x = tree.parent(x);
      if (x == 0) continue;
      parent = tree.parent(x);
      const auto& kids = tree.children(parent);
      position = static_cast<std::uint64_t>(std::find(kids.begin(), kids.end(), x) - kids.begin()) + 1;
    }
    const std::uint64_t groups = tree.group_count(parent);
    // With two groups, a group fits at positions 0 to 2 and a row from 2 on.
    if (moving_group ? position > groups : position < groups) continue;
    if (required_parent && *required_parent != parent) continue;
    return DropTarget{parent, position, static_cast<std::uint16_t>(d)};
  }
  return std::nullopt;
}

}  // namespace table::drag
