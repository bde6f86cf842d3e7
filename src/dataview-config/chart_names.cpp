// Chart choice names.
#include "dataview-config/chart_names.hpp"

#include <cassert>

namespace dataview_config {

// Gives chart kinds and sources fixed English words and picks the text a choice row displays.
// chart_kind_choices sets the order and chart_kind_names derives its strings from it, so position
// i means the same kind in both lists.
std::string_view chart_kind_name(dataview::ChartType kind) {
  switch (kind.kind()) {
    case dataview::ChartType::Bar: return "Bars";
    case dataview::ChartType::Line: return "Lines";
    case dataview::ChartType::Area: return "Area";
    case dataview::ChartType::Pie: return "Pie";
    case dataview::ChartType::Heatmap: return "Heatmap";
  }
  return "?";
}

std::array<dataview::ChartType, 5> chart_kind_choices() {
  using T = dataview::ChartType;
  return {T::Bar, T::Line, T::Area, T::Heatmap, T::Pie};
}

std::vector<std::string> chart_kind_names() {
  std::vector<std::string> out;
  for (dataview::ChartType k : chart_kind_choices()) out.emplace_back(chart_kind_name(k));
  return out;
}

std::string_view chart_source_name(const dataview::ChartSource& source) {
  // Unlike the kind switch, this one has a default, because a source may carry text that matches
  // no known member.
  switch (source.kind()) {
    case dataview::ChartSource::RowGrouping: return "Rows";
    case dataview::ChartSource::ColumnGrouping: return "Groups";
    case dataview::ChartSource::Column: return "Measures";
    default: return "?";
  }
}

std::vector<std::string> chart_source_names(std::span<const dataview::ChartSource> sources) {
  std::vector<std::string> out;
  out.reserve(sources.size());
  for (const auto& s : sources) out.emplace_back(chart_source_name(s));
  return out;
}

std::string chart_row_value(std::size_t row, const ChoiceRowState& state,
                            std::span<const std::optional<std::string>> captions) {
  assert(row < kChartChoiceRows && "the Charts tab has ten choice rows");
  // A selection past the end is treated like no selection: with three options and selected 3, the
  // row's caption is used, and without a caption the ellipsis.
  if (state.options && state.selected && *state.selected < state.options->size()) {
    return (*state.options)[*state.selected];
  }
  if (row < captions.size() && captions[row]) return *captions[row];
  return "\u2026";
}

}  // namespace dataview_config
