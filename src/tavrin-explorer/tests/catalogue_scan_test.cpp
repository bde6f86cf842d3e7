/*
 * Checks how tool catalogue bodies become rows, properties and display facts, how references are
 * found in prose and in data shapes, and what the fixed table of tree node kinds holds. The tests
 * call the library's free functions directly on literal or in-memory JSON, so they need no session
 * and share no state. Many expectations pin down what gets dropped: nameless entries, values of
 * the wrong type, references out of reach and levels past the depth cap.
 */
#include <gtest/gtest.h>

#include "json/reader.hpp"
#include "tavrin-explorer/graph.hpp"
#include "tavrin-explorer/lib.hpp"

namespace tavrin_explorer {
namespace {

// Dereferences the result without a check, so it is meant for literals known to be valid JSON.
json::Value parse(std::string_view text) { return *json::parse(text); }

TEST(ToolCatalogue, BodyErrorsAndDroppedRows) {
  struct Case {
    std::string_view body;
    std::string_view error;
  };
  // An object without tools, an array at the top and a tools member that is not an array all give
  // the same error.
  for (const Case& c : {Case{"", "mcp catalogue body is not JSON"}, Case{"{}", "mcp catalogue body has no tools array"},
                        Case{"[1]", "mcp catalogue body has no tools array"},
                        Case{R"({"tools":{}})", "mcp catalogue body has no tools array"}}) {
    auto r = parse_tool_catalogue(c.body);
    ASSERT_FALSE(r.has_value()) << c.body;
    EXPECT_EQ(r.error(), c.error);
  }
  // An empty tools array is a success with no rows, unlike a missing one.
  auto empty = parse_tool_catalogue(R"({"tools": []})");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->rows.empty() && empty->warnings.empty());

  const std::string long_desc(200, 'x');
  // Two of the three rows are dropped, each with its own warning: the bare number and the object
  // whose name is empty. The long description shows up only in the byte count of the second, 28
  // bytes of JSON around 200 characters.
  auto r = parse_tool_catalogue(R"({"tools":[5,{"name":"","description":")" + long_desc + R"("},{"name":"ok"}]})");
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->rows.size(), 1u);
  EXPECT_EQ(r->rows[0].name, "ok");
  ASSERT_EQ(r->warnings.size(), 2u);
  // A dropped row is named by its shape; its description is not copied.
  EXPECT_EQ(r->warnings[0], "catalogue row without a name: a number of 1 characters");
  EXPECT_EQ(r->warnings[1], "catalogue row without a name: an object of 2 members (228 bytes)");
}

TEST(ToolCatalogue, RowsPropertiesAndDetails) {
  auto r = parse_tool_catalogue(R"({"tools":[{"name":"fetchData","group":"Market data","description":"d",
      "requiredGrantTypes":["WRITE","READ",3],
      "properties":[
        {"name":"ids","type":"array","items":{"type":"string"},"required":true,"enum":["a",1,"b"]},
        {"name":"when","type":"string","format":"date-time","required":"true"},
        {"name":"id","format":"uuid"},
        {"name":"list","type":"array","items":{}},
        {"type":"string"},
        {"name":"nested","type":"object","properties":[{"name":"inner","type":"integer"},{"noname":1}]}]},
      {"name":"bare"}]})");
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->rows.size(), 2u);
  const ToolRow& row = r->rows[0];
  // The grant types come out sorted, and the number among them is left out.
  EXPECT_EQ(row.requiredGrantTypes, (std::vector<std::string>{"READ", "WRITE"}));
  ASSERT_EQ(row.properties.size(), 5u);  // the nameless one vanishes
  EXPECT_EQ(row.properties[0].type_text, "string[]");
  EXPECT_TRUE(row.properties[0].required);
  // The enum keeps its strings in their given order and drops the number.
  EXPECT_EQ(row.properties[0].enum_values, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(row.properties[1].type_text, "string (date-time)");
  // Only a JSON true makes a property required; the string "true" does not.
  EXPECT_FALSE(row.properties[1].required);
  // With no type the text before the format is empty, which is where the leading space comes from.
  EXPECT_EQ(row.properties[2].type_text, " (uuid)");
  // Items without a type add nothing, so no "[]" form is made.
  EXPECT_EQ(row.properties[3].type_text, "array");
  // The rule about nameless entries holds for nested properties too.
  ASSERT_EQ(row.properties[4].properties.size(), 1u);
  EXPECT_EQ(row.properties[4].properties[0].type_text, "integer");

  const ToolDetails d = tool_details(row);
  EXPECT_EQ(d.facts, (std::vector<std::pair<std::string, std::string>>{{"Group", "Market data"},
                                                                        {"Requires", "READ, WRITE"}}));
  EXPECT_EQ(d.parameters, row.properties);
  // A tool without a group falls back to "tool", and with no grant types the Requires fact is left
  // out.
  EXPECT_EQ(tool_details(r->rows[1]).facts,
            (std::vector<std::pair<std::string, std::string>>{{"Group", "tool"}}));

  // Same rows in another order: equality depends on position.
  std::vector<ToolRow> swapped = {r->rows[1], r->rows[0]};
  EXPECT_TRUE(catalogues_equal(r->rows, r->rows));
  EXPECT_FALSE(catalogues_equal(r->rows, swapped));
}

TEST(ToolCatalogue, DeepNestingIsCutNotRecursedWithoutEnd) {
  // Built in memory: deeper than any body the reader accepts.
  json::Value v(json::Object{});
  v.as_object().insert("name", json::Value("p0"));
  // Wraps from the inside out, so p0 ends up innermost and p199 is the root that gets parsed.
  for (int i = 1; i < 200; ++i) {
    json::Object o;
    o.insert("name", json::Value("p" + std::to_string(i)));
    json::Array a;
    a.push_back(std::move(v));
    o.insert("properties", json::Value(std::move(a)));
    v = json::Value(std::move(o));
  }
  const std::optional<ToolProperty> p = parse_tool_property(v);
  ASSERT_TRUE(p.has_value());
  int depth = 0;
  // Counts the steps below the root. The root itself must still parse; just the levels past the
  // cap are missing.
  for (const ToolProperty* q = &*p; !q->properties.empty(); q = &q->properties[0]) ++depth;
  EXPECT_EQ(depth, kMaxDepth);
}

TEST(ReferenceScanners, TextReferences) {
  struct Case {
    std::string text;
    std::vector<std::string> want;
  };
  // One gap lies within the scanner's reach after the keyword and one beyond it, so the same path
  // is found after 150 characters and ignored after 250.
  const std::string gap150(150, 'x'), gap250(250, 'x');
  // The cases also fix that the keyword is matched in any letter case, that a trailing slash and
  // full stop are trimmed, that a path may begin inside a longer word, and that repeats are listed
  // once in order of first appearance. A path ends at the first non-ASCII character, hence
  // "Users/zo".
  const Case cases[] = {
      {"Call loadSkill(system/skills/fx-hedging) first.", {"system/skills/fx-hedging"}},
      {"LOADSKILL: Library/desk/notes/.", {"Library/desk/notes"}},
      {"system/roles/a at the start", {}},
      {"loadskill" + gap250 + "Users/bob/x", {}},
      {"loadskill" + gap150 + "Users/bob/x", {"Users/bob/x"}},
      {"loadskill system/_private", {}},
      {"loadskill mysystem/roles", {"system/roles"}},
      {"loadskill system/a and loadskill system/a again, then Library/b", {"system/a", "Library/b"}},
      // Non-ASCII text before a reference: byte offsets stay those of the
      // text itself, whatever its lower-case form would measure.
      {"\u0130\u0130\u0130\u1E9E\u1E9E loadSkill Users/zo\u00eb/notes", {"Users/zo"}},
      {std::string(190, 'x') + "\u0130\u0130 loadskill " + std::string(150, 'y') + " system/k", {"system/k"}},
  };
  for (const Case& c : cases) EXPECT_EQ(scan_text_references(c.text), c.want) << c.text;
}

TEST(ReferenceScanners, ShapeReferences) {
  std::vector<std::string> out;
  // The repeated "Trade" is listed once, and "asset:" is stripped from the name. The walk goes on
  // into items below a node that itself has a reference.
  collect_shape_refs(
      parse(R"({"ref":"Trade","properties":{"leg":{"$ref":"asset:Leg","items":{"ref":"Trade"}}}})"), out);
  EXPECT_EQ(out, (std::vector<std::string>{"Trade", "Leg"}));

  out.clear();
  // A list under items is not walked, and a $ref without the "asset:" prefix is not collected.
  collect_shape_refs(parse(R"({"items":[{"ref":"A"}],"$ref":"#/definitions/x"})"), out);
  EXPECT_TRUE(out.empty());

  out.clear();
  // One node may carry both forms, and ref comes first. A prefix with nothing after it still
  // yields an empty name.
  collect_shape_refs(parse(R"({"ref":"A","$ref":"asset:B","items":{"items":{"$ref":"asset:"}}})"), out);
  EXPECT_EQ(out, (std::vector<std::string>{"A", "B", ""}));

  json::Value deep = parse(R"({"ref":"bottom"})");
  // Puts the single reference under 100 levels of properties, so an empty result shows that the
  // walk gave up before reaching it.
  for (int i = 0; i < 100; ++i) {
    json::Object props;
    props.insert("p", std::move(deep));
    json::Object o;
    o.insert("properties", json::Value(std::move(props)));
    deep = json::Value(std::move(o));
  }
  out.clear();
  collect_shape_refs(deep, out);
  EXPECT_TRUE(out.empty());  // past the cap the walk stops descending
}

TEST(TreeNodeKinds, NineFixedKinds) {
  const auto kinds = tree_node_kinds();
  ASSERT_EQ(kinds.size(), 9u);
  // Kinds are read by index, so a change in their order fails here even if the set stays the same.
  EXPECT_EQ(kinds[2].key, "Sequence");
  EXPECT_EQ(kinds[2].display, "Sequence");
  EXPECT_EQ(kinds[2].icon, "rows");
  EXPECT_EQ(kinds[2].light_fill, (Rgba{0xE3, 0xF2, 0xFD, 1.0f}));
  EXPECT_EQ(kinds[8].key, "PublishAgentOutput");
  EXPECT_EQ(kinds[8].dark_ink, (Rgba{0x80, 0xDE, 0xEA, 1.0f}));
  // Keys are case-sensitive: the lower-case spelling must not appear as a kind of its own.
  EXPECT_EQ(std::count_if(kinds.begin(), kinds.end(), [](const auto& k) { return k.key == "sequence"; }), 0);
  EXPECT_EQ(tree_node_kinds(), kinds);
}

}  // namespace
}  // namespace tavrin_explorer
