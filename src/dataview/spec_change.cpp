#include "dataview/spec_change.hpp"

#include <algorithm>
#include <bit>
#include <unordered_set>

#include "base/float_text.hpp"

namespace dataview {

namespace {

std::vector<FieldShape> shapes(const std::vector<FieldSpec>& fields, bool grouping) {
  std::vector<FieldShape> out;
  out.reserve(fields.size());
  for (const FieldSpec& f : fields) out.push_back(FieldShape::of(f, grouping));
  return out;
}

std::optional<std::size_t> grouping_level(const DataViewSpec& spec, std::string_view field_id) {
  for (std::size_t i = 0; i < spec.row_groupings.size(); ++i) {
    if (spec.row_groupings[i].id == field_id) return i;
  }
  return std::nullopt;
}

// The distinct values met, each kept once before any text is made: numbers
// by their bits (texts of equal bits are equal), texts in place.
struct Seen {
  std::unordered_set<std::uint64_t> numbers;
  std::unordered_set<std::string_view> texts;
  std::vector<std::string> labels;

  void add(const FieldRef& v) {
    if (const double* d = std::get_if<double>(&v)) {
      numbers.insert(std::bit_cast<std::uint64_t>(*d));
    } else {
      texts.insert(std::get<std::string_view>(v));
    }
  }
};

// Depth-first over the rows, in order, never deeper than `kMaxReplyDepth`.
void collect(const RowsStore& rows, const std::vector<RowNode>& top, std::optional<std::size_t> level,
             std::string_view field_id, bool fan, Seen& seen) {
  // The field's place in the store's lists, looked up once.
  const std::uint32_t column = rows.store.columns().find(field_id);
  const std::uint32_t measure = rows.store.measures().find(field_id);
  struct Frame {
    const std::vector<RowNode>* nodes;
    std::size_t next;
  };
  std::vector<Frame> stack{{&top, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.nodes->size()) {
      stack.pop_back();
      continue;
    }
    const RowNode& node = (*f.nodes)[f.next++];
    const std::size_t depth = stack.size() - 1;
    if (level && *level == depth) seen.texts.insert(node.key);
    if (auto v = rows.cells(node).at_index(column)) seen.add(*v);
    if (fan && measure != NameList::kNone) {
      for (const auto& [key, values] : rows.fan(node)) {
        if (auto v = values.at_index(measure)) seen.add(*v);
      }
    }
    if (!node.children.empty() && stack.size() < kMaxReplyDepth) stack.push_back(Frame{&node.children, 0});
  }
}

FieldValues finish(const Seen& seen) {
  std::vector<std::string> texts(seen.texts.begin(), seen.texts.end());
  for (std::uint64_t bits : seen.numbers) texts.push_back(base::plain_float_text(std::bit_cast<double>(bits)));
  std::stable_sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  return FieldValues{std::move(texts)};
}

}  // namespace

FieldShape FieldShape::of(const FieldSpec& f, bool is_grouping) {
  FieldShape s;
  s.id = f.id;
  s.type = f.type;
  s.code = f.code;
  if (is_grouping) s.format = f.format;
  s.aggregation_type = f.aggregation_type;
  s.sort_order = f.sort_order;
  s.sort_idx = f.sort_idx;
  s.sort_parents = f.sort_parents;
  s.delimiter = f.delimiter;
  s.delim_idx = f.delim_idx;
  s.return_type = f.return_type;
  if (!WireFilter::is_empty(f.filter_spec)) s.filter_spec = f.filter_spec;
  return s;
}

RequestShape RequestShape::of(const DataViewSpec& spec) {
  RequestShape r;
  r.type = spec.data_spec.type;
  r.user_id = spec.data_spec.user_id;
  r.properties = spec.data_spec.properties;
  r.row_groupings = shapes(spec.row_groupings, true);
  r.column_groupings = shapes(spec.column_groupings, true);
  r.columns = shapes(spec.columns, false);
  r.pivot_columns = shapes(spec.pivot_columns, false);
  r.include_leaves = spec.include_leaves;
  r.show_totals = spec.show_totals;
  return r;
}

// Member-wise equality of the records is the equality the classification
// asks for: optional members both unset or equal, open enumerations by value
// and held text, filters by their parsed wildcards, values, boundary, logic
// and limit, raw JSON by `json::value_eq`. One difference: `FieldSpec`'s
// equality counts an empty filter as none (a written field reads back
// equal), while here adding or clearing an empty filter is a (cosmetic)
// change, so the filter's presence is compared too.
bool list_eq(const std::vector<FieldSpec>& a, const std::vector<FieldSpec>& b) {
  return std::ranges::equal(a, b, [](const FieldSpec& x, const FieldSpec& y) {
    return x == y && x.filter_spec.has_value() == y.filter_spec.has_value();
  });
}
bool list_eq(const std::vector<FieldShape>& a, const std::vector<FieldShape>& b) { return a == b; }
bool data_spec_eq(const DataSpec& a, const DataSpec& b) { return a == b; }
bool chart_carry_eq(const ChartCarry& a, const ChartCarry& b) { return a == b; }

SpecChange::Kind SpecChange::classify(const DataViewSpec& current, const DataViewSpec& next) {
  const bool unchanged =
      current.include_leaves == next.include_leaves && current.show_totals == next.show_totals &&
      current.name == next.name && current.description == next.description && current.category == next.category &&
      data_spec_eq(current.data_spec, next.data_spec) && list_eq(current.row_groupings, next.row_groupings) &&
      list_eq(current.column_groupings, next.column_groupings) && list_eq(current.columns, next.columns) &&
      list_eq(current.pivot_columns, next.pivot_columns) &&
      (current.chart_spec && next.chart_spec ? chart_carry_eq(*current.chart_spec, *next.chart_spec)
                                             : !current.chart_spec && !next.chart_spec);
  if (unchanged) return Unchanged;
  return RequestShape::of(current) == RequestShape::of(next) ? Cosmetic : Structural;
}

FieldValues FieldValues::from_tree(const DataViewSpec& spec, const TreeRows& tree, std::string_view field_id) {
  Seen seen;
  collect(tree, tree.rows, grouping_level(spec, field_id), field_id, false, seen);
  return finish(seen);
}

FieldValues FieldValues::from_pivot(const DataViewSpec& spec, const PivotRows& pivot, std::string_view field_id) {
  Seen seen;
  if (spec.column_groupings.size() == 1 && spec.column_groupings[0].id == field_id) {
    seen.texts.insert(pivot.column_keys.begin(), pivot.column_keys.end());
  }
  collect(pivot, pivot.rows, grouping_level(spec, field_id), field_id, true, seen);
  return finish(seen);
}

}  // namespace dataview
