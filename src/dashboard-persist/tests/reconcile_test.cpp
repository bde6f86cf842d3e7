/*
 * Checks how a live pane layout is folded back into a stored definition and a user's personal view
 * state. Tests build a live tree, run reconcile over it, and look at the two returned flags,
 * definition first and personal second, as well as at the changed data. Structure and tab configs
 * belong to the definition; divider positions, front tabs and personal texts belong to the view.
 * Both targets are updated in place, so successive passes in a test build on one another. View
 * entries are keyed by path: "" is the root, "a" and "b" its children.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dashboard-persist/reconcile.hpp"
#include "json/reader.hpp"

namespace dashboard_persist {
namespace {

using reconcile::Flags;

LiveTab live_tab(std::string title, std::string id, std::string type = "dataview.v1") {
  LiveTab t;
  t.title = std::move(title);
  t.type_id = std::move(type);
  t.instance_id = std::move(id);
  return t;
}

// The parse result is dereferenced without a check, so pass only valid JSON.
json::Value js(std::string_view text) { return *json::parse(text); }

// Two panels side by side: [A(i-1), B(i-2)] | [C(i-3)].
LiveNode two_panels(float fraction = 0.5f, std::optional<std::size_t> left_front = 0) {
  // `left_front` is an index into the left panel's tabs, while the view state records the front
  // tab by instance id: 0 becomes "i-1" and 1 becomes "i-2".
  return LiveNode::split(Axis::H, fraction, LiveNode::panel({live_tab("A", "i-1"), live_tab("B", "i-2")}, left_front),
                         LiveNode::panel({live_tab("C", "i-3")}, 0));
}

// A definition and overlay already in step with `two_panels()`.
struct Synced {
  DefinitionDoc doc;
  DashboardViewState view;
  // The first pass builds the root at fraction 0.5 and selects i-1 and i-3. Later passes in a test
  // are measured against that state.
  Synced() {
    LiveNode live = two_panels();
    reconcile::reconcile(&live, doc, view);
  }
};

TEST(Reconcile, NothingToNothing) {
  DefinitionDoc doc;
  DashboardViewState view;
  EXPECT_EQ(reconcile::reconcile(nullptr, doc, view), (Flags{false, false}));
  EXPECT_FALSE(doc.root);
  EXPECT_TRUE(view.empty());
}

TEST(Reconcile, FirstLayoutBuildsTheRoot) {
  DefinitionDoc doc;
  DashboardViewState view;
  LiveNode live = two_panels(0.4f);
  auto& hidden = std::get<LiveNode::Panel>(std::get<LiveNode::Split>(live.content).b->content);
  // This tab has an instance id but no type, which separates the two things reconcile does with a
  // tab: placing it in the definition tree and collecting its data by id.
  hidden.tabs.push_back(LiveTab{"untyped", std::nullopt, std::string("i-9"), js("{\"k\":1}"), shared_text("{}")});
  const Flags f = reconcile::reconcile(&live, doc, view);
  EXPECT_TRUE(f.definition);
  ASSERT_TRUE(doc.root && doc.root->if_split());
  EXPECT_EQ(doc.root->if_split()->fraction, 0.4f);
  EXPECT_EQ(doc.tabs().size(), 3u);  // the untyped tab is not part of the definition...
  EXPECT_TRUE(view.fractions.empty());  // ...and the fraction equals the new root's
  EXPECT_EQ(view.selected, (std::map<std::string, std::string>{{"a", "i-1"}, {"b", "i-3"}}));
  EXPECT_EQ(view.component.count("i-9"), 1u);  // ...yet its personal half and config are gathered
  EXPECT_EQ(doc.config.count("i-9"), 1u);
}

TEST(Reconcile, UnchangedPassWritesNothing) {
  Synced s;
  const DefinitionDoc doc_before = s.doc;
  LiveNode live = two_panels();
  EXPECT_EQ(reconcile::reconcile(&live, s.doc, s.view), (Flags{false, false}));
  // The flags alone could hide a silent rewrite, so the document itself is compared as well.
  EXPECT_EQ(s.doc, doc_before);
}

TEST(Reconcile, PersonalChanges) {
  Synced s;
  LiveNode dragged = two_panels(0.3f);
  // Dragging a divider is personal: 0.3 goes into the view under the root's path and the
  // definition keeps 0.5.
  EXPECT_EQ(reconcile::reconcile(&dragged, s.doc, s.view), (Flags{false, true}));
  EXPECT_EQ(s.view.fractions.at(""), 0.3f);
  EXPECT_EQ(s.doc.root->if_split()->fraction, 0.5f);

  LiveNode back = two_panels(0.5f);  // stored over, never removed
  EXPECT_EQ(reconcile::reconcile(&back, s.doc, s.view), (Flags{false, true}));
  EXPECT_EQ(s.view.fractions.at(""), 0.5f);

  LiveNode front = two_panels(0.5f, 1);
  EXPECT_EQ(reconcile::reconcile(&front, s.doc, s.view), (Flags{false, true}));
  EXPECT_EQ(s.view.selected.at("a"), "i-2");

  // NaN compares unequal even to itself, so a plain comparison would report a change on every
  // pass. The front tab is unchanged from the previous pass, leaving the fraction as the only
  // possible cause of a flag.
  LiveNode nan = two_panels(std::nanf(""), 1);  // never stored, never dirty
  EXPECT_EQ(reconcile::reconcile(&nan, s.doc, s.view), (Flags{false, false}));
  EXPECT_EQ(s.view.fractions.at(""), 0.5f);

  LiveNode personal = two_panels(0.5f, 1);
  auto& left = std::get<LiveNode::Panel>(std::get<LiveNode::Split>(personal.content).a->content);
  left.tabs[0].personal = shared_text("{\"sort\":1}");
  EXPECT_EQ(reconcile::reconcile(&personal, s.doc, s.view), (Flags{false, true}));
  left.tabs[0].personal = shared_text("{\"sort\":1}");  // a new text with the same content
  EXPECT_EQ(reconcile::reconcile(&personal, s.doc, s.view), (Flags{false, false}));
}

TEST(Reconcile, MovingATabRebuildsAndKeepsWhatItCan) {
  Synced s;
  // Extra keys on the split and on tab B, plus a personal fraction of 0.7, are planted to show
  // what survives the rebuild.
  s.doc.root->if_split()->extra["note"] = js("1");
  s.doc.root->if_split()->a->if_panel()->tabs[1].extra["pinned"] = js("true");
  s.view.fractions[""] = 0.7f;
  // B moves to the right panel; the user also dragged the divider.
  LiveNode moved = LiveNode::split(Axis::H, 0.2f, LiveNode::panel({live_tab("A", "i-1")}, 0),
                                   LiveNode::panel({live_tab("C", "i-3"), live_tab("B", "i-2")}, 1));
  const Flags f = reconcile::reconcile(&moved, s.doc, s.view);
  EXPECT_TRUE(f.definition);
  EXPECT_TRUE(f.personal);
  const Node::Split& root = *s.doc.root->if_split();
  EXPECT_EQ(root.fraction, 0.5f);  // same place and axis: the stored fraction stays
  EXPECT_EQ(root.extra.count("note"), 1u);
  const auto& right = root.b->if_panel()->tabs;
  ASSERT_EQ(right.size(), 2u);
  EXPECT_EQ(right[1].instance_id, "i-2");
  EXPECT_EQ(right[1].extra.count("pinned"), 1u);  // the moved tab keeps its keys
  EXPECT_EQ(s.view.fractions.at(""), 0.2f);
  EXPECT_EQ(s.view.selected.at("b"), "i-2");

  // Turning the root from H to V makes it a new split, so neither the stored 0.5 nor the "note"
  // key carries over.
  LiveNode turned = LiveNode::split(Axis::V, 0.25f, LiveNode::panel({live_tab("A", "i-1")}),
                                    LiveNode::panel({live_tab("C", "i-3"), live_tab("B", "i-2")}));
  EXPECT_TRUE(reconcile::reconcile(&turned, s.doc, s.view).definition);
  EXPECT_EQ(s.doc.root->if_split()->fraction, 0.25f);  // another axis: the live fraction
  EXPECT_TRUE(s.doc.root->if_split()->extra.empty());

  // Going back to H makes the split new again, so it would take the live fraction, here NaN. The
  // previous pass stored 0.25, so the 0.5 found below is the fallback and not a leftover.
  LiveNode nan_split = LiveNode::split(Axis::H, std::nanf(""), LiveNode::panel({live_tab("A", "i-1")}),
                                       LiveNode::panel({live_tab("C", "i-3")}));
  reconcile::reconcile(&nan_split, s.doc, s.view);
  EXPECT_EQ(s.doc.root->if_split()->fraction, 0.5f);  // never a NaN in a definition
  EXPECT_FALSE(s.doc.to_json().empty());
}

TEST(Reconcile, ConfigHalvesCompareAsJson) {
  Synced s;
  s.doc.config["i-1"] = js(R"({"a":1,"b":[true,"x"]})");
  struct Case {
    const char* config;
    bool changed;
  };
  // Key order does not count as a change, but the order of array items does, and so does 1 against
  // 1.0.
  for (const Case& c : {Case{R"({"b":[true,"x"],"a":1})", false}, Case{R"({"a":1.0,"b":[true,"x"]})", true},
                        Case{R"({"a":1,"b":["x",true]})", true}}) {
    // Working on copies gives each case the same starting config, since a changed one is written
    // into the document.
    DefinitionDoc doc = s.doc;
    DashboardViewState view = s.view;
    LiveNode live = two_panels();
    std::get<LiveNode::Panel>(std::get<LiveNode::Split>(live.content).a->content).tabs[0].config = js(c.config);
    EXPECT_EQ(reconcile::reconcile(&live, doc, view), (Flags{c.changed, false})) << c.config;
  }
}

TEST(Reconcile, RemovingEveryPaneDropsTheRootOnly) {
  Synced s;
  s.doc.config["i-1"] = js("{}");
  // A null layout removes the tree and marks only the definition. Configs and selections stay
  // behind, keyed as before.
  EXPECT_EQ(reconcile::reconcile(nullptr, s.doc, s.view), (Flags{true, false}));
  EXPECT_FALSE(s.doc.root);
  EXPECT_EQ(s.doc.config.count("i-1"), 1u);
  EXPECT_FALSE(s.view.selected.empty());
}

TEST(CreatePayload, ScratchFoldsTheDividersAndKeepsPersonalHalves) {
  ScratchEntry scratch;
  LiveNode live = two_panels(0.5f);
  reconcile::reconcile(&live, scratch.doc, scratch.view);
  LiveNode dragged = two_panels(0.3f);
  std::get<LiveNode::Panel>(std::get<LiveNode::Split>(dragged.content).a->content).tabs[0].personal =
      shared_text("{}");
  // After this pass the scratch definition still holds 0.5 and its view holds 0.3. Building the
  // payload moves the personal 0.3 into the definition's split, while personal texts stay in their
  // own map keyed by instance id.
  reconcile::reconcile(&dragged, scratch.doc, scratch.view);
  const CreatePayload p = create_payload_of_scratch(scratch);
  EXPECT_EQ(p.doc.root->if_split()->fraction, 0.3f);
  EXPECT_EQ(p.personal.count("i-1"), 1u);
}

}  // namespace
}  // namespace dashboard_persist
