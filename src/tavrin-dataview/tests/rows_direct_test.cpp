// The direct road (reply -> rows in one pass) against the record road (reply
// -> records -> rows), which stays the reference: every reply must give the
// same result and log the same lines either way, and the replies the direct
// road reads must not silently fall back to the record road.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "log_capture.hpp"
#include "tavrin-dataview/rows.hpp"

namespace tavrin_dataview::wire {
namespace {

// ---- a result as text ---------------------------------------------------------
// Numbers by their bits, so NaN, -0 and the last digit all count.

void put_cells(std::string& out, const dataview::CellMap& cells) {
  // Cells are written in the order of the map, so equal maps give equal text and the whole result
  // can be compared as one string.
  out += '{';
  for (const auto& [id, cell] : cells) {
    if (const double* d = std::get_if<double>(&cell)) {
      // The # keeps a number apart from a text cell, which is written in quotes: the number 1
      // becomes #3ff0000000000000, while the text "1" stays "1" with its quotes.
      out += fmt::format("{:?}=#{:016x},", id, std::bit_cast<std::uint64_t>(*d));
    } else {
      out += fmt::format("{:?}={:?},", id, std::get<std::string>(cell));
    }
  }
  out += '}';
}

// Writes each column key in quotes, followed by its cells. A key whose cells are empty still shows
// as {}, so it differs from a key that is not there.
void put_fan(std::string& out, const dataview::PivotFan& fan) {
  for (const auto& [key, cells] : fan) {
    out += fmt::format(" fan {:?}:", key);
    put_cells(out, cells);
  }
}

// Writes a row and then, by calling itself, its children. It is a template because the drafts of
// tree rows and of pivot rows both pass through it; it needs only key, cells, fan and children.
template <class Node>
void put_node(std::string& out, const Node& node, int depth) {
  // Pads an empty string to the width of depth, so a row at depth 2 is indented by two spaces. The
  // same key under another parent level therefore gives different text.
  out += fmt::format("\n{:{}}{:?} ", "", depth, node.key);
  put_cells(out, node.cells);
  put_fan(out, node.fan);
  for (const auto& child : node.children) put_node(out, child, depth + 1);
}

// Turns all that the tests compare into one string: the request id, the warnings, and then the
// tree, the pivot or the failure. A member added to DataResult has to be written here too, or a
// difference in it between the two roads goes unnoticed.
std::string describe(const DataResult& r) {
  std::string out = fmt::format("request {} warnings {}\n", r.request, r.warnings);
  if (const auto* t = r.tree()) {
    out += "tree totals ";
    // Absent totals write nothing and totals without cells write {}, so the two cases stay
    // distinct.
    if (t->totals) put_cells(out, t->totals_cells().to_map());
    for (const auto& row : t->drafts(t->rows)) put_node(out, row, 1);
  } else if (const auto* p = r.pivot()) {
    out += fmt::format("pivot keys {}", p->column_keys);
    if (p->total) put_node(out, p->draft(*p->total), 0);
    for (const auto& row : p->drafts(p->rows)) put_node(out, row, 1);
  } else {
    out += fmt::format("failed {} {}", r.failure()->errors, r.failure()->error_messages);
  }
  return out;
}

// Includes the level and the target, so the same message logged at another level counts as a
// difference.
std::string logged(const LogCapture& log) {
  std::string out;
  for (const auto& line : log.lines()) out += fmt::format("{} {} {}\n", static_cast<int>(line.level), line.target, line.message);
  return out;
}

// The result and the log of each road for one reply, as text. took_direct_road tells whether
// read_rows_direct gave a result of its own, which the equal texts alone could not show.
struct Both {
  std::string direct;
  std::string records;
  std::string direct_log;
  std::string records_log;
  bool took_direct_road = false;
};

// Decodes one text three times: a probe of the direct road, the public entry point, and the record
// road. The request id is 11 each time because describe writes it.
Both decode_both_ways(std::string_view text) {
  Both b;
  {
    // Each run has its own capture in its own scope, so lines from one run cannot be counted in
    // another. The lines of this probe are not compared.
    LogCapture log;
    b.took_direct_road = read_rows_direct(text, 11).has_value();
  }
  {
    LogCapture log;
    b.direct = describe(decode_data_response(text, 11));
    b.direct_log = logged(log);
  }
  {
    LogCapture log;
    b.records = describe(decode_records_response(text, 11));
    b.records_log = logged(log);
  }
  return b;
}

// Compares result and log separately and prints the reply on a mismatch, as the two descriptions
// do not contain the input.
void expect_same(std::string_view text, const Both& b) {
  EXPECT_EQ(b.direct, b.records) << text;
  EXPECT_EQ(b.direct_log, b.records_log) << text;
}

// Four columns that between them need each kind of typing: desk is first and gives leaves their
// keys, pnl reads numeric text as numbers, note keeps numbers as text, and n has no type.
const char* kColumns = R"([{"id":"desk"},{"id":"pnl","returnType":"DOUBLE"},{"id":"note","returnType":"STRING"},{"id":"n"}])";

// Puts the columns before the root on purpose: a reply with the root first is left to the record
// road, as one of the cases below shows.
std::string tree(std::string_view root) { return fmt::format(R"({{"tree":{{"columns":{},"root":{}}}}})", kColumns, root); }

// A medium reply touching every rule: groups and leaves out of order,
// repeats, escapes, typed columns, nested values, messages and a spec.
const std::string& rich_tree() {
  // Built once and kept, because the damage test reads it many times. Literal braces are doubled
  // since the text is a format string, in which single braces mark the place of the columns.
  static const std::string text = fmt::format(
      R"({{"dataViewSpecDTO":{{"name":"v","dataSpec":{{"type":"T"}}}},"tree":{{"columns":{},"root":{{)"
      R"("leaves":[{{"values":["L\u00e9",1e400,-0,[1,{{"b":2,"b":3}}]]}}],)"
      R"("children":{{"A\ud83d\ude00":{{"aggregates":["A"," 42 ",2.50,true],"leaves":[{{"values":[2.50,"inf",7,null]}},)"
      R"({{"values":[null,"nan",1e-400,"x"],"other":{{"deep":[[[]]]}}}}]}},"A\ud83d\ude00":{{}},)"
      R"("B\n":{{"children":{{"C":{{"leaves":[{{"values":[false,"-INFINITY","t\"q\\",{{}}]}}]}}}}}}}},)"
      R"("aggregates":[null,"10",123456789012345678901234567890,"s"]}}}},)"
      R"("metadata":{{"infoMessages":["i\n1"],"warningMessages":["w"]}},"unknown":[{{"z":[1,2]}}]}})",
      kColumns);
  return text;
}

const std::string& rich_pivot() {
  // Group A is given twice in the column tree, so the paths are A / x, A / y, B and A / x again:
  // four keys by two measures, eight cells for a full fan. None of the rows has exactly eight, so
  // each of them warns. Row r1 has its children written before its aggregates.
  static const std::string text =
      R"({"pivot":{"columns":[{"id":"g"},{"id":"n","returnType":"INT"}],)"
      R"("pivotColumns":[{"id":"m1"},{"id":"m2","returnType":"STRING"}],)"
      R"("columnTree":{"children":{"A":{"children":{"x":{},"y":{}}},"B":{},"A":{"children":{"x":{}}}}},)"
      R"("rowTree":{"aggregates":[null,"5",1,2,3,4,5,6,7],"children":{)"
      R"("r1":{"children":{"r11":{"aggregates":["a",1,2]}},"aggregates":["r1"," 2 ",1,2,3]},)"
      R"("r2":{"leaves":[{"values":[1]}],"aggregates":["r2",2,null,null,"u\u0041",-0,1e999,3,4,5,6,7,8]}}}},)"
      R"("metadata":{"infoMessages":["pivot info"]}})";
  return text;
}

// ---- the table ------------------------------------------------------------------

struct Case {
  // One reply with the road it must take. The results must agree on either road; the flag only
  // tells which one reads it.
  const char* name;
  std::string text;
  bool direct;  // the direct road must read it (else it leaves it to the records)
};

std::vector<Case> cases() {
  // The object, tree, root and aggregates around the value make four levels. With 118 brackets the
  // reply reaches 122, below the limit of 127; with 125 it reaches 129 and is over it.
  std::string nested_values = tree(R"({"aggregates":[1,2,3,4,)" + std::string(118, '[') + std::string(118, ']') + "]}");
  std::string too_deep_values = tree(R"({"aggregates":[1,2,3,4,)" + std::string(125, '[') + std::string(125, ']') + "]}");
  std::string deep_groups = "{}";
  // Each group adds two levels, its own object and its children object. With the two outer objects
  // and the innermost empty one, 60 groups make 2 + 120 + 1 = 123 levels, and the 64 groups below
  // make 131, past the limit of 127.
  for (int i = 0; i < 60; ++i) deep_groups = fmt::format(R"({{"aggregates":["g{}"],"children":{{"k":{}}}}})", i, deep_groups);
  std::string too_deep_groups = "{}";
  for (int i = 0; i < 64; ++i) too_deep_groups = fmt::format(R"({{"children":{{"k":{}}}}})", too_deep_groups);
  // The cases marked false are those the direct road must hand over: members in an order it cannot
  // use in one pass, repeated known members, null where a list or an object belongs, the array
  // form, too deep nesting, and malformed text. Some of them still decode to rows through the
  // records and others end in a failure, but the entry point must agree with the record road in
  // both situations.
  return {
      {"rich tree", rich_tree(), true},
      {"rich pivot", rich_pivot(), true},
      {"rows test tree",
       R"({"tree":{"columns":[{"id":"desk"},{"id":"pnl","returnType":"DOUBLE"}],"root":{"aggregates":[null,"10"],)"
       R"("children":{"A":{"aggregates":["A",4],"leaves":[{"values":[2.50,1]},{"values":[null,3]}]},"A":{}},)"
       R"("leaves":[{"values":["Linf","inf"]}]}}})",
       true},
      {"only null aggregates", tree(R"({"aggregates":[null]})"), true},
      {"pivot wins over tree", R"({"tree":{},"pivot":{"columns":[{"id":"n"}],"rowTree":{"aggregates":[5]}}})", true},
      {"pivot without measures", R"({"pivot":{"columns":[{"id":"n"}],"rowTree":{"aggregates":[5,6,7]}}})", true},
      {"pivot fan beyond its keys",
       R"({"pivot":{"pivotColumns":[{"id":"m"}],"columnTree":{"children":{"k":{}}},"rowTree":{"aggregates":[1,2,[[3]]]}}})", true},
      {"errors with data", R"({"errors":["e1"],"tree":{},"metadata":{"errorMessages":["m"],"warningMessages":["w"],"infoMessages":["i"]}})",
       true},
      {"errors with a pivot that warns", R"({"errors":["e"],"pivot":{"pivotColumns":[{"id":"m"}],"rowTree":{"aggregates":[1,2]}}})",
       true},
      {"error messages only", R"({"tree":{},"metadata":{"errorMessages":["m"]}})", true},
      {"neither data nor errors", R"({"metadata":{"warningMessages":["w"]}})", true},
      {"null tree and pivot", R"({"tree":null,"pivot":null})", true},
      {"empty object", "{}", true},
      {"no columns", R"({"tree":{"root":{"leaves":[{"values":[1,"x"]}],"aggregates":[2]}}})", true},
      {"fewer values than columns", tree(R"({"leaves":[{"values":["k"]},{"values":[]}]})"), true},
      {"repeated column ids", R"({"tree":{"columns":[{"id":"a"},{"id":"a"}],"root":{"leaves":[{"values":[1,null]},{"values":[1,2]}]}}})",
       true},
      {"unknown members", R"({"x":[1,{"y":2}],"tree":{"zz":1,"columns":[],"root":{"zz":{"q":[]},"leaves":[{"values":[1],"v":0}]}}})",
       true},
      {"nested values at the limit", nested_values, true},
      {"nested values past the limit", too_deep_values, false},
      {"deep groups", tree(deep_groups), true},
      {"groups past the limit", tree(too_deep_groups), false},
      {"numbers beyond double range",
       tree(R"({"leaves":[{"values":["k",1e400,1e400,-1e400]},{"values":["k",-1e-400,-1e-400,1E-999]},)"
            R"({"values":[1e308,"1e400","-0","0.1e1"]}]})"),
       true},
      {"lone surrogates", tree(R"({"children":{"\ud800":{"leaves":[{"values":["\udc00x"]}]}}})"), false},
      {"bad escape", tree(R"({"leaves":[{"values":["\q"]}]})"), false},
      {"white space everywhere", " \n{ \"tree\" : { \"columns\" : [ { \"id\" : \"a\" } ] , \"root\" : { \"leaves\" : [ { \"values\" : [ 1 ] } ] } } } \r\n", true},
      {"root before its columns", R"({"tree":{"root":{"leaves":[{"values":[1]}]},"columns":[{"id":"a"}]}})", false},
      {"row tree before its column tree",
       R"({"pivot":{"rowTree":{"aggregates":[1,2]},"pivotColumns":[{"id":"m"}],"columnTree":{"children":{"k":{}}}}})", false},
      {"duplicate aggregates", tree(R"({"aggregates":[1],"aggregates":[2]})"), false},
      {"duplicate tree", R"({"tree":{},"tree":{}})", false},
      {"duplicate values", tree(R"({"leaves":[{"values":[1],"values":[2]}]})"), false},
      {"null aggregates", tree(R"({"aggregates":null})"), false},
      {"null metadata", R"({"tree":{},"metadata":null})", false},
      {"array form", R"([null,{"columns":[{"id":"a"}],"root":{"aggregates":[1]}},null])", false},
      {"array form leaf", tree(R"({"leaves":[[["x"]]]})"), false},
      {"bad column", R"({"tree":{"columns":[{"name":"x"}]}})", false},
      {"bad spec", R"({"dataViewSpecDTO":7,"tree":{}})", false},
      {"trailing characters", "{} x", false},
      {"truncated", "{", false},
      {"empty text", "", false},
      {"a number", "7", false},
  };
}

// Checks agreement first and then the road. The second check works both ways: it fails when a
// reply that should be read directly falls back, and when one that should be handed over is not.
TEST(DirectRoad, EveryCaseMatchesTheRecordRoad) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const Both b = decode_both_ways(c.text);
    expect_same(c.text, b);
    EXPECT_EQ(b.took_direct_road, c.direct);
  }
}

// The cases' rows themselves, so a fault both roads share still shows.
TEST(DirectRoad, RichTreeRows) {
  const DataResult r = decode_data_response(rich_tree(), 1);
  ASSERT_TRUE(r.tree()) << describe(r);
  const auto rows = r.tree()->drafts(r.tree()->rows);
  // Three groups and the root's own leaf. The group that is written twice stays two rows, even
  // though the second one is empty.
  ASSERT_EQ(rows.size(), 4u);
  // The escaped surrogate pair is joined into one character of four UTF-8 bytes.
  EXPECT_EQ(rows[0].key, "A\xF0\x9F\x98\x80");
  EXPECT_EQ(rows[1].key, "A\xF0\x9F\x98\x80");
  EXPECT_EQ(rows[2].key, "B\n");
  EXPECT_EQ(rows[3].key, "L\xC3\xA9");  // the root's leaf after its groups
  // Nested values become compact JSON text, and of the repeated member b only the later value 3 is
  // left.
  EXPECT_EQ(rows[3].cells.at("n"), dataview::DocCell(std::string(R"([1,{"b":3}])")));
  EXPECT_FALSE(rows[3].cells.contains("pnl"));  // beyond the double range: no cell
  EXPECT_EQ(rows[3].cells.at("note"), dataview::DocCell(std::string("0")));
  // The aggregate is the text " 42 "; in a DOUBLE column the spaces are stripped and the number is
  // read.
  EXPECT_EQ(rows[0].cells.at("pnl"), dataview::DocCell(42.0));
  // A leaf's key comes from its first value, and the number 2.50 becomes the key "2.5".
  EXPECT_EQ(rows[0].children.at(0).key, "2.5");
  // A STRING column keeps a number as it was written, so the tiny value is not turned into 0 as it
  // would be in a numeric column.
  EXPECT_EQ(rows[0].children.at(1).cells.at("note"), dataview::DocCell(std::string("1e-400")));
  EXPECT_EQ(rows[2].children.at(0).children.at(0).cells.at("note"), dataview::DocCell(std::string("t\"q\\")));
  EXPECT_EQ(r.warnings, std::vector<std::string>{"w"});
}

TEST(DirectRoad, PivotWarningsComeInRowOrderWhereverTheValuesStand) {
  LogCapture log;
  const DataResult r = decode_data_response(rich_pivot(), 1);
  ASSERT_TRUE(r.pivot()) << describe(r);
  // The column tree is walked depth first and a repeated path is kept, since each path, repeated
  // or not, takes its own two places in a row's values.
  EXPECT_EQ(r.pivot()->column_keys, (std::vector<std::string>{"A / x", "A / y", "B", "A / x"}));
  // r1's values follow its child's in the text; its warning still comes first.
  EXPECT_EQ(log.matching("pivot fan"),
            (std::vector<std::string>{"[tavrin-dataview] pivot fan of 7 cells for 4 keys x 2 measures on ''",
                                      "[tavrin-dataview] pivot fan of 3 cells for 4 keys x 2 measures on 'r1'",
                                      "[tavrin-dataview] pivot fan of 1 cells for 4 keys x 2 measures on 'r11'",
                                      "[tavrin-dataview] pivot fan of 11 cells for 4 keys x 2 measures on 'r2'"}));
  // After its two plain cells r2 holds null, null for A / x, "uA", -0 for A / y, 1e999, 3 for B
  // and 4, 5 for the second A / x. The values 6, 7 and 8 are beyond the four keys and give no
  // cells.
  const auto r2 = r.pivot()->draft(r.pivot()->rows.at(1));
  // The later "A / x" replaces the first one's cells.
  EXPECT_EQ(r2.fan.at("A / x"), (dataview::CellMap{{"m1", 4.0}, {"m2", std::string("5")}}));
  EXPECT_EQ(r2.fan.at("A / y"), (dataview::CellMap{{"m1", std::string("uA")}, {"m2", std::string("0")}}));
  EXPECT_EQ(r2.fan.at("B"), (dataview::CellMap{{"m2", std::string("3")}}));  // 1e999 has no cell
}

// Every prefix of a reply, and every byte of it replaced by a few bytes that
// change its structure: the record road's result each time.
TEST(DirectRoad, CutAndDamagedRepliesMatchTheRecordRoad) {
  for (const std::string* text : {&rich_tree(), &rich_pivot()}) {
    // Starts with the empty text and stops one byte short of the whole reply.
    for (std::size_t n = 0; n < text->size(); ++n) {
      const std::string cut = text->substr(0, n);
      const Both b = decode_both_ways(cut);
      ASSERT_EQ(b.direct, b.records) << cut;
      ASSERT_EQ(b.direct_log, b.records_log) << cut;
    }
    for (std::size_t i = 0; i < text->size(); ++i) {
      // These characters open, close or separate values, or begin a literal or an escape, so the
      // damage falls on strings, numbers and structure alike. Now and then the new byte equals the
      // old one and the reply stays whole, which does no harm because only agreement is checked.
      for (char c : {'"', '}', ']', ',', '[', '1', 'n', '\\', ' '}) {
        std::string damaged = *text;
        damaged[i] = c;
        const Both b = decode_both_ways(damaged);
        // ASSERT ends the test at the first mismatch, so one fault does not print a whole reply
        // for each of the many texts that it affects.
        ASSERT_EQ(b.direct, b.records) << damaged;
        ASSERT_EQ(b.direct_log, b.records_log) << damaged;
      }
    }
  }
}

}  // namespace
}  // namespace tavrin_dataview::wire
