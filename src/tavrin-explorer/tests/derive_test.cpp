/*
 * Checks how listed assets, tool rows and writable asset ids become the nodes and edges of a
 * graph, and how a payload member of the wrong shape is worded. Tests that need assets fill a
 * Listing, hand its assets to derive_graph and look at the result through edges_of and find, which
 * turn node indexes back into readable ids. The assets point into the payloads held by the same
 * Listing, so it has to stay alive while the graph is derived. The naming helpers and
 * payload_member_problem are called directly, with tables of inputs and expected texts. No state
 * passes from one test to another.
 */
#include <gtest/gtest.h>

#include <deque>

#include "json/reader.hpp"
#include "tavrin-explorer/graph.hpp"

namespace tavrin_explorer {
namespace {

namespace edge = explorer_core::edge;

// Listed assets with payloads kept alive beside them.
struct Listing {
  // A deque, because push_back leaves the addresses of its elements unchanged. Each asset's
  // payload points at an element here, and a vector would move them as it grew.
  std::deque<json::Value> payloads;
  std::vector<ListedAsset> assets;
  std::int64_t next_id = 1;

  // Appends one asset and gives back a reference into the assets vector. The next add may
  // reallocate that vector, so callers take what they need, such as the id, at once. In
  // version_ids a 0 asks for a generated id; any other value is used as it stands, which lets two
  // assets share a version id.
  ListedAsset& add(std::string type, std::string name, std::optional<std::string_view> payload = std::nullopt,
                   std::vector<std::int64_t> version_ids = {0}, std::uint32_t payload_version = 0) {
    ListedAsset a;
    a.id = next_id++;
    a.type = std::move(type);
    a.name = std::move(name);
    a.description = "about " + a.name;
    std::uint32_t n = 0;
    // A braced list is evaluated left to right, so the id uses n before ++n raises it. For asset 1
    // with {0, 0} this gives version ids 100 and 101, numbered 1 and 2. After the loop n is the
    // number of the head version.
    for (std::int64_t vid : version_ids) a.versions.push_back({vid != 0 ? vid : a.id * 100 + n, ++n});
    if (payload) {
      // The parse result is dereferenced unchecked, so a payload passed to add must be well-formed
      // JSON.
      payloads.push_back(*json::parse(*payload));
      // A payload_version of 0 means the payload belongs to the head. A lower number makes a stale
      // payload, one read for an earlier version than the head.
      a.payload = ListedPayload{payload_version != 0 ? payload_version : n, &payloads.back()};
    }
    assets.push_back(std::move(a));
    return assets.back();
  }
};

std::vector<std::tuple<std::string, std::string, std::uint64_t>> edges_of(const Graph& g) {
  std::vector<std::tuple<std::string, std::string, std::uint64_t>> out;
  for (const auto& e : g.edges) out.emplace_back(g.ids[e.from], g.ids[e.to], e.kind.value);
  return out;
}

// Gives null when the id is unknown to the graph, which the tests use to show that an asset made
// no node.
const AssetNode* find(const Graph& g, std::string_view id) {
  const auto i = g.node_index(id);
  return i ? g.resolve(*i) : nullptr;
}

TEST(DeriveGraph, EmptyInputsGiveAnEmptyGraph) {
  const Graph g = derive_graph({}, {}, {});
  EXPECT_TRUE(g.nodes.empty());
  EXPECT_TRUE(g.edges.empty());
}

TEST(DeriveGraph, TitlesAndFolders) {
  struct Case {
    // The label is an input to node_folder, although it stands after the two expected values.
    std::string_view type, name, title, folder, label;
  };
  // An agent or prompt is titled by its last segment, with a run of dashes becoming one space and
  // each word capitalised: "alpha--beta" gives "Alpha Beta". Roles and skills keep their spelling.
  // A leading Users or Library becomes the root folder, anything else goes under System, and the
  // middle segments follow the label. The edge cases are a bare "Library", which is both root and
  // title, "x/", whose last segment is empty and so is its title, and a sharp s, which grows to
  // two letters in upper case.
  const Case cases[] = {
      {"ROLE", "system/role/risk/limits", "risk/limits", "System/Roles/risk", "Roles"},
      {"SKILL", "system/skills/fx-hedging", "skills / fx-hedging", "System/Skills/skills", "Skills"},
      {"AGENT", "Users/bob/desk/alpha--beta", "Alpha Beta", "Users/Agents/bob/desk", "Agents"},
      {"PROMPT", "Library/desk/morning-note", "Morning Note", "Library/Playbooks/desk", "Playbooks"},
      {"AGENT", "alpha", "Alpha", "System/Agents", "Agents"},
      {"AGENT", "Library", "Library", "Library/Agents", "Agents"},
      {"PROMPT", "x/", "", "System/Playbooks/x", "Playbooks"},
      {"TEMPLATE", "t/\u00dfig-\u00e9t\u00e9", "SSig \u00c9t\u00e9", "System/Templates/t", "Templates"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(node_title(c.type, c.name), c.title) << c.name;
    EXPECT_EQ(node_folder(c.type, c.name, c.label), c.folder) << c.name;
  }
  // The last segment of a tool name is the tool itself and is left out of the folder; a name with
  // one segment lands directly in the root.
  EXPECT_EQ(tool_folder("data/query/run"), "System/Tools/data/query");
  EXPECT_EQ(tool_folder("plain"), "System/Tools");
  // The id prefix need not resemble the type name. A type without a node of its own gives nullopt,
  // and the match is case-sensitive, so "role" is not "ROLE".
  EXPECT_EQ(node_id("SESSION_CONFIGURATION", "a"), "config/a");
  EXPECT_EQ(node_id("TOOL", "a"), std::nullopt);
  EXPECT_EQ(node_id("role", "a"), std::nullopt);
}

TEST(DeriveGraph, NodesWinnersSubtitlesAndTools) {
  Listing l;
  // Both assets named desk/alpha map to the id agent/SYSTEM/desk/alpha. The SPECIALIST takes the
  // node although it is listed second, so the summary is its "headless" and not "interactive".
  l.add("AGENT", "desk/alpha", R"({"delivery":"interactive"})");
  l.add("SPECIALIST", "desk/alpha", R"({"delivery":"headless"})");
  l.add("AGENT", "stale", R"({"delivery":"x"})", {0, 0, 0, 0}, 3);  // payload for v3, head v4
  const std::int64_t writable_id = l.add("SKILL", "s1", R"({"layer":"framework"})").id;
  l.add("TOOL", "ignored");
  l.add("DASHBOARD", "ignored");
  // The first field is the group, shown as the tool's summary. One made only of blanks counts as
  // missing and falls back to "tool".
  std::vector<ToolRow> catalogue = {{"Market data", "fetchData", "", {}, {}}, {"  ", "data/query/run", "", {}, {}}};
  const Graph g = derive_graph(l.assets, catalogue, {writable_id});

  const AssetNode* alpha = find(g, "agent/SYSTEM/desk/alpha");
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->kind, explorer_core::kind::kSpecialist);
  EXPECT_EQ(alpha->summary, "headless");
  EXPECT_EQ(alpha->owner, "SYSTEM");
  const AssetNode* stale = find(g, "agent/SYSTEM/stale");
  ASSERT_NE(stale, nullptr);
  // The payload is for version 3 and the head is 4, so its delivery must not be shown.
  EXPECT_EQ(stale->summary, "");
  EXPECT_EQ(stale->owner, "SYSTEM");
  const AssetNode* skill = find(g, "s1");
  ASSERT_NE(skill, nullptr);
  EXPECT_EQ(skill->tag, "framework");
  EXPECT_TRUE(skill->editable);
  EXPECT_FALSE(alpha->editable);
  EXPECT_EQ(find(g, "ignored"), nullptr);
  EXPECT_EQ(find(g, "tool/fetchData")->summary, "Market data");
  EXPECT_EQ(find(g, "tool/data/query/run")->summary, "tool");
  EXPECT_EQ(find(g, "tool/data/query/run")->folder, "System/Tools/data/query");
  // The stale agent has no edges at all; the others a few.
  for (const auto& [from, to, kind] : edges_of(g)) EXPECT_NE(from, "agent/SYSTEM/stale");
}

// An asset is editable when the user may version it and a save takes its
// kind: a writable agent, configuration or template is read-only (its
// commit could only be refused), as is a role the user may not version.
TEST(DeriveGraph, OnlyTheTextKindsTheUserMayVersionAreEditable) {
  // The node column holds the expected graph id, which differs from the name for kinds with a
  // prefix.
  struct Case {
    const char* type;
    const char* name;
    const char* node;
    bool writable;
    bool editable;
  };
  const Case cases[] = {
      {"ROLE", "r", "r", true, true},
      {"SKILL", "s", "s", true, true},
      {"PROMPT", "p", "prompt/p", true, true},
      {"ROLE", "r2", "r2", false, false},
      {"AGENT", "demo/Hello World", "agent/SYSTEM/demo/Hello World", true, false},
      {"SPECIALIST", "h", "agent/SYSTEM/h", true, false},
      {"SESSION_CONFIGURATION", "Default/Hub Agent", "config/Default/Hub Agent", true, false},
      {"TEMPLATE", "t", "template/t", true, false},
      {"RECORD_SPEC", "rs", "recordspec/rs", true, false},
  };
  Listing l;
  std::unordered_set<std::int64_t> writable;
  for (const Case& c : cases) {
    // Ids are handed out by the listing, so the writable set can only be built while the assets
    // are added.
    const std::int64_t id = l.add(c.type, c.name, "{}").id;
    if (c.writable) writable.insert(id);
  }
  const Graph g = derive_graph(l.assets, {}, writable);
  for (const Case& c : cases) {
    const AssetNode* n = find(g, c.node);
    ASSERT_NE(n, nullptr) << c.node;
    EXPECT_EQ(n->editable, c.editable) << c.type << " " << c.name;
    // The only row the user may not version is a role, which does have a text key, so !writable
    // stands in for "text kind" there: r2 gives false || true. For the writable rows editable
    // alone decides. A read-only row of a structured kind would not fit this formula.
    EXPECT_EQ(text_key(c.type).has_value(), c.editable || !c.writable) << c.type;
  }
}

TEST(DeriveGraph, AgentRules) {
  Listing l;
  l.add("SPECIALIST", "h1", R"({"delivery":"headless","tools":[]})");
  l.add("SPECIALIST", "o1", R"({"delivery":"handover","tools":[]})");
  l.add("SPECIALIST", "h2", R"({"delivery":"headless","tools":[]})");
  // The prompt and the template share version id 42, so promptVersionId 42 has to be looked up
  // among prompts to reach the right one.
  l.add("PROMPT", "Library/p", std::nullopt, {42});
  l.add("TEMPLATE", "t", std::nullopt, {42});
  // The 3 in the role chain is skipped without losing r1 or r2. Leaving out "tools" grants
  // everything, and leaving out "configuration" falls back to the default one.
  l.add("AGENT", "open", R"({"instructions":{"roleChain":["r1",3,"r2"],"promptVersionId":42}})");
  l.add("AGENT", "open2", R"({})");
  // Naming runSpecialist allows delegation to headless specialists, and handOverToSpecialist to
  // handover ones. The blanks around Risk stay in the node id, while a configuration of blanks
  // alone counts as absent.
  l.add("AGENT", "picky", R"({"tools":["runSpecialist",7,"fetchData"],"configuration":" Risk "})");
  l.add("AGENT", "blank", R"({"tools":["handOverToSpecialist"],"configuration":"  ","instructions":{"promptVersionId":"42"}})");
  l.add("SPECIALIST", "h1x", R"({"delivery":"headless"})");  // delegates to all but itself
  const Graph g = derive_graph(l.assets, {}, {});
  const auto e = edges_of(g);
  // Looks for the exact triple, so an edge of another kind between the same two nodes does not
  // count.
  const auto has = [&](std::string_view from, std::string_view to, EdgeKindId k) {
    return std::find(e.begin(), e.end(), std::tuple<std::string, std::string, std::uint64_t>(from, to, k.value)) !=
           e.end();
  };
  const std::string open = "agent/SYSTEM/open";
  EXPECT_TRUE(has(open, "r1", edge::kComposes));
  EXPECT_TRUE(has(open, "r2", edge::kComposes));
  EXPECT_TRUE(has(open, "tool/*all*", edge::kGrantsTool));
  EXPECT_TRUE(has(open, "prompt/Library/p", edge::kUsesPrompt));
  EXPECT_TRUE(has(open, "config/System/Default/Multi Action", edge::kInheritsConfig));
  for (std::string_view s : {"h1", "h2", "o1", "h1x"}) {
    EXPECT_TRUE(has(open, "agent/SYSTEM/" + std::string(s), edge::kCanDelegate)) << s;
  }
  EXPECT_TRUE(has("agent/SYSTEM/open2", "tool/*all*", edge::kGrantsTool));
  const AssetNode* all = find(g, "tool/*all*");
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->title, "All tools");
  EXPECT_EQ(all->summary, "unrestricted grant");
  // open, open2 and h1x all lack a tool list, yet they share a single node.
  EXPECT_EQ(std::count_if(g.nodes.begin(), g.nodes.end(), [](const auto& n) { return n.id == "tool/*all*"; }), 1);

  const std::string picky = "agent/SYSTEM/picky";
  EXPECT_TRUE(has(picky, "tool/runSpecialist", edge::kGrantsTool));
  EXPECT_TRUE(has(picky, "tool/fetchData", edge::kGrantsTool));
  // The catalogue passed in is empty; the node exists because picky names the tool.
  EXPECT_EQ(find(g, "tool/fetchData")->summary, "tool");
  EXPECT_TRUE(has(picky, "config/ Risk ", edge::kUsesConfig));
  EXPECT_TRUE(has(picky, "agent/SYSTEM/h1", edge::kCanDelegate));
  EXPECT_FALSE(has(picky, "agent/SYSTEM/o1", edge::kCanDelegate));
  const std::string blank = "agent/SYSTEM/blank";
  EXPECT_TRUE(has(blank, "config/System/Default/Multi Action", edge::kInheritsConfig));
  EXPECT_TRUE(has(blank, "agent/SYSTEM/o1", edge::kCanDelegate));
  EXPECT_FALSE(has(blank, "agent/SYSTEM/h1", edge::kCanDelegate));
  EXPECT_FALSE(has(blank, "prompt/Library/p", edge::kUsesPrompt));  // a string id is no number
  EXPECT_FALSE(has("agent/SYSTEM/h1x", "agent/SYSTEM/h1x", edge::kCanDelegate));
  EXPECT_TRUE(has("agent/SYSTEM/h1x", "agent/SYSTEM/h1", edge::kCanDelegate));
  // "tools": [] delegates to nobody and grants nothing.
  for (const auto& [from, to, kind] : e) {
    if (from == "agent/SYSTEM/h1") {
      EXPECT_NE(kind, edge::kGrantsTool.value);
      EXPECT_NE(kind, edge::kCanDelegate.value);
    }
  }
}

TEST(DeriveGraph, KnowledgeRecordSpecAndConfigurationRules) {
  Listing l;
  // The repeated link gives one edge and the 5 none. Of the three loadskill mentions only
  // system/skills/b counts: one names the role itself and one names nothing listed.
  l.add("ROLE", "system/role/a", R"({"links":["system/skills/b","system/skills/b",5],
      "text":"loadskill system/skills/b and loadskill system/role/a and loadskill system/none"})");
  l.add("SKILL", "system/skills/b", R"({"text":"nothing"})");
  // Trade naming itself gives no edge, and neither does Missing, which no listed spec answers to.
  // Only the nested "asset:Leg" does.
  l.add("RECORD_SPEC", "Trade", R"({"shape":{"ref":"Trade","properties":{"l":{"$ref":"asset:Leg"},"m":{"ref":"Missing"}}}})");
  l.add("RECORD_SPEC", "Leg", R"({})");
  l.add("PROMPT", "p42", std::nullopt, {42});
  l.add("TEMPLATE", "t42", std::nullopt, {42});
  l.add("TEMPLATE", "t7", std::nullopt, {7});
  // The four properties together leave one edge, to prompt/p42. The template t42 gets none
  // although it carries version id 42 too, and neither "+7" nor "-" adds one.
  l.add("SESSION_CONFIGURATION", "c", R"({"templateVersionId":7,"properties":{"a":" 42 ","b":42,"c":"+7","d":"-"}})");
  const Graph g = derive_graph(l.assets, {}, {});
  const auto e = edges_of(g);
  using T = std::tuple<std::string, std::string, std::uint64_t>;
  const std::vector<T> want = {
      {"system/role/a", "system/skills/b", edge::kDrawsOn.value},
      {"system/role/a", "system/skills/b", edge::kMayLoad.value},
      {"recordspec/Trade", "recordspec/Leg", edge::kReferences.value},
      {"config/c", "template/t7", edge::kUsesTemplate.value},
      {"config/c", "prompt/p42", edge::kUsesPrompt.value},
  };
  // Pass 4 runs in listing order; the fixture is already in the order the
  // machine would hand it over for these assertions' purpose.
  for (const T& t : want) EXPECT_NE(std::find(e.begin(), e.end(), t), e.end()) << std::get<0>(t) << " " << std::get<1>(t);
  // The wanted edges are distinct, so finding each of them and matching the count proves there are
  // no others.
  EXPECT_EQ(e.size(), want.size());
  // One node per listed asset of a known type.
  EXPECT_EQ(g.nodes.size(), 8u);
}

// A member the derivation reads, present in another shape, is a payload
// that does not read (the derivation would take it as absent and lose its
// edges); absent and null members, and members the derivation never reads,
// are no problem.
TEST(PayloadMemberProblem, AMemberTheEdgesComeFromInAnotherShapeIsNamed) {
  // An empty problem means the payload reads.
  struct Case {
    std::string_view type, payload;
    std::optional<std::string_view> problem;
  };
  // Sizes count what the payload text holds: strings by their bytes without quotes, numbers by
  // their characters (1.5 is 3), lists and objects by entries plus bytes of JSON, so
  // {"items":["t"]} is 1 member and 15 bytes. Entry positions start at 0.
  const Case cases[] = {
      {"ROLE", R"({"payloadType":"ROLE","text":"t","links":["a","b"]})", std::nullopt},
      {"ROLE", R"({"payloadType":"ROLE","links":null,"text":null,"extra":7})", std::nullopt},
      {"ROLE", R"({"links":"a"})", R"("links" is a string of 1 bytes, not a list of texts)"},
      {"SKILL", R"({"links":["a",2]})", R"("links" entry 1 is a number of 1 characters, not a text)"},
      {"SKILL", R"({"text":"t","layer":3})", R"("layer" is a number of 1 characters, not a text)"},
      {"ROLE", R"({"layer":3})", std::nullopt},  // a role's layer is never read
      {"AGENT", R"({"instructions":{"roleChain":["r"],"promptVersionId":12},"tools":["t"],"configuration":"c"})",
       std::nullopt},
      {"AGENT", R"({"tools":null})", std::nullopt},
      {"AGENT", R"({"tools":{"items":["t"]}})", R"("tools" is an object of 1 members (15 bytes), not a list of texts)"},
      {"AGENT", R"({"instructions":["r"]})", R"("instructions" is a list of 1 entries (5 bytes), not an object)"},
      {"SPECIALIST", R"({"instructions":{"roleChain":[true]}})",
       R"("instructions.roleChain" entry 0 is a boolean, not a text)"},
      {"SPECIALIST", R"({"instructions":{"promptVersionId":"12"}})",
       R"("instructions.promptVersionId" is a string of 2 bytes, not an integer)"},
      {"SPECIALIST", R"({"instructions":{"promptVersionId":1.5}})",
       R"("instructions.promptVersionId" is a number of 3 characters, not an integer)"},
      {"SPECIALIST", R"({"delivery":false})", R"("delivery" is a boolean, not a text)"},
      {"AGENT", R"({"configuration":1})", R"("configuration" is a number of 1 characters, not a text)"},
      {"RECORD_SPEC", R"({"shape":{"properties":{}}})", std::nullopt},
      {"RECORD_SPEC", R"({"shape":"x"})", R"("shape" is a string of 1 bytes, not an object)"},
      {"SESSION_CONFIGURATION", R"({"templateVersionId":301,"properties":{"p":"12"}})", std::nullopt},
      {"SESSION_CONFIGURATION", R"({"templateVersionId":"301"})",
       R"("templateVersionId" is a string of 3 bytes, not an integer)"},
      {"SESSION_CONFIGURATION", R"({"properties":[]})", R"("properties" is a list of 0 entries (2 bytes), not an object)"},
      {"ROLE", R"(["links"])", "the payload is a list of 1 entries (9 bytes), not an object"},
      // The first problem in the derivation's order is the one named.
      {"AGENT", R"({"delivery":1,"tools":2})", R"("tools" is a number of 1 characters, not a list of texts)"},
  };
  for (const Case& c : cases) {
    const auto payload = json::parse(c.payload);
    // Stops before the dereference below if a case's own JSON is malformed.
    ASSERT_TRUE(payload) << c.payload;
    const std::optional<std::string> got = payload_member_problem(c.type, *payload);
    EXPECT_EQ(got, c.problem ? std::optional<std::string>(std::string(*c.problem)) : std::nullopt)
        << c.type << " " << c.payload;
  }
}

}  // namespace
}  // namespace tavrin_explorer
