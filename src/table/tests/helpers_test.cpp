/*
 * Tests the smaller helpers around the table: where a dragged row may drop, how offsets fade to
 * zero, opening and closing groups by level, keeping or patching the row index, and the lists
 * behind the panes. The trees are tiny, so expected positions can be counted by hand. Rank turns a
 * tree and its set of collapsed keys into visible rows, and RankKeeper holds one such Rank between
 * calls of ensure. The templated helpers run on small structs defined here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.hpp"
#include "table/drag.hpp"
#include "table/levels.hpp"
#include "table/offsets.hpp"
#include "table/panes.hpp"
#include "table/table.hpp"

namespace table {
namespace {

using namespace table::testing;

// --- drop target -----------------------------------------------------------

class DropTest : public ::testing::Test {
 protected:
  // Root: G1 (expanded: r1, r2), G2 (collapsed: r3).
  void SetUp() override {
    t.value_columns = {col("Name", 0)};
    g1 = t.group_child(0, T("G1"));
    g2 = t.group_child(0, T("G2"));
    r1 = *t.push_row(g1, {T("r1")});
    r2 = *t.push_row(g1, {T("r2")});
    t.push_row(g2, {T("r3")});
    collapsed.insert("G2");
    // The visible rows are G1, r1, r2 and G2, as r3 is hidden. Slots number the gaps around them,
    // from 0 above G1 to 4 below G2.
    rows = Rank::build(t, collapsed, std::nullopt).rows_from(t, 0, 100);
  }
  std::optional<drag::DropTarget> at(std::uint64_t slot, std::uint16_t depth, bool group,
                                     std::optional<NodeId> parent = std::nullopt) {
    return drag::drop_target(t, rows, slot, depth, group, parent, collapsed);
  }
  Tree<Row> t;
  KeySet collapsed;
  std::vector<VisibleRow> rows;
  NodeId g1, g2, r1, r2;
};

TEST_F(DropTest, Table) {
  using D = drag::DropTarget;
  // A target is parent, child position and depth. At slot 3 a row asking for depth 1 would land
  // between two root groups, so it becomes the last child of G1 instead, while a group may take
  // that place. After the last root group a row is accepted at the root.
  struct Case {
    std::uint64_t slot;
    std::uint16_t depth;
    bool group;
    std::optional<NodeId> required;
    std::optional<D> want;
  } cases[] = {
      {3, 2, false, std::nullopt, D{g1, 2, 2}},      // between r2 and G2
      {3, 1, false, std::nullopt, D{g1, 2, 2}},      // root position 1 refused for a row
      {3, 1, true, std::nullopt, D{0, 1, 1}},        // a group may go there
      {4, 2, false, std::nullopt, D{0, 2, 1}},       // below collapsed G2: not a parent, the row goes after it
      {1, 1, false, std::nullopt, D{g1, 0, 2}},      // just below expanded G1: its first child place only
      {0, 1, false, std::nullopt, std::nullopt},     // gap 0, a row while the root has groups
      {0, 1, true, std::nullopt, D{0, 0, 1}},
      {3, 2, false, g2, std::nullopt},               // a required parent no candidate has
      {3, 65535, false, std::nullopt, D{g1, 2, 2}},  // clamped to the deepest allowed
      {3, 0, true, std::nullopt, D{0, 1, 1}},        // clamped to the lower bound
      {99, 1, true, std::nullopt, D{0, 2, 1}},       // past the end counts as the last gap
  };
  for (const auto& c : cases) {
    EXPECT_EQ(at(c.slot, c.depth, c.group, c.required), c.want) << c.slot << " " << c.depth << " " << c.group;
  }
}

TEST_F(DropTest, BlockRows) {
  Rank r = Rank::build(t, {}, std::nullopt);
  // The group's own row counts: G1 and its two children make three.
  EXPECT_EQ(Rank::subtree_rows(g1, &t, &r), 3u);
  EXPECT_EQ(Rank::subtree_rows(std::nullopt, &t, &r), 0u);
  Rank c = Rank::build(t, collapsed, std::nullopt);
  // r3 sits in a collapsed group and has no visible row, so its block is empty.
  EXPECT_EQ(Rank::subtree_rows(t.children(g2)[0], &t, &c), 0u);
  EXPECT_EQ(Rank::subtree_rows(g1, nullptr, &r), 0u);

}

// --- offsets -------------------------------------------------------------------

TEST(Offsets, DecayRule) {
  const StepParams p = StepParams::for_dt(1.0f / 60.0f);
  // The share lost grows as the offset shrinks: 100 keeps about 85 percent in one frame, while 8
  // keeps only about 69 percent.
  EXPECT_NEAR(decay_offset(100.0f, p), 85.0016f, 1e-3f);
  EXPECT_NEAR(decay_offset(-100.0f, p), -85.0016f, 1e-3f);
  EXPECT_NEAR(decay_offset(26.0f, p), 20.3277f, 1e-3f);
  EXPECT_NEAR(decay_offset(8.0f, p), 5.5140f, 1e-3f);
  // A tiny offset snaps to zero even when no time passes, and NaN below becomes zero too, so
  // neither can linger.
  EXPECT_EQ(decay_offset(0.1f, StepParams::for_dt(0.0f)), 0.0f);
  EXPECT_EQ(decay_offset(std::nanf(""), p), 0.0f);
  EXPECT_EQ(decay_offset(2700.0f, StepParams::for_dt(1.0f)), 0.0f);
  for (auto [start, frames] : {std::pair{100.0f, 18}, {26.0f, 11}, {8.0f, 7}, {1000.0f, 33}}) {
    float x = start;
    int n = 0;
    // Ends only because decay_offset returns an exact zero at last; 100 gets there in 18 frames.
    while (x != 0.0f) {
      x = decay_offset(x, p);
      ++n;
    }
    EXPECT_EQ(n, frames) << start;
  }
}

TEST(Offsets, StepVisualPositionsAndMovingRows) {
  OffsetMap m{{1, 100.0f}, {2, 0.1f}, {3, -50.0f}};
  animation_step(m, StepParams::for_dt(1.0f / 60.0f));
  // The entry of 0.1 reached zero and was erased, so an empty map means that nothing moves any
  // more.
  EXPECT_EQ(m.size(), 2u);
  for (int i = 0; i < 40; ++i) animation_step(m, StepParams::for_dt(1.0f / 60.0f));
  EXPECT_TRUE(m.empty());
  OffsetMap still{{4, 10.0f}};
  animation_step(still, StepParams::for_dt(0.0f));
  EXPECT_NEAR(still[4], 10.0f, 1e-4f);

  std::vector<std::pair<float, NodeId>> moves{{10.0f, 1}, {20.0f, 2}, {30.0f, 1}};
  OffsetMap v = visual_positions(moves, OffsetMap{{1, 5.0f}});
  EXPECT_EQ(v.size(), 2u);
  // The later move of a node replaces the earlier one, and the current offset is added once: 30 +
  // 5, not 10 + 30 + 5.
  EXPECT_EQ(v[1], 35.0f);
  EXPECT_EQ(v[2], 20.0f);

  Tree<Row> t;
  t.value_columns = {col("Name", 0)};
  NodeId a = *t.push_row(0, {T("a")});
  NodeId b = *t.push_row(0, {T("b")});
  NodeId g = t.group_child(0, T("g"));
  NodeId c = *t.push_row(g, {T("c")});
  KeySet collapsed{"g"};
  Rank r = Rank::build(t, collapsed, std::nullopt);
  std::vector<std::uint64_t> rows{99, 98};  // an earlier frame's rows
  // Only b qualifies: 4.9 is under the limit of 5, -5.1 passes it by its size, and c is hidden in
  // the collapsed group and has no row index.
  moving_rows(OffsetMap{{a, 4.9f}, {b, -5.1f}, {c, 30.0f}}, 5.0f, r, t, rows);
  EXPECT_EQ(rows, std::vector<std::uint64_t>{*r.index_of(t, b)});
}

// Holds the fields that reanchor_ghost works on; the member order matters, since the tests fill
// them by position.
struct Ghost {
  bool anchored = false;
  NodeId anchor = 0;
  float y = 0.0f;
  float offset = 0.0f;
};

TEST(Offsets, ReanchorGhosts) {
  Tree<Row> t;
  NodeId p = t.group_child(0, T("p"));
  NodeId n = t.group_child(p, T("n"));
  std::unordered_map<NodeId, AnchorExtent> extents{{p, {10.0f, 200.0f}}};
  std::unordered_map<NodeId, float> shifts{{n, 5.0f}};
  std::vector<NodeId> toggled{n};
  // The anchor n was toggled, so the ghost moves to its parent p. The shift of 5 is taken off the
  // offset, -20 - 5 = -25, to make up for the new anchor.
  Ghost g{true, n, 150.0f, -20.0f};
  EXPECT_TRUE(reanchor_ghost(g, toggled, &t, extents, shifts, 26.0f));
  EXPECT_EQ(g.anchor, p);
  EXPECT_FLOAT_EQ(g.offset, -25.0f);
  Ghost fits{true, n, 180.0f, -20.0f};
  EXPECT_TRUE(reanchor_ghost(fits, toggled, &t, extents, shifts, 26.0f));
  // Ten pixels lower than the ghost before, which still fitted; this one lies beyond the extent of
  // p and is refused.
  Ghost low{true, n, 190.0f, -20.0f};
  EXPECT_FALSE(reanchor_ghost(low, toggled, &t, extents, shifts, 26.0f));
  Ghost free{false, n, 0, 0};
  EXPECT_TRUE(reanchor_ghost(free, toggled, &t, extents, shifts, 26.0f));
  Ghost untoggled{true, p, 0, 3.0f};
  EXPECT_TRUE(reanchor_ghost(untoggled, toggled, &t, extents, shifts, 26.0f));
  EXPECT_EQ(untoggled.offset, 3.0f);
  // The root has no parent to move to, so a ghost on it cannot be kept once the root is toggled.
  Ghost at_root{true, 0, 0, 0};
  std::vector<NodeId> root_toggled{0};
  EXPECT_FALSE(reanchor_ghost(at_root, root_toggled, &t, extents, shifts, 26.0f));
  Ghost orphan{true, n, 0, 0};
  EXPECT_FALSE(reanchor_ghost(orphan, toggled, &t, {}, shifts, 26.0f));
  // g was moved to p by the first call above, so p is the toggled anchor here; without a tree no
  // parent can be found.
  EXPECT_FALSE(reanchor_ghost(g, std::vector<NodeId>{p}, nullptr, extents, shifts, 26.0f));
  Ghost stale{true, 99, 0, 0};  // rows replaced since the ghost was made
  EXPECT_FALSE(reanchor_ghost(stale, std::vector<NodeId>{99}, &t, extents, shifts, 26.0f));
}

// --- levels ------------------------------------------------------------------

TEST(Levels, OpenAndCloseLevelByLevel) {
  Tree<Row> t;
  NodeId a = t.group_child(0, T("A"));
  t.group_child(a, T("B"));
  t.group_child(0, T("C"));
  const std::string ab = key({"A", "B"});
  ViewState s;
  s.set_expanded("A", false);
  s.set_expanded(ab, false);
  // Opens only the shallowest level that has a closed group: A opens and B stays closed until the
  // next call.
  expand_level(&t, s);
  EXPECT_TRUE(s.is_expanded("A"));
  EXPECT_FALSE(s.is_expanded(ab));
  expand_level(&t, s);
  EXPECT_TRUE(s.is_expanded(ab));

  // Closes from the deepest level up: first B, then A and C together, as they share a level.
  collapse_level(&t, s);
  EXPECT_FALSE(s.is_expanded(ab));
  EXPECT_TRUE(s.is_expanded("A"));
  collapse_level(&t, s);
  EXPECT_FALSE(s.is_expanded("A"));
  EXPECT_FALSE(s.is_expanded("C"));

  // Depth counts hidden groups too: A closed, B open -> B closes first.
  ViewState h;
  h.set_expanded("A", false);
  collapse_level(&t, h);
  EXPECT_FALSE(h.is_expanded(ab));
  // C was never set in this state, so a group counts as expanded until it is closed.
  EXPECT_TRUE(h.is_expanded("C"));
  collapse_level(&t, h);
  EXPECT_FALSE(h.is_expanded("C"));

  Tree<Row> rows_only;
  rows_only.push_row(0, {});
  ViewState r;
  const auto g = r.generation();
  expand_level(&rows_only, r);
  collapse_level(&rows_only, r);
  collapse_all(&rows_only, r);
  collapse_all(nullptr, r);
  // An unchanged generation shows that calls with no groups or no tree leave the state alone.
  EXPECT_EQ(r.generation(), g);
}

TEST(Levels, CollapseAllLogsEveryGroupAndForcesARebuild) {
  Tree<Row> t;
  for (int i = 0; i < 40; ++i) t.group_child(0, I(i));
  ViewState s;
  RankKeeper k;
  k.ensure(&t, s, {});
  collapse_all(&t, s);
  EXPECT_EQ(s.collapsed_keys().size(), 40u);
  k.ensure(&t, s, {});
  // The groups are empty, so 40 rows are visible before and after; only this count shows that the
  // second ensure did work.
  EXPECT_EQ(k.refreshes(), 2u);
  EXPECT_EQ(k.rank()->total(), 40u);
}

// --- row-drag transitions ----------------------------------------------------

TEST(Transitions, CollapsesPatchACopyOtherwiseTheNextEnsureRebuilds) {
  Tree<Row> t;
  NodeId a = t.group_child(0, T("A"));
  t.push_row(a, {});
  t.push_row(a, {});
  NodeId b = t.group_child(0, T("B"));
  t.push_row(b, {});
  ViewState s;
  RankKeeper k;
  k.ensure(&t, s, {});
  const auto builds = k.refreshes();

  // Closing a drag after one logged collapse: patched in place of a rebuild.
  s.set_expanded("A", false);
  auto tr = k.transition(&t, s, false, [] { return false; });
  ASSERT_TRUE(tr.old);
  ASSERT_TRUE(tr.log);
  EXPECT_EQ(tr.log->size(), 1u);
  ASSERT_NE(k.rank(), nullptr);
  // Compares the patched rank with one built from scratch, so a patch that drifts from the real
  // rows is caught.
  EXPECT_EQ(k.rank()->total(), Rank::build(t, s.collapsed_keys(), std::nullopt).total());
  // The patched rank is already current, so ensure has nothing to do and the count below stays
  // put.
  EXPECT_FALSE(k.ensure(&t, s, {}));
  EXPECT_EQ(k.refreshes(), builds);

  // Opening a gap with nothing logged: the log is empty, the rank rebuilds
  // with the dragged subtree excluded.
  auto open = k.transition(&t, s, false, [] { return true; });
  ASSERT_TRUE(open.log);
  EXPECT_TRUE(open.log->empty());
  // There is no rank between the transition and the next ensure, so code that reads it must call
  // ensure first.
  EXPECT_EQ(k.rank(), nullptr);
  k.ensure(&t, s, RankKeeper::Want{b, true});
  EXPECT_EQ(k.rank()->excluded(), b);
  EXPECT_EQ(k.refreshes(), builds + 1);

  // A logged expansion never patches.
  s.set_expanded("A", true);
  auto expand = k.transition(&t, s, false, [] { return false; });
  ASSERT_TRUE(expand.log);
  // The callback gives false as in the collapse case, so it is the logged expansion that costs the
  // rank.
  EXPECT_EQ(k.rank(), nullptr);
}

// --- pane helpers ------------------------------------------------------------

TEST(Panes, DensityLabelsAndSortedFields) {
  EXPECT_EQ(GridDensity::preset(0).control_height, 28.0f);
  EXPECT_EQ(GridDensity::standard(), GridDensity::preset(1));
  EXPECT_EQ(GridDensity::preset(1).text_size, 14.0f);
  // Numbers past the last preset count as the last one.
  EXPECT_EQ(GridDensity::preset(7), GridDensity::preset(2));
  EXPECT_EQ(GridDensity::preset(2).small_text_size, 13.5f);

  std::vector<PivotKey> keys{{"a", "b"}, {"c"}, {}};
  EXPECT_EQ(pivot_key_labels(keys), (std::vector<std::string>{"a.b", "c", ""}));

  std::vector<FieldSpec> fields(5);
  const char* ids[] = {"x", "y", "z", "v", "w"};
  const char* orders[] = {"ASCENDING", "NONE", "DESCENDING", "SIDEWAYS", nullptr};
  for (int i = 0; i < 5; ++i) {
    fields[i].id = ids[i];
    // A null leaves the order unset. An unknown word such as SIDEWAYS still counts as sorted, so v
    // is listed below, while y with NONE and w without an order are not; x is left out by name.
    if (orders[i]) fields[i].sort_order = SortOrder::from_wire(orders[i]);
  }
  EXPECT_EQ(other_sorted_fields(fields, "x"), (std::vector<std::string>{"z", "v"}));

  // The visible columns and their titles are the chart adapter's (its tests
  // chart a tree with a hidden column); `pick` takes the values at indices,
  // as the adapter keeps the labels of the columns that hold a number.
  const std::vector<std::size_t> vis{0, 2};
  std::vector<std::uint64_t> values{10, 20, 30};
  EXPECT_EQ(pick<std::uint64_t>(vis, values), (std::vector<std::uint64_t>{10, 30}));
}

struct Entry {
  std::string id;
  std::uint8_t kind;
};
struct WireRow {
  std::string id;
  bool listed;
};

TEST(Panes, WireRowsKeepModelOrder) {
  std::vector<Entry> entries{{"a", 1}, {"B", 2}, {"b", 1}, {"c", 1}};
  std::vector<std::string> ids{"b", "C"};
  auto rows = wire_grid_rows<Entry, WireRow>(
      entries, 1, [](const Entry& e) { return e.kind; }, ids, [](const Entry& e, bool listed) { return WireRow{e.id, listed}; },
      [](const WireRow& r) { return r.id != "c"; });
  // Entry B has kind 2 and c is turned away by the last callback, which sees the finished row. The
  // order is that of the entries, not of ids.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, "a");
  EXPECT_FALSE(rows[0].listed);
  EXPECT_TRUE(rows[1].listed);
  auto none = wire_grid_rows<Entry, WireRow>(
      entries, 1, [](const Entry& e) { return e.kind; }, ids, [](const Entry& e, bool listed) { return WireRow{e.id, listed}; },
      [](const WireRow&) { return false; });
  EXPECT_TRUE(none.empty());
}

struct Chip {
  std::string column_key;
  bool is_global = false;
  std::string text;
};

TEST(Panes, StripChipsFollowTheirColumns) {
  auto make = [](const StripColumn& c) { return Chip{c.name, c.tree_column, ""}; };
  auto text_of = [](const Chip& c) -> std::string_view { return c.text; };
  auto blank = [](std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; };
  std::vector<Chip> chips;
  std::optional<std::size_t> focus;
  std::vector<StripColumn> abc{{"A", true}, {"B", false}, {"C", false}};
  // Returns true only if a chip that goes away held text that is not blank; here chips are only
  // added.
  EXPECT_FALSE(reconcile_chips(chips, focus, abc, make, text_of, blank));
  chips[1].text = "x";
  focus = 1;
  std::vector<StripColumn> acb{{"A", true}, {"C", false}, {"B", false}};
  EXPECT_FALSE(reconcile_chips(chips, focus, acb, make, text_of, blank));
  EXPECT_EQ(chips[2].text, "x");
  // Chips are matched by column name, so both the text and the focus follow B from index 1 to
  // index 2.
  EXPECT_EQ(focus, 2u);
  chips[1].text = "  ";
  std::vector<StripColumn> a_only{{"A", true}};
  EXPECT_TRUE(reconcile_chips(chips, focus, a_only, make, text_of, blank));  // B held x
  EXPECT_FALSE(focus);
  EXPECT_EQ(chips.size(), 1u);
  std::vector<StripColumn> renamed{{"A2", true}};
  // A renamed column is a new one: the old chip goes, but it held no text, so the answer is false.
  EXPECT_FALSE(reconcile_chips(chips, focus, renamed, make, text_of, blank));
  EXPECT_EQ(chips[0].column_key, "A2");
  // Two columns of one name: the focus stays on the first of them.
  std::vector<StripColumn> twins{{"A2", true}, {"D", false}, {"E", false}};
  reconcile_chips(chips, focus, twins, make, text_of, blank);
  // The focused chip D matches both columns below; had the last match won, the focus would jump to
  // 2.
  focus = 1;
  std::vector<StripColumn> twice{{"A2", true}, {"D", false}, {"D", false}};
  reconcile_chips(chips, focus, twice, make, text_of, blank);
  EXPECT_EQ(focus, 1u);
  EXPECT_FLOAT_EQ(strip_band_height(0.0f, 20.0f), 0.0f);
  // Fully open the band is 8 px taller than the 20 passed in, and the height grows in proportion
  // to the first argument, so half open gives 14.
  EXPECT_FLOAT_EQ(strip_band_height(1.0f, 20.0f), 28.0f);
  EXPECT_FLOAT_EQ(strip_band_height(0.5f, 20.0f), 14.0f);
}

}  // namespace
}  // namespace table
