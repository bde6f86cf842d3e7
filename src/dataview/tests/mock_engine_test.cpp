// The mock's query evaluation: value texts, ordering and buckets; the
// grouping tree with aggregates, sorting, top N and pruning; evaluation to a
// tree, a pivot or errors, with filters, caps and notes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dataview/mock_engine.hpp"
#include "support.hpp"

namespace {

using namespace dataview;
using namespace dataview::mock;
using namespace dataview::mock::engine;

using dataview_testing::kInf;
using dataview_testing::kNan;

// The name goes through from_wire, so an unlisted one such as "sum" is held as Other instead of
// being rejected. Without a name the field has no aggregation at all.
FieldSpec field(std::string id, std::optional<std::string> agg = std::nullopt) {
  FieldSpec f(std::move(id));
  if (agg) f.aggregation_type = AggregationType::from_wire(*agg);
  return f;
}

// The pointers refer to the elements of the given vector, so it must outlive them and must not be
// resized while they are in use.
std::vector<const MockRow*> ptrs(const std::vector<MockRow>& rows) {
  std::vector<const MockRow*> out;
  for (const auto& r : rows) out.push_back(&r);
  return out;
}

std::vector<std::string> keys(const std::vector<TreeNode>& nodes) {
  std::vector<std::string> out;
  for (const auto& n : nodes) out.push_back(n.key);
  return out;
}

// --- values ------------------------------------------------------------------

TEST(MockValues, TextForms) {
  // Numbers are written without an exponent, however large or small, and negative zero loses its
  // sign. Fractions keep as many digits as they need to be told apart, as 0.1 + 0.2 shows.
  const struct {
    FieldValue v;
    std::string text;
  } cases[] = {
      {3.0, "3"},          {3.25, "3.25"},       {-0.0, "0"},         {-12.0, "-12"},
      {1e15, "1000000000000000"},                {1e-7, "0.0000001"}, {kNan, "NaN"},
      {kInf, "inf"},       {-kInf, "-inf"},      {std::string("x y"), "x y"},
      {999999999999999.0, "999999999999999"},    {0.1 + 0.2, "0.30000000000000004"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_text(c.v), c.text) << c.text;
  // A field the row lacks reads as the empty text.
  EXPECT_EQ(cell_text(MockRow{{"a", 2.0}}, "b"), "");
}

TEST(MockValues, OrderingIsTotalAndComparesMixedKindsAsText) {
  const FieldValue n9 = 9.0, n10 = 10.0, t10 = std::string("10"), empty = std::string(), nan = kNan;
  EXPECT_EQ(compare_values(nullptr, nullptr), std::weak_ordering::equivalent);
  // A null pointer stands for a missing value and sorts before everything here, even the empty
  // text.
  EXPECT_EQ(compare_values(nullptr, &empty), std::weak_ordering::less);
  // One side is a text, so both are compared as texts: "9" is greater than "10" because '9' comes
  // after '1'. The next check compares two numbers and gets the opposite answer.
  EXPECT_EQ(compare_values(&n9, &t10), std::weak_ordering::greater);
  EXPECT_EQ(compare_values(&n9, &n10), std::weak_ordering::less);
  const FieldValue pz = 0.0, nz = -0.0;
  EXPECT_EQ(compare_values(&pz, &nz), std::weak_ordering::equivalent);
  // A NaN is never equal to a number, so sorts over it stay well defined.
  EXPECT_EQ(compare_values(&nan, &n9), std::weak_ordering::greater);
  EXPECT_EQ(compare_values(&n10, &nan), std::weak_ordering::less);
  EXPECT_EQ(compare_values(&nan, &nan), std::weak_ordering::equivalent);
  const FieldValue ab = std::string("ab"), a = std::string("a");
  EXPECT_EQ(compare_values(&a, &ab), std::weak_ordering::less);
}

TEST(MockValues, TimeBuckets) {
  // Only a text of eight digits is cut into a bucket; "2024-05-17" and "2024051" come back
  // unchanged, as does any date under a format that is not one of the three exact names. The
  // quarter is held within 1 to 4, so month 00 gives Q1 and month 15 gives Q4, while Monthly
  // copies the digits as they are and yields "2024-13".
  const struct {
    std::string text;
    std::optional<std::string> format;
    std::string want;
  } cases[] = {
      {"20240517", "Monthly", "2024-05"},   {"20240517", "Quarterly", "2024-Q2"},
      {"20240517", "Annual", "2024"},       {"20240517", "Weekly", "20240517"},
      {"20240517", std::nullopt, "20240517"}, {"20240017", "Quarterly", "2024-Q1"},
      {"20241517", "Quarterly", "2024-Q4"}, {"20240317", "Quarterly", "2024-Q1"},
      {"20241017", "Quarterly", "2024-Q4"}, {"20241399", "Monthly", "2024-13"},
      {"2024-05-17", "Monthly", "2024-05-17"}, {"2024051", "Monthly", "2024051"},
      {"20240517", "monthly", "20240517"},
  };
  for (const auto& c : cases) {
    FieldSpec f("d");
    f.format = c.format;
    EXPECT_EQ(bucket_label(c.text, f), c.want) << c.text << " " << c.format.value_or("-");
  }
}

TEST(MockValues, ColumnKeyJoinsBucketedParts) {
  FieldSpec region("region");
  FieldSpec date("date");
  date.format = "Monthly";
  const std::vector<FieldSpec> fields{region, date};
  // The date is a number here: it is turned into the text "20240517" first and bucketed after
  // that.
  EXPECT_EQ(column_key(MockRow{{"region", std::string("EU")}, {"date", 20240517.0}}, fields), "EU / 2024-05");
  // A missing part stays as an empty piece with its separator, so the position of each field in
  // the key is kept.
  EXPECT_EQ(column_key(MockRow{{"date", 20240517.0}}, fields), " / 2024-05");
  EXPECT_EQ(column_key(MockRow{{"date", 1.0}}, {}), "");
}

// --- tree --------------------------------------------------------------------

TEST(MockTree, DelimitedFieldsGivePieceLevelsAndUnkeyedRowsHangAsLeaves) {
  FieldSpec path("path");
  path.delimiter = U'|';
  DataViewSpec spec;
  spec.row_groupings = {path};
  spec.columns = {field("v", "SUM")};
  const std::vector<MockRow> rows{
      {{"path", std::string("Macro|Rates|US")}, {"v", 1.0}},
      {{"path", std::string("Equity|Tech")}, {"v", 2.0}},
      {{"path", std::string("Equity|Tech")}, {"v", 3.0}},
  };
  // The number of levels comes from the data: the longest path, "Macro|Rates|US", has three
  // pieces, so one delimited field gives three levels.
  const auto levels = group_levels(spec.row_groupings, ptrs(rows));
  ASSERT_EQ(levels.size(), 3u);
  // No value means the row has no piece at that level and stops there, while an empty text is a
  // real key. A row without the field therefore has the key "" at the first level and none below
  // it, and "a||b" has an empty but present second piece.
  EXPECT_EQ(level_key(rows[1], levels[2]), std::nullopt);
  EXPECT_EQ(level_key(MockRow{}, levels[0]), "");
  EXPECT_EQ(level_key(MockRow{}, levels[1]), std::nullopt);
  EXPECT_EQ(level_key(MockRow{{"path", std::string("a||b")}}, levels[1]), "");

  const auto nodes = build_nodes(spec, levels, ptrs(rows));
  ASSERT_EQ(keys(nodes), (std::vector<std::string>{"Macro", "Equity"}));
  const TreeNode& tech = nodes[1].children.at(0);
  EXPECT_EQ(tech.key, "Tech");
  EXPECT_EQ(tech.cells.at("v"), FieldValue(5.0));
  // The Equity|Tech rows have no third piece: two leaves under Tech, labelled
  // by the first column.
  EXPECT_EQ(keys(tech.children), (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(tech.children[0].cells, (ValueMap{{"v", 2.0}}));
  // Without rows there are no pieces to count, and the field still gives its one level.
  EXPECT_EQ(group_levels(spec.row_groupings, {}).size(), 1u);
}

TEST(MockTree, AggregatesPerKind) {
  const std::vector<MockRow> rows{
      {{"x", 2.0}, {"t", std::string("b")}},
      {{"x", -3.0}, {"t", std::string("")}},
      {{"x", kNan}, {"t", std::string("a")}},
      {{"x", std::string("text")}},
      {{"t", std::string("b")}},
  };
  // The rows are taken by value, and that copy lives until the lambda returns, so the pointers
  // passed to aggregate stay valid during the call.
  auto agg = [&](std::string kind, std::string id, std::vector<MockRow> over) {
    const std::vector<FieldSpec> fields{field(id, kind)};
    return aggregate(fields, ptrs(over));
  };
  // The first two rows hold only finite numbers, 2 and -3: the sum is -1, the sum of absolute
  // values 5 and the average -0.5.
  const std::vector<MockRow> finite(rows.begin(), rows.begin() + 2);
  EXPECT_EQ(agg("SUM", "x", finite).at("x"), FieldValue(-1.0));
  EXPECT_EQ(agg("SUM_ABS", "x", finite).at("x"), FieldValue(5.0));
  EXPECT_EQ(agg("AVG", "x", finite).at("x"), FieldValue(-0.5));
  EXPECT_EQ(agg("MIN", "x", rows).at("x"), FieldValue(-3.0));  // the NaN never wins
  EXPECT_EQ(agg("MAX", "x", rows).at("x"), FieldValue(2.0));
  EXPECT_EQ(agg("COUNT", "x", rows).at("x"), FieldValue(5.0));  // rows that lack the field too
  // CONCAT keeps row order and repeats but drops the empty text and the rows without the field.
  // DISTINCT also removes repeats and sorts what is left.
  EXPECT_EQ(agg("CONCAT", "t", rows).at("t"), FieldValue(std::string("b, a, b")));
  EXPECT_EQ(agg("DISTINCT", "t", rows).at("t"), FieldValue(std::string("a, b")));
  // Over texts only: SUM is negative zero, AVG/MIN/MAX have no value.
  const std::vector<MockRow> texts{{{"x", std::string("1")}}};
  const double sum = std::get<double>(agg("SUM", "x", texts).at("x"));
  // Negative zero compares equal to 0.0, so the sign bit has to be tested separately.
  EXPECT_TRUE(sum == 0.0 && std::signbit(sum));
  // Kinds without a result leave the cell out instead of storing an empty value. The lower-case
  // "sum" belongs here because names match exactly.
  for (const char* none : {"AVG", "MIN", "MAX", "CUM_SUM", "NONE", "CUSTOM", "CODE", "CALCULATE", "sum"}) {
    EXPECT_FALSE(agg(none, "x", texts).contains("x")) << none;
  }
  EXPECT_TRUE(aggregate(std::vector<FieldSpec>{FieldSpec("x")}, ptrs(rows)).empty());
}

TEST(MockTree, LabelOrderParentSortsAndTopN) {
  FieldSpec g("g");
  DataViewSpec spec;
  spec.columns = {field("a", "SUM"), field("b", "SUM")};
  std::vector<MockRow> rows;
  // Each label has a single row, so the sums used for sorting the groups are simply the a and b
  // given here.
  for (auto [label, a, b] : std::vector<std::tuple<std::string, double, double>>{
           {"9", 1, 5}, {"10", 2, 5}, {"8", 2, 1}, {"7", 0, 9}}) {
    rows.push_back({{"g", label}, {"a", a}, {"b", b}});
  }
  auto run = [&](const DataViewSpec& s) {
    return keys(build_nodes(s, group_levels(s.row_groupings, ptrs(rows)), ptrs(rows)));
  };
  spec.row_groupings = {g};
  EXPECT_EQ(run(spec), (std::vector<std::string>{"9", "10", "8", "7"}));  // first occurrence
  spec.row_groupings[0].sort_order = SortOrder::Descending;
  EXPECT_EQ(run(spec), (std::vector<std::string>{"9", "8", "7", "10"}));  // bytes: "9" before "10"

  // Parent sorts: b ascending decides first (sortIdx 0), a descending breaks ties.
  spec.columns[0].sort_parents = true;
  spec.columns[0].sort_order = SortOrder::Descending;
  spec.columns[0].sort_idx = 1;
  spec.columns[1].sort_parents = true;
  spec.columns[1].sort_order = SortOrder::Ascending;
  spec.columns[1].sort_idx = 0;
  // By b, "8" (1) comes first and "7" (9) last. "9" and "10" tie at 5, and a descending puts "10"
  // (2) before "9" (1).
  EXPECT_EQ(run(spec), (std::vector<std::string>{"8", "10", "9", "7"}));
  // Without an aggregation a column never sorts parents.
  spec.columns[1].aggregation_type.reset();
  // The same list for another reason: only a descending is left, where "8" and "10" tie at 2. The
  // descending label order of the grouping breaks the tie and puts "8" first, then come "9" (1)
  // and "7" (0).
  EXPECT_EQ(run(spec), (std::vector<std::string>{"8", "10", "9", "7"}));

  WireFilter top;
  top.limit = 2;
  spec.row_groupings[0].filter_spec = top;
  // The limit is applied after sorting, so it keeps the first two groups of the order above.
  EXPECT_EQ(run(spec), (std::vector<std::string>{"8", "10"}));
  spec.row_groupings[0].filter_spec->limit = 0;
  // A limit of 0 keeps nothing; it does not mean unlimited.
  EXPECT_TRUE(run(spec).empty());
}

TEST(MockTree, LeafSortsAndPruning) {
  DataViewSpec spec;
  spec.row_groupings = {FieldSpec("g"), FieldSpec("h")};
  // The first column, v, labels the leaves, so their keys below are the texts of v, and a row
  // without v has the key "".
  spec.columns = {field("v", "SUM"), field("w")};
  spec.columns[0].sort_order = SortOrder::Descending;
  const std::vector<MockRow> rows{
      {{"g", std::string("x")}, {"h", std::string("p")}, {"v", 1.0}},
      {{"g", std::string("x")}, {"h", std::string("p")}, {"v", 3.0}},
      {{"g", std::string("x")}, {"h", std::string("q")}},
  };
  auto levels = group_levels(spec.row_groupings, ptrs(rows));
  auto nodes = build_nodes(spec, levels, ptrs(rows));
  // Descending puts a row without the field last.
  EXPECT_EQ(keys(nodes[0].children[0].children), (std::vector<std::string>{"3", "1"}));
  EXPECT_EQ(keys(nodes[0].children[1].children), (std::vector<std::string>{""}));
  // The second argument is the index of the deepest grouping level, here 1. What hangs below the
  // nodes of that level is dropped, and the groups "p" and "q" stay. The sum 1 + 3 = 4 on "p" was
  // worked out when the tree was built and survives the pruning.
  prune_leaves(nodes, levels.size() - 1);
  ASSERT_EQ(keys(nodes[0].children), (std::vector<std::string>{"p", "q"}));
  EXPECT_TRUE(nodes[0].children[0].children.empty());
  EXPECT_EQ(nodes[0].children[0].cells.at("v"), FieldValue(4.0));

  // No groupings: every row a leaf, sorted; nothing to prune.
  spec.row_groupings.clear();
  EXPECT_EQ(keys(build_nodes(spec, {}, ptrs(rows))), (std::vector<std::string>{"3", "1", ""}));
}

// --- evaluation --------------------------------------------------------------

std::vector<MockRow> sector_rows() {
  std::vector<MockRow> rows;
  const struct {
    const char* sector;
    const char* ccy;
    const char* date;
    double pnl;
  } data[] = {
      {"EQ-Tech", "USD", "20240105", 10}, {"EQ-Energy", "EUR", "20240212", -4}, {"FX-Spot", "GBP", "20240105", 7},
      {"Tech-EQ", "USD", "20240301", 1},  {"Rates", "EUR", "20240415", 3},
  };
  for (const auto& d : data) {
    rows.push_back({{"sector", std::string(d.sector)},
                    {"ccy", std::string(d.ccy)},
                    {"date", std::string(d.date)},
                    {"pnl", d.pnl}});
  }
  // This row has no ccy at all, which gives the tests below a missing field: grouped by ccy, it
  // falls under the key "".
  rows.push_back({{"sector", std::string("Cash")}, {"date", std::string("20240105")}, {"pnl", 0.0}});
  return rows;
}

// The result must hold a tree; drafts turns its stored rows into nodes that keys can read.
std::vector<std::string> tree_keys(const DataResult& r) { return keys(r.tree()->drafts(r.tree()->rows)); }

// There are no groupings, so each source row becomes a top-level leaf labelled by its sector. The
// type "T" is what the error texts quote.
DataViewSpec leaf_view() {
  DataViewSpec spec;
  spec.data_spec.type = "T";
  spec.columns = {field("sector"), field("pnl", "SUM")};
  return spec;
}

TEST(MockEvaluate, UnknownFieldIdsFailOncePerOccurrence) {
  DataViewSpec spec = leaf_view();
  spec.row_groupings = {FieldSpec("nope")};
  spec.pivot_columns = {FieldSpec("nope"), FieldSpec("Custom.x")};
  const DataResult r = evaluate(spec, sector_rows());
  ASSERT_EQ(r.kind(), DataKind::Failed);
  // "nope" is used in two placements and reported twice. "Custom.x" is not in the rows either, yet
  // it raises no error.
  EXPECT_EQ(r.failure()->errors, (std::vector<std::string>{"unknown field id 'nope' for type 'T'",
                                                           "unknown field id 'nope' for type 'T'"}));
  // No rows: no id check at all.
  EXPECT_EQ(evaluate(spec, {}).kind(), DataKind::Tree);
}

TEST(MockEvaluate, FilterPredicateByTable) {
  // Values without a boundary are a list of accepted texts, matched whole, so "US" is not found in
  // "USD" and "EUR". Exclusive turns the list round, and then even the empty text passes. With
  // both wildcards and values, Or needs one of them to match and And needs both.
  const struct {
    std::string wildcards;
    std::vector<std::string> values;
    std::optional<ValuesBoundary> boundary;
    std::optional<FilterLogic> logic;
    std::string text;
    bool pass;
  } cases[] = {
      {"EQ|FX", {}, {}, {}, "EQ-Tech", true},
      {"EQ&FX", {}, {}, {}, "EQ-Tech", false},
      {"EQ&FX", {}, {}, {}, "FX/EQ", true},
      {"^EQ", {}, {}, {}, "EQ-Tech", true},
      {"^EQ", {}, {}, {}, "Tech-EQ", false},
      {"EQ$", {}, {}, {}, "Tech-EQ", true},
      {"^EQ$", {}, {}, {}, "EQ", true},
      {"^EQ$", {}, {}, {}, "EQ ", false},
      {"!EQ", {}, {}, {}, "Rates", true},
      {"!EQ", {}, {}, {}, "EQ-Tech", false},
      {"eq", {}, {}, {}, "EQ", false},  // case-sensitive
      {"", {"USD", "EUR"}, {}, {}, "USD", true},
      {"", {"USD", "EUR"}, {}, {}, "US", false},
      {"", {"USD", "EUR"}, ValuesBoundary::Exclusive, {}, "", true},
      {"", {"USD", "EUR"}, ValuesBoundary::Exclusive, {}, "EUR", false},
      {"US", {"EUR"}, {}, {}, "USD", false},               // unset logic is And
      {"US", {"EUR"}, {}, FilterLogic::And, "USD", false},
      {"US", {"EUR"}, {}, FilterLogic::Or, "USD", true},
      {"US", {"EUR"}, {}, FilterLogic::Or, "EUR", true},
      {"a|b&c", {"x"}, {}, {}, "y", false},                // raw: only the values decide
      {"a|b&c", {}, {}, {}, "y", true},
  };
  for (const auto& c : cases) {
    WireFilter f;
    // An empty entry in the table leaves the wildcards unset, which is not the same as parsing the
    // empty text, as that would give a raw value.
    if (!c.wildcards.empty()) f.wildcards = WireFilter::parse_wildcards(c.wildcards);
    f.values = c.values;
    f.values_boundary = c.boundary;
    f.logical = c.logic;
    // Notes are collected here but not compared; the next test checks their texts.
    std::vector<std::string> messages;
    EXPECT_EQ(filter_matches(f, c.text, "id", messages), c.pass) << c.wildcards << " on " << c.text;
  }
}

TEST(MockEvaluate, FiltersCapsAndNotesOverRows) {
  DataViewSpec spec = leaf_view();
  WireFilter raw;
  raw.wildcards = WireFilter::parse_wildcards("a||b");
  WireFilter no_eq;
  // "!EQ" rejects a sector that contains EQ anywhere, so "Tech-EQ" goes as well as the two that
  // start with it, and three of the six rows remain.
  no_eq.wildcards = WireFilter::parse_wildcards("!EQ");
  spec.columns[0].filter_spec = no_eq;
  spec.columns.push_back(FieldSpec("ccy"));
  spec.columns.back().filter_spec = raw;
  spec.pivot_columns = {field("pnl", "CUSTOM"), field("pnl", "CALCULATE")};
  DataResult r = evaluate(spec, sector_rows());
  EXPECT_EQ(tree_keys(r), (std::vector<std::string>{"FX-Spot", "Rates", "Cash"}));
  // Three rows reach the raw filter on ccy, but its note appears once. The filter is ignored, so
  // it removes none of them.
  EXPECT_EQ(r.warnings, (std::vector<std::string>{
                            "uninterpretable wildcards 'a||b' on 'ccy' ignored by the mock",
                            "mock cannot run CUSTOM aggregation for 'pnl'; parents render blank",
                            "mock cannot run CALCULATE aggregation for 'pnl'; parents render blank"}));
  // No row reaches the raw filter: no note.
  spec.columns[0].filter_spec->wildcards = WireFilter::parse_wildcards("zzz");
  // The sector filter now rejects each row before ccy is looked at, so just the two aggregation
  // notes are left.
  EXPECT_EQ(evaluate(spec, sector_rows()).warnings.size(), 2u);

  // Caps: no sortOrder keeps the largest, in descending order; NONE keeps
  // the first rows; two caps apply one after the other.
  DataViewSpec capped = leaf_view();
  WireFilter cap;
  cap.limit = 3;
  capped.columns[1].filter_spec = cap;
  auto pnl_of = [](const DataResult& res) {
    std::vector<double> out;
    for (const auto& n : res.tree()->rows) out.push_back(std::get<double>(*res.tree()->cells(n).get("pnl")));
    return out;
  };
  // In row order the pnl values are 10, -4, 7, 1, 3 and 0, so a cap of three keeps 10, 7 and 3.
  EXPECT_EQ(pnl_of(evaluate(capped, sector_rows())), (std::vector<double>{10, 7, 3}));
  capped.columns[1].sort_order = SortOrder::None;
  EXPECT_EQ(pnl_of(evaluate(capped, sector_rows())), (std::vector<double>{10, -4, 7}));
  capped.columns[1].sort_order = SortOrder::Ascending;
  EXPECT_EQ(pnl_of(evaluate(capped, sector_rows())), (std::vector<double>{-4, 0, 1}));
  capped.columns.push_back(FieldSpec("sector"));
  capped.columns.back().filter_spec = cap;
  capped.columns.back().filter_spec->limit = 1;  // descending by sector among the three left
  // The ascending cap leaves "EQ-Energy" (-4), "Cash" (0) and "Tech-EQ" (1). The second cap takes
  // the greatest sector of these, "Tech-EQ", so the single value is 1. Run the other way round,
  // the two caps would give another row.
  EXPECT_EQ(pnl_of(evaluate(capped, sector_rows())), (std::vector<double>{1}));
  // A cap on a grouping is not a row cap.
  DataViewSpec grouped = leaf_view();
  grouped.column_groupings = {FieldSpec("ccy")};
  grouped.column_groupings[0].filter_spec = cap;
  // A column grouping turns the outcome into a pivot. All six rows are still there despite the
  // limit of 3, because that limit belongs to the grouping.
  EXPECT_EQ(std::get<PivotRows>(evaluate(grouped, sector_rows()).outcome).rows.size(), 6u);
}

TEST(MockEvaluate, TreeWithTotalsAndPruning) {
  DataViewSpec spec = leaf_view();
  FieldSpec month("date");
  month.format = "Monthly";
  spec.row_groupings = {month};
  spec.show_totals = true;
  DataResult r = evaluate(spec, sector_rows());
  EXPECT_EQ(tree_keys(r), (std::vector<std::string>{"2024-01", "2024-02", "2024-03", "2024-04"}));
  EXPECT_TRUE(r.tree()->rows[0].children.empty());  // leaves pruned under the deepest level
  // January adds up to 10 + 7 + 0 = 17. The grand total below is also 17, but from all six rows:
  // 10 - 4 + 7 + 1 + 3 + 0.
  EXPECT_EQ(r.tree()->cells(r.tree()->rows[0]).to_map().at("pnl"), FieldValue(17.0));
  ASSERT_TRUE(r.tree()->has_totals());
  EXPECT_EQ(r.tree()->totals_cells().to_map(), (ValueMap{{"pnl", 17.0}}));
  spec.include_leaves = true;
  // With leaves included, the three January rows hang under their month.
  EXPECT_EQ(evaluate(spec, sector_rows()).tree()->rows[0].children.size(), 3u);

  // No rows: empty tree, totals by kind.
  DataViewSpec kinds;
  kinds.show_totals = true;
  for (const char* k : {"SUM", "SUM_ABS", "COUNT", "CONCAT", "DISTINCT", "AVG", "MIN", "MAX"}) {
    kinds.columns.push_back(field(std::string("f") + k, k));
  }
  const DataResult empty = evaluate(kinds, {});
  EXPECT_TRUE(empty.tree()->rows.empty());
  ASSERT_TRUE(empty.tree()->has_totals());
  const ValueMap t = empty.tree()->totals_cells().to_map();
  // A sum over no rows is negative zero, the same result as for a column that holds only texts.
  EXPECT_TRUE(std::signbit(std::get<double>(t.at("fSUM"))) && std::signbit(std::get<double>(t.at("fSUM_ABS"))));
  EXPECT_EQ(t.at("fCOUNT"), FieldValue(0.0));
  EXPECT_EQ(t.at("fCONCAT"), FieldValue(std::string()));
  EXPECT_EQ(t.at("fDISTINCT"), FieldValue(std::string()));
  // Eight columns were asked for, but AVG, MIN and MAX have no value over no rows and leave no
  // cell.
  EXPECT_EQ(t.size(), 5u);
}

TEST(MockEvaluate, PivotKeysCellsAndTotals) {
  DataViewSpec spec;
  spec.row_groupings = {FieldSpec("ccy")};
  FieldSpec month("date");
  month.format = "Monthly";
  spec.column_groupings = {month};
  // Both placements use the id pnl with different aggregations, so a count can only come from the
  // plain cells and a sum only from the pivot cells.
  spec.columns = {field("pnl", "COUNT")};
  spec.pivot_columns = {field("pnl", "SUM")};
  spec.show_totals = true;
  spec.include_leaves = true;
  const DataResult r = evaluate(spec, sector_rows());
  const PivotRows& p = *r.pivot();
  EXPECT_EQ(p.column_keys, (std::vector<std::string>{"2024-01", "2024-02", "2024-03", "2024-04"}));
  ASSERT_EQ(keys(p.drafts(p.rows)), (std::vector<std::string>{"USD", "EUR", "GBP", ""}));
  EXPECT_EQ(p.cells(p.rows[0]).to_map(), (ValueMap{{"pnl", 2.0}}));
  // USD has rows in January (10) and March (1) only. Months without rows are left out of the fan
  // instead of being filled with blanks.
  EXPECT_EQ(p.fan(p.rows[0]).to_map(), (PivotFan{{"2024-01", {{"pnl", 10.0}}}, {"2024-03", {{"pnl", 1.0}}}}));
  EXPECT_EQ(p.fan(p.rows[2]).size(), 1u);
  // Leaves under the deepest groups get no pivot cells.
  ASSERT_EQ(p.rows[0].children.size(), 2u);
  EXPECT_TRUE(p.fan(p.rows[0].children[0]).empty());
  ASSERT_TRUE(p.total);
  EXPECT_EQ(p.total->key, "Total");
  EXPECT_EQ(p.cells(*p.total).to_map(), (ValueMap{{"pnl", 6.0}}));
  // The total has a fan of its own, summed per month over all row groups: 10 + 7 + 0 for January.
  EXPECT_EQ(p.fan(*p.total).to_map().at("2024-01"), (ValueMap{{"pnl", 17.0}}));

  spec.column_groupings[0].sort_order = SortOrder::Descending;
  EXPECT_EQ(evaluate(spec, sector_rows()).pivot()->column_keys,
            (std::vector<std::string>{"2024-04", "2024-03", "2024-02", "2024-01"}));
  spec.column_groupings = {FieldSpec("ccy"), month};
  // Without a sort order the keys come in order of first occurrence, and the first row is USD in
  // January. Byte order would have put " / 2024-01", from the row without a ccy, in front.
  EXPECT_EQ(evaluate(spec, sector_rows()).pivot()->column_keys.front(), "USD / 2024-01");

  // No rows: no keys, no rows, a total with an empty fan.
  const DataResult none = evaluate(spec, {});
  EXPECT_TRUE(none.pivot()->column_keys.empty() && none.pivot()->rows.empty());
  // The total is present even without rows, since show_totals is still set.
  EXPECT_TRUE(none.pivot()->fan(*none.pivot()->total).empty());
}

}  // namespace
