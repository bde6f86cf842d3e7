#pragma once
// The chart adapters: a built tree or pivot in, a `ChartModel` out.
//
// They decide which grouping becomes the category axis and which the series,
// fall back to a workable combination when the configuration asks for an
// impossible one (recording that in the model's `ChartResolution`), and drop
// value columns that hold no number. They read only group aggregates (one
// cell per category and series), never leaf rows.
//
// Pure functions; they run inside a view build on a "dataview-pipeline"
// worker and must never touch frame-thread state.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chart/model.hpp"
#include "table/pivot.hpp"
#include "table/tree.hpp"

namespace chart::adapt {

// A float cell's value, an integer converted; every other cell, and every
// non-finite value, is NaN (missing), so no infinity reaches a range or a
// vertex.
double cell_number(const table::CellValue& cell);

// The row groups a chart takes from a tree.
struct Groups {
  std::vector<table::NodeId> nodes;
  std::vector<std::string> labels;
  std::optional<std::string> level;  // the found level's name
  bool missing = false;              // a level was named and not found
};

// The group nodes of depth k + 1 when row grouping k is named `level`, else
// the innermost groups (no group child); never the root; depth first.
Groups groups_at(const table::TreeBase& tree, const std::optional<std::string>& level);
// A depth-1 group's value text; deeper groups join their ancestors' texts
// below the root and their own with ".".
std::string group_label(const table::TreeBase& tree, table::NodeId node);

// Removes, in place, every label whose column holds no number (series
// columns when `by_series`, else category rows) and gives the retained
// positions in order.
std::vector<std::size_t> drop_empty_columns(std::vector<std::string>& labels, Values& values, bool by_series);

ChartModel series_from_rows(const table::TreeBase& tree, const ChartConfig& config);
ChartModel pivot_series(const table::PivotBase& pivot, const ChartConfig& config);

}  // namespace chart::adapt
