/*
 * Checks the conversion between the older client's JSON layout and the v1 `DefinitionDoc` in both
 * directions. Reading is covered first: errors with the path of the failing node, the depth limit,
 * titles, per-component properties and divider values. Writing is then compared as exact JSON text
 * and fed back through `from_legacy`, which shows what survives a round trip and what comes back
 * as a default.
 */
#include "tavrin-dashboard/legacy_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "base/testing/log_capture.hpp"
#include "json/json.hpp"

namespace tavrin_dashboard::legacy_layout {
namespace {

using dashboard_persist::Axis;
using dashboard_persist::DefinitionDoc;
using dashboard_persist::Node;
using dashboard_persist::TabDef;

// A text that does not parse records a failure but still yields a default value, so the calling
// test runs on and its later checks may fail as a consequence.
json::Value parse(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? std::move(*v) : json::Value();
}

// Malformed means the JSON lacks a needed member or has the wrong shape; Unsupported means the
// layout is readable but puts something other than a single component inside a tab. The message
// starts with the path to the node for Malformed and with the tab's name for Unsupported.
TEST(LegacyRead, ErrorsByTable) {
  using K = LegacyLayoutError::Kind;
  struct Case {
    std::string_view layout;
    K kind;
    std::string_view message;
  };
  // A null member counts as present: with `"top":null` the error comes from reading `child/top`,
  // not from a missing top, and it is reported ahead of the equally bad `bottom`. Tab indexes
  // start at 0, so a fault in the second tab's card reads `child/tabs[1]/card`.
  const Case cases[] = {
      {"[]", K::Malformed, "layout is not an object"},
      {R"({"child":5})", K::Malformed, "child: node is not an object"},
      {R"({"child":{}})", K::Malformed, "child: node without type"},
      {R"({"child":{"type":"grid"}})", K::Malformed, "child: unknown node type 'grid'"},
      {R"({"child":{"type":"hsplit","right":{}}})", K::Malformed, "child: hsplit without left"},
      {R"({"child":{"type":"vsplit","top":{"type":"tabs"}}})", K::Malformed, "child: vsplit without bottom"},
      {R"({"child":{"type":"vsplit","top":null,"bottom":{}}})", K::Malformed, "child/top: node is not an object"},
      {R"({"child":{"type":"card","title":"t"}})", K::Malformed, "child: card without child"},
      {R"({"child":{"type":"component","instanceId":"i"}})", K::Malformed, "child: component without typeId"},
      {R"({"child":{"type":"component","typeId":"x"}})", K::Malformed, "child: component without instanceId"},
      {R"({"child":{"type":"tabs","tabs":[{"name":"a"}]}})", K::Malformed, "child/tabs[0]: tab without child"},
      {R"({"child":{"type":"tabs","tabs":[{"child":null}]}})", K::Malformed, "child/tabs[0]: tab child is not an object"},
      {R"({"child":{"type":"tabs","tabs":[{"child":{}}]}})", K::Malformed, "child/tabs[0]: child without type"},
      {R"({"child":{"type":"tabs","tabs":[{"child":{"type":"card"}}]}})", K::Malformed, "child/tabs[0]: card without child"},
      {R"({"child":{"type":"tabs","tabs":[{"child":{"type":"component","typeId":"x","instanceId":"i"}},{"child":{"type":"card","child":{"type":"component","instanceId":"j"}}}]}})",
       K::Malformed, "child/tabs[1]/card: component without typeId"},
      {R"({"child":{"type":"tabs","tabs":[{"child":{"type":"tabs"}}]}})", K::Unsupported,
       "tab '' holds a layout (tabs), which a v1 tab cannot"},
      {R"({"child":{"type":"tabs","tabs":[{"name":"N","child":{"type":"card","child":{}}}]}})", K::Unsupported,
       "tab 'N' holds a layout (?), which a v1 tab cannot"},
  };
  for (const Case& c : cases) {
    auto r = from_legacy(parse(c.layout));
    ASSERT_FALSE(r) << c.layout;
    EXPECT_EQ(r.error(), (LegacyLayoutError{c.kind, std::string(c.message)})) << c.layout;
  }
}

// Sixty nested cards around a component must still be read, while a tree past `kMaxDepth` must
// come back as a Malformed error, so that input cannot drive the recursion without bound.
TEST(LegacyRead, DeepTreesAreRefusedNotRecursedInto) {
  std::string text = R"({"child":)";
  for (int i = 0; i < 60; ++i) text += R"({"type":"card","child":)";
  text += R"({"type":"component","typeId":"x","instanceId":"i"})";
  for (int i = 0; i < 60; ++i) text += "}";
  text += "}";
  EXPECT_TRUE(from_legacy(parse(text)));
  json::Value deep = parse(R"({"type":"component","typeId":"x","instanceId":"i"})");
  // Built from the inside out as values, not as text, so `json::parse` has no part in the result.
  // Each pass moves the tree so far into a new card, then makes that card the tree, ending with
  // `kMaxDepth + 5` cards around the component.
  for (std::size_t i = 0; i < kMaxDepth + 5; ++i) {
    json::Object card;
    card.insert("type", json::Value("card"));
    card.insert("child", std::move(deep));
    deep = json::Value(std::move(card));
  }
  json::Object root;
  root.insert("child", std::move(deep));
  auto r = from_legacy(json::Value(std::move(root)));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, LegacyLayoutError::Kind::Malformed);
}

// One layout carries many reading rules at once. A tab's title falls back from its names to the
// data view spec's name, then to the type id: "b" has only a spec and becomes "Spec B", while "c"
// has neither and becomes "Chart".
TEST(LegacyRead, TreeTitlesPropertiesAndWarnings) {
  base_testing::LogCapture log;
  auto r = from_legacy(parse(R"({
    "name": "ignored",
    "child": {"type":"hsplit","divider":0.3,
      "left": {"type":"tabs","orientation":"VERTICAL","tabs":[
          {"name":"","child":{"type":"card","title":"","child":{"type":"component","typeId":"Data View","instanceId":"a"}}},
          {"child":{"type":"component","typeId":"Data View","instanceId":"b"}},
          {"child":{"type":"component","typeId":"Chart","instanceId":"c"}}]},
      "right": {"type":"card","title":"Outer","child":{"type":"card","child":{"type":"component","typeId":"Chart","instanceId":"d"}}}},
    "componentProperties": {
      "a": {"feed":"f","columnWidths":[3],"source":null},
      "b": {"dataViewSpec":{"name":"Spec B"}},
      "c": [1,2],
      "zz": null,
      "d": null
    }})"));
  ASSERT_TRUE(r) << r.error().message;
  const Node& root = *r->doc.root;
  const auto* split = root.if_split();
  ASSERT_TRUE(split);
  EXPECT_EQ(split->axis, Axis::H);
  EXPECT_EQ(split->fraction, 0.3f);
  const auto& tabs = split->a->if_panel()->tabs;
  ASSERT_EQ(tabs.size(), 3u);
  EXPECT_EQ(tabs[0].title, "");  // the card's empty title wins
  EXPECT_EQ(tabs[0].type_id, "dataview.v1");
  EXPECT_EQ(tabs[1].title, "Spec B");
  EXPECT_EQ(tabs[2].title, "Chart");
  EXPECT_EQ(split->b->if_panel()->tabs[0].title, "Outer");  // inner card has no title
  // The properties of "a" are split three ways: `feed` stays in the shared config, `columnWidths`
  // goes to `foreign_personal`, and the null `source` vanishes from both.
  EXPECT_EQ(json::to_text(r->doc.config.at("a")), R"({"feed":"f"})");
  EXPECT_EQ(json::to_text(r->foreign_personal.at("a")), R"({"columnWidths":[3]})");
  EXPECT_EQ(json::to_text(r->doc.config.at("b")), R"({"dataViewSpec":{"name":"Spec B"}})");
  EXPECT_EQ(json::to_text(r->doc.config.at("c")), "[1,2]");
  // "d" is in the tree, but a null property value leaves no config entry. "zz" has none either,
  // and is also warned about because no component bears that id.
  EXPECT_FALSE(r->doc.config.contains("d"));
  EXPECT_FALSE(r->doc.config.contains("zz"));
  EXPECT_TRUE(log.any_contains("legacy layout child/left: tab orientation \"VERTICAL\" is not held by v1"));
  EXPECT_TRUE(log.any_contains("componentProperties for 'zz', which the tree does not name -- dropped"));
  EXPECT_EQ(log.matching("legacy layout child/right: a card around a layout loses its title Some(\"Outer\") (v1 has no card)").size(), 1u);
}

TEST(LegacyRead, DividersAreFiniteAndClamped) {
  struct Case {
    std::string_view divider;
    float fraction;
    bool warns;
  };
  // Numbers are clamped to 0..1 without a warning, so 2 becomes 1. A value too large for a float,
  // such as 1e300, falls back to 0.5 instead of clamping to 1, and 1e-50 underflows to 0. Null
  // quietly means 0.5; only a value of another type warns.
  const Case cases[] = {{"0.25", 0.25f, false}, {"null", 0.5f, false}, {"\"0.3\"", 0.5f, true},
                        {"2", 1.0f, false},     {"-1", 0.0f, false},   {"1e300", 0.5f, false},
                        {"1e-50", 0.0f, false}, {"true", 0.5f, true}};
  for (const Case& c : cases) {
    base_testing::LogCapture log;
    const std::string text = std::string(R"({"child":{"type":"vsplit","divider":)") + std::string(c.divider) +
                             R"(,"top":{"type":"tabs"},"bottom":{"type":"tabs"}}})";
    auto r = from_legacy(parse(text));
    ASSERT_TRUE(r) << c.divider;
    EXPECT_EQ(r->doc.root->if_split()->fraction, c.fraction) << c.divider;
    EXPECT_EQ(log.any_contains("non-numeric divider"), c.warns) << c.divider;
  }
  // A null child is an empty dashboard, not an error, unlike the `"child":5` of the error table.
  // Properties that are not an object are ignored.
  auto empty = from_legacy(parse(R"({"child":null,"componentProperties":[1]})"));
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->doc.root);
  EXPECT_TRUE(empty->doc.config.empty());
  EXPECT_EQ(empty->doc.format, 1u);
}

// Covers the three shapes a panel can take when written: a bare component, a component in a titled
// card, and a tabs node for more than one tab.
TEST(LegacyWrite, ShapesAndRoundTrip) {
  base_testing::LogCapture log;
  DefinitionDoc doc;
  TabDef dv{"Spec A", "dataview.v1", "a", {}};
  TabDef hub{"Hub", "hub.v1", "h", {}};
  hub.extra["x"] = json::Value::from_i64(1);
  TabDef chart{"Chart", "Chart", "c", {}};
  TabDef empty{"", "Chart", "e", {}};
  Node left = Node::panel({dv});
  // JSON has no NaN, so this fraction is written as null, which the reader turns into 0.5.
  Node right = Node::split(Axis::V, std::nanf(""), Node::panel({hub}), Node::panel({chart, empty}));
  doc.root = Node::split(Axis::H, 0.3f, std::move(left), std::move(right));
  doc.root->if_split()->extra["k1"] = json::Value(true);
  doc.root->if_split()->extra["k2"] = json::Value(true);
  // The spec's name equals the title of tab "a", so that tab needs no card: the reader derives
  // "Spec A" from the config again.
  doc.config["a"] = parse(R"({"dataViewSpec":{"name":"Spec A"}})");
  doc.config["unused"] = parse("3");
  const json::Value legacy = to_legacy(doc, "Board");
  // Compares the text, so the order of members counts too. The float 0.3 shows its widened double
  // value, and config that no tab names, here "unused", is still written.
  EXPECT_EQ(json::to_text(legacy),
            R"({"name":"Board","child":{"type":"hsplit","divider":0.30000001192092896,)"
            R"("left":{"type":"component","typeId":"Data View","instanceId":"a"},)"
            R"("right":{"type":"vsplit","divider":null,"top":{"type":"card","title":"Hub","child":{"type":"component","typeId":"hub.v1","instanceId":"h"}},)"
            R"("bottom":{"type":"tabs","orientation":"HORIZONTAL","tabs":[{"name":"Chart","child":{"type":"component","typeId":"Chart","instanceId":"c"}},{"name":"","child":{"type":"component","typeId":"Chart","instanceId":"e"}}]}}},)"
            R"("componentProperties":{"a":{"dataViewSpec":{"name":"Spec A"}},"unused":3}})");
  // The three are `x` on the Hub tab and `k1` and `k2` on the root split.
  EXPECT_TRUE(log.any_contains("legacy layout 'Board': 3 extra field(s) of the v1 document have no home"));
  EXPECT_TRUE(log.any_contains("[tavrin-dashboard] legacy layout: tab 'Hub'"));
  EXPECT_FALSE(log.any_contains("tab 'Spec A'"));
  // Read back: the same tree, with the empty title defaulted and NaN as 0.5.
  auto back = from_legacy(legacy);
  ASSERT_TRUE(back);
  const auto* s = back->doc.root->if_split();
  EXPECT_EQ(s->a->if_panel()->tabs[0].title, "Spec A");
  EXPECT_EQ(s->b->if_split()->fraction, 0.5f);
  EXPECT_EQ(s->b->if_split()->a->if_panel()->tabs[0].title, "Hub");
  // The second tab was written with an empty name and no card or spec, so its title comes back as
  // its type id: the round trip does not keep an empty title here.
  EXPECT_EQ(s->b->if_split()->b->if_panel()->tabs[1].title, "Chart");
  // An empty document writes the name alone, with neither `child` nor `componentProperties`.
  EXPECT_EQ(json::to_text(to_legacy(DefinitionDoc{}, "N")), R"({"name":"N"})");
}

}  // namespace
}  // namespace tavrin_dashboard::legacy_layout
