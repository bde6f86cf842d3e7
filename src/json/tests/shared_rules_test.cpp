// Rules the view specification's records rely on: integer widths, maps,
// one-character members, catch-all members and untagged choices.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <variant>

#include "json/json.hpp"

namespace {

struct Counts {
  std::uint32_t a = 0;
  std::map<std::string, std::int32_t> by_name;
  char32_t mark = U'?';
};

struct WithExtra {
  std::string kind;
  json::Object extra;  // undeclared members, first appearance order
};

struct Pair {
  std::string a;
  std::string b;
};

// A property value: a record, a text, or any value.
using Prop = std::variant<Pair, std::string, json::Value>;
// The first alternative that reads wins, so Any must come last: it would also take the records and
// texts meant for Pair and std::string. Each attempt fills its own local, moved into `out` only on
// success, and the comma expression assigns before it returns true.
struct PropChoice {
  static constexpr std::string_view name = "PropertyValue";
  using type = Prop;
  static bool pick(const json::Value& v, type& out, json::NumberWording w) {
    if (Pair p; json::try_read<json::kind::Record<Pair>>(v, p, w)) return out = std::move(p), true;
    if (std::string s; json::try_read<json::kind::Text>(v, s, w)) return out = std::move(s), true;
    if (json::Value any; json::try_read<json::kind::Any>(v, any, w)) return out = std::move(any), true;
    return false;
  }
};
// The same without the any-value alternative.
struct StrictChoice {
  static constexpr std::string_view name = "Strict";
  using type = std::variant<Pair, std::string>;
  // With no any-value fallback, a number or an array ends at `return false`, which surfaces as the
  // "did not match any variant" error carrying the name above.
  static bool pick(const json::Value& v, type& out, json::NumberWording w) {
    if (Pair p; json::try_read<json::kind::Record<Pair>>(v, p, w)) return out = std::move(p), true;
    if (std::string s; json::try_read<json::kind::Text>(v, s, w)) return out = std::move(s), true;
    return false;
  }
};

struct Holder {
  StrictChoice::type value;
  std::vector<Prop> props;
};

}  // namespace

// A specialization of json::Schema must be declared in a namespace that encloses json. An unnamed
// namespace is not one, so it is closed before the four schemas and reopened after them.
template <>
struct json::Schema<Counts> {
  static constexpr std::string_view name = "Counts";
  // std::array deduces one element type from all its initializers, so json::field has to return
  // the same type whatever the kind and member pointer. The string is the JSON key and may differ
  // from the member, as `byName` does from by_name.
  static constexpr std::array fields{
      json::field<json::kind::U32, &Counts::a>("a", json::Presence::Defaulted),
      json::field<json::kind::Map<json::kind::I32>, &Counts::by_name>("byName", json::Presence::Defaulted),
      json::field<json::kind::Char, &Counts::mark>("mark", json::Presence::Defaulted),
  };
};

template <>
struct json::Schema<WithExtra> {
  static constexpr std::string_view name = "WithExtra";
  static constexpr std::array fields{
      json::field<json::kind::Text, &WithExtra::kind>("type", json::Presence::Required),
  };
  static constexpr auto catch_all = &WithExtra::extra;
};

// Only `a` is required, and that decides the untagged choices: `{"a":"x"}` reads as a Pair,
// `{"b":"no a"}` does not.
template <>
struct json::Schema<Pair> {
  static constexpr std::string_view name = "Pair";
  static constexpr std::array fields{
      json::field<json::kind::Text, &Pair::a>("a", json::Presence::Required),
      json::field<json::kind::Text, &Pair::b>("b", json::Presence::Defaulted),
  };
};

template <>
struct json::Schema<Holder> {
  static constexpr std::string_view name = "Holder";
  static constexpr std::array fields{
      json::field<json::kind::Untagged<StrictChoice>, &Holder::value>("value", json::Presence::Required),
      json::field<json::kind::List<json::kind::Untagged<PropChoice>>, &Holder::props>("props",
                                                                                     json::Presence::Defaulted),
  };
};

namespace {

using json::NumberWording;

template <class R>
std::string from_text(std::string_view text) {
  auto r = json::record_from_text<R>(text, NumberWording::Detailed);
  return r ? std::string("ok") : r.error().display();
}

// Goes through a parsed document, so record errors carry no line or column and repeated keys are
// already merged. The "parse: " prefix keeps a syntax error from passing for a record error.
template <class R>
std::string from_doc(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return "parse: " + v.error().display();
  auto r = json::record_from_value<R>(std::move(*v), NumberWording::Detailed);
  return r ? std::string("ok") : r.error().display();
}

TEST(JsonSharedRules, IntegerWidthsOnBothRoads) {
  struct Case {
    const char* text;
    const char* from_text;
  };
  // Each value starts at column 6 and the column reported is its last character, so the ten digits
  // of 4294967296, one above the u32 maximum, end at 15. The 21 digits of 184467440737095516160
  // exceed 64 bits too, so it is worded as floating point; 1e400 exceeds even a double and gets
  // the range error.
  const Case cases[] = {
      {R"({"a":4294967295})", "ok"},
      {R"({"a":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 15"},
      {R"({"a":2.0})", "invalid type: floating point `2.0`, expected u32 at line 1 column 8"},
      {R"({"a":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 7"},
      {R"({"a":"1"})", "invalid type: string \"1\", expected u32 at line 1 column 8"},
      {R"({"a":184467440737095516160})", "invalid type: floating point `1.844674407370955e+20`, expected u32 at line 1 column 26"},
      {R"({"a":1e400})", "number out of range at line 1 column 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(from_text<Counts>(c.text), c.from_text);
  }
  // From a document these three numbers give only `invalid number`, even under
  // NumberWording::Detailed.
  for (const char* text : {R"({"a":4294967296})", R"({"a":2.0})", R"({"a":-1})"}) {
    EXPECT_EQ(from_doc<Counts>(text), "invalid number") << text;
  }
}

TEST(JsonSharedRules, MapsKeepTheLaterValueInNameOrder) {
  // A repeated map key is no error, unlike a repeated declared member: `b` reads as 1 and is then
  // replaced by 3.
  auto c = json::record_from_text<Counts>(R"({"byName":{"b":1,"a":2,"b":3}})", NumberWording::Detailed);
  ASSERT_TRUE(c.has_value());
  const std::map<std::string, std::int32_t> want{{"a", 2}, {"b", 3}};
  EXPECT_EQ(c->by_name, want);
  // The `[` stands at column 11, but the error says 10: a wrong container is reported before its
  // bracket is consumed.
  EXPECT_EQ(from_text<Counts>(R"({"byName":[]})"), "invalid type: sequence, expected a map at line 1 column 10");
  EXPECT_EQ(from_doc<Counts>(R"({"byName":{"x":"y"}})"), "invalid type: string \"y\", expected i32");
  EXPECT_EQ(from_text<Counts>(R"({"byName":{"x":2147483648}})"),
            "invalid value: integer `2147483648`, expected i32 at line 1 column 25");
}

TEST(JsonSharedRules, OneCharacterMembers) {
  auto c = json::record_from_text<Counts>(R"({"mark":"é"})", NumberWording::Detailed);
  ASSERT_TRUE(c.has_value());
  // `é` is two bytes in UTF-8 but one code point, so the one-character rule counts characters, not
  // bytes.
  EXPECT_EQ(c->mark, U'\u00e9');
  // Too many and too few characters are both refused once the string has been read, so the column
  // is that of the closing quote: 12 for `ab`, 10 for the empty text.
  EXPECT_EQ(from_text<Counts>(R"({"mark":"ab"})"), "invalid value: string \"ab\", expected a character at line 1 column 12");
  EXPECT_EQ(from_text<Counts>(R"({"mark":""})"), "invalid value: string \"\", expected a character at line 1 column 10");
  EXPECT_EQ(from_doc<Counts>(R"({"mark":5})"), "invalid type: integer `5`, expected a character");
}

TEST(JsonSharedRules, CatchAllKeepsUndeclaredMembers) {
  auto w = json::record_from_text<WithExtra>(R"({"z":1,"type":"t","y":[1.50],"z":{"q":2}})",
                                             NumberWording::Detailed);
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->kind, "t");
  // `z` came twice: the later value wins but keeps the place of the first, ahead of `y`. `type`
  // went to `kind` and is not repeated here.
  EXPECT_EQ(json::to_text(json::Value(w->extra)), R"({"z":{"q":2},"y":[1.50]})");

  auto d = json::record_from_value<WithExtra>(*json::parse(R"({"type":"t","b":1,"a":2})"), NumberWording::Detailed);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(json::to_text(json::Value(d->extra)), R"({"b":1,"a":2})");

  EXPECT_EQ(from_text<WithExtra>(R"(["t"])"), "invalid type: sequence, expected struct WithExtra at line 1 column 0");
  EXPECT_EQ(from_doc<WithExtra>(R"(["t"])"), "invalid type: sequence, expected struct WithExtra");
  // A repeat is refused as soon as its key is read: the second `"type"` ends at column 18, before
  // its value.
  EXPECT_EQ(from_text<WithExtra>(R"({"type":"t","type":"u"})"), "duplicate field `type` at line 1 column 18");
  EXPECT_EQ(from_text<WithExtra>("{}"), "missing field `type` at line 1 column 2");
  EXPECT_EQ(from_doc<WithExtra>("{}"), "missing field `type`");
  // Undeclared values are kept, so they count against the nesting limit.
  EXPECT_EQ(from_text<WithExtra>(R"({"type":"t","x":)" + std::string(130, '[') + std::string(130, ']') + "}"),
            "recursion limit exceeded at line 1 column 143");
}

TEST(JsonSharedRules, UntaggedChoicesTryAlternativesInOrder) {
  auto h = json::record_from_text<Holder>(R"({"value":"s","props":[{"a":"x"},"t",1.5,{"b":"no a"},[1]]})",
                                          NumberWording::Detailed);
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(std::get<std::string>(h->value), "s");
  ASSERT_EQ(h->props.size(), 5u);
  EXPECT_EQ(std::get<Pair>(h->props[0]).a, "x");
  EXPECT_EQ(std::get<std::string>(h->props[1]), "t");
  EXPECT_EQ(std::get<json::Value>(h->props[2]).number_text(), "1.5");  // a number is never a record or a text
  // Pair needs `a`, so this object falls through to the any-value alternative with its member
  // intact.
  EXPECT_EQ(json::to_text(std::get<json::Value>(h->props[3])), R"({"b":"no a"})");
  EXPECT_TRUE(std::holds_alternative<json::Value>(h->props[4]));

  // The value ends at column 12, yet the error says 13, the brace that closes Holder. In the next
  // case the inner object ends at 26 and the error is likewise one further, at 27.
  EXPECT_EQ(from_text<Holder>(R"({"value":1.5})"),
            "data did not match any variant of untagged enum Strict at line 1 column 13");
  EXPECT_EQ(from_text<Holder>(R"({"value":{"a":"x","a":"y"}})"),
            "data did not match any variant of untagged enum Strict at line 1 column 27");
  EXPECT_EQ(from_doc<Holder>(R"({"value":{"a":"x","a":"y"}})"), "ok");  // the document kept one `a`
  EXPECT_EQ(from_doc<Holder>(R"({"value":[]})"), "data did not match any variant of untagged enum Strict");
}

// The exact cases the shared reading rules name.
TEST(JsonSharedRules, NamedExamples) {
  const auto doc = json::parse(R"({"a":1,"a":2})");
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(json::to_text(*doc), R"({"a":2})");
  EXPECT_EQ(from_text<Counts>(R"({"a":1,"a":2})"), "duplicate field `a` at line 1 column 10");
  EXPECT_EQ(from_text<WithExtra>("{}"), "missing field `type` at line 1 column 2");
}

}  // namespace

namespace {

TEST(JsonSharedRules, TinyNumbersFromADocumentComeBackInFloatText) {
  // These pairs fix where the rewrite begins: 0.000001 becomes 1e-6, while 0.00001 stays. A
  // trailing zero also keeps the spelling, so 0.0000010 stays although it equals 0.000001.
  const std::pair<const char*, const char*> cases[] = {
      {"0.000001", "1e-6"}, {"-0.0000015", "-1.5e-6"}, {"0.0000010", "0.0000010"}, {"0.5", "0.5"},
      {"1e3", "1e3"},       {"0", "0"},                {"0.00001", "0.00001"},     {"2.50", "2.50"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    json::Value v = *json::parse(std::string("[") + in + "]");
    json::rewrite_tiny_numbers(v);
    EXPECT_EQ(json::to_text(v), std::string("[") + out + "]");
  }
  // Through a catch-all member read from a document; from text it stays.
  auto doc = json::record_from_value<WithExtra>(*json::parse(R"({"type":"t","x":0.000001})"), NumberWording::Detailed);
  EXPECT_EQ(json::to_text(json::Value(doc->extra)), R"({"x":1e-6})");
  auto text = json::record_from_text<WithExtra>(R"({"type":"t","x":0.000001})", NumberWording::Detailed);
  EXPECT_EQ(json::to_text(json::Value(text->extra)), R"({"x":0.000001})");
}

}  // namespace

namespace {

TEST(JsonSharedRules, FloatsNarrowToTheNearestFloatOrInfinity) {
  float f = 0;
  // 1e39 fits a double but passes the float maximum of about 3.4e38, so it narrows to infinity
  // without an error. 1e400 below does not fit even a double, and that one fails.
  json::Reader big("1e39");
  ASSERT_FALSE(big.read_f32(f));
  EXPECT_TRUE(std::isinf(f) && f > 0);
  json::Reader edge("-3.4028235e38");
  ASSERT_FALSE(edge.read_f32(f));
  EXPECT_EQ(f, -std::numeric_limits<float>::max());
  json::Reader small("0.1");
  ASSERT_FALSE(small.read_f32(f));
  EXPECT_EQ(f, 0.1f);
  json::Reader huge("1e400");
  const auto err = huge.read_f32(f);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->display(), "number out of range at line 1 column 5");
  json::Reader text("\"1\"");
  EXPECT_EQ(text.read_f32(f)->message, "invalid type: string \"1\", expected f32");
  EXPECT_EQ(json::narrow_to_float(1e300), std::numeric_limits<float>::infinity());
}

}  // namespace
