// The mock's row tree: grouping levels, per-group aggregates, node and row
// sorting, top N and leaf pruning. Rows are borrowed; only leaf nodes copy
// row values.
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "base/utf8.hpp"
#include "dataview/mock_engine.hpp"

namespace dataview::mock::engine {

namespace {

// Callers that collect sort keys rely on this test to dereference `sort_order` later without
// checking it again.
bool is_sorting(const std::optional<SortOrder>& order) {
  return order && (order->kind() == SortOrder::Ascending || order->kind() == SortOrder::Descending);
}

// The fields that sort, ordered by `sortIdx` (unset last), equal indexes
// keeping list order.
std::vector<const FieldSpec*> by_sort_index(std::vector<const FieldSpec*> fields) {
  std::stable_sort(fields.begin(), fields.end(), [](const FieldSpec* a, const FieldSpec* b) {
    return a->sort_idx.value_or(INT_MAX) < b->sort_idx.value_or(INT_MAX);
  });
  return fields;
}

// The keys point into `spec.columns`, so they are valid only as long as `spec` is.
std::vector<const FieldSpec*> leaf_sort_keys(const DataViewSpec& spec) {
  std::vector<const FieldSpec*> keys;
  for (const FieldSpec& c : spec.columns) {
    if (is_sorting(c.sort_order)) keys.push_back(&c);
  }
  return by_sort_index(std::move(keys));
}

std::vector<const FieldSpec*> parent_sort_keys(const DataViewSpec& spec) {
  std::vector<const FieldSpec*> keys;
  for (const FieldSpec& c : spec.columns) {
    // An aggregation type is required because group nodes get their cells from `aggregate`;
    // without one there would be no value to sort parents by.
    if (c.sort_parents && c.aggregation_type && is_sorting(c.sort_order)) keys.push_back(&c);
  }
  return by_sort_index(std::move(keys));
}

// The character is encoded as UTF-8 and may take several bytes, so users of the result step by its
// size, not by one.
std::string delimiter_text(char32_t c) {
  std::string s;
  base::utf8::append(s, c);
  return s;
}

// Occurrences are counted without overlap: "Macro|Rates|US" holds two of "|". The delimiter must
// not be empty, since the search advances by its length.
std::size_t count_of(std::string_view text, std::string_view delimiter) {
  std::size_t n = 0;
  for (std::size_t at = text.find(delimiter); at != std::string_view::npos; at = text.find(delimiter, at + delimiter.size())) {
    ++n;
  }
  return n;
}

// The leaves of the rows: copied, sorted by the sort keys (the first key
// deciding first), each with the first column's text as its label.
void add_leaves(const DataViewSpec& spec, std::vector<const MockRow*> rows, std::vector<TreeNode>& out) {
  const std::vector<const FieldSpec*> keys = leaf_sort_keys(spec);
  // Sorting runs from the last key to the first. Each sort is stable, so an earlier key overrides
  // a later one, and the later one still settles its ties.
  for (auto k = keys.rbegin(); k != keys.rend(); ++k) sort_rows(rows, (*k)->id, *(*k)->sort_order);
  for (const MockRow* row : rows) {
    TreeNode leaf;
    if (!spec.columns.empty()) leaf.key = cell_text(*row, spec.columns.front().id);
    for (const auto* list : {&spec.columns, &spec.pivot_columns}) {
      for (const FieldSpec& f : *list) {
        // Leaves carry the row's own values, for pivot columns as well, with no aggregation. A
        // field the row lacks gets no cell.
        if (const FieldValue* v = value_of(*row, f.id)) leaf.cells.insert_or_assign(f.id, *v);
      }
    }
    out.push_back(std::move(leaf));
  }
}

// None means that the group gets no cell for the field, which differs from an empty text or a
// zero.
std::optional<FieldValue> aggregate_one(const FieldSpec& field, std::span<const MockRow* const> rows) {
  if (!field.aggregation_type) return std::nullopt;
  const auto kind = field.aggregation_type->kind();
  using A = AggregationType;
  switch (kind) {
    case A::Sum:
    case A::SumAbs:
    case A::Avg:
    case A::Min:
    case A::Max: {
      // Negative zero is the neutral start for floating-point addition: adding -0.0 to it keeps
      // -0.0, where a start at 0.0 would lose the sign. A sum over no numbers returns this start
      // value, not none.
      double sum = -0.0;
      std::size_t count = 0;
      std::optional<double> extreme;
      for (const MockRow* row : rows) {
        const FieldValue* v = value_of(*row, field.id);
        const double* d = v ? std::get_if<double>(v) : nullptr;
        // Values that are missing or not numbers are left out of the count too, so an average
        // divides only by the numbers found.
        if (!d) continue;
        sum += kind == A::SumAbs ? std::fabs(*d) : *d;
        ++count;
        // A leading NaN gives way to the first real number: for Max, the values NaN, 3, 5 go from
        // NaN to 3 to 5. Only a group made entirely of NaN ends as NaN.
        if (!extreme || (std::isnan(*extreme) && !std::isnan(*d))) {
          extreme = *d;
        } else if (kind == A::Min ? *d < *extreme : *d > *extreme) {
          extreme = *d;  // a NaN never compares, so it never wins
        }
      }
      if (kind == A::Sum || kind == A::SumAbs) return sum;
      if (count == 0) return std::nullopt;
      if (kind == A::Avg) return sum / static_cast<double>(count);
      return *extreme;
    }
    case A::Count:
      // Rows are counted, not values, so rows without this field are included.
      return static_cast<double>(rows.size());
    case A::Concat: {
      // Texts are joined in row order with repeats kept, for example "USD, EUR, USD"; `Distinct`
      // turns the same rows into "EUR, USD".
      std::string out;
      for (const MockRow* row : rows) {
        std::string t = cell_text(*row, field.id);
        if (t.empty()) continue;
        if (!out.empty()) out += ", ";
        out += t;
      }
      return out;
    }
    case A::Distinct: {
      std::vector<std::string> texts;
      for (const MockRow* row : rows) {
        std::string t = cell_text(*row, field.id);
        if (!t.empty()) texts.push_back(std::move(t));
      }
      std::stable_sort(texts.begin(), texts.end());
      // `std::unique` removes only neighbouring duplicates, so the sort above has to come first.
      texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
      std::string out;
      for (const std::string& t : texts) {
        if (!out.empty()) out += ", ";
        out += t;
      }
      return out;
    }
    default:
      return std::nullopt;  // CUM_SUM, NONE, CUSTOM, CODE, CALCULATE, other texts
  }
}

// `get` turns an element into a `MockRow`, which lets one body sort both rows and pointers to
// rows. An order that is neither ascending nor descending leaves the sequence as it is.
template <class Row, class Get>
void sort_by(std::vector<Row>& rows, std::string_view id, const SortOrder& order, Get get) {
  if (order.kind() == SortOrder::Ascending) {
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
      return compare_values(value_of(get(a), id), value_of(get(b), id)) < 0;
    });
  } else if (order.kind() == SortOrder::Descending) {
    // Swapping the two sides, instead of reversing an ascending result, keeps equal rows in their
    // earlier order. The sorts by several keys depend on that.
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
      return compare_values(value_of(get(b), id), value_of(get(a), id)) < 0;
    });
  }
}

}  // namespace

// A field without a delimiter makes one level. A field with one makes as many as its deepest value
// has pieces: "Macro|Rates|US" among the rows gives levels 0, 1 and 2, even if other rows hold
// only "Cash". The levels point into `groupings`, which must outlive them.
std::vector<GroupLevel> group_levels(std::span<const FieldSpec> groupings, std::span<const MockRow* const> rows) {
  std::vector<GroupLevel> levels;
  for (const FieldSpec& f : groupings) {
    if (!f.delimiter) {
      levels.push_back(GroupLevel{&f, std::nullopt});
      continue;
    }
    const std::string delimiter = delimiter_text(*f.delimiter);
    // Starting at 1 gives a delimited field one level even when there are no rows.
    std::size_t pieces = 1;
    for (const MockRow* row : rows) pieces = std::max(pieces, count_of(cell_text(*row, f.id), delimiter) + 1);
    for (std::size_t i = 0; i < pieces; ++i) levels.push_back(GroupLevel{&f, i});
  }
  return levels;
}

// For a split field the key is the piece at this level: "Macro|FX" gives "Macro" at 0, "FX" at 1
// and none at 2. An empty text still has piece 0, an empty key, so such rows form a group of their
// own.
std::optional<std::string> level_key(const MockRow& row, const GroupLevel& level) {
  const std::string text = cell_text(row, level.field->id);
  if (!level.piece) return bucket_label(text, *level.field);
  const std::string delimiter = delimiter_text(*level.field->delimiter);
  std::size_t start = 0;
  for (std::size_t i = 0;; ++i) {
    const std::size_t at = text.find(delimiter, start);
    // This test must precede the one for a missing delimiter, because the last piece has no
    // delimiter after it and would otherwise be reported as none.
    if (i == *level.piece) return text.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (at == std::string::npos) return std::nullopt;
    start = at + delimiter.size();
  }
}

// Fields without a result get no entry in the map. If an id occurs twice, the later field's value
// replaces the earlier one.
ValueMap aggregate(std::span<const FieldSpec> fields, std::span<const MockRow* const> rows) {
  ValueMap out;
  for (const FieldSpec& f : fields) {
    if (std::optional<FieldValue> v = aggregate_one(f, rows)) out.insert_or_assign(f.id, std::move(*v));
  }
  return out;
}

// Only the pointers change places; the rows they lead to stay put, so other borrowers are
// unaffected.
void sort_rows(std::vector<const MockRow*>& rows, std::string_view id, const SortOrder& order) {
  sort_by(rows, id, order, [](const MockRow* r) -> const MockRow& { return *r; });
}

// This one moves the rows themselves, so pointers taken earlier would then lead to other rows.
void sort_rows(std::vector<MockRow>& rows, std::string_view id, const SortOrder& order) {
  sort_by(rows, id, order, [](const MockRow& r) -> const MockRow& { return r; });
}

// Each call handles one level and recurses for the rest; with no levels left the rows become
// leaves. A group's cells are aggregated from its own rows, not from its children, so a limit
// deeper down leaves them unchanged.
std::vector<TreeNode> build_nodes(const DataViewSpec& spec, std::span<const GroupLevel> levels,
                                  std::span<const MockRow* const> rows) {
  std::vector<TreeNode> out;
  if (levels.empty()) {
    add_leaves(spec, std::vector<const MockRow*>(rows.begin(), rows.end()), out);
    return out;
  }
  const GroupLevel& level = levels.front();

  // Groups in the order their keys first occur; rows without a key aside.
  std::vector<std::pair<std::string, std::vector<const MockRow*>>> groups;
  std::map<std::string, std::size_t, std::less<>> group_of;
  std::vector<const MockRow*> aside;
  for (const MockRow* row : rows) {
    std::optional<std::string> key = level_key(*row, level);
    if (!key) {
      aside.push_back(row);
      continue;
    }
    // The map stores an index because `groups` may reallocate as it grows. For a new key, the
    // current size is exactly the place the group takes on the next line.
    auto [it, fresh] = group_of.try_emplace(*key, groups.size());
    if (fresh) groups.emplace_back(std::move(*key), std::vector<const MockRow*>{});
    groups[it->second].second.push_back(row);
  }

  out.reserve(groups.size());
  for (auto& [key, members] : groups) {
    TreeNode node;
    node.key = key;
    node.cells = aggregate(spec.columns, members);
    node.children = build_nodes(spec, levels.subspan(1), members);
    out.push_back(std::move(node));
  }

  // The sort by key comes first and the parent sorts after it, all stable, so groups with equal
  // aggregates stay in key order.
  const std::optional<SortOrder>& order = level.field->sort_order;
  if (order && order->kind() == SortOrder::Ascending) {
    std::stable_sort(out.begin(), out.end(), [](const TreeNode& a, const TreeNode& b) { return a.key < b.key; });
  } else if (order && order->kind() == SortOrder::Descending) {
    std::stable_sort(out.begin(), out.end(), [](const TreeNode& a, const TreeNode& b) { return b.key < a.key; });
  }
  const std::vector<const FieldSpec*> parents = parent_sort_keys(spec);
  for (auto k = parents.rbegin(); k != parents.rend(); ++k) {
    const std::string& id = (*k)->id;
    const bool descending = (*k)->sort_order->kind() == SortOrder::Descending;
    std::stable_sort(out.begin(), out.end(), [&](const TreeNode& a, const TreeNode& b) {
      const FieldValue* x = value_of(a.cells, id);
      const FieldValue* y = value_of(b.cells, id);
      return descending ? compare_values(y, x) < 0 : compare_values(x, y) < 0;
    });
  }

  const auto& filter = level.field->filter_spec;
  // The limit applies once the order is final, which makes it a top N within each parent group.
  // For a split field it acts only on the first piece: a limit of 3 keeps three top parts and does
  // not trim the parts below them.
  if (filter && filter->limit && *filter->limit >= 0 && (!level.piece || *level.piece == 0)) {
    const auto limit = static_cast<std::uint64_t>(*filter->limit);
    if (limit < out.size()) out.resize(static_cast<std::size_t>(limit));
  }

  // Rows whose path ended above this level are added last, so they follow the groups and neither
  // take part in the group sorting nor use up the limit. With strategies split at '|', a "Cash"
  // row lands here as a leaf beneath the group "Cash".
  add_leaves(spec, std::move(aside), out);
  return out;
}

// `depth` says how many lists to descend before reaching the one with the deepest groups.
void prune_leaves(std::vector<TreeNode>& nodes, std::size_t depth) {
  if (depth > 0) {
    for (TreeNode& n : nodes) prune_leaves(n.children, depth - 1);
    return;
  }
  // A deepest group always has at least one leaf, so a node without children in this list is
  // itself a leaf. Erasing must come before the clearing below, which would make the groups look
  // like leaves as well.
  std::erase_if(nodes, [](const TreeNode& n) { return n.children.empty(); });
  for (TreeNode& n : nodes) n.children.clear();
}

}  // namespace dataview::mock::engine
