/*
 * Checks how changes::decorate writes a diff into a view that has been built but not yet
 * published. Each test builds a view, makes a ReplyDiff by hand with rows keyed by path,
 * decorates, and reads the result back through group_paths. A grouped tree gains change columns, a
 * pivot gains one change field in each key's block, and a tree without row groupings has its added
 * rows marked instead. Decoration edits the view in place, so it has to come before publish().
 */
#include "dataview-pane/changes.hpp"

#include <gtest/gtest.h>

#include "base/panic.hpp"
#include "fixture.hpp"

namespace dataview_pane {
namespace {

using namespace testing;
using dataview::CellChange;
using dataview::CellKey;
using dataview::ChangeKind;
using dataview::RowChange;

// No chart, path index or filter: decorate gets a plain view that nothing else shares yet.
BuiltView tree_view(const DataViewSpec& spec, dataview::TreeRows rows) {
  return build::run_view(std::move(rows), spec, 1, false, false, {});
}

ReplyDiff diff_of(std::vector<std::pair<dataview::RowPath, RowChange>> rows) {
  // Rows go in by path; if a path came twice, emplace would keep the first.
  ReplyDiff d;
  for (auto& [p, c] : rows) d.rows.emplace(p, std::move(c));
  return d;
}

// The cell moves from 1.0 by the delta, so changed("qty", 4) ends at 5.0. The pivot part stays
// empty for a tree and names the key for a pivot.
RowChange changed(std::string field, double delta, std::optional<std::string> pivot = std::nullopt) {
  RowChange c;
  c.cells[CellKey{std::move(field), std::move(pivot)}] = CellChange{delta, 1.0, 1.0 + delta};
  return c;
}

const table::ColumnDef& last_column(const table::ReplyTree& t) { return t.value_columns.back(); }

TEST(ChangesDecorate, GroupedTreeGetsDeltaColumnsOnGroupRowsOnly) {
  auto spec = tree_spec();
  BuiltView v = tree_view(spec, tree_rows());
  // Still valid after the rebuild below: the added leaf is a row and brings no value column.
  const std::size_t before = v.tree->value_columns.size();
  auto diff = diff_of({{{"EU"}, changed("qty", 4)},
                             {{"EU", "Paris"}, changed("qty", 4)},
                             {{"EU", "Paris", "trade-1"}, changed("qty", 4)}});
  // A leaf row below the last grouping: never a Δ value.
  auto rows = tree_rows();
  // Puts a trade row under EU, Paris, which makes Paris a group row. The diff has an entry for the
  // trade as well, so an empty cell there comes from its being a leaf and not from a missing
  // change.
  rows.rows[0].children[0].children.push_back(add(rows, node("trade-1", {{"qty", 10.0}})));
  spec.include_leaves = true;
  v = tree_view(spec, rows);
  changes::decorate(v, spec, diff);
  // Qty and Price are numeric, each gets its Δ column.
  ASSERT_EQ(v.tree->value_columns.size(), before + 2);
  EXPECT_EQ(v.tree->value_columns[before].title, "Qty \xc2\xb7 \xce\x94 prev");
  EXPECT_EQ(last_column(*v.tree).title, "Price \xc2\xb7 \xce\x94 prev");
  EXPECT_EQ(last_column(*v.tree).painter, table::kChangePainter);
  EXPECT_EQ(last_column(*v.tree).width, 110.0f);
  // The column at index before is the one added for Qty. EU and Paris show 4; the trade row, and
  // rows the diff does not name, stay empty.
  for (const auto& [node, path] : changes::group_paths(*v.tree)) {
    const auto cell = v.tree->cell_value(node, before);
    if (path == dataview::RowPath{"EU"} || path == dataview::RowPath{"EU", "Paris"}) {  // Paris has a leaf now
      EXPECT_EQ(cell.number(), 4.0);
    } else {
      EXPECT_FALSE(cell.is_numeric()) << path.back();  // no change, or no delta: empty
    }
  }
}

TEST(ChangesDecorate, FieldsQualifyByCellsReturnTypeOrNumericChanges) {
  auto spec = tree_spec();
  spec.columns = {field("note", "Note"), field("qty", "Qty", "SUM")};
  spec.columns[1].hidden = true;
  auto rows = tree_rows();
  // Gives the top-level rows a text value, so note has cells but none of them is a number.
  for (auto& r : rows.rows) rows.store.set(r.cells, "note", dataview::FieldRef(std::string_view("txt")));
  struct Case {
    const char* what;
    std::optional<dataview::ValueType> type;
    bool numeric_change;
    bool want_column;
  };
  const Case cases[] = {
      {"text only", std::nullopt, false, false},
      {"numeric return type", dataview::ValueType::from_wire("LONG"), false, true},
      {"numeric change", dataview::ValueType::from_wire("STRING"), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = spec;
    s.columns[0].return_type = c.type;
    BuiltView v = tree_view(s, rows);
    const std::size_t before = v.tree->value_columns.size();
    RowChange rc;
    // Neither change has a delta. In the numeric case one side is 1.0 and the other a string, and
    // a single numeric side is enough to earn the column, even against the STRING return type.
    rc.cells[CellKey{"note", std::nullopt}] =
        c.numeric_change ? CellChange{std::nullopt, 1.0, std::string("x")} : CellChange{std::nullopt, std::string("a"), std::string("b")};
    changes::decorate(v, s, diff_of({{{"EU"}, rc}}));
    // The hidden Qty never gets one.
    EXPECT_EQ(v.tree->value_columns.size(), before + (c.want_column ? 1 : 0));
  }
}

// Three fields share a label, so their change columns would clash. The first takes the plain
// title, the second skips [2] because the tree column already holds it and gets [3], and the third
// gets [4].
TEST(ChangesDecorate, TakenLabelsGetCounters) {
  auto spec = tree_spec();
  spec.columns = {field("a", "Same"), field("b", "Same"), field("c", "Same")};
  for (auto& f : spec.columns) f.return_type = dataview::ValueType::from_wire("DOUBLE");
  spec.row_groupings = {field("region", "Same \xc2\xb7 \xce\x94 prev [2]")};  // the tree column's label is taken too
  BuiltView v = tree_view(spec, tree_rows());
  // With an empty diff the columns come from the DOUBLE return type alone.
  changes::decorate(v, spec, ReplyDiff{});
  const auto& cols = v.tree->value_columns;
  // Stops the test before the subtractions below could wrap past zero.
  ASSERT_GE(cols.size(), 3u);
  EXPECT_EQ(cols[cols.size() - 3].title, "Same \xc2\xb7 \xce\x94 prev");
  EXPECT_EQ(cols[cols.size() - 2].title, "Same \xc2\xb7 \xce\x94 prev [3]");
  EXPECT_EQ(cols[cols.size() - 1].title, "Same \xc2\xb7 \xce\x94 prev [4]");
}

TEST(ChangesDecorate, WithoutRowGroupingsFlagsAddedRows) {
  auto spec = tree_spec();
  spec.row_groupings.clear();
  const dataview::TreeRows rows =
      dataview::TreeRows::from({node("a", {{"qty", 1.0}}), node("b", {{"qty", 2.0}}), node("c", {{"qty", 3.0}})});
  BuiltView v = tree_view(spec, rows);
  const std::size_t columns = v.tree->value_columns.size();
  RowChange added;
  added.kind = ChangeKind::Added;
  RowChange removed;
  removed.kind = ChangeKind::Removed;
  // One row added, one removed and one not in the diff: only the added one may end up marked, and
  // no column is gained.
  changes::decorate(v, spec, diff_of({{{"a"}, added}, {{"b"}, removed}}));
  EXPECT_EQ(v.tree->value_columns.size(), columns);
  std::map<std::string, bool> flags;
  // Keyed by the last part of the path, which is unique among these three rows.
  for (auto [node, path] : changes::group_paths(*v.tree)) flags[path.back()] = v.tree->marked(node);
  EXPECT_TRUE(flags["a"]);
  EXPECT_FALSE(flags["b"]);
  EXPECT_FALSE(flags["c"]);
}

TEST(ChangesDecorate, PivotWidensEveryKeyBlockWithOneDeltaColumn) {
  auto spec = pivot_spec();
  BuiltView v = build::run_view(pivot_rows(), spec, 1, false, false, {});
  // Bound before decorate and read after it, which works because the pivot is widened in place.
  table::ReplyPivot& p = *v.pivot;
  // Also the index of the change field afterwards, since it is appended behind the existing ones.
  const std::size_t m = p.value_fields.size();
  std::map<std::string, std::vector<double>> before;
  // Records the first field's value per row and key. Widening the blocks shifts the cells, and
  // these values show that each still belongs to its own key.
  for (auto [node, path] : changes::group_paths(p.tree))
    for (std::size_t k = 0; k < p.pivot_keys.size(); ++k) before[path.back()].push_back(p.cell(node, k, 0).number());
  changes::decorate(v, spec, diff_of({{{"EU"}, changed("qty", 7, "B")}}));
  ASSERT_EQ(p.value_fields.size(), m + 1);
  EXPECT_EQ(p.value_fields.back().title, "Qty \xc2\xb7 \xce\x94 prev");
  for (auto [node, path] : changes::group_paths(p.tree)) {
    for (std::size_t k = 0; k < p.pivot_keys.size(); ++k) {
      EXPECT_EQ(p.cell(node, k, 0).number(), before[path.back()][k]) << path.back() << k;  // moved cells keep their place
      const auto delta = p.cell(node, k, m);
      // The change was given for key B on row EU, so the 7 may appear in that one block; the same
      // row under the other keys stays empty.
      if (path.back() == "EU" && p.pivot_keys[k] == std::vector<std::string>{"B"}) {
        EXPECT_EQ(delta.number(), 7.0);
      } else {
        EXPECT_FALSE(delta.is_numeric());
      }
    }
  }
}

// A published view may be shared with readers, so decorating one has to stop with a panic rather
// than change it under them.
TEST(ChangesDecorate, APublishedViewIsAFault) {
  auto spec = tree_spec();
  BuiltView v = tree_view(spec, tree_rows());
  v.publish();
  try {
    changes::decorate(v, spec, ReplyDiff{});
    // Reached only if decorate returned normally. FAIL records the failure and leaves the test, so
    // the handler below sees nothing but decorate's panic.
    FAIL() << "decorated a published view";
  } catch (const base::Panic& p) {
    // The message is compared as well, so a panic raised for some other reason does not pass.
    EXPECT_EQ(p.message(), "changes decorate the sole build before publication");
  }
}

}  // namespace
}  // namespace dataview_pane
