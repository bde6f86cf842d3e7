// The mock's query evaluation: field id check, filters, row caps,
// aggregation notes, then the tree or the pivot.
#include <algorithm>
#include <array>
#include <fmt/format.h>

#include "dataview/mock_engine.hpp"

namespace dataview::mock::engine {

namespace {

using Placements = std::array<const std::vector<FieldSpec>*, 4>;

// The list order here fixes the order of messages: unknown ids and aggregation notes come out for
// row groupings first and pivot columns last. The array holds addresses inside `spec`, so `spec`
// must outlive it.
Placements placements(const DataViewSpec& spec) {
  return {&spec.row_groupings, &spec.column_groupings, &spec.columns, &spec.pivot_columns};
}

// The pointers lead into `rows`, so the vector must not be resized, sorted or erased from while
// they are in use. `evaluate` calls this only after its filters and caps are done.
std::vector<const MockRow*> pointers(const std::vector<MockRow>& rows) {
  std::vector<const MockRow*> out;
  out.reserve(rows.size());
  for (const MockRow& r : rows) out.push_back(&r);
  return out;
}

// A field with no aggregation type counts as known: it asks for nothing, so it earns no note.
bool unknown_aggregation(const FieldSpec& f) {
  if (!f.aggregation_type) return false;
  const auto k = f.aggregation_type->kind();
  return k == AggregationType::Custom || k == AggregationType::Code || k == AggregationType::Calculate;
}

// The rows under each node, bucketed by their key at the level below it.
void distribute(std::span<const GroupLevel> levels, std::size_t depth, const TreeNode& node,
                std::span<const MockRow* const> rows, NodeRows& table) {
  // A visited node gets an entry even when it has no rows. The pointers are copied, so the entry
  // outlives the local buckets of the calling level.
  table[&node].assign(rows.begin(), rows.end());
  // `depth` is the number of grouping levels still below this node. With two levels the root
  // enters with 2, its groups with 1 and their subgroups with 0, so the leaves under those
  // subgroups get no entry.
  if (depth == 0 || levels.empty()) return;
  std::map<std::string, std::vector<const MockRow*>, std::less<>> by_key;
  for (const MockRow* row : rows) {
    // A row without a key at this level goes into no bucket, yet it stays in the list this node
    // has just received.
    if (std::optional<std::string> key = level_key(*row, levels.front())) by_key[*key].push_back(row);
  }
  static const std::vector<const MockRow*> kNone;
  for (const TreeNode& child : node.children) {
    auto it = by_key.find(child.key);
    distribute(levels.subspan(1), depth - 1, child, it == by_key.end() ? kNone : it->second, table);
  }
}

// `to_pivot_node` for a tree the caller gives up: keys, values and children
// move over instead of being copied. The table's keys are node addresses,
// which stay valid since no child list is resized on the way.
PivotNode take_pivot_node(const DataViewSpec& spec, TreeNode& node, const NodeRows& table) {
  PivotNode out;
  out.key = std::move(node.key);
  out.cells = std::move(node.cells);
  // The lookup goes by the node's address, not its key, so it still works after the key has been
  // moved out above.
  if (auto it = table.find(&node); it != table.end()) out.fan = pivot_cells(spec, it->second);
  out.children.reserve(node.children.size());
  for (TreeNode& child : node.children) out.children.push_back(take_pivot_node(spec, child, table));
  return out;
}

}  // namespace

// Comparison is by bytes and case-sensitive. `exclude` flips the result last: StartsWith "EUR"
// accepts "EURUSD", and the same term with `exclude` rejects it.
bool term_matches(const WildcardTerm& term, std::string_view text) {
  bool hit = false;
  switch (term.mode) {
    case MatchMode::Exact:
      hit = text == term.text;
      break;
    case MatchMode::StartsWith:
      hit = text.starts_with(term.text);
      break;
    case MatchMode::EndsWith:
      hit = text.ends_with(term.text);
      break;
    case MatchMode::Contains:
      hit = text.find(term.text) != std::string_view::npos;
      break;
  }
  return term.exclude ? !hit : hit;
}

// Wildcards and listed values each give an optional verdict, and an unset verdict has no say. With
// neither, the row passes; with one, that one decides; with both, `logical` combines them.
bool filter_matches(const WireFilter& filter, std::string_view text, std::string_view id,
                    std::vector<std::string>& messages) {
  std::optional<bool> w;
  if (filter.wildcards) {
    if (const auto* raw = filter.wildcards->raw()) {
      std::string note = fmt::format("uninterpretable wildcards '{}' on '{}' ignored by the mock", raw->text, id);
      // This runs once for each row tested, so the note is added only if the same text is not
      // there yet.
      if (std::find(messages.begin(), messages.end(), note) == messages.end()) messages.push_back(std::move(note));
    } else {
      const auto& terms = *filter.wildcards->terms();
      auto matches = [&](const WildcardTerm& t) { return term_matches(t, text); };
      // With an empty term list, `any_of` yields false and `all_of` yields true, so the verdict
      // then depends on `any` alone.
      w = terms.any ? std::any_of(terms.terms.begin(), terms.terms.end(), matches)
                    : std::all_of(terms.terms.begin(), terms.terms.end(), matches);
    }
  }
  std::optional<bool> v;
  if (!filter.values.empty()) {
    // Values compare as whole texts. With the values "AAPL" and "NVDA", "NVDA" passes and "XOM"
    // fails; an Exclusive boundary turns both results round.
    v = std::find(filter.values.begin(), filter.values.end(), text) != filter.values.end();
    if (filter.values_boundary == ValuesBoundary::Exclusive) v = !*v;
  }
  if (!w && !v) return true;
  if (!w) return *v;
  if (!v) return *w;
  return filter.logical == FilterLogic::Or ? (*w || *v) : (*w && *v);
}

void collect_node_rows(std::span<const GroupLevel> levels, std::size_t depth, const TreeNode& node,
                       std::span<const MockRow* const> rows, NodeRows& table) {
  distribute(levels, depth, node, rows, table);
}

// Rows are bucketed by their column key and each bucket is aggregated on its own. A column key
// that none of these rows has is missing from the fan, so an empty row list gives an empty fan.
PivotFan pivot_cells(const DataViewSpec& spec, std::span<const MockRow* const> rows) {
  std::map<std::string, std::vector<const MockRow*>, std::less<>> by_key;
  for (const MockRow* row : rows) by_key[column_key(*row, spec.column_groupings)].push_back(row);
  PivotFan out;
  for (auto& [key, members] : by_key) out.emplace_hint(out.end(), key, aggregate(spec.pivot_columns, members));
  return out;
}

// The table must have been filled from this very tree. A copy of the tree has other addresses, so
// its nodes would find no entry and keep an empty fan.
PivotNode to_pivot_node(const DataViewSpec& spec, const TreeNode& node, const NodeRows& table) {
  PivotNode out;
  out.key = node.key;
  out.cells = node.cells;
  if (auto it = table.find(&node); it != table.end()) out.fan = pivot_cells(spec, it->second);
  out.children.reserve(node.children.size());
  for (const TreeNode& child : node.children) out.children.push_back(to_pivot_node(spec, child, table));
  return out;
}

// `rows` is taken by value because the filters and caps erase and reorder it in place. The order
// of steps matters: caps count only rows that passed the filters, and grouping sees only what the
// caps left.
DataResult evaluate(const DataViewSpec& spec, std::vector<MockRow> rows) {
  DataResult result;
  const Placements lists = placements(spec);

  // 1. Every field id must be one the rows hold (custom fields excepted).
  if (!rows.empty()) {
    // The first row stands for all of them, which works because every row of one fixture type
    // carries the same ids. Without rows there is nothing to compare with, and the check is
    // skipped.
    std::vector<std::string> unknown;
    for (const auto* list : lists) {
      for (const FieldSpec& f : *list) {
        if (f.id.starts_with("Custom.") || rows.front().contains(f.id)) continue;
        unknown.push_back(fmt::format("unknown field id '{}' for type '{}'", f.id, spec.data_spec.type));
      }
    }
    if (!unknown.empty()) {
      // Problems are gathered over all four lists before failing, so one answer names them all. An
      // id placed in two lists is reported twice.
      result.outcome = DataFailure{std::move(unknown), {}};
      return result;
    }
  }

  // 2. Filters, one after the other.
  std::vector<std::string> messages;
  for (const auto* list : lists) {
    for (const FieldSpec& f : *list) {
      // A filter spec that holds only a limit is passed over here; limits are applied in step 3
      // for columns and in `build_nodes` for groupings.
      if (!f.filter_spec || (!f.filter_spec->wildcards && f.filter_spec->values.empty())) continue;
      std::erase_if(rows, [&](const MockRow& row) {
        return !filter_matches(*f.filter_spec, cell_text(row, f.id), f.id, messages);
      });
    }
  }

  // 3. Row caps of the value columns, each on what the previous left.
  for (const FieldSpec& c : spec.columns) {
    if (!c.filter_spec || !c.filter_spec->limit || *c.filter_spec->limit < 0) continue;
    // The sort must come before the cut, since it decides which rows survive: with no order set, a
    // limit of 5 keeps the five highest. The new row order also carries on into the grouping,
    // where groups first appear in row order.
    sort_rows(rows, c.id, c.sort_order.value_or(SortOrder(SortOrder::Descending)));
    // Negative limits are gone by now, so the unsigned comparison is exact, and the narrowing
    // below happens only for a value under `rows.size()`.
    const auto limit = static_cast<std::uint64_t>(*c.filter_spec->limit);
    if (limit < rows.size()) rows.resize(static_cast<std::size_t>(limit));
  }

  // 4. What the mock cannot aggregate.
  for (const auto* list : lists) {
    for (const FieldSpec& f : *list) {
      if (unknown_aggregation(f)) {
        // The note does not stop the evaluation; `aggregate_one` gives no value for these kinds,
        // so group cells for the field are absent.
        messages.push_back(fmt::format("mock cannot run {} aggregation for '{}'; parents render blank",
                                       f.aggregation_type->wire(), f.id));
      }
    }
  }

  // From here on `rows` must stay untouched, because `all`, the tree building and the node table
  // borrow its elements.
  const std::vector<const MockRow*> all = pointers(rows);
  const std::vector<GroupLevel> levels = group_levels(spec.row_groupings, all);
  std::vector<TreeNode> nodes = build_nodes(spec, levels, all);
  // The depth leads to the lists that hold the deepest groups: 1 for two levels. Without levels
  // the nodes are themselves the leaves, and they are kept.
  if (!spec.include_leaves && !levels.empty()) prune_leaves(nodes, levels.size() - 1);
  result.warnings = std::move(messages);

  if (spec.column_groupings.empty()) {
    std::optional<ValueMap> totals;
    // Totals are computed from the rows, not from the nodes, so rows whose group was cut by a
    // grouping's limit still count.
    if (spec.show_totals) totals = aggregate(spec.columns, all);
    result.outcome = TreeRows::from(std::move(nodes), std::move(totals));
    return result;
  }

  std::vector<std::string> column_keys;
  {
    std::map<std::string, bool, std::less<>> seen;
    for (const MockRow* row : all) {
      std::string key = column_key(*row, spec.column_groupings);
      // The map takes a copy of the key, so the original can be moved into the list, which keeps
      // the order of first occurrence.
      if (seen.try_emplace(key, true).second) column_keys.push_back(std::move(key));
    }
  }
  // Only the first column grouping's order is consulted, and it sorts the complete column keys.
  const std::optional<SortOrder>& key_order = spec.column_groupings.front().sort_order;
  if (key_order && key_order->kind() == SortOrder::Ascending) {
    std::stable_sort(column_keys.begin(), column_keys.end());
  } else if (key_order && key_order->kind() == SortOrder::Descending) {
    std::stable_sort(column_keys.begin(), column_keys.end());
    // The keys are unique, so reversing the ascending list gives the descending one with no ties
    // to upset.
    std::reverse(column_keys.begin(), column_keys.end());
  }

  TreeNode root;
  // The nodes move under the root before the table is filled. Filling it first would also be keyed
  // on the final addresses only as long as the child list's storage is kept.
  root.children = std::move(nodes);
  NodeRows table;
  collect_node_rows(levels, levels.size(), root, all, table);
  std::vector<PivotNode> pivot_rows;
  pivot_rows.reserve(root.children.size());
  for (TreeNode& top : root.children) pivot_rows.push_back(take_pivot_node(spec, top, table));

  std::optional<PivotNode> total;
  if (spec.show_totals) {
    total.emplace();
    total->key = "Total";
    total->cells = aggregate(spec.columns, all);
    total->fan = pivot_cells(spec, all);
  }
  result.outcome = PivotRows::from(std::move(column_keys), std::move(pivot_rows), std::move(total));
  return result;
}

}  // namespace dataview::mock::engine
