#pragma once
// Whether an edited view specification changed, and whether the change
// needs the data again; and the distinct values of a field in the data a
// view already shows.
//
// Pure functions on plain values. The classification runs on the frame
// thread when a view is submitted or a new specification arrives; the value
// lists for a filter popup or a values request held by the service client.
// Walks over result rows use an explicit stack and stop at `kMaxReplyDepth`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dataview/reply.hpp"
#include "dataview/spec.hpp"

namespace dataview {

// The part of a field that decides the data request. `format` only for
// grouping fields (where it picks time buckets); `filter_spec` unset when
// the field's filter is empty.
struct FieldShape {
  std::string id;
  std::optional<std::string> type;
  std::optional<std::string> code;
  std::optional<std::string> format;
  std::optional<AggregationType> aggregation_type;
  std::optional<SortOrder> sort_order;
  std::optional<std::int32_t> sort_idx;
  bool sort_parents = false;
  std::optional<char32_t> delimiter;
  std::optional<std::string> delim_idx;
  std::optional<ValueType> return_type;
  std::optional<WireFilter> filter_spec;

  static FieldShape of(const FieldSpec& field, bool is_grouping);
  friend bool operator==(const FieldShape&, const FieldShape&) = default;
};

// The part of a view that decides the data request: no name, description,
// category or chart.
struct RequestShape {
  std::string type;
  std::optional<std::string> user_id;
  std::map<std::string, PropertyValue> properties;
  std::vector<FieldShape> row_groupings;
  std::vector<FieldShape> column_groupings;
  std::vector<FieldShape> columns;
  std::vector<FieldShape> pivot_columns;
  bool include_leaves = false;
  bool show_totals = false;

  static RequestShape of(const DataViewSpec& spec);
  friend bool operator==(const RequestShape&, const RequestShape&) = default;
};

// Unchanged; Cosmetic (rebuild from the data held); Structural (ask again).
struct SpecChange {
  enum Kind : std::uint8_t { Unchanged = 0, Cosmetic = 1, Structural = 2 };
  static Kind classify(const DataViewSpec& current, const DataViewSpec& next);
};

// Equalities of the classification. Texts compare byte-wise, open
// enumerations as they read, raw JSON by content (numbers by their text).
bool list_eq(const std::vector<FieldSpec>& a, const std::vector<FieldSpec>& b);
bool list_eq(const std::vector<FieldShape>& a, const std::vector<FieldShape>& b);
bool data_spec_eq(const DataSpec& a, const DataSpec& b);
bool chart_carry_eq(const ChartCarry& a, const ChartCarry& b);

// A field's distinct values in a built view, as texts sorted byte-wise
// without duplicates: the labels at the field's row grouping level, the
// field's values in the rows (and, in a pivot, in each pivot cell), and for
// a pivot whose only column grouping is the field, every column key.
struct FieldValues {
  std::vector<std::string> values;

  static FieldValues from_tree(const DataViewSpec& spec, const TreeRows& tree, std::string_view field_id);
  static FieldValues from_pivot(const DataViewSpec& spec, const PivotRows& pivot, std::string_view field_id);
  friend bool operator==(const FieldValues&, const FieldValues&) = default;
};

}  // namespace dataview
