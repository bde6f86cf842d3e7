// The document road builds each container from the reader's per-thread
// stacks in one exact-size vector and folds repeated names when an object
// closes. These tests hold it to a tree built by hand through the public
// calls (Object::insert, Array::push_back) on generated documents, and check
// what the stacks could get wrong: nesting with siblings on every level,
// arrays far past the stacks' kept size, reads that fail half way, names
// whose short signatures collide, and values that must not borrow from the
// text, the reader or the document's old place after a move.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "json/json.hpp"

namespace {

struct Spelling {
  const char* raw;  // as written in the text, inside the quotes
  std::string decoded;
};

// Member names: repeats spelled differently ("a" and "\u0061"), names whose
// length and first, middle and last bytes agree ("aXbcd", "aYbcd"), the empty
// name, and names past the short-string size.
const std::vector<Spelling>& names() {
  static const std::vector<Spelling> n = {
      {"a", "a"},         {"\\u0061", "a"},     {"b", "b"},
      {"id", "id"},       {"aXbcd", "aXbcd"},   {"aYbcd", "aYbcd"},
      {"", ""},           {"k\\\"q", "k\"q"},   {"long name beyond sixteen bytes", "long name beyond sixteen bytes"},
      {"\xc3\xa9", "\xc3\xa9"},
  };
  return n;
}

// String pieces: every escape, NUL, a surrogate pair, raw UTF-8 and plain
// runs long enough to cross the 16-byte blocks.
const std::vector<Spelling>& pieces() {
  static const std::vector<Spelling> p = {
      {"a", "a"},
      {"plain text of a reply, long enough to span blocks ", "plain text of a reply, long enough to span blocks "},
      {"\\n", "\n"},
      {"\\\"", "\""},
      {"\\\\", "\\"},
      {"\\/", "/"},
      {"\\b", "\b"},
      {"\\f", "\f"},
      {"\\r", "\r"},
      {"\\t", "\t"},
      {"\\u0000", std::string(1, '\0')},
      {"\\u00e9", "\xc3\xa9"},
      {"\\u00C9", "\xc3\x89"},
      {"\\u20AC", "\xe2\x82\xac"},
      {"\\ud83d\\ude00", "\xf0\x9f\x98\x80"},
      {"\\u007f", "\x7f"},
      {"\xe2\x82\xac", "\xe2\x82\xac"},
  };
  return p;
}

// Numbers as written and as held: only the integer minus zero changes.
const std::vector<std::pair<const char*, const char*>>& numbers() {
  static const std::vector<std::pair<const char*, const char*>> n = {
      {"0", "0"},
      {"-0", "0"},
      {"-0.0", "-0.0"},
      {"1e400", "1e400"},
      {"-1.5E-7", "-1.5E-7"},
      {"4.9e-324", "4.9e-324"},
      {"1E+2", "1E+2"},
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775809", "-9223372036854775809"},
      {"18446744073709551616", "18446744073709551616"},
      {"123456789012345678901234567890.5", "123456789012345678901234567890.5"},
  };
  return n;
}

// Writes a generated value's text and builds the same value by hand.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }

  json::Value value(int depth, std::string& text) {
    // Containers only down to depth 4, so documents stay small.
    switch (depth > 4 ? pick(3) : pick(7)) {
      case 0: {
        const auto& [raw, held] = numbers()[pick(numbers().size())];
        text += raw;
        return json::Value::number_text(held);
      }
      case 1: {
        std::string decoded;
        text += '"';
        for (std::size_t i = 0, n = pick(4) == 0 ? pick(90) : pick(6); i < n; ++i) {
          const Spelling& s = pieces()[pick(pieces().size())];
          text += s.raw;
          decoded += s.decoded;
        }
        text += '"';
        return json::Value(decoded);
      }
      case 2: {
        const std::size_t k = pick(3);
        text += k == 0 ? "null" : k == 1 ? "true" : "false";
        return k == 0 ? json::Value() : json::Value(k == 1);
      }
      case 3:
      case 4: {
        json::Array items;
        // Now and then, near the top, an array far past a few elements.
        const std::size_t n = depth <= 1 && pick(6) == 0 ? 200 + pick(3000) : pick(8);
        text += '[';
        for (std::size_t i = 0; i < n; ++i) {
          if (i) text += pick(3) == 0 ? " ,\n " : ",";
          items.push_back(value(depth + 1 + (n > 50 ? 2 : 0), text));
        }
        text += ']';
        return json::Value(std::move(items));
      }
      default: {
        json::Object members;
        // Up to 40 members: past the linear repeat check and the name index.
        const std::size_t n = pick(5) == 0 ? pick(41) : pick(7);
        text += '{';
        for (std::size_t i = 0; i < n; ++i) {
          if (i) text += ',';
          std::string raw;
          std::string decoded;
          if (pick(3) == 0) {
            raw = decoded = "n" + std::to_string(pick(60));
          } else {
            const Spelling& s = names()[pick(names().size())];
            raw = s.raw;
            decoded = s.decoded;
          }
          text += '"' + raw + "\" : ";
          members.insert(decoded, value(depth + 1, text));
        }
        text += '}';
        return json::Value(std::move(members));
      }
    }
  }

 private:
  std::mt19937 rng_;
};

// Every member of every object is found by its name (the object's name
// index agrees with its members) and names appear once.
void expect_names_found(const json::Value& v) {
  std::vector<const json::Value*> todo{&v};
  while (!todo.empty()) {
    const json::Value* at = todo.back();
    todo.pop_back();
    if (const json::Array* a = at->if_array()) {
      for (const json::Value& item : *a) todo.push_back(&item);
    } else if (const json::Object* o = at->if_object()) {
      for (const json::Member& m : *o) {
        ASSERT_EQ(o->find(m.key), &m.value) << "name " << m.key;
        todo.push_back(&m.value);
      }
    }
  }
}

TEST(DocumentRoad, MatchesATreeBuiltByHand) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    Generator gen(seed);
    for (int round = 0; round < 100; ++round) {
      std::string text;
      const json::Value expected = gen.value(0, text);
      const auto doc = json::parse(text);
      ASSERT_TRUE(doc.has_value()) << "seed " << seed << " round " << round << ": " << doc.error().display();
      // The written text shows order as well as content.
      ASSERT_EQ(json::to_text(*doc), json::to_text(expected)) << "seed " << seed << " round " << round;
      EXPECT_TRUE(*doc == expected);
      expect_names_found(*doc);
    }
  }
}

struct RepeatCase {
  std::string text;
  std::string document;  // the parsed document, written compactly
};

TEST(DocumentRoad, RepeatedNamesKeepFirstPlaceAndLastValue) {
  std::string wide = "{";
  std::string wide_doc = "{";
  for (int i = 0; i < 30; ++i) {
    wide += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    wide_doc += "\"m" + std::to_string(i) + "\":" + (i == 3 ? "\"last\"" : i == 29 ? "[]" : std::to_string(i)) + ",";
  }
  wide += R"("m3":"first repeat","m29":[],"m3":"last"})";
  wide_doc.back() = '}';
  const RepeatCase cases[] = {
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {R"({"a":1,"b":2,"a":3,"a":{"x":[1]}})", R"({"a":{"x":[1]},"b":2})"},
      {R"({"a":[1,2,{"b":1}],"c":0,"a":null})", R"({"a":null,"c":0})"},
      {R"({"a":1,"\u0061":2})", R"({"a":2})"},
      // Same length and the same first, middle and last bytes: not repeats.
      {R"({"aXbcd":1,"aYbcd":2,"aXbcd":3})", R"({"aXbcd":3,"aYbcd":2})"},
      {R"({"":1,"":2,"x":[{"":3,"":4}]})", R"({"":2,"x":[{"":4}]})"},
      {wide, wide_doc},
  };
  for (const RepeatCase& c : cases) {
    const auto doc = json::parse(c.text);
    ASSERT_TRUE(doc.has_value()) << c.text << ": " << doc.error().display();
    EXPECT_EQ(json::to_text(*doc), c.document) << c.text;
    expect_names_found(*doc);
    // The buffered copy keeps every member, in place; made into a document
    // it agrees with the parse.
    json::Reader r(c.text);
    json::Value buffered;
    ASSERT_FALSE(r.read_buffered(buffered)) << c.text;
    EXPECT_EQ(json::to_text(buffered), c.text.find("\\u0061") == std::string::npos ? c.text : R"({"a":1,"a":2})");
    EXPECT_EQ(json::to_text(json::into_document(std::move(buffered))), c.document);
  }
}

// Each level has members or elements before and after the nested one, so
// every level's range on the stacks sits between others.
TEST(DocumentRoad, NestingWithSiblingsOnEveryLevel) {
  std::string text;
  std::string expected_close;
  // The deepest sibling (an object inside the innermost array) stands one
  // level below the levels counted here: 127 open levels in all.
  const int levels = json::Reader::kDepthLimit - 2;
  for (int d = 0; d < levels; ++d) {
    if (d % 2 == 0) {
      text += "[" + std::to_string(d) + ",\"before\",";
      expected_close = ",{\"after\":true}]" + expected_close;
    } else {
      text += "{\"n\":" + std::to_string(d) + ",\"s\":[1,2],\"in\":";
      expected_close = ",\"tail\":\"t" + std::to_string(d) + "\"}" + expected_close;
    }
  }
  text += "\"core\"" + expected_close;
  const auto doc = json::parse(text);
  ASSERT_TRUE(doc.has_value()) << doc.error().display();
  EXPECT_EQ(json::to_text(*doc), text);
  // Walk down: every level holds its siblings.
  const json::Value* at = &*doc;
  for (int d = 0; d < levels; ++d) {
    if (d % 2 == 0) {
      const json::Array& a = at->as_array();
      ASSERT_EQ(a.size(), 4u) << d;
      EXPECT_EQ(a[0].number_text(), std::to_string(d));
      EXPECT_TRUE(a[3].get("after")->as_bool());
      at = &a[2];
    } else {
      ASSERT_EQ(at->as_object().size(), 4u) << d;
      EXPECT_EQ(at->get("tail")->as_string(), "t" + std::to_string(d));
      at = at->get("in");
    }
  }
  EXPECT_EQ(at->as_string(), "core");
  // One more level is refused.
  EXPECT_EQ(json::parse("[" + text + "]").error().message, "recursion limit exceeded");
}

TEST(DocumentRoad, ArraysFarPastTheKeptStackSize) {
  // 100,000 elements (5.6 MB of stack, released after the read), arrays of
  // such arrays, and objects with 30,000 members; then small documents read
  // on the same thread.
  std::string big = "[";
  for (int i = 0; i < 100000; ++i) big += (i ? "," : "") + std::to_string(i);
  big += "]";
  std::string nested = "[" + big + ",{\"k\":" + big + "}," + big + "]";
  std::string members = "{";
  for (int i = 0; i < 30000; ++i) members += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":[" + std::to_string(i) + "]";
  members += "}";
  for (int pass = 0; pass < 2; ++pass) {
    const auto a = json::parse(big);
    ASSERT_TRUE(a.has_value());
    ASSERT_EQ(a->as_array().size(), 100000u);
    EXPECT_EQ(a->as_array()[99999].number_text(), "99999");
    const auto n = json::parse(nested);
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(json::to_text(*n), nested);
    const auto m = json::parse(members);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->as_object().size(), 30000u);
    EXPECT_EQ(m->get("m29999")->as_array()[0].number_text(), "29999");
    EXPECT_EQ(json::to_text(*json::parse(R"({"a":[1,{"b":2}]})")), R"({"a":[1,{"b":2}]})");
  }
}

TEST(DocumentRoad, AFailedReadLeavesNothingBehind) {
  // Each fails deep inside, after the stacks hold elements and members of
  // every open level; the next read on the thread must not see them.
  const std::string failing[] = {
      R"([1,2,{"a":[3,4,{"b":[5,6,)",
      R"({"a":1,"b":[1,2,3],"c":{"d":[1,2,{"e":"\x"}]}})",
      R"([[1,2],[3,4],{"k":[5,{"z":1,"z":}]}])",
      R"({"a":[1,2],"b":{"c":"unterminated)",
  };
  for (const std::string& text : failing) {
    EXPECT_FALSE(json::parse(text).has_value()) << text;
    const std::string good = R"({"x":[1,{"y":[2,3]},"s"],"z":{}})";
    const auto doc = json::parse(good);
    ASSERT_TRUE(doc.has_value()) << text;
    EXPECT_EQ(json::to_text(*doc), good) << "after " << text;
  }
  // Inside a record read: a document value read, then a failure, then
  // another document on the same reader's thread.
  json::Reader r(R"([{"a":[1,2]},{"b":[)");
  bool first = true;
  bool has = false;
  ASSERT_FALSE(r.enter());
  ASSERT_FALSE(r.next_element(first, has));
  json::Value v;
  ASSERT_FALSE(r.read_value(v));
  EXPECT_EQ(json::to_text(v), R"({"a":[1,2]})");
  ASSERT_FALSE(r.next_element(first, has));
  EXPECT_TRUE(r.read_value(v).has_value());
  EXPECT_EQ(json::to_text(*json::parse("[[],{},[{}]]")), "[[],{},[{}]]");
}

TEST(DocumentRoad, ValuesOutliveTheTextAndMovesOfTheDocument) {
  auto text = std::make_unique<std::string>(
      R"({"short":"abc","long":"a string well past the short-string size","esc":"tab\there \u00e9",)"
      R"("long name past the short-string size":[1,2.50,"x"],"nested":{"k":[{"deep":"value\n"}]}})");
  auto parsed = json::parse(*text);
  ASSERT_TRUE(parsed.has_value());
  // Nothing views the text (nor the reader's buffers): overwrite and free it,
  // then read something else through another reader.
  std::fill(text->begin(), text->end(), 'X');
  text.reset();
  ASSERT_TRUE(json::parse(R"(["\u0041\u0042 other escaped text that fills the scratch buffer"])").has_value());

  json::Value doc = std::move(*parsed);
  const std::string written = json::to_text(doc);
  EXPECT_EQ(written,
            R"({"short":"abc","long":"a string well past the short-string size","esc":"tab\there é",)"
            R"("long name past the short-string size":[1,2.50,"x"],"nested":{"k":[{"deep":"value\n"}]}})");

  // Values inside the document keep their addresses when the document moves.
  const json::Value* deep = doc.get("nested")->get("k")->as_array()[0].get("deep");
  const json::Value* long_string = doc.get("long");
  const char* long_bytes = long_string->as_string().data();
  json::Value moved(std::move(doc));
  EXPECT_EQ(moved.get("nested")->get("k")->as_array()[0].get("deep"), deep);
  EXPECT_EQ(moved.get("long"), long_string);
  EXPECT_EQ(moved.get("long")->as_string().data(), long_bytes);
  std::vector<json::Value> holder;
  holder.push_back(std::move(moved));
  holder.emplace_back();
  holder.emplace_back();  // the holder's storage moves; the tree's does not
  EXPECT_EQ(holder[0].get("nested")->get("k")->as_array()[0].get("deep"), deep);
  EXPECT_EQ(deep->as_string(), "value\n");

  // A copy is whole on its own.
  json::Value copy = holder[0];
  holder.clear();
  EXPECT_EQ(json::to_text(copy), written);
  json::Value assigned;
  assigned = std::move(copy);
  EXPECT_EQ(json::to_text(assigned), written);
  // Members added after the read land in the read object and are found.
  json::Object& top = assigned.as_object();
  top.insert("added", json::Value("x"));
  top.insert("short", json::Value("replaced"));
  EXPECT_EQ(top.find("added")->as_string(), "x");
  EXPECT_EQ(top.members()[0].value.as_string(), "replaced");
  EXPECT_TRUE(top.erase("long"));
  EXPECT_EQ(top.find("long"), nullptr);
  EXPECT_EQ(top.find("nested")->get("k")->as_array().size(), 1u);
}

}  // namespace
