// Choice names, label lists and list filtering.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "dataview-config/names.hpp"
#include "text-engine/testing/fonts.hpp"

namespace dataview_config {
namespace {

using dataview::AggregationType;
using dataview::SortOrder;

TEST(ChoiceNames, WireNamesKeepOrderAndOtherTexts) {
  const std::vector<AggregationType> aggs{AggregationType::Calculate, AggregationType::None,
                                          AggregationType::other("WEIRD agg"), AggregationType::SumAbs};
  // Known values give their upper-case wire names, while texts made with other() come back with
  // their case unchanged.
  EXPECT_EQ(aggregation_names(aggs), (std::vector<std::string>{"CALCULATE", "NONE", "WEIRD agg", "SUM_ABS"}));
  const std::vector<SortOrder> sorts{SortOrder::Descending, SortOrder::other("Natural"), SortOrder::None};
  EXPECT_EQ(sort_order_names(sorts), (std::vector<std::string>{"DESCENDING", "Natural", "NONE"}));
  std::vector<dataview::FieldSpec> fields{dataview::FieldSpec("a"), dataview::FieldSpec("b")};
  fields[1].name = "Bee";
  // A name that is set but empty counts as no name, so the id "a" is shown.
  fields[0].name = "";
  EXPECT_EQ(field_names(fields), (std::vector<std::string>{"a", "Bee"}));
}

TEST(ChoiceNames, PlacementModeLabels) {
  auto& fonts = test_fonts();
  const bool flags[] = {true, false};
  const ModeLabels m = placement_mode_labels(flags, 13, 18, fonts);
  // Stops the test on a mismatch, because the loop below indexes these lists.
  ASSERT_EQ(m.texts, (std::vector<std::string>{"Pivot", "Tree"}));
  for (std::size_t i = 0; i < 2; ++i) {
    const float w = std::ceil(ui_core::text::measure_width(m.texts[i], 13, 18, fonts));
    // The measured width is rounded up to whole pixels; the label gets 1 px more than that and the
    // whole button 25.
    EXPECT_EQ(m.widths[i], w + 25);
    EXPECT_EQ(m.labels[i].max_width, w + 1);
    EXPECT_EQ(m.labels[i].shown, m.texts[i]);
  }
}

TEST(LabelLists, WidthRulesAndTruncation) {
  auto& fonts = test_fonts();
  const std::vector<std::string> texts{"Short", "A much longer row text that cannot fit"};
  const auto labels = label_list(texts, 13, 18, picker_row_width(100), fonts);
  ASSERT_EQ(labels.size(), 2u);
  // A row of width 100 leaves 84 for its text.
  EXPECT_EQ(labels[0].max_width, 84);
  EXPECT_EQ(labels[0].shown, "Short");
  EXPECT_TRUE(labels[1].shown.ends_with("\u2026"));
  const auto months = month_title_labels(std::vector<std::string>{"March 2026"}, 13, 18, 1, fonts);
  EXPECT_EQ(months[0].max_width, 7 * 28);
  EXPECT_EQ(months[0].weight, 600);
  const auto lines = paragraph_labels("one two three four five six seven", 11, 14, 60, fonts);
  EXPECT_GT(lines.size(), 1u);
  // A negative width is raised to 1 rather than passed on to the layout.
  EXPECT_EQ(paragraph_labels("word", 11, 14, -5, fonts)[0].max_width, 1);
  // Counts reach texts through the formatter: the smallest i32 prints whole.
  EXPECT_EQ(fmt::format("({})", std::numeric_limits<std::int32_t>::min()), "(-2147483648)");
}

TEST(ListFiltering, TrimCaseAndSubstring) {
  // The expected results are positions in this list, not texts. SUM finds 0 and 1 because CUM_SUM
  // contains it, and STRASSE finds 3 because folding turns ß into ss.
  const std::vector<std::string> options{"CUM_SUM", "Sum", "Average", "straße", "count"};
  struct Case {
    const char* filter;
    std::vector<std::size_t> shown;
  };
  const Case cases[] = {
      {"", {0, 1, 2, 3, 4}},        {"   \u00a0 ", {0, 1, 2, 3, 4}},  // blank: everything
      {"SUM", {0, 1}},              {"  sum\t", {0, 1}},             // both sides folded, trimmed
      {"AVER", {2}},                {"STRASSE", {3}},                // full case folding
      {"xyz", {}},
  };
  // One filter object serves all cases, so each new text must search the full options again: AVER
  // finds 2 although the sum filter before it had left only 0 and 1.
  ListFilter f;
  f.set_options(options);
  for (const Case& c : cases) {
    f.set_filter(c.filter);
    EXPECT_EQ(f.shown(), c.shown) << c.filter;
  }
  // Relies on xyz being the last case in the table.
  EXPECT_FALSE(f.set_filter("xyz"));  // the same text changes nothing
  // With no options, a filter text must give an empty result.
  ListFilter empty;
  empty.set_options({});
  empty.set_filter("a");
  EXPECT_TRUE(empty.shown().empty());
}

}  // namespace
}  // namespace dataview_config
