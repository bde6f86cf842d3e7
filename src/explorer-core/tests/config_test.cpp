/*
 * Pins the explorer's configuration: its table orders, its debug rendering, the fingerprint that
 * follows that rendering, the fallback for unknown kinds, and the state of menu actions. Kind and
 * edge-kind ids are positions in their tables, so reordering a table changes what stored ids mean.
 * Most tests start from a fresh `explorer_config()`, and those that edit it work on their own
 * copy, so no change leaks from one case to the next.
 */
#include <gtest/gtest.h>

#include <functional>

#include "explorer-core/config.hpp"

namespace explorer_core {
namespace {

TEST(ExplorerConfig, LiveContentKeepsItsFixedOrders) {
  const ExplorerConfig c = explorer_config();
  // Fatal checks, because the lines below index these tables without testing bounds again.
  ASSERT_EQ(c.kinds.size(), 10u);
  ASSERT_EQ(c.edge_kinds.size(), 10u);
  ASSERT_EQ(c.lint.size(), 2u);
  ASSERT_EQ(c.menu.size(), 4u);
  ASSERT_EQ(c.skeleton.size(), 12u);
  const char* keys[] = {"AGENT",         "SPECIALIST", "ROLE", "SKILL", "PROMPT", "RECORD_SPEC",
                        "CONFIGURATION", "TEMPLATE",   "TOOL", "DATA_SCHEMA"};
  // The position is the id, so this order is a contract: `KindId{3}` means SKILL because SKILL
  // sits at index 3.
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(c.kinds[i].key, keys[i]) << i;
  const char* edges[] = {"COMPOSES",      "DRAWS_ON",    "MAY_LOAD",     "USES_PROMPT", "USES_CONFIG",
                         "INHERITS_CONFIG", "USES_TEMPLATE", "GRANTS_TOOL", "CAN_DELEGATE", "REFERENCES"};
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(c.edge_kinds[i].key, edges[i]) << i;

  EXPECT_EQ(c.kinds[kind::kConfiguration.value].key, "CONFIGURATION");
  // Shared colour sets and the one quirk of the table.
  EXPECT_EQ(c.kinds[7].ink, c.kinds[8].ink);
  EXPECT_EQ(c.kinds[5].ink, c.kinds[9].ink);
  EXPECT_EQ(c.kinds[3].ink.dark.ink, c.kinds[3].ink.light.fill_hover);
  EXPECT_EQ(c.kinds[0].ink.light.ink, (Rgba{0x3C, 0x34, 0x89, 1.0f}));
  // The key and the shown name are separate: the entry keyed PROMPT is displayed as a playbook, so
  // code should match on the key or the id.
  EXPECT_EQ(c.kinds[4].display, "Playbook");
  EXPECT_EQ(c.kinds[5].payload, PayloadKind::Data);
  EXPECT_EQ(c.kinds[7].payload, PayloadKind::Tree);
  EXPECT_TRUE(c.kinds[1].entry_point);
  EXPECT_FALSE(c.kinds[8].editable);

  // Entry 3 is USES_PROMPT, and its deep following is tied to configurations as the source kind
  // instead of applying to every source.
  EXPECT_EQ(c.edge_kinds[3].deep_from, kind::kConfiguration);
  EXPECT_TRUE(c.edge_kinds[2].dashed && c.edge_kinds[2].deep && c.edge_kinds[2].spine);
  EXPECT_EQ(c.edge_kinds[5].outgoing, "Inherits configuration (default)");
  EXPECT_EQ(c.lint[0].exempt_tag, "framework");
  EXPECT_EQ(c.lint[0].any_of, (std::vector<EdgeKindId>{edge::kDrawsOn, edge::kMayLoad}));
  EXPECT_EQ(c.lint[1].heading, "Unused roles");
  EXPECT_EQ(c.menu[2].label, "Share\u2026");
  // Sizes count bytes: five letters plus three UTF-8 bytes for the ellipsis make 8.
  EXPECT_EQ(c.menu[2].label.size(), 8u);
  EXPECT_EQ(c.skeleton.front(), "Library/Agents");
  EXPECT_EQ(c.skeleton.back(), "Users/Data");
  EXPECT_TRUE(c.auto_fit);
  EXPECT_EQ(c.spine_label, "Composition only");
}

TEST(ExplorerConfig, RenderingFollowsTheDebugForm) {
  EXPECT_EQ(debug_text(Rgba{241, 239, 232, 1.0f}), "Rgba { r: 241, g: 239, b: 232, a: 1.0 }");
  // Very small values switch to exponent form, while a whole number keeps its ".0" as in the line
  // above.
  EXPECT_EQ(debug_text(Rgba{1, 2, 3, 0.00001f}), "Rgba { r: 1, g: 2, b: 3, a: 1e-5 }");
  EXPECT_EQ(debug_text(Placement::leaf({KindId{0}, KindId{3}})), "Leaf([KindId(0), KindId(3)])");
  EXPECT_EQ(debug_text(Placement::folder()), "Folder");
  const ExplorerConfig c = explorer_config();
  // An empty kind list stands for every node kind, as the delete cases in the menu test show. The
  // rendering prints just three of the action's fields.
  EXPECT_EQ(debug_text(c.menu[3]), R"(MenuAction { id: "delete", label: "Delete", applies: Leaf([]) })");
  EXPECT_EQ(debug_text(c.lint[1]),
            R"(RequiredIncoming { node_kind: KindId(2), exempt_tag: None, any_of: [EdgeKindId(0)], heading: "Unused roles", severity: Warning })");
  EXPECT_EQ(debug_text(c.edge_kinds[6]).find("deep_from: Some(KindId(6))") != std::string::npos, true);
  // Checks only the start and the end of the long text; the fingerprint test covers what lies
  // between.
  const std::string all = debug_text(c);
  EXPECT_TRUE(all.starts_with("ExplorerConfig { kinds: [KindSpec { key: \"AGENT\", display: \"Agent\", icon: "
                              "Some(\"robot\"), ink: KindInk { light: InkTriple { fill: Rgba { r: 238, "));
  EXPECT_TRUE(all.ends_with(R"(auto_fit: true, skeleton: ["Library/Agents", "Library/Specialists", "Library/Roles", "Library/Skills", "Library/Playbooks", "Library/Data", "Users/Agents", "Users/Specialists", "Users/Roles", "Users/Skills", "Users/Playbooks", "Users/Data"], spine_label: "Composition only" })"));
  // Quoting keeps a label with a quote and a brace apart from its neighbours.
  KindSpec k;
  // The key imitates a field boundary. Unescaped, it would read like a key "a" followed by a
  // display "b", and two different configurations could render alike.
  k.key = "a\", display: \"b";
  EXPECT_NE(debug_text(k).find(R"(key: "a\", display: \"b")"), std::string::npos);
}

TEST(ExplorerConfig, FingerprintIsStableAndSeesEveryPrintedField) {
  const ExplorerConfig c = explorer_config();
  const std::uint64_t fp = c.fingerprint();
  EXPECT_EQ(explorer_config().fingerprint(), fp);
  // Fixed keys: the same number in every run and build. A change here means
  // the rendering changed, and prepared content would no longer be adopted
  // by a client built before it.
  EXPECT_EQ(fp, 0xcf3237ebd3d5504bull) << std::hex << fp;

  using Edit = std::function<void(ExplorerConfig&)>;
  // Each edit changes one detail of a fresh copy, so a failure names the field that the
  // fingerprint no longer sees. The colour edit flips the lowest bit, which is sure to give a
  // different value.
  const std::pair<const char*, Edit> changes[] = {
      {"alpha", [](ExplorerConfig& x) { x.kinds[0].ink.dark.ink.a = 0.5f; }},
      {"colour", [](ExplorerConfig& x) { x.kinds[9].ink.light.fill.r ^= 1; }},
      {"kind order", [](ExplorerConfig& x) { std::swap(x.kinds[7], x.kinds[8]); }},
      {"label case", [](ExplorerConfig& x) { x.menu[0].label = "launch"; }},
      {"placement", [](ExplorerConfig& x) { x.menu[2].applies = Placement::both(); }},
      {"flag", [](ExplorerConfig& x) { x.edge_kinds[4].dashed = true; }},
      {"deep_from", [](ExplorerConfig& x) { x.edge_kinds[6].deep_from.reset(); }},
      {"icon", [](ExplorerConfig& x) { x.kinds[2].icon.reset(); }},
      {"lint", [](ExplorerConfig& x) { x.lint[0].severity = Severity::Error; }},
      {"skeleton", [](ExplorerConfig& x) { x.skeleton.push_back("Users/More"); }},
      {"auto_fit", [](ExplorerConfig& x) { x.auto_fit = false; }},
      {"spine label", [](ExplorerConfig& x) { x.spine_label += " "; }},
  };
  for (const auto& [name, edit] : changes) {
    ExplorerConfig x = explorer_config();
    edit(x);
    EXPECT_NE(x.fingerprint(), fp) << name;
  }
  // These menu fields are missing from the rendering and so cannot move the fingerprint.
  // `enabled_if` is a function pointer, whose address may differ between runs, so printing it
  // would break the fixed number. A field that starts being printed has to move to the list above,
  // and the pinned value changes only if the text does.
  const std::pair<const char*, Edit> unprinted[] = {
      {"menu icon", [](ExplorerConfig& x) { x.menu[0].icon = "gear"; }},
      {"secondary", [](ExplorerConfig& x) { x.menu[1].secondary = "Ctrl+N"; }},
      {"enabled_if", [](ExplorerConfig& x) { x.menu[3].enabled_if = nullptr; }},
      {"hide", [](ExplorerConfig& x) { x.menu[0].hide_when_inapplicable = false; }},
  };
  for (const auto& [name, edit] : unprinted) {
    ExplorerConfig x = explorer_config();
    edit(x);
    EXPECT_EQ(x.fingerprint(), fp) << name;
  }
}

TEST(ExplorerConfig, OutOfRangeKindIsThePlaceholder) {
  const ExplorerConfig c = explorer_config();
  EXPECT_EQ(c.kind(KindId{3}).key, "SKILL");
  // Ten kinds use ids 0 to 9, so 10 is the first one outside the table.
  const KindSpec k = c.kind(KindId{10});
  EXPECT_EQ(k.key, "");
  EXPECT_EQ(k.display, "?");
  EXPECT_EQ(k.icon, std::nullopt);
  EXPECT_FALSE(k.entry_point || k.editable);
  EXPECT_EQ(k.ink.light.fill_hover, (Rgba{211, 209, 199, 1.0f}));
  EXPECT_EQ(k.ink.dark.ink, (Rgba{199, 199, 194, 1.0f}));
  // The largest 64-bit id would expose a bounds check that adds to the id before comparing, since
  // the sum would wrap to a small number.
  EXPECT_EQ(c.kind(KindId{~0ull}).display, "?");
}

TEST(ExplorerConfig, MenuActionsApplyEnableAndHide) {
  const ExplorerConfig c = explorer_config();
  // launch, edit, share, delete; then a folder action and one for both rows,
  // neither hiding.
  std::vector<MenuAction> m = c.menu;
  // Indices 0 to 3 are the configured actions, 4 is the folder action and 5 the one for both rows.
  // With the hide flag off, an action that does not apply is shown disabled instead of hidden.
  m.push_back({"new", "New", Placement::folder(), std::nullopt, std::nullopt, nullptr, false});
  m.push_back({"copy", "Copy", Placement::both(), std::nullopt, std::nullopt, &system_test, false});
  constexpr bool kFolderRow = true, kNodeRow = false;
  // An empty `node` is ambiguous by itself: it occurs on folder rows and on node rows with an
  // unknown id. `folder_row` tells the two apart.
  struct Case {
    std::size_t action;
    bool folder_row;
    std::optional<KindId> node;
    std::string_view path;
    ActionState want;
  };
  // Two checks decide each state. First the placement: launch on a role does not apply and is
  // hidden, and the folder action on a node is disabled. Then the path condition: delete applies
  // to a role under "System/Tools" but is disabled there, while share on a tool in the same folder
  // stays enabled.
  const Case cases[] = {
      {3, kNodeRow, kind::kRole, "System/Tools", ActionState::Disabled},
      {3, kNodeRow, kind::kRole, "Library/Agents", ActionState::Enabled},
      {3, kNodeRow, kind::kRole, "Syst", ActionState::Enabled},
      {3, kNodeRow, kind::kRole, "Systems", ActionState::Disabled},  // a byte prefix, not a segment
      {3, kNodeRow, kind::kRole, "system/x", ActionState::Enabled},  // case-sensitive
      {3, kNodeRow, kind::kRole, "System/Roles", ActionState::Disabled},
      {3, kNodeRow, kind::kRole, "Users/Roles", ActionState::Enabled},
      {3, kFolderRow, std::nullopt, "Users/Roles", ActionState::Hidden},  // the assets' own action
      {0, kNodeRow, kind::kRole, "Library/Roles", ActionState::Hidden},
      {0, kNodeRow, kind::kAgent, "System/Agents", ActionState::Enabled},
      {1, kFolderRow, std::nullopt, "Library", ActionState::Hidden},
      {2, kNodeRow, kind::kTool, "System/Tools", ActionState::Enabled},
      // A row whose id is no node of the graph is still a node row: an
      // action for every node applies (asked about an empty path), one for
      // listed kinds does not, and neither does a folder action.
      {3, kNodeRow, std::nullopt, "", ActionState::Enabled},
      {0, kNodeRow, std::nullopt, "", ActionState::Hidden},
      {4, kNodeRow, std::nullopt, "", ActionState::Disabled},
      {4, kFolderRow, std::nullopt, "Library", ActionState::Enabled},
      {4, kNodeRow, kind::kRole, "Library/Roles", ActionState::Disabled},
      {5, kNodeRow, std::nullopt, "", ActionState::Enabled},
      {5, kFolderRow, std::nullopt, "System", ActionState::Disabled},
      {5, kFolderRow, std::nullopt, "Users", ActionState::Enabled},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(action_state(m[t.action], MenuTarget{t.folder_row, t.node, t.path}), t.want)
        << m[t.action].id << " " << t.folder_row << " " << t.path;
  }
}

}  // namespace
}  // namespace explorer_core
