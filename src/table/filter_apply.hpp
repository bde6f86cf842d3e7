#pragma once
// Filtering a built row tree in place: decide every node with one pass,
// compact the arena, re-aggregate the groups that lost rows and report the
// columns that fell back to n/a. Runs in the build job that owns the tree.
#include <cstdint>
#include <vector>

#include "table/filter.hpp"
#include "table/pivot.hpp"
#include "table/tree.hpp"

namespace table::filter {

struct KeepMask {
  std::vector<std::uint8_t> mask;  // 1 keep, 0 drop, one per node
  std::vector<NodeId> partial;     // kept nodes that lost a descendant, children first
};

// Evaluates the filters without changing anything (iteratively: depth is
// bounded only by the tree).
KeepMask keep_mask(const TreeBase& tree, const PivotBase* pivot, const CompiledFilter& filters);

FilterOutcome apply(TreeBase& tree, const CompiledFilter& filters);
FilterOutcome apply_pivot(PivotBase& pivot, const CompiledFilter& filters);

}  // namespace table::filter
