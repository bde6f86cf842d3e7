// A tab's per-user state (DataViewViewState with two TableStates, JSON text)
// and a feed tab's presentation (Presentation with SortKeys, documents).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "dataview/dataview.hpp"
#include "json/json.hpp"

namespace {

using namespace dataview;

// Reads the text as a DataViewViewState and writes it straight back, so one string comparison
// covers both directions. A refused text gives "error: " plus the message, which lets good and bad
// inputs share one table of cases.
std::string state_round(std::string_view text) {
  auto s = DataViewViewState::read_json(text);
  if (!s) return "error: " + s.error().display();
  // The writer takes a caller-supplied string as its target, so out starts empty and holds nothing
  // but the state.
  std::string out;
  s->write_json(out);
  return out;
}

// One row of a table-driven test. The view state tests and the presentation tests both use it,
// each with its own round-trip function.
struct Case {
  std::string in;
  std::string out;  // written text, or "error: …"
};

// Runs each row through state_round. EXPECT_EQ does not stop the loop, so one run reports every
// row that differs.
void expect_states(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Names the input in a failure message, since every row fails at the same source line.
    SCOPED_TRACE(c.in);
    EXPECT_EQ(state_round(c.in), c.out);
  }
}

// Known members come out in a fixed order whatever order they were read in, and unknown ones
// follow sorted by byte value, so "Mode" lands before "alpha". A nested value under an unknown
// name keeps its own order, as {"b":1,"a":2} shows.
TEST(ViewStateJson, MembersInOrderAndExtrasByName) {
  // "tree" and "pivot" are written even when empty, while a null optional member and an empty
  // "view" vanish. An enum may be spelled "split" or {"split":null}, and is written back as the
  // plain string. Floats gain a fraction, so 132 becomes 132.0, but pinnedColumns stays an integer
  // up to 18446744073709551615, which is 2^64 - 1. A repeated unknown name keeps its last value.
  expect_states({
      {"{}", R"({"tree":{},"pivot":{}})"},
      {R"({"pivot":{},"mode":"split","tree":{},"splitFraction":0.25})",
       R"({"tree":{},"pivot":{},"mode":"split","splitFraction":0.25})"},
      {R"({"mode":null})", R"({"tree":{},"pivot":{}})"},
      {R"({"mode":{"split":null}})", R"({"tree":{},"pivot":{},"mode":"split"})"},
      {R"({"zebra":false,"fitTreeColumn":true,"colLines":null,"rowLines":true})",
       R"({"tree":{},"pivot":{},"zebra":false,"rowLines":true,"fitTreeColumn":true})"},
      {R"({"splitFraction":1,"messagesPx":132,"scale":1e-7})",
       R"({"tree":{},"pivot":{},"splitFraction":1.0,"messagesPx":132.0,"scale":1e-7})"},
      {R"({"scale":null,"splitFraction":0.1})", R"({"tree":{},"pivot":{},"splitFraction":0.1})"},
      {R"({"pinnedColumns":3})", R"({"tree":{},"pivot":{},"pinnedColumns":3})"},
      {R"({"pinnedColumns":18446744073709551615})", R"({"tree":{},"pivot":{},"pinnedColumns":18446744073709551615})"},
      {R"({"view":""})", R"({"tree":{},"pivot":{}})"},
      {R"({"view":"v"})", R"({"view":"v","tree":{},"pivot":{}})"},
      {R"({"zoom":1.5,"zeta":[1],"alpha":{"b":1,"a":2},"Mode":"x"})",
       R"({"tree":{},"pivot":{},"Mode":"x","alpha":{"b":1,"a":2},"zeta":[1],"zoom":1.5})"},
      {R"({"x":1,"x":2})", R"({"tree":{},"pivot":{},"x":2})"},
      {"  {} \n", R"({"tree":{},"pivot":{}})"},
  });
  // The round trip compares text only, so these checks look at the parsed members themselves.
  auto s = DataViewViewState::read_json(R"({"zebra":false,"mode":"chart"})");
  ASSERT_TRUE(s);
  // An explicit false must stay distinct from an absent member: false is written back, absent is
  // not.
  EXPECT_EQ(s->zebra, false);
  EXPECT_EQ(s->mode, ViewMode::Chart);
  EXPECT_FALSE(s->is_default());
  EXPECT_TRUE(DataViewViewState::read_json("{}")->is_default());
  // An unknown member counts as content even when its value is null, so such a state is not
  // default.
  EXPECT_FALSE(DataViewViewState::read_json(R"({"q":null})")->is_default());
}

// The messages are compared in full, including the column. For a scalar the column is that of its
// last character: in {"mode":"grid"} the closing quote is character 14. For a refused array it is
// the character before the bracket, hence column 0 for a bare "[]".
TEST(ViewStateJson, Errors) {
  const std::string modes = ", expected one of `table`, `split`, `chart`";
  // A repeated known member is refused as soon as its second name is read, even if the first value
  // was null: in {"mode":null,"mode":"chart"} column 19 is the closing quote of the second name.
  // Repeated unknown names are accepted instead. 1e400 is already too large for a double, so it
  // fails as a number before the float check.
  expect_states({
      {R"({"mode":"Split"})", "error: unknown variant `Split`" + modes + " at line 1 column 15"},
      {R"({"mode":"grid"})", "error: unknown variant `grid`" + modes + " at line 1 column 14"},
      {R"({"mode":{"grid":null}})", "error: unknown variant `grid`" + modes + " at line 1 column 15"},
      {R"({"mode":{"split":1}})", "error: invalid type: integer `1`, expected unit at line 1 column 18"},
      {R"({"mode":{"split":null,"x":1}})", "error: expected value at line 1 column 21"},
      {R"({"mode":{}})", "error: expected value at line 1 column 10"},
      {R"({"mode":5})", "error: expected value at line 1 column 9"},
      {R"({"mode":true})", "error: expected value at line 1 column 9"},
      {R"({"mode":"table","mode":"chart"})", "error: duplicate field `mode` at line 1 column 22"},
      {R"({"mode":null,"mode":"chart"})", "error: duplicate field `mode` at line 1 column 19"},
      {R"({"pinnedColumns":-1})", "error: invalid value: integer `-1`, expected usize at line 1 column 19"},
      {R"({"pinnedColumns":2.5})", "error: invalid type: floating point `2.5`, expected usize at line 1 column 20"},
      {R"({"pinnedColumns":"3"})", "error: invalid type: string \"3\", expected usize at line 1 column 20"},
      {R"({"view":null})", "error: invalid type: null, expected a string at line 1 column 12"},
      {R"({"view":5})", "error: invalid type: integer `5`, expected a string at line 1 column 9"},
      {R"({"tree":null})", "error: invalid type: null, expected struct TableState at line 1 column 12"},
      {R"({"tree":[]})", "error: invalid type: sequence, expected struct TableState at line 1 column 8"},
      {R"({"zebra":"yes"})", "error: invalid type: string \"yes\", expected a boolean at line 1 column 14"},
      {R"({"scale":"1"})", "error: invalid type: string \"1\", expected f32 at line 1 column 12"},
      {R"({"scale":1e400})", "error: number out of range at line 1 column 14"},
      {"[]", "error: invalid type: sequence, expected struct DataViewViewState at line 1 column 0"},
      {R"("x")", "error: invalid type: string \"x\", expected struct DataViewViewState at line 1 column 3"},
      {"null", "error: invalid type: null, expected struct DataViewViewState at line 1 column 4"},
      {"{} x", "error: trailing characters at line 1 column 4"},
      {"{", "error: EOF while parsing an object at line 1 column 1"},
  });
}

// The limit applies after rounding to float. 3.40282356e38 lies above the largest float but nearer
// to it than to 2^128, so it rounds down and reads, while 1e40 fits a double but no float and is
// refused. The same check covers floats inside the widths map.
TEST(ViewStateJson, FloatsTheFloatRangeCannotHoldAreRefused) {
  // Kept as infinity, such a value would be written as null and lost.
  expect_states({
      {R"({"scale":1e40})", "error: invalid value: floating point `1e+40`, expected f32 at line 1 column 13"},
      {R"({"messagesPx":-3.5e38})",
       "error: invalid value: floating point `-3.5e+38`, expected f32 at line 1 column 21"},
      {R"({"tree":{"widths":{"a":1e39}}})",
       "error: invalid value: floating point `1e+39`, expected f32 at line 1 column 27"},
      // The largest float, and values that round down to it, still read.
      {R"({"scale":3.4028235e38})", R"({"tree":{},"pivot":{},"scale":3.4028235e+38})"},
      {R"({"scale":3.40282356e38})", R"({"tree":{},"pivot":{},"scale":3.4028235e+38})"},
      // Too small for a float: zero, never an error.
      {R"({"scale":1e-50})", R"({"tree":{},"pivot":{},"scale":0.0})"},
  });
  // A float member the program set to something not finite is written as
  // null, which reads back as absent.
  DataViewViewState s;
  // Set directly on the member, because reading refuses a number this large.
  s.scale = std::numeric_limits<float>::infinity();
  s.split_fraction = std::nanf("");
  std::string out;
  s.write_json(out);
  EXPECT_EQ(out, R"({"tree":{},"pivot":{},"splitFraction":null,"scale":null})");
  // Both nulls must disappear on reading; if they were kept as unknown members the state would not
  // be default.
  EXPECT_TRUE(DataViewViewState::read_json(out)->is_default());
}

// Empty collapsed, widths, order and pivotWidths are dropped, but an empty pivot_order or an empty
// selected string is kept, since for those two empty differs from absent. Map keys are sorted on
// writing; arrays keep their order and their duplicates.
TEST(TableStateJson, MembersMapsAndExtras) {
  // Wraps a table state as the "tree" member. The wrapper puts 8 characters in front, which the
  // expected columns include: {"widths":[]} fails at 8 + 10 = 18.
  const auto tree = [](std::string_view t) { return R"({"tree":)" + std::string(t) + "}"; };
  // The expected text also needs the empty "pivot", which is written although the input never
  // mentions it.
  const auto out = [](std::string_view t) { return R"({"tree":)" + std::string(t) + R"(,"pivot":{}})"; };
  // Names match exactly: "pivot_order" is a member, while "pivotOrder" and "Collapsed" are carried
  // along as unknown ones, so [1] passes there without a type check. In a widths map a later entry
  // replaces an earlier one, and a later null removes it, so {"a":3,"a":null} leaves no width at
  // all.
  expect_states({
      {tree(R"({"collapsed":[],"widths":{},"order":{},"pivotWidths":{}})"), out("{}")},
      {tree(R"({"pivot_order":[]})"), out(R"({"pivot_order":[]})")},
      {tree(R"({"pivot_order":null})"), out("{}")},
      {tree(R"({"selected":""})"), out(R"({"selected":""})")},
      {tree(R"({"selected":null})"), out("{}")},
      {tree(R"({"widths":{"b":120,"a":80.5}})"), out(R"({"widths":{"a":80.5,"b":120.0}})")},
      {tree(R"({"widths":{"a":1,"a":2}})"), out(R"({"widths":{"a":2.0}})")},
      {tree(R"({"order":{"g2":["y","x"],"g1":[]}})"), out(R"({"order":{"g1":[],"g2":["y","x"]}})")},
      {tree(R"({"collapsed":["b","a","b"]})"), out(R"({"collapsed":["b","a","b"]})")},
      {tree(R"({"pivotOrder":[1],"Collapsed":["x"]})"), out(R"({"Collapsed":["x"],"pivotOrder":[1]})")},
      {tree(R"({"pivotWidths":{"k":0.1},"pivot_order":["p"],"order":{"g":["a"]},"widths":{"w":1},"selected":"s","collapsed":["c"],"z":null})"),
       out(R"({"collapsed":["c"],"selected":"s","widths":{"w":1.0},"order":{"g":["a"]},"pivot_order":["p"],"pivotWidths":{"k":0.1},"z":null})")},
      // A null width (what earlier builds wrote for one that was not finite)
      // reads as no width for that column.
      {tree(R"({"widths":{"a":null,"b":3}})"), out(R"({"widths":{"b":3.0}})")},
      {tree(R"({"widths":{"a":3,"a":null}})"), out("{}")},
  });
  // Null is accepted for selected and pivot_order but refused for collapsed.
  expect_states({
      {tree(R"({"widths":{"a":"1"}})"), "error: invalid type: string \"1\", expected f32 at line 1 column 26"},
      {tree(R"({"widths":{"a":true}})"), "error: invalid type: boolean `true`, expected f32 at line 1 column 27"},
      {tree(R"({"widths":[]})"), "error: invalid type: sequence, expected a map at line 1 column 18"},
      {tree(R"({"collapsed":null})"), "error: invalid type: null, expected a sequence at line 1 column 25"},
      {tree(R"({"collapsed":["a",1]})"), "error: invalid type: integer `1`, expected a string at line 1 column 27"},
      {tree(R"({"order":{"g":"a"}})"), "error: invalid type: string \"a\", expected a sequence at line 1 column 25"},
      {tree(R"({"pivot_order":7})"), "error: invalid type: integer `7`, expected a sequence at line 1 column 24"},
      {tree(R"({"selected":1})"), "error: invalid type: integer `1`, expected a string at line 1 column 21"},
      {tree(R"({"order":{},"order":{}})"), "error: duplicate field `order` at line 1 column 27"},
  });
}

// Inside a map the whole entry is skipped, unlike a float member of the state, which is written as
// null.
TEST(TableStateJson, WidthsThatAreNotFiniteAreLeftOut) {
  DataViewViewState s;
  s.tree.widths = {{"a", std::nanf("")}, {"b", 80.5f}, {"c", std::numeric_limits<float>::infinity()}};
  // The only entry is skipped, so "pivotWidths" must go too and "pivot" is written as {}.
  s.pivot.pivot_widths = {{"p", -std::numeric_limits<float>::infinity()}};
  std::string out;
  s.write_json(out);
  EXPECT_EQ(out, R"({"tree":{"widths":{"b":80.5}},"pivot":{}})");
  // One save and restore keeps the state readable.
  auto back = DataViewViewState::read_json(out);
  ASSERT_TRUE(back);
  // 80.5 is exact in binary, so comparing the floats for equality is sound.
  EXPECT_EQ(back->tree.widths, (std::map<std::string, float>{{"b", 80.5f}}));
}

// ---- Presentation and SortKey ------------------------------------------------

std::string presentation_round(std::string_view text) {
  // Presentation is read from an already parsed value, not from text, so parsing is a separate
  // step with its own "parse: " prefix. Messages from the second step carry no line or column.
  auto v = json::parse(text);
  if (!v) return "parse: " + v.error().display();
  // The parsed value is handed over by move and is not used again.
  auto p = Presentation::read(std::move(*v));
  if (!p) return "error: " + p.error().display();
  return json::to_text(p->write_json());
}

// Unknown members keep the order they were read in, so "zz" stays before "aa", where a view state
// would sort them.
TEST(PresentationJson, MembersInOrderAndExtrasAsFirstRead) {
  // An empty hidden or sort list is kept, but an empty format map is dropped. Format keys are
  // sorted and may hold null. Sort keys come out as objects with id first, whichever form was
  // read, and an unknown member inside one, such as "x", is lost.
  const std::vector<Case> cases = {
      {"{}", "{}"},
      {R"({"zz":1})", R"({"zz":1})"},
      {R"({"zz":1,"showChanges":false,"aa":2})", R"({"showChanges":false,"zz":1,"aa":2})"},
      {R"({"hidden":[],"order":null,"sort":[]})", R"({"hidden":[],"sort":[]})"},
      {R"({"format":{}})", "{}"},
      {R"({"format":{"b":null,"a":"DP2"}})", R"({"format":{"a":"DP2","b":null}})"},
      {R"({"expandTo":0})", R"({"expandTo":0})"},
      {R"({"sort":[{"order":"ASCENDING","id":"a","x":1},["b","desc"]],"order":["b","a"],"hidden":["c"]})",
       R"({"hidden":["c"],"order":["b","a"],"sort":[{"id":"a","order":"ASCENDING"},{"id":"b","order":"desc"}]})"},
      {R"({"sort":[{"id":"","order":""}]})", R"({"sort":[{"id":"","order":""}]})"},
      {R"({"x":0.000001})", R"({"x":1e-6})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(presentation_round(c.in), c.out);
  }
  EXPECT_TRUE(Presentation::read(*json::parse("{}"))->is_empty());
  EXPECT_FALSE(Presentation::read(*json::parse(R"({"z":null})"))->is_empty());
  // A list that is present but empty still counts as content, matching the way it is written back.
  EXPECT_FALSE(Presentation::read(*json::parse(R"({"hidden":[]})"))->is_empty());
  auto p = Presentation::read(*json::parse(R"({"sort":[{"id":"a","order":"DESCENDING"}]})"));
  // Stops the test here if either the read or the sort list is absent, because the next line
  // dereferences both.
  ASSERT_TRUE(p && p->sort);
  EXPECT_EQ((*p->sort)[0].order, SortOrder::Descending);
}

// Sort keys are strict: both fields are required, with id reported first when both are missing,
// and the array form must have exactly two elements. 4294967296 is 2^32, one more than a 32-bit
// unsigned integer can hold, and gets the same message as a negative or fractional expandTo.
TEST(PresentationJson, Errors) {
  const std::vector<Case> cases = {
      {"[]", "error: invalid type: sequence, expected struct Presentation"},
      {R"({"showChanges":"true"})", "error: invalid type: string \"true\", expected a boolean"},
      {R"({"format":null})", "error: invalid type: null, expected a map"},
      {R"({"format":{"a":1}})", "error: invalid type: integer `1`, expected a string"},
      {R"({"hidden":["a",1]})", "error: invalid type: integer `1`, expected a string"},
      {R"({"expandTo":-1})", "error: invalid number"},
      {R"({"expandTo":2.5})", "error: invalid number"},
      {R"({"expandTo":4294967296})", "error: invalid number"},
      {R"({"sort":[{"order":"NONE"}]})", "error: missing field `id`"},
      {R"({"sort":[{"id":"a"}]})", "error: missing field `order`"},
      {R"({"sort":[{}]})", "error: missing field `id`"},
      {R"({"sort":[{"id":"a","order":null}]})", "error: invalid type: null, expected a string"},
      {R"({"sort":[{"id":"a","order":1}]})", "error: invalid type: integer `1`, expected a string"},
      {R"({"sort":[[]]})", "error: invalid length 0, expected struct SortKey with 2 elements"},
      {R"({"sort":[["a"]]})", "error: invalid length 1, expected struct SortKey with 2 elements"},
      {R"({"sort":[["a","ASCENDING",1]]})", "error: invalid length 3, expected fewer elements in array"},
      {R"({"sort":["a"]})", "error: invalid type: string \"a\", expected struct SortKey"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(presentation_round(c.in), c.out);
  }
}

TEST(SortKeyJson, ReadsBothFormsWritesObject) {
  auto k = SortKey::from_value(*json::parse(R"(["f","ascending"])"));
  ASSERT_TRUE(k);
  // The order text is matched by exact case, so lower-case "ascending" is held as an other value
  // and written back unchanged.
  EXPECT_EQ(k->order, SortOrder::other("ascending"));
  EXPECT_EQ(json::to_text(k->write_json()), R"({"id":"f","order":"ascending"})");
  // A value that is neither an array nor an object is refused with the type found.
  EXPECT_EQ(SortKey::from_value(json::Value::from_i64(5)).error().display(), "invalid type: integer `5`, expected struct SortKey");
}

}  // namespace
