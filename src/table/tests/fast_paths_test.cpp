// The interned child index, the chunked row store and the pivot's joined-key
// lookup checked against plain linear references on generated inputs (fixed
// seeds), so a hashing or probing fault shows as a wrong group, not as a
// slow build.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "table/fold.hpp"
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


// Values of every kind, with the edges a fold must keep: NaN, infinities,
// both zeros, integers near the ends of their range (sums overflow).
CellValue random_cell(std::mt19937_64& rng, int mode) {
  const auto r = rng();
  const double specials[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), -0.0, 0.0, 1e308};
  const std::int64_t big = std::numeric_limits<std::int64_t>::max() - static_cast<std::int64_t>(r % 5);
  switch (mode) {
    case 0:  // floats only
      return CellValue::floating(r % 13 == 0 ? specials[r % 6] : static_cast<double>(r % 100000) / 7.0);
    case 1:  // integers only
      return CellValue::integer(r % 17 == 0 ? (r % 2 ? big : -big) : static_cast<std::int64_t>(r % 1000) - 500);
    case 2:  // integers, then a float now and then
      return r % 11 == 0 ? CellValue::floating(0.5) : CellValue::integer(static_cast<std::int64_t>(r % 50));
    default:  // anything
      switch (r % 7) {
        case 0: return CellValue::text(std::to_string(r % 4));
        case 1: return CellValue::integer(static_cast<std::int64_t>(r % 4));
        case 2: return CellValue::floating(static_cast<double>(r % 4));
        case 3: return CellValue::boolean(r % 2 == 0);
        case 4: return CellValue::not_available();
        case 5: return {};
        default: return CellValue::text("");
      }
  }
}

struct Cells {
  CellValue key;
  std::vector<CellValue> v;
  std::uint64_t id = 0;
};

// Same kind and payload; floats by bit pattern (NaN equal to itself).
// Floats compare bit for bit (the fast folds add in the same order), except
// that any NaN matches any NaN: which NaN an operation yields (its sign and
// payload) is the hardware's and the optimiser's choice, not the fold's.
bool same_cell(const CellValue& a, const CellValue& b) {
  if (a.kind() != b.kind()) return false;
  if (a.as_float()) {
    const double x = *a.as_float(), y = *b.as_float();
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
  }
  return a == b;
}

// A tree of generated rows: groups on two levels, four data columns (floats,
// integers, mostly integers, anything) under every aggregate kind, a few
// groups moved so that tree order and storage order differ.
Tree<Cells> generated_tree(std::uint64_t seed, std::size_t rows) {
  std::mt19937_64 rng(seed);
  Tree<Cells> t;
  TreeColumn<Cells> lv;
  lv.value_of = [](const Cells& c) { return c.key; };
  TreeColumn<Cells> lv2;
  lv2.value_of = [](const Cells& c) { return CellValue::integer(static_cast<std::int64_t>(c.id % 3)); };
  t.level_columns = {lv, lv2};
  for (std::uint8_t agg = 0; agg <= 7; ++agg) {  // 7: outside the kinds (folds as None)
    for (std::size_t d = 0; d < 4; ++d) {
      TreeColumn<Cells> c;
      c.title = "c";
      c.aggregate = agg;
      c.value_of = [d](const Cells& row) { return row.v[d]; };
      t.value_columns.push_back(std::move(c));
    }
  }
  for (std::size_t i = 0; i < rows; ++i) {
    Cells c;
    c.key = random_key(rng);
    c.id = i;
    for (int mode = 0; mode < 4; ++mode) c.v.push_back(random_cell(rng, mode));
    t.insert_row(std::move(c));
  }
  for (int m = 0; m < 20; ++m) {
    const NodeId n = rng() % t.node_count();
    const NodeId to = rng() % t.node_count();
    t.move_node(n, to, rng() % 4);
  }
  return t;
}

// Every group's refreshed aggregates against the plain fold over its rows.
void expect_plain_folds(const Tree<Cells>& t, const std::string& label) {
  std::vector<NodeId> under;
  for (NodeId g = 0; g < t.node_count(); ++g) {
    if (!t.is_group(g)) continue;
    under.clear();
    t.rows_under(g, under);
    const auto& got = t.aggregates(g);
    ASSERT_EQ(got.size(), t.value_columns.size()) << label;
    for (std::size_t c = 0; c < got.size(); ++c) {
      const CellValue want = t.aggregate(under, c);
      ASSERT_TRUE(same_cell(got[c], want)) << label << ": group " << g << " (" << under.size() << " rows) column " << c
                                           << ": " << got[c].to_text() << " vs " << want.to_text();
    }
  }
}

TEST(FastPaths, AggregatesFromColumnArraysMatchThePlainFolds) {
  for (std::uint64_t seed : {21u, 22u, 23u, 24u}) {
    Tree<Cells> t = generated_tree(seed, 3000);
    t.refresh_aggregates();
    expect_plain_folds(t, "seed " + std::to_string(seed));
  }
}

// Trees whose tree-order listing is many thousands of rows long, so the
// aggregation's walk reads it in many pieces and a group's rows are cut
// between them: a flat tree, groups of thousands of rows, a chain of single
// groups, many small groups under a few large ones, rows of the root and of
// an inner group beside their groups, and moves that leave tree order and
// storage order apart. Every group against the plain fold over its rows.
TEST(FastPaths, AggregatesOfLongListingsMatchThePlainFolds) {
  struct Shape {
    const char* name;
    std::size_t rows;
    std::vector<std::int64_t> keys;  // distinct values per level
    int moves;
    bool loose_rows;  // rows pushed straight under the root and a group
  };
  const std::vector<Shape> shapes = {
      {"flat", 10000, {}, 0, false},
      {"two large groups", 12000, {2}, 0, true},
      {"many small under a few large", 15000, {3, 400}, 0, true},
      {"chain of single groups", 9000, {1, 1, 1, 1, 1, 1}, 0, true},
      {"uneven, moved", 20000, {5, 7, 300}, 40, true},
  };
  for (const Shape& shape : shapes) {
    std::mt19937_64 rng(7);
    Tree<Cells> t;
    for (std::size_t l = 0; l < shape.keys.size(); ++l) {
      TreeColumn<Cells> lv;
      const std::int64_t k = shape.keys[l];
      // Uneven groups: the value grows with the square of the row's place.
      lv.value_of = [k, l](const Cells& c) {
        const auto id = static_cast<std::int64_t>(c.id);
        return CellValue::integer((id * id / (1000 + 37 * static_cast<std::int64_t>(l)) + id % 3) % k);
      };
      t.level_columns.push_back(std::move(lv));
    }
    for (std::uint8_t agg = 0; agg <= 6; ++agg) {
      for (int d = 0; d < 4; ++d) {
        TreeColumn<Cells> c;
        c.aggregate = agg;
        c.value_of = [d](const Cells& row) { return row.v[static_cast<std::size_t>(d)]; };
        t.value_columns.push_back(std::move(c));
      }
    }
    const auto make = [&](std::uint64_t id) {
      Cells c;
      c.id = id;
      for (int mode = 0; mode < 4; ++mode) c.v.push_back(random_cell(rng, mode));
      return c;
    };
    std::vector<Cells> rows;
    for (std::size_t i = 0; i < shape.rows; ++i) rows.push_back(make(i));
    t.insert_rows(std::move(rows));
    if (shape.loose_rows) {
      const NodeId inner = t.children(0).front();
      for (std::uint64_t i = 0; i < 5000; ++i) ASSERT_TRUE(t.push_row(i % 2 ? 0 : inner, make(shape.rows + i)));
    }
    for (int m = 0; m < shape.moves; ++m) t.move_node(rng() % t.node_count(), rng() % t.node_count(), rng() % 4);
    t.refresh_aggregates();
    expect_plain_folds(t, shape.name);
  }
}

TEST(FastPaths, RetainInPlaceKeepsRowsAndStructure) {
  for (std::uint64_t seed : {31u, 32u, 33u}) {
    // More nodes and rows than one chunk of either store holds.
    Tree<Cells> t = generated_tree(seed, NodeStore::kChunk + 100);
    std::mt19937_64 rng(seed);
    std::vector<std::uint8_t> mask(t.node_count());
    for (auto& m : mask) m = rng() % 3 != 0;
    // What every node should be after the compaction: its row id or group
    // value and its parent, through a plain walk from the root.
    const Tree<Cells> before = t;
    const RetainMap map = t.retain(mask);
    ASSERT_FALSE(map.identity);
    std::vector<NodeId> stack{0};
    std::size_t reached = 0;
    while (!stack.empty()) {
      const NodeId old = stack.back();
      stack.pop_back();
      ++reached;
      ASSERT_TRUE(map.map[old].has_value()) << "seed " << seed << " node " << old;
      const NodeId now = *map.map[old];
      ASSERT_EQ(t.is_group(now), before.is_group(old));
      if (old != 0) { EXPECT_EQ(t.parent(now), *map.map[before.parent(old)]); }
      if (!before.is_group(old)) {
        EXPECT_EQ(t.row(now).id, before.row(old).id) << "seed " << seed << " node " << old;
        EXPECT_EQ(t.row(now).v.size(), 4u);
        continue;
      }
      if (old != 0) { EXPECT_TRUE(same_cell(t.group_value(now), before.group_value(old))); }
      std::vector<NodeId> kept;
      std::uint64_t groups = 0, size = 1;
      for (NodeId c : before.children(old)) {
        if (mask[c] == 0) continue;
        kept.push_back(*map.map[c]);
        groups += before.is_group(c) ? 1 : 0;
        stack.push_back(c);
      }
      EXPECT_EQ(t.children(now), kept);
      EXPECT_EQ(t.group_count(now), groups);
      for (NodeId c : t.children(now)) size += t.subtree_size(c);
      EXPECT_EQ(t.subtree_size(now), size);
    }
    EXPECT_EQ(reached, t.node_count());
  }
}

TEST(FastPaths, PivotCellsFromColumnArraysMatchThePlainFolds) {
  for (std::uint64_t seed : {41u, 42u, 43u}) {
    std::mt19937_64 rng(seed);
    PivotTree<Cells> p;
    TreeColumn<Cells> level;
    level.value_of = [](const Cells& c) { return c.key; };
    p.tree.level_columns = {level};
    TreeColumn<Cells> by;
    by.value_of = [](const Cells& c) { return CellValue::integer(static_cast<std::int64_t>(c.id % 4)); };
    p.pivot_fields = {by};
    for (std::uint8_t agg = 0; agg <= 7; ++agg) {
      for (std::size_t d = 0; d < 4; ++d) {
        TreeColumn<Cells> c;
        c.aggregate = agg;
        c.value_of = [d](const Cells& row) { return row.v[d]; };
        p.value_fields.push_back(std::move(c));
      }
    }
    for (std::size_t i = 0; i < 2000; ++i) {
      Cells c;
      c.key = random_key(rng);
      c.id = rng();
      for (int mode = 0; mode < 4; ++mode) c.v.push_back(random_cell(rng, mode));
      p.insert_row(std::move(c));
    }
    for (int m = 0; m < 10; ++m) p.tree.move_node(rng() % p.tree.node_count(), rng() % p.tree.node_count(), 0);
    p.refresh_aggregates();
    const std::size_t fields = p.value_fields.size();
    std::vector<NodeId> rows;
    for (NodeId g = 0; g < p.tree.node_count(); ++g) {
      if (!p.tree.is_group(g)) continue;
      rows.clear();
      p.tree.rows_under(g, rows);
      for (std::size_t k = 0; k < p.pivot_keys.size(); ++k) {
        for (std::size_t f = 0; f < fields; ++f) {
          detail::Fold fold;
          fold.kind = detail::aggregate_kind(p.value_fields[f].aggregate);
          for (NodeId r : rows)
            if (p.pivot_of.at(r) == k) fold.add(p.field_value(r, f));
          const CellValue want = fold.result();
          EXPECT_TRUE(same_cell(p.cell(g, k, f), want))
              << "seed " << seed << " group " << g << " key " << k << " field " << f << ": "
              << p.cell(g, k, f).to_text() << " vs " << want.to_text();
        }
      }
    }
  }
}

}  // namespace
}  // namespace table
