#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace {

// One record over the kinds that read null as empty and the number kinds
// named for their errors.
struct Extras {
  std::vector<std::string> list;
  std::map<std::string, std::string> map;
  float width = 0;
  std::uint64_t count = 0;
};

}  // namespace

template <>
struct json::Schema<Extras> {
  static constexpr std::string_view name = "Extras";
  static constexpr std::array fields{
      json::field<json::kind::NullableList<json::kind::Text>, &Extras::list>("list", json::Presence::Defaulted),
      json::field<json::kind::NullableMap<json::kind::Text>, &Extras::map>("map", json::Presence::Defaulted),
      json::field<json::kind::FiniteF32, &Extras::width>("width", json::Presence::Defaulted),
      json::field<json::kind::Usize, &Extras::count>("count", json::Presence::Defaulted),
  };
};

namespace {

using json::NumberWording;

// The record read from text and from its parsed document, each as "ok" or
// the error's display text; both roads must agree on what they accept.
struct Both {
  std::string text;
  std::string value;
  Extras record;
};

Both read_both(std::string_view text) {
  Both out;
  auto t = json::record_from_text<Extras>(text, NumberWording::Detailed);
  out.text = t ? "ok" : t.error().display();
  if (t) out.record = *t;
  auto doc = json::parse(text);
  if (!doc) {
    out.value = "parse: " + doc.error().display();
    return out;
  }
  auto v = json::record_from_value<Extras>(std::move(*doc), NumberWording::Detailed);
  out.value = v ? "ok" : v.error().display();
  return out;
}

TEST(NullableKinds, NullReadsAsEmptyOnBothRoads) {
  const Both b = read_both(R"({"list":null,"map":null})");
  EXPECT_EQ(b.text, "ok");
  EXPECT_EQ(b.value, "ok");
  EXPECT_TRUE(b.record.list.empty());
  EXPECT_TRUE(b.record.map.empty());

  const Both full = read_both(R"({"list":["a","b"],"map":{"k":"v"}})");
  EXPECT_EQ(full.text, "ok");
  EXPECT_EQ(full.value, "ok");
  EXPECT_EQ(full.record.list, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(full.record.map, (std::map<std::string, std::string>{{"k", "v"}}));

  const Both wrong = read_both(R"({"list":{}})");
  EXPECT_EQ(wrong.text, "invalid type: map, expected a sequence at line 1 column 8");
  EXPECT_EQ(wrong.value, "invalid type: map, expected a sequence");
}

TEST(FiniteF32, RefusesWhatTheFloatRangeCannotHold) {
  struct Case {
    const char* text;
    const char* from_text;
    const char* from_value;
    float want;
  } cases[] = {
      {R"({"width":12.5})", "ok", "ok", 12.5f},
      {R"({"width":-3})", "ok", "ok", -3.0f},
      {R"({"width":3.4028234e38})", "ok", "ok", 3.4028234e38f},
      // Halfway between the largest float and 2^128 rounds to infinity.
      {R"({"width":3.4028235677973366e38})",
       "invalid value: floating point `3.4028235677973366e+38`, expected f32 at line 1 column 30",
       "invalid value: floating point `3.4028235677973366e+38`, expected f32", 0},
      {R"({"width":1e40})", "invalid value: floating point `1e+40`, expected f32 at line 1 column 13",
       "invalid value: floating point `1e+40`, expected f32", 0},
      {R"({"width":-3.5e38})", "invalid value: floating point `-3.5e+38`, expected f32 at line 1 column 16",
       "invalid value: floating point `-3.5e+38`, expected f32", 0},
      {R"({"width":"1"})", "invalid type: string \"1\", expected f32 at line 1 column 12",
       "invalid type: string \"1\", expected f32", 0},
      {R"({"width":null})", "invalid type: null, expected f32 at line 1 column 13", "invalid type: null, expected f32",
       0},
  };
  for (const Case& c : cases) {
    const Both b = read_both(c.text);
    EXPECT_EQ(b.text, c.from_text) << c.text;
    EXPECT_EQ(b.value, c.from_value) << c.text;
    if (b.text == "ok") {
      EXPECT_EQ(b.record.width, c.want) << c.text;
    }
  }
}

TEST(Usize, IsAnUnsignedCountNamedUsize) {
  const Both ok = read_both(R"({"count":18446744073709551615})");
  EXPECT_EQ(ok.text, "ok");
  EXPECT_EQ(ok.value, "ok");
  EXPECT_EQ(ok.record.count, 18446744073709551615u);
  EXPECT_EQ(read_both(R"({"count":-1})").text, "invalid value: integer `-1`, expected usize at line 1 column 11");
  EXPECT_EQ(read_both(R"({"count":"3"})").text, "invalid type: string \"3\", expected usize at line 1 column 12");
  EXPECT_EQ(read_both(R"({"count":"3"})").value, "invalid type: string \"3\", expected usize");
  EXPECT_EQ(read_both(R"({"count":true})").value, "invalid type: boolean `true`, expected usize");
}

TEST(DocumentWriter, BuildsTheValueTheTextWriterWrites) {
  const auto emit = [](auto& w) {
    w.begin_object();
    w.key("a");
    w.i64(-3);
    w.key("list");
    w.begin_array();
    w.boolean(true);
    w.null();
    w.f32(0.5f);
    w.begin_object();
    w.end_object();
    w.end_array();
    w.key("u");
    w.u64(18446744073709551615u);
    w.key("f");
    w.f32(1.1f);
    w.key("s");
    w.string("x\"y");
    w.key("v");
    w.value(json::Value(json::Array{json::Value("z")}));
    w.key("a");  // a name given again keeps its first place, last value
    w.string("last");
    w.end_object();
  };
  json::DocumentWriter d;
  emit(d);
  const json::Value doc = d.take();
  EXPECT_EQ(json::to_text(doc),
            R"({"a":"last","list":[true,null,0.5,{}],"u":18446744073709551615,"f":1.1,"s":"x\"y","v":["z"]})");

  // A bare scalar is a whole document too.
  json::DocumentWriter scalar;
  scalar.string("only");
  EXPECT_EQ(scalar.take(), json::Value("only"));
}

TEST(IntoDocument, KeepsFirstPlaceAndLastValueAtEveryLevel) {
  json::Reader r(R"({"a":1,"b":[{"x":1,"y":2,"x":3}],"a":2})");
  json::Value buffered;
  ASSERT_FALSE(r.read_buffered(buffered));
  ASSERT_EQ(buffered.as_object().size(), 3u);  // the buffered copy holds "a" twice
  const json::Value doc = json::into_document(std::move(buffered));
  EXPECT_EQ(json::to_text(doc), R"({"a":2,"b":[{"x":3,"y":2}]})");
}

// The document road reads each member's value in place; a repeated name must
// still keep its first place and take its last value, at any depth, with
// names that need unescaping (read through the reader's scratch buffer, as
// the values' strings are) and objects large enough for the name index.
// Checked against the buffered copy made into a document, on generated text.
TEST(IntoDocument, ParseAgreesWithTheBufferedCopyOnGeneratedObjects) {
  std::mt19937 rng(56);
  const std::vector<std::string> names = {R"("a")", R"("b")", R"("\u0061")", R"("c\"d")", R"("\u00e9")",
                                          R"("long name past the short form")"};
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  std::function<std::string(int)> value = [&](int depth) -> std::string {
    switch (depth > 3 ? pick(3) : pick(5)) {
      case 0: return std::to_string(pick(1000));
      case 1: return R"("s\t)" + std::to_string(pick(50)) + R"( with a tail \u00e8")";
      case 2: return "null";
      case 3: {
        std::string out = "[";
        for (std::size_t i = 0, n = pick(4); i < n; ++i) out += (i ? "," : "") + value(depth + 1);
        return out + "]";
      }
      default: {
        std::string out = "{";
        // Up to 30 members over few names (many repeats), or over numbered
        // names (past the index threshold) now and then.
        const bool wide = pick(4) == 0;
        for (std::size_t i = 0, n = pick(30); i < n; ++i) {
          const std::string name = wide ? "\"n" + std::to_string(pick(40)) + "\"" : names[pick(names.size())];
          out += (i ? "," : "") + name + ":" + value(depth + 1);
        }
        return out + "}";
      }
    }
  };
  for (int round = 0; round < 300; ++round) {
    const std::string text = "{\"top\":" + value(0) + ",\"top\":" + value(0) + "}";
    auto doc = json::parse(text);
    ASSERT_TRUE(doc.has_value()) << doc.error().display();
    json::Reader r(text);
    json::Value buffered;
    ASSERT_FALSE(r.read_buffered(buffered)) << text;
    EXPECT_EQ(json::to_text(*doc), json::to_text(json::into_document(std::move(buffered)))) << text;
  }
  // A failure inside a member's value is reported as before the in-place read.
  EXPECT_EQ(json::parse(R"({"a":1,"a":[1,}])").error().display(), "expected value at line 1 column 15");
  EXPECT_EQ(json::parse(R"({"a":{"b" 1}})").error().display(), "expected `:` at line 1 column 11");
}

TEST(CheckUtf8, FindsABadStringOrNameAtAnyDepth) {
  EXPECT_FALSE(json::check_utf8(json::Value("caf\xc3\xa9")));
  EXPECT_FALSE(json::check_utf8(json::Value(json::Object{})));

  json::Value deep("ok");
  for (int i = 0; i < 1000; ++i) deep = json::Value(json::Array{std::move(deep)});  // deeper than any reader allows
  EXPECT_FALSE(json::check_utf8(deep));

  json::Value bad_leaf("\xed\xa0\x80");  // a surrogate
  for (int i = 0; i < 1000; ++i) bad_leaf = json::Value(json::Array{std::move(bad_leaf)});
  auto f = json::check_utf8(bad_leaf);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->display(), "invalid unicode code point");

  json::Object named;
  named.insert("fine", json::Value(true));
  named.insert("\xff", json::Value());
  EXPECT_TRUE(json::check_utf8(json::Value(std::move(named))));
}

}  // namespace
