// The dialog's draft: spec round trip, each edit with its refusals; the
// field lists and chips; the inspector and Charts tab models.

#include <gtest/gtest.h>

#include "dataview/draft.hpp"
#include "json/json.hpp"
#include "support.hpp"

namespace {

using namespace dataview;
using dataview_testing::ids;
using P = Placement;

// The return type stays unset unless one is given. That matters in the tests below, where it
// decides the default aggregation and the choices on offer.
FieldSpec f(std::string id, std::optional<std::string> return_type = std::nullopt) {
  FieldSpec s(std::move(id));
  if (return_type) s.return_type = ValueType::from_wire(*return_type);
  return s;
}

// Not a pivot, so the column groupings and pivot columns are unused placements here. The grouping
// g is a DOUBLE and the columns have no type.
Draft tree_draft() {
  Draft d;
  d.row_groupings = {f("g", "DOUBLE")};
  d.columns = {f("a"), f("b"), f("c")};
  return d;
}

// --- draft -------------------------------------------------------------------

TEST(Draft, SpecRoundTripKeepsUnusedPivotFieldsUntilSubmit) {
  DataViewSpec spec;
  spec.name = "v";
  spec.row_groupings = {f("r")};
  spec.column_groupings = {f("cg")};
  spec.pivot_columns = {f("pc")};
  spec.show_totals = true;
  // No flag is passed in: the draft takes itself for a pivot because the spec has column
  // groupings.
  Draft d = Draft::from_spec(spec);
  EXPECT_TRUE(d.pivot);
  EXPECT_EQ(d.to_spec(), spec);
  // Switching pivot off leaves both lists in the draft and omits them from the spec it produces.
  // That is why switching it back on restores the same spec, with nothing entered again.
  d.pivot = false;
  EXPECT_TRUE(d.to_spec().column_groupings.empty());
  EXPECT_TRUE(d.to_spec().pivot_columns.empty());
  d.pivot = true;
  EXPECT_EQ(d.to_spec(), spec);
  // The pivot column pc is still in the spec, so pivot columns alone do not make a draft a pivot.
  spec.column_groupings.clear();
  EXPECT_FALSE(Draft::from_spec(spec).pivot);
}

TEST(Draft, EditsByTable) {
  // Each edit returns a new draft and leaves this one as it is, so every case starts from g and a,
  // b, c, whatever the cases before it did.
  const Draft base = tree_draft();
  FieldSpec avg = f("x", "DOUBLE");
  avg.aggregation_type = AggregationType::Avg;
  // A target index counts positions before the field is taken out: a moved from 0 to 2 lands in
  // front of c, giving b, a, c, and 3 or anything larger means the end. A refused edit returns the
  // draft unchanged: a source index past the end, an unused placement, or an id that is already
  // present in another list. Moving a present id uses the draft's own field and ignores the one
  // passed along; an absent id needs that field, or nothing happens.
  const struct {
    const char* name;
    Draft got;
    std::vector<std::string> rows;
    std::vector<std::string> columns;
  } cases[] = {
      {"within columns to 2", base.place_field(P::Columns, 0, P::Columns, 2), {"g"}, {"b", "a", "c"}},
      {"within columns to 3", base.place_field(P::Columns, 0, P::Columns, 3), {"g"}, {"b", "c", "a"}},
      {"within columns to 99", base.place_field(P::Columns, 0, P::Columns, 99), {"g"}, {"b", "c", "a"}},
      {"back to front", base.place_field(P::Columns, 2, P::Columns, 0), {"g"}, {"c", "a", "b"}},
      {"rows to columns", base.place_field(P::RowGroupings, 0, P::Columns, 1), {}, {"a", "g", "b", "c"}},
      {"index past end", base.place_field(P::Columns, 3, P::RowGroupings, 0), {"g"}, {"a", "b", "c"}},
      {"to unused placement", base.place_field(P::Columns, 0, P::PivotColumns, 0), {"g"}, {"a", "b", "c"}},
      {"add new", base.add_field(P::Columns, f("d")), {"g"}, {"a", "b", "c", "d"}},
      {"add present", base.add_field(P::RowGroupings, f("b")), {"g"}, {"a", "b", "c"}},
      {"add unused", base.add_field(P::ColumnGroupings, f("d")), {"g"}, {"a", "b", "c"}},
      {"move absent", base.move_field("n", f("n"), P::Columns, 0), {"g"}, {"n", "a", "b", "c"}},
      {"move absent no field", base.move_field("n", std::nullopt, P::Columns, 0), {"g"}, {"a", "b", "c"}},
      {"move present", base.move_field("c", f("ignored"), P::RowGroupings, 0), {"c", "g"}, {"a", "b"}},
      {"remove", base.remove_at(P::Columns, 1), {"g"}, {"a", "c"}},
      {"remove past end", base.remove_at(P::Columns, 3), {"g"}, {"a", "b", "c"}},
      {"replace past end", base.replace_field(P::Columns, 3, f("z")), {"g"}, {"a", "b", "c"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ids(c.got.row_groupings), c.rows) << c.name;
    EXPECT_EQ(ids(c.got.columns), c.columns) << c.name;
  }
}

TEST(Draft, DefaultAggregationAndReplace) {
  Draft d;
  // One field for each outcome on entering the columns: two numbers without an aggregation, a
  // boolean, and below them a number that already has one.
  d.row_groupings = {f("dbl", "DOUBLE"), f("flag", "BOOLEAN"), f("long", "LONG")};
  FieldSpec avg = f("avg", "INT");
  avg.aggregation_type = AggregationType::Avg;
  d.row_groupings.push_back(avg);
  d.columns = {f("plain", "INT")};
  // Index 0 names a different field each time, because the grouping list shrinks with every move:
  // dbl, flag, long, then avg. Index 9 is past the end and appends. The last call moves plain from
  // the front to the back of the columns, which gives the order asserted next.
  Draft moved = d.place_field(P::RowGroupings, 0, P::Columns, 9)
                    .place_field(P::RowGroupings, 0, P::Columns, 9)
                    .place_field(P::RowGroupings, 0, P::Columns, 9)
                    .place_field(P::RowGroupings, 0, P::Columns, 9)
                    .place_field(P::Columns, 0, P::Columns, 9);
  ASSERT_EQ(ids(moved.columns), (std::vector<std::string>{"dbl", "flag", "long", "avg", "plain"}));
  // DOUBLE and LONG get Sum on entering the columns, BOOLEAN gets nothing, and an aggregation that
  // was already set is kept.
  EXPECT_EQ(moved.columns[0].aggregation_type, AggregationType(AggregationType::Sum));
  EXPECT_FALSE(moved.columns[1].aggregation_type);
  EXPECT_EQ(moved.columns[2].aggregation_type, AggregationType(AggregationType::Sum));
  EXPECT_EQ(moved.columns[3].aggregation_type, AggregationType(AggregationType::Avg));
  EXPECT_FALSE(moved.columns[4].aggregation_type);  // moved within its placement
  // Adding a new field follows the same default as moving one in from a grouping.
  EXPECT_EQ(d.add_field(P::Columns, f("n", "LONG")).columns.back().aggregation_type,
            AggregationType(AggregationType::Sum));
  // Back to a grouping: the aggregation stays.
  EXPECT_EQ(moved.place_field(P::Columns, 0, P::RowGroupings, 0).row_groupings[0].aggregation_type,
            AggregationType(AggregationType::Sum));

  FieldSpec renamed = f("other");
  renamed.name = "Shown";
  // The replacement brings its settings but not its id: the field remains plain, so ids stay
  // unique and references to it by id still hold.
  const Draft r = d.replace_field(P::Columns, 0, renamed);
  EXPECT_EQ(r.columns[0].id, "plain");
  EXPECT_EQ(r.columns[0].name, "Shown");
}

TEST(Draft, FindDataTypeAndPivotSwitch) {
  Draft d = tree_draft();
  d.pivot_columns = {f("b")};
  // The id b is at index 1 of the columns and index 0 of the pivot columns; the first member of
  // the position is the placement and the second the index.
  EXPECT_EQ(d.find_field("b"), (FieldPosition{2, 1}));  // columns before pivot columns
  EXPECT_FALSE(d.find_field("zz").found());
  // 255 is the placement of a position that was not found, so test found() before using it to pick
  // a list.
  EXPECT_EQ(d.find_field("zz").placement, 255);
  // An id sitting in an unused placement still blocks adding it.
  d.pivot_columns = {f("hidden-away")};
  // Ids are unique over all lists, used or not. Otherwise switching pivot on could bring back a
  // second field with the same id. Comparing whole drafts shows that nothing else was altered.
  EXPECT_EQ(d.add_field(P::Columns, f("hidden-away")), d);
  d.pivot = true;
  // The same kind of move that an unused placement refuses goes through once pivot is on, and
  // index 0 puts a in front.
  EXPECT_EQ(ids(d.place_field(P::Columns, 0, P::PivotColumns, 0).pivot_columns),
            (std::vector<std::string>{"a", "hidden-away"}));

  d.name = "n";
  d.data_spec.type = "T";
  d.data_spec.user_id = "u";
  d.data_spec.properties["p"] = PropertyValue{PropertyValue::Vanilla{"1"}};
  d.chart_spec = ChartCarry{json::Value::number_text("1")};
  // Fields, user id and properties belong to the old type and are cleared. The name, the chart and
  // the pivot switch are carried over, so a new type starts in the same mode.
  const Draft t = d.with_data_type("U");
  EXPECT_EQ(t.data_spec.type, "U");
  EXPECT_FALSE(t.data_spec.user_id);
  EXPECT_TRUE(t.data_spec.properties.empty());
  EXPECT_TRUE(t.row_groupings.empty() && t.columns.empty() && t.pivot_columns.empty());
  EXPECT_EQ(t.name, "n");
  EXPECT_EQ(t.chart_spec, d.chart_spec);
  EXPECT_TRUE(t.pivot);
  EXPECT_EQ(d.with_name("m").name, "m");
  EXPECT_FALSE(d.with_chart(std::nullopt).chart_spec);
}

// --- field lists and chips -----------------------------------------------------

WireFilter filter(std::string wildcards, std::vector<std::string> values = {},
                  std::optional<ValuesBoundary> boundary = std::nullopt, std::optional<std::int64_t> limit = std::nullopt) {
  WireFilter w;
  // Empty text leaves the wildcards unset instead of parsing it, so a case can have values or a
  // limit and no wildcard part.
  if (!wildcards.empty()) w.wildcards = WireFilter::parse_wildcards(wildcards);
  w.values = std::move(values);
  w.values_boundary = boundary;
  w.limit = limit;
  return w;
}

// Drops the kind of each chip, so the tables below check wording and order, not which kind a chip
// has.
std::vector<std::string> texts(const std::vector<FilterChip>& chips) {
  std::vector<std::string> out;
  for (const auto& c : chips) out.push_back(c.text);
  return out;
}

TEST(FieldChips, ChipsSummaryAndNames) {
  FieldSpec x = f("x");
  // An empty name is treated like no name, and the id is shown in its place.
  x.name = "";
  EXPECT_EQ(display_name(x), "x");
  x.name = "Ex";
  EXPECT_EQ(display_name(x), "Ex");

  // A limit of -1 yields no chip, while 0 is a real cap and shows as "cap 0". The wording depends
  // on the placement: "Top" for the two groupings, "cap" for columns and pivot columns. The limit
  // is left out of the summary, so a field with nothing but a limit reads "None". Values without a
  // boundary count as kept.
  const struct {
    WireFilter filter;
    Placement placement;
    std::vector<std::string> chips;
    std::string summary;
  } cases[] = {
      {filter("", {}, {}, -1), P::Columns, {}, "None"},
      {filter("", {"a", "b", "c"}), P::Columns, {"keep 3 values"}, "keep 3 values"},
      {filter("", {"a", "b", "c"}, ValuesBoundary::Exclusive), P::Columns, {"drop 3 values"}, "drop 3 values"},
      {filter("", {}, {}, 5), P::RowGroupings, {"Top 5"}, "None"},
      {filter("", {}, {}, 5), P::ColumnGroupings, {"Top 5"}, "None"},
      {filter("", {}, {}, 5), P::PivotColumns, {"cap 5"}, "None"},
      {filter("a|b", {"x", "y"}, {}, 0), P::Columns, {"filter: a|b", "keep 2 values", "cap 0"},
       "filter: a|b \u00b7 keep 2 values"},
      {filter("a||b"), P::Columns, {"filter: a||b"}, "filter: a||b"},
  };
  for (const auto& c : cases) {
    FieldSpec s = f("s");
    s.filter_spec = c.filter;
    EXPECT_EQ(texts(filter_chips(s, c.placement)), c.chips);
    EXPECT_EQ(filter_summary(s), c.summary);
  }
  // A field without any filter gives the same answers as the first case, whose filter is present
  // but has nothing to show.
  EXPECT_TRUE(filter_chips(f("s"), P::Columns).empty());
  EXPECT_EQ(filter_summary(f("s")), "None");
}

TEST(FieldChips, RemovingAChip) {
  FieldSpec s = f("s");
  s.hidden = true;
  s.filter_spec = filter("a", {"x"}, ValuesBoundary::Exclusive, 3);
  // The boundary goes together with the values. Left behind, it would make the filter differ from
  // one that never had values.
  FieldSpec no_values = without_chip(s, ChipKind::Values);
  EXPECT_TRUE(no_values.filter_spec->values.empty());
  EXPECT_FALSE(no_values.filter_spec->values_boundary);
  EXPECT_TRUE(no_values.filter_spec->wildcards);
  // The hidden chip comes from the field and not from its filter, so removing it leaves the filter
  // untouched.
  EXPECT_EQ(without_chip(s, ChipKind::Hidden).filter_spec, s.filter_spec);
  EXPECT_FALSE(without_chip(s, ChipKind::Hidden).hidden);
  // Taking the last part away drops the filter, unless its logic is set.
  FieldSpec only_limit = f("t");
  only_limit.filter_spec = filter("", {}, {}, 4);
  EXPECT_FALSE(without_chip(only_limit, ChipKind::Limit).filter_spec);
  // With a logic set, the filter still carries something after its limit is gone, so it is kept.
  only_limit.filter_spec->logical = FilterLogic::Or;
  EXPECT_TRUE(without_chip(only_limit, ChipKind::Limit).filter_spec);
  // Removing a chip the field does not have is allowed and does not create an empty filter.
  EXPECT_FALSE(without_chip(f("u"), ChipKind::Wildcards).filter_spec);
  EXPECT_TRUE(without_chip(s, ChipKind::Wildcards).filter_spec->limit);
}

TEST(FieldChips, ShapingChipsAndSelectedGroups) {
  Draft d;
  FieldSpec hidden = f("h");
  hidden.hidden = true;
  FieldSpec sorted = f("s");
  sorted.sort_order = SortOrder::Ascending;
  sorted.sort_idx = 2;
  sorted.filter_spec = filter("q", {}, {}, 7);
  // A name outside the known aggregations is carried as text and shown unchanged in the field row.
  sorted.aggregation_type = AggregationType::other("MEDIAN");
  sorted.format = "DP2";
  FieldSpec down = f("d");
  down.sort_order = SortOrder::Descending;
  d.row_groupings = {sorted};
  d.columns = {hidden, down};
  d.column_groupings = {f("cg")};
  d.pivot_columns = {f("pc")};

  const auto chips = d.shaping_chips();
  // The filter and limit of s and the hidden mark of h make three. Sorting, aggregation and format
  // give no chip, which is why d does not appear.
  ASSERT_EQ(chips.size(), 3u);
  EXPECT_EQ(chips[0], (ShapingChip{"s", "s", "filter: q", 0, 0, 0, 0}));
  EXPECT_EQ(chips[1].text, "Top 7");
  EXPECT_EQ(chips[2], (ShapingChip{"h", "h", "hidden", 0, 2, 2, 3}));

  // These are ids whose sort in the pane differs from the draft. Such a field gets the degree sign
  // in its sort text, and repeats in the list make no difference.
  const std::vector<std::string> deviations{"d", "h", "d"};
  const auto groups = d.selected_field_groups(deviations);
  ASSERT_EQ(groups.size(), 2u);  // not a pivot: rows and columns only
  EXPECT_EQ(groups[0].heading, "Row groupings");
  EXPECT_EQ(groups[1].heading, "Columns");
  const SelectedFieldRow& s = groups[0].rows[0];
  // The arrow is followed by the sort index when one is set: ascending with index 2. The
  // descending field below has no index and shows the arrow alone.
  EXPECT_EQ(s.sort, "\u21912");
  EXPECT_EQ(s.aggregation, "MEDIAN");
  EXPECT_EQ(s.format, "DP2");
  EXPECT_EQ(s.chips, (std::vector<std::pair<std::string, std::uint8_t>>{{"filter: q", 0}, {"Top 7", 1}}));
  EXPECT_EQ(groups[1].rows[0].sort, "\u00b0");             // no arrow, a pane sort
  EXPECT_EQ(groups[1].rows[1].sort, "\u2193\u00b0");       // listed twice, marked once
  // The section is not the position in the list of groups: Columns is the second group but section
  // 2. In a pivot, section 2 is the third group, the pivot columns.
  EXPECT_EQ(groups[1].rows[1].section, 2);

  d.pivot = true;
  // Pivot on brings in the groups for the other two lists. No ids are passed this time, so no row
  // is marked.
  const auto pivot_groups = d.selected_field_groups({});
  ASSERT_EQ(pivot_groups.size(), 4u);
  EXPECT_EQ(pivot_groups[2].heading, "Pivot columns");
  EXPECT_EQ(pivot_groups[2].rows[0].section, 2);
  EXPECT_EQ(pivot_groups[1].rows[0].section, 1);
  EXPECT_EQ(SelectedFieldRow::from_field(f("e"), P::Columns).aggregation, "");
}

// --- inspector ---------------------------------------------------------------

TEST(Inspector, ChoicesByTypeAndPlacement) {
  Draft d;
  // The type and the return type disagree on purpose. The lower-case type "date" wins over DOUBLE
  // and gives date choices; "Date" is not matched, so that field is offered what a DOUBLE gets.
  FieldSpec date = f("dt", "DOUBLE");
  date.type = "date";
  FieldSpec cap_date = f("Dt", "DOUBLE");
  cap_date.type = "Date";
  FieldSpec custom = f("Custom.x", "INT");
  // The limit of -1 stands for no limit: the model's own limit is empty, while the filter it
  // carries still holds -1.
  custom.filter_spec = filter("", {}, {}, -1);
  custom.cell_type = WireCellType{};
  // Matching is by exact cell type: "bar" does not turn the bar setting on, "SignedBar" below
  // does.
  custom.cell_type->type = "bar";
  FieldSpec bar = f("Custom", "STRING");
  bar.cell_type = WireCellType{};
  bar.cell_type->type = "SignedBar";
  bar.filter_spec = filter("", {}, {}, 4);
  d.row_groupings = {date, cap_date};
  d.columns = {custom, bar};

  using A = AggregationType;
  const auto m0 = *InspectorModel::for_field(d, P::RowGroupings, 0);
  // A date can be counted or compared but not summed, so the list is shorter than the eight
  // entries of the DOUBLE field.
  EXPECT_EQ(m0.aggregation_choices, (std::vector<A>{A::None, A::Min, A::Max, A::Count, A::Distinct}));
  EXPECT_EQ(m0.format_choices, (std::vector<std::string_view>{"Daily", "Weekly", "Monthly", "Quarterly", "Annual"}));
  EXPECT_EQ(m0.limit_hint, "Top N groups at this level");
  const auto m1 = *InspectorModel::for_field(d, P::RowGroupings, 1);
  EXPECT_EQ(m1.aggregation_choices.size(), 8u);
  EXPECT_EQ(m1.format_choices.size(), 13u);
  const auto m2 = *InspectorModel::for_field(d, P::Columns, 0);
  // The last choice depends on the mode: Code here, and Calculate for the same field once pivot is
  // on.
  EXPECT_EQ(m2.aggregation_choices.back(), A(A::Code));
  EXPECT_EQ(m2.aggregation_choices.size(), 9u);
  EXPECT_FALSE(m2.limit);
  EXPECT_EQ(m2.filter->limit, -1);
  EXPECT_FALSE(m2.bar);
  EXPECT_TRUE(m2.format_choices.empty());  // INT gets no formats
  EXPECT_EQ(m2.limit_hint, "Row cap, applied before grouping");
  const auto m3 = *InspectorModel::for_field(d, P::Columns, 1);
  EXPECT_EQ(m3.aggregation_choices, (std::vector<A>{A::None, A::Concat, A::Distinct, A::Count}));
  EXPECT_EQ(m3.limit, 4);
  EXPECT_TRUE(m3.bar);
  EXPECT_FALSE(m3.flag);
  d.pivot = true;
  EXPECT_EQ(InspectorModel::for_field(d, P::Columns, 0)->aggregation_choices.back(), A(A::Calculate));
  // An index past the end, or an empty list as in the next line, gives no model, so a caller has
  // to test the result before using it.
  EXPECT_FALSE(InspectorModel::for_field(d, P::Columns, 2));
  EXPECT_FALSE(InspectorModel::for_field(d, P::PivotColumns, 0));
  FieldSpec dtime = f("t");
  dtime.type = "datetime";
  d.pivot_columns = {dtime};
  EXPECT_EQ(InspectorModel::for_field(d, P::PivotColumns, 0)->format_choices.front(), "Date & Time");
}

// --- Charts tab --------------------------------------------------------------

TEST(ChartsTab, DefaultsValidityAndChoices) {
  using S = ChartSource;
  Draft d;
  d.row_groupings = {f("r")};
  ChartsModel m = ChartsModel::from_draft(d);
  EXPECT_TRUE(m.no_chart_spec);
  EXPECT_EQ(m.spec.chart_type, ChartType(ChartType::Bar));
  // With a row grouping, rows supply the categories and columns the series. Without one, as
  // checked further down, the two change places.
  EXPECT_EQ(std::pair(m.categories, m.series), std::pair(S(S::RowGrouping), S(S::Column)));
  // Taking the standard pair because no chart is stored does not count as defaulted; the flag is
  // for a pair that could not be used and was replaced.
  EXPECT_FALSE(m.axes_defaulted);
  // The second axis choice is off here and on in the pivot below, so it depends on the pivot
  // switch.
  EXPECT_FALSE(m.axis_choices[1].enabled);

  d.row_groupings.clear();
  m = ChartsModel::from_draft(d);
  EXPECT_EQ(std::pair(m.categories, m.series), std::pair(S(S::Column), S(S::RowGrouping)));

  // A pivot with rows but every column hidden: the default pair fails.
  d.row_groupings = {f("r")};
  d.pivot = true;
  FieldSpec hidden = f("c");
  hidden.hidden = true;
  d.columns = {hidden};
  m = ChartsModel::from_draft(d);
  EXPECT_EQ(std::pair(m.categories, m.series), std::pair(S(S::ColumnGrouping), S(S::RowGrouping)));
  EXPECT_TRUE(m.axes_defaulted);
  EXPECT_TRUE(m.axis_choices[1].enabled);

  // Both axes on the same source cannot be drawn, so the stored pair gives way to rows and columns
  // and the flag is set. A chart is stored all the same, hence no_chart_spec is false.
  ChartSpec same;
  same.categories = S::RowGrouping;
  same.series = S::RowGrouping;
  d.pivot = false;
  d.chart_spec = ChartCarry{same};
  m = ChartsModel::from_draft(d);
  EXPECT_TRUE(m.axes_defaulted);
  EXPECT_FALSE(m.no_chart_spec);
  EXPECT_EQ(std::pair(m.categories, m.series), std::pair(S(S::RowGrouping), S(S::Column)));
  // Different sources this time, but column groupings need a pivot and the draft is not one, so
  // the pair is replaced again.
  same.series = S::ColumnGrouping;
  d.chart_spec = ChartCarry{same};
  EXPECT_TRUE(ChartsModel::from_draft(d).axes_defaulted);

  // A chart that cannot be read as a known kind is carried as raw JSON. A text kind is shown by
  // its name; a number, or JSON that is not an object, gives "?".
  d.chart_spec = ChartCarry{*json::parse(R"({"chartType":"RADAR"})")};
  EXPECT_EQ(ChartsModel::from_draft(d).unrecognised_kind, "RADAR");
  d.chart_spec = ChartCarry{*json::parse(R"({"chartType":3})")};
  EXPECT_EQ(ChartsModel::from_draft(d).unrecognised_kind, "?");
  d.chart_spec = ChartCarry{*json::parse(R"([1])")};
  EXPECT_EQ(ChartsModel::from_draft(d).unrecognised_kind, "?");
  // The list of kinds to pick from is still filled in, so a known kind can be chosen over the
  // unrecognised one.
  EXPECT_EQ(ChartsModel::from_draft(d).kind_choices[3], ChartType(ChartType::Heatmap));
}

TEST(ChartsTab, FieldChoicesStaleIdsAndAxisSwaps) {
  using S = ChartSource;
  Draft d;
  FieldSpec r = f("r");
  r.name = "Region";
  FieldSpec hidden = f("h");
  hidden.hidden = true;
  d.row_groupings = {r, hidden};
  // The hidden field is in both lists to show the difference: it is offered as a row field but not
  // as a value field.
  d.pivot_columns = {f("v"), hidden};
  ChartSpec c;
  c.row_grouping_field_id = "h";
  c.value_field_id = "v";
  c.categories = S::ColumnGrouping;
  c.series = S::RowGrouping;
  d.chart_spec = ChartCarry{c};
  ChartsModel m = ChartsModel::from_draft(d);
  // Labels are display names: Region for r, and the id itself for h, which has no name. The index
  // below points into this list.
  EXPECT_EQ(m.row_field_choices, (std::vector<ChartFieldChoice>{{"r", "Region"}, {"h", "h"}}));
  EXPECT_EQ(m.row_field_index, 1u);
  EXPECT_TRUE(m.value_field_choices.empty());
  // The id v is in the pivot columns, but with pivot off there are no value choices, so the stored
  // id is reported as stale. Switching pivot on below turns it into index 0.
  EXPECT_EQ(m.stale_value_field_id, "v");
  EXPECT_FALSE(m.value_field_applies);

  d.pivot = true;
  m = ChartsModel::from_draft(d);
  EXPECT_EQ(m.value_field_choices, (std::vector<ChartFieldChoice>{{"v", "v"}}));
  EXPECT_EQ(m.value_field_index, 0u);
  EXPECT_TRUE(m.value_field_applies);
  c.row_grouping_field_id = "gone";
  d.chart_spec = ChartCarry{c};
  m = ChartsModel::from_draft(d);
  // An id found in no list is kept as stale and has no index, so the choice can be shown as
  // missing instead of falling on another field.
  EXPECT_EQ(m.stale_row_field_id, "gone");
  EXPECT_FALSE(m.row_field_index);

  // The axes in effect, passed separately because a stored chart may have none, or others: c
  // itself has column groupings as categories.
  const std::pair<S, S> pair{S::RowGrouping, S::Column};
  // Rows are the current categories, so giving them to the series sends the old series source,
  // columns, to the other axis. The two axes therefore never end up equal.
  ChartSpec swapped = with_axis_source(c, pair, ChartAxis::Series, S::RowGrouping);
  EXPECT_EQ(swapped.categories, S(S::Column));
  EXPECT_EQ(swapped.series, S(S::RowGrouping));
  // Choosing the source an axis already has swaps nothing, but both axes are written out, although
  // the spec passed in had neither.
  ChartSpec kept = with_axis_source(ChartSpec{}, pair, ChartAxis::Categories, S::RowGrouping);
  EXPECT_EQ(kept.categories, S(S::RowGrouping));
  EXPECT_EQ(kept.series, S(S::Column));
  // Sources outside the known ones compare by their text, so the two separately made X values are
  // recognised as the same and swapped like the others.
  ChartSpec other = with_axis_source(ChartSpec{}, {S::other("X"), S::Column}, ChartAxis::Series, S::other("X"));
  EXPECT_EQ(other.categories, S(S::Column));
}

}  // namespace
