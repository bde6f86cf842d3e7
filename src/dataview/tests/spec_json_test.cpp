// The view specification's JSON form: what each record reads from its object
// and array forms, what it writes back, and the exact error texts and
// positions, on both roads (text and document).

#include <gtest/gtest.h>

#include <string>

#include "dataview/dataview.hpp"
#include "json/json.hpp"

namespace {

using namespace dataview;

// What a default view writes. These six members are written even when empty, while description,
// category, chart and the two flags are left out when unset. The helpers below insert text just
// before the final brace, so this must keep ending in one.
constexpr std::string_view kEmptyView =
    R"({"name":"","dataSpec":{"type":""},"rowGroupings":[],"columnGroupings":[],"columns":[],"pivotColumns":[]})";

// Text -> record -> text, or the error's display text.
std::string via_text(std::string_view text) {
  // Errors come back as text with an "error: " prefix, so one string comparison covers both
  // success and failure, and a failing case shows what went wrong.
  auto s = DataViewSpec::from_str(text);
  if (!s) return "error: " + s.error().display();
  std::string out;
  s->write_text(out);
  return out;
}

// Text -> document -> record -> document -> text.
std::string via_document(std::string_view text) {
  // The two prefixes tell the stages apart: "parse: " when the text never became a document,
  // "error: " when the document was built but the record refused it.
  auto v = json::parse(text);
  if (!v) return "parse: " + v.error().display();
  // The document is given up to the reader here and not used again.
  auto s = DataViewSpec::from_value(std::move(*v));
  if (!s) return "error: " + s.error().display();
  return json::to_text(s->write_json());
}

// The written text of an otherwise empty view whose `columns` holds `fields`.
std::string written_columns(std::string_view fields) {
  // `fields` is pasted in as it is, so several fields need their own commas and an empty string
  // gives an empty list.
  return R"({"name":"","dataSpec":{"type":""},"rowGroupings":[],"columnGroupings":[],"columns":[)" +
         std::string(fields) + R"(],"pivotColumns":[]})";
}
std::string written_data(std::string_view data) {
  return R"({"name":"","dataSpec":)" + std::string(data) +
         R"(,"rowGroupings":[],"columnGroupings":[],"columns":[],"pivotColumns":[]})";
}
std::string written_chart(std::string_view chart) {
  std::string out(kEmptyView);
  // Dropping the closing brace lets the chart follow `pivotColumns`, its place in the written
  // order when neither flag is set; the brace is put back at the end.
  out.pop_back();
  return out + R"(,"chartSpec":)" + std::string(chart) + "}";
}

// `out` is often different from `in`: defaults are filled in, unknown members dropped and the rest
// put in a fixed order.
struct RoundTrip {
  std::string in;
  std::string out;
};

// Both roads give the same written text.
void expect_round_trips(const std::vector<RoundTrip>& cases) {
  // The input is also the trace label, because the assertions are shared by the whole table and
  // would not otherwise say which row failed.
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(via_text(c.in), c.out);
    EXPECT_EQ(via_document(c.in), c.out);
  }
}

// The two roads need separate texts. A document keeps no positions, and for some inputs, such as a
// fraction where an integer is expected, the message itself differs as well.
struct Failing {
  std::string in;
  std::string from_text;      // display text
  std::string from_document;  // display text (no position)
};

void expect_failures(const std::vector<Failing>& cases) {
  for (const Failing& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(via_text(c.in), "error: " + c.from_text);
    // An empty `from_document` skips the second road. It is used where the document cannot carry
    // the case: a member named twice, or text that does not parse at all.
    if (!c.from_document.empty()) {
      EXPECT_EQ(via_document(c.in), "error: " + c.from_document);
    }
  }
}

// ---- DataViewSpec -----------------------------------------------------------

TEST(ViewSpecJson, ObjectFormDefaultsNullsAndFlags) {
  // Even `name` and `dataSpec` may be missing from a view. That default applies to the whole
  // member: a `dataSpec` that is present must still have its `type`.
  const DataViewSpec empty = *DataViewSpec::from_str("{}");
  EXPECT_EQ(empty, DataViewSpec{});
  EXPECT_FALSE(empty.chart_spec);
  EXPECT_FALSE(empty.pivots());

  std::string with_leaves(kEmptyView);
  // The position `size() - 1` is that of the final brace, so the flag becomes the last member of
  // the object.
  with_leaves.insert(with_leaves.size() - 1, R"(,"includeLeaves":true)");
  expect_round_trips({
      {"{}", std::string(kEmptyView)},
      {" \n{ }\t", std::string(kEmptyView)},
      {R"({"description":null,"chartSpec":null,"category":null})", std::string(kEmptyView)},
      {R"({"includeLeaves":false,"showTotals":false})", std::string(kEmptyView)},
      {R"({"includeLeaves":true})", with_leaves},
      {R"({"showTotals":true,"includeLeaves":true,"chartSpec":{"chartType":"BAR"}})",
       written_chart(R"({"chartType":"BAR"})").insert(written_chart(R"({"chartType":"BAR"})").size() - 1,
                                                      R"(,"includeLeaves":true,"showTotals":true)")},
      // Members come out in declaration order; unknown names are dropped.
      {R"({"pivotColumns":[],"Name":"x","rows":[1],"description":"","name":"v","category":"c"})",
       R"({"name":"v","description":"","category":"c","dataSpec":{"type":""},"rowGroupings":[],"columnGroupings":[],"columns":[],"pivotColumns":[]})"},
      // A chart that is not a chart specification is carried as written.
      {R"({"chartSpec":7})", written_chart("7")},
      {R"({"chartSpec":"bar"})", written_chart(R"("bar")")},
  });
}

// The column counts from 1 and names the last character read. In `{"name":null}` the null covers
// columns 9 to 12, hence 12. A repeated member is reported at the end of its second name, before
// its value: column 23 for the second `columns`. Null is accepted for optional members but refused
// for the name, the lists and the data spec.
TEST(ViewSpecJson, ObjectFormErrors) {
  expect_failures({
      {R"({"name":null})", "invalid type: null, expected a string at line 1 column 12",
       "invalid type: null, expected a string"},
      {R"({"columns":null})", "invalid type: null, expected a sequence at line 1 column 15",
       "invalid type: null, expected a sequence"},
      {R"({"showTotals":"yes"})", "invalid type: string \"yes\", expected a boolean at line 1 column 19",
       "invalid type: string \"yes\", expected a boolean"},
      {R"({"dataSpec":null})", "invalid type: null, expected struct DataSpec at line 1 column 16",
       "invalid type: null, expected struct DataSpec"},
      {R"({"columns":[],"columns":[]})", "duplicate field `columns` at line 1 column 23", ""},
      {R"({"columns":[null]})", "invalid type: null, expected struct FieldSpec at line 1 column 16",
       "invalid type: null, expected struct FieldSpec"},
      {R"({"columns":["x"]})", "invalid type: string \"x\", expected struct FieldSpec at line 1 column 15",
       "invalid type: string \"x\", expected struct FieldSpec"},
      {"7", "invalid type: integer `7`, expected struct DataViewSpec at line 1 column 1",
       "invalid type: integer `7`, expected struct DataViewSpec"},
      {"null", "invalid type: null, expected struct DataViewSpec at line 1 column 4",
       "invalid type: null, expected struct DataViewSpec"},
      {"", "EOF while parsing a value at line 1 column 0", ""},
      {"   ", "EOF while parsing a value at line 1 column 3", ""},
      {"{} x", "trailing characters at line 1 column 4", ""},
  });
  // From a document a repeated member cannot exist: the later value wins.
  EXPECT_EQ(via_document(R"({"name":"a","name":"b"})"), via_text(R"({"name":"b"})"));
}

TEST(ViewSpecJson, ArrayFormLengths) {
  // Nine elements, up to the chart, are the fewest that are accepted; the two flags after it
  // default to false.
  const std::string nine = R"(["v",null,null,{"type":"T"},[],[],[],[],null])";
  const std::string nine_out =
      R"({"name":"v","dataSpec":{"type":"T"},"rowGroupings":[],"columnGroupings":[],"columns":[],"pivotColumns":[]})";
  std::string eleven_out = nine_out;
  // In the eleven-element form the tenth element is false and so is not written; `showTotals` from
  // the last one is.
  eleven_out.insert(eleven_out.size() - 1, R"(,"showTotals":true)");
  expect_round_trips({
      {nine, nine_out},
      {R"(["v",null,null,{"type":"T"},[],[],[],[],null,false])", nine_out},
      {R"(["v",null,null,{"type":"T"},[],[],[],[],null,false,true])", eleven_out},
  });
  // The reported length is not simply the number of elements: none and one both give 1, two give
  // 2, and three and eight both give 8. With twelve, the text reader stops at the twelfth element,
  // in column 57, while the document reader reports the full count.
  const std::string msg = ", expected struct DataViewSpec with 11 elements";
  expect_failures({
      {"[]", "invalid length 1" + msg + " at line 1 column 2", "invalid length 1" + msg},
      {R"(["v"])", "invalid length 1" + msg + " at line 1 column 5", "invalid length 1" + msg},
      {R"(["v",null])", "invalid length 2" + msg + " at line 1 column 10", "invalid length 2" + msg},
      {R"(["v",null,null])", "invalid length 8" + msg + " at line 1 column 15", "invalid length 8" + msg},
      {R"(["v",null,null,{"type":""},[],[],[],[]])", "invalid length 8" + msg + " at line 1 column 39",
       "invalid length 8" + msg},
      {R"(["v",null,null,{"type":""},[],[],[],[],null,false,false,1])", "trailing characters at line 1 column 57",
       "invalid length 12, expected fewer elements in array"},
      // Elements are read in order: an earlier bad element is reported first.
      {R"([1])", "invalid type: integer `1`, expected a string at line 1 column 2",
       "invalid type: integer `1`, expected a string"},
  });
}

// One view with most kinds of members goes down both roads, and is compared as a record and as
// written bytes. The 1.50 inside the chart matters: its last zero would be lost if numbers were
// turned into floating point on the way.
TEST(ViewSpecJson, TextAndDocumentGiveTheSameRecord) {
  const std::string text =
      R"({"name":"P&L","dataSpec":{"type":"Positions","properties":{"fundIds":{"values":["F1"]},"dateRange":{"dateFrom":"P5D","dateTo":"today"}}},)"
      R"("rowGroupings":[{"id":"fund","delimiter":"/"}],"columnGroupings":[{"id":"ccy"}],"columns":[{"id":"pnl","aggregationType":"SUM","sortOrder":"DESCENDING","sortIdx":0}],)"
      R"("pivotColumns":[{"id":"mv","cellType":"bar"}],"chartSpec":{"chartType":"LINE","zz":[1.50,{"b":1,"a":2}]},"showTotals":true})";
  auto a = DataViewSpec::from_str(text);
  auto v = json::parse(text);
  // Both results must hold a value before they are dereferenced, and `v` is moved from right after
  // this.
  ASSERT_TRUE(a && v);
  auto b = DataViewSpec::from_value(std::move(*v));
  ASSERT_TRUE(b);
  EXPECT_EQ(*a, *b);
  // This view has a column grouping and a pivot column; for the empty view the answer is false.
  EXPECT_TRUE(a->pivots());
  std::string written;
  a->write_text(written);
  EXPECT_EQ(written, json::to_text(b->write_json()));
  // Written text parsed into a document and written again gives the same
  // bytes.
  EXPECT_EQ(json::to_text(*json::parse(written)), written);
}

// ---- DataSpec and PropertyValue --------------------------------------------

TEST(DataSpecJson, MembersAndPropertyOrder) {
  // Absent, null and empty differ for the user: null is left out like an absent member, while an
  // empty string is kept and written. An empty property map is left out.
  expect_round_trips({
      {R"({"dataSpec":{"type":"T"}})", written_data(R"({"type":"T"})")},
      {R"({"dataSpec":{"type":"T","userId":null,"properties":{}}})", written_data(R"({"type":"T"})")},
      {R"({"dataSpec":{"userId":"","type":"T"}})", written_data(R"({"type":"T","userId":""})")},
      {R"({"dataSpec":{"type":"T","other":[1,2]}})", written_data(R"({"type":"T"})")},
      // Property ids in byte order: upper case before lower case.
      {R"({"dataSpec":{"type":"T","properties":{"b":"x","a":"y","Z":"z"}}})",
       written_data(R"({"type":"T","properties":{"Z":"z","a":"y","b":"x"}})")},
      // Array form: 2 elements default the properties; null is no user.
      {R"({"dataSpec":["T",null]})", written_data(R"({"type":"T"})")},
      {R"({"dataSpec":["T","u",{"p":"q"}]})", written_data(R"({"type":"T","userId":"u","properties":{"p":"q"}})")},
  });
  // In text a property named twice keeps the later value.
  EXPECT_EQ(via_text(R"({"dataSpec":{"type":"T","properties":{"p":1,"p":2}}})"),
            written_data(R"({"type":"T","properties":{"p":2}})"));
  // `type` has no default, so an empty data spec fails at its closing brace, column 14.
  // `properties` may be left out but may not be null. In array form the reported length here
  // matches the number of elements given, unlike the view's own array form.
  expect_failures({
      {R"({"dataSpec":{}})", "missing field `type` at line 1 column 14", "missing field `type`"},
      {R"({"dataSpec":{"type":1}})", "invalid type: integer `1`, expected a string at line 1 column 21",
       "invalid type: integer `1`, expected a string"},
      {R"({"dataSpec":{"type":"T","properties":null}})", "invalid type: null, expected a map at line 1 column 41",
       "invalid type: null, expected a map"},
      {R"({"dataSpec":{"type":"T","type":"U"}})", "duplicate field `type` at line 1 column 30", ""},
      {R"({"dataSpec":[]})", "invalid length 0, expected struct DataSpec with 3 elements at line 1 column 14",
       "invalid length 0, expected struct DataSpec with 3 elements"},
      {R"({"dataSpec":["T"]})", "invalid length 1, expected struct DataSpec with 3 elements at line 1 column 17",
       "invalid length 1, expected struct DataSpec with 3 elements"},
      {R"({"dataSpec":["T",null,{},1]})", "trailing characters at line 1 column 26",
       "invalid length 4, expected fewer elements in array"},
  });
}

// The value is tried against known shapes in a fixed order, and the first that fits wins: a full
// date range before `asOfDate`, that before `year`, and `values` before `value`. A match keeps its
// own members and drops the others, so `asOfDate` beside a date range is lost. When no shape fits,
// nothing is dropped: `{"dateFrom":"a"}` is half a range and stays whole.
TEST(DataSpecJson, PropertyValueShapesInOrder) {
  // The value becomes the single property "p"; the three braces close the property map, the data
  // spec and the view.
  const auto prop = [](std::string_view v) { return R"({"dataSpec":{"type":"T","properties":{"p":)" + std::string(v) + "}}}"; };
  const auto out = [](std::string_view v) { return written_data(R"({"type":"T","properties":{"p":)" + std::string(v) + "}}"); };
  // Raw numbers keep their text, as 1.50 shows, with one exception in the table: -0 is written as
  // 0.
  expect_round_trips({
      // Shapes hold exactly their members, in table order.
      {prop(R"({"dateTo":"b","dateFrom":"a","x":1})"), out(R"({"dateFrom":"a","dateTo":"b"})")},
      {prop(R"({"dateFrom":"a","dateTo":"b","asOfDate":"c"})"), out(R"({"dateFrom":"a","dateTo":"b"})")},
      {prop(R"({"asOfDate":"c","year":"2020"})"), out(R"({"asOfDate":"c"})")},
      {prop(R"({"year":"2020"})"), out(R"({"year":"2020"})")},
      {prop(R"({"values":[],"value":"v"})"), out(R"({"values":[]})")},
      {prop(R"({"value":"v"})"), out(R"({"value":"v"})")},
      // Anything else is held as read, numbers with their text.
      {prop(R"({"year":2020})"), out(R"({"year":2020})")},
      {prop(R"({"dateFrom":"a"})"), out(R"({"dateFrom":"a"})")},
      {prop(R"({"values":["a",1]})"), out(R"({"values":["a",1]})")},
      {prop("{}"), out("{}")},
      {prop(R"(["a","b"])"), out(R"(["a","b"])")},
      {prop(R"("text")"), out(R"("text")")},
      {prop("1.50"), out("1.50")},
      {prop("-0"), out("0")},
      {prop("true"), out("true")},
      {prop("null"), out("null")},
      {prop("[]"), out("[]")},
  });
  // The written text would look the same for a raw object, so the stored alternative is checked
  // directly to prove that a list was recognised.
  auto spec = DataViewSpec::from_str(prop(R"({"values":["F1","F2"]})"));
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->data_spec.properties.at("p").value,
            (decltype(PropertyValue::value){PropertyValue::List{{"F1", "F2"}}}));
  // In text a shape's member named twice fails that shape; the value is then
  // held raw, once per name (first place, last value).
  EXPECT_EQ(via_text(prop(R"({"year":"1","x":0,"year":"2"})")), out(R"({"year":"2","x":0})"));
  // Small numbers taken from a document come back in float text.
  EXPECT_EQ(via_document(prop(R"([0.000001,0.0000010,0.5,1e3])")), out(R"([1e-6,0.0000010,0.5,1e3])"));
  // The same input as on the document road just above, which gives 1e-6 for the first number; here
  // its text is kept. Because the roads differ, this case cannot go into the shared round-trip
  // table.
  EXPECT_EQ(via_text(prop(R"([0.000001,0.0000010,0.5,1e3])")), out(R"([0.000001,0.0000010,0.5,1e3])"));
}

// ---- FieldSpec ---------------------------------------------------------------

TEST(FieldSpecJson, ObjectFormWritesOnlyWhatIsSetInOrder) {
  // False flags, nulls and an empty filter are left out. An aggregation name that is not
  // recognised, such as "sum_abs" in lower case or an empty string, is not an error: its text is
  // kept and written back. Member names are matched by exact case, so `ID` and `Hidden` are
  // dropped as unknown.
  const auto cols = [](std::string_view f) { return R"({"columns":[)" + std::string(f) + "]}"; };
  expect_round_trips({
      {cols(R"({"id":"a"})"), written_columns(R"({"id":"a"})")},
      {cols(R"({"id":"a","name":null,"sortParents":false,"filterSpec":{},"hidden":false})"),
       written_columns(R"({"id":"a"})")},
      {cols(R"({"id":"a","type":null,"format":null,"delimIdx":null,"cellType":null,"aggregationType":null,"sortOrder":null,"sortIdx":null,"delimiter":null,"returnType":null})"),
       written_columns(R"({"id":"a"})")},
      {cols(R"({"hidden":true,"delimIdx":"2","returnType":"UNDEFINED","sortOrder":"NONE","code":"c","type":"date","category":"k","id":"a","name":"","sortParents":true,"delimiter":"é"})"),
       written_columns(
           R"({"id":"a","name":"","category":"k","type":"date","code":"c","sortOrder":"NONE","sortParents":true,"delimiter":"é","delimIdx":"2","returnType":"UNDEFINED","hidden":true})")},
      {cols(R"({"id":"a","aggregationType":"sum_abs","sortIdx":-1})"),
       written_columns(R"({"id":"a","aggregationType":"sum_abs","sortIdx":-1})")},
      {cols(R"({"id":"a","aggregationType":""})"), written_columns(R"({"id":"a","aggregationType":""})")},
      {cols(R"({"id":"a","delimiter":"𝄞"})"), written_columns(R"({"id":"a","delimiter":"𝄞"})")},
      {cols(R"({"id":"a","delimiter":"\""})"), written_columns(R"({"id":"a","delimiter":"\""})")},
      {cols(R"({"id":"a","filterSpec":{"limit":5}})"), written_columns(R"({"id":"a","filterSpec":{"limit":5}})")},
      {cols(R"({"id":"a","filterSpec":{"wildcards":null,"logical":null,"valuesBoundary":null,"values":null,"limit":null}})"),
       written_columns(R"({"id":"a"})")},
      // `type` and a string `cellType` are separate members.
      {cols(R"({"id":"a","cellType":"bar","type":"num"})"),
       written_columns(R"({"id":"a","type":"num","cellType":{"type":"bar"}})")},
      {cols(R"({"ID":"x","id":"a","Hidden":true})"), written_columns(R"({"id":"a"})")},
  });
  // The round trips show text alone. This reads the record itself, to see that "SUM_ABS" became
  // the known value rather than kept text.
  auto spec = DataViewSpec::from_str(cols(R"({"id":"a","aggregationType":"SUM_ABS","delimiter":"€"})"));
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->columns[0].aggregation_type, AggregationType::SumAbs);
  // A delimiter is one code point, not one byte: the euro sign takes three bytes in UTF-8 and
  // still fits.
  EXPECT_EQ(spec->columns[0].delimiter, U'€');
  EXPECT_EQ(FieldSpec("x"), *FieldSpec::from_value(*json::parse(R"({"id":"x"})")));
}

// An empty filter counts as no filter: it is not written, and what reads
// back compares equal to the field that was written, whichever way the
// filter came to be empty.
TEST(FieldSpecJson, EmptyFilterRoundTripsAsNoFilter) {
  // The three fields reach the same state by different ways: set in code, read from an empty
  // object, and read from an array of nulls. Reading may or may not leave an empty filter in the
  // field; the checks below must hold either way.
  const struct {
    const char* what;
    FieldSpec field;
  } cases[] = {
      {"built empty", [] { FieldSpec f("a"); f.filter_spec = WireFilter{}; return f; }()},
      {"read from {}", *FieldSpec::from_value(*json::parse(R"({"id":"a","filterSpec":{}})"))},
      {"read from five nulls", *FieldSpec::from_value(*json::parse(R"({"id":"a","filterSpec":[null,null,null,null,null]})"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(json::to_text(c.field.write_json()), R"({"id":"a"})");
    // Writing loses the empty filter, so reading back can give equality only if comparison treats
    // an empty filter and no filter alike. If either rule changed alone, the next check would
    // fail.
    auto back = FieldSpec::from_value(c.field.write_json());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c.field);
    EXPECT_EQ(c.field, FieldSpec("a"));
  }
  // A filter with anything set is still a filter.
  FieldSpec limited("a");
  limited.filter_spec = WireFilter{};
  // Zero is a set limit. Emptiness depends on whether a member is present, not on its value, so a
  // limit of 0 must survive writing and reading.
  limited.filter_spec->limit = 0;
  EXPECT_NE(limited, FieldSpec("a"));
  FieldSpec other = limited;
  // Two filters that are both set are compared by content, so 0 and 1 make the fields differ.
  other.filter_spec->limit = 1;
  EXPECT_NE(limited, other);
  EXPECT_EQ(*FieldSpec::from_value(limited.write_json()), limited);
}

// 2147483648 is one more than the largest 32-bit signed integer. Numbers must also be written as
// integers: 2.0 is refused although it is whole. From a document these become the shorter "invalid
// number", while a value of the wrong kind, such as a string, keeps its full message. An empty
// delimiter and one of two characters fail alike.
TEST(FieldSpecJson, ObjectFormErrors) {
  const auto cols = [](std::string_view f) { return R"({"columns":[)" + std::string(f) + "]}"; };
  expect_failures({
      {cols("{}"), "missing field `id` at line 1 column 14", "missing field `id`"},
      {cols(R"({"name":"n"})"), "missing field `id` at line 1 column 24", "missing field `id`"},
      {cols(R"({"id":null})"), "invalid type: null, expected a string at line 1 column 22",
       "invalid type: null, expected a string"},
      {cols(R"({"id":5})"), "invalid type: integer `5`, expected a string at line 1 column 19",
       "invalid type: integer `5`, expected a string"},
      {cols(R"({"id":"a","sortParents":null})"), "invalid type: null, expected a boolean at line 1 column 40",
       "invalid type: null, expected a boolean"},
      {cols(R"({"id":"a","aggregationType":3})"), "invalid type: integer `3`, expected a string at line 1 column 41",
       "invalid type: integer `3`, expected a string"},
      {cols(R"({"id":"a","sortIdx":2147483648})"),
       "invalid value: integer `2147483648`, expected i32 at line 1 column 42", "invalid number"},
      {cols(R"({"id":"a","sortIdx":1.5})"), "invalid type: floating point `1.5`, expected i32 at line 1 column 35",
       "invalid number"},
      {cols(R"({"id":"a","sortIdx":2.0})"), "invalid type: floating point `2.0`, expected i32 at line 1 column 35",
       "invalid number"},
      {cols(R"({"id":"a","sortIdx":"2"})"), "invalid type: string \"2\", expected i32 at line 1 column 35",
       "invalid type: string \"2\", expected i32"},
      {cols(R"({"id":"a","delimiter":""})"), "invalid value: string \"\", expected a character at line 1 column 36",
       "invalid value: string \"\", expected a character"},
      {cols(R"({"id":"a","delimiter":"ab"})"),
       "invalid value: string \"ab\", expected a character at line 1 column 38",
       "invalid value: string \"ab\", expected a character"},
      {cols(R"({"id":"a","delimiter":44})"), "invalid type: integer `44`, expected a character at line 1 column 36",
       "invalid type: integer `44`, expected a character"},
      {cols(R"({"id":"a","delimIdx":2})"), "invalid type: integer `2`, expected a string at line 1 column 34",
       "invalid type: integer `2`, expected a string"},
      {cols(R"({"id":"a","id":"b"})"), "duplicate field `id` at line 1 column 26", ""},
  });
}

TEST(FieldSpecJson, ArrayFormLengths) {
  const auto cols = [](std::string_view f) { return R"({"columns":[)" + std::string(f) + "]}"; };
  // Builds a field of `n` elements with "a" as the id. Indexes 11 and 16 get false because flags
  // stand there, and a flag does not accept null; the other places do.
  const auto arr = [](int n) {
    std::string s = R"(["a")";
    for (int i = 1; i < n; ++i) s += (i == 11 || i == 16) ? ",false" : ",null";
    return s + "]";
  };
  // Fifteen elements are enough, with the last two defaulting. The sixteenth is null and the
  // seventeenth false, which equal those defaults, so the three lengths give the same field.
  expect_round_trips({
      {cols(arr(15)), written_columns(R"({"id":"a"})")},
      {cols(arr(16)), written_columns(R"({"id":"a"})")},
      {cols(arr(17)), written_columns(R"({"id":"a"})")},
  });
  // Equal written text could hide a member that is set but not written, so the records are
  // compared too.
  auto from_array = DataViewSpec::from_str(cols(arr(17)));
  auto from_object = DataViewSpec::from_str(cols(R"({"id":"a"})"));
  ASSERT_TRUE(from_array && from_object);
  EXPECT_EQ(*from_array, *from_object);

  const std::string msg = ", expected struct FieldSpec with 17 elements";
  // The reported number matches the number of elements except for eleven, which is reported as 12.
  const struct {
    int elements;
    int reported;
  } lengths[] = {{0, 0}, {1, 1}, {10, 10}, {11, 12}, {12, 12}, {14, 14}};
  for (const auto& l : lengths) {
    SCOPED_TRACE(l.elements);
    // `arr(0)` would still produce `["a"]`, since the id is put in before the loop, so the empty
    // array is spelled out.
    const std::string in = cols(l.elements == 0 ? "[]" : arr(l.elements));
    const std::string want = "invalid length " + std::to_string(l.reported) + msg;
    // The column depends on how long the generated text is, so just the start of the message is
    // compared; the document road has no position and is compared in full.
    EXPECT_TRUE(via_text(in).starts_with("error: " + want + " at line 1 column ")) << via_text(in);
    EXPECT_EQ(via_document(in), "error: " + want);
  }
  // One element too many is counted by the document reader. The text reader stops at the surplus
  // element and calls it trailing characters.
  EXPECT_EQ(via_document(cols(arr(18))), "error: invalid length 18, expected fewer elements in array");
  EXPECT_TRUE(via_text(cols(arr(18))).starts_with("error: trailing characters")) << via_text(cols(arr(18)));
}

// ---- WireCellType ------------------------------------------------------------

TEST(CellTypeJson, StringOrRecordWrittenAsRecord) {
  // A plain string is short for a record holding just `type`, and is written back in the long
  // form. A record may be empty, and is then still written as `{}`, unlike an empty filter, which
  // disappears. Empty or null colour aliases are left out, and those present are written in key
  // order.
  const auto cell = [](std::string_view c) { return R"({"columns":[{"id":"a","cellType":)" + std::string(c) + "}]}"; };
  const auto out = [](std::string_view c) { return written_columns(R"({"id":"a","cellType":)" + std::string(c) + "}"); };
  expect_round_trips({
      {cell(R"("bar")"), out(R"({"type":"bar"})")},
      {cell(R"("")"), out(R"({"type":""})")},
      {cell("{}"), out("{}")},
      {cell(R"({"x":[1],"textColor":"t","type":null})"), out(R"({"textColor":"t"})")},
      {cell(R"({"valueColorAliases":{}})"), out("{}")},
      {cell(R"({"valueColorAliases":null})"), out("{}")},
      {cell(R"({"valueColorAliases":{"b":"1","a":"2"},"color":"c","backgroundColor":"g"})"),
       out(R"({"color":"c","backgroundColor":"g","valueColorAliases":{"a":"2","b":"1"}})")},
      {cell(R"(["t",null,"g",null,{"k":"v"}])"), out(R"({"type":"t","backgroundColor":"g","valueColorAliases":{"k":"v"}})")},
  });
  // Every other shape fails with the choice's error alone.
  for (const char* bad : {R"({"color":1})", R"({"valueColorAliases":{"a":1}})", "[]", R"(["a",null,null,null])",
                          "[null,null,null,null,null,null]", "1", "1.5", "true"}) {
    // Among these are arrays of four and six elements, one less and one more than the five that
    // the array form takes, and records where a single member has the wrong type.
    SCOPED_TRACE(bad);
    EXPECT_TRUE(via_text(cell(bad)).starts_with(
        "error: data did not match any variant of untagged enum WireCellTypeInFieldSpec at line 1 column "));
    // The message names neither the member nor the shape that came closest, so a wrong colour and
    // a bare number read the same.
    EXPECT_EQ(via_document(cell(bad)), "error: data did not match any variant of untagged enum WireCellTypeInFieldSpec");
  }
  // A member named twice fails in text; a document holds it once.
  EXPECT_EQ(via_text(cell(R"({"type":"a","type":"b"})")),
            "error: data did not match any variant of untagged enum WireCellTypeInFieldSpec at line 1 column 57");
  // The document has already kept just the later `type`, so the same input succeeds on this road.
  // On the text road the error is placed after the whole value, which ends in column 56, and not
  // at the second name.
  EXPECT_EQ(via_document(cell(R"({"type":"a","type":"b"})")), out(R"({"type":"b"})"));
}

// ---- WireFilter -----------------------------------------------------------

TEST(FilterJson, MembersConversionsAndOrder) {
  // Wildcards are kept as written, including surrounding spaces, and an empty wildcard text still
  // counts as set. An empty `values` list counts as unset. Names must match exactly: "or" and
  // "inclusive" in lower case are read as nothing, without an error. The array form takes its
  // elements in the same order in which the members are written.
  const auto filt = [](std::string_view f) { return R"({"columns":[{"id":"a","filterSpec":)" + std::string(f) + "}]}"; };
  const auto out = [](std::string_view f) { return written_columns(R"({"id":"a","filterSpec":)" + std::string(f) + "}"); };
  expect_round_trips({
      {filt(R"({"limit":7,"values":["x","y"],"valuesBoundary":"Exclusive","logical":"Or","wildcards":"a|b&c"})"),
       out(R"({"wildcards":"a|b&c","logical":"Or","valuesBoundary":"Exclusive","values":["x","y"],"limit":7})")},
      {filt(R"({"wildcards":"!^abc$","limit":-3})"), out(R"({"wildcards":"!^abc$","limit":-3})")},
      {filt(R"({"wildcards":""})"), out(R"({"wildcards":""})")},
      {filt(R"({"wildcards":" a | b "})"), out(R"({"wildcards":" a | b "})")},
      // Texts that name no value read as unset, and so are left out.
      {filt(R"({"logical":"or","valuesBoundary":"inclusive","limit":1})"), out(R"({"limit":1})")},
      {filt(R"({"values":[],"limit":1,"Values":["q"],"alues":1})"), out(R"({"limit":1})")},
      {filt(R"({"valuesBoundary":"Exclusive"})"), out(R"({"valuesBoundary":"Exclusive"})")},
      {filt(R"(["a&b",null,"Inclusive",["v"],null])"), out(R"({"wildcards":"a&b","valuesBoundary":"Inclusive","values":["v"]})")},
      {filt("[null,null,null,null,null]"), written_columns(R"({"id":"a"})")},
  });
  // Unlike an unknown name for `logical`, a value of the wrong type stops the read. The array form
  // has no optional tail here: four elements are refused even when they are nulls, at the closing
  // bracket in column 56.
  expect_failures({
      {filt(R"({"limit":2.5})"), "invalid type: floating point `2.5`, expected i64 at line 1 column 47",
       "invalid number"},
      {filt(R"({"limit":"1"})"), "invalid type: string \"1\", expected i64 at line 1 column 47",
       "invalid type: string \"1\", expected i64"},
      {filt(R"({"wildcards":1})"), "invalid type: integer `1`, expected a string at line 1 column 49",
       "invalid type: integer `1`, expected a string"},
      {filt(R"({"values":["a",1]})"), "invalid type: integer `1`, expected a string at line 1 column 51",
       "invalid type: integer `1`, expected a string"},
      {filt("[null,null,null,null]"), "invalid length 4, expected struct WireFilter with 5 elements at line 1 column 56",
       "invalid length 4, expected struct WireFilter with 5 elements"},
      {filt("true"), "invalid type: boolean `true`, expected struct WireFilter at line 1 column 39",
       "invalid type: boolean `true`, expected struct WireFilter"},
  });
  WireFilter f;
  EXPECT_TRUE(f.is_empty());
  // The static form takes the optional itself, so a field without a filter and one with an empty
  // filter give the same answer.
  EXPECT_TRUE(WireFilter::is_empty(std::nullopt));
  f.values_boundary = ValuesBoundary::Exclusive;
  EXPECT_FALSE(f.is_empty());
  // With one member set, the filter must no longer compare equal to having none.
  EXPECT_NE(std::optional<WireFilter>(f), std::optional<WireFilter>());
}

// ---- ChartSpec and ChartCarry -------------------------------------------------

TEST(ChartJson, KnownChartsInTableOrderWithExtrasByName) {
  // Known members come first in a fixed order, then the unknown ones by name in byte order:
  // `ChartType`, `alpha`, `zeta`. Inside an unknown member nothing is sorted, so `{"b":1,"a":2}`
  // stays so, while `colorOverrides` is put in key order. A false `showChart` and empty overrides
  // are written, whereas the view's own flags are left out when false.
  const auto chart = [](std::string_view c) { return R"({"chartSpec":)" + std::string(c) + "}"; };
  expect_round_trips({
      {chart(R"({"chartType":"BAR"})"), written_chart(R"({"chartType":"BAR"})")},
      {chart(R"({"title":null,"series":"ROW_GROUPING","chartType":"PIE"})"),
       written_chart(R"({"chartType":"PIE","series":"ROW_GROUPING"})")},
      {chart(R"({"chartType":"HEATMAP","categories":"ROWS","value":"row_grouping","showChart":false,"colorOverrides":{}})"),
       written_chart(R"({"chartType":"HEATMAP","categories":"ROWS","colorOverrides":{},"showChart":false,"value":"row_grouping"})")},
      {chart(R"({"zeta":1,"chartType":"AREA","ChartType":"x","alpha":{"b":1,"a":2},"colorOverrides":{"b":"1","a":"2"}})"),
       written_chart(R"({"chartType":"AREA","colorOverrides":{"a":"2","b":"1"},"ChartType":"x","alpha":{"b":1,"a":2},"zeta":1})")},
      {chart(R"({"pointsVisible":true,"valueLabelOrientation":"VERTICAL","orientation":"HORIZONTAL","categoryLabelStyle":"X","valueFieldId":"v","columnGroupingFieldId":"c","rowGroupingFieldId":"r","colorBy":"SERIES","style":"GROUPED","chartType":"LINE","title":"t"})"),
       written_chart(R"({"chartType":"LINE","title":"t","style":"GROUPED","colorBy":"SERIES","rowGroupingFieldId":"r","columnGroupingFieldId":"c","valueFieldId":"v","categoryLabelStyle":"X","orientation":"HORIZONTAL","valueLabelOrientation":"VERTICAL","pointsVisible":true})")},
  });
  auto spec = DataViewSpec::from_str(chart(R"({"chartType":"HEATMAP"})"));
  // The steps of this condition rely on its order: the view must have been read before its chart
  // is looked at, and the chart must be there before `known()` is asked.
  ASSERT_TRUE(spec && spec->chart_spec && spec->chart_spec->known());
  // HEATMAP gives kind 4. The written text cannot show this, as a raw chart would be written with
  // the same bytes.
  EXPECT_EQ(spec->chart_spec->known()->chart_type.kind(), 4);
}

// One member of the wrong type is enough to make the whole chart raw: a `showChart` given as a
// string, a number as the title or as a colour. Nothing is lost, and reading the view does not
// fail. The chart type is matched by exact case, in its name and its value. A member named twice
// in text has the same effect, as the result below keeps `title` ahead of `chartType`.
TEST(ChartJson, AnythingElseIsCarriedRawAndWrittenBack) {
  const auto chart = [](std::string_view c) { return R"({"chartSpec":)" + std::string(c) + "}"; };
  expect_round_trips({
      {chart(R"({"chartType":"DONUT","title":"t"})"), written_chart(R"({"chartType":"DONUT","title":"t"})")},
      {chart(R"({"chartType":"bar"})"), written_chart(R"({"chartType":"bar"})")},
      {chart(R"({"ChartType":"BAR"})"), written_chart(R"({"ChartType":"BAR"})")},
      {chart(R"({"chartType":"BAR","showChart":"false"})"), written_chart(R"({"chartType":"BAR","showChart":"false"})")},
      {chart(R"({"chartType":"BAR","colorOverrides":{"a":1}})"), written_chart(R"({"chartType":"BAR","colorOverrides":{"a":1}})")},
      {chart(R"({"chartType":"BAR","title":7})"), written_chart(R"({"chartType":"BAR","title":7})")},
      {chart("[1,2.50]"), written_chart("[1,2.50]")},
      {chart(R"("BAR")"), written_chart(R"("BAR")")},
  });
  // A repeated member comes back once, at its first place, with its last
  // value.
  EXPECT_EQ(via_text(chart(R"({"title":"a","chartType":"BAR","title":"b"})")),
            written_chart(R"({"title":"b","chartType":"BAR"})"));
  // The view reads without an error and still has a chart, but `known()` gives nothing for it.
  auto spec = DataViewSpec::from_str(chart(R"({"chartType":"DONUT"})"));
  ASSERT_TRUE(spec && spec->chart_spec);
  EXPECT_FALSE(spec->chart_spec->known());
  // The carry hides why a chart was not recognised. Calling the chart reader directly brings out
  // the reason.
  EXPECT_EQ(ChartSpec::read_buffered(*json::parse(R"({"chartType":"DONUT"})")).error().message,
            "unknown chartType DONUT");
  EXPECT_EQ(ChartSpec::read_buffered(*json::parse(R"({"title":"x"})")).error().message,
            "missing field `chartType`");
  // With no chart the writer gives a null value; the view leaves the whole member out instead of
  // writing that null.
  EXPECT_TRUE(ChartCarry::write_json(std::nullopt).is_null());
}

// ---- UTF-8 -------------------------------------------------------------------

TEST(SpecUtf8, TextThatIsNotUtf8IsRefused) {
  // From text: the reader's own check.
  EXPECT_EQ(via_text("{\"name\":\"a\xff\"}"), "error: invalid unicode code point at line 1 column 12");
  // The bytes C0 80 are an overlong form of NUL, which UTF-8 forbids. The column is that of the
  // closing quote, so the string is read to its end before it is checked.
  EXPECT_EQ(via_text("{\"columns\":[{\"id\":\"\xc0\x80\"}]}"),
            "error: invalid unicode code point at line 1 column 22");
  // From a document built in memory: refused before anything is read.
  json::Object o;
  // A good member goes in before the bad one, so the document is refused even though its first
  // member could be read.
  o.insert("name", json::Value(std::string("ok")));
  o.insert("description", json::Value(std::string("\xed\xa0\x80")));  // a surrogate
  // There is no position in this message, because the document was never text.
  EXPECT_EQ(DataViewSpec::from_value(json::Value(o)).error().display(), "invalid unicode code point");
  json::Object keyed;
  // Here the bad bytes are in a member's name, one level down inside a chart. A chart otherwise
  // takes any JSON as it is, so this shows that the check covers names and nested values as well.
  keyed.insert(std::string("bad\xfe"), json::Value::from_i64(1));
  json::Object chart;
  chart.insert("chartSpec", json::Value(keyed));
  EXPECT_EQ(DataViewSpec::from_value(json::Value(chart)).error().display(), "invalid unicode code point");
}

}  // namespace

namespace {

using namespace dataview;

// ---- nesting and nested entry points -------------------------------------------

TEST(SpecNesting, SkippedMembersAreExemptFromTheDepthLimit) {
  // Gives `depth` arrays inside one another under a name the view does not know; the object around
  // them adds one more level.
  const auto nested = [](std::size_t depth) {
    return "{\"unknown\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  // Skipped in text, however deep; built into a document, refused.
  EXPECT_EQ(via_text(nested(200)), std::string(kEmptyView));
  // A million levels would be likely to exhaust the stack if the skip called itself once for each
  // level, so it must not depend on recursion.
  EXPECT_EQ(via_text(nested(1'000'000)), std::string(kEmptyView));
  // The text before the arrays is 11 characters long, so column 138 is the 127th bracket. With the
  // object around it, that would open level 128.
  EXPECT_EQ(via_document(nested(200)), "parse: recursion limit exceeded at line 1 column 138");
  // A member that is read counts its levels: 127 open levels in all.
  const auto held = [](std::size_t depth) {
    return R"({"chartSpec":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  // 126 arrays and the object make 127 levels, the most that is accepted. One more fails at its
  // bracket: 13 characters come before the arrays, and 13 + 127 gives column 140.
  EXPECT_EQ(via_text(held(126)), written_chart(std::string(126, '[') + std::string(126, ']')));
  EXPECT_EQ(via_text(held(127)), "error: recursion limit exceeded at line 1 column 140");
}

TEST(SpecEntryPoints, NestedReadersStartAtTheReadersPosition) {
  // One reader holds five values in a row. Each call below takes the next one and leaves the
  // reader just behind it, so the calls must follow the order of the text. Blanks before and
  // between the values are skipped by the readers.
  json::Reader r(R"( {"id":"a","filterSpec":{"limit":1}} ["x|y",null,null,null,null] "bar" {"chartType":"PIE"} 1.5)");
  auto field = FieldSpec::from_str(r);
  ASSERT_TRUE(field);
  // The filter inside the field is read by the same pass, so the reader then stands at the array
  // meant for the next call.
  EXPECT_EQ(field->filter_spec->limit, 1);
  auto filter = WireFilter::from_str(r);
  ASSERT_TRUE(filter);
  EXPECT_EQ(WireFilter::wildcards_text(*filter->wildcards), "x|y");
  auto cell = WireCellTypeInFieldSpec::from_str(r);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->type, "bar");
  auto chart = ChartCarry::from_str(r);
  // Both conditions are needed before the next line: the read must have worked, and the chart must
  // have been recognised.
  ASSERT_TRUE(chart && chart->known());
  EXPECT_EQ(chart->known()->chart_type, ChartType::Pie);
  // A number is offered to every alternative as a number: only a raw chart
  // takes it.
  auto raw = ChartCarry::from_str(r);
  ASSERT_TRUE(raw && raw->raw());
  // The number is held with its text, so it is compared as "1.5" and not as a floating-point
  // value.
  EXPECT_EQ(raw->raw()->number_text(), "1.5");
  // The five values are used up, so `finish()` has nothing left to report.
  EXPECT_FALSE(r.finish());

  // A number fits neither the string nor the record form of a cell type. The error stands at
  // column 3, the end of the number, so the value was consumed before the choice failed.
  json::Reader bad(R"(1.5)");
  EXPECT_EQ(WireCellTypeInFieldSpec::from_str(bad).error().display(),
            "data did not match any variant of untagged enum WireCellTypeInFieldSpec at line 1 column 3");
  // The same number from a document gives the same message without a position.
  EXPECT_EQ(WireCellTypeInFieldSpec::from_value(json::Value::number_text("1.5")).error().display(),
            "data did not match any variant of untagged enum WireCellTypeInFieldSpec");
  // A data spec can also be read on its own, here from its array form. It is written back as an
  // object, and the null user is left out.
  json::Reader data(R"(["T",null,{"p":{"value":"v"}}])");
  auto d = DataSpec::from_str(data);
  ASSERT_TRUE(d);
  EXPECT_EQ(json::to_text(d->write_json()), R"({"type":"T","properties":{"p":{"value":"v"}}})");
}

}  // namespace
