/*
 * Checks the way from the text of a reply to its rows, stage by stage: records and their errors,
 * the typing of cells, tree and pivot rows, failures and messages, and last the lookups on decoded
 * rows. Small replies are built as text and passed to decode_data_response; where the result must
 * not depend on the road, read_rows_direct and decode_records_response are run in turn. Rows are
 * read through the TreeRows or PivotRows they belong to, which gives a row's cells and fan. A
 * LogCapture has to exist before the decoding whose lines it is to see.
 */
#include "tavrin-dataview/rows.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <random>

#include "dataview/spec_change.hpp"
#include "json/json.hpp"
#include "log_capture.hpp"

namespace tavrin_dataview::wire {
namespace {

using dataview::CellMap;
using dataview::DocCell;

// A member without braces around it, so it can be placed inside the object of a larger document.
// decode_document refuses a reply that has no such spec.
const char* kSpec = R"("dataViewSpecDTO":{"name":"v","dataSpec":{"type":"T"}})";

// The extra text is placed inside the outer object right after the tree, so it must begin with a
// comma when it is not empty.
std::string tree_doc(std::string_view columns, std::string_view root, std::string_view extra = "") {
  return fmt::format(R"({{{},"tree":{{"columns":{},"root":{}}}{}}})", kSpec, columns, root, extra);
}

// ---- records ----------------------------------------------------------------

struct ReadCase {
  const char* text;
  const char* error;  // a prefix of the error, or nullptr when it reads
};

// A response may be an object or an array of its five members in order. In the array form the last
// two may be left out, so three elements read, two are too few, and a sixth counts as trailing
// characters. Unknown members are skipped, but a known one given twice is an error even if both
// are null. Null is refused for metadata and for errors.
TEST(DataResponseRecord, ReadsAndRefusesByTheRecordRules) {
  const ReadCase cases[] = {
      {"{}", nullptr},
      {"[null,null,null]", nullptr},
      {" {\"unknown\":{\"a\":[[1],{\"b\":[]}]}} \n", nullptr},
      {"[null,null]", "invalid length 2, expected struct DataServiceResponseDto with 5 elements"},
      {"{\"metadata\":null}", "invalid type: null, expected struct ResponseMetadataDto"},
      {"{\"errors\":null}", "invalid type: null, expected a sequence"},
      {"{\"dataViewSpecDTO\":null,\"dataViewSpecDTO\":null}", "duplicate field `dataViewSpecDTO`"},
      {"{} x", "trailing characters"},
      {"{\"tree\":{\"root\":{\"children\":[]}}}", "invalid type: sequence, expected a map of grouping value to node"},
      {"{\"tree\":{\"columns\":[{\"name\":\"x\"}]}}", "missing field `id`"},
      {"[null,null,null,[],{},1]", "trailing characters"},
      {"7", "invalid type: number, expected struct DataServiceResponseDto"},
  };
  for (const ReadCase& c : cases) {
    auto read = read_data_response(c.text);
    if (!c.error) {
      EXPECT_TRUE(read) << c.text << ": " << read.error().display();
      // A case that reads has no error, so the checks below must not run for it.
      continue;
    }
    ASSERT_FALSE(read) << c.text;
    // Only the start is compared, as the displayed error may go on after it.
    EXPECT_TRUE(read.error().display().starts_with(c.error)) << c.text << " -> " << read.error().display();
  }
}

TEST(DataResponseRecord, KeepsRepeatedChildrenAndValuesAsWritten) {
  auto read = read_data_response(
      R"({"tree":{"root":{"aggregates":[null,2.50,"s",true,[1,{"a":1}],{"z":1,"a":-0}],)"
      R"("children":{"b":{},"a":{},"b":{"leaves":[{"values":[1]}]}}}}})");
  ASSERT_TRUE(read) << read.error().display();
  const NodeDto& root = read->tree->root;
  // Children are a list of pairs and not a map: b, a, b keeps both the order and the repeat, and
  // the leaf belongs to the second b.
  ASSERT_EQ(root.children.size(), 3u);
  EXPECT_EQ(root.children[0].first, "b");
  EXPECT_EQ(root.children[1].first, "a");
  EXPECT_EQ(root.children[2].first, "b");
  EXPECT_EQ(root.children[2].second.leaves.size(), 1u);
  ASSERT_EQ(root.aggregates.size(), 6u);
  // The number keeps its written form, trailing zero included, because a STRING column shows that
  // text.
  EXPECT_EQ(root.aggregates[1].number_text(), "2.50");
  // The members keep their order, z before a, and the integer -0 is written as 0.
  EXPECT_EQ(json::to_text(root.aggregates[5]), R"({"z":1,"a":0})");
}

TEST(DataResponseRecord, NestingStopsAt127Levels) {
  // The outer object, tree, root and aggregates are four levels, so 123 brackets make exactly 127,
  // which still reads. One more bracket makes 128 and is refused.
  std::string deep = "{\"tree\":{\"root\":{\"aggregates\":[" + std::string(123, '[') + std::string(123, ']') + "]}}}";
  EXPECT_TRUE(read_data_response(deep));
  deep = "{\"tree\":{\"root\":{\"aggregates\":[" + std::string(124, '[') + std::string(124, ']') + "]}}}";
  auto read = read_data_response(deep);
  ASSERT_FALSE(read);
  EXPECT_TRUE(read.error().display().starts_with("recursion limit exceeded")) << read.error().display();
}

// ---- cells --------------------------------------------------------------------

std::vector<json::Value> values_of(std::string_view array) { return std::move(json::parse(array)->as_array()); }

// The column's type decides how a value is read. Without a type a number becomes a double and a
// string stays text, so "42" is text there. An Int column also reads a string as a number once the
// spaces around it are stripped, and keeps it as text when that fails, as with "+1" and "0x10". A
// String column keeps the written form of a number.
TEST(RowCells, TypingTable) {
  dataview::FieldSpec plain("p");
  dataview::FieldSpec text("t");
  text.return_type = dataview::ValueType::String;
  dataview::FieldSpec integer("i");
  integer.return_type = dataview::ValueType::Int;
  struct Case {
    const char* value;
    const dataview::FieldSpec* column;
    // No value here means that the row must have no cell for the column, which is not the same as
    // a cell with an empty text.
    std::optional<DocCell> cell;
  };
  const Case cases[] = {
      {"null", &plain, std::nullopt},
      {"true", &integer, DocCell(std::string("true"))},
      {"2.50", &plain, DocCell(2.5)},
      {"2.50", &text, DocCell(std::string("2.50"))},
      {"-0", &text, DocCell(std::string("0"))},
      {"1e400", &plain, std::nullopt},
      {"1e-400", &plain, DocCell(0.0)},
      {"\" 42 \"", &integer, DocCell(42.0)},
      {"\"abc\"", &integer, DocCell(std::string("abc"))},
      {"\"+1\"", &integer, DocCell(std::string("+1"))},
      {"\"0x10\"", &integer, DocCell(std::string("0x10"))},
      {"\"42\"", &plain, DocCell(std::string("42"))},
      {"[1, {\"b\": 2, \"a\": 1}]", &plain, DocCell(std::string(R"([1,{"b":2,"a":1}])"))},
  };
  for (const Case& c : cases) {
    const CellMap cells = row_cells(values_of(fmt::format("[{}]", c.value)), {*c.column});
    if (!c.cell) {
      EXPECT_TRUE(cells.empty()) << c.value;
      continue;
    }
    ASSERT_EQ(cells.size(), 1u) << c.value;
    EXPECT_EQ(cells.begin()->second, *c.cell) << c.value;
  }
  // Words for non-finite values read in any case in numeric columns.
  const CellMap inf = row_cells(values_of(R"(["-INFINITY","NaN"])"), {integer, dataview::FieldSpec("j")});
  EXPECT_TRUE(std::isinf(std::get<double>(inf.at("i"))));
  EXPECT_EQ(std::get<std::string>(inf.at("j")), "NaN");  // j has no return type: text
  // Extra values and columns give nothing; a repeated id keeps the later cell.
  const CellMap dup = row_cells(values_of("[1,2,3]"), {plain, plain});
  ASSERT_EQ(dup.size(), 1u);
  EXPECT_EQ(dup.at("p"), DocCell(2.0));
}

TEST(RowCells, NumberKeysHaveNoExponentAndFixedNonFiniteTexts) {
  EXPECT_EQ(number_key(3), "3");
  EXPECT_EQ(number_key(0.25), "0.25");
  EXPECT_EQ(number_key(1e21), "1000000000000000000000");
  EXPECT_EQ(number_key(INFINITY), "inf");
  EXPECT_EQ(number_key(-INFINITY), "-inf");
  EXPECT_EQ(number_key(NAN), "NaN");
}

// ---- trees ----------------------------------------------------------------------

TEST(TreeRows, GroupsThenLeavesWithKeysFromTheFirstColumn) {
  const std::string doc = tree_doc(
      R"([{"id":"desk"},{"id":"pnl","returnType":"DOUBLE"}])",
      R"({"aggregates":[null,"10"],"children":{"A":{"aggregates":["A",4],"leaves":[{"values":[2.50,1]},{"values":[null,3]}]},"A":{}},)"
      R"("leaves":[{"values":["Linf","inf"]}]})");
  const DataResult r = decode_data_response(doc, 9);
  ASSERT_TRUE(r.tree()) << r.failure()->errors.at(0);
  EXPECT_EQ(r.request, 9u);
  const dataview::TreeRows& t = *r.tree();
  ASSERT_TRUE(t.totals);
  EXPECT_EQ(t.totals_cells().to_map(), (CellMap{{"pnl", 10.0}}));
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0].key, "A");
  EXPECT_EQ(t.rows[1].key, "A");  // repeated grouping values stay two rows
  EXPECT_EQ(t.rows[2].key, "Linf");
  EXPECT_TRUE(std::isinf(std::get<double>(t.cells(t.rows[2]).to_map().at("pnl"))));
  ASSERT_EQ(t.rows[0].children.size(), 2u);
  EXPECT_EQ(t.rows[0].children[0].key, "2.5");
  EXPECT_EQ(t.rows[0].children[1].key, "");
  EXPECT_EQ(t.cells(t.rows[0]).to_map(), (CellMap{{"desk", std::string("A")}, {"pnl", 4.0}}));
}

TEST(TreeRows, RootWithOnlyNullAggregatesHasNoTotals) {
  const DataResult r = decode_data_response(tree_doc(R"([{"id":"a"}])", R"({"aggregates":[null]})"), 1);
  ASSERT_TRUE(r.tree());
  EXPECT_FALSE(r.tree()->totals);
  EXPECT_TRUE(r.tree()->rows.empty());
}

// Numbers read by their common shapes in one pass must be the doubles a full
// parse gives, bit for bit, on both roads.
TEST(TreeRows, NumbersAreTheDoublesAFullParseGives) {
  std::vector<std::string> texts = {"0", "-0.0", "7", "-12", "123.25", "0.1", "0.3", "2.5", "-0.000001",
                                    "9007199254740992", "9007199254740993", "1234567890123456789",
                                    "12345678901234567890", "0.0000000000000000000001", "1.00000000000000000000001",
                                    "4.35", "1e3", "-5E-3", "1.5e300", "0.1e-5", "123456789.123456789"};
  std::mt19937_64 rng(11);
  for (int i = 0; i < 3000; ++i) {
    std::string t = (rng() % 4 == 0 ? "-" : "") + std::to_string(rng() % (std::uint64_t{1} << (rng() % 60)));
    if (rng() % 3 != 0) t += "." + std::to_string(rng() % 100000000000ull);
    texts.push_back(std::move(t));
  }
  // Up to 19 digits in all, any number of them decimals: every quotient the
  // one-pass read rounds, at every size.
  for (int i = 0; i < 20000; ++i) {
    const int digits = 1 + static_cast<int>(rng() % 19);
    std::string d;
    for (int j = 0; j < digits; ++j) d += static_cast<char>('0' + rng() % 10);
    const int point = static_cast<int>(rng() % static_cast<std::uint64_t>(digits));
    std::string whole = d.substr(0, static_cast<std::size_t>(point));
    while (whole.size() > 1 && whole.front() == '0') whole.erase(0, 1);  // JSON has no leading zeros
    std::string t = (whole.empty() ? "0" : whole) + "." + d.substr(static_cast<std::size_t>(point));
    texts.push_back(std::move(t));
  }
  // Halfway cases: an odd last digit past what a double holds.
  for (const char* t : {"9007199254740.9935", "0.30000000000000004", "2.2250738585072014", "4503599627370496.5",
                        "4503599627370497.5", "1.7976931348623157", "0.1000000000000000055511151231257827"}) {
    texts.emplace_back(t);
  }
  std::string leaves;
  for (const std::string& t : texts) leaves += (leaves.empty() ? "" : ",") + std::string(R"({"values":[)") + t + "]}";
  const std::string doc = tree_doc(R"([{"id":"n"}])", R"({"leaves":[)" + leaves + "]}");
  for (const bool direct : {true, false}) {
    SCOPED_TRACE(direct ? "direct" : "records");
    const auto r = direct ? read_rows_direct(doc, 1) : std::optional<DataResult>(decode_records_response(doc, 1));
    ASSERT_TRUE(r && r->tree());
    const dataview::TreeRows& t = *r->tree();
    ASSERT_EQ(t.rows.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      double want = 0;
      std::from_chars(texts[i].data(), texts[i].data() + texts[i].size(), want);
      if (texts[i] == "-0") want = 0.0;  // as a document holds it: the integer minus zero is 0
      const auto got = t.cells(t.rows[i]).get("n");
      ASSERT_TRUE(got && std::holds_alternative<double>(*got)) << texts[i];
      EXPECT_EQ(std::bit_cast<std::uint64_t>(std::get<double>(*got)), std::bit_cast<std::uint64_t>(want)) << texts[i];
    }
  }
}

// Whatever order the columns come in, a row's cells are ordered by id, and of
// two columns with one id the later one's cell stands unless it has none.
// Both roads, as a reply that one road reads and the other would not must
// not change its rows.
TEST(TreeRows, CellsFollowTheIdsWhateverTheColumnOrder) {
  struct Case {
    const char* name;
    const char* columns;
    const char* values;
    CellMap cells;
  };
  const Case cases[] = {
      {"reversed", R"([{"id":"z"},{"id":"m"},{"id":"a"}])", "[1,2,3]", {{"a", 3.0}, {"m", 2.0}, {"z", 1.0}}},
      {"repeat with a value", R"([{"id":"z"},{"id":"a"},{"id":"m"},{"id":"a"}])", "[1,2,3,4]",
       {{"a", 4.0}, {"m", 3.0}, {"z", 1.0}}},
      {"repeat without a value", R"([{"id":"z"},{"id":"a"},{"id":"m"},{"id":"a"}])", "[1,2,3,null]",
       {{"a", 2.0}, {"m", 3.0}, {"z", 1.0}}},
      {"repeats in order", R"([{"id":"a"},{"id":"a"},{"id":"a"}])", "[1,null,3]", {{"a", 3.0}}},
      {"bytes, not letters", R"([{"id":"b"},{"id":"B"},{"id":"\u00e9"},{"id":""}])", "[1,2,3,4]",
       {{"", 4.0}, {"B", 2.0}, {"b", 1.0}, {"\xc3\xa9", 3.0}}},
      {"fewer values", R"([{"id":"z"},{"id":"y"},{"id":"x"}])", "[1,2]", {{"y", 2.0}, {"z", 1.0}}},
  };
  for (const Case& c : cases) {
    const std::string doc = tree_doc(c.columns, fmt::format(R"({{"aggregates":{0},"leaves":[{{"values":{0}}}]}})", c.values));
    for (const bool direct : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.name << (direct ? " direct" : " records"));
      const auto r = direct ? read_rows_direct(doc, 1) : std::optional<DataResult>(decode_records_response(doc, 1));
      ASSERT_TRUE(r && r->tree());
      ASSERT_TRUE(r->tree()->totals);
      EXPECT_EQ(r->tree()->totals_cells().to_map(), c.cells);
      ASSERT_EQ(r->tree()->rows.size(), 1u);
      EXPECT_EQ(r->tree()->cells(r->tree()->rows[0]).to_map(), c.cells);
    }
  }
}

// ---- pivots ---------------------------------------------------------------------

std::string pivot_doc(int values) {
  std::string aggs = "[\"g\",1";
  for (int i = 0; i < values; ++i) aggs += fmt::format(",{}", i);
  aggs += "]";
  return fmt::format(
      R"({{"pivot":{{"columns":[{{"id":"g"}},{{"id":"n"}}],"pivotColumns":[{{"id":"m1"}},{{"id":"m2"}},{{"id":"m3"}}],)"
      R"("columnTree":{{"children":{{"A":{{"children":{{"x":{{}},"y":{{}}}}}},"B":{{}}}}}},)"
      R"("rowTree":{{"children":{{"r":{{"aggregates":{},"leaves":[{{"values":[1]}}]}}}}}}}}}})",
      aggs);
}

TEST(PivotRows, ColumnPathsAndFullFan) {
  LogCapture log;
  const DataResult r = decode_data_response(pivot_doc(9), 2);
  ASSERT_TRUE(r.pivot());
  const dataview::PivotRows& p = *r.pivot();
  EXPECT_EQ(p.column_keys, (std::vector<std::string>{"A / x", "A / y", "B"}));
  EXPECT_FALSE(p.total);
  ASSERT_EQ(p.rows.size(), 1u);
  const auto row = p.draft(p.rows[0]);
  EXPECT_EQ(row.cells, (CellMap{{"g", std::string("g")}, {"n", 1.0}}));
  ASSERT_EQ(row.fan.size(), 3u);
  EXPECT_EQ(row.fan.at("A / y"), (CellMap{{"m1", 3.0}, {"m2", 4.0}, {"m3", 5.0}}));
  EXPECT_TRUE(row.children.empty());  // leaves of pivot nodes are not rows
  for (const auto& line : log.lines()) EXPECT_EQ(line.message.find("pivot fan"), std::string::npos);
}

TEST(PivotRows, ShortFanWarnsAndFillsWhatItCan) {
  LogCapture log;
  const DataResult r = decode_data_response(pivot_doc(7), 2);
  ASSERT_TRUE(r.pivot());
  const auto fan = r.pivot()->fan(r.pivot()->rows.at(0)).to_map();
  EXPECT_EQ(fan.at("B"), (CellMap{{"m1", 6.0}}));
  int warns = 0;
  for (const auto& line : log.lines()) {
    if (line.message == "[tavrin-dataview] pivot fan of 7 cells for 3 keys x 3 measures on 'r'") {
      EXPECT_EQ(line.level, base::log::Level::Warn);
      EXPECT_EQ(line.target, "tavrin_dataview::wire");
      ++warns;
    }
  }
  EXPECT_EQ(warns, 1);
}

// The fan is ordered by key and the measures by id, whatever their order in
// the reply; a key given twice keeps the later one's values unless it has none.
TEST(PivotRows, FanFollowsKeysAndIdsWhateverTheirOrder) {
  const std::string doc =
      R"({"pivot":{"columns":[{"id":"n"}],"pivotColumns":[{"id":"mz"},{"id":"ma"}],)"
      R"("columnTree":{"children":{"k3":{},"k1":{},"k2":{},"k1":{},"k3":{}}},)"
      R"("rowTree":{"children":{"r":{"aggregates":[0, 1,2, 3,4, 5,6, 7,8, null,null]}}}}})";
  for (const bool direct : {true, false}) {
    SCOPED_TRACE(direct ? "direct" : "records");
    const auto r = direct ? read_rows_direct(doc, 1) : std::optional<DataResult>(decode_records_response(doc, 1));
    ASSERT_TRUE(r && r->pivot());
    const auto fan = r->pivot()->fan(r->pivot()->rows.at(0)).to_map();
    EXPECT_EQ(fan, (dataview::PivotFan{{"k1", {{"ma", 8.0}, {"mz", 7.0}}},
                                       {"k2", {{"ma", 6.0}, {"mz", 5.0}}},
                                       {"k3", {{"ma", 2.0}, {"mz", 1.0}}}}));
  }
}

TEST(PivotRows, TotalRowFromTheRootAndPivotWinsOverTree) {
  const std::string doc = R"({"tree":{},"pivot":{"columns":[{"id":"n"}],"rowTree":{"aggregates":[5]}}})";
  const DataResult r = decode_data_response(doc, 3);
  ASSERT_TRUE(r.pivot());
  ASSERT_TRUE(r.pivot()->total);
  EXPECT_EQ(r.pivot()->total->key, "Total");
  EXPECT_EQ(r.pivot()->cells(*r.pivot()->total).to_map(), (CellMap{{"n", 5.0}}));
}

// ---- outcomes -------------------------------------------------------------------

TEST(DecodeDataResponse, FailuresAndMessages) {
  LogCapture log;
  struct Case {
    const char* text;
    std::vector<std::string> errors;
    std::vector<std::string> messages;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {R"({"errors":["e1"],"tree":{},"metadata":{"errorMessages":["m"],"warningMessages":["w"],"infoMessages":["i\n1"]}})",
       {"e1"}, {"m"}, {"w"}},
      {R"({"tree":{},"metadata":{"errorMessages":["m"]}})", {}, {"m"}, {}},
      {R"({"metadata":{"warningMessages":["w"]}})", {std::string(kNeitherDataNorErrors)}, {}, {"w"}},
  };
  for (const Case& c : cases) {
    const DataResult r = decode_data_response(c.text, 4);
    ASSERT_TRUE(r.failure()) << c.text;
    EXPECT_EQ(r.failure()->errors, c.errors) << c.text;
    EXPECT_EQ(r.failure()->error_messages, c.messages) << c.text;
    EXPECT_EQ(r.warnings, c.warnings) << c.text;
    EXPECT_EQ(r.request, 4u);
  }
  // The info line of a failing reply is logged, its line feed escaped.
  bool seen = false;
  for (const auto& line : log.lines()) seen |= line.message == "[tavrin-dataview] server info: i\\n1";
  EXPECT_TRUE(seen);

  const DataResult bad = decode_data_response("{", 5);
  ASSERT_TRUE(bad.failure());
  ASSERT_EQ(bad.failure()->errors.size(), 1u);
  EXPECT_TRUE(bad.failure()->errors[0].starts_with("unreadable data response: EOF")) << bad.failure()->errors[0];
  EXPECT_TRUE(bad.warnings.empty());
}

TEST(DecodeDocument, NeedsASpecNoErrorsAndRows) {
  LogCapture log;
  EXPECT_FALSE(decode_document("{\"tree\":{}}"));
  EXPECT_FALSE(decode_document(fmt::format(R"({{{},"tree":{{}},"errors":["x"],"metadata":{{"infoMessages":["no"]}}}})", kSpec)));
  EXPECT_FALSE(decode_document(fmt::format(R"({{{},"metadata":{{"errorMessages":["x"]}},"tree":{{}}}})", kSpec)));
  EXPECT_FALSE(decode_document(fmt::format(R"({{{}}})", kSpec)));
  EXPECT_FALSE(decode_document("nope"));
  for (const auto& line : log.lines()) EXPECT_EQ(line.message.find("document info: no"), std::string::npos);

  auto doc = decode_document(
      tree_doc(R"([{"id":"a"}])", R"({"leaves":[{"values":["x"]}]})", R"(,"metadata":{"warningMessages":["w"],"infoMessages":["hi"]})"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->spec.name, "v");
  EXPECT_EQ(doc->warnings, std::vector<std::string>{"w"});
  ASSERT_TRUE(std::holds_alternative<dataview::TreeRows>(doc->rows));
  EXPECT_EQ(std::get<dataview::TreeRows>(doc->rows).rows.at(0).key, "x");
  bool seen = false;
  for (const auto& line : log.lines()) seen |= line.message == "[tavrin-dataview] document info: hi";
  EXPECT_TRUE(seen);
}

TEST(FieldValuesOfADecodedTree, GroupingKeysAndCellsSortedWithoutRepeats) {
  dataview::DataViewSpec spec;
  spec.row_groupings = {dataview::FieldSpec("desk"), dataview::FieldSpec("book")};
  const DataResult r = decode_data_response(
      tree_doc(R"([{"id":"book"},{"id":"n"}])",
               R"({"children":{"D1":{"children":{"b2":{"leaves":[{"values":["b9",2.5]}]},"b1":{}}},"D0":{"aggregates":[null,3]}}})"),
      1);
  ASSERT_TRUE(r.tree());
  EXPECT_EQ(dataview::FieldValues::from_tree(spec, *r.tree(), "desk").values, (std::vector<std::string>{"D0", "D1"}));
  // Keys at depth 1 plus the leaf's own book cell.
  EXPECT_EQ(dataview::FieldValues::from_tree(spec, *r.tree(), "book").values, (std::vector<std::string>{"b1", "b2", "b9"}));
  EXPECT_EQ(dataview::FieldValues::from_tree(spec, *r.tree(), "n").values, (std::vector<std::string>{"2.5", "3"}));
  EXPECT_TRUE(dataview::FieldValues::from_tree(spec, *r.tree(), "none").values.empty());
}

// ---- ranking --------------------------------------------------------------------

TEST(RankedKeys, LargestFirstStableWithUnreadableAndNaNAsZero) {
  auto row = [](std::string key, std::optional<DocCell> cell) {
    dataview::RowDraft r;
    r.key = std::move(key);
    if (cell) r.cells.emplace("n", *cell);
    return r;
  };
  dataview::TreeRows t = dataview::TreeRows::from(
      {row("a", DocCell(3.0)), row("b", DocCell(7.0)), row("c", DocCell(std::string("7"))), row("d", std::nullopt)});
  EXPECT_EQ(ranked_keys(t, "n"), (std::vector<std::string>{"b", "c", "a", "d"}));

  t = dataview::TreeRows::from({row("nan", DocCell(NAN)), row("neg", DocCell(-1.0)), row("txt", DocCell(std::string("nan"))),
                                row("word", DocCell(std::string("x"))), row("one", DocCell(std::string(" 1")))});
  // NaN cells and NaN texts rank as 0, like unreadable text (" 1" is not stripped).
  EXPECT_EQ(ranked_keys(t, "n"), (std::vector<std::string>{"nan", "txt", "word", "one", "neg"}));
  EXPECT_TRUE(ranked_keys(dataview::TreeRows{}, "n").empty());
}

}  // namespace
}  // namespace tavrin_dataview::wire
