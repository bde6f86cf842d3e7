#include "table/filter_apply.hpp"

#include <algorithm>

namespace table::filter {

namespace {

struct Frame {
  NodeId node;
  bool matched;  // matched here or above
  bool tested;   // tested here or above
  std::size_t next = 0;
  bool any_kept = false;
  bool lost = false;
};

struct Visit {
  bool kept;
  bool lost;
};

CellValue column_cell(const TreeBase& tree, const PivotBase* pivot, NodeId node, const HeaderValue& target) {
  switch (target.kind) {
    case HeaderValue::Kind::Column: return tree.cell_value(node, static_cast<std::size_t>(target.a));
    case HeaderValue::Kind::PivotCell:
      return pivot ? pivot->cell(node, static_cast<std::size_t>(target.a), static_cast<std::size_t>(target.b))
                   : CellValue{};
    case HeaderValue::Kind::Label: return {};
  }
  return {};
}

}  // namespace

KeepMask keep_mask(const TreeBase& tree, const PivotBase* pivot, const CompiledFilter& filters) {
  KeepMask out;
  out.mask.assign(tree.node_count(), 0);
  out.mask[0] = 1;
  const bool has_columns = tree.value_column_count() > 0;

  auto global_test = [&](NodeId n) -> std::pair<bool, bool> {  // (matched, tested)
    if (n == 0 || !filters.global) return {false, false};
    if (filters.level && *filters.level != tree.depth(n)) return {false, false};
    if (tree.is_group(n)) return {matches_cell(*filters.global, tree.group_value(n)), true};
    if (has_columns) return {matches_cell(*filters.global, tree.row_cell(n, 0)), true};
    return {matches(*filters.global, tree.node_label(n)), true};
  };
  // A node without children (not the root): the global filter on its path,
  // then every column filter on its own cells.
  auto leaf_passes = [&](NodeId n, bool matched, bool tested) {
    if (filters.global && tested && !matched) return false;
    for (const ColumnFilter& c : filters.columns)
      if (!matches_cell(c.groups, column_cell(tree, pivot, n, c.column))) return false;
    return true;
  };

  std::vector<Frame> stack;
  stack.push_back(Frame{0, false, false});
  std::optional<Visit> returned;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (returned) {
      f.any_kept = f.any_kept || returned->kept;
      f.lost = f.lost || !returned->kept || returned->lost;
      returned.reset();
    }
    const auto& kids = tree.children(f.node);
    if (f.next < kids.size()) {
      const NodeId c = kids[f.next++];
      auto [m, t] = global_test(c);
      const bool matched = f.matched || m;
      const bool tested = f.tested || t;
      if (c != 0 && tree.children(c).empty()) {
        const bool kept = leaf_passes(c, matched, tested);
        out.mask[c] = kept ? 1 : 0;
        returned = Visit{kept, false};
      } else {
        stack.push_back(Frame{c, matched, tested});
      }
      continue;
    }
    const NodeId n = f.node;
    const bool kept = n == 0 || f.any_kept;
    const bool lost = f.lost;
    out.mask[n] = kept ? 1 : 0;
    if (kept && lost) out.partial.push_back(n);
    stack.pop_back();
    returned = Visit{kept, kept && lost};
  }
  return out;
}

namespace {

std::uint64_t count_dropped(const std::vector<std::uint8_t>& mask) {
  return static_cast<std::uint64_t>(std::count(mask.begin(), mask.end(), std::uint8_t{0}));
}

std::vector<NodeId> renumber(const std::vector<NodeId>& partial, const RetainMap& map) {
  std::vector<NodeId> out;
  out.reserve(partial.size());
  for (NodeId n : partial)
    if (n < map.map.size() && map.map[n]) out.push_back(*map.map[n]);
  return out;
}

}  // namespace

FilterOutcome apply(TreeBase& tree, const CompiledFilter& filters) {
  FilterOutcome outcome;
  if (filters.empty()) return outcome;
  KeepMask k = keep_mask(tree, nullptr, filters);
  outcome.dropped = count_dropped(k.mask);
  RetainMap map = tree.retain(k.mask);
  std::vector<NodeId> partial = renumber(k.partial, map);
  tree.reaggregate(partial, outcome.na_columns);
  tree.apply_scales();
  return outcome;
}

FilterOutcome apply_pivot(PivotBase& pivot, const CompiledFilter& filters) {
  FilterOutcome outcome;
  if (filters.empty()) return outcome;
  TreeBase& tree = pivot.base_tree();
  KeepMask k = keep_mask(tree, &pivot, filters);
  outcome.dropped = count_dropped(k.mask);
  RetainMap map = tree.retain(k.mask);
  pivot.remap(map);
  std::vector<NodeId> partial = renumber(k.partial, map);
  tree.reaggregate(partial, outcome.na_columns);
  pivot.reaggregate(partial, outcome.na_value_fields);
  tree.apply_scales();
  pivot.apply_scales();
  return outcome;
}

}  // namespace table::filter
