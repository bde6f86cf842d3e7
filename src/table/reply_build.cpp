/*
 * Turns the nested row nodes of a data reply into a row tree or a pivot tree. Columns are set up
 * first, because the name index they yield tells each field id which cell position to fill. An
 * explicit-stack walk then makes groups from the nodes and fills their cells on the way; tree and
 * pivot share this walk and differ only in the callback they pass. The total row is appended after
 * the ordinary groups, and scales are applied last, once the cells are in.
 */
#include "table/reply_build.hpp"

#include "base/log.hpp"
#include "perf/perf.hpp"

namespace table::build {

namespace {

constexpr std::string_view kLogTarget = "table::build";

template <class R>
void add_group_columns(Tree<R>& tree, const DataViewSpec& spec) {
  for (const FieldSpec& f : spec.row_groupings) {
    TreeColumn<R> c;
    // Assigns only the ColumnDef part of the column, so value_of has to be set separately. It
    // yields an empty value because a ReplyRow carries no data to read.
    static_cast<ColumnDef&>(c) = column_def_from_spec(column_spec_from_field(f));
    c.value_of = [](const R&) { return CellValue{}; };
    tree.level_columns.push_back(std::move(c));
  }
}

// Appends the plain columns and enters their scale rules; returns the name
// index.
template <class R>
NameIndex add_plain_columns(Tree<R>& tree, const DataViewSpec& spec) {
  auto [columns, index] = columns_from_fields<R>(spec.columns);
  for (auto& c : columns) tree.value_columns.push_back(std::move(c));
  // Needs the columns already in the tree, so it follows the loop that adds them.
  register_derived(tree);
  return index;
}

// Walks reply nodes in pre-order with an explicit stack; `visit(parent,
// node)` returns the group the node became (none to skip its children).
template <class Visit>
void walk_reply(NodeId parent, const std::vector<RowNode>& nodes, Visit&& visit) {
  // One level of the walk: a sibling list, the group its nodes go under and the position to visit
  // next. A frame stays on the stack while a child's subtree is walked, then resumes at `next`.
  struct Frame {
    NodeId parent;
    const std::vector<RowNode>* nodes;
    std::size_t next;
  };
  std::vector<Frame> stack{{parent, &nodes, 0}};
  std::uint64_t dropped = 0;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.nodes->size()) {
      stack.pop_back();
      continue;
    }
    const RowNode& node = (*f.nodes)[f.next++];
    // Copied out of the frame before anything is pushed: push_back can reallocate the stack and
    // leave `f` dangling. `node` stays valid, since it refers to the reply and not to the stack.
    const NodeId at = f.parent;
    std::optional<NodeId> g = visit(at, node);
    if (!g || node.children.empty()) continue;
    // The stack size equals the level of `node`, counted from 1 at the list passed in. A node on
    // the last allowed level has already become a group; only its children are cut, counted as one
    // subtree however many nodes they hold.
    if (stack.size() >= kMaxReplyDepth) {
      ++dropped;
      continue;
    }
    stack.push_back(Frame{*g, &node.children, 0});
  }
  if (dropped > 0) {
    base::log::warn(kLogTarget, "reply nested deeper than {} levels: {} subtrees dropped", kMaxReplyDepth, dropped);
  }
}

// Plain fields become aggregates of the group, while fanned values go to the cell at (pivot key,
// value field). Fields without a value, and column keys absent from `key_map`, are skipped without
// an error.
void fill_pivot_cells(ReplyPivot& pivot, NodeId g, const dataview::RowsStore& rows, const RowNode& node,
                      const NameIndex& plain_index, const NameIndex& value_index,
                      const std::map<std::string, std::size_t, std::less<>>& key_map) {
  const dataview::CellsView cells = rows.cells(node);
  for (const auto& [id, column] : plain_index) {
    if (auto v = cells.get(id)) pivot.tree.set_aggregate(g, column, cell_of(*v));
  }
  if (key_map.empty()) return;
  for (const auto& [column_key, values] : rows.fan(node)) {
    auto k = key_map.find(column_key);
    if (k == key_map.end()) continue;
    for (const auto& [id, field] : value_index) {
      auto v = values.get(id);
      // The index may come from a separate pass over the spec, so the position is checked against
      // the value fields this pivot really holds.
      if (v && field < pivot.value_fields.size()) pivot.set_cell(g, k->second, field, cell_of(*v));
    }
  }
}

}  // namespace

CellValue cell_of(const dataview::FieldValue& v) {
  if (const double* d = std::get_if<double>(&v)) return CellValue::floating(*d);
  return CellValue::text(std::get<std::string>(v));
}

CellValue cell_of(const dataview::FieldRef& v) {
  if (const double* d = std::get_if<double>(&v)) return CellValue::floating(*d);
  // The reference variant only views its text, so the cell gets a string of its own.
  return CellValue::text(std::string(std::get<std::string_view>(v)));
}

PivotKey split_column_key(const std::string& text) {
  PivotKey key;
  std::size_t start = 0;
  for (;;) {
    // For "2024 / Q1" the separator is found at 4, "2024" is pushed and the search resumes at 7;
    // no further match leaves "Q1" as the last level. An empty text gives one empty level, so the
    // key has at least one.
    std::size_t at = text.find(" / ", start);
    key.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return key;
    start = at + 3;
  }
}

void fill_group_cells(TreeBase& tree, NodeId group, const dataview::CellsView& aggregates, const NameIndex& index) {
  if (index.empty()) return;
  std::size_t last = 0;
  for (const auto& entry : index) last = std::max(last, entry.second);
  // Writes an empty value at the highest indexed column before the real ones, so that column is
  // set even when the reply has no value for it. The order matters: done after the loop, it would
  // wipe that column's value.
  tree.set_aggregate(group, last, CellValue{});
  for (const auto& [id, column] : index) {
    if (auto v = aggregates.get(id)) tree.set_aggregate(group, column, cell_of(*v));
  }
}

void adopt_reply_nodes(ReplyTree& tree, NodeId parent, const dataview::RowsStore& rows,
                       const std::vector<RowNode>& nodes, const NameIndex& index) {
  TreeBase::GroupLoad load(tree);
  walk_reply(parent, nodes, [&](NodeId at, const RowNode& node) -> std::optional<NodeId> {
    auto g = load.child(at, CellValue::text(node.key));
    if (g) fill_group_cells(tree, *g, rows.cells(node), index);
    // Returning no group makes the walk skip the node's children, which would have no parent to go
    // under.
    return g;
  });
}

void merge_pivot_nodes(ReplyPivot& pivot, NodeId parent, const dataview::RowsStore& rows,
                       const std::vector<RowNode>& nodes, const NameIndex& plain_index, const NameIndex& value_index,
                       const std::map<std::string, std::size_t, std::less<>>& key_map) {
  TreeBase::GroupLoad load(pivot.tree);
  walk_reply(parent, nodes, [&](NodeId at, const RowNode& node) -> std::optional<NodeId> {
    auto g = load.child(at, CellValue::text(node.key));
    if (g) fill_pivot_cells(pivot, *g, rows, node, plain_index, value_index, key_map);
    return g;
  });
}

std::optional<NodeId> add_total_row(ReplyTree& tree, const DataViewSpec& spec, const TreeRows& reply) {
  if (!reply.totals) return std::nullopt;
  // Derived again from the same spec columns that filled the tree, so the positions agree with
  // those of the ordinary groups.
  auto index = columns_from_fields<ReplyRow>(spec.columns).second;
  NodeId g = tree.append_group(0, CellValue::text(kTotalLabel));
  fill_group_cells(tree, g, reply.totals_cells(), index);
  return g;
}

std::optional<NodeId> add_pivot_totals(ReplyPivot& pivot, const DataViewSpec& spec, const PivotRows& reply) {
  if (!reply.total) return std::nullopt;
  auto plain_index = columns_from_fields<ReplyRow>(spec.columns).second;
  auto value_index = columns_from_fields<ReplyRow>(spec.pivot_columns).second;
  std::map<std::string, std::size_t, std::less<>> key_map;
  for (const std::string& text : reply.column_keys) {
    PivotKey key = split_column_key(text);
    // Looks the key up instead of adding it, so totals cannot create new pivot columns; a key the
    // pivot does not know is left out of the map and its values are skipped.
    auto it = std::find(pivot.pivot_keys.begin(), pivot.pivot_keys.end(), key);
    if (it != pivot.pivot_keys.end()) key_map.emplace(text, static_cast<std::size_t>(it - pivot.pivot_keys.begin()));
  }
  const RowNode& totals = *reply.total;
  NodeId g = pivot.tree.append_group(0, CellValue::text(totals.key));
  fill_pivot_cells(pivot, g, reply, totals, plain_index, value_index, key_map);
  // The total's own children become groups below the total row, filled through the same maps.
  // Their depth is counted afresh from this list.
  merge_pivot_nodes(pivot, g, reply, totals.children, plain_index, value_index, key_map);
  return g;
}

ReplyTree tree_from_reply(const DataViewSpec& spec, const TreeRows& reply, bool totals) {
  ReplyTree tree;
  add_group_columns(tree, spec);
  NameIndex index = add_plain_columns(tree, spec);
  {
    auto span = perf::span("build.tree.adopt");
    adopt_reply_nodes(tree, 0, reply, reply.rows, index);
  }
  if (totals) add_total_row(tree, spec, reply);
  {
    auto span = perf::span("build.tree.derive");
    tree.apply_scales();
  }
  perf::sample("build.nodes", tree.node_count());
  // Counts cell slots, not filled cells: 10 nodes with 4 indexed fields report 40 even if some
  // have no value.
  perf::sample("build.cells", tree.node_count() * index.size());
  return tree;
}

ReplyPivot pivot_from_reply(const DataViewSpec& spec, const PivotRows& reply, bool totals) {
  ReplyPivot pivot;
  add_group_columns(pivot.tree, spec);
  NameIndex plain_index = add_plain_columns(pivot.tree, spec);
  auto [value_columns, value_index] = columns_from_fields<ReplyRow>(spec.pivot_columns);
  for (std::size_t i = 0; i < value_columns.size(); ++i) {
    const auto& c = value_columns[i];
    // Records where each extreme field sits, keyed by its base field and 1 for a minimum or 0 for
    // a maximum. If two fields share a key, the later one wins. This must run before the columns
    // are moved away below.
    if (c.is_extreme()) pivot.pivot_scales[DerivedKey{c.derived_base, c.derived_min ? std::uint8_t{1} : std::uint8_t{0}}] = i;
  }
  pivot.value_fields = std::move(value_columns);
  std::map<std::string, std::size_t, std::less<>> key_map;
  for (const std::string& text : reply.column_keys) key_map.emplace(text, pivot.key_index(split_column_key(text)));
  merge_pivot_nodes(pivot, 0, reply, reply.rows, plain_index, value_index, key_map);
  if (totals) add_pivot_totals(pivot, spec, reply);
  // Comes after the totals so that the total row's cells are in place too.
  pivot.apply_scales();
  return pivot;
}

}  // namespace table::build
