// Chart choice names and the choice rows' value texts.
#include <gtest/gtest.h>

#include "dataview-config/chart_names.hpp"

namespace dataview_config {
namespace {

using dataview::ChartSource;

// Checks both name lists on fixed inputs, then runs chart_row_value over a table of rows and
// states against one shared set of captions.
TEST(ChartNames, KindsSourcesAndRowTexts) {
  EXPECT_EQ(chart_kind_names(), (std::vector<std::string>{"Bars", "Lines", "Area", "Heatmap", "Pie"}));
  // An unknown wire name still takes its slot, as "?", so the names stay in step with the sources
  // by index.
  const std::vector<ChartSource> sources{ChartSource::Column, ChartSource::from_wire("SIDEWAYS"),
                                         ChartSource::RowGrouping, ChartSource::ColumnGrouping};
  EXPECT_EQ(chart_source_names(sources), (std::vector<std::string>{"Measures", "?", "Rows", "Groups"}));
  const std::vector<std::string> opts{"Bars", "Lines"};
  std::vector<std::optional<std::string>> captions(10);
  captions[2] = "Categories";
  struct Case {
    std::size_t row;
    ChoiceRowState state;
    const char* text;
  };
  // With two options, index 1 gives "Lines", while index 5 or a null list gives the ellipsis.
  // Index 9 is past the end too, but row 2 has a caption to show.
  const Case cases[] = {
      {0, {&opts, 1}, "Lines"},   {0, {&opts, 5}, "\u2026"}, {0, {nullptr, 0}, "\u2026"},
      {2, {&opts, 9}, "Categories"}, {9, {}, "\u2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(chart_row_value(c.row, c.state, captions), c.text) << c.row;
}

}  // namespace
}  // namespace dataview_config
