/*
 * Checks how JSON fills a C++ struct through a json::Schema specialisation, which ties each member
 * to a key, a kind and a presence class. Two roads are compared: json::record_from_text reads the
 * text directly, and json::record_from_value starts from a document that json::parse has already
 * built. Helpers reduce each outcome to "ok" or the displayed error, so one table can hold the
 * expected result of both roads. The other cases cover presence rules, nesting depth, records
 * given as arrays and maps of strings.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/json.hpp"

namespace {

// One field of each presence class and the main kinds.
struct Sample {
  std::string name;                  // required
  std::int64_t count = 0;            // defaulted
  std::optional<std::string> note;   // optional (array must reach it)
  std::vector<std::string> tags;     // defaulted
  std::optional<json::Value> extra;  // optional, defaulted
};

// Both fields are defaulted in the schema, so an empty object or array is already a complete Pair.
struct Pair {
  std::string a;
  std::string b;
};

}  // namespace

// A specialisation of a json template must stand in a namespace that encloses json, so the unnamed
// namespace is closed before it and opened again after it. It also has to come before the first
// use that would instantiate the schema.
template <>
struct json::Schema<Sample> {
  // This text shows up in error messages, as in "expected struct Sample".
  static constexpr std::string_view name = "Sample";
  // The order matters: a record given as an array is matched by position, so `["x",1,null]` sets
  // name, count and note. The array size is deduced and gives the 5 in "with 5 elements".
  // Deduction also needs json::field to return one and the same type for every kind.
  static constexpr std::array fields{
      json::field<json::kind::Text, &Sample::name>("name", json::Presence::Required),
      json::field<json::kind::I64, &Sample::count>("count", json::Presence::Defaulted),
      json::field<json::kind::Opt<json::kind::Text>, &Sample::note>("note", json::Presence::Optional),
      json::field<json::kind::List<json::kind::Text>, &Sample::tags>("tags", json::Presence::Defaulted),
      json::field<json::kind::Opt<json::kind::Any>, &Sample::extra>("extra", json::Presence::OptionalDefaulted),
  };
};

template <>
struct json::Schema<Pair> {
  static constexpr std::string_view name = "Pair";
  static constexpr std::array fields{
      json::field<json::kind::Text, &Pair::a>("a", json::Presence::Defaulted),
      json::field<json::kind::Text, &Pair::b>("b", json::Presence::Defaulted),
  };
};

namespace {

using json::NumberWording;

std::string text_error(std::string_view text, NumberWording w = NumberWording::Plain) {
  // Errors from this road carry a line and column, which display() appends.
  auto r = json::record_from_text<Sample>(text, w);
  return r ? std::string("ok") : r.error().display();
}

std::string value_error(std::string_view text, NumberWording w = NumberWording::Plain) {
  auto v = json::parse(text);
  // The prefix tells a text that never became a document from a document that does not fit the
  // record.
  if (!v) return "parse: " + v.error().display();
  // The document is handed over by move, so v must not be read after this call.
  auto r = json::record_from_value<Sample>(std::move(*v), w);
  return r ? std::string("ok") : r.error().display();
}

// The same inputs on both roads: the text road adds positions and sees
// repeated keys; the document road has neither.
TEST(JsonRecord, ErrorTextsOnBothRoads) {
  struct Case {
    // As arrays, `[]` fails at length 0 because name is required. `["x"]` passes over the
    // defaulted count and fails at note with length 2, although an object may leave note out.
    // `["x",1,null]` is enough, since the two fields after note have defaults.
    const char* text;
    // The column is that of the last character read. In `{"name":5}` the number is consumed,
    // giving column 9, but in `{"name":[]}` the bracket is only looked at, so the error stays on
    // the colon at column 8. A duplicate is reported at the closing quote of the second key, even
    // when the first value was null.
    const char* from_text;
    // Repeated keys are already merged by json::parse, hence "ok" here. A number that does not fit
    // i64 is just "invalid number", whereas the text road describes its value, writing `1e3` as
    // `1000.0`. With six array elements this road reports the full length 6, while the text road
    // stops at the sixth element.
    const char* from_value;
  };
  // The i64 limits are tested on both sides: 9223372036854775808 is one above the maximum, while
  // the same digits with a minus sign are exactly the minimum.
  const Case cases[] = {
      {R"({"name":"x"})", "ok", "ok"},
      {R"({})", "missing field `name` at line 1 column 2", "missing field `name`"},
      {R"({"count":1})", "missing field `name` at line 1 column 11", "missing field `name`"},
      {R"({"name":"x","name":"y"})", "duplicate field `name` at line 1 column 18", "ok"},
      {R"({"name":"x","note":null,"note":"y"})", "duplicate field `note` at line 1 column 30", "ok"},
      {R"({"name":null})", "invalid type: null, expected a string at line 1 column 12",
       "invalid type: null, expected a string"},
      {R"({"name":5})", "invalid type: number, expected a string at line 1 column 9",
       "invalid type: number, expected a string"},
      {R"({"name":true})", "invalid type: boolean `true`, expected a string at line 1 column 12",
       "invalid type: boolean `true`, expected a string"},
      {R"({"name":[]})", "invalid type: sequence, expected a string at line 1 column 8",
       "invalid type: sequence, expected a string"},
      {R"({"name":{}})", "invalid type: map, expected a string at line 1 column 8",
       "invalid type: map, expected a string"},
      {R"({"name":"x","tags":null})", "invalid type: null, expected a sequence at line 1 column 23",
       "invalid type: null, expected a sequence"},
      {R"({"name":"x","tags":["a",1]})", "invalid type: number, expected a string at line 1 column 25",
       "invalid type: number, expected a string"},
      {R"({"name":"x","count":1.0})", "invalid type: floating point `1.0`, expected i64 at line 1 column 23",
       "invalid number"},
      {R"({"name":"x","count":1e3})", "invalid type: floating point `1000.0`, expected i64 at line 1 column 23",
       "invalid number"},
      {R"({"name":"x","count":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 39", "invalid number"},
      {R"({"name":"x","count":-9223372036854775808})", "ok", "ok"},
      {R"({"name":"x","count":"5"})", "invalid type: string \"5\", expected i64 at line 1 column 23",
       "invalid type: string \"5\", expected i64"},
      {R"("x")", "invalid type: string \"x\", expected struct Sample at line 1 column 3",
       "invalid type: string \"x\", expected struct Sample"},
      {R"(null)", "invalid type: null, expected struct Sample at line 1 column 4",
       "invalid type: null, expected struct Sample"},
      {R"(7)", "invalid type: number, expected struct Sample at line 1 column 1",
       "invalid type: number, expected struct Sample"},
      {R"([])", "invalid length 0, expected struct Sample with 5 elements at line 1 column 2",
       "invalid length 0, expected struct Sample with 5 elements"},
      {R"(["x"])", "invalid length 2, expected struct Sample with 5 elements at line 1 column 5",
       "invalid length 2, expected struct Sample with 5 elements"},
      {R"(["x",1,null])", "ok", "ok"},
      {R"(["x",1,null,[],null,0])", "trailing characters at line 1 column 21",
       "invalid length 6, expected fewer elements in array"},
      {R"(["x",1,null,[],null,])", "trailing comma at line 1 column 21",
       "parse: trailing comma at line 1 column 21"},
      // An undeclared member is only skipped, yet its value must still be
      // well-formed JSON, with the document road's wording.
      {R"({"name":"x","z":[1,]})", "trailing comma at line 1 column 20",
       "parse: trailing comma at line 1 column 20"},
      {R"({"name":"x","z":{"a":1,}})", "trailing comma at line 1 column 24",
       "parse: trailing comma at line 1 column 24"},
      {R"({"name":"x","extra":nul})", "expected ident at line 1 column 24",
       "parse: expected ident at line 1 column 24"},
      {R"({"name":"x","note":nope})", "expected ident at line 1 column 21",
       "parse: expected ident at line 1 column 21"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(text_error(c.text), c.from_text);
    EXPECT_EQ(value_error(c.text), c.from_value);
  }
}

TEST(JsonRecord, DetailedWordingDescribesNumbersByValue) {
  // Plain wording would say only "number" here.
  EXPECT_EQ(text_error(R"({"name":5})", NumberWording::Detailed),
            "invalid type: integer `5`, expected a string at line 1 column 9");
  // The number is described by its value and not its spelling, so the last zero of `-1.50` is
  // gone.
  EXPECT_EQ(value_error(R"({"name":-1.50})", NumberWording::Detailed),
            "invalid type: floating point `-1.5`, expected a string");
  // Describing by value needs a double, and 1e400 is beyond its range, so this error replaces the
  // type error. Column 13 is the last digit.
  EXPECT_EQ(text_error(R"({"name":1e400})", NumberWording::Detailed), "number out of range at line 1 column 13");
}

TEST(JsonRecord, WhitespaceReadLookingForTheBracketMovesTheErrorPosition) {
  EXPECT_EQ(text_error("{\n  \"count\": 1\n  }"), "missing field `name` at line 3 column 3");
  // The key ends at column 18, but the two blanks before the colon are read before the duplicate
  // is reported, which moves it to column 20.
  EXPECT_EQ(text_error("{\"name\":\"a\",\"name\"  :1}"), "duplicate field `name` at line 1 column 20");
}

TEST(JsonRecord, PresenceClassesFillTheRecord) {
  // The members come in a different order from the schema, and `other` is undeclared, so keys are
  // matched by name and unknown ones are dropped.
  auto full = json::record_from_text<Sample>(
      R"({"extra":{"z":1.50},"note":"n","count":-4,"tags":["t"],"name":"x","other":[1,{"q":null}]})",
      NumberWording::Plain);
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->name, "x");
  EXPECT_EQ(full->count, -4);
  // An empty optional never equals a string, so this also proves that note is set.
  EXPECT_EQ(full->note, "n");
  EXPECT_EQ(full->tags, std::vector<std::string>{"t"});
  ASSERT_TRUE(full->extra.has_value());
  EXPECT_EQ(json::to_text(*full->extra), R"({"z":1.50})");

  // An explicit null leaves extra empty; it does not become an optional holding a null value.
  auto bare = json::record_from_text<Sample>(R"({"name":"x","note":null,"extra":null})", NumberWording::Plain);
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->count, 0);
  EXPECT_FALSE(bare->note.has_value());
  EXPECT_TRUE(bare->tags.empty());
  EXPECT_FALSE(bare->extra.has_value());

  auto arr = json::record_from_text<Sample>(R"(["x", 2, "n"])", NumberWording::Plain);
  ASSERT_TRUE(arr.has_value());
  EXPECT_EQ(arr->count, 2);
  EXPECT_EQ(arr->note, "n");
}

TEST(JsonRecord, UnknownMembersNestDeeperThanTheLimitOnlyWhenSkipped) {
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  EXPECT_EQ(text_error(R"({"name":"x","junk":)" + deep + "}"), "ok");
  const std::string known = R"({"name":"x","extra":)" + deep + "}";
  // The text before the brackets is 20 characters long and the object is level 1, so the 127th
  // bracket is level 128 and stands at column 147.
  EXPECT_EQ(text_error(known), "recursion limit exceeded at line 1 column 147");
  // The record's own object is the first level: 126 more fit under a known key.
  EXPECT_EQ(text_error(R"({"name":"x","extra":)" + std::string(126, '[') + std::string(126, ']') + "}"), "ok");
}

TEST(JsonRecord, AllDefaultedRecordReadsFromEmptyShapes) {
  for (const char* text : {"[]", "{}", " [ ] "}) {
    auto p = json::record_from_text<Pair>(text, NumberWording::Plain);
    ASSERT_TRUE(p.has_value()) << text;
    EXPECT_EQ(p->a, "");
  }
  // All three elements are counted before the refusal, so the message says 3 though Pair has two
  // fields.
  auto two = json::record_from_value<Pair>(*json::parse(R"(["1","2","3"])"), NumberWording::Plain);
  ASSERT_FALSE(two.has_value());
  EXPECT_EQ(two.error().message, "invalid length 3, expected fewer elements in array");
}

struct Params {
  json::kind::StringMap::type pairs;
};

}  // namespace

// The key `p` and the member `pairs` differ, which shows that keys come from the schema and not
// from member names.
template <>
struct json::Schema<Params> {
  static constexpr std::string_view name = "Params";
  static constexpr std::array fields{
      json::field<json::kind::StringMap, &Params::pairs>("p", json::Presence::Defaulted),
  };
};

namespace {

TEST(JsonRecord, StringMapKeepsOrderAndWritesOtherValuesCompactly) {
  const char* text = R"({"p":{"b":"x","a":5,"c":null,"d":{"k": [1, 2.50]},"e":true}})";
  using Pairs = json::kind::StringMap::type;
  // Strings are stored without quotes; other values become JSON text with blanks removed and
  // number spelling kept, so `[1, 2.50]` turns into `[1,2.50]`. A null inside the map is the text
  // "null". With `b` listed before `a`, sorted output would fail the comparison.
  const Pairs want{{"b", "x"}, {"a", "5"}, {"c", "null"}, {"d", R"({"k":[1,2.50]})"}, {"e", "true"}};
  auto from_text = json::record_from_text<Params>(text, NumberWording::Plain);
  ASSERT_TRUE(from_text.has_value());
  EXPECT_EQ(from_text->pairs, want);
  auto from_value = json::record_from_value<Params>(*json::parse(text), NumberWording::Plain);
  ASSERT_TRUE(from_value.has_value());
  EXPECT_EQ(from_value->pairs, want);

  // Null for the whole map means no pairs. That leniency belongs to this kind, since the defaulted
  // tags list in Sample refuses null.
  auto null_map = json::record_from_value<Params>(*json::parse(R"({"p":null})"), NumberWording::Plain);
  ASSERT_TRUE(null_map.has_value());
  EXPECT_TRUE(null_map->pairs.empty());
  auto arr = json::record_from_value<Params>(*json::parse(R"({"p":[]})"), NumberWording::Plain);
  EXPECT_EQ(arr.error().message, "invalid type: sequence, expected an object of string values");
  auto num = json::record_from_value<Params>(*json::parse(R"({"p":5})"), NumberWording::Plain);
  // Here the number is described by value even under plain wording, unlike a text field, which
  // reports just "number".
  EXPECT_EQ(num.error().message, "invalid type: integer `5`, expected an object of string values");
}

}  // namespace
