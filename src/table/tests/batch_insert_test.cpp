// insert_rows (the batched load) against insert_row one row at a time, and
// a GroupLoad against try_group_child one group at a time, on generated
// inputs (fixed seeds): both trees must be the same node for node (ids,
// parents, child orders, group counts, sizes, depths, group values, row
// slots), find the same groups through the child index and aggregate to the
// same cells, whatever the tree held before the load. The path index is
// compared with a plain rebuild. Key getters (read in place of the values)
// must not change any of it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "table/tree.hpp"

namespace table {
namespace {

struct BatchRow {
  CellValue k[3];
  std::int64_t n = 0;
  double x = 0;
};

// Keys that are easy to confuse: the same digits as text, integer and float,
// both zeros, NaN, Empty against n/a, texts holding the key separator, long
// texts beside short ones, texts that differ only past their eighth byte,
// integers with the same bits as a one-digit text.
CellValue batch_key(std::mt19937_64& rng, std::uint64_t spread) {
  const auto small = static_cast<std::int64_t>(rng() % spread);
  switch (rng() % 14) {
    case 0: return CellValue::text(std::to_string(small));
    case 1: return CellValue::integer(small);
    case 2: return CellValue::floating(static_cast<double>(small));
    case 3: return CellValue::floating(small % 2 ? 0.0 : -0.0);
    case 4: return CellValue::floating(std::numeric_limits<double>::quiet_NaN());
    case 5: return CellValue::boolean(small % 2 == 0);
    case 6: return {};
    case 7: return CellValue::not_available();
    case 8: return CellValue::text(std::string("k") + kKeySeparator + std::to_string(small));
    case 9: return CellValue::text("a long grouping key past sixteen bytes " + std::to_string(small));
    case 10: return CellValue::text("grouping" + std::to_string(small));
    case 11: return CellValue::integer(0x30 + small % 10);
    default: return CellValue::text("key-" + std::to_string(small));
  }
}

std::vector<BatchRow> batch_rows(std::mt19937_64& rng, std::size_t count, std::uint64_t spread) {
  std::vector<BatchRow> rows(count);
  for (std::size_t i = 0; i < count; ++i) {
    for (CellValue& k : rows[i].k) k = batch_key(rng, spread);
    rows[i].n = static_cast<std::int64_t>(i);
    rows[i].x = static_cast<double>(rng() % 1000) / 8.0;
  }
  return rows;
}

Tree<BatchRow> batch_tree(std::size_t levels, bool null_getter) {
  Tree<BatchRow> t;
  for (std::size_t l = 0; l < levels; ++l) {
    TreeColumn<BatchRow> c;
    c.title = "level " + std::to_string(l);
    if (!(null_getter && l == 1)) c.value_of = [l](const BatchRow& r) { return r.k[l]; };
    t.level_columns.push_back(std::move(c));
  }
  TreeColumn<BatchRow> x;
  x.title = "x";
  x.aggregate = static_cast<std::uint8_t>(Aggregate::Sum);
  x.value_of = [](const BatchRow& r) { return CellValue::floating(r.x); };
  TreeColumn<BatchRow> n;
  n.title = "n";
  n.aggregate = static_cast<std::uint8_t>(Aggregate::Count);
  n.value_of = [](const BatchRow& r) { return CellValue::integer(r.n); };
  t.value_columns = {x, n};
  return t;
}

// Same variant and same payload bits (NaN equal to itself here).
bool batch_same_value(const CellValue& a, const CellValue& b) {
  if (a.kind() != b.kind()) return false;
  if (a.as_float()) return std::bit_cast<std::uint64_t>(*a.as_float()) == std::bit_cast<std::uint64_t>(*b.as_float());
  return a == b;
}

void expect_same_batch_tree(const Tree<BatchRow>& want, const Tree<BatchRow>& got, const std::string& where,
                            bool same_index = true) {
  ASSERT_EQ(want.node_count(), got.node_count()) << where;
  if (same_index) { EXPECT_EQ(want.child_index_present(), got.child_index_present()) << where; }
  for (NodeId id = 0; id < want.node_count(); ++id) {
    const TreeNode& a = want.node(id);
    const TreeNode& b = got.node(id);
    ASSERT_EQ(a.is_group, b.is_group) << where << " node " << id;
    EXPECT_EQ(a.parent, b.parent) << where << " node " << id;
    EXPECT_EQ(a.children, b.children) << where << " node " << id;
    EXPECT_EQ(a.group_count, b.group_count) << where << " node " << id;
    EXPECT_EQ(a.subtree_size, b.subtree_size) << where << " node " << id;
    EXPECT_EQ(a.depth, b.depth) << where << " node " << id;
    EXPECT_EQ(a.slot, b.slot) << where << " node " << id;
    if (a.is_group) {
      EXPECT_TRUE(batch_same_value(want.group_value(id), got.group_value(id))) << where << " node " << id;
    } else {
      EXPECT_EQ(want.row(id).n, got.row(id).n) << where << " node " << id;
    }
  }
}

// Every group found again under its parent by its value, and the same
// aggregates after a refresh.
void expect_same_batch_lookups(Tree<BatchRow>& want, Tree<BatchRow>& got, const std::string& where) {
  for (NodeId id = 1; id < want.node_count(); ++id) {
    if (!want.is_group(id)) continue;
    const CellValue v = want.group_value(id);
    const NodeId parent = want.parent(id);
    EXPECT_EQ(want.group_child(parent, v), got.group_child(parent, v)) << where << " node " << id;
  }
  ASSERT_EQ(want.node_count(), got.node_count()) << where;
  want.refresh_aggregates();
  got.refresh_aggregates();
  for (NodeId id = 0; id < want.node_count(); ++id) {
    if (!want.is_group(id)) continue;
    const auto& a = want.aggregates(id);
    const auto& b = got.aggregates(id);
    ASSERT_EQ(a.size(), b.size()) << where << " node " << id;
    for (std::size_t c = 0; c < a.size(); ++c) EXPECT_TRUE(batch_same_value(a[c], b[c])) << where << " node " << id;
  }
}

struct BatchCase {
  const char* name;
  std::size_t levels;
  std::uint64_t spread;      // distinct small numbers behind the keys
  std::size_t before;        // rows inserted one at a time before the batch
  bool shuffle_before;       // mixed children, moves, a duplicate group first
  bool null_getter;          // the second level has no getter (Empty)
  bool sorted;               // sorted_groups (placed one row at a time)
  std::size_t batches;       // the batch split into this many insert_rows
};

TEST(BatchInsert, SameTreeAsOneRowAtATime) {
  const BatchCase cases[] = {
      {"three levels", 3, 5, 0, false, false, false, 1},
      {"three levels, wide", 3, 40, 0, false, false, false, 1},
      {"one level", 1, 7, 0, false, false, false, 1},
      {"flat", 0, 3, 0, false, false, false, 1},
      {"onto rows and groups", 3, 5, 300, false, false, false, 1},
      {"after moves, mixed children, duplicate group", 2, 4, 300, true, false, false, 1},
      {"a level without a getter", 3, 5, 50, false, true, false, 1},
      {"sorted groups", 2, 6, 100, false, false, true, 1},
      {"in three batches", 3, 6, 0, false, false, false, 3},
  };
  for (const BatchCase& c : cases) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
      const std::string where = std::string(c.name) + " seed " + std::to_string(seed);
      std::mt19937_64 rng(seed);
      const std::vector<BatchRow> prefix = batch_rows(rng, c.before, c.spread);
      // Twice the spread: the batch meets new keys under existing groups too.
      const std::vector<BatchRow> rows = batch_rows(rng, 2500, 2 * c.spread);
      Tree<BatchRow> one = batch_tree(c.levels, c.null_getter);
      one.sorted_groups = c.sorted;
      for (const BatchRow& r : prefix) one.insert_row(r);
      if (c.shuffle_before) {
        // A row beside groups, a grand-total style duplicate, moved groups
        // (the child index is dropped and rebuilt on the next lookup).
        (void)one.push_row(0, prefix.front());
        (void)one.append_group(0, one.group_value(one.children(0).front()));
        for (int m = 0; m < 10; ++m) one.move_node(1 + rng() % (one.node_count() - 1), rng() % one.node_count(), rng() % 3);
      }
      Tree<BatchRow> batch = one;
      for (const BatchRow& r : rows) one.insert_row(r);
      const std::size_t step = (rows.size() + c.batches - 1) / c.batches;
      for (std::size_t from = 0; from < rows.size(); from += step) {
        const std::size_t to = std::min(rows.size(), from + step);
        if (from == 0) {
          batch.insert_rows(std::span<const BatchRow>(rows.data() + from, to - from));
        } else {
          batch.insert_rows(std::vector<BatchRow>(rows.begin() + static_cast<std::ptrdiff_t>(from), rows.begin() + static_cast<std::ptrdiff_t>(to)));
        }
      }
      expect_same_batch_tree(one, batch, where);
      if (HasFatalFailure()) return;
      EXPECT_EQ(one.path_index().size(), batch.path_index().size()) << where;
      expect_same_batch_lookups(one, batch, where);
    }
  }
}

TEST(BatchInsert, EmptyBatchChangesNothing) {
  Tree<BatchRow> t = batch_tree(2, false);
  std::mt19937_64 rng(7);
  for (const BatchRow& r : batch_rows(rng, 20, 3)) t.insert_row(r);
  const Tree<BatchRow> before = t;
  t.insert_rows(std::span<const BatchRow>());
  expect_same_batch_tree(before, t, "empty batch");
}

// The path index as a plain walk builds it: keys joined with to_text, the
// last group reached wins an equal key.
PathIndex plain_path_index(const TreeBase& t) {
  PathIndex index;
  index.emplace(std::string(), 0);
  std::vector<std::pair<NodeId, std::string>> stack{{0, std::string()}};
  while (!stack.empty()) {
    auto [id, key] = std::move(stack.back());
    stack.pop_back();
    for (NodeId c : t.children(id)) {
      if (!t.is_group(c)) continue;
      std::string k = tree::join_key(key, t.group_value(c).to_text());
      index.insert_or_assign(k, c);
      stack.emplace_back(c, std::move(k));
    }
  }
  return index;
}

struct GroupLoadCase {
  const char* name;
  std::uint64_t spread;  // distinct small numbers behind the keys
  std::size_t before;    // rows inserted one at a time first
  bool shuffle_before;   // a row beside groups, a duplicate group, moves
  bool sorted;           // sorted_groups (the load places through the index)
  std::size_t loads;     // the groups split into this many loads, a duplicate grand total between
};

TEST(GroupLoad, SameTreeAsOneGroupAtATime) {
  const GroupLoadCase cases[] = {
      {"fresh tree, few keys", 4, 0, false, false, 1},
      {"fresh tree, wide parents", 60, 0, false, false, 1},
      {"onto rows and groups", 30, 300, false, false, 1},
      {"after moves, mixed children, duplicate group", 30, 300, true, false, 1},
      {"sorted groups", 20, 100, false, true, 1},
      {"in three loads", 30, 100, false, false, 3},
  };
  for (const GroupLoadCase& c : cases) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
      const std::string where = std::string(c.name) + " seed " + std::to_string(seed);
      std::mt19937_64 rng(seed);
      Tree<BatchRow> one = batch_tree(2, false);
      one.sorted_groups = c.sorted;
      for (const BatchRow& r : batch_rows(rng, c.before, c.spread)) one.insert_row(r);
      if (c.shuffle_before && one.node_count() > 1) {
        (void)one.push_row(0, BatchRow{});
        (void)one.append_group(0, one.group_value(one.children(0).front()));
        for (int m = 0; m < 10; ++m) one.move_node(1 + rng() % (one.node_count() - 1), rng() % one.node_count(), rng() % 3);
      }
      Tree<BatchRow> got = one;
      // Parents: the root, one of the last groups made (deep and wide
      // subtrees, many duplicates) or any node (rows are refused).
      std::vector<NodeId> recent{0};
      const std::size_t steps = 3000;
      const std::size_t per_load = (steps + c.loads - 1) / c.loads;
      for (std::size_t from = 0; from < steps; from += per_load) {
        std::vector<std::pair<NodeId, CellValue>> doubled;
        if (from > 0) {
          // Duplicates of a first group: under the root and under a small
          // parent (both the earlier group's to keep).
          for (NodeId p : {NodeId{0}, recent.back()}) {
            if (one.group_count(p) == 0) continue;
            const CellValue first = one.group_value(one.children(p).front());
            ASSERT_EQ(one.append_group(p, first), got.append_group(p, first)) << where;
            doubled.emplace_back(p, first);
          }
        }
        TreeBase::GroupLoad load(got);
        for (const auto& [p, first] : doubled) EXPECT_EQ(one.try_group_child(p, first), load.child(p, first)) << where;
        for (std::size_t step = from; step < std::min(steps, from + per_load); ++step) {
          NodeId parent = 0;
          switch (rng() % 10) {
            case 0: case 1: case 2: parent = 0; break;
            case 3: case 4: case 5: case 6: parent = recent[rng() % recent.size()]; break;
            default: parent = rng() % one.node_count();
          }
          const CellValue key = batch_key(rng, c.spread);
          const std::optional<NodeId> want = one.try_group_child(parent, key);
          const std::optional<NodeId> have = load.child(parent, key);
          ASSERT_EQ(want, have) << where << " step " << step;
          if (want) {
            if (recent.size() < 24) recent.push_back(*want);
            else recent[rng() % recent.size()] = *want;
          }
        }
      }
      expect_same_batch_tree(one, got, where, false);
      if (HasFatalFailure()) return;
      EXPECT_EQ(plain_path_index(one), got.path_index()) << where;
      expect_same_batch_lookups(one, got, where);
      // Loads go on from the rebuilt index.
      for (int k = 0; k < 50; ++k) {
        const NodeId parent = rng() % one.node_count();
        const CellValue key = batch_key(rng, c.spread);
        EXPECT_EQ(one.try_group_child(parent, key), got.try_group_child(parent, key)) << where;
      }
    }
  }
}


// ------------------------------------------------------------- key getters

// A getter as a typed row would write it: the payload read by kind through
// the GroupKey::View helpers (Empty and n/a: the default key).
GroupKey::View typed_key(const CellValue& v) {
  switch (v.kind()) {
    case CellValue::Kind::Text: return GroupKey::View::of_text(*v.as_text());
    case CellValue::Kind::Int: return GroupKey::View::of_int(*v.as_int());
    case CellValue::Kind::Float: return GroupKey::View::of_float(*v.as_float());
    case CellValue::Kind::Bool: return GroupKey::View::of_bool(*v.as_bool());
    case CellValue::Kind::Empty:
    case CellValue::Kind::NotAvailable: break;
  }
  return {};
}

TEST(KeyGetter, HelpersGiveTheKeysOfTheirValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::int64_t lo = std::numeric_limits<std::int64_t>::min();
  const std::int64_t hi = std::numeric_limits<std::int64_t>::max();
  const auto bits = [](double d) { return std::bit_cast<std::uint64_t>(d); };
  using K = GroupKey::Kind;
  const std::string joined = std::string("k") + kKeySeparator + "1";
  const std::string_view nul("nul\0inside", 10);
  struct Case {
    CellValue value;
    GroupKey::View want;  // the key: variant, payload bits, borrowed text
  };
  const Case cases[] = {
      {CellValue::text(""), {K::Text, 0, ""}},
      {CellValue::text("a"), {K::Text, 0, "a"}},
      {CellValue::text("sixteen bytes!!!"), {K::Text, 0, "sixteen bytes!!!"}},
      {CellValue::text("seventeen bytes!!"), {K::Text, 0, "seventeen bytes!!"}},
      {CellValue::text(joined), {K::Text, 0, joined}},
      {CellValue::text(std::string(nul)), {K::Text, 0, nul}},
      {CellValue::integer(0), {K::Int, 0, {}}},
      {CellValue::integer(-1), {K::Int, ~std::uint64_t{0}, {}}},
      {CellValue::integer(lo), {K::Int, std::uint64_t{1} << 63, {}}},
      {CellValue::integer(hi), {K::Int, (std::uint64_t{1} << 63) - 1, {}}},
      {CellValue::floating(0.0), {K::Float, 0, {}}},
      {CellValue::floating(-0.0), {K::Float, std::uint64_t{1} << 63, {}}},
      {CellValue::floating(nan), {K::Float, bits(nan), {}}},
      {CellValue::floating(-nan), {K::Float, bits(-nan), {}}},
      {CellValue::floating(inf), {K::Float, 0x7FF0000000000000ull, {}}},
      {CellValue::floating(-inf), {K::Float, 0xFFF0000000000000ull, {}}},
      {CellValue::floating(1.5), {K::Float, 0x3FF8000000000000ull, {}}},
      {CellValue::boolean(true), {K::Bool, 1, {}}},
      {CellValue::boolean(false), {K::Bool, 0, {}}},
      {CellValue::empty(), {K::Empty, 0, {}}},
      {CellValue::not_available(), {K::Empty, 0, {}}},
  };
  for (const Case& c : cases) {
    const GroupKey::View got = GroupKey::View::of(c.value);
    EXPECT_EQ(got.kind, c.want.kind) << c.value.to_text();
    EXPECT_EQ(got.bits, c.want.bits) << c.value.to_text();
    EXPECT_EQ(got.text, c.want.text) << c.value.to_text();
    // A getter reading the payload by kind gives the same key.
    EXPECT_TRUE(typed_key(c.value) == got) << c.value.to_text();
    EXPECT_TRUE(GroupKey::from_view(typed_key(c.value)) == GroupKey::from_value(c.value)) << c.value.to_text();
  }
  // Keys that must stay apart: the same digits as text, integer and float;
  // both zeros; a NaN's two signs; true against 1.
  const std::pair<GroupKey::View, GroupKey::View> apart[] = {
      {GroupKey::View::of_text("1"), GroupKey::View::of_int(1)},
      {GroupKey::View::of_int(1), GroupKey::View::of_float(1.0)},
      {GroupKey::View::of_float(0.0), GroupKey::View::of_float(-0.0)},
      {GroupKey::View::of_float(nan), GroupKey::View::of_float(-nan)},
      {GroupKey::View::of_bool(true), GroupKey::View::of_int(1)},
      {GroupKey::View::of_text(""), GroupKey::View{}},
  };
  for (const auto& [a, b] : apart) EXPECT_FALSE(a == b);
  EXPECT_TRUE(GroupKey::View::of_float(nan) == GroupKey::View::of_float(nan));
}

// The batch tree's columns with key getters on the levels in `keyed` (bit
// per level) and on the value columns, plus a Max over the first level's
// mixed kinds (numbers read through the getter, the rest as cells).
void add_key_getters(Tree<BatchRow>& t, unsigned keyed) {
  for (std::size_t l = 0; l < t.level_columns.size(); ++l) {
    if ((keyed >> l) & 1) t.level_columns[l].key_of = [l](const BatchRow& r) { return typed_key(r.k[l]); };
  }
  t.value_columns[0].key_of = [](const BatchRow& r) { return GroupKey::View::of_float(r.x); };
  t.value_columns[1].key_of = [](const BatchRow& r) { return GroupKey::View::of_int(r.n); };
}

void add_mixed_column(Tree<BatchRow>& t, bool keyed) {
  TreeColumn<BatchRow> m;
  m.title = "mixed";
  m.aggregate = static_cast<std::uint8_t>(Aggregate::Max);
  m.value_of = [](const BatchRow& r) { return r.k[0]; };
  if (keyed) m.key_of = [](const BatchRow& r) { return typed_key(r.k[0]); };
  t.value_columns.push_back(std::move(m));
}

struct KeyGetterCase {
  const char* name;
  std::size_t levels;
  std::uint64_t spread;
  std::size_t before;   // rows inserted one at a time first
  bool shuffle_before;  // a row beside groups, a duplicate group, moves
  unsigned keyed;       // levels with a key getter, a bit each
  bool null_getter;     // the second level has a key getter but no value getter
  std::size_t batches;  // the first by value, the rest borrowed
};

// Key getters change how a batch finds its groups, never what it builds:
// the same tree as one row at a time (first of equal keys included: Empty
// and n/a share a key, and the group keeps the first row's value), the
// same lookups afterwards and the same aggregates bit for bit.
TEST(KeyGetter, BatchBuildsTheTreeOfOneRowAtATime) {
  const KeyGetterCase cases[] = {
      {"three keyed levels", 3, 5, 0, false, 0b111, false, 1},
      {"three keyed levels, wide", 3, 40, 0, false, 0b111, false, 1},
      {"keyed and plain levels mixed", 3, 6, 0, false, 0b101, false, 1},
      {"onto rows and groups", 3, 5, 300, false, 0b111, false, 1},
      {"after moves, mixed children, duplicate group", 2, 4, 300, true, 0b11, false, 1},
      {"a key getter without a value getter", 3, 5, 50, false, 0b111, true, 1},
      {"in three batches", 3, 6, 0, false, 0b111, false, 3},
      {"flat", 0, 3, 0, false, 0, false, 2},
  };
  for (const KeyGetterCase& c : cases) {
    for (std::uint64_t seed : {4u, 5u, 6u}) {
      const std::string where = std::string(c.name) + " seed " + std::to_string(seed);
      std::mt19937_64 rng(seed);
      const std::vector<BatchRow> prefix = batch_rows(rng, c.before, c.spread);
      std::vector<BatchRow> rows = batch_rows(rng, 2500, 2 * c.spread);
      // Texts whose bytes read as the same words and differ only in length
      // (trailing NULs), and ones that differ only past the sixteenth byte.
      const CellValue alike[] = {
          CellValue::text(""), CellValue::text(std::string(1, '\0')), CellValue::text(std::string(2, '\0')),
          CellValue::text("a"), CellValue::text(std::string("a\0", 2)), CellValue::text(std::string("a\0\0\0\0\0\0\0\0", 9)),
          CellValue::text(std::string(16, 'z')), CellValue::text(std::string(16, 'z') + "1"),
          CellValue::text(std::string(16, 'z') + "2"), CellValue::integer(0), CellValue::not_available(),
      };
      for (BatchRow& r : rows)
        if (rng() % 4 == 0) r.k[rng() % 3] = alike[rng() % std::size(alike)];
      Tree<BatchRow> one = batch_tree(c.levels, c.null_getter);
      add_mixed_column(one, false);
      for (const BatchRow& r : prefix) one.insert_row(r);
      if (c.shuffle_before) {
        (void)one.push_row(0, prefix.front());
        (void)one.append_group(0, one.group_value(one.children(0).front()));
        for (int m = 0; m < 10; ++m) one.move_node(1 + rng() % (one.node_count() - 1), rng() % one.node_count(), rng() % 3);
      }
      Tree<BatchRow> keyed = one;
      keyed.value_columns.pop_back();
      add_key_getters(keyed, c.keyed);
      add_mixed_column(keyed, true);
      for (const BatchRow& r : rows) one.insert_row(r);
      const std::size_t step = (rows.size() + c.batches - 1) / c.batches;
      for (std::size_t from = 0; from < rows.size(); from += step) {
        const std::size_t to = std::min(rows.size(), from + step);
        if (from == 0) {
          keyed.insert_rows(std::vector<BatchRow>(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(to)));
        } else {
          keyed.insert_rows(std::span<const BatchRow>(rows.data() + from, to - from));
        }
      }
      expect_same_batch_tree(one, keyed, where);
      if (HasFatalFailure()) return;
      EXPECT_EQ(plain_path_index(one), keyed.path_index()) << where;
      expect_same_batch_lookups(one, keyed, where);
    }
  }
}

// Rows handed in by value to an empty tree are kept where they are; rows
// added after them, and a filter's compaction (in place, or into a new
// store after moves put slots out of order), read the same rows as a tree
// filled one row at a time.
TEST(KeyGetter, RowsHandedInByValueStayReadableThroughLaterChanges) {
  for (const bool moves : {false, true}) {
    for (std::uint64_t seed : {7u, 8u}) {
      const std::string where = std::string(moves ? "after moves" : "in place") + " seed " + std::to_string(seed);
      std::mt19937_64 rng(seed);
      const std::vector<BatchRow> first = batch_rows(rng, 600, 4);
      const std::vector<BatchRow> more = batch_rows(rng, 300, 6);
      Tree<BatchRow> one = batch_tree(2, false);
      Tree<BatchRow> got = batch_tree(2, false);
      add_key_getters(got, 0b11);
      for (const BatchRow& r : first) one.insert_row(r);
      got.insert_rows(std::vector<BatchRow>(first));
      for (std::size_t i = 0; i < 40; ++i) {
        one.insert_row(more[i]);
        got.insert_row(more[i]);
      }
      for (std::size_t i = 40; i < more.size(); ++i) one.insert_row(more[i]);
      got.insert_rows(std::vector<BatchRow>(more.begin() + 40, more.end()));
      expect_same_batch_tree(one, got, where);
      if (HasFatalFailure()) return;
      if (moves) {
        for (int m = 0; m < 10; ++m) {
          const NodeId node = 1 + rng() % (one.node_count() - 1);
          const NodeId parent = rng() % one.node_count();
          const std::uint64_t at = rng() % 3;
          ASSERT_EQ(one.move_node(node, parent, at), got.move_node(node, parent, at)) << where;
        }
      }
      std::vector<std::uint8_t> mask(one.node_count());
      for (auto& keep : mask) keep = rng() % 3 != 0;
      one.retain(mask);
      got.retain(mask);
      expect_same_batch_tree(one, got, where);
      if (HasFatalFailure()) return;
      expect_same_batch_lookups(one, got, where);
    }
  }
}

}  // namespace
}  // namespace table
