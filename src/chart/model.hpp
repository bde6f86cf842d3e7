#pragma once
// Chart input records: the configuration of one chart (`ChartConfig`), built
// from a view's chart specification, and the model a build hands to the
// chart (`ChartModel`), with its value statistics (`ChartStats`) and what the
// adapter actually did (`ChartResolution`).
//
// Everything here is a plain value. Models and statistics are built on a
// "dataview-pipeline" worker and moved to the frame thread, never shared.
//
// `ChartKind` numbers its kinds Bar 0, Line 1, Area 2, Heatmap 3, Pie 4;
// the view specification's `ChartType` numbers them differently, so the two are
// converted by wire name only.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dataview/draft.hpp"
#include "dataview/spec.hpp"

namespace chart {

// What an axis is drawn from; one byte.
enum class ChartSource : std::uint8_t { RowGrouping = 0, ColumnGrouping = 1, Column = 2 };
enum class ChartKind : std::uint8_t { Bar = 0, Line = 1, Area = 2, Heatmap = 3, Pie = 4 };

std::string_view wire_name(ChartSource s);  // "ROW_GROUPING", "COLUMN_GROUPING", "COLUMN"
std::string_view wire_name(ChartKind k);    // "BAR", "LINE", "AREA", "HEATMAP", "PIE"
// The kind of a wire name; any other text gives Bar.
ChartKind kind_from_wire(std::string_view name);

struct ChartConfig {
  std::string title;
  std::optional<std::string> row_level;
  std::optional<std::string> value_field;
  bool show_points = false;
  ChartSource categories = ChartSource::RowGrouping;
  ChartSource series = ChartSource::Column;
  ChartKind kind = ChartKind::Bar;

  static ChartConfig from_spec(const dataview::ChartSpec& spec, const dataview::Draft& draft);
  // The display name (name when set, else id) of the first field with that
  // id; the id itself when none has it.
  static std::string field_display_name(std::string_view id, std::span<const dataview::FieldSpec> fields);
  // The configuration of a chart without a specification: no title, level
  // or value field, Bar, and the default sources of a pivoting or plain view.
  static ChartConfig defaults(bool pivots);
  // What a build uses when its caller gives no configuration: `from_spec`
  // when the view's chart reads as a `ChartSpec`, else `defaults` with the
  // build's own mode.
  static ChartConfig for_build(const dataview::DataViewSpec& view, bool pivot_build);

  friend bool operator==(const ChartConfig&, const ChartConfig&) = default;
};

struct ChartResolution {
  std::optional<std::string> row_level;
  std::optional<std::string> value_column;
  bool adjusted = false;
  ChartSource categories = ChartSource::RowGrouping;
  ChartSource series = ChartSource::Column;
  friend bool operator==(const ChartResolution&, const ChartResolution&) = default;
};

struct StackSpan {
  bool present = false;
  double lo = 0, hi = 0;
  friend bool operator==(const StackSpan&, const StackSpan&) = default;
};

struct PieSlice {
  std::size_t category = 0;
  double share = 0;
  friend bool operator==(const PieSlice&, const PieSlice&) = default;
};

using Values = std::vector<std::vector<double>>;

struct ChartStats {
  std::vector<std::vector<StackSpan>> stacks;  // [category][series]
  std::vector<PieSlice> slices;
  std::uint64_t generation = 0;
  double stack_min = 0, stack_max = 1;
  double value_min = 0, value_max = 1;
  double max_abs = 1;

  static ChartStats compute(std::span<const std::string> categories, const Values& values);
};

struct ChartModel {
  std::vector<std::string> categories;
  std::vector<std::string> series;
  Values values;  // values[c][s]; NaN marks a missing value
  bool percent = false;
  ChartStats stats;
  ChartResolution resolution;

  // Stores the parts and computes the statistics.
  static ChartModel make(std::vector<std::string> categories, std::vector<std::string> series, Values values,
                         bool percent, ChartResolution resolution);
};

}  // namespace chart
