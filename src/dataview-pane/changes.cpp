#include "dataview-pane/changes.hpp"

#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/panic.hpp"
#include "table/build_support.hpp"

namespace dataview_pane::changes {

namespace {

using dataview::CellChange;
using dataview::CellKey;
using dataview::RowChange;
using table::NodeId;

// A row path as one text, the unit separator between segments.
std::string joined(const dataview::RowPath& path) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i) out += table::kKeySeparator;
    out += path[i];
  }
  return out;
}

bool is_number(const std::optional<dataview::FieldValue>& v) { return v && std::holds_alternative<double>(*v); }
bool numeric_change(const CellChange& c) { return is_number(c.before) || is_number(c.after); }

bool numeric_return_type(const dataview::FieldSpec& f) {
  if (!f.return_type) return false;
  const auto k = f.return_type->kind();
  return k == dataview::ValueType::Int || k == dataview::ValueType::Long || k == dataview::ValueType::Double;
}

// One group row with its change, looked up once per build (the diff's paths
// are hashed once, never compared per cell).
struct Group {
  NodeId node = 0;
  const RowChange* change = nullptr;
  bool leaf = false;  // a leaf row of a view that includes its leaves
};

std::optional<double> delta_of(const Group& g, const CellKey& key) {
  if (!g.change) return std::nullopt;
  auto it = g.change->cells.find(key);
  if (it == g.change->cells.end()) return std::nullopt;
  return it->second.delta;
}

// The (field id, pivot key) pairs some change of the diff holds a number
// for, gathered on the first question (most fields qualify before it).
struct NumericKeys {
  const ReplyDiff& diff;
  std::optional<std::set<CellKey>> keys;
  bool has(const std::string& id, const std::optional<std::string>& pivot) {
    if (!keys) {
      keys.emplace();
      for (const auto& [path, change] : diff.rows)
        for (const auto& [key, cell] : change.cells)
          if (numeric_change(cell)) keys->insert(key);
    }
    return keys->contains(CellKey{id, pivot});
  }
};

}  // namespace

std::vector<std::pair<NodeId, dataview::RowPath>> group_paths(const table::TreeBase& tree) {
  std::vector<std::pair<NodeId, dataview::RowPath>> out;
  // Pre-order with an explicit stack of (node, its path); children pushed in
  // reverse so the first child is visited first.
  std::vector<std::pair<NodeId, dataview::RowPath>> stack;
  const auto& top = tree.children(0);
  for (auto it = top.rbegin(); it != top.rend(); ++it) stack.emplace_back(*it, dataview::RowPath{});
  while (!stack.empty()) {
    auto [node, path] = std::move(stack.back());
    stack.pop_back();
    if (!tree.is_group(node)) continue;  // no group key: skipped with what lies below
    path.push_back(tree.group_value(node).to_text());
    const auto& kids = tree.children(node);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.emplace_back(*it, path);
    out.emplace_back(node, std::move(path));
  }
  return out;
}

void decorate(BuiltView& view, const DataViewSpec& spec, const ReplyDiff& diff) {
  TAVRIN_ASSERT(!view.published(), "changes decorate the sole build before publication");
  table::TreeBase& tree = view.tree ? static_cast<table::TreeBase&>(*view.tree) : view.pivot->tree;

  std::unordered_map<std::string, const RowChange*> by_path;
  by_path.reserve(diff.rows.size());
  for (const auto& [path, change] : diff.rows) by_path.emplace(joined(path), &change);
  std::vector<Group> groups;
  for (auto& [node, path] : group_paths(tree)) {
    auto it = by_path.find(joined(path));
    groups.push_back({node, it == by_path.end() ? nullptr : it->second, spec.include_leaves && tree.children(node).empty()});
  }

  if (spec.row_groupings.empty()) {
    for (const Group& g : groups) tree.set_marked(g.node, g.change && g.change->kind == dataview::ChangeKind::Added);
    return;
  }

  NumericKeys numeric{diff, std::nullopt};

  // Value columns: the view spec's `columns` paired with the view's own columns
  // (the derived extremes carry no field of their own).
  auto add_value_deltas = [&](auto& typed) {
    std::set<std::string> taken;
    for (const auto& c : typed.value_columns) taken.insert(c.title);
    taken.insert(typed.level_title());
    if (view.pivot)
      for (const auto& key : view.pivot->pivot_keys)
        if (!key.empty()) taken.insert(key.front());
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < typed.value_columns.size(); ++i)
      if (!typed.value_columns[i].derived) positions.push_back(i);
    // Which fields qualify first, then their columns, then one pass over
    // the changed rows: every group's cells grow once, and each change is
    // read once rather than looked up per field.
    std::unordered_map<std::string, std::vector<std::size_t>> made;  // field id -> its Δ columns
    const std::size_t pairs = std::min(positions.size(), spec.columns.size());
    for (std::size_t p = 0; p < pairs; ++p) {
      const dataview::FieldSpec& field = spec.columns[p];
      const std::size_t c = positions[p];
      if (field.hidden) continue;
      bool qualifies = false;
      for (const Group& g : groups) {
        const auto& aggregates = typed.aggregates(g.node);
        if (c < aggregates.size() && aggregates[c].is_numeric()) {
          qualifies = true;
          break;
        }
      }
      qualifies = qualifies || numeric_return_type(field) || numeric.has(field.id, std::nullopt);
      if (!qualifies) continue;
      made[field.id].push_back(typed.value_columns.size());
      typed.value_columns.push_back(table::delta_column<table::ReplyRow>(taken, field));
    }
    if (made.empty()) return;
    const std::size_t last = typed.value_columns.size() - 1;
    for (const Group& g : groups) {
      if (!g.change || g.leaf) continue;  // leaf rows never get Δ values
      bool sized = false;
      for (const auto& [key, cell] : g.change->cells) {
        if (key.pivot || !cell.delta) continue;
        auto it = made.find(key.column);
        if (it == made.end()) continue;
        if (!sized) {
          typed.set_aggregate(g.node, last, table::CellValue{});
          sized = true;
        }
        for (std::size_t k : it->second) typed.set_aggregate(g.node, k, table::CellValue::floating(*cell.delta));
      }
    }
  };
  if (view.tree) {
    add_value_deltas(*view.tree);
    return;
  }
  table::ReplyPivot& pivot = *view.pivot;
  add_value_deltas(pivot.tree);

  // Pivot columns.
  std::vector<std::string> keys;
  for (const auto& key : pivot.pivot_keys) {
    std::string text;
    for (std::size_t i = 0; i < key.size(); ++i) {
      if (i) text += " / ";
      text += key[i];
    }
    keys.push_back(std::move(text));
  }
  std::set<std::string> taken;
  for (const auto& f : pivot.value_fields) taken.insert(f.title);
  for (const auto& key : pivot.pivot_keys) taken.insert(key.begin(), key.end());
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < pivot.value_fields.size(); ++i)
    if (!pivot.value_fields[i].derived) positions.push_back(i);
  const std::size_t m = pivot.value_fields.size();
  std::vector<std::pair<std::string, std::size_t>> made;  // (field id, new position)
  std::vector<table::TreeColumn<table::ReplyRow>> columns;
  const std::size_t pairs = std::min(positions.size(), spec.pivot_columns.size());
  for (std::size_t p = 0; p < pairs; ++p) {
    const dataview::FieldSpec& field = spec.pivot_columns[p];
    const std::size_t c = positions[p];
    for (std::size_t i = 0; i < keys.size(); ++i) {
      bool qualifies = numeric_return_type(field) || numeric.has(field.id, keys[i]);
      for (std::size_t gi = 0; !qualifies && gi < groups.size(); ++gi)
        qualifies = pivot.cell(groups[gi].node, i, c).is_numeric();
      if (!qualifies) continue;
      if (!field.hidden) {
        made.emplace_back(field.id, m + columns.size());
        columns.push_back(table::delta_column<table::ReplyRow>(taken, field));
      }
      break;
    }
  }
  if (columns.empty()) return;
  const std::size_t n = columns.size();
  for (auto& [node, cells] : pivot.group_matrix) {
    if (!pivot.tree.is_group(node)) continue;
    const std::size_t blocks = (cells.size() + m - 1) / m;
    std::vector<table::CellValue> widened(blocks * (m + n));
    for (std::size_t j = 0; j < cells.size(); ++j) widened[(j / m) * (m + n) + (j % m)] = std::move(cells[j]);
    cells = std::move(widened);
  }
  for (auto& c : columns) pivot.value_fields.push_back(std::move(c));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    for (const auto& [id, position] : made) {
      const CellKey key{id, keys[i]};
      for (const Group& g : groups)
        if (auto d = delta_of(g, key); d && !g.leaf) pivot.set_cell(g.node, i, position, table::CellValue::floating(*d));
    }
  }
}

}  // namespace dataview_pane::changes
