#include <gtest/gtest.h>

#include <map>

#include "base/hash.hpp"
#include "base/panic.hpp"
#include "docking/tree.hpp"

namespace docking {
namespace {

constexpr Rect kBounds{0, 0, 1000, 600};

// Leaves 1 | (2 / 3): the root splits h at 0.5, its b splits v at 0.5.
DockTree three() {
  DockTree t;
  t.insert_root(1);
  EXPECT_TRUE(t.insert_beside(1, 0, 2, Side::Right, 0.5f));
  EXPECT_TRUE(t.insert_beside(2, 0, 3, Side::Bottom, 0.5f));
  return t;
}

TEST(DockTree, EmptyTreeHasNoGeometry) {
  DockTree t;
  EXPECT_TRUE(t.layout_rects(kBounds, 1, {}).empty());
  EXPECT_TRUE(t.dividers(kBounds, 1, 8, {}).empty());
  EXPECT_TRUE(t.ancestor_chains(kBounds, 1, {}).empty());
  EXPECT_FALSE(t.insert_beside(1, 0, 2, Side::Left, 0.5f));
  EXPECT_FALSE(t.remove(1));
  EXPECT_EQ(t.version(), 0u);
  EXPECT_EQ(t.layout_hash([](PanelId) { return std::nullopt; }),
            base::splitmix64_mix(0 + base::kSplitMixIncrement));
  t.insert_root(7);
  EXPECT_EQ(t.layout_rects(kBounds, 1, {}), (std::vector<LeafRect>{{kBounds, 7}}));
  EXPECT_TRUE(t.dividers(kBounds, 1, 8, {}).empty());
  EXPECT_THROW(t.insert_root(8), base::Panic);
}

TEST(DockTree, InsertBesideBuildsTheSplitOnTheSide) {
  struct Case {
    Side side;
    Axis axis;
    float fraction;
    PanelId a, b;
  };
  for (const Case& c : {Case{Side::Right, Axis::H, 0.7f, 1, 2}, Case{Side::Left, Axis::H, 0.3f, 2, 1},
                        Case{Side::Top, Axis::V, 0.3f, 2, 1}, Case{Side::Bottom, Axis::V, 0.7f, 1, 2}}) {
    DockTree t;
    t.insert_root(1);
    ASSERT_TRUE(t.insert_beside(1, 0, 2, c.side, 0.3f));
    const DockNode& r = t.root();
    ASSERT_TRUE(r.is_split());
    EXPECT_EQ(r.axis, c.axis);
    EXPECT_FLOAT_EQ(r.fraction, c.fraction);
    EXPECT_EQ(r.a->panel, c.a);
    EXPECT_EQ(r.b->panel, c.b);
    EXPECT_EQ(t.version(), 2u);
  }
  // Depth selects the ancestor: 1 splits 3's parent (the 2/3 column) as a whole.
  DockTree t = three();
  ASSERT_TRUE(t.insert_beside(3, 1, 4, Side::Right, 0.25f));
  EXPECT_EQ(t.leaf_ids(), (std::vector<PanelId>{1, 2, 3, 4}));
  // The into-form gives the same order and replaces what the list held.
  std::vector<PanelId> into{9, 9, 9, 9, 9, 9};
  t.leaf_ids_into(into);
  EXPECT_EQ(into, t.leaf_ids());
  EXPECT_TRUE(t.root().b->is_split());
  EXPECT_EQ(t.root().b->b->panel, 4u);
  EXPECT_EQ(t.root().b->a->axis, Axis::V);
  // Beyond the ancestors: nothing, version unchanged.
  const auto v = t.version();
  EXPECT_FALSE(t.insert_beside(3, 9, 5, Side::Left, 0.5f));
  EXPECT_FALSE(t.insert_beside(42, 0, 5, Side::Left, 0.5f));
  EXPECT_EQ(t.version(), v);
}

TEST(DockTree, RemoveCollapsesAndHomeRebuildsTheShape) {
  DockTree t = three();
  t.insert_beside(1, 0, 4, Side::Top, 0.25f);  // (4 / 1) | (2 / 3)
  t.set_fraction_at({}, 0.375f);  // exact: a b-child comes back as 1 - (1 - f)
  const DockNode before = t.snapshot();
  for (PanelId id : {1, 2, 3, 4}) {
    DockTree copy;
    copy.replace(before);
    const auto home = copy.home_of(id);
    ASSERT_TRUE(home) << id;
    EXPECT_EQ(home->kind, Home::Kind::Anchored);
    ASSERT_TRUE(copy.remove(id));
    EXPECT_FALSE(copy.contains(id));
    ASSERT_TRUE(copy.insert_beside(home->anchor, home->depth, id, home->side, home->fraction)) << id;
    EXPECT_EQ(copy.root(), before) << id;
  }
  // Removing one child of the root leaves the other as the root.
  DockTree two;
  two.insert_root(1);
  two.insert_beside(1, 0, 2, Side::Right, 0.5f);
  ASSERT_TRUE(two.remove(1));
  EXPECT_EQ(two.root(), DockNode::leaf(2));
  EXPECT_EQ(two.home_of(2), (Home{Home::Kind::Root, 0, 0, 1.0f, Side::Left}));
  ASSERT_TRUE(two.remove(2));
  EXPECT_TRUE(two.is_empty());
  EXPECT_FALSE(two.home_of(2));
  // parent_of: which child, none for the root leaf.
  DockTree t3 = three();
  EXPECT_EQ(t3.parent_of(1)->which, 1);
  EXPECT_EQ(t3.parent_of(3)->which, 0);
  EXPECT_EQ(t3.parent_of(3)->split, t3.root().b.get());
  EXPECT_EQ(leftmost_leaf(t3.root()), (std::pair<PanelId, std::uint64_t>{1, 1}));
}

TEST(DockTree, SplitStepHonoursMinimumsAndSnaps) {
  const Rect r{0, 0, 100, 50};
  // The minimums do not fit: shared in proportion, 58.33 snapped to 58.
  EXPECT_EQ(split_boundary(r, Axis::H, 0.5f, 70, 50, 1), 58.0f);
  EXPECT_EQ(split_boundary(r, Axis::H, 0.5f, 70, 50, 2), 58.5f);
  // A fraction of 1.4 lays out as 1.0, then b's minimum holds it back.
  EXPECT_EQ(split_boundary(r, Axis::H, 1.4f, 0, 30, 1), 70.0f);
  EXPECT_EQ(split_boundary(r, Axis::V, -2.0f, 10, 0, 1), 10.0f);
  EXPECT_EQ(split_boundary(Rect{10, 0, 100, 50}, Axis::H, 0.333f, 0, 0, 1), 43.0f);

  DockTree t = three();
  const MinTable mins{{1, 700, 10}, {2, 0, 400}, {3, 50, 300}};
  // Width: 1 needs 700, (2/3) needs 50; height of 2/3: 400 + 300 > 600: shared 4:3.
  const auto rects = t.layout_rects(kBounds, 1, mins);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0], (LeafRect{{0, 0, 700, 600}, 1}));
  EXPECT_EQ(rects[1], (LeafRect{{700, 0, 300, 343}, 2}));
  EXPECT_EQ(rects[2], (LeafRect{{700, 343, 300, 257}, 3}));
  const auto chains = t.ancestor_chains(kBounds, 1, mins);
  ASSERT_EQ(chains.size(), 3u);
  EXPECT_EQ(chains[2].id, 3u);
  EXPECT_EQ(chains[2].rects, (std::vector<Rect>{rects[2].rect, {700, 0, 300, 600}, kBounds}));
  EXPECT_EQ(chains[0].rects, (std::vector<Rect>{rects[0].rect, kBounds}));
}

TEST(DockTree, DividersAndTheirDrag) {
  DockTree t = three();
  const MinTable mins{{1, 100, 0}, {2, 0, 50}, {3, 0, 120}};
  const auto ds = t.dividers(kBounds, 1, 8, mins);
  ASSERT_EQ(ds.size(), 2u);
  EXPECT_TRUE(ds[0].path.empty());
  EXPECT_EQ(ds[0].grab, (Rect{492, 0, 16, 600}));
  EXPECT_EQ(ds[0].min_a, 100.0f);
  EXPECT_EQ(ds[1].path, (std::vector<std::uint8_t>{1}));
  EXPECT_EQ(ds[1].axis, Axis::V);
  EXPECT_EQ(ds[1].grab, (Rect{500, 292, 500, 16}));
  EXPECT_EQ(ds[1].min_b, 120.0f);

  // Dragged past b's minimum, the boundary stops at it.
  const auto v = t.version();
  ASSERT_TRUE(t.drag_divider(ds[1], 590, 0));
  EXPECT_FLOAT_EQ(t.root().b->fraction, 480.0f / 600.0f);
  EXPECT_EQ(t.version(), v + 1);
  // The same fraction again is no change.
  EXPECT_FALSE(t.drag_divider(ds[1], 590, 0));
  ASSERT_TRUE(t.drag_divider(ds[0], 40, -20));
  EXPECT_FLOAT_EQ(t.root().fraction, 0.1f);
  // With the length equal to the two minimums it does not move at all.
  Divider tight = ds[0];
  tight.min_a = 600;
  tight.min_b = 400;
  EXPECT_FALSE(t.drag_divider(tight, 300, 0));
  Divider gone = ds[1];
  gone.path = {0, 1};
  EXPECT_FALSE(t.drag_divider(gone, 300, 0));
}

TEST(DockTree, LayoutHashFollowsVersionAndRevisions) {
  DockTree t = three();
  std::map<PanelId, std::uint64_t> revs{{1, 10}, {2, 20}, {3, 30}};
  auto rev = [&](PanelId id) -> std::optional<std::uint64_t> {
    auto it = revs.find(id);
    return it == revs.end() ? std::nullopt : std::optional(it->second);
  };
  const auto h0 = t.layout_hash(rev);
  ASSERT_TRUE(h0);
  constexpr std::uint64_t phi = base::kSplitMixIncrement;
  std::uint64_t acc = base::splitmix64_mix(t.version() + phi);
  for (PanelId id : {1, 2, 3}) acc = base::splitmix64_mix(base::splitmix64_mix(acc ^ (id + phi)) ^ (revs[id] + phi));
  EXPECT_EQ(*h0, acc);
  revs[2] = 21;
  const auto h1 = t.layout_hash(rev);
  EXPECT_NE(h1, h0);
  t.set_fraction_at({}, 0.4f);
  EXPECT_NE(t.layout_hash(rev), h1);
  revs.erase(3);
  EXPECT_FALSE(t.layout_hash(rev));
}

}  // namespace
}  // namespace docking
