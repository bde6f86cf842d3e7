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

// Group or row for every node, one bit each (`TreeBase::group_bits`), made
// once per mask for the global test and the walk.
struct GroupBits {
  std::vector<std::uint64_t> bits;
  bool operator()(NodeId id) const { return ((bits[id >> 6] >> (id & 63)) & 1) != 0; }
};

constexpr std::uint8_t kMatched = 1;
constexpr std::uint8_t kTested = 2;

// The global test of every node by id (kMatched | kTested, kTested, or 0
// where it does not run), decided before the walk over whole columns: a
// group by its value, a row by its first column's display text (read for
// all rows at once, numbers formatted into one stack buffer, so a pass over
// a million float cells allocates nothing per cell), a row of a tree
// without columns by its decimal position among its parent's children.
std::vector<std::uint8_t> global_tests(const TreeBase& tree, const std::vector<CompiledGroup>& groups,
                                       std::optional<std::uint16_t> level, const GroupBits& is_group) {
  const std::size_t count = tree.node_count();
  std::vector<std::uint8_t> out(count, 0);
  const auto at_level = [&](const NodeRecord& n) { return !level || *level == n.depth; };
  const auto result = [](bool matched) { return static_cast<std::uint8_t>(kTested | (matched ? kMatched : 0)); };
  const bool has_columns = tree.value_column_count() > 0;
  SlotColumn first;
  if (has_columns) tree.column_by_node(0, first);
  const GroupMatcher match(groups);
  // A number's display text starts with an ASCII byte ("-", a digit, "N" or
  // "i"): when that byte decides, only it is worked out.
  const bool by_first = match.decided_by_first_byte();
  char buf[kNumberTextMax];
  // Without a level only groups need their node read; rows are told apart
  // by one bit each (the node records are 16 bytes each, the bits stay cached).
  for (NodeId id = 1; id < count; ++id) {
    const bool group = is_group(id);
    if (group || level) {
      const NodeRecord& n = tree.stored(id);
      if (!at_level(n)) continue;
      if (group) {
        out[id] = result(matches_cell(groups, tree.payload(n.slot).value));
        continue;
      }
    }
    if (!has_columns) continue;  // by position, below
    switch (first.kind) {
      case SlotColumn::Kind::Float:
        out[id] = result(by_first ? match.answer_by_first_byte(float_display_first_byte(first.floats[id]))
                                  : match(float_display_text(first.floats[id], buf)));
        break;
      case SlotColumn::Kind::Int: out[id] = result(match(int_display_text(first.ints[id], buf))); break;
      case SlotColumn::Kind::Cells: out[id] = result(matches_cell(groups, first.cells[id])); break;
    }
  }
  if (!has_columns) {
    for (NodeId id = 0; id < count; ++id) {
      const NodeRecord& n = tree.stored(id);
      if (!n.is_group) continue;
      const std::vector<NodeId>& kids = tree.payload(n.slot).children;
      for (std::size_t pos = 0; pos < kids.size(); ++pos) {
        const NodeRecord& c = tree.stored(kids[pos]);
        if (c.is_group || !at_level(c)) continue;
        out[kids[pos]] = result(match(int_display_text(static_cast<std::int64_t>(pos), buf)));
      }
    }
  }
  return out;
}

}  // namespace

KeepMask keep_mask(const TreeBase& tree, const PivotBase* pivot, const CompiledFilter& filters) {
  KeepMask out;
  out.mask.assign(tree.node_count(), 0);
  out.mask[0] = 1;
  const GroupBits is_group{tree.group_bits()};
  const std::vector<std::uint8_t> global =
      filters.global ? global_tests(tree, *filters.global, filters.level, is_group) : std::vector<std::uint8_t>{};

  // A node without children (not the root): the global filter on its path,
  // then every column filter on its own cells. The global part is a matter
  // of bits (it is as likely to fail as not, row after row, so a branch on
  // it would be mispredicted half the time).
  const bool has_global = filters.global.has_value();
  auto leaf_passes = [&](NodeId n, bool matched, bool tested) {
    const bool global_ok = !(has_global & tested & !matched);
    if (!global_ok || filters.columns.empty()) return global_ok;
    for (const ColumnFilter& c : filters.columns)
      if (!matches_cell(c.groups, column_cell(tree, pivot, n, c.column))) return false;
    return true;
  };

  // Depth first with an explicit stack (depth is bounded only by the tree);
  // a node's leaf children are decided in the loop over its children.
  std::vector<Frame> stack;
  stack.push_back(Frame{0, false, false});
  bool child_returned = false;
  bool child_kept = false;
  bool child_lost = false;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (child_returned) {
      f.any_kept = f.any_kept || child_kept;
      f.lost = f.lost || !child_kept || child_lost;
      child_returned = false;
    }
    const auto& kids = tree.children(f.node);
    bool descended = false;
    while (f.next < kids.size()) {
      const NodeId c = kids[f.next++];
      const std::uint8_t g = global.empty() ? 0 : global[c];
      const bool matched = f.matched || (g & kMatched) != 0;
      const bool tested = f.tested || (g & kTested) != 0;
      if (c != 0 && (!is_group(c) || tree.children(c).empty())) {
        const bool kept = leaf_passes(c, matched, tested);
        out.mask[c] = kept ? 1 : 0;
        f.any_kept = f.any_kept || kept;
        f.lost = f.lost || !kept;
        continue;
      }
      stack.push_back(Frame{c, matched, tested});  // `f` is not used after this
      descended = true;
      break;
    }
    if (descended) continue;
    const NodeId n = f.node;
    const bool kept = n == 0 || f.any_kept;
    const bool lost = f.lost;
    out.mask[n] = kept ? 1 : 0;
    if (kept && lost) out.partial.push_back(n);
    stack.pop_back();
    child_returned = true;
    child_kept = kept;
    child_lost = kept && lost;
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
