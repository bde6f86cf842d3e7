// The chart configuration, the value statistics and the tree and pivot
// adapters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "chart/adapt.hpp"
#include "chart/model.hpp"
#include "fixture.hpp"

namespace {

using namespace chart;
using S = ChartSource;
using chart_fixture::kNaN;

// Region has a display name and city has none, so one draft covers both the lookup of a name and
// the fallback to the id. With pivot set it also gains a quarter column grouping and a named
// revenue value column.
dataview::Draft draft(bool pivot) {
  dataview::Draft d;
  dataview::FieldSpec region("region");
  region.name = "Region";
  d.row_groupings = {region, dataview::FieldSpec("city")};
  if (pivot) {
    d.pivot = true;
    d.column_groupings = {dataview::FieldSpec("quarter")};
    dataview::FieldSpec rev("rev");
    rev.name = "Revenue";
    d.pivot_columns = {rev};
  }
  return d;
}

// The spec refers to fields by id, while the resulting config holds display names: "rev" becomes
// "Revenue" through the draft's pivot columns.
TEST(ChartConfig, FromSpecTakesNamesSourcesAndKindByWireName) {
  dataview::ChartSpec spec;
  spec.chart_type = dataview::ChartType::Pie;  // 3 in the view specification, 4 here
  spec.title = "Sales";
  spec.row_grouping_field_id = "region";
  spec.value_field_id = "rev";
  spec.categories = dataview::ChartSource::Column;
  // An unrecognised wire string has to survive parsing and then resolve to a default instead of
  // failing.
  spec.series = dataview::ChartSource::from_wire("SIDEWAYS");
  spec.points_visible = true;
  const ChartConfig c = ChartConfig::from_spec(spec, draft(true));
  EXPECT_EQ(c.kind, ChartKind::Pie);
  EXPECT_EQ(c.title, "Sales");
  EXPECT_EQ(c.row_level, "Region");
  EXPECT_EQ(c.value_field, "Revenue");
  EXPECT_EQ(c.categories, S::Column);
  EXPECT_EQ(c.series, S::RowGrouping);  // unknown text: the pivoting default
  EXPECT_TRUE(c.show_points);

  dataview::ChartSpec plain;
  plain.chart_type = dataview::ChartType::Heatmap;
  plain.row_grouping_field_id = "city";  // no name: the id
  const ChartConfig p = ChartConfig::from_spec(plain, draft(false));
  EXPECT_EQ(p.kind, ChartKind::Heatmap);
  EXPECT_EQ(p.row_level, "city");
  EXPECT_EQ(p.categories, S::RowGrouping);
  EXPECT_EQ(p.series, S::Column);
  EXPECT_FALSE(p.show_points);
  // An id that matches no field comes back unchanged.
  EXPECT_EQ(ChartConfig::field_display_name("zzz", draft(false).row_groupings), "zzz");
}

TEST(ChartConfig, BuildWithoutChartSpecUsesTheBuildsMode) {
  dataview::DataViewSpec view;
  EXPECT_EQ(ChartConfig::for_build(view, true), ChartConfig::defaults(true));
  // A carry that holds just a default JSON value provides no settings, so the build's mode still
  // decides: not pivoting gives row groups by columns, drawn as bars.
  view.chart_spec = dataview::ChartCarry{json::Value()};
  const ChartConfig c = ChartConfig::for_build(view, false);
  EXPECT_EQ(c.categories, S::RowGrouping);
  EXPECT_EQ(c.series, S::Column);
  EXPECT_EQ(c.kind, ChartKind::Bar);
}

// An axis range must never be empty. All-missing input gives 0 to 1, and a lone value is widened
// on both sides: 5 becomes 4 to 6, and 50 becomes 45 to 55. Stack ranges include zero instead, so
// the same 5 gives 0 to 5.
TEST(ChartStats, RangesStacksAndSlices) {
  const std::vector<std::string> one{"a"};
  struct Case {
    // The outer index is the category and the inner one the series. For 2, -1, 3 the positives
    // stack up to 5 and the negative down to -1, while the plain range is -1 to 3.
    Values values;
    double vmin, vmax, smin, smax, max_abs;
  } cases[] = {
      {{{kNaN, kNaN}}, 0, 1, 0, 1, 1},
      {{{5}}, 4, 6, 0, 5, 5},
      {{{50}}, 45, 55, 0, 50, 50},
      {{{0}}, -1, 1, 0, 1, 1},
      {{{2, -1, 3}}, -1, 3, -1, 5, 3},
  };
  for (const Case& c : cases) {
    const ChartStats st = ChartStats::compute(one, c.values);
    EXPECT_EQ(st.value_min, c.vmin);
    EXPECT_EQ(st.value_max, c.vmax);
    EXPECT_EQ(st.stack_min, c.smin);
    EXPECT_EQ(st.stack_max, c.smax);
    EXPECT_EQ(st.max_abs, c.max_abs);
  }
  // Positive and negative values stack apart from each other: 3 starts at 2, where the last
  // positive ended, and not at 1. The missing point is flagged absent and leaves both running
  // totals, 2 and -1, as they were.
  const ChartStats st = ChartStats::compute(one, {{2, -1, kNaN, 3}});
  ASSERT_EQ(st.stacks[0].size(), 4u);
  EXPECT_EQ(st.stacks[0][0], (StackSpan{true, 0, 2}));
  EXPECT_EQ(st.stacks[0][1], (StackSpan{true, -1, 0}));
  EXPECT_EQ(st.stacks[0][2], (StackSpan{false, 2, -1}));
  EXPECT_EQ(st.stacks[0][3], (StackSpan{true, 2, 5}));

  const std::vector<std::string> three{"a", "b", "c"};
  // A pie reads just the first series, so -9 is ignored. The negative -2 gets no slice, and 3 and
  // 1 share a total of 4, giving 0.75 and 0.25. Each slice keeps its original category index,
  // hence 2 for the second.
  const ChartStats pie = ChartStats::compute(three, {{3, -9}, {-2}, {1}});
  ASSERT_EQ(pie.slices.size(), 2u);
  EXPECT_EQ(pie.slices[0], (PieSlice{0, 0.75}));
  EXPECT_EQ(pie.slices[1], (PieSlice{2, 0.25}));
  EXPECT_TRUE(ChartStats::compute(three, {{-1}, {-2}, {kNaN}}).slices.empty());
}

TEST(Adapt, CellNumbersTreatNonNumbersAndInfinitiesAsMissing) {
  using table::CellValue;
  EXPECT_EQ(adapt::cell_number(CellValue::integer(3)), 3.0);
  EXPECT_EQ(adapt::cell_number(CellValue::floating(-2.5)), -2.5);
  // Text that looks like a number is not parsed, and a boolean does not count as 0 or 1.
  for (const CellValue& c : {CellValue::boolean(true), CellValue::text("4"), CellValue(), CellValue::not_available(),
                             CellValue::floating(std::numeric_limits<double>::infinity()),
                             CellValue::floating(-std::numeric_limits<double>::infinity())})
    EXPECT_TRUE(std::isnan(adapt::cell_number(c)));
}

// The flag picks the direction: true drops inner positions missing in every row, false drops whole
// rows. Labels and values are edited in place together, and the returned indices name the original
// positions that were kept.
TEST(Adapt, DropEmptyColumnsBothWays) {
  std::vector<std::string> labels{"a", "b", "c"};
  Values v{{1, kNaN, kNaN}, {2, kNaN, 3}};
  // Only "b" is missing in both rows; "c" stays because the second row has a 3 there.
  EXPECT_EQ(adapt::drop_empty_columns(labels, v, true), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(labels, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(v[1], (std::vector<double>{2, 3}));

  std::vector<std::string> cats{"x", "y"};
  Values w{{kNaN}, {4}};
  EXPECT_EQ(adapt::drop_empty_columns(cats, w, false), (std::vector<std::size_t>{1}));
  EXPECT_EQ(cats, (std::vector<std::string>{"y"}));
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0][0], 4);
}

// Each category is a group and each series a column, so values[0] holds Oslo's revenue 120 + 80 =
// 200 and its units 3 + 2 = 5.
TEST(Adapt, TreeRowGroupsAgainstVisibleNumericColumns) {
  const auto tree = chart_fixture::sales_tree();
  ChartConfig c;  // RowGrouping x Column, innermost groups
  const ChartModel m = adapt::series_from_rows(tree, c);
  EXPECT_EQ(m.categories, (std::vector<std::string>{"North.Oslo", "North.Bergen", "South.Rome", "South.Nice", "East.Kyiv"}));
  // "Note" holds only text and "Hidden" is hidden: neither is charted, and
  // the hidden percent column does not make the chart a percentage.
  EXPECT_EQ(m.series, (std::vector<std::string>{"Revenue", "Units"}));
  EXPECT_EQ(m.values[0], (std::vector<double>{200, 5}));
  EXPECT_EQ(m.values[2], (std::vector<double>{160, 6}));
  EXPECT_FALSE(m.percent);
  // Both optional names stay empty because the config asked for none, and using the innermost
  // level by default is not counted as an adjustment.
  EXPECT_EQ(m.resolution, (ChartResolution{std::nullopt, std::nullopt, false, S::RowGrouping, S::Column}));
  // The tallest stack is Oslo's, 200 + 5; Rome reaches only 160 + 6.
  EXPECT_EQ(m.stats.stack_max, 205);

  c.row_level = "Region";
  // Swapping the two sources transposes the values, so values[0] now lists the revenue of all
  // three regions.
  c.categories = S::Column;
  c.series = S::RowGrouping;
  const ChartModel t = adapt::series_from_rows(tree, c);
  EXPECT_EQ(t.categories, (std::vector<std::string>{"Revenue", "Units"}));
  EXPECT_EQ(t.series, (std::vector<std::string>{"North", "South", "East"}));
  EXPECT_EQ(t.values[0], (std::vector<double>{260, 250, 30}));
  EXPECT_EQ(t.resolution.row_level, "Region");
  EXPECT_FALSE(t.resolution.adjusted);
}

// A tree has no column keys, and one source cannot fill both axes, so such requests end as row
// groups by columns with adjusted set. An unknown level falls back to the five innermost groups
// and is flagged too, while a level that exists is not.
TEST(Adapt, TreeFallbacksAreRecorded) {
  const auto tree = chart_fixture::sales_tree();
  struct Case {
    S a, b;
    std::optional<std::string> level;
    bool adjusted;
    std::size_t categories;
  } cases[] = {
      {S::ColumnGrouping, S::Column, std::nullopt, true, 5},
      {S::Column, S::Column, std::nullopt, true, 5},
      {S::RowGrouping, S::Column, "Nowhere", true, 5},
      {S::RowGrouping, S::Column, "City", false, 5},
      {S::RowGrouping, S::Column, "Region", false, 3},
  };
  for (const Case& k : cases) {
    ChartConfig c;
    c.categories = k.a;
    c.series = k.b;
    c.row_level = k.level;
    const ChartModel m = adapt::series_from_rows(tree, c);
    EXPECT_EQ(m.resolution.adjusted, k.adjusted);
    EXPECT_EQ(m.resolution.categories, S::RowGrouping);
    EXPECT_EQ(m.resolution.series, S::Column);
    EXPECT_EQ(m.categories.size(), k.categories);
  }
  // With no levels there are no groups to chart, and the series are left empty as well.
  const ChartModel flat = adapt::series_from_rows(chart_fixture::sales_tree(false), ChartConfig{});
  EXPECT_TRUE(flat.categories.empty());
  EXPECT_TRUE(flat.series.empty());
}

// The config is changed step by step and carried from one case to the next, so the order of the
// blocks matters.
TEST(Adapt, PivotCombinations) {
  const auto pivot = chart_fixture::sales_pivot();
  ChartConfig c = ChartConfig::defaults(true);  // ColumnGrouping x RowGrouping
  ChartModel m = adapt::pivot_series(pivot, c);
  EXPECT_EQ(m.categories, (std::vector<std::string>{"Q1", "Q2"}));
  EXPECT_EQ(m.series, (std::vector<std::string>{"North", "South", "East"}));
  // North in Q1 is Oslo's 120 plus Bergen's 60; the next check is South in Q2, -40 + 90.
  EXPECT_EQ(m.values[0][0], 180);
  EXPECT_EQ(m.values[1][1], 50);
  // East has no Q2 sale, so its cell is missing rather than zero.
  EXPECT_TRUE(std::isnan(m.values[1][2]));
  EXPECT_EQ(m.resolution.value_column, "Revenue");
  EXPECT_FALSE(m.resolution.adjusted);

  c.value_field = "Margin";
  m = adapt::pivot_series(pivot, c);
  EXPECT_EQ(m.resolution.value_column, "Margin");
  EXPECT_TRUE(m.percent);
  c.value_field = "Nope";
  m = adapt::pivot_series(pivot, c);
  // An unknown value field falls back to the first one, and the result is marked as adjusted.
  EXPECT_EQ(m.resolution.value_column, "Revenue");
  EXPECT_TRUE(m.resolution.adjusted);

  // Column keys against the value columns: the totals row.
  c = ChartConfig{};
  c.categories = S::ColumnGrouping;
  c.series = S::Column;
  m = adapt::pivot_series(pivot, c);
  EXPECT_EQ(m.series, (std::vector<std::string>{"Revenue", "Margin"}));
  // Totals run over all regions: 120 + 60 + 200 + 30 for Q1, and 80 - 40 + 90 for Q2.
  EXPECT_EQ(m.values[0][0], 410);
  EXPECT_EQ(m.values[1][0], 130);
  // One visible percent column among the series is enough to make the whole chart a percentage.
  EXPECT_TRUE(m.percent);
  // All value fields are charted here, so no single one is recorded as chosen.
  EXPECT_EQ(m.resolution.value_column, std::nullopt);

  // Row groups against the plain columns.
  c.categories = S::RowGrouping;
  m = adapt::pivot_series(pivot, c);
  EXPECT_EQ(m.series, (std::vector<std::string>{"Units"}));
  // South's units, 5 + 1 + 4, summed over both quarters.
  EXPECT_EQ(m.values[1][0], 10);

  // Without a visible plain column that falls back to keys x row groups.
  m = adapt::pivot_series(chart_fixture::sales_pivot(false), c);
  EXPECT_EQ(m.resolution.categories, S::ColumnGrouping);
  EXPECT_EQ(m.resolution.series, S::RowGrouping);
  EXPECT_TRUE(m.resolution.adjusted);
  EXPECT_EQ(m.categories.size(), 2u);

  table::PivotTree<chart_fixture::Sale> bare = chart_fixture::sales_pivot();
  // A pivot without value fields has nothing to put in its cells, so the model comes back without
  // categories.
  bare.value_fields.clear();
  m = adapt::pivot_series(bare, ChartConfig::defaults(true));
  EXPECT_TRUE(m.categories.empty());
}

}  // namespace
