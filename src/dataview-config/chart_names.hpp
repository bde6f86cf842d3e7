#pragma once
// The Charts tab's choices in words: chart kind names, chart source names and
// the current-value text of each of the tab's ten choice rows. Pure
// functions; frame thread.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dataview/enums.hpp"

namespace dataview_config {

// Bar "Bars", Line "Lines", Area "Area", Pie "Pie", Heatmap "Heatmap".
std::string_view chart_kind_name(dataview::ChartType kind);
// The kinds the tab offers, in its order: Bar, Line, Area, Heatmap, Pie.
std::array<dataview::ChartType, 5> chart_kind_choices();
std::vector<std::string> chart_kind_names();
// RowGrouping "Rows", ColumnGrouping "Groups", Column "Measures"; "?" for a
// source given by unrecognised wire text.
std::string_view chart_source_name(const dataview::ChartSource& source);
std::vector<std::string> chart_source_names(std::span<const dataview::ChartSource> sources);

// One choice row of the tab as the value text reads it.
struct ChoiceRowState {
  const std::vector<std::string>* options = nullptr;  // absent: not set up
  std::optional<std::size_t> selected;
};

inline constexpr std::size_t kChartChoiceRows = 10;

// Row k's current-value text: the selected option's text, else the row's
// caption (rows 1 to 5 have one), else "…".
std::string chart_row_value(std::size_t row, const ChoiceRowState& state,
                            std::span<const std::optional<std::string>> captions);

}  // namespace dataview_config
