#pragma once
// The Configure view dialog's working copy of a view specification, and the
// models its panels show: field lists and chips, the field inspector and the
// Charts tab.
//
// Sections (sources):
//   draft        draft.cpp         `Draft` and its edits
//   field lists  field_lists.cpp   display names, chips, chip removal, the
//                                  shaping strip and the selected-field groups
//   inspector    draft_models.cpp  `InspectorModel`
//   charts tab   draft_models.cpp  `ChartsModel`, `with_axis_source`
//
// Every edit takes a draft and returns the edited one; an edit that cannot
// apply returns the draft unchanged and reports nothing. Everything here is
// a pure function of its inputs, called on the frame thread by the dialog,
// which owns its draft and drops the derived models at the next re-sync.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dataview/spec.hpp"

namespace dataview {

// ---- draft -----------------------------------------------------------------

// Where a field sits in a draft; `placement` 255 when no field has the id.
struct FieldPosition {
  std::uint8_t placement = 255;
  std::size_t index = 0;
  bool found() const { return placement != 255; }
  friend bool operator==(const FieldPosition&, const FieldPosition&) = default;
};

struct ShapingChip;
struct SelectedFieldGroup;

struct Draft {
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> category;
  DataSpec data_spec;
  std::vector<FieldSpec> row_groupings;
  std::vector<FieldSpec> column_groupings;
  std::vector<FieldSpec> columns;
  std::vector<FieldSpec> pivot_columns;
  std::optional<ChartCarry> chart_spec;
  bool pivot = false;  // edited as a pivot; the dialog sets it directly
  bool include_leaves = false;
  bool show_totals = false;

  // The placements in use, in display order: rows and columns, or, for a
  // pivot, rows, column groupings, pivot columns and columns.
  static std::span<const Placement> placement_order(bool pivot);
  bool in_use(Placement p) const;
  const std::vector<FieldSpec>& placement(Placement p) const;
  std::vector<FieldSpec>& placement(Placement p);

  // `pivot` exactly when the view has column groupings.
  static Draft from_spec(const DataViewSpec& spec);
  // The column groupings and pivot columns only while `pivot` is set.
  DataViewSpec to_spec() const;

  // The first field with the id, over all four placements in number order.
  FieldPosition find_field(std::string_view id) const;
  // Moves a field to a placement in use; `to_index` counts the positions
  // before the removal and past the end appends. A field entering a value
  // placement from elsewhere without an aggregation gets the default one.
  Draft place_field(Placement from, std::size_t from_index, Placement to, std::size_t to_index) const;
  // Moves the field with the id; when no field has it, adds `field_if_absent`
  // to `to` first and moves it to `to_index`.
  Draft move_field(std::string_view id, std::optional<FieldSpec> field_if_absent, Placement to,
                   std::size_t to_index) const;
  // Appends to a placement in use when no field of the draft has the id.
  Draft add_field(Placement p, FieldSpec field) const;
  Draft remove_at(Placement p, std::size_t index) const;
  // The new field keeps the replaced field's id: an edit never renames.
  Draft replace_field(Placement p, std::size_t index, FieldSpec field) const;
  Draft with_name(std::string new_name) const;
  Draft with_data_spec(DataSpec spec) const;
  // Another data type: no user, no properties, no fields; the rest kept.
  Draft with_data_type(std::string type) const;
  Draft with_chart(std::optional<ChartCarry> chart) const;

  // Every chip of every field over the placements in use.
  std::vector<ShapingChip> shaping_chips() const;
  // One group per placement in use; rows of fields whose id is in
  // `sort_deviation_ids` get "°" on their sort text.
  std::vector<SelectedFieldGroup> selected_field_groups(std::span<const std::string> sort_deviation_ids) const;

  friend bool operator==(const Draft&, const Draft&) = default;
};

// The aggregation a field without one gets in a value placement: SUM for
// INT, LONG and DOUBLE, none otherwise.
std::optional<AggregationType> default_aggregation(const FieldSpec& field);

// ---- field lists and chips ---------------------------------------------------

enum class ChipGroup : std::uint8_t { Filter = 0, Limit = 1, Hidden = 2 };
enum class ChipKind : std::uint8_t { Wildcards = 0, Values = 1, Limit = 2, Hidden = 3 };

// One part of a field's filter, limit or visibility, shown as a removable
// chip. Not the grid's own filter chip.
struct FilterChip {
  ChipGroup group = ChipGroup::Filter;
  ChipKind kind = ChipKind::Wildcards;
  std::string text;
  friend bool operator==(const FilterChip&, const FilterChip&) = default;
};

struct ShapingChip {
  std::string field_id;
  std::string field_label;
  std::string text;
  std::uint64_t index = 0;  // the field's position in its placement
  std::uint8_t group = 0;
  std::uint8_t placement = 0;
  std::uint8_t kind = 0;
  friend bool operator==(const ShapingChip&, const ShapingChip&) = default;
};

struct SelectedFieldRow {
  std::string id;
  std::string label;
  std::string aggregation;  // wire text, empty when unset
  std::string format;
  std::string sort;         // "↑2", "↓", "" (plus "°" for a pane's own sort)
  std::vector<std::pair<std::string, std::uint8_t>> chips;  // text, group
  bool hidden = false;
  std::uint8_t section = 0;  // 0 rows, 1 column groupings, 2 value columns

  static SelectedFieldRow from_field(const FieldSpec& field, Placement placement);
  friend bool operator==(const SelectedFieldRow&, const SelectedFieldRow&) = default;
};

struct SelectedFieldGroup {
  std::string_view heading;  // "Row groupings", "Column groupings", "Columns", "Pivot columns"
  std::vector<SelectedFieldRow> rows;
  std::uint8_t placement = 0;
  friend bool operator==(const SelectedFieldGroup&, const SelectedFieldGroup&) = default;
};

// The heading of a placement's group.
std::string_view placement_heading(Placement p);

// A field's `name` when set and not empty, else its id.
std::string display_name(const FieldSpec& field);
// The Wildcards, Values and Limit chips of the field in a placement.
std::vector<FilterChip> filter_chips(const FieldSpec& field, Placement placement);
// A copy of the field with the part one chip shows removed; a filter left
// with nothing set at all goes too.
FieldSpec without_chip(const FieldSpec& field, ChipKind kind);
// The wildcard and values chips joined by " · ", or "None".
std::string filter_summary(const FieldSpec& field);

// ---- field inspector ---------------------------------------------------------

struct InspectorModel {
  std::optional<std::int64_t> limit;  // a set limit of 0 or more
  std::optional<WireFilter> filter;
  std::string id;
  std::string name;
  std::vector<AggregationType> aggregation_choices;
  std::vector<std::string_view> format_choices;
  std::optional<std::string> code;
  std::array<SortOrder, 3> sort_choices{SortOrder::None, SortOrder::Ascending, SortOrder::Descending};
  std::string_view limit_hint;
  bool bar = false;  // the cell type is "Bar" or "SignedBar"
  bool flag = false;  // the inspector's own; false when built
  std::uint8_t placement = 0;

  // The model of the field at the index of the placement's list (whatever
  // `pivot` says); none past the end.
  static std::optional<InspectorModel> for_field(const Draft& draft, Placement placement, std::size_t index);
  friend bool operator==(const InspectorModel&, const InspectorModel&) = default;
};

// ---- Charts tab --------------------------------------------------------------

enum class ChartAxis : std::uint8_t { Categories, Series };

struct ChartAxisChoice {
  ChartSource source;
  bool enabled = true;
  friend bool operator==(const ChartAxisChoice&, const ChartAxisChoice&) = default;
};

struct ChartFieldChoice {
  std::string id;
  std::string label;
  friend bool operator==(const ChartFieldChoice&, const ChartFieldChoice&) = default;
};

struct ChartsModel {
  ChartSpec spec;
  ChartSource categories;
  ChartSource series;
  bool axes_defaulted = false;
  bool no_chart_spec = false;
  std::optional<std::string> unrecognised_kind;  // raw charts only: their "chartType" text, or "?"
  std::array<ChartAxisChoice, 3> axis_choices;
  std::array<ChartType, 5> kind_choices{ChartType::Bar, ChartType::Line, ChartType::Area, ChartType::Heatmap,
                                        ChartType::Pie};
  std::vector<ChartFieldChoice> row_field_choices;
  std::optional<std::size_t> row_field_index;
  std::optional<std::string> stale_row_field_id;
  std::vector<ChartFieldChoice> value_field_choices;
  std::optional<std::size_t> value_field_index;
  std::optional<std::string> stale_value_field_id;
  bool value_field_applies = false;

  static ChartsModel from_draft(const Draft& draft);
  friend bool operator==(const ChartsModel&, const ChartsModel&) = default;
};

// The chart with one axis set to `source` (the other axis swapping in when it
// held that source) and both axes written.
ChartSpec with_axis_source(const ChartSpec& chart, std::pair<ChartSource, ChartSource> pair, ChartAxis axis,
                           const ChartSource& source);

}  // namespace dataview
