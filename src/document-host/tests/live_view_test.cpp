// The live view description with its parse cache, the typed-tab walk, and
// the close prompts and view-state merge built on it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "document-host/tests/fixture.hpp"

namespace document_host::testing {
namespace {

using ::testing::HasSubstr;

// Checks how a live dashboard is turned into a tree of panels and tabs, and what is decided from
// that tree and from the stored documents when windows close. A fake dashboard answers from two
// plain fields, so a test sets a layout and its panes, then passes the fake to the description
// walk or to the host's close prompts. The parse tests share one cache across passes to see what
// is reused. The fixture tests put documents and overlays into a host first, then read back the
// questions it queued or the definition it merged.
class FakeLive : public LiveDashboard {
 public:
  std::optional<LayoutNode> layout_tree() const override {
    if (!tree) return std::nullopt;
    return copy(*tree);
  }
  // A pane missing from the map gives nullopt, which differs from a pane that is present with no
  // tabs. The first pass of the cache test relies on the former for pane 2, the "Empty" window on
  // the latter.
  std::optional<std::pair<std::optional<std::size_t>, std::vector<PaneTab>>> pane_tabs(std::uint64_t pane) const override {
    auto it = panes.find(pane);
    if (it == panes.end()) return std::nullopt;
    return it->second;
  }
  // Child nodes are held by unique_ptr, so a node can't simply be copied. This clones the tree
  // recursively and stops where a child is null. A field added to LayoutNode must be added here by
  // hand, or the fake will silently drop it.
  static LayoutNode copy(const LayoutNode& n) {
    LayoutNode c;
    c.split = n.split;
    c.axis = n.axis;
    c.fraction = n.fraction;
    c.pane = n.pane;
    if (n.a) c.a = std::make_unique<LayoutNode>(copy(*n.a));
    if (n.b) c.b = std::make_unique<LayoutNode>(copy(*n.b));
    return c;
  }
  std::optional<LayoutNode> tree;
  std::map<std::uint64_t, std::pair<std::optional<std::size_t>, std::vector<PaneTab>>> panes;
};

LayoutNode leaf(std::uint64_t pane) {
  LayoutNode n;
  n.pane = pane;
  return n;
}
// Takes both children by value and moves them to the heap, since the nodes are move-only. The axis
// keeps its default.
LayoutNode split(float f, LayoutNode a, LayoutNode b) {
  LayoutNode n;
  n.split = true;
  n.fraction = f;
  n.a = std::make_unique<LayoutNode>(std::move(a));
  n.b = std::make_unique<LayoutNode>(std::move(b));
  return n;
}
PaneTab tab(std::string title, std::optional<std::string> type, std::optional<std::string> inst,
            dp::SharedText config = nullptr, dp::SharedText personal = nullptr) {
  return PaneTab{std::move(title), std::move(type), std::move(inst), std::move(config), std::move(personal)};
}

TEST(LiveView, SecondPassOverAnUnchangedDashboardParsesNothing) {
  FakeLive live;
  auto config = dp::shared_text(R"({"view":{"name":"x"},"n":1.50})");
  auto personal = dp::shared_text(R"({"sort":"a"})");
  // NaN compares unequal to everything, itself included, so the fraction is checked with isnan.
  // Pane 2 is in the layout but gets no entry in the pane map.
  live.tree = split(std::nanf(""), leaf(1), leaf(2));
  live.panes[1] = {0, {tab("A", "dataview.v1", "i-1", config, personal), tab("B", std::nullopt, std::nullopt,
                                                                            dp::shared_text("[1]"), personal)}};
  ComponentCache cache;
  dp::LiveNode first = live_view::describe_tree(live, *live.tree, 7, &cache);
  const auto* s = first.if_split();
  ASSERT_TRUE(s);
  EXPECT_TRUE(std::isnan(s->fraction));  // copied unchanged
  const auto& tabs = s->a->if_panel()->tabs;
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(json::to_text(*tabs[0].config), R"({"view":{"name":"x"},"n":1.50})");  // numbers keep their text
  EXPECT_EQ(tabs[0].personal, personal);
  EXPECT_TRUE(s->b->if_panel()->tabs.empty());  // no such pane: an empty panel
  // Both tabs carry a config, but only A has an instance id, so B's "[1]" leaves no entry in the
  // cache.
  EXPECT_EQ(cache.parsed.size(), 1u);

  // The cache entry is what a second pass reuses: poison it to prove it.
  cache.parsed.begin()->second.second = json::Value(true);
  dp::LiveNode second = live_view::describe_tree(live, *live.tree, 7, &cache);
  const auto& again = second.if_split()->a->if_panel()->tabs;
  EXPECT_EQ(json::to_text(*again[0].config), "true");
  EXPECT_EQ(again[0].personal, nullptr);      // unchanged since last seen
  EXPECT_EQ(again[1].personal, personal);     // no instance id: always reported
  EXPECT_EQ(json::to_text(*again[1].config), "[1]");

  // An equal but new text object is parsed and reported again.
  live.panes[1].second[0].config = dp::shared_text(*config);
  live.panes[1].second[0].personal = dp::shared_text(*personal);
  dp::LiveNode third = live_view::describe_tree(live, *live.tree, 7, &cache);
  const auto& t3 = third.if_split()->a->if_panel()->tabs;
  // The original text is back in place of the poisoned true, although the characters never
  // changed. Reuse therefore depends on being handed the same text object, not an equal one.
  EXPECT_EQ(json::to_text(*t3[0].config), R"({"view":{"name":"x"},"n":1.50})");
  EXPECT_NE(t3[0].personal, nullptr);
}

TEST(LiveView, ParseHalfRefusesTrailingText) {
  ::testing::internal::CaptureStderr();
  // The object ends at column 2 and a space fills column 3, so the stray x is reported at column
  // 4. The trailing newline further down is accepted.
  EXPECT_FALSE(persist_host::parse_half("config", "{} x"));
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("[persist] a component's config half is not JSON (trailing characters at line 1 column 4) -- "
                        "treated as absent (degrade, loudly)"));
  EXPECT_TRUE(persist_host::parse_half("config", "{}\n"));
}

TEST(LiveView, AnyTabAcceptedNeedsATypedTab) {
  dp::LiveNode untyped = dp::LiveNode::panel({dp::LiveTab{"A", std::nullopt, std::nullopt, std::nullopt, nullptr}});
  // Accepts whatever it is offered, so a false result can only mean that the untyped tab was never
  // put to it.
  auto yes = [](std::string_view, const std::string*) { return true; };
  EXPECT_FALSE(live_view::any_tab_accepted(untyped, yes));
  ui_core::ComponentRegistry empty_registry;  // unknown kinds keep
  dp::LiveNode typed = dp::LiveNode::split(
      dp::Axis::V, 0.5f, std::move(untyped),
      dp::LiveNode::panel({dp::LiveTab{"B", "unknown.v9", "i", json::parse(R"({"a":1})").value(), nullptr}}));
  EXPECT_TRUE(live_view::any_tab_accepted(typed, empty_registry));
  std::vector<std::string> seen;
  // Returning false keeps the walk going, so the list ends up with each tab that was offered. Tab
  // A sits in the first child and is still absent from it.
  live_view::any_tab_accepted(typed, [&](std::string_view type, const std::string* text) {
    seen.push_back(std::string(type) + " " + (text ? *text : "-"));
    return false;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"unknown.v9 {\"a\":1}"}));
}

class ClosePrompts : public HostTest {};

TEST_F(ClosePrompts, ByTable) {
  ScriptedService* svc = nullptr;
  auto host = live_host(svc);
  svc->principal_ = "alice";
  dp::DefinitionDoc stored;
  stored.root = dp::Node::panel({dp::TabDef{"A", "dataview.v1", "i-1", {}}});
  dp::DefinitionDoc changed = stored;
  changed.root->if_panel()->tabs.push_back(dp::TabDef{"B", "dataview.v1", "i-2", {}});
  auto put = [&](std::uint64_t key, std::string owner, std::string display, bool edited) {
    DocEntry e;
    e.owner = std::move(owner);
    e.owner_display = std::move(display);
    e.name = "Doc " + std::to_string(key);
    e.doc_id = "d-" + std::to_string(key);
    e.stored = stored;
    e.current = edited ? changed : stored;
    host->put_doc(key, std::move(e));
  };
  put(1, "alice", "Alice", true);   // own, changed
  put(2, "alice", "Alice", false);  // unchanged: nothing, whatever it holds
  put(3, "bob", "", true);          // another owner without a display name
  put(4, "alice", "", true);        // a placeholder stands here
  host->placeholders().emplace(4, "d-4");
  // The window lists below hold raw pointers to these fakes, so they must outlive the calls that
  // queue the prompts.
  FakeLive typed, empty, untyped;
  typed.tree = leaf(1);
  typed.panes[1] = {0, {tab("T", "hub.v1", "i-9")}};
  empty.tree = leaf(1);
  empty.panes[1] = {std::nullopt, {}};
  untyped.tree = leaf(1);
  untyped.panes[1] = {0, {tab("T", std::nullopt, "i-9")}};
  FakeLive no_tree;

  // Windows 1 and 5 ask: 1 has edits, and 5 has no document but holds a typed tab. Window 2 is
  // unchanged, 4 is a placeholder, 6 has no tabs, 7 no layout, 8 no typed tab and 9 no dashboard
  // at all.
  const std::vector<WindowDashboard> root = {{1, "W1", &typed}, {2, "W2", &typed}, {4, "W4", &typed},
                                             {5, "Scratch", &typed}, {6, "Empty", &empty}, {7, "NoTree", &no_tree},
                                             {8, "Untyped", &untyped}, {9, "Null", nullptr}};
  // Document 3 is edited, so it asks even though its live dashboard holds no tabs.
  const std::vector<WindowDashboard> satellite = {{3, "W3", &empty}};
  host->queue_close_prompts(root);
  host->queue_close_prompts(satellite);
  std::vector<std::tuple<std::string, std::string, std::uint64_t, UnsavedKind>> got;
  for (const Ask& a : host->asks()) {
    const auto& u = std::get<Ask::UnsavedChanges>(a.v);
    got.emplace_back(u.name, u.owner, u.key, u.kind);
  }
  // The second call adds to the first one's questions. A stored document is named by its entry
  // ("Doc 1", not "W1") and a scratch one by its window title. Bob's empty display name falls back
  // to the owner id.
  EXPECT_EQ(got, (std::vector<std::tuple<std::string, std::string, std::uint64_t, UnsavedKind>>{
                     {"Doc 1", "Alice", 1, UnsavedKind::Owned},
                     {"Scratch", "", 5, UnsavedKind::NeverSaved},
                     {"Doc 3", "bob", 3, UnsavedKind::Foreign},
                 }));

  // With no signed-in principal even the user's own document is "other".
  host->asks().clear();
  svc->principal_.reset();
  host->queue_close_prompts({{1, "W1", &typed}});
  EXPECT_EQ(std::get<Ask::UnsavedChanges>(host->asks().front().v).kind, UnsavedKind::Foreign);
}

TEST_F(ClosePrompts, DefinitionWithViewStateFoldsFractions) {
  ScriptedService* svc = nullptr;
  auto host = live_host(svc);
  DocEntry e;
  e.doc_id = "d-1";
  e.current.root = dp::Node::split(dp::Axis::H, 0.5f,
                                   dp::Node::split(dp::Axis::V, 0.5f, dp::Node::panel({}),
                                                   dp::Node::split(dp::Axis::H, 0.5f, dp::Node::panel({}),
                                                                   dp::Node::panel({}))),
                                   dp::Node::panel({}));
  dp::DashboardViewState ov;
  // Each key is a path of a and b steps from the root. "ab" reaches the inner horizontal split,
  // which goes from 0.5 to 0.7. "ax" has a step that is neither a nor b, and "b" ends on a panel,
  // so neither changes a fraction.
  ov.fractions = {{"ab", 0.7f}, {"ax", 0.1f}, {"b", 0.2f}};
  ov.selected = {{"aa", "i-1"}};
  ov.component = {{"i-1", dp::shared_text("{}")}};
  host->record().overlays.emplace("d-1", ov);
  auto [doc, state] = host->definition_with_view_state(e);
  EXPECT_FLOAT_EQ(doc.root->if_split()->a->if_split()->b->if_split()->fraction, 0.7f);
  EXPECT_FLOAT_EQ(doc.root->if_split()->fraction, 0.5f);
  // The two keys that matched no split are dropped from the returned state as well, while the
  // selection and component parts pass through.
  EXPECT_TRUE(state.fractions.empty());
  EXPECT_EQ(state.selected, ov.selected);
  EXPECT_EQ(state.component.size(), 1u);
  EXPECT_EQ(host->record().overlays.at("d-1"), ov);  // unchanged
  // No stored id: the current definition unchanged and empty lists.
  e.doc_id.reset();
  // The overlay for d-1 is still in the record, so only the missing id keeps it from being
  // applied.
  auto [plain, none] = host->definition_with_view_state(e);
  EXPECT_EQ(plain, e.current);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace document_host::testing
