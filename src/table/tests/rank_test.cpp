/*
 * Checks the mapping between tree nodes and positions of visible rows, first on a six-node tree
 * with written-out results, then on random trees against a plain stack walk. Rank::build starts
 * from the tree, the collapsed keys and an optional excluded node; collapse then changes a rank in
 * place and must end up equal to a fresh build. Offsets, the sorted running totals a rank keeps of
 * hidden rows, is also tested alone. Finally RankKeeper follows a ViewState through ensure, where
 * the refresh count tells a patch from a rebuild.
 */
#include <gtest/gtest.h>

#include <random>

#include "fixture.hpp"
#include "table/rank.hpp"

namespace table {
namespace {

using namespace table::testing;

KeySet keys(std::initializer_list<std::string> k) { return KeySet(k.begin(), k.end()); }

// Root: A (rows A1, A2), row B, C (row C1).
class RankExample : public ::testing::Test {
 protected:
  // Group C is made before row B, so the root's children stand as A, C, B and the visible order is
  // A, A1, A2, C, C1, B.
  void SetUp() override {
    t.value_columns = {col("Name", 0)};
    a = t.group_child(0, T("A"));
    c = t.group_child(0, T("C"));
    a1 = *t.push_row(a, {T("A1")});
    a2 = *t.push_row(a, {T("A2")});
    b = *t.push_row(0, {T("B")});
    c1 = *t.push_row(c, {T("C1")});
  }
  Tree<Row> t;
  NodeId a, c, a1, a2, b, c1;
};

TEST_F(RankExample, NothingCollapsed) {
  Rank r = Rank::build(t, {}, std::nullopt);
  // The root is not a visible row: positions start at 0 with its first child, which has depth 1.
  EXPECT_EQ(r.total(), 6u);
  EXPECT_EQ(r.rows_from(t, 0, 100),
            (std::vector<VisibleRow>{{a, 1}, {a1, 2}, {a2, 2}, {c, 1}, {c1, 2}, {b, 1}}));
  EXPECT_EQ(r.index_of(t, a2), 2u);
  EXPECT_EQ(r.index_of(t, b), 5u);
  EXPECT_EQ(r.visible_below(t, a), 2u);
  EXPECT_EQ(r.node_at(t, 2), (VisibleRow{a2, 2}));
  // Positions run from 0 to total - 1, so 6 is already past the end and yields nothing.
  EXPECT_FALSE(r.node_at(t, 6));
}

TEST_F(RankExample, CollapseMatchesTheWorkedExample) {
  Rank r = Rank::build(t, {}, std::nullopt);
  r.collapse(t, a);
  EXPECT_EQ(r.total(), 4u);
  // Hidden counts add up towards the root: the two rows under A count for A and for the root,
  // which brings the total from 6 to 4.
  EXPECT_EQ(r.hidden(a), 2u);
  EXPECT_EQ(r.hidden(0), 2u);
  ASSERT_NE(r.offsets(0), nullptr);
  // The entry reads as child index 0 of the root (A) with 2 rows hidden up to and including it.
  EXPECT_EQ(r.offsets(0)->entries(), (std::vector<Offsets::Entry>{{0, 2}}));
  EXPECT_EQ(r.node_at(t, 1), (VisibleRow{c, 1}));
  EXPECT_EQ(r.index_of(t, c1), 2u);
  EXPECT_FALSE(r.index_of(t, a1));
  EXPECT_EQ(r.visible_below(t, a), 0u);
  EXPECT_TRUE(r.is_collapsed(a));
  r.collapse(t, a);  // again: nothing
  r.collapse(t, b);  // a row: nothing
  r.collapse(t, 0);  // the root: nothing
  EXPECT_EQ(r.total(), 4u);
}

TEST_F(RankExample, ExcludedSubtreeClosesUp) {
  // The key names row A1 inside the excluded group and must not be deducted again: 6 less A, A1
  // and A2 is 3.
  Rank r = Rank::build(t, keys({"A" + std::string(1, kKeySeparator) + "A1"}), a);
  EXPECT_EQ(r.total(), 3u);
  EXPECT_EQ(r.node_at(t, 0), (VisibleRow{c, 1}));
  EXPECT_FALSE(r.index_of(t, a));
  EXPECT_FALSE(r.index_of(t, a1));
  EXPECT_EQ(r.visible_below(t, a), 0u);
  EXPECT_EQ(r.rows_from(t, 0, 10), (std::vector<VisibleRow>{{c, 1}, {c1, 2}, {b, 1}}));
  EXPECT_EQ(Rank::subtree_rows(a, &t, &r), 0u);
  // A subtree counts its own top node, so C and C1 make 2; an excluded subtree or no node at all
  // gives 0.
  EXPECT_EQ(Rank::subtree_rows(c, &t, &r), 2u);
  EXPECT_EQ(Rank::subtree_rows(std::nullopt, &t, &r), 0u);
  // Under a collapsed ancestor the exclusion changes no count.
  Rank q = Rank::build(t, keys({"A"}), a1);
  // Collapsing A already hides A1, so excluding A1 takes nothing more away: 6 - 2 = 4.
  EXPECT_EQ(q.total(), 4u);
}

TEST_F(RankExample, IgnoredKeysAndRunsFrom) {
  Rank r = Rank::build(t, keys({"", "B", "nope", "A" + std::string(1, kKeySeparator) + "A1"}), std::nullopt);
  // Keys that name a row or no node at all hide nothing.
  EXPECT_EQ(r.total(), 6u);
  EXPECT_TRUE(r.rows_from(t, 6, 3).empty());
  // A count of 0 is treated as 1.
  EXPECT_EQ(r.rows_from(t, 4, 0), (std::vector<VisibleRow>{{c1, 2}}));
  EXPECT_EQ(r.rows_from(t, 4, 1), (std::vector<VisibleRow>{{c1, 2}}));
  EXPECT_EQ(r.rows_from(t, 4, 50).size(), 2u);
}

TEST(Rank, RootOnly) {
  Tree<Row> t;
  Rank r = Rank::build(t, {}, std::nullopt);
  EXPECT_EQ(r.total(), 0u);
  EXPECT_FALSE(r.node_at(t, 0));
  EXPECT_TRUE(r.rows_from(t, 0, 5).empty());
  EXPECT_EQ(r.visible_below(t, 0), 0u);
}

TEST(Offsets, AddAndLowerBound) {
  Offsets o;
  EXPECT_EQ(o.lower_bound(0), 0u);
  o.add(5, 3);   // first
  o.add(2, 1);   // before the first
  o.add(8, 2);   // after the last
  o.add(5, 4);   // existing
  o.add(6, 10);  // between
  // An add raises its own entry and each later one. After the first three adds the entries are {2,
  // 1}, {5, 4}, {8, 6}; adding 4 at 5 makes {5, 8}, {8, 10}, and 10 at 6 inserts {6, 18} and lifts
  // the last to 20.
  EXPECT_EQ(o.entries(), (std::vector<Offsets::Entry>{{2, 1}, {5, 8}, {6, 18}, {8, 20}}));
  EXPECT_EQ(o.lower_bound(0), 0u);
  EXPECT_EQ(o.lower_bound(2), 0u);
  EXPECT_EQ(o.lower_bound(3), 1u);
  // The total of the entries strictly before the position: at 6 that is 1 + 7 = 8, without the 10
  // added at 6 itself.
  EXPECT_EQ(o.lower_bound(6), 8u);
  EXPECT_EQ(o.lower_bound(100), 20u);
}

// --- property test against a naive pre-order walk --------------------------

std::vector<VisibleRow> naive_rows(const TreeBase& t, const std::unordered_set<NodeId>& collapsed,
                                   std::optional<NodeId> excluded) {
  std::vector<VisibleRow> out;
  // Children are pushed in reverse so that the first child is popped first, which gives pre-order.
  std::vector<NodeId> stack(t.children(0).rbegin(), t.children(0).rend());
  while (!stack.empty()) {
    NodeId n = stack.back();
    stack.pop_back();
    // The children of the excluded node are never pushed, so its whole subtree drops out, while a
    // collapsed node below is still listed itself.
    if (excluded && n == *excluded) continue;
    out.push_back({n, t.depth(n)});
    if (collapsed.contains(n)) continue;
    stack.insert(stack.end(), t.children(n).rbegin(), t.children(n).rend());
  }
  return out;
}

Tree<Row> random_tree(std::mt19937& rng, int ops) {
  Tree<Row> t;
  t.value_columns = {col("Name", 0)};
  std::vector<NodeId> groups{0};
  for (int i = 0; i < ops; ++i) {
    NodeId parent = groups[rng() % groups.size()];
    // Out of six draws two make a group, three push a row and one moves a node.
    switch (rng() % 6) {
      case 0:
      case 1: groups.push_back(t.group_child(parent, T(("g" + std::to_string(rng() % 5)).c_str()))); break;
      case 5:
        if (t.node_count() > 2) {
          // Ids start at 1 here, so the root is never picked; the target position may equal the
          // child count, which is the place after the last child.
          NodeId n = 1 + rng() % (t.node_count() - 1);
          t.move_node(n, parent, rng() % (t.children(parent).size() + 1));
        }
        break;
      default: t.push_row(parent, {T(("r" + std::to_string(i)).c_str())}); break;
    }
  }
  return t;
}

TEST(RankProperty, AgreesWithANaiveWalk) {
  std::mt19937 rng(20260417);
  for (int round = 0; round < 150; ++round) {
    Tree<Row> t = random_tree(rng, 1 + static_cast<int>(rng() % 120));
    KeySet collapsed_keys;
    for (NodeId n = 1; n < t.node_count(); ++n)
      if (t.is_group(n) && rng() % 4 == 0) collapsed_keys.insert(t.node_key(n));
    std::optional<NodeId> excluded;
    if (t.node_count() > 1 && rng() % 3 == 0) excluded = 1 + rng() % (t.node_count() - 1);

    // The naive walk resolves keys the same way (through the path index).
    std::unordered_set<NodeId> collapsed;
    for (const auto& k : collapsed_keys)
      if (auto it = t.path_index().find(k); it != t.path_index().end() && it->second != 0) collapsed.insert(it->second);
    auto want = naive_rows(t, collapsed, excluded);

    Rank r = Rank::build(t, collapsed_keys, excluded);
    ASSERT_EQ(r.total(), want.size()) << "round " << round;
    for (std::uint64_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(r.node_at(t, i), want[i]) << "round " << round << " row " << i;
      ASSERT_EQ(r.index_of(t, want[i].node), i);
    }
    std::unordered_set<NodeId> shown;
    for (auto& v : want) shown.insert(v.node);
    // Nodes under a collapsed group or in the excluded subtree must have no position.
    for (NodeId n = 1; n < t.node_count(); ++n) {
      if (!shown.contains(n)) {
        EXPECT_FALSE(r.index_of(t, n));
      }
    }
    EXPECT_EQ(r.rows_from(t, 0, want.size() + 3), want);
    if (!want.empty()) {
      std::uint64_t start = rng() % want.size();
      std::uint64_t count = rng() % 10;
      auto got = r.rows_from(t, start, count);
      // The expected length is the count raised to at least 1 and then cut to what is left: start
      // 5 of 6 rows with count 4 gives 1.
      std::uint64_t n = std::min<std::uint64_t>(std::max<std::uint64_t>(count, 1), want.size() - start);
      EXPECT_EQ(got, std::vector<VisibleRow>(want.begin() + start, want.begin() + start + n));
    }
    // visible_below counts the shown descendants.
    for (std::uint64_t i = 0; i < want.size(); ++i) {
      std::uint64_t below = 0;
      // In pre-order the descendants directly follow their node at greater depth, so the first row
      // that is not deeper ends the run: depths 1, 2, 2, 1 give 2 for the first row.
      for (std::uint64_t j = i + 1; j < want.size() && want[j].depth > want[i].depth; ++j) ++below;
      EXPECT_EQ(r.visible_below(t, want[i].node), below);
    }

    // Incremental collapse equals a rebuild with the key added.
    if (!excluded) {
      Rank inc = r;
      // Up to three collapses; the same group may come up twice or lie under a collapsed one, and
      // the totals must still match the rebuild.
      for (int k = 0; k < 3 && t.node_count() > 1; ++k) {
        NodeId n = 1 + rng() % (t.node_count() - 1);
        if (!t.is_group(n)) continue;
        inc.collapse(t, n);
        collapsed_keys.insert(t.node_key(n));
      }
      Rank fresh = Rank::build(t, collapsed_keys, std::nullopt);
      ASSERT_EQ(inc.total(), fresh.total());
      EXPECT_EQ(inc.rows_from(t, 0, fresh.total()), fresh.rows_from(t, 0, fresh.total()));
      // Hidden nodes are compared as well, so the counts kept inside collapsed groups must also
      // agree.
      for (NodeId n = 1; n < t.node_count(); ++n) {
        EXPECT_EQ(inc.index_of(t, n), fresh.index_of(t, n));
        EXPECT_EQ(inc.visible_below(t, n), fresh.visible_below(t, n));
      }
    }
  }
}

// --- upkeep ----------------------------------------------------------------

TEST_F(RankExample, KeeperPatchesCollapsesAndRebuildsOtherwise) {
  ViewState s;
  RankKeeper k;
  // ensure returns whether the rank changed, while refreshes counts only full builds.
  EXPECT_TRUE(k.ensure(&t, s, {}));
  EXPECT_EQ(k.refreshes(), 1u);
  EXPECT_FALSE(k.ensure(&t, s, {}));

  s.set_expanded("A", false);
  EXPECT_TRUE(k.ensure(&t, s, {}));
  EXPECT_EQ(k.refreshes(), 1u);  // patched in place
  EXPECT_EQ(k.rank()->total(), 4u);

  s.set_expanded("A", true);
  EXPECT_TRUE(k.ensure(&t, s, {}));
  EXPECT_EQ(k.refreshes(), 2u);  // an expansion rebuilds
  EXPECT_EQ(k.rank()->total(), 6u);

  // These keys name no node, so it is the number of logged changes, not their effect, that forces
  // the rebuild.
  for (int i = 0; i < 33; ++i) s.toggle_expanded("x" + std::to_string(i));
  EXPECT_TRUE(k.ensure(&t, s, {}));
  EXPECT_EQ(k.refreshes(), 3u);  // 33 entries rebuild

  k.ensure(&t, s, RankKeeper::Want{c, false});
  EXPECT_EQ(k.refreshes(), 4u);  // a new exclusion rebuilds
  ASSERT_TRUE(k.all_rows());
  // Without C and C1, four of the six rows remain.
  EXPECT_EQ(k.all_rows()->size(), 4u);

  // A different tree is never patched into a stale rank.
  Tree<Row> other;
  other.push_row(0, {T("only")});
  s.set_expanded("C", false);
  EXPECT_TRUE(k.ensure(&other, s, {}));
  EXPECT_EQ(k.rank()->total(), 1u);
  // A null tree drops the held rank, which counts as a change.
  EXPECT_TRUE(k.ensure(nullptr, s, {}));
  EXPECT_EQ(k.rank(), nullptr);
}

}  // namespace
}  // namespace table
