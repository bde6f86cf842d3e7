// The agent pane's metrics record: the three presets carry the Run
// section's table in the pane's names, and equality is exact over all 35
// values (a NaN never equal, the weight as an integer).
#include "pane-metrics/agent_pane_metrics.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using pane_metrics::AgentPaneMetrics;

// Reads each value through the name the pane uses, so an accessor wired to the wrong block field
// shows up as a wrong number. For example, `filter_gap` must give 7, 8 and 9, which are the three
// values of `space4`.
TEST(AgentPaneMetrics, PresetsCarryTheTableInThePanesNames) {
  const AgentPaneMetrics s = AgentPaneMetrics::preset(0), m = AgentPaneMetrics::preset(1),
                         l = AgentPaneMetrics::preset(2);
  // Compares whole records, so the member defaults and the normal preset have to stay in step.
  EXPECT_EQ(m, AgentPaneMetrics{});
  EXPECT_EQ(AgentPaneMetrics::preset(9), l);
  struct Row {
    const char* name;
    // `std::function` takes both the accessors' member pointers and the lambdas that read plain
    // fields, so one table serves both.
    std::function<float(const AgentPaneMetrics&)> get;
    float s, m, l;
  };
  const Row rows[] = {
      {"header_height", &AgentPaneMetrics::header_height, 24, 28, 32},
      {"title_line", &AgentPaneMetrics::title_line, 14, 16, 18},
      {"header_inset", &AgentPaneMetrics::header_inset, 8, 10, 12},
      {"header_button_gap", &AgentPaneMetrics::header_button_gap, 4, 5, 6},
      {"body_line", &AgentPaneMetrics::body_line, 16, 18, 20},
      {"small_line", &AgentPaneMetrics::small_line, 13, 14, 16},
      {"small_gap", &AgentPaneMetrics::small_gap, 3, 4, 5},
      {"content_inset", &AgentPaneMetrics::content_inset, 5, 6, 7},
      {"filter_gap", &AgentPaneMetrics::filter_gap, 7, 8, 9},
      {"panel_padding", &AgentPaneMetrics::panel_padding, 11, 12, 14},
      {"panel_extra", &AgentPaneMetrics::panel_extra, 14, 16, 18},
      {"row_height", [](const AgentPaneMetrics& x) { return x.row_height; }, 22, 24, 27},
      {"event_row_height", [](const AgentPaneMetrics& x) { return x.event_row_height; }, 30, 34, 38},
      {"menu_item_height", [](const AgentPaneMetrics& x) { return x.menu_item_height; }, 24, 26, 28},
      {"chart link width", [](const AgentPaneMetrics& x) { return x.chart[6]; }, 1.0f, 1.2f, 1.4f},
      {"scrollbar_width", [](const AgentPaneMetrics& x) { return x.scrollbar_width; }, 9, 10, 12},
      {"thumb_thickness", [](const AgentPaneMetrics& x) { return x.thumb_thickness; }, 3, 4, 5},
  };
  // One getter runs on all three records, and `r.name` tells which row failed.
  for (const Row& r : rows) {
    EXPECT_FLOAT_EQ(r.get(s), r.s) << r.name;
    EXPECT_FLOAT_EQ(r.get(m), r.m) << r.name;
    EXPECT_FLOAT_EQ(r.get(l), r.l) << r.name;
  }
  // Outside the table because the weight is an integer, while the rows hold floats.
  EXPECT_EQ(s.title_weight(), 600);
}

// Takes one or two fields from each block of the record, so a block missing from the comparison
// would leave some changed copy equal to the base.
TEST(AgentPaneMetrics, EqualityIsExactOverEveryBlock) {
  const AgentPaneMetrics base = AgentPaneMetrics::preset(1);
  const std::function<void(AgentPaneMetrics&)> changes[] = {
      [](AgentPaneMetrics& x) { x.menu_item_height += 1; },
      [](AgentPaneMetrics& x) { x.bar.heading_weight = 700; },
      [](AgentPaneMetrics& x) { x.bar.bar_text_size += 1; },  // carried only, still compared
      [](AgentPaneMetrics& x) { x.text.small_line += 0.5f; },
      [](AgentPaneMetrics& x) { x.chart[4] += 1; },
      [](AgentPaneMetrics& x) { x.spacing.space1 += 1; },
      [](AgentPaneMetrics& x) { x.thumb_inset += 1; },
  };
  for (const auto& change : changes) {
    // A fresh copy for each change, so that every inequality has a single cause. With the first
    // change, for instance, only `menu_item_height` differs, 27 against 26.
    AgentPaneMetrics x = base;
    change(x);
    EXPECT_FALSE(x == base);
  }
  AgentPaneMetrics nan = base;
  nan.chart[2] = std::numeric_limits<float>::quiet_NaN();
  // The same object stands on both sides, so only the NaN in the chart block can make this false.
  EXPECT_FALSE(nan == nan);
}

}  // namespace
