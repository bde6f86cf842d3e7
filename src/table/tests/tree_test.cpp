/*
 * Exercises the row tree: building from rows and paths, moving nodes, filtering with retain,
 * aggregating, and reading from several threads. Small trees are built by hand and their exact
 * child order, keys and cells are compared, while two shared checkers walk a finished tree for
 * structural rules and unique sibling keys. Some tests build a lazy index before a change and then
 * ask whether it survived, so the order of those calls matters. The last test mixes random
 * operations and runs both checkers at the end of each round.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <random>
#include <thread>

#include <cmath>
#include <limits>

#include "fixture.hpp"
#include "table/tree.hpp"
#include "table/view_state.hpp"

namespace table {
namespace {

using namespace table::testing;

// Structural invariants every operation must keep.
void expect_invariants(const TreeBase& t) {
  for (NodeId id = 0; id < t.node_count(); ++id) {
    const TreeNode& n = t.node(id);
    // A node counts itself, so a leaf has size 1 and a group with two rows has size 3.
    std::uint64_t size = 1;
    std::uint64_t groups = 0;
    bool rows_started = false;
    for (NodeId c : n.children) {
      EXPECT_EQ(t.parent(c), id);
      EXPECT_EQ(t.depth(c), n.depth + 1);
      size += t.subtree_size(c);
      if (t.is_group(c)) {
        // Groups must fill the front of each child list, because group_count also serves as the
        // position where the rows begin; code that scans only the first group_count children would
        // miss a group placed later.
        EXPECT_FALSE(rows_started) << "group after a row under " << id;
        ++groups;
      } else {
        rows_started = true;
      }
    }
    EXPECT_EQ(n.subtree_size, size) << id;
    EXPECT_EQ(n.group_count, groups) << id;
    if (!n.is_group) {
      EXPECT_TRUE(n.children.empty());
    }
  }
  // Since each size was just checked against its children, this equality shows that the nodes
  // reachable from the root account for all stored nodes; a node cut off from its parent's child
  // list would make the root's size too small.
  EXPECT_EQ(t.subtree_size(0), t.node_count());
}

// No two group siblings share a key.
void expect_unique_keys(const TreeBase& t) {
  for (NodeId id = 0; id < t.node_count(); ++id) {
    const auto& kids = t.children(id);
    for (std::size_t i = 0; i < kids.size(); ++i)
      for (std::size_t j = i + 1; j < kids.size(); ++j)
        if (t.is_group(kids[i]) && t.is_group(kids[j])) {
          // GroupKey tells value kinds apart, so siblings holding the integer 1 and the text "1"
          // pass here although both are labelled "1".
          EXPECT_NE(GroupKey::from_value(t.group_value(kids[i])), GroupKey::from_value(t.group_value(kids[j])));
        }
  }
}

TEST(Tree, NewTreeHoldsOnlyTheRoot) {
  Tree<Row> t;
  EXPECT_EQ(t.node_count(), 1u);
  EXPECT_EQ(t.node_key(0), "");
  EXPECT_EQ(t.path_index().size(), 1u);
  EXPECT_EQ(t.path_index().at(""), 0u);
  EXPECT_EQ(t.find_by_path(""), std::make_pair(true, NodeId{0}));
  // A failed lookup returns the deepest node it reached, which is the root when the first piece
  // already finds no match.
  EXPECT_EQ(t.find_by_path("x"), std::make_pair(false, NodeId{0}));
  // The constructor creates an empty child index at once, while the sibling cache waits for its
  // first reader.
  EXPECT_TRUE(t.child_index_present());
  EXPECT_FALSE(t.sibling_cache_built());
}

TEST(Tree, InsertRowBuildsLevelsAndKeepsRowOrder) {
  Tree<Row> t;
  t.level_columns = {col("Region", 0), col("Desk", 1)};
  t.value_columns = {col("Name", 2), col("Qty", 3, Aggregate::Sum)};
  NodeId r1 = t.insert_row({T("EMEA"), T("FX"), T("acme"), I(2)});
  NodeId r2 = t.insert_row({T("EMEA"), T("Rates"), T("bolt"), I(3)});
  NodeId r3 = t.insert_row({T("EMEA"), T("FX"), T("cord"), I(5)});
  expect_invariants(t);
  EXPECT_EQ(t.node_key(r1), key({"EMEA", "FX", "acme"}));
  EXPECT_EQ(t.node_key(r2), key({"EMEA", "Rates", "bolt"}));
  NodeId fx = t.parent(r1);
  EXPECT_EQ(t.parent(r3), fx);
  // The third row joins the FX group made by the first one and lands after it, although a Rates
  // row was inserted in between.
  EXPECT_EQ(t.children(fx), (std::vector<NodeId>{r1, r3}));
  EXPECT_EQ(t.level_title(), "Region / Desk");
  // Rows can be found by path even without an index entry, because the walk compares each piece
  // with the first value column of the row children.
  EXPECT_EQ(t.find_by_path(key({"EMEA", "FX", "cord"})), std::make_pair(true, r3));
  // EMEA matches and XX does not, so the walk stops at EMEA, which is the parent of FX.
  EXPECT_EQ(t.find_by_path(key({"EMEA", "XX"})), std::make_pair(false, t.parent(fx)));
  EXPECT_EQ(t.path_index().at(key({"EMEA", "Rates"})), t.parent(r2));
  EXPECT_FALSE(t.path_index().contains(key({"EMEA", "FX", "acme"})));  // rows are not indexed
}

TEST(Tree, RowsWithoutValueColumnsAreLabelledByPosition) {
  Tree<Row> t;
  t.insert_row({});
  t.insert_row({});
  NodeId r = t.insert_row({});
  // With no value column to show, a row's label is its position among its siblings, counted from
  // zero.
  EXPECT_EQ(t.node_label(r), "2");
  // Position 1 is the second row, whose id is 2 because the root took id 0.
  EXPECT_EQ(t.find_by_path("1"), std::make_pair(true, NodeId{2}));
}

TEST(Tree, GroupKeysComparedByVariant) {
  Tree<Row> t;
  NodeId a = t.group_child(0, I(1));
  NodeId b = t.group_child(0, T("1"));
  EXPECT_NE(a, b);
  EXPECT_EQ(t.node_key(a), t.node_key(b));
  EXPECT_EQ(t.find_by_path("1"), std::make_pair(true, a));  // first in child order
  EXPECT_EQ(t.path_index().at("1"), b);                      // last inserted wins

  NodeId e = t.group_child(0, CellValue::empty());
  // Empty and not-available values share one group key, so the second call finds the first group,
  // which keeps the value it was created with and therefore the label "".
  EXPECT_EQ(t.group_child(0, CellValue::not_available()), e);
  EXPECT_EQ(t.node_label(e), "");
  // The empty-labelled group shares the root's key: the index maps it to the
  // group, the path walk still answers the root.
  EXPECT_EQ(t.path_index().at(""), e);
  EXPECT_EQ(t.find_by_path(""), std::make_pair(true, NodeId{0}));

  // The reverse order shows that whichever value comes first decides the label: here the shared
  // group reads "n/a".
  Tree<Row> u;
  NodeId na = u.group_child(0, CellValue::not_available());
  EXPECT_EQ(u.group_child(0, CellValue::empty()), na);
  EXPECT_EQ(u.node_label(na), "n/a");
}

TEST(Tree, SortedGroupsAndGroupsBeforeRows) {
  for (bool sorted : {false, true}) {
    Tree<Row> t;
    t.sorted_groups = sorted;
    t.value_columns = {col("Name", 0)};
    // The row goes in before any group, so each later group has to be inserted in front of it.
    auto row = t.push_row(0, {T("r")});
    ASSERT_TRUE(row);
    std::vector<NodeId> made;
    for (auto v : {T("b"), T("a"), I(2), T("c"), I(3), I(1)}) made.push_back(t.group_child(0, v));
    std::vector<std::string> labels;
    for (NodeId c : t.children(0)) labels.push_back(t.node_label(c));
    // Sorted creation puts a new group before the first group with a greater value, and integers
    // compare below text. Unsorted creation appends after the last group, so the labels keep the
    // order of the calls; the row stays last in both modes.
    if (sorted) {
      EXPECT_EQ(labels, (std::vector<std::string>{"1", "2", "3", "a", "b", "c", "r"}));
    } else {
      EXPECT_EQ(labels, (std::vector<std::string>{"b", "a", "2", "c", "3", "1", "r"}));
    }
    expect_invariants(t);
  }
}

TEST(Tree, RowParentsAreRefused) {
  Tree<Row> t;
  NodeId r = *t.push_row(0, {});
  EXPECT_FALSE(t.push_row(r, {}));
  EXPECT_FALSE(t.try_group_child(r, T("x")));
  // Refused calls leave no node behind: only the root and the first row exist.
  EXPECT_EQ(t.node_count(), 2u);
  std::vector<CellValue> path{T("a"), T("b")};
  NodeId b = t.insert_path(path);
  EXPECT_EQ(t.node_key(b), key({"a", "b"}));
  // Repeating a path walks through the groups it made the first time and returns the same last
  // group instead of adding a copy.
  EXPECT_EQ(t.insert_path(path), b);
  // An empty path never leaves its starting point, the root.
  EXPECT_EQ(t.insert_path({}), 0u);
}

// Shared tree for the move and filter tests. It has nine nodes including the root, and ids follow
// the order of creation, so the groups come before the rows in id order too.
class MoveTest : public ::testing::Test {
 protected:
  // root: G1 (rows a, b, c), G2 (group H (row h)), row z
  void SetUp() override {
    t.value_columns = {col("Name", 0)};
    g1 = t.group_child(0, T("G1"));
    g2 = t.group_child(0, T("G2"));
    h = t.group_child(g2, T("H"));
    a = *t.push_row(g1, {T("a")});
    b = *t.push_row(g1, {T("b")});
    c = *t.push_row(g1, {T("c")});
    hr = *t.push_row(h, {T("h")});
    z = *t.push_row(0, {T("z")});
  }
  std::vector<std::string> labels(NodeId p) {
    std::vector<std::string> out;
    for (NodeId n : t.children(p)) out.push_back(t.node_label(n));
    return out;
  }
  Tree<Row> t;
  NodeId g1, g2, h, a, b, c, hr, z;
};

TEST_F(MoveTest, WithinAParentCountsPositionsBeforeTheMove) {
  // The position refers to the list while the node is still in it. Taking a out of slot 0 shifts
  // the rest down, so 2 becomes 1 and a lands between b and c.
  EXPECT_TRUE(t.move_node(a, g1, 2));
  EXPECT_EQ(labels(g1), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_TRUE(t.move_node(b, g1, 3));
  EXPECT_EQ(labels(g1), (std::vector<std::string>{"a", "c", "b"}));
  expect_invariants(t);
}

TEST_F(MoveTest, RowsStayBehindGroupsAndGroupsBeforeRows) {
  // A row's position is clamped to the range after the groups: 0 becomes 2, right behind G1 and
  // G2.
  EXPECT_TRUE(t.move_node(a, 0, 0));
  EXPECT_EQ(labels(0), (std::vector<std::string>{"G1", "G2", "a", "z"}));
  // A group's position is capped at the number of groups, so 9 also becomes 2 and H stops in front
  // of the rows.
  EXPECT_TRUE(t.move_node(h, 0, 9));
  EXPECT_EQ(labels(0), (std::vector<std::string>{"G1", "G2", "H", "a", "z"}));
  expect_invariants(t);
}

TEST_F(MoveTest, RefusalsLeaveEverythingIntact) {
  // Both lazy structures are built first; otherwise the checks at the end could not tell a kept
  // one from one that never existed.
  t.path_index();
  t.sibling_cache();
  // The four refusals are moving the root, moving a node into itself, moving under a row, and
  // moving a group below its own descendant, which would cut a cycle loose from the root. Each is
  // decided before any index is dropped.
  EXPECT_FALSE(t.move_node(0, g1, 0));
  EXPECT_FALSE(t.move_node(g1, g1, 0));
  EXPECT_FALSE(t.move_node(b, a, 0));
  EXPECT_FALSE(t.move_node(g2, h, 0));
  EXPECT_TRUE(t.child_index_present());
  EXPECT_TRUE(t.path_index_built());
  EXPECT_TRUE(t.sibling_cache_built());
}

TEST_F(MoveTest, SubtreeDepthsAndSizesFollow) {
  t.sibling_cache();
  EXPECT_TRUE(t.move_node(g1, h, 0));
  expect_invariants(t);
  // H has depth 2, so G1 goes from depth 1 to 3, and the same difference of 2 is added to
  // everything below it.
  EXPECT_EQ(t.depth(g1), 3);
  EXPECT_EQ(t.depth(a), 4);
  // The terms are G2 itself, H, the row h, and the four nodes of the G1 subtree.
  EXPECT_EQ(t.subtree_size(g2), 1u + 1u + 1u + 4u);
  EXPECT_EQ(t.subtree_size(0), t.node_count());
  EXPECT_FALSE(t.child_index_present());
  EXPECT_FALSE(t.path_index_built());
  EXPECT_FALSE(t.sibling_cache_built());
  // The child index rebuilds on demand and still finds the old groups.
  EXPECT_EQ(t.group_child(h, T("G1")), g1);
  // If the rebuilt index had missed a group, group_child would have created a new one and returned
  // a different id.
  EXPECT_EQ(t.group_child(0, T("G2")), g2);
}

TEST_F(MoveTest, AGroupNeverJoinsAnEqualKeyedSibling) {
  NodeId other = t.group_child(g2, T("G1"));
  EXPECT_FALSE(t.move_node(g1, g2, 0));
  EXPECT_EQ(t.parent(g1), 0u);
  // The rule holds in the other direction as well: the root still has its own G1, so the one under
  // G2 cannot move up.
  EXPECT_FALSE(t.move_node(other, 0, 2));
  NodeId fresh = t.group_child(g2, T("G3"));
  EXPECT_TRUE(t.move_node(fresh, 0, 0));
  expect_unique_keys(t);
  expect_invariants(t);
}

TEST_F(MoveTest, RetainRenumbersAndKeepsKeysUnique) {
  t.path_index();
  std::vector<std::uint8_t> all(t.node_count(), 1);
  // The mask holds one byte per node id, and nonzero means keep; keeping everything changes no id.
  RetainMap same = t.retain(all);
  EXPECT_TRUE(same.identity);
  EXPECT_TRUE(t.path_index_built());  // identity leaves the caches alone

  std::vector<std::uint8_t> mask(t.node_count(), 1);
  mask[b] = 0;
  mask[g2] = 0;  // takes H and its row along
  RetainMap m = t.retain(mask);
  ASSERT_FALSE(m.identity);
  EXPECT_FALSE(m.map[b]);
  EXPECT_FALSE(m.map[h]);
  EXPECT_FALSE(m.map[hr]);
  EXPECT_EQ(m.map[0], 0u);
  expect_invariants(t);
  expect_unique_keys(t);
  // Nine nodes lose b, G2, H and the row h. Dropping a group removes its descendants even where
  // their own mask bytes are 1.
  EXPECT_EQ(t.node_count(), 5u);  // root, G1, a, c, z
  // Ids taken before a filter that dropped something must go through the map, since the remaining
  // nodes are renumbered without gaps.
  EXPECT_EQ(t.node_key(*m.map[c]), key({"G1", "c"}));
  EXPECT_EQ(t.row(*m.map[z])[0], T("z"));
  EXPECT_FALSE(t.child_index_present());
  EXPECT_EQ(t.group_child(0, T("G1")), *m.map[g1]);
  // Relative order survives.
  EXPECT_LT(*m.map[a], *m.map[c]);
}

// Runs `body` on a thread with a small stack, so that a walk that recursed
// once per level would overflow where an iterative one does not.
template <class F>
void on_small_stack(F body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // std::thread offers no way to choose a stack size, hence the direct use of pthreads.
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  // A lambda without captures converts to the plain function pointer pthread_create wants; the
  // callable itself travels through the void pointer.
  auto trampoline = [](void* p) -> void* {
    (*static_cast<F*>(p))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, trampoline, &body), 0);
  // The thread works on body in this function's frame, so the function must not return before the
  // join.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(Tree, DeepChainsWalkWithoutRecursion) {
  // Depth is stored in 16 bits, so the chain has to stay below 65536 levels; the row here ends at
  // depth 20001.
  constexpr int kDepth = 20000;
  Tree<Row> t;
  t.value_columns = {col("Name", 0)};
  NodeId at = 0;
  // Each group becomes the parent of the next. Labels may repeat along the chain because keys only
  // need to differ among siblings.
  for (int i = 0; i < kDepth; ++i) at = t.group_child(at, I(i % 7));
  NodeId row = *t.push_row(at, {T("leaf")});
  on_small_stack([&] {
    EXPECT_EQ(t.depth(row), kDepth + 1);
    std::string k = t.node_key(row);
    EXPECT_EQ(t.find_by_path(k), std::make_pair(true, row));
    std::vector<NodeId> rows;
    t.rows_under(0, rows);
    EXPECT_EQ(rows, std::vector<NodeId>{row});
    EXPECT_TRUE(t.is_complete(0));
    std::vector<std::uint8_t> mask(t.node_count(), 1);
    mask[row] = 0;
    EXPECT_FALSE(t.retain(mask).identity);
    // Only the row was dropped, leaving 20000 groups and the root.
    EXPECT_EQ(t.node_count(), static_cast<std::size_t>(kDepth + 1));
  });
}

// --- aggregation -----------------------------------------------------------

struct AggCase {
  Aggregate kind;
  std::vector<CellValue> values;
  CellValue want;
};

// Puts the values as rows under one group and returns that group's cell after a full refresh. An
// empty list leaves the group without rows, which is how the empty-input cases are made.
CellValue aggregate_over(Aggregate kind, const std::vector<CellValue>& values) {
  Tree<Row> t;
  t.value_columns = {col("V", 0, kind)};
  NodeId g = t.group_child(0, T("g"));
  for (const auto& v : values) t.push_row(g, {v});
  t.refresh_aggregates();
  return t.cell_value(g, 0);
}

TEST(Aggregate, ByKind) {
  const double nan = std::nan("");
  const auto big = std::numeric_limits<std::int64_t>::max();
  // At 2^60 a double can no longer tell neighbouring integers apart, so a sum or minimum that
  // passed through floating point would fail.
  const auto exact = std::int64_t{1} << 60;
  // Beyond the plain results, the table fixes the edge cases: Count includes rows with empty
  // cells, Min and Max skip text and NaN, Same ignores empty text and yields "" on a disagreement,
  // and mixing integers with floats gives a Float even when the winner was an integer.
  AggCase cases[] = {
      {Aggregate::Sum, {I(2), I(3)}, I(5)},
      {Aggregate::Sum, {I(2), F(0.5)}, F(2.5)},
      {Aggregate::Sum, {T("x"), CellValue::empty()}, CellValue::empty()},
      {Aggregate::Sum, {I(exact + 1), I(exact + 2)}, I(2 * exact + 3)},  // exact beyond 2^53
      {Aggregate::Sum, {I(big), I(1)}, F(static_cast<double>(big) + 1.0)},  // overflow falls back to float
      {Aggregate::Mean, {I(1), I(2)}, F(1.5)},
      {Aggregate::Mean, {}, CellValue::empty()},
      {Aggregate::Count, {CellValue::empty(), T("a"), I(1)}, I(3)},
      {Aggregate::Count, {}, I(0)},
      {Aggregate::Min, {I(3), T("t"), I(1)}, I(1)},
      {Aggregate::Min, {I(exact + 1), I(exact + 3)}, I(exact + 1)},
      {Aggregate::Max, {F(nan), F(2.0)}, F(2.0)},
      {Aggregate::Max, {F(nan), F(nan)}, CellValue::empty()},
      {Aggregate::Min, {F(nan)}, CellValue::empty()},
      {Aggregate::Max, {I(1), F(0.5)}, F(1.0)},
      {Aggregate::Same, {T("a"), T(""), T("a")}, T("a")},
      {Aggregate::Same, {T("a"), T("b")}, T("")},
      {Aggregate::Same, {}, T("")},
      {Aggregate::None, {I(1)}, CellValue::empty()},
  };
  for (const auto& c : cases) {
    CellValue got = aggregate_over(c.kind, c.values);
    // The kind is checked separately, so a Float 5.0 does not pass where Integer 5 is wanted.
    EXPECT_EQ(got.kind(), c.want.kind()) << int(c.kind) << " " << got.to_text();
    if (c.want.kind() != CellValue::Kind::Float) {
      EXPECT_EQ(got, c.want) << int(c.kind) << " " << got.to_text();
    } else {
      EXPECT_DOUBLE_EQ(got.number(), c.want.number());
    }
  }
  // Unlike Min and Max, a sum carries NaN through. NaN equals nothing, itself included, so this
  // case cannot sit in the table.
  CellValue s = aggregate_over(Aggregate::Sum, {F(nan), F(2.0)});
  EXPECT_TRUE(std::isnan(s.number()));
}

TEST(Aggregate, GroupsSumOverAllRowsBelow) {
  Tree<Row> t;
  t.level_columns = {col("L1", 0), col("L2", 1)};
  // Qty and N read the same source column, yet each folds it in its own way.
  t.value_columns = {col("Qty", 2, Aggregate::Sum), col("N", 2, Aggregate::Count), col("Px", 3, Aggregate::Max)};
  t.insert_row({T("A"), T("x"), I(1), F(1.5)});
  t.insert_row({T("A"), T("y"), I(2), F(-3.0)});
  t.insert_row({T("B"), T("x"), I(4), F(0.25)});
  t.refresh_aggregates();
  auto [fa, a] = t.find_by_path("A");
  ASSERT_TRUE(fa);
  EXPECT_EQ(t.cell_value(a, 0), I(3));
  EXPECT_EQ(t.cell_value(a, 1), I(2));
  EXPECT_EQ(t.cell_value(a, 2), F(1.5));
  // The root folds all three rows, 1 + 2 + 4, and not just its direct children.
  EXPECT_EQ(t.cell_value(0, 0), I(7));
  EXPECT_EQ(t.cell_value(0, 1), I(3));
  // Asking a group for a column past its stored cells gives an empty value and no error.
  EXPECT_EQ(t.cell_value(a, 9), CellValue::empty());
}

TEST(Aggregate, DerivedExtremesAreAnchoredAtZero) {
  Tree<Row> t;
  t.level_columns = {col("L", 0)};
  t.value_columns = {col("V", 1, Aggregate::Sum), col("V#0", 1), col("V#1", 1)};
  t.value_columns[1].derived = true;
  t.value_columns[2].derived = true;
  t.value_columns[2].derived_min = true;
  // The key pairs a base column with a flag, 0 for the maximum and 1 for the minimum, and the
  // value is the column that receives the result.
  t.derived_extremes[{0, 0}] = 1;
  t.derived_extremes[{0, 1}] = 2;
  t.insert_row({T("neg"), I(-3)});
  t.insert_row({T("neg"), I(-5)});
  t.insert_row({T("pos"), I(2)});
  t.insert_row({T("pos"), I(4)});
  t.insert_row({T("pos"), F(std::nan(""))});
  NodeId empty = t.group_child(0, T("empty"));
  // Scales are applied after the sums of all groups are stored, because a parent's scale reads the
  // base column of its child groups.
  t.refresh_aggregates();
  NodeId neg = t.find_by_path("neg").second;
  NodeId pos = t.find_by_path("pos").second;
  // The running extreme starts at 0, so the maximum over -3 and -5 stays 0 while the minimum
  // reaches -5. For pos the maximum is 4, the minimum stays 0, and the NaN row is skipped.
  EXPECT_EQ(t.cell_value(neg, 1), F(0.0));
  EXPECT_EQ(t.cell_value(neg, 2), F(-5.0));
  EXPECT_EQ(t.cell_value(pos, 1), F(4.0));
  EXPECT_EQ(t.cell_value(pos, 2), F(0.0));
  EXPECT_EQ(t.cell_value(empty, 1), F(0.0));
  // The root's scale runs over its group children's sums (-8, NaN, Empty).
  EXPECT_EQ(t.cell_value(0, 2), F(-8.0));
}

TEST(Aggregate, RollUpAfterRowsWentAway) {
  Tree<Row> t;
  t.value_columns = {col("N", 0, Aggregate::Count), col("M", 0, Aggregate::Mean), col("S", 1, Aggregate::Same),
                     col("Sum", 0, Aggregate::Sum), col("None", 0)};
  // Reply-like: bottom groups carry cells and no rows.
  NodeId g = t.group_child(0, T("g"));
  NodeId h = t.group_child(g, T("h"));
  NodeId k = t.group_child(g, T("k"));
  // The groups h and k have no children, so they count as incomplete and g is rolled up from their
  // stored cells instead of from rows.
  t.set_aggregate(h, 0, F(2.7));
  t.set_aggregate(h, 1, F(1.0));
  t.set_aggregate(h, 2, T("A"));
  t.set_aggregate(h, 3, I(4));
  t.set_aggregate(k, 0, I(std::numeric_limits<std::int64_t>::max()));
  t.set_aggregate(k, 2, T("A"));
  t.set_aggregate(k, 3, I(5));
  t.set_aggregate(g, 4, T("keep?"));
  std::vector<std::size_t> na;
  std::vector<NodeId> list{g};
  t.reaggregate(list, na);
  EXPECT_EQ(t.cell_value(g, 0), I(std::numeric_limits<std::int64_t>::max()));  // saturates
  // A mean cannot be rebuilt from other means without their counts, so it becomes not available.
  EXPECT_EQ(t.cell_value(g, 1), CellValue::not_available());
  EXPECT_EQ(t.cell_value(g, 2), T("A"));
  EXPECT_EQ(t.cell_value(g, 3), I(9));
  EXPECT_EQ(t.cell_value(g, 4), CellValue::not_available());
  // Each column that lost its value is noted once: the mean, and the column without an aggregate
  // whose old text on g could not be kept.
  EXPECT_EQ(na, (std::vector<std::size_t>{1, 4}));

  // A row child adds one, a group child its count (Float 2.7 -> 2).
  Tree<Row> u;
  u.value_columns = {col("N", 0, Aggregate::Count)};
  NodeId top = u.group_child(0, T("top"));
  NodeId inner = u.group_child(top, T("inner"));
  u.set_aggregate(inner, 0, F(2.7));
  u.push_row(top, {I(1)});
  std::vector<std::size_t> na2;
  std::vector<NodeId> rows{inner, u.children(top).back()};
  u.reaggregate_total(top, rows, na2);
  EXPECT_EQ(u.cell_value(top, 0), I(3));
  EXPECT_TRUE(na2.empty());
  u.set_aggregate(u.children(top).back(), 0, I(9));  // on a row: ignored
  EXPECT_EQ(u.cell_value(u.children(top).back(), 0), I(1));
}

}  // namespace
}  // namespace table

namespace table {
namespace {

TEST(TreeThreads, ConcurrentReadersShareOneBuildOfEachIndex) {
  Tree<Row> t;
  t.level_columns = {col("A", 0), col("B", 1)};
  t.value_columns = {col("Name", 2)};
  // 13 and 7 share no factor, so the rows spread over all 91 pairs of groups.
  for (int i = 0; i < 2000; ++i) t.insert_row({I(i % 13), I(i % 7), T("r")});
  std::vector<const PathIndex*> seen(8);
  std::vector<std::uint64_t> ranks(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // The loop index is captured by value, and each thread writes only its own element of the two
    // vectors, so they need no lock.
    threads.emplace_back([&, i] {
      seen[i] = &t.path_index();
      // A position one past the last child asks for the nodes before the end, which is every node
      // except the root.
      ranks[i] = t.child_rank(0, t.children(0).size());
    });
  }
  for (auto& th : threads) th.join();
  for (int i = 1; i < 8; ++i) {
    // Equal addresses mean that all threads were handed the same built index.
    EXPECT_EQ(seen[i], seen[0]);
    EXPECT_EQ(ranks[i], t.node_count() - 1);
  }
}

TEST(TreeThreads, ABuildJobKeepsItsCollapsedSetWhileTheOwnerChanges) {
  ViewState s;
  s.set_expanded("a", false);
  std::shared_ptr<const KeySet> held = s.collapsed();
  // The lambda holds its own shared pointer, so the set outlives any replacement made by the
  // owner.
  std::thread reader([held] {
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(held->contains("a"));
  });
  for (int i = 0; i < 100; ++i) s.toggle_expanded("k" + std::to_string(i));
  reader.join();
  EXPECT_EQ(held->size(), 1u);
}

}  // namespace
}  // namespace table

namespace table {
namespace {

// Random building, moving and filtering keep every structural invariant and
// unique group keys among siblings; lookups by key keep finding the groups.
TEST(TreeProperty, RandomMovesAndRetainsKeepTheInvariants) {
  // A fixed seed makes every run perform the same operations, so a failure can be repeated.
  std::mt19937 rng(11);
  for (int round = 0; round < 60; ++round) {
    Tree<Row> t;
    t.value_columns = {col("Name", 0)};
    t.sorted_groups = round % 2 == 0;
    std::vector<NodeId> groups{0};
    for (int op = 0; op < 200; ++op) {
      const NodeId parent = groups[rng() % groups.size()];
      switch (rng() % 8) {
        case 0:
        case 1:
        // With only four possible labels, equal keys turn up often, both when adding groups and
        // when moving them between parents.
        case 2: groups.push_back(t.group_child(parent, T(("g" + std::to_string(rng() % 4)).c_str()))); break;
        case 3:
        case 4: t.push_row(parent, {T("r")}); break;
        case 5:
        case 6:
          if (t.node_count() > 1) {
            const NodeId n = 1 + rng() % (t.node_count() - 1);
            // The position may run one past the end, and the target may lie inside the moved
            // subtree, so clamping and refusals are exercised too; the result is ignored because
            // either outcome must keep the rules.
            t.move_node(n, parent, rng() % (t.children(parent).size() + 2));
          }
          break;
        default: {
          std::vector<std::uint8_t> mask(t.node_count(), 1);
          // About one node in ten is marked for removal. The root's byte may be 0 as well, but the
          // root is kept regardless.
          for (auto& m : mask) m = rng() % 10 != 0;
          t.retain(mask);
          // Retain renumbers the nodes, so the list of usable parents is collected again from the
          // new ids.
          groups.assign(1, 0);
          for (NodeId n = 1; n < t.node_count(); ++n)
            if (t.is_group(n)) groups.push_back(n);
        }
      }
      groups.erase(std::remove_if(groups.begin(), groups.end(), [&](NodeId g) { return g >= t.node_count(); }),
                   groups.end());
    }
    expect_invariants(t);
    expect_unique_keys(t);
    for (NodeId n = 1; n < t.node_count(); ++n) {
      if (!t.is_group(n)) continue;
      // The lookup must hit the existing group; a miss would add a second one with the same key
      // and return a new id.
      EXPECT_EQ(t.group_child(t.parent(n), t.group_value(n)), n);
      EXPECT_EQ(t.find_by_path(t.node_key(n)), std::make_pair(true, n));
    }
    const auto& cache = t.sibling_cache();
    for (NodeId n = 1; n < t.node_count(); ++n) {
      // The cached position must lead back from the parent's child list to the same node.
      EXPECT_EQ(t.children(t.parent(n))[cache.child_position[n]], n);
    }
  }
}

}  // namespace
}  // namespace table
