/*
 * Pins the text the library produces: escapes, number spelling and layout, both from json::Writer
 * appending to a caller's string and from whole values. Parsed numbers keep the spelling they were
 * read with, and the write-back and equality tests build on that. The last test covers member
 * order in json::Object under insert and erase.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json/json.hpp"

namespace {

TEST(JsonWriter, EscapesOnlyWhatJsonRequires) {
  std::string out;
  json::write_string(out, std::string("q\" b\\ s/ \b\f\n\r\t \x01\x1f \x7f \xC3\xA9"));
  EXPECT_EQ(out, "\"q\\\" b\\\\ s/ \\b\\f\\n\\r\\t \\u0001\\u001f \x7f \xC3\xA9\"");
  std::string nul;
  // The explicit length is needed: taken as a C string, the text would end at the NUL and be
  // empty.
  json::write_string(nul, std::string_view("\0", 1));
  EXPECT_EQ(nul, "\"\\u0000\"");
}

TEST(JsonWriter, CompactRecordWithShortestFloats) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.key("i");
  w.i64(-7);
  w.key("u");
  w.u64(18446744073709551615ull);
  w.key("d");
  w.f32(0.1f);
  w.key("f");
  w.f32(12.5f);
  w.key("big");
  // The nearest float is 9999999827968; the shortest digits that read back to it are written
  // instead, as 1e+13.
  w.f32(1e13f);
  w.key("whole");
  w.f32(1.0f);
  w.key("zero");
  w.f32(-0.0f);
  w.key("nan");
  // JSON has no spelling for NaN or infinity, so both are written as null and the key keeps a
  // value.
  w.f32(std::numeric_limits<float>::quiet_NaN());
  w.key("inf");
  w.f32(std::numeric_limits<float>::infinity());
  w.key("list");
  w.begin_array();
  w.boolean(true);
  w.null();
  w.string("s");
  w.begin_array();
  w.end_array();
  w.begin_object();
  w.end_object();
  w.end_array();
  w.end_object();
  EXPECT_EQ(out,
            R"({"i":-7,"u":18446744073709551615,"d":0.1,"f":12.5,"big":1e+13,"whole":1.0,"zero":-0.0,)"
            R"("nan":null,"inf":null,"list":[true,null,"s",[],{}]})");
}

TEST(JsonWriter, StoredFloatsHoldTheirWriterText) {
  EXPECT_EQ(json::Value::from_f32(0.001234f).number_text(), "0.001234");
  EXPECT_EQ(json::Value::from_f32(1.5e-7f).number_text(), "1.5e-7");
  EXPECT_EQ(json::Value::from_f64(1200000.0).number_text(), "1200000.0");
  EXPECT_EQ(json::Value::from_f64(0.1).number_text(), "0.1");
  EXPECT_EQ(json::Value::from_f64(1.0).number_text(), "1.0");
  EXPECT_EQ(json::Value::from_f64(-0.0).number_text(), "-0.0");
  // Widening 0.3f to double keeps the float's rounding error, and the shortest text for that
  // double has to show it.
  EXPECT_EQ(json::Value::from_f64(static_cast<double>(0.3f)).number_text(), "0.30000001192092896");
  EXPECT_TRUE(json::Value::from_f64(std::nan("")).is_null());
}

TEST(JsonWriter, ParsedDocumentsWriteBackByteForByte) {
  const char* texts[] = {
      R"({"b":1.50,"a":[1E3,-0.0,"\u0001é/"],"c":{},"d":[]})",
      R"([null,true,false,123456789012345678901234567890])",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const auto v = json::parse(text);
    ASSERT_TRUE(v.has_value());
    // The loop compares a second writing with this first one. The check after it pins the literal
    // result: spaces go, while 1.50 and 1E3 keep their spelling.
    const std::string once = json::to_text(*v);
    const auto again = json::parse(once);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(json::to_text(*again), once);
    EXPECT_TRUE(json::value_eq(*v, *again));
  }
  EXPECT_EQ(json::to_text(*json::parse(R"({ "b" : 1.50 , "a" : [ 1E3 ] })")), R"({"b":1.50,"a":[1E3]})");
}

TEST(JsonWriter, PrettyLayout) {
  const auto v = json::parse(R"({"format":1,"root":{"kind":"split","fraction":0.62,"tabs":[],"x":{}},"list":[1,"a"]})");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(json::to_pretty_text(*v),
            "{\n"
            "  \"format\": 1,\n"
            "  \"root\": {\n"
            "    \"kind\": \"split\",\n"
            "    \"fraction\": 0.62,\n"
            "    \"tabs\": [],\n"
            "    \"x\": {}\n"
            "  },\n"
            "  \"list\": [\n"
            "    1,\n"
            "    \"a\"\n"
            "  ]\n"
            "}");
  // Empty containers stay on one line at the top level too, as `tabs` and `x` do above.
  EXPECT_EQ(json::to_pretty_text(json::Value(json::Object())), "{}");
}

TEST(JsonValue, EqualityIgnoresMemberOrderButNotNumberText) {
  auto eq = [](const char* a, const char* b) { return json::value_eq(*json::parse(a), *json::parse(b)); };
  EXPECT_TRUE(eq(R"({"a":1,"b":2})", R"({"b":2,"a":1})"));
  EXPECT_FALSE(eq("[1,2]", "[2,1]"));
  EXPECT_FALSE(eq("1", "1.0"));
  EXPECT_FALSE(eq("10", "1e1"));
  EXPECT_FALSE(eq(R"({"a":1})", R"({"a":1,"b":2})"));
  // Both objects have two members, so equal sizes are not enough; the keys must match as well.
  EXPECT_FALSE(eq(R"({"a":1,"c":2})", R"({"a":1,"b":2})"));
  EXPECT_FALSE(eq("null", "false"));
  EXPECT_TRUE(eq(R"({"x":[{"y":"z"}]})", R"({"x":[{"y":"z"}]})"));
}

TEST(JsonValue, InsertReplacesInPlaceAndEraseKeepsOrder) {
  json::Object o;
  for (int i = 0; i < 40; ++i) o.insert("k" + std::to_string(i), json::Value::from_i64(i));
  o.insert("k3", json::Value("three"));
  EXPECT_EQ(o.size(), 40u);
  EXPECT_EQ(o.members()[3].value.as_string(), "three");
  EXPECT_TRUE(o.erase("k0"));
  EXPECT_FALSE(o.erase("k0"));
  // Erasing k0 moves every later member down one place, so lookups by key must still find k39, now
  // at index 38, and k3, at index 2.
  EXPECT_EQ(o.members()[0].key, "k1");
  EXPECT_EQ(o.find("k39")->number_text(), "39");
  EXPECT_EQ(o.find("k3")->as_string(), "three");
}

}  // namespace
