#pragma once
// The data view specification and the per-user state beside it, with their
// JSON forms.
//
// A `DataViewSpec` says which data to request (`DataSpec`), which fields to
// show in its four placements (`FieldSpec` lists), how each field is
// aggregated, sorted, filtered and styled, and its chart (`ChartCarry`).
// `Presentation` is what a user owns of a tab that follows a feed;
// `DataViewViewState` with its two `TableState`s is a tab's per-user layout.
//
// Every record is a plain value. Readers return the whole record or a
// `json::Error` (never a partial record); errors from text carry
// " at line L column C" in their display text. Writers cannot fail. Texts the
// build does not name are held, not refused: open enumerations keep any text,
// `PropertyValue` and `ChartCarry` keep any JSON value, and `ChartSpec`,
// `Presentation`, `DataViewViewState` and `TableState` keep members they do
// not name and write them back after the named ones.
//
// Text that is not valid UTF-8 never gets in: the text reader refuses it, and
// the document readers refuse a document holding such a string or name with
// "invalid unicode code point".

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dataview/enums.hpp"
#include "json/error.hpp"
#include "json/value.hpp"

namespace json {
class Reader;
class Writer;
}  // namespace json

namespace dataview {

template <class T>
using Read = std::expected<T, json::Error>;

// ---- data request ---------------------------------------------------------

// One request property. The shaped alternatives are tried in this order and
// hold exactly their members; anything else is kept as `Raw`.
struct PropertyValue {
  struct DateRange {
    std::string date_from;
    std::string date_to;
    friend bool operator==(const DateRange&, const DateRange&) = default;
  };
  struct Date {
    std::string as_of_date;
    friend bool operator==(const Date&, const Date&) = default;
  };
  struct Year {
    std::string year;
    friend bool operator==(const Year&, const Year&) = default;
  };
  struct List {
    std::vector<std::string> values;
    friend bool operator==(const List&, const List&) = default;
  };
  struct Vanilla {
    std::string value;
    friend bool operator==(const Vanilla&, const Vanilla&) = default;
  };
  struct Raw {
    json::Value value;
    friend bool operator==(const Raw&, const Raw&) = default;
  };
  std::variant<DateRange, Date, Year, List, Vanilla, Raw> value;

  friend bool operator==(const PropertyValue&, const PropertyValue&) = default;
};

struct DataSpec {
  std::string type;
  std::optional<std::string> user_id;
  std::map<std::string, PropertyValue> properties;  // by property id, byte order

  static Read<DataSpec> from_value(json::Value&& v);
  static Read<DataSpec> from_str(json::Reader& r);
  json::Value write_json() const;
  void write_text(json::Writer& w) const;

  friend bool operator==(const DataSpec&, const DataSpec&) = default;
};

// ---- fields ---------------------------------------------------------------

// A field's cell style. `value_color_aliases` empty means unset.
struct WireCellType {
  std::optional<std::string> type;
  std::optional<std::string> color;
  std::optional<std::string> background_color;
  std::optional<std::string> text_color;
  std::map<std::string, std::string> value_color_aliases;

  // The record from a buffered value, object form or exactly five elements.
  static Read<WireCellType> from_buffered(const json::Value& buffered);
  json::Value write_json() const;
  void write_text(json::Writer& w) const;

  friend bool operator==(const WireCellType&, const WireCellType&) = default;
};

// How a field's `cellType` is read: a bare string (the type alone) or the
// record. Written always as the record.
struct WireCellTypeInFieldSpec {
  static Read<WireCellType> from_value(json::Value&& v);
  static Read<WireCellType> from_str(json::Reader& r);
};

struct WireFilter {
  std::optional<Wildcards> wildcards;
  std::optional<FilterLogic> logical;
  std::optional<ValuesBoundary> values_boundary;
  std::vector<std::string> values;
  std::optional<std::int64_t> limit;

  // True when nothing is set. An empty filter is never written and counts as
  // no filter wherever filters are compared.
  bool is_empty() const;
  static bool is_empty(const std::optional<WireFilter>& filter) { return !filter || filter->is_empty(); }

  // The wildcard text's terms, or the whole text kept raw (never fails).
  static Wildcards parse_wildcards(std::string_view text);
  static std::string wildcards_text(const Wildcards& wildcards);

  static Read<WireFilter> from_value(json::Value&& v);
  static Read<WireFilter> from_str(json::Reader& r);
  json::Value write_json() const;
  void write_text(json::Writer& w) const;

  friend bool operator==(const WireFilter&, const WireFilter&) = default;
};

struct FieldSpec {
  std::string id;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> category;
  std::optional<std::string> type;
  std::optional<std::string> code;
  std::optional<std::string> format;
  std::optional<WireCellType> cell_type;
  std::optional<AggregationType> aggregation_type;
  std::optional<SortOrder> sort_order;
  std::optional<std::int32_t> sort_idx;
  bool sort_parents = false;
  std::optional<char32_t> delimiter;  // one Unicode scalar value
  std::optional<std::string> delim_idx;
  std::optional<ValueType> return_type;
  std::optional<WireFilter> filter_spec;
  bool hidden = false;

  FieldSpec() = default;
  // Every member but `id` unset or false.
  explicit FieldSpec(std::string field_id) : id(std::move(field_id)) {}

  // What the field is shown as: its name when set and not empty, else its id.
  const std::string& label() const { return name && !name->empty() ? *name : id; }

  static Read<FieldSpec> from_value(json::Value&& v);
  static Read<FieldSpec> from_str(json::Reader& r);
  json::Value write_json() const;
  void write_text(json::Writer& w) const;
  // Appends the member `name` holding `fields` as an array of objects to the
  // object `w` is writing.
  static void write_list_text(json::Writer& w, std::string_view name, const std::vector<FieldSpec>& fields);

  // Member by member, except that an empty filter equals no filter: the
  // writers leave an empty filter out, and a written field must read back
  // equal to the one written.
  friend bool operator==(const FieldSpec& a, const FieldSpec& b);
};

// ---- chart ----------------------------------------------------------------

struct ChartSpec {
  ChartType chart_type;
  std::optional<std::string> title;
  std::optional<ChartSource> categories;
  std::optional<ChartSource> series;
  std::optional<BarStyle> style;
  std::optional<ColorBy> color_by;
  std::optional<std::map<std::string, std::string>> color_overrides;
  std::optional<bool> show_chart;
  std::optional<std::string> row_grouping_field_id;
  std::optional<std::string> column_grouping_field_id;
  std::optional<std::string> value_field_id;
  std::optional<Orientation> category_label_style;
  std::optional<Orientation> orientation;
  std::optional<Orientation> value_label_orientation;
  std::optional<bool> points_visible;
  std::optional<ChartSource> value;
  std::map<std::string, json::Value> extras;  // other members, by name

  // Object form only; members named twice, a missing or unknown chartType,
  // or a member of the wrong kind fail.
  static Read<ChartSpec> read_buffered(const json::Value& buffered);

  friend bool operator==(const ChartSpec&, const ChartSpec&) = default;
};

// A view's chart: a `ChartSpec`, or (`Raw`) the stored definition verbatim
// when it does not read as one.
struct ChartCarry {
  std::variant<ChartSpec, json::Value> carry;

  const ChartSpec* known() const { return std::get_if<ChartSpec>(&carry); }
  ChartSpec* known() { return std::get_if<ChartSpec>(&carry); }
  const json::Value* raw() const { return std::get_if<json::Value>(&carry); }

  static Read<ChartCarry> from_value(json::Value&& v);
  static Read<ChartCarry> from_str(json::Reader& r);
  void write_text(json::Writer& w) const;
  // An absent carry gives null.
  static json::Value write_json(const std::optional<ChartCarry>& carry);

  friend bool operator==(const ChartCarry&, const ChartCarry&) = default;
};

// ---- the view -------------------------------------------------------------

// The four field lists, numbered as the dialog and the change classification
// number them.
enum class Placement : std::uint8_t { RowGroupings = 0, ColumnGroupings = 1, Columns = 2, PivotColumns = 3 };

struct DataViewSpec {
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> category;
  DataSpec data_spec;
  std::vector<FieldSpec> row_groupings;
  std::vector<FieldSpec> column_groupings;
  std::vector<FieldSpec> columns;
  std::vector<FieldSpec> pivot_columns;
  std::optional<ChartCarry> chart_spec;
  bool include_leaves = false;
  bool show_totals = false;

  // A view pivots when it has column groupings.
  bool pivots() const { return !column_groupings.empty(); }
  const std::vector<FieldSpec>& placement(Placement p) const;
  std::vector<FieldSpec>& placement(Placement p);

  // One whole text (white space around the value allowed).
  static Read<DataViewSpec> from_str(std::string_view text);
  static Read<DataViewSpec> from_value(json::Value&& v);
  json::Value write_json() const;
  // Appends compact text to `out`.
  void write_text(std::string& out) const;
  void write_text(json::Writer& w) const;

  friend bool operator==(const DataViewSpec&, const DataViewSpec&) = default;
};

// ---- presentation ---------------------------------------------------------

struct SortKey {
  std::string id;
  SortOrder order;

  static Read<SortKey> from_value(json::Value&& v);
  json::Value write_json() const;

  friend bool operator==(const SortKey&, const SortKey&) = default;
};

struct Presentation {
  std::optional<bool> show_changes;
  std::optional<std::vector<std::string>> hidden;
  std::optional<std::vector<std::string>> order;
  std::optional<std::vector<SortKey>> sort;
  std::map<std::string, std::optional<std::string>> format;  // null: no format
  std::optional<std::uint32_t> expand_to;
  json::Object extras;  // other members, in the order first read

  // Nothing set: the tab then stores no presentation.
  bool is_empty() const;

  static Read<Presentation> read(json::Value&& v);
  json::Value write_json() const;

  // Member-wise; `extras` in order.
  friend bool operator==(const Presentation& a, const Presentation& b);
};

// ---- per-user grid and tab state ------------------------------------------

struct TableState {
  std::vector<std::string> collapsed;
  std::optional<std::string> selected;
  std::map<std::string, float> widths;
  std::map<std::string, std::vector<std::string>> order;
  std::optional<std::vector<std::string>> pivot_order;
  std::map<std::string, float> pivot_widths;
  std::map<std::string, json::Value> extras;

  bool is_empty() const;

  // The value of a `tree` or `pivot` member.
  static Read<TableState> read_json(json::Reader& r);
  // Widths that are not finite are left out (no JSON number holds them).
  void write_json(json::Writer& w) const;

  // Member-wise equality (a NaN width equals nothing).
  friend bool operator==(const TableState&, const TableState&) = default;
};

struct DataViewViewState {
  std::string view;
  TableState tree;
  TableState pivot;
  std::optional<ViewMode> mode;
  std::optional<float> split_fraction;
  std::optional<float> messages_px;
  std::optional<float> scale;
  std::optional<bool> zebra;
  std::optional<bool> row_lines;
  std::optional<bool> col_lines;
  std::optional<std::uint64_t> pinned_columns;
  std::optional<bool> fit_tree_column;
  std::map<std::string, json::Value> extras;

  // Every member unset or empty: the tab writes no text for it.
  bool is_default() const;

  // One whole text.
  static Read<DataViewViewState> read_json(std::string_view text);
  // Appends compact text to `out`.
  void write_json(std::string& out) const;

  friend bool operator==(const DataViewViewState&, const DataViewViewState&) = default;
};

// ---- local sort changes ---------------------------------------------------

struct SortDeviation {
  std::string id;
  SortOrder order;
  std::optional<std::int32_t> priority;  // 1-based among the sorted fields
  friend bool operator==(const SortDeviation&, const SortDeviation&) = default;
};

// A pane's local sort changes, one entry per field id, latest last.
struct SortDeviations {
  std::vector<SortDeviation> entries;

  void clear() { entries.clear(); }
  // Drops every entry for the new entry's id (the others keep their order),
  // then appends it.
  void put(SortDeviation entry);

  friend bool operator==(const SortDeviations&, const SortDeviations&) = default;
};

}  // namespace dataview
