/*
 * Checks the reading, writing, comparing and folding of definition documents, mostly by parsing
 * short JSON texts and writing them back. The helpers at the top turn a text into a document or
 * into its error message, and build split documents from a few members. Most error checks compare
 * only the start of a message, because the reader appends the position. Later tests cover
 * equivalence between reading from text and from a value, the nesting limit, non-finite fractions
 * and the application of a user's fractions by pane path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "dashboard-persist/doc.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"

namespace dashboard_persist {
namespace {

// Two panels side by side; only the first tab has a config half.
constexpr std::string_view kExample = R"({
  "format": 1,
  "root": {
    "kind": "split",
    "axis": "h",
    "fraction": 0.62,
    "a": {
      "kind": "panel",
      "tabs": [
        {
          "title": "Exposure",
          "type_id": "dataview.v1",
          "instance_id": "i-1"
        },
        {
          "title": "Limits",
          "type_id": "dataview.v1",
          "instance_id": "i-2"
        }
      ]
    },
    "b": {
      "kind": "panel",
      "tabs": [
        {
          "title": "Alerts",
          "type_id": "dataview.v1",
          "instance_id": "i-3"
        }
      ]
    }
  },
  "config": {
    "i-1": {
      "dataViewSpec": {
        "name": "Exposure"
      }
    }
  }
})";

// A failed read is reported with the text and the error, then an empty document is returned. A
// fatal assertion cannot be used here because the function returns a value.
DefinitionDoc parsed(std::string_view text) {
  auto d = DefinitionDoc::parse(text);
  EXPECT_TRUE(d) << text << " -> " << (d ? "" : d.error().debug());
  return d ? *d : DefinitionDoc{};
}

// An unexpected success or another kind of error comes back as a text of its own, so the failing
// comparison in the caller shows what happened.
std::string malformed(std::string_view text) {
  auto d = DefinitionDoc::parse(text);
  if (d) return "<read>";
  if (d.error().kind != DocError::Kind::Malformed) return d.error().debug();
  return d.error().message;
}

// The members are placed between commas, so at least one must be given. Both children are empty
// panels, which keeps the split itself the only subject.
std::string split_doc(std::string_view split_members) {
  return std::string(R"({"format":1,"root":{"kind":"split",)") + std::string(split_members) +
         R"(,"a":{"kind":"panel","tabs":[]},"b":{"kind":"panel","tabs":[]}}})";
}

TEST(DefinitionDoc, ExampleReadsAndWritesBackByteForByte) {
  DefinitionDoc d = parsed(kExample);
  // Indentation, key order and number form all count here. The fraction is held as a float and
  // must still print as 0.62, not as the longer digits of the nearest float.
  EXPECT_EQ(d.to_json(), kExample);
  ASSERT_TRUE(d.root && d.root->if_split());
  // A path has one letter for each step down from the root. The two panels of the single split are
  // therefore "a" and "b".
  EXPECT_EQ(d.root->panel_paths(), (std::vector<std::string>{"a", "b"}));
  std::vector<std::string> ids;
  for (const TabDef* t : d.tabs()) ids.push_back(t->instance_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"i-1", "i-2", "i-3"}));
  ASSERT_NE(d.config_of(*d.tabs()[0]), nullptr);
  // A tab without a config half gives null, not an empty object.
  EXPECT_EQ(d.config_of(*d.tabs()[1]), nullptr);
}

TEST(DefinitionDoc, FormatIsProbedFirst) {
  // The root is of a wrong type and stands before the format. The answer must still be the future
  // format, since the rest of such a document cannot be judged by today's rules.
  auto future = DefinitionDoc::parse(R"({"root": 5, "format": 2, "deep": [[[[[]]]]]})");
  ASSERT_FALSE(future);
  EXPECT_EQ(future.error(), DocError::future_format(2));
  EXPECT_EQ(future.error().debug(), "FutureFormat(2)");

  // Format 0 is accepted and written back as 0, not raised to 1.
  DefinitionDoc zero = parsed(R"({"format":0,"root":null})");
  EXPECT_EQ(zero.format, 0u);
  EXPECT_EQ(zero.to_json(), "{\n  \"format\": 0,\n  \"root\": null\n}");

  // Probed as 0 without "format", then refused by the full reader.
  EXPECT_EQ(malformed(R"({"root":null})"), "missing field `format` at line 1 column 13");
  // Among these, 4294967296 is 2^32, one more than 32 unsigned bits can hold. The others are
  // negative, fractional, quoted or repeated formats, text after the document, a list, and plain
  // text that is not JSON.
  for (std::string_view bad : {R"({"format":-1,"root":null})", R"({"format":1.5,"root":null})",
                               R"({"format":4294967296,"root":null})", R"({"format":"1","root":null})",
                               R"({"format":1,"format":1,"root":null})", R"({"format":1} x)", "[1]", "not json"}) {
    auto d = DefinitionDoc::parse(bad);
    ASSERT_FALSE(d) << bad;
    EXPECT_EQ(d.error().kind, DocError::Kind::Malformed) << bad;
    EXPECT_NE(d.error().message.find(" at line "), std::string::npos) << d.error().message;
  }
  // The debug form escapes quotes and line breaks, so it stays on one line.
  EXPECT_EQ(DocError::malformed("a \"q\"\n").debug(), R"(Malformed("a \"q\"\n"))");
}

TEST(DefinitionDoc, NoRootAndEmptyConfig) {
  // A missing root and a null root read the same, and an empty config is not written back, so both
  // texts end up as one output.
  for (std::string_view text : {R"({"format":1})", R"({"format":1,"root":null,"config":{}})"}) {
    DefinitionDoc d = parsed(text);
    EXPECT_FALSE(d.root);
    EXPECT_TRUE(d.tabs().empty());
    EXPECT_EQ(d.to_json(), "{\n  \"format\": 1,\n  \"root\": null\n}");
  }
}

TEST(DefinitionDoc, FractionsReadLeniently) {
  struct Case {
    std::string_view member;
    float expect;
    std::string_view written;
  };
  // A missing fraction takes 0.5, quoted numbers and a leading plus are accepted, and values
  // outside 0 to 1 are kept unclamped. 1e-50 is too small for a float and becomes 0. Whole numbers
  // are written with ".0".
  for (const Case& c : {Case{R"("axis":"v")", 0.5f, "0.5"}, Case{R"("axis":"h","fraction":"0.25")", 0.25f, "0.25"},
                        Case{R"("axis":"h","fraction":2.0)", 2.0f, "2.0"}, Case{R"("axis":"h","fraction":-1)", -1.0f, "-1.0"},
                        Case{R"("axis":"h","fraction":"+0.75")", 0.75f, "0.75"},
                        Case{R"("axis":"h","fraction":1e-50)", 0.0f, "0.0"}}) {
    DefinitionDoc d = parsed(split_doc(c.member));
    ASSERT_TRUE(d.root && d.root->if_split());
    EXPECT_EQ(d.root->if_split()->fraction, c.expect) << c.member;
    EXPECT_NE(d.to_json().find("\"fraction\": " + std::string(c.written) + ",\n"), std::string::npos) << d.to_json();
  }
  struct Bad {
    std::string_view member;
    std::string_view message_start;
  };
  // Too large is treated differently from too small: 1e39 exceeds the largest float, about 3.4e38,
  // and is refused, while the tiny number above was read as zero.
  for (const Bad& c : {Bad{R"("axis":"h","fraction":true)", "invalid type: boolean `true`, expected a float, or an arbitrary-precision number"},
                       Bad{R"("axis":"h","fraction":{})", "an empty map is not a number"},
                       Bad{R"("axis":"h","fraction":{"x":1})", "a map is not a number: x"},
                       Bad{R"("axis":"h","fraction":"abc")", "not a number: abc"},
                       // A float cannot hold these finitely; a saved one could never be written back.
                       Bad{R"("axis":"h","fraction":1e39)", "not a number: 1e39"},
                       Bad{R"("axis":"h","fraction":"-1e39")", "not a number: -1e39"},
                       Bad{R"("axis":"h","fraction":"inf")", "not a number: inf"},
                       Bad{R"("axis":"h","fraction":"NaN")", "not a number: NaN"}}) {
    const std::string m = malformed(split_doc(c.member));
    // Searching backwards from position 0 succeeds only if the message begins with the expected
    // text.
    EXPECT_EQ(m.rfind(c.message_start, 0), 0u) << c.member << " -> " << m;
  }
}

TEST(DefinitionDoc, UnknownKeysSurviveAtEveryLevelInKeyOrder) {
  // The text mixes known and unknown keys out of order at each level, repeats an unknown key, and
  // uses number forms such as 1.10 and 1e3 that a conversion to double would not preserve.
  const std::string text =
      R"({"zeta":1,"format":1,"kind":"doc","root":{"kind":"split","axis":"v","z":[1.10],"y":null,)"
      R"("a":{"kind":"panel","axis":"h","tabs":[{"title":"T","type_id":"x","instance_id":"i","n":1e3}]},)"
      R"("b":{"kind":"panel","tabs":[]}},"alpha":{"b":1,"a":2},"alpha":{"c":3}})";
  DefinitionDoc d = parsed(text);
  EXPECT_EQ(d.extra.size(), 3u);  // alpha (last value), kind, zeta
  // A repeated unknown key keeps its last value whole; the two objects are not merged. A repeated
  // known key is an error instead.
  EXPECT_EQ(json::to_text(d.extra.at("alpha")), R"({"c":3})");
  const Node::Split& s = *d.root->if_split();
  // The two are "z" and "y". The explicit null counts as a value and must survive as well.
  EXPECT_EQ(s.extra.size(), 2u);
  EXPECT_EQ(s.a->if_panel()->extra.size(), 1u);  // a panel's "axis" is an unknown key
  const std::string out = d.to_json();
  // Known keys first, then the unknown ones in byte order; numbers keep their text.
  EXPECT_LT(out.find("\"root\""), out.find("\"alpha\""));
  // The search includes the value "doc" because "kind" alone also occurs in each node.
  EXPECT_LT(out.find("\"alpha\""), out.find("\"kind\": \"doc\""));
  EXPECT_LT(out.find("\"kind\": \"doc\""), out.find("\"zeta\""));
  EXPECT_NE(out.find("1.10"), std::string::npos);
  EXPECT_NE(out.find("\"n\": 1e3"), std::string::npos);
  // Inside the split, the unknown "y" has to follow the known child "b", although it stood before
  // it in the input.
  EXPECT_LT(out.find("\"b\": {"), out.find("\"y\": null"));
  // Reading the reordered output must give the same document, so the change of order loses
  // nothing.
  EXPECT_EQ(parsed(out), d);
}

TEST(DefinitionDoc, MalformedTrees) {
  struct Case {
    std::string text;
    std::string_view message_start;
  };
  const std::string panel = R"({"kind":"panel","tabs":[]})";
  // The cases cover repeated, missing and wrongly valued members at the document, split, panel and
  // tab levels.
  for (const Case& c : {
           Case{split_doc(R"("axis":"h","axis":"v")"), "duplicate field `axis`"},
           Case{split_doc(R"("axis":"d")"), "unknown variant `d`, expected `h` or `v`"},
           Case{R"({"format":1,"root":{"kind":"tree"}})", "unknown variant `tree`, expected `split` or `panel`"},
           Case{R"({"format":1,"root":{"tabs":[]}})", "missing field `kind`"},
           Case{R"({"format":1,"root":{"kind":"panel","kind":"panel","tabs":[]}})", "duplicate field `kind`"},
           Case{R"({"format":1,"root":{"kind":"split","a":)" + panel + R"(,"b":)" + panel + "}}", "missing field `axis`"},
           Case{R"({"format":1,"root":{"kind":"split","axis":"h","b":)" + panel + "}}", "missing field `a`"},
           Case{R"({"format":1,"root":{"kind":"split","axis":"h","a":)" + panel + "}}", "missing field `b`"},
           Case{R"({"format":1,"root":{"kind":"panel"}})", "missing field `tabs`"},
           Case{R"({"format":1,"root":{"kind":"panel","tabs":[],"tabs":[]}})", "duplicate field `tabs`"},
           Case{R"({"format":1,"root":{"kind":"panel","tabs":[{"type_id":"x","instance_id":"i"}]}})", "missing field `title`"},
           Case{R"({"format":1,"root":{"kind":"panel","tabs":[{"title":"x","instance_id":"i"}]}})", "missing field `type_id`"},
           Case{R"({"format":1,"root":{"kind":"panel","tabs":[{"title":"x","type_id":"i"}]}})", "missing field `instance_id`"},
           Case{R"({"format":1,"root":5})", "invalid type: integer `5`, expected internally tagged enum Node"},
           Case{R"({"format":1,"root":null,"root":null})", "duplicate field `root`"},
       }) {
    const std::string m = malformed(c.text);
    EXPECT_EQ(m.rfind(c.message_start, 0), 0u) << c.text << " -> " << m;
    // The inputs are single-line texts, so the reported line must be 1; only the column varies.
    EXPECT_NE(m.find(" at line 1 column "), std::string::npos) << m;
  }
}

// A document already read (a payload's layout) decodes as its compact text
// does, value for value and error for error; one that decodes is never
// written out and read again.
TEST(DefinitionDoc, FromAValueAnswersAsItsText) {
  // This panel is spliced into the split below that has no "a".
  const std::string panel = R"({"kind":"panel","tabs":[]})";
  const std::string texts[] = {
      std::string(kExample),
      R"({"format":0,"root":null})",
      R"({"format":1})",
      R"({"format":1,"root":null,"config":{}})",
      R"({"zeta":1,"format":1,"kind":"doc","root":{"kind":"split","axis":"v","z":[1.10],"y":null,)"
      R"("a":{"kind":"panel","axis":"h","tabs":[{"title":"T","type_id":"x","instance_id":"i","n":1e3}]},)"
      R"("b":{"kind":"panel","tabs":[]}},"alpha":{"b":1,"a":2},"alpha":{"c":3}})",
      R"({"config":{"i":{"x":1},"j":[2],"i":{"y":3}},"format":1,"root":null})",
      split_doc(R"("axis":"h","fraction":"0.25")"),
      split_doc(R"("axis":"h","fraction":1e-50)"),
      split_doc(R"("axis":"v")"),
      // Each of these fails one way or another.
      R"({"root": 5, "format": 2, "deep": [[[[[]]]]]})",
      R"({"format":2,"root":null})",
      R"({"root":null})",
      R"({"format":-1,"root":null})",
      R"({"format":1.5,"root":null})",
      R"({"format":1e0,"root":null})",
      R"({"format":4294967296,"root":null})",
      R"({"format":"1","root":null})",
      R"({"format":null,"root":null})",
      R"({"format":1,"config":[]})",
      R"({"format":1,"config":null})",
      R"([1])",
      R"("text")",
      split_doc(R"("axis":"h","fraction":true)"),
      split_doc(R"("axis":"d")"),
      R"({"format":1,"root":{"kind":"tree"}})",
      R"({"format":1,"root":{"kind":"split","axis":"h","b":)" + panel + "}}",
      R"({"format":1,"root":{"kind":"panel","tabs":[{"title":"x","type_id":"i"}]}})",
      R"({"format":1,"root":5})",
  };
  std::size_t read = 0;
  for (const std::string& text : texts) {
    auto value = json::parse(text);
    ASSERT_TRUE(value) << text;
    // The text side reads the value's compact form, not the original, so that error positions on
    // both sides refer to the same text.
    auto by_text = DefinitionDoc::parse(json::to_text(*value));
    // The counter is noted after the text side has finished, so only from_value can move it.
    const std::uint64_t before = json::reader_passes();
    auto by_value = DefinitionDoc::from_value(*value);
    ASSERT_EQ(by_value.has_value(), by_text.has_value()) << text;
    if (by_text) {
      ++read;
      EXPECT_EQ(*by_value, *by_text) << text;
      EXPECT_EQ(by_value->to_json(), by_text->to_json()) << text;
      // A value that decodes must not start another reader pass. Failing values are not held to
      // this, since only their error has to match.
      EXPECT_EQ(json::reader_passes(), before) << text;
    } else {
      EXPECT_EQ(by_value.error(), by_text.error()) << text;
    }
  }
  // The first nine texts read and the rest fail. Without this count the test would also pass if
  // both ways refused everything.
  EXPECT_EQ(read, 9u);
}

TEST(DefinitionDoc, NestingLimitCountsTheDocumentAsLevelOne) {
  // `levels` must be at least 1. At 127 the text has the document's object and 126 arrays, which
  // is the deepest that still reads; one more array is refused.
  auto nested = [](int levels) {  // the document's object plus levels - 1 arrays
    return R"({"format":1,"root":null,"x":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
  };
  EXPECT_TRUE(DefinitionDoc::parse(nested(127)));
  EXPECT_NE(malformed(nested(128)).find("recursion limit exceeded"), std::string::npos);

  // A deep tree of splits reads, and writes back the same.
  Node n = Node::panel({TabDef{"t", "x", "i", {}}});
  // Each round wraps the previous tree as the b side of a new split, with alternating axes. The
  // document is level 1, the splits take 2 to 41, and the last panel, its list and its tab reach
  // 44, well inside the limit.
  for (int i = 0; i < 40; ++i) n = Node::split(i % 2 ? Axis::H : Axis::V, 0.25f, Node::panel({}), std::move(n));
  DefinitionDoc deep;
  deep.root = std::move(n);
  EXPECT_EQ(parsed(deep.to_json()), deep);
  // The original panel lies 40 steps down the b side and comes last in path order.
  EXPECT_EQ(deep.root->panel_paths().back(), std::string(40, 'b'));
}

TEST(DefinitionDoc, EqualityComparesJsonByContent) {
  // Key order in an object does not matter, but number text does: 1 and 1.0 have the same value
  // and still compare unequal.
  const DefinitionDoc x = parsed(R"({"format":1,"root":null,"config":{"i":{"a":1,"b":2}}})");
  EXPECT_EQ(x, parsed(R"({"format":1,"root":null,"config":{"i":{"b":2,"a":1}}})"));
  EXPECT_NE(x, parsed(R"({"format":1,"root":null,"config":{"i":{"a":1.0,"b":2}}})"));
  DefinitionDoc nan = parsed(split_doc(R"("axis":"h")"));
  // Fractions compare as floats, and NaN differs from itself, so such a document is not even equal
  // to itself.
  nan.root->if_split()->fraction = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(nan, nan);
}

TEST(DefinitionDoc, NonFiniteFractionIsLeftOutAndReadsBackAsTheMiddle) {
  DefinitionDoc d = parsed(split_doc(R"("axis":"h","fraction":0.3)"));
  // The fraction is set directly because no text could be read into this value.
  d.root->if_split()->fraction = std::numeric_limits<float>::infinity();
  const std::string out = d.to_json();
  EXPECT_EQ(out.find("fraction"), std::string::npos);
  // The result is the default for a missing fraction, not the 0.3 the document started with.
  EXPECT_EQ(parsed(out).root->if_split()->fraction, 0.5f);
}

TEST(DefinitionDoc, FractionsApplyByPanePath) {
  const DefinitionDoc d = parsed(kExample);
  // Only the empty path names a split in the example. "a" and "b" are panels, "ab" leads below a
  // panel, and "c" is not a step at all.
  std::map<std::string, float> f{{"", 0.3f}, {"a", 0.1f}, {"b", 0.2f}, {"ab", 0.4f}, {"c", 0.6f}};
  // This works on a copy and leaves both the document and the map as they were, hence the five
  // entries afterwards.
  const DefinitionDoc copy = d.with_fractions(f);
  EXPECT_EQ(copy.root->if_split()->fraction, 0.3f);
  EXPECT_EQ(d.root->if_split()->fraction, 0.62f);
  EXPECT_EQ(f.size(), 5u);

  DefinitionDoc in_place = d;
  // The in-place form removes each fraction it applied from the map. The four that match no split
  // stay behind.
  EXPECT_TRUE(in_place.absorb_fractions(f));
  EXPECT_EQ(in_place, copy);
  EXPECT_EQ(f, (std::map<std::string, float>{{"a", 0.1f}, {"b", 0.2f}, {"ab", 0.4f}, {"c", 0.6f}}));
  // The root's entry is already used up, so a second call has nothing to apply and reports no
  // change.
  EXPECT_FALSE(in_place.absorb_fractions(f));

  // Unclamped, but never a value that could not be saved.
  std::map<std::string, float> odd{{"", std::numeric_limits<float>::quiet_NaN()}};
  // The path is valid but the value is not finite, so it is neither applied nor removed.
  EXPECT_FALSE(in_place.absorb_fractions(odd));
  EXPECT_EQ(odd.size(), 1u);
  EXPECT_EQ(d.with_fractions({{"", 1.5f}}).root->if_split()->fraction, 1.5f);

  DashboardViewState state;
  // "ab" matches no split. After folding it is gone from the rest as well, whereas
  // absorb_fractions above left such entries in the map.
  state.fractions = {{"", 0.7f}, {"ab", 0.1f}};
  state.selected = {{"a", "i-2"}};
  state.component = {{"i-1", shared_text("{\"k\":1}")}};
  auto [folded, rest] = DefinitionDoc::fold_view_state(d, state);
  EXPECT_EQ(folded.root->if_split()->fraction, 0.7f);
  EXPECT_TRUE(rest.fractions.empty());
  // The front tabs and personal halves pass through unchanged; folding uses only the fractions.
  EXPECT_EQ(rest.selected, state.selected);
  EXPECT_EQ(rest, (DashboardViewState{{}, state.selected, state.component}));
}

TEST(DefinitionDoc, NestedReadAndWriteUseTheSameRules) {
  // The example is wrapped in an outer object to check that it can be read from the middle of a
  // larger text.
  const std::string outer = R"({"doc":)" + std::string(kExample) + "}";
  json::Reader r(outer);
  DefinitionDoc inner;
  bool first = true, has = false;
  std::string_view key;
  // Reader calls return a failure that is false on success. Entering the object, reading the key
  // and passing the colon must come in this order, as read_definition expects the reader to stand
  // right before the value.
  ASSERT_FALSE(r.enter());
  ASSERT_FALSE(r.next_key(first, has, key));
  ASSERT_FALSE(r.object_colon());
  ASSERT_FALSE(read_definition(r, inner));
  EXPECT_EQ(inner, parsed(kExample));
}

}  // namespace
}  // namespace dashboard_persist
