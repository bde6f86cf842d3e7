// Specification change classification by one-member edits, and the
// distinct values of a field in a built tree or pivot.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "dataview/spec_change.hpp"
#include "json/json.hpp"
#include "support.hpp"

namespace {

using namespace dataview;
using dataview_testing::node;
using K = SpecChange::Kind;

// The view holds at least one entry in each of the four field lists and two in `columns`, since
// the edits below index `[0]` and `columns[1]` without a check. Each call builds a new value, so
// an edit to one view cannot reach the one it is compared with.
DataViewSpec base_view() {
  DataViewSpec s;
  s.name = "v";
  s.data_spec.type = "T";
  s.row_groupings = {FieldSpec("g")};
  s.row_groupings[0].format = "Monthly";
  s.column_groupings = {FieldSpec("cg")};
  s.columns = {FieldSpec("a"), FieldSpec("b")};
  s.columns[0].format = "DP2";
  s.pivot_columns = {FieldSpec("p")};
  return s;
}

// Each row changes one thing in a fresh view and classifies it against another fresh view, so rows
// do not depend on their order. Format shows why the place matters: on `columns[0]` a new format
// is cosmetic, on `row_groupings[0]` it is structural.
TEST(SpecChange, OneMemberEditsByTable) {
  using Edit = std::function<void(DataViewSpec&)>;
  const struct {
    const char* name;
    Edit edit;
    K want;
  } cases[] = {
      {"nothing", [](DataViewSpec&) {}, K::Unchanged},
      {"name", [](DataViewSpec& s) { s.name = "w"; }, K::Cosmetic},
      {"description", [](DataViewSpec& s) { s.description = "d"; }, K::Cosmetic},
      {"category", [](DataViewSpec& s) { s.category = "c"; }, K::Cosmetic},
      {"chart", [](DataViewSpec& s) { s.chart_spec = ChartCarry{ChartSpec{}}; }, K::Cosmetic},
      {"field name", [](DataViewSpec& s) { s.columns[0].name = "A"; }, K::Cosmetic},
      {"field description", [](DataViewSpec& s) { s.columns[0].description = "x"; }, K::Cosmetic},
      {"field category", [](DataViewSpec& s) { s.columns[0].category = "x"; }, K::Cosmetic},
      {"hidden", [](DataViewSpec& s) { s.columns[1].hidden = true; }, K::Cosmetic},
      {"cell type", [](DataViewSpec& s) { s.columns[0].cell_type = WireCellType{}; }, K::Cosmetic},
      {"value format", [](DataViewSpec& s) { s.columns[0].format = "DP0"; }, K::Cosmetic},
      {"pivot value format", [](DataViewSpec& s) { s.pivot_columns[0].format = "PC1"; }, K::Cosmetic},
      {"empty filter", [](DataViewSpec& s) { s.columns[0].filter_spec = WireFilter{}; }, K::Cosmetic},
      {"grouping format", [](DataViewSpec& s) { s.row_groupings[0].format = "Quarterly"; }, K::Structural},
      {"column grouping format", [](DataViewSpec& s) { s.column_groupings[0].format = "Annual"; }, K::Structural},
      {"type", [](DataViewSpec& s) { s.data_spec.type = "U"; }, K::Structural},
      {"user", [](DataViewSpec& s) { s.data_spec.user_id = "u"; }, K::Structural},
      {"property",
       [](DataViewSpec& s) { s.data_spec.properties["p"] = PropertyValue{PropertyValue::Vanilla{"1"}}; },
       K::Structural},
      {"column order", [](DataViewSpec& s) { std::swap(s.columns[0], s.columns[1]); }, K::Structural},
      {"move placement",
       [](DataViewSpec& s) {
         // The copy has to be made before the pop, which destroys the element that `back()` refers
         // to. Field "b" itself is unchanged; just its list differs, and that alone is structural.
         s.pivot_columns.push_back(s.columns.back());
         s.columns.pop_back();
       },
       K::Structural},
      {"aggregation", [](DataViewSpec& s) { s.columns[0].aggregation_type = AggregationType::Sum; }, K::Structural},
      {"sort order", [](DataViewSpec& s) { s.columns[0].sort_order = SortOrder::Ascending; }, K::Structural},
      {"sort index", [](DataViewSpec& s) { s.columns[0].sort_idx = 1; }, K::Structural},
      {"sort parents", [](DataViewSpec& s) { s.columns[0].sort_parents = true; }, K::Structural},
      {"type member", [](DataViewSpec& s) { s.columns[0].type = "date"; }, K::Structural},
      {"code", [](DataViewSpec& s) { s.columns[0].code = "x"; }, K::Structural},
      {"delimiter", [](DataViewSpec& s) { s.row_groupings[0].delimiter = U'|'; }, K::Structural},
      {"delim idx", [](DataViewSpec& s) { s.row_groupings[0].delim_idx = "1"; }, K::Structural},
      {"return type", [](DataViewSpec& s) { s.columns[0].return_type = ValueType::Int; }, K::Structural},
      {"filter limit",
       [](DataViewSpec& s) {
         // The optional must hold a filter before `limit` can be set through it. An empty filter
         // on its own is cosmetic in an earlier row, so the limit is what makes this edit
         // structural.
         s.columns[0].filter_spec = WireFilter{};
         s.columns[0].filter_spec->limit = 10;
       },
       K::Structural},
      {"exclusive only",
       [](DataViewSpec& s) {
         // A boundary with no values beside it still counts as a filter that is set, so this is
         // not treated like the empty filter.
         s.columns[0].filter_spec = WireFilter{};
         s.columns[0].filter_spec->values_boundary = ValuesBoundary::Exclusive;
       },
       K::Structural},
      {"include leaves", [](DataViewSpec& s) { s.include_leaves = true; }, K::Structural},
      {"show totals", [](DataViewSpec& s) { s.show_totals = true; }, K::Structural},
  };
  // `base_view()` is called anew for the old side, and the row's name is printed on a mismatch
  // because the loop shares one assertion.
  for (const auto& c : cases) {
    DataViewSpec next = base_view();
    c.edit(next);
    EXPECT_EQ(SpecChange::classify(base_view(), next), c.want) << c.name;
  }
  // Clearing an empty filter is cosmetic too.
  DataViewSpec with_empty = base_view();
  // The table adds an empty filter; here the old view has it and the new one does not, which
  // checks the opposite direction.
  with_empty.columns[0].filter_spec = WireFilter{};
  EXPECT_EQ(SpecChange::classify(with_empty, base_view()), K::Cosmetic);
}

// One pair of views is changed in steps, and each `b = a` brings them level again, so the steps
// must stay in this order.
TEST(SpecChange, RawChartsAndJsonNumbers) {
  DataViewSpec a = base_view();
  DataViewSpec b = base_view();
  // Built straight from a JSON value, the chart is held raw, even though its text names a known
  // chart type. It therefore differs from the `ChartSpec` held by the other view.
  a.chart_spec = ChartCarry{*json::parse(R"({"chartType":"BAR"})")};
  b.chart_spec = ChartCarry{ChartSpec{}};
  EXPECT_FALSE(chart_carry_eq(*a.chart_spec, *b.chart_spec));
  EXPECT_EQ(SpecChange::classify(a, b), K::Cosmetic);
  // Numbers are compared by their text: "1" and "1.0" are equal in value but make the data specs
  // differ, and the change structural.
  a.data_spec.properties["x"] = PropertyValue{PropertyValue::Raw{json::Value::number_text("1")}};
  b = a;
  EXPECT_EQ(SpecChange::classify(a, b), K::Unchanged);
  b.data_spec.properties["x"] = PropertyValue{PropertyValue::Raw{json::Value::number_text("1.0")}};
  EXPECT_FALSE(data_spec_eq(a.data_spec, b.data_spec));
  EXPECT_EQ(SpecChange::classify(a, b), K::Structural);
  // This also takes back the "1.0" property, leaving the charts' member order as the sole
  // difference.
  b = a;
  b.chart_spec = ChartCarry{*json::parse(R"({"b":1,"chartType":"BAR"})")};
  a.chart_spec = ChartCarry{*json::parse(R"({"chartType":"BAR","b":1})")};
  EXPECT_EQ(SpecChange::classify(a, b), K::Unchanged);  // members in any order
}

// Values are gathered from two places: the names of the nodes at a grouping's level and the cells
// stored under the field's id. The result is text without repeats, in text order.
TEST(FieldValues, FromTreeAndPivot) {
  DataViewSpec spec;
  spec.row_groupings = {FieldSpec("region"), FieldSpec("desk")};
  const TreeRows tree = TreeRows::from({
      node("EU", {{"n", 2.0}}, {node("FX", {{"n", std::string("2")}}), node("Rates", {{"desk", std::string("Z")}})}),
      node("US", {{"n", std::numeric_limits<double>::quiet_NaN()}}, {node("FX", {{"n", 0.25}})}),
  });
  // "FX" names a node under both regions but is listed once, and "Z" comes from a cell with the id
  // "desk" on the "Rates" node.
  EXPECT_EQ(FieldValues::from_tree(spec, tree, "desk").values, (std::vector<std::string>{"FX", "Rates", "Z"}));
  // The number 2.0 and the string "2" give the same text and merge into one value; NaN is kept as
  // a value of its own.
  EXPECT_EQ(FieldValues::from_tree(spec, tree, "n").values, (std::vector<std::string>{"0.25", "2", "NaN"}));
  EXPECT_EQ(FieldValues::from_tree(spec, tree, "region").values, (std::vector<std::string>{"EU", "US"}));
  EXPECT_TRUE(FieldValues::from_tree(spec, tree, "nothing").values.empty());

  spec.column_groupings = {FieldSpec("month")};
  // The pivot's column keys are given with February first, so the sorted answer for "month" cannot
  // simply be their given order.
  const PivotRows pivot = PivotRows::from(
      {"2024-02", "2024-01"}, {node("EU", {{"n", 1.0}}, {}, {{"2024-01", {{"n", 3.0}}}, {"2024-02", {{"m", 4.0}, {"n", 1e21}}}})});
  EXPECT_EQ(FieldValues::from_pivot(spec, pivot, "month").values, (std::vector<std::string>{"2024-01", "2024-02"}));
  // The row's own cell gives 1 and the cells under the months give 3 and 1e21. The large number is
  // written out in full digits and sorts before "3", because the order is that of text, not of
  // size.
  EXPECT_EQ(FieldValues::from_pivot(spec, pivot, "n").values,
            (std::vector<std::string>{"1", "1000000000000000000000", "3"}));
  // With a second column grouping, the same pivot yields no values for "month".
  spec.column_groupings.push_back(FieldSpec("x"));
  EXPECT_TRUE(FieldValues::from_pivot(spec, pivot, "month").values.empty());
}

}  // namespace
