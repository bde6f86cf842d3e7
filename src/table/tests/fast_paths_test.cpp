// The interned child index, the chunked row store and the pivot's joined-key
// lookup checked against plain linear references on generated inputs (fixed
// seeds), so a hashing or probing fault shows as a wrong group, not as a
// slow build.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "table/pivot.hpp"
#include "table/tree.hpp"

namespace table {
namespace {

struct Item {
  CellValue a, b;
  std::int64_t n = 0;
};

// Keys that are easy to confuse: the same digits as text, integer and float,
// both zeros, NaN, Empty against n/a, texts holding the key separator.
CellValue random_key(std::mt19937_64& rng) {
  const std::uint64_t r = rng() % 12;
  const auto small = static_cast<std::int64_t>(rng() % 7);
  switch (r) {
    case 0: return CellValue::text(std::to_string(small));
    case 1: return CellValue::integer(small);
    case 2: return CellValue::floating(static_cast<double>(small));
    case 3: return CellValue::floating(small % 2 ? 0.0 : -0.0);
    case 4: return CellValue::floating(std::numeric_limits<double>::quiet_NaN());
    case 5: return CellValue::boolean(small % 2 == 0);
    case 6: return {};
    case 7: return CellValue::not_available();
    case 8: return CellValue::text(std::string("k") + kKeySeparator + std::to_string(small));
    case 9: return CellValue::text(std::string());
    default: return CellValue::text("key-" + std::to_string(rng() % 40));
  }
}

// The first group among the parent's groups with the same grouping key.
std::optional<NodeId> linear_find(const TreeBase& t, NodeId parent, const CellValue& v) {
  const auto key = GroupKey::View::of(v);
  const TreeNode& p = t.node(parent);
  for (std::uint64_t i = 0; i < p.group_count; ++i) {
    const NodeId c = p.children[i];
    if (GroupKey::View::of(t.group_value(c)) == key) return c;
  }
  return std::nullopt;
}

TEST(FastPaths, ChildLookupMatchesLinearScan) {
  for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
    std::mt19937_64 rng(seed);
    Tree<Item> t;
    for (int step = 0; step < 4000; ++step) {
      std::vector<NodeId> groups;
      for (NodeId id = 0; id < t.node_count(); ++id)
        if (t.is_group(id)) groups.push_back(id);
      const NodeId parent = groups[rng() % groups.size()];
      const CellValue v = random_key(rng);
      const std::optional<NodeId> expected = linear_find(t, parent, v);
      const std::size_t before = t.node_count();
      if (rng() % 10 == 0) {
        // A duplicate after the existing groups: lookups keep the earlier one.
        const NodeId added = t.append_group(parent, v);
        EXPECT_EQ(added, before);
        EXPECT_EQ(t.group_child(parent, v), expected.value_or(added)) << "seed " << seed << " step " << step;
        continue;
      }
      const NodeId got = t.group_child(parent, v);
      if (expected) {
        EXPECT_EQ(got, *expected) << "seed " << seed << " step " << step;
        EXPECT_EQ(t.node_count(), before);
      } else {
        EXPECT_EQ(got, before) << "seed " << seed << " step " << step;
        EXPECT_EQ(t.parent(got), parent);
      }
      if (step % 500 == 499) {
        // A move drops the index; the rebuilt one must answer the same.
        const NodeId mover = groups[rng() % groups.size()];
        t.move_node(mover, 0, 0);
        for (NodeId g : groups) {
          if (!t.is_group(g) || g == 0) continue;
          EXPECT_EQ(t.group_child(t.parent(g), t.group_value(g)), linear_find(t, t.parent(g), t.group_value(g)));
        }
      }
    }
  }
}

TreeColumn<Item> column(Aggregate agg, CellValue (*f)(const Item&)) {
  TreeColumn<Item> c;
  c.title = "c";
  c.aggregate = static_cast<std::uint8_t>(agg);
  c.value_of = f;
  return c;
}

TEST(FastPaths, RowsAndPivotKeysMatchPlainReference) {
  for (std::uint64_t seed : {11u, 12u, 13u}) {
    std::mt19937_64 rng(seed);
    PivotTree<Item> p;
    p.tree.level_columns = {column(Aggregate::None, [](const Item& i) { return i.a; })};
    p.tree.value_columns = {column(Aggregate::Sum, [](const Item& i) { return CellValue::integer(i.n); })};
    p.pivot_fields = {column(Aggregate::None, [](const Item& i) { return i.a; }),
                      column(Aggregate::None, [](const Item& i) { return i.b; })};
    p.value_fields = {column(Aggregate::Sum, [](const Item& i) { return CellValue::integer(i.n); })};
    if (seed == 12) p.pivot_keys.push_back({"1", "2"});  // a key filled directly
    std::vector<PivotKey> keys = p.pivot_keys;
    std::vector<std::pair<NodeId, std::int64_t>> rows;
    // More rows than one chunk of the row store holds.
    const std::size_t count = RowStore<Item>::kChunk * 2 + 17;
    for (std::size_t i = 0; i < count; ++i) {
      Item item{random_key(rng), random_key(rng), static_cast<std::int64_t>(rng() % 1000)};
      const PivotKey key{item.a.to_text(), item.b.to_text()};
      std::size_t k = 0;
      while (k < keys.size() && keys[k] != key) ++k;
      if (k == keys.size()) keys.push_back(key);
      const std::int64_t n = item.n;
      const NodeId id = p.insert_row(std::move(item));
      rows.emplace_back(id, n);
      ASSERT_EQ(p.pivot_of.at(id), k) << "seed " << seed << " row " << i;
    }
    EXPECT_EQ(p.pivot_keys, keys);
    for (const auto& [id, n] : rows) EXPECT_EQ(p.tree.row(id).n, n);
  }
}

}  // namespace
}  // namespace table
