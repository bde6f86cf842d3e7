// The fast roads (a container read into a tape and built in place; a
// skipped value checked without error bookkeeping) against what the exact
// roads and a byte-by-byte reference say: the same values, the same
// acceptance, and for every refusal the exact road's message and position.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "base/utf8.hpp"
#include "json/json.hpp"

namespace {

// ---- a reference grammar check, byte by byte ---------------------------------

class Reference {
 public:
  explicit Reference(std::string_view t) : t_(t) {}
  bool whole() {
    ws();
    if (!value(0)) return false;
    ws();
    return i_ == t_.size();
  }

 private:
  int at() const { return i_ < t_.size() ? static_cast<unsigned char>(t_[i_]) : -1; }
  void ws() {
    while (at() == ' ' || at() == '\t' || at() == '\n' || at() == '\r') ++i_;
  }
  bool lit(std::string_view w) {
    if (t_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  static bool hex(int c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
  bool hex4(unsigned& v) {
    v = 0;
    for (int k = 0; k < 4; ++k) {
      const int c = at();
      if (!hex(c)) return false;
      v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
      ++i_;
    }
    return true;
  }
  bool string() {
    const std::size_t start = ++i_;
    for (;;) {
      const int c = at();
      if (c < 0x20) return false;  // the end of the text, or a control byte
      ++i_;
      if (c == '"') return base::utf8::is_valid(t_.substr(start, i_ - 1 - start));
      if (c != '\\') continue;
      const int e = at();
      ++i_;
      if (std::string_view("\"\\/bfnrt").find(static_cast<char>(e)) != std::string_view::npos && e > 0) continue;
      unsigned v = 0;
      if (e != 'u' || !hex4(v) || (v >= 0xDC00 && v <= 0xDFFF)) return false;
      if (v >= 0xD800 && v <= 0xDBFF) {
        unsigned low = 0;
        if (!lit("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      }
    }
  }
  bool digits() {
    if (at() < '0' || at() > '9') return false;
    while (at() >= '0' && at() <= '9') ++i_;
    return true;
  }
  bool number() {
    if (at() == '-') ++i_;
    if (at() == '0') {
      ++i_;
    } else if (!digits()) {
      return false;
    }
    if (at() == '.' && (++i_, !digits())) return false;
    if (at() == 'e' || at() == 'E') {
      ++i_;
      if (at() == '+' || at() == '-') ++i_;
      if (!digits()) return false;
    }
    return true;
  }
  bool value(int depth) {
    switch (at()) {
      case '"': return string();
      case 'n': return lit("null");
      case 't': return lit("true");
      case 'f': return lit("false");
      case '[':
      case '{': {
        const bool object = at() == '{';
        if (depth + 1 >= 128) return false;
        ++i_;
        ws();
        if (at() == (object ? '}' : ']')) return ++i_, true;
        for (;;) {
          if (object) {
            if (at() != '"' || !string()) return false;
            ws();
            if (!lit(":")) return false;
            ws();
          }
          if (!value(depth + 1)) return false;
          ws();
          if (at() == ',') {
            ++i_;
            ws();
            continue;
          }
          return lit(object ? "}" : "]");
        }
      }
      default: return number();
    }
  }

  std::string_view t_;
  std::size_t i_ = 0;
};

// ---- acceptance: every one-byte change of a document that uses everything ------

// A seed holding each construct the fast roads take apart: escapes of every
// form (one a surrogate pair), raw UTF-8, numbers of every shape, literals,
// empty and nested containers, a repeated name, whitespace of each kind.
constexpr std::string_view kSeed =
    "{\"a\": [1, -0, 2.50, -3e+7, 4E-2, 0.0e0, true, false, null],\r\n"
    "\t\"s\\u00e9\": \"x\\\"y\\\\z\\/\\b\\f\\n\\r\\t\\u20ac\\ud83d\\ude00 caf\xc3\xa9\",\n"
    " \"o\": {\"k\": {}, \"l\": [], \"m\": [[{\"n\": \"\"}]]}, \"a\": \"again\"}";

TEST(JsonFastRoad, EveryOneByteChangeIsAcceptedExactlyWhenTheGrammarAllowsIt) {
  // Bytes that start, end or break each construct.
  const std::string_view swaps("\"\\,:[]{}0-+.eEu9xn \t\x01\x1f\x7f\xc3\xa9\xff", 24);
  int accepted = 0;
  int refused = 0;
  const auto check = [&](const std::string& text) {
    const bool want = Reference(text).whole();
    const std::uint64_t refusals = json::detail::fast_road_refusals();
    const auto doc = json::parse(text);
    // What is well-formed is read by the fast road, not handed back.
    if (want && text.find_first_not_of(" \t\r\n") != std::string::npos &&
        std::string_view("[{").find(text[text.find_first_not_of(" \t\r\n")]) != std::string_view::npos) {
      EXPECT_EQ(json::detail::fast_road_refusals(), refusals) << text;
    }
    const auto span = json::value_text(text);
    ASSERT_EQ(doc.has_value(), want) << text << (doc ? "" : ": " + doc.error().display());
    ASSERT_EQ(span.has_value(), want) << text;
    (want ? accepted : refused) += 1;
    if (!want) {
      // The refusal comes from the exact road: it has a position in the text.
      EXPECT_TRUE(doc.error().has_position()) << text;
      EXPECT_TRUE(span.error().has_position()) << text;
    }
  };
  const std::string seed(kSeed);
  check(seed);
  for (std::size_t at = 0; at < seed.size(); ++at) {
    std::string cut = seed;
    cut.erase(at, 1);
    check(cut);
    for (const char b : swaps) {
      if (b == seed[at]) continue;
      std::string changed = seed;
      changed[at] = b;
      check(changed);
    }
    check(seed.substr(0, at));  // every truncation
  }
  // Both kinds were reached many times, so neither answer is trivially right.
  EXPECT_GT(accepted, 300);
  EXPECT_GT(refused, 3000);
}

// ---- values: what the tape builds equals what the exact road builds -----------

// The same value read by the fast road (inside an array) and by the exact
// road (the scalar alone at the top level, which the fast road never takes).
// Both block widths of the decoder are taken where the processor has the
// wider one.
TEST(JsonFastRoad, StringsDecodeAsTheExactRoadDecodesThemAtEveryBlockOffset) {
  const std::string_view escapes[] = {
      "\\n", "\\\"", "\\\\", "\\/", "\\b", "\\f", "\\r", "\\t", "\\u0000", "\\u001f", "\\u00e9", "\\u07ff",
      "\\u0800", "\\uffff", "\\ud800\\udc00", "\\udbff\\udfff", "\xc3\xa9", "\xf0\x9f\x98\x80",
  };
  struct Restore {
    bool wide;
    ~Restore() { json::detail::set_wide_decode(wide); }
  } const restore{json::detail::set_wide_decode(true)};
  for (const bool wide : {true, false}) {
    json::detail::set_wide_decode(wide);
    for (std::size_t lead = 0; lead < 68; ++lead) {
      for (const std::string_view e : escapes) {
        for (std::size_t tail : {0u, 1u, 7u, 15u, 16u, 17u, 31u, 32u, 33u}) {
          const std::string raw = std::string(lead, 'a') + std::string(e) + std::string(tail, 'z');
          const auto alone = json::parse("\"" + raw + "\"");
          ASSERT_TRUE(alone.has_value()) << raw;
          const std::uint64_t refusals = json::detail::fast_road_refusals();
          const auto in_array = json::parse("[\"" + raw + "\", \"" + raw + raw + "\"]");
          ASSERT_TRUE(in_array.has_value()) << raw << ": " << in_array.error().display();
          EXPECT_EQ(json::detail::fast_road_refusals(), refusals) << raw;  // read by the fast road
          EXPECT_EQ(in_array->as_array()[0].as_string(), alone->as_string()) << raw;
          EXPECT_EQ(in_array->as_array()[1].as_string(), alone->as_string() + alone->as_string()) << raw;
          const auto as_name = json::parse("{\"" + raw + "\": 1}");
          ASSERT_TRUE(as_name.has_value()) << raw;
          EXPECT_EQ(as_name->as_object().members()[0].key, alone->as_string()) << raw;
        }
      }
    }
  }
}

// The widest decoder takes a string a window of the text at a time, from
// its first escape: a second construct at every distance from that one
// lands at every place in a window and across the window's edge (an
// escaped backslash split by it, a backslash last in it, a character of
// several bytes cut by it), and the text ends at every distance past it
// (the last window is shorter). The value is the exact road's, read by the
// fast road; a bad construct is refused with the exact road's error.
TEST(JsonFastRoad, EscapesAtEveryPlaceInTheDecodersWindowDecodeAsTheExactRoad) {
  struct Restore {
    bool wide;
    ~Restore() { json::detail::set_wide_decode(wide); }
  } const restore{json::detail::set_wide_decode(true)};
  const std::string_view good[] = {
      "\\\\", "\\\\\\\"", "\\\"\\\\", "\\\\\\\\\\\\", "\\u00e9", "\\u00e9\\u20ac",
      "\\ud83d\\ude00", "\\t\\n", "\\/\\b\\f\\r", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
  };
  const std::string_view bad[] = {"\\x", "\\u12g4", "\\ud800x", "\\udc00", "\xff", "\xc3(", "\x01", "\\\x80"};
  for (const bool wide : {true, false}) {
    json::detail::set_wide_decode(wide);
    for (const char* first : {"\\t", "\\u00e8", "\\\\"}) {
      for (std::size_t gap = 0; gap < 136; ++gap) {
        for (const std::string_view e : good) {
          for (std::size_t tail : {0u, 1u, 2u, 62u, 63u, 64u, 65u}) {
            const std::string raw =
                "ab" + std::string(first) + std::string(gap, 'g') + std::string(e) + std::string(tail, 'z');
            const auto alone = json::parse("\"" + raw + "\"");
            ASSERT_TRUE(alone.has_value()) << raw;
            const std::uint64_t refusals = json::detail::fast_road_refusals();
            const auto in_array = json::parse("[\"" + raw + "\"]");
            ASSERT_TRUE(in_array.has_value()) << raw << ": " << in_array.error().display();
            EXPECT_EQ(json::detail::fast_road_refusals(), refusals) << raw;  // read by the fast road
            EXPECT_EQ(in_array->as_array()[0].as_string(), alone->as_string()) << raw;
          }
        }
        for (const std::string_view e : bad) {
          for (std::size_t tail : {0u, 1u, 63u}) {
            const std::string text =
                "[\"ab" + std::string(first) + std::string(gap, 'g') + std::string(e) + std::string(tail, 'z') + "\"]";
            const auto doc = json::parse(text);
            ASSERT_FALSE(doc.has_value()) << text;
            const auto span = json::value_text(text);
            ASSERT_FALSE(span.has_value()) << text;
            EXPECT_EQ(doc.error(), span.error()) << text;
          }
        }
        // The text ending inside the string, after a backslash or not.
        const std::string open = "[\"ab" + std::string(first) + std::string(gap, 'g');
        for (const std::string& text : {open, open + "\\", open + "\\u00"}) {
          const auto doc = json::parse(text);
          ASSERT_FALSE(doc.has_value()) << text;
          EXPECT_EQ(doc.error(), json::value_text(text).error()) << text;
        }
      }
    }
  }
}

// Strings with escapes on every level of a tree, names and values, before
// and after nested containers and long enough to outgrow the buffer they
// are decoded into while others still wait: each keeps its own value, in
// its own place.
TEST(JsonFastRoad, EscapedStringsKeepTheirValuesAroundNestedContainers) {
  // Every byte but letters written as an escape; the value is known without
  // a reader.
  const auto escaped = [](const std::string& value) {
    std::string out = "\"";
    for (const char c : value) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        out += c;
      } else if (c == '"') {
        out += "\\\"";
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned char>(c));
        out += hex;
      }
    }
    return out + "\"";
  };
  const auto value_of = [](int depth, int k, std::size_t length) {
    std::string v = "d" + std::to_string(depth) + "k" + std::to_string(k) + "\"";
    while (v.size() < length) v += static_cast<char>('a' + v.size() % 26) + std::string(v.size() % 7 == 0 ? " " : "");
    return v;
  };
  const std::size_t lengths[] = {1, 14, 15, 16, 40, 5000};
  // Text and the tree it stands for, built side by side.
  struct Built {
    std::string text;
    json::Value value;
  };
  const auto build = [&](auto& self, int depth) -> Built {
    Built b{"{", json::Value(json::Object{})};
    json::Object& o = b.value.as_object();
    for (int k = 0; k < 4; ++k) {
      const std::string name = value_of(depth, k, lengths[(depth + k) % 6]);
      b.text += (k ? "," : "") + escaped(name) + ":";
      if (k == 1 && depth < 4) {
        Built inner = self(self, depth + 1);
        json::Array items;
        items.push_back(json::Value(value_of(depth, 10 + k, lengths[k])));
        items.push_back(std::move(inner.value));
        items.push_back(json::Value(value_of(depth, 20 + k, lengths[5 - k])));
        b.text += "[" + escaped(items[0].as_string()) + "," + inner.text + "," + escaped(items[2].as_string()) + "]";
        o.insert(name, json::Value(std::move(items)));
      } else {
        const std::string v = value_of(depth, 30 + k, lengths[(depth * 3 + k) % 6]);
        b.text += escaped(v);
        o.insert(name, json::Value(v));
      }
    }
    b.text += "}";
    return b;
  };
  const Built want = build(build, 0);
  const std::uint64_t refusals = json::detail::fast_road_refusals();
  const auto doc = json::parse(want.text);
  EXPECT_EQ(json::detail::fast_road_refusals(), refusals);  // read by the fast road
  ASSERT_TRUE(doc.has_value()) << doc.error().display();
  // The compact text shows the order of members as well as their values.
  EXPECT_EQ(json::to_text(*doc), json::to_text(want.value));
}

// Containers built before their parent closes wait for it, as many as the
// parent holds: each arrives whole and in place; and a refusal after many of
// them were built gives the exact road's error, with nothing of them left.
TEST(JsonFastRoad, ManyBuiltContainersWaitForTheirParent) {
  std::string text = "[";
  for (int i = 0; i < 2000; ++i) {
    text += i ? "," : "";
    text += i % 2 ? "{\"i\":" + std::to_string(i) + ",\"s\":\"v\\u00e9" + std::to_string(i) + "\"}"
                  : "[" + std::to_string(i) + ",[\"" + std::to_string(i) + "\"]]";
  }
  const std::uint64_t refusals = json::detail::fast_road_refusals();
  const auto doc = json::parse(text + "]");
  ASSERT_TRUE(doc.has_value()) << doc.error().display();
  EXPECT_EQ(json::detail::fast_road_refusals(), refusals);  // read by the fast road
  const json::Array& items = doc->as_array();
  ASSERT_EQ(items.size(), 2000u);
  for (int i = 0; i < 2000; ++i) {
    const json::Value& v = items[static_cast<std::size_t>(i)];
    if (i % 2) {
      EXPECT_EQ(v.get("i")->number_text(), std::to_string(i));
      EXPECT_EQ(v.get("s")->as_string(), "v\xc3\xa9" + std::to_string(i));
    } else {
      EXPECT_EQ(v.as_array()[0].number_text(), std::to_string(i));
      EXPECT_EQ(v.as_array()[1].as_array()[0].as_string(), std::to_string(i));
    }
  }
  const auto refused = json::parse(text + ",]");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "trailing comma");
  EXPECT_EQ(refused.error().column, text.size() + 2);  // on the bracket after the comma
  EXPECT_EQ(refused.error(), json::value_text(text + ",]").error());
  // The next read on the thread starts clean.
  const auto again = json::parse("[{\"a\":[1]}]");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(json::to_text(*again), "[{\"a\":[1]}]");
}

// Each control byte, at every distance from the blocks the scans take, in a
// string inside a container: refused by the exact road's message, on the
// byte itself.
TEST(JsonFastRoad, EveryControlByteIsRefusedOnItsOwnPosition) {
  struct Restore {
    bool wide;
    ~Restore() { json::detail::set_wide_decode(wide); }
  } const restore{json::detail::set_wide_decode(true)};
  for (int c = 0; c < 0x20; ++c) {
    // Past the wider of the decoder's blocks, read both ways.
    for (std::size_t lead = 0; lead < 132; ++lead) {
      json::detail::set_wide_decode(lead < 66);
      // No escape before it, one, or three close together (the decoder
      // steps from one to the next within the block it holds).
      for (const char* escapes : {"", "\\u00e9", "\\u00e9x\\t\\\"y"}) {
        const std::string before = escapes + std::string(lead % 66, 'b');
        const std::string text = "[\"" + before + static_cast<char>(c) + "tail\"]";
        const std::size_t column = 2 + before.size() + 1;  // columns count the byte itself
        for (const auto& result : {json::parse(text), json::parse("{\"k\":" + text + "}")}) {
          ASSERT_FALSE(result.has_value()) << c << " " << lead;
          EXPECT_EQ(result.error().message, "control character (\\u0000-\\u001F) found while parsing a string");
        }
        const auto doc = json::parse(text);
        // A line feed stands first on the line it begins.
        EXPECT_EQ(doc.error().line, c == '\n' ? 2u : 1u);
        EXPECT_EQ(doc.error().column, c == '\n' ? 0u : column) << c << " " << lead;
        const auto span = json::value_text(text);
        ASSERT_FALSE(span.has_value());
        EXPECT_EQ(span.error(), doc.error()) << c << " " << lead;
      }
    }
  }
}

// Numbers at the edges of the fast scan, each inside an array and as the
// last thing in the text: accepted or refused as the exact road does, the
// text kept as written (the integer minus zero as 0).
TEST(JsonFastRoad, NumbersAtTheScanEdgesMatchTheExactRoad) {
  struct Case {
    const char* text;
    const char* held;  // nullptr: refused
  };
  const Case cases[] = {
      {"0", "0"},         {"-0", "0"},          {"-0.0", "-0.0"},   {"7", "7"},       {"-7", "-7"},
      {"10", "10"},       {"1.5", "1.5"},       {"2.50", "2.50"},   {"1e5", "1e5"},   {"1E+5", "1E+5"},
      {"1e-05", "1e-05"}, {"0e0", "0e0"},       {"-0e-0", "-0e-0"}, {"1.5e308", "1.5e308"},
      {"1e400", "1e400"}, {"18446744073709551616", "18446744073709551616"},
      {"-", nullptr},     {"--1", nullptr},     {"01", nullptr},    {"-01", nullptr}, {"1.", nullptr},
      {".5", nullptr},    {"1.e5", nullptr},    {"1e", nullptr},    {"1e+", nullptr}, {"1e-", nullptr},
      {"+1", nullptr},    {"0x1", nullptr},     {"1.5.", nullptr},  {"1ee5", nullptr}, {"-a", nullptr},
  };
  for (const Case& c : cases) {
    // Alone, the document road reads the number exactly and the skip takes
    // its fast check: both end on the same byte, or fail alike.
    const auto alone = json::parse(c.text);
    const auto alone_span = json::value_text(c.text);
    ASSERT_EQ(alone.has_value(), c.held != nullptr) << c.text;
    ASSERT_EQ(alone_span.has_value(), alone.has_value()) << c.text;
    if (!alone) {
      EXPECT_EQ(alone_span.error(), alone.error()) << c.text;
    }
    for (const std::string& text : {"[" + std::string(c.text) + "]", "[" + std::string(c.text) + ", 1]",
                                    "{\"n\":" + std::string(c.text) + "}", "[" + std::string(c.text)}) {
      const bool closed = text.back() == ']' || text.back() == '}';
      const auto doc = json::parse(text);
      const auto span = json::value_text(text);
      ASSERT_EQ(span.has_value(), doc.has_value()) << text;
      if (c.held == nullptr || !closed) {
        ASSERT_FALSE(doc.has_value()) << text;
        EXPECT_TRUE(doc.error().has_position()) << text;
        EXPECT_EQ(span.error(), doc.error()) << text;
        continue;
      }
      ASSERT_TRUE(doc.has_value()) << text << ": " << doc.error().display();
      const json::Value& n = doc->is_array() ? doc->as_array()[0] : *doc->get("n");
      EXPECT_EQ(n.number_text(), c.held) << text;
    }
  }
}

// ---- objects: repeated names, the index, buffered copies ----------------------

TEST(JsonFastRoad, RepeatedNamesFoldEvenWhenOneIsWrittenWithEscapes) {
  // "a" and "\u0061" are one name: first place, last value.
  const auto doc = json::parse(R"({"a": 1, "b": 2, "\u0061": 3, "c": {"x": 1, "\u0078": [2]}})");
  ASSERT_TRUE(doc.has_value());
  const auto& members = doc->as_object().members();
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].key, "a");
  EXPECT_EQ(members[0].value.number_text(), "3");
  EXPECT_EQ(members[1].key, "b");
  const auto& inner = members[2].value.as_object().members();
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_TRUE(inner[0].value.is_array());

  // A buffered copy keeps both, in place.
  json::Reader r(R"({"a": 1, "\u0061": 3})");
  json::Value buffered;
  ASSERT_FALSE(r.read_buffered(buffered));
  ASSERT_EQ(buffered.as_object().members().size(), 2u);
  EXPECT_EQ(buffered.as_object().members()[1].key, "a");
  EXPECT_EQ(buffered.as_object().find("a")->number_text(), "1");
}

TEST(JsonFastRoad, LargeObjectsFindEveryMember) {
  // Past the size where an object indexes its names, and past the size
  // where repeats are folded through a table.
  for (const int count : {11, 12, 30, 200}) {
    std::string text = "{";
    for (int i = 0; i < count; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    text += ",\"k0\":\"last\"}";
    const auto doc = json::parse(text);
    ASSERT_TRUE(doc.has_value()) << count;
    const json::Object& o = doc->as_object();
    ASSERT_EQ(o.size(), static_cast<std::size_t>(count)) << count;
    EXPECT_EQ(o.members()[0].key, "k0");
    EXPECT_EQ(o.find("k0")->as_string(), "last");
    for (int i = 1; i < count; ++i) {
      ASSERT_NE(o.find("k" + std::to_string(i)), nullptr) << count << " " << i;
      EXPECT_EQ(o.find("k" + std::to_string(i))->number_text(), std::to_string(i));
    }
  }
}

// ---- nesting: the fast road counts levels from where the reader stands ---------

TEST(JsonFastRoad, TheNestingLimitCountsTheLevelsAlreadyOpen) {
  // 127 levels are read; the 128th opening is refused on its bracket, also
  // when the reader already stands inside containers of its own.
  for (const int outer : {0, 1, 5}) {
    const int inner = 127 - outer;
    const auto nest = [](int levels) { return std::string(levels, '[') + "1" + std::string(levels, ']'); };
    for (const int extra : {0, 1}) {
      std::string text = std::string(outer, '[') + nest(inner + extra) + std::string(outer, ']');
      json::Reader r(text);
      bool first = true;
      bool has = false;
      for (int k = 0; k < outer; ++k) {
        ASSERT_FALSE(r.enter());
        first = true;
        ASSERT_FALSE(r.next_element(first, has));
      }
      json::Value v;
      const json::Failure f = r.read_value(v);
      if (extra == 0) {
        ASSERT_FALSE(f) << outer << ": " << f->display();
        EXPECT_EQ(r.offset(), static_cast<std::size_t>(outer + 2 * inner + 1));
      } else {
        ASSERT_TRUE(f) << outer;
        EXPECT_EQ(f->message, "recursion limit exceeded");
        EXPECT_EQ(f->column, 128u) << outer;  // on the refused bracket
      }
    }
  }
}

}  // namespace
