// The pivot's batch insert against one insert_row after another, and the
// row -> key map it fills, on generated rows (fixed seeds): a wrong node id,
// key index or key order shows as a differing node, key or cell.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "table/filter_apply.hpp"
#include "table/header.hpp"
#include "table/pivot.hpp"

namespace table {
namespace {

// One source row: a and b feed the two group levels, by the pivot columns, x the sums, and y both
// the count and the maximum.
struct PRow {
  std::string a, b;
  CellValue by;  // the pivot field: texts, integers, floats, Empty
  double x = 0;
  std::int64_t y = 0;
};

// Rows depend only on the state of rng, so a second call with the same generator carries on its
// sequence and yields different rows. spread is the number of distinct b texts and must not be 0;
// 12 gives "B0" to "B11".
std::vector<PRow> pivot_rows(std::mt19937_64& rng, std::size_t n, std::size_t spread) {
  std::vector<PRow> rows;
  for (std::size_t i = 0; i < n; ++i) {
    PRow r;
    r.a = "A" + std::to_string(rng() % 4);
    r.b = "B" + std::to_string(rng() % spread);
    switch (rng() % 5) {
      case 0: r.by = CellValue::text("k" + std::to_string(rng() % 6)); break;
      case 1: r.by = CellValue::integer(static_cast<std::int64_t>(rng() % 3)); break;
      case 2: r.by = CellValue::floating(static_cast<double>(rng() % 3)); break;  // "1.00", not "1"
      case 3: r.by = {}; break;
      // "k1" also comes out of case 0, so about 7 rows in 30 carry it and one key is shared by
      // many rows.
      default: r.by = CellValue::text("k1");
    }
    // Sevenths mostly have no exact binary form, so a sum depends on the order of its additions;
    // the bitwise compare below then shows rows added in another order.
    r.x = static_cast<double>(rng() % 100000) / 7.0;
    r.y = static_cast<std::int64_t>(rng() % 100);
    rows.push_back(std::move(r));
  }
  return rows;
}

TreeColumn<PRow> pcol(Aggregate agg, std::function<CellValue(const PRow&)> f) {
  TreeColumn<PRow> c;
  c.title = "c";
  c.aggregate = static_cast<std::uint8_t>(agg);
  c.value_of = std::move(f);
  return c;
}

PivotTree<PRow> pivot_of_rows(bool key_getters, bool sorted) {
  PivotTree<PRow> p;
  p.tree.level_columns = {pcol(Aggregate::None, [](const PRow& r) { return CellValue::text(r.a); }),
                          pcol(Aggregate::None, [](const PRow& r) { return CellValue::text(r.b); })};
  // The key getters name the same texts as value_of, so the groups must come out alike with or
  // without them.
  if (key_getters) {
    p.tree.level_columns[0].key_of = [](const PRow& r) { return GroupKey::View::of_text(r.a); };
    p.tree.level_columns[1].key_of = [](const PRow& r) { return GroupKey::View::of_text(r.b); };
  }
  p.tree.sorted_groups = sorted;
  p.tree.value_columns = {pcol(Aggregate::Sum, [](const PRow& r) { return CellValue::floating(r.x); })};
  p.pivot_fields = {pcol(Aggregate::None, [](const PRow& r) { return r.by; })};
  // The order here is the field index f that cell() takes: 0 the sum of x, 1 the count, 2 the
  // maximum of y.
  p.value_fields = {pcol(Aggregate::Sum, [](const PRow& r) { return CellValue::floating(r.x); }),
                    pcol(Aggregate::Count, [](const PRow& r) { return CellValue::integer(r.y); }),
                    pcol(Aggregate::Max, [](const PRow& r) { return CellValue::integer(r.y); })};
  return p;
}

// Floats are compared by their bits: 0.0 and -0.0 differ, and a NaN equals one with the same bits.
// The kinds are compared first, so b holds a float wherever a does.
bool same_pivot_cell(const CellValue& a, const CellValue& b) {
  if (a.kind() != b.kind()) return false;
  if (a.as_float()) return std::bit_cast<std::uint64_t>(*a.as_float()) == std::bit_cast<std::uint64_t>(*b.as_float());
  return a == b;
}

// Sizes and keys are asserted first because the loops use the ids and key indexes of one to read
// batch as well.
void expect_same_pivot(const PivotTree<PRow>& one, const PivotTree<PRow>& batch, const std::string& where) {
  ASSERT_EQ(one.tree.node_count(), batch.tree.node_count()) << where;
  // The order counts too: a row's entry in pivot_of is an index into this list.
  ASSERT_EQ(one.pivot_keys, batch.pivot_keys) << where;
  EXPECT_EQ(one.pivot_of.size(), batch.pivot_of.size()) << where;
  for (NodeId id = 0; id < one.tree.node_count(); ++id) {
    ASSERT_EQ(one.tree.is_group(id), batch.tree.is_group(id)) << where << " node " << id;
    ASSERT_EQ(one.tree.parent(id), batch.tree.parent(id)) << where << " node " << id;
    ASSERT_EQ(one.tree.children(id), batch.tree.children(id)) << where << " node " << id;
    ASSERT_EQ(one.pivot_of.key_of(id), batch.pivot_of.key_of(id)) << where << " node " << id;
    if (!one.tree.is_group(id)) {
      EXPECT_EQ(one.tree.row(id).b, batch.tree.row(id).b) << where << " node " << id;
      continue;
    }
    // Only groups have their cells compared; a row is identified by its b text above.
    for (std::size_t k = 0; k < one.pivot_keys.size(); ++k)
      for (std::size_t f = 0; f < one.value_fields.size(); ++f)
        ASSERT_TRUE(same_pivot_cell(one.cell(id, k, f), batch.cell(id, k, f)))
            << where << " group " << id << " key " << k << " field " << f << ": " << one.cell(id, k, f).to_text()
            << " vs " << batch.cell(id, k, f).to_text();
  }
}

TEST(PivotBatch, SameAsOneRowAtATime) {
  struct Case {
    const char* name;
    std::size_t before;  // rows inserted one at a time first
    bool key_getters;
    bool sorted;
    bool preset_key;  // a pivot key filled in directly beforehand
    // Number of insert_rows calls the 3000 rows are split into.
    std::size_t batches;
  };
  const Case cases[] = {
      {"plain", 0, false, false, false, 1},
      {"key getters", 0, true, false, false, 1},
      {"after rows", 200, true, false, false, 1},
      {"sorted groups", 50, false, true, false, 1},
      {"preset key", 0, true, false, true, 1},
      {"three batches", 0, true, false, false, 3},
  };
  for (const Case& c : cases) {
    for (std::uint64_t seed : {1u, 2u}) {
      const std::string where = std::string(c.name) + " seed " + std::to_string(seed);
      std::mt19937_64 rng(seed);
      const std::vector<PRow> prefix = pivot_rows(rng, c.before, 5);
      const std::vector<PRow> rows = pivot_rows(rng, 3000, 12);
      PivotTree<PRow> one = pivot_of_rows(c.key_getters, c.sorted);
      // The key is in place before the copy below, so both pivots start with "k3" at index 0 and
      // no row mapped to it.
      if (c.preset_key) one.pivot_keys.push_back({"k3"});
      for (const PRow& r : prefix) one.insert_row(r);
      // Copied after the prefix went in, so both start from the same node ids and keys and only
      // the way the remaining rows are inserted differs.
      PivotTree<PRow> batch = one;
      for (const PRow& r : rows) one.insert_row(r);
      // Rounded up so that no extra short batch is left over: 3000 rows in 3 batches give (3000 +
      // 2) / 3 = 1000.
      const std::size_t step = (rows.size() + c.batches - 1) / c.batches;
      for (std::size_t from = 0; from < rows.size(); from += step) {
        const auto first = rows.begin() + static_cast<std::ptrdiff_t>(from);
        batch.insert_rows(std::vector<PRow>(first, first + static_cast<std::ptrdiff_t>(std::min(step, rows.size() - from))));
      }
      // Cells are compared only after both have been refreshed, since the inserts alone are not
      // expected to bring the aggregates up to date.
      one.refresh_aggregates();
      batch.refresh_aggregates();
      expect_same_pivot(one, batch, where);
      // An ASSERT inside the helper leaves only the helper, so the test has to stop here itself.
      if (HasFatalFailure()) return;
    }
  }
}

TEST(PivotBatch, EmptyBatchAddsNothing) {
  PivotTree<PRow> p = pivot_of_rows(true, false);
  std::mt19937_64 rng(5);
  for (const PRow& r : pivot_rows(rng, 10, 3)) p.insert_row(r);
  const std::size_t nodes = p.tree.node_count(), keys = p.pivot_keys.size(), entries = p.pivot_of.size();
  p.insert_rows({});
  EXPECT_EQ(p.tree.node_count(), nodes);
  EXPECT_EQ(p.pivot_keys.size(), keys);
  EXPECT_EQ(p.pivot_of.size(), entries);
}

TEST(PivotKeyMap, KeepsTheFirstKeyAndTellsAbsentNodes) {
  PivotKeyMap m;
  EXPECT_TRUE(m.empty());
  EXPECT_TRUE(m.emplace(5, 2));
  EXPECT_FALSE(m.emplace(5, 7));  // an entered node keeps its key
  EXPECT_TRUE(m.emplace(1, 0));   // below the highest entered
  EXPECT_EQ(m.size(), 2u);
  EXPECT_EQ(m.at(5), 2u);
  EXPECT_EQ(m.at(1), 0u);
  EXPECT_FALSE(m.contains(3));  // a gap below the highest entry
  EXPECT_FALSE(m.contains(6));  // beyond it
  // at() throws for an absent node, in a gap as well as past the end, while key_of() answers with
  // kAbsent.
  EXPECT_THROW((void)m.at(3), std::out_of_range);
  EXPECT_THROW((void)m.at(100), std::out_of_range);
  EXPECT_EQ(m.key_of(100), PivotKeyMap::kAbsent);
}

TEST(PivotKeyMap, FilteringCarriesKeysToTheNewIds) {
  std::mt19937_64 rng(9);
  PivotTree<PRow> p = pivot_of_rows(true, false);
  // A spread of 6 gives "B0" to "B5", so no longer text such as "B10" also begins with "B1".
  p.insert_rows(pivot_rows(rng, 500, 6));
  p.refresh_aggregates();
  // Each surviving row keeps the key of its own pivot text.
  FilterSet f;
  f.text = "B1|B3";
  filter::apply_pivot(p, filter::compile(f, p.header_tree()));
  std::size_t rows = 0;
  for (NodeId id = 0; id < p.tree.node_count(); ++id) {
    if (p.tree.is_group(id)) {
      EXPECT_FALSE(p.pivot_of.contains(id)) << id;
      continue;
    }
    ++rows;
    const PRow& r = p.tree.row(id);
    EXPECT_TRUE(r.b == "B1" || r.b == "B3") << r.b;
    ASSERT_TRUE(p.pivot_of.contains(id)) << id;
    // The lookup goes from id to index to key and is held against the row's own text, so an entry
    // left under an old id would show up as another row's key.
    EXPECT_EQ(p.pivot_keys[p.pivot_of.at(id)], PivotKey{r.by.to_text()}) << id;
  }
  // With every surviving row found above, equal counts mean that no entry of a removed row is
  // left.
  EXPECT_EQ(p.pivot_of.size(), rows);
  // Without a surviving row the checks in the loop would pass without testing anything.
  EXPECT_GT(rows, 0u);
}

}  // namespace
}  // namespace table
