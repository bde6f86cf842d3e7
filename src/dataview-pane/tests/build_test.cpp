/*
 * Runs the view build directly on small fixtures and checks the finished BuiltView: rows and
 * totals, filter outcome, charts, path index, diff and sort key. run_view takes loose arguments,
 * resolve_and_build adds tracked paths, and run takes a whole BuildRequest with previous data as
 * well. Optional parts of the result stay empty unless the call asked for them and had the input
 * they need, so tests check what is absent as well as what is present.
 */
#include "dataview-pane/build.hpp"

#include <gtest/gtest.h>

#include "dataview-pane/changes.hpp"
#include "fixture.hpp"
#include "perf/perf.hpp"

namespace dataview_pane {
namespace {

using namespace testing;

// Node 0 is the root, so these are the top-level rows in tree order, the totals row included.
std::vector<std::string> top_labels(const table::TreeBase& t) {
  std::vector<std::string> out;
  for (auto c : t.children(0)) out.push_back(t.node_label(c));
  return out;
}

TEST(ViewBuild, TreeWithEmptyFilterBuildsRowsAndTotalsInOnePass) {
  // The two flags after the serial ask for the chart and for the path index, in that order.
  const auto v = build::run_view(tree_rows(), tree_spec(), 7, false, true, PaneFilter{});
  EXPECT_EQ(v.kind, BuildKind::Tree);
  ASSERT_TRUE(v.tree);
  EXPECT_EQ(top_labels(*v.tree), (std::vector<std::string>{"EU", "US", "Total"}));
  EXPECT_EQ(v.filter_outcome, table::FilterOutcome{});
  EXPECT_EQ(v.leaf_count, 4u);  // Paris, Rome, NY and the totals row
  EXPECT_FALSE(v.empty);
  EXPECT_EQ(v.serial, 7u);
  EXPECT_FALSE(v.chart);  // no chart wanted, but settings always
  EXPECT_EQ(v.chart_settings, ChartSettings::for_build(tree_spec(), false));
  EXPECT_TRUE(v.tree->path_index_built());
  EXPECT_TRUE(v.tree->sibling_cache_built());
  EXPECT_FALSE(v.diff);
  EXPECT_FALSE(v.decorated);
}

TEST(ViewBuild, FilterCutsRowsAndRollsTheTotalsUpFromWhatIsLeft) {
  PaneFilter f;
  f.text = "paris";
  const auto v = build::run_view(tree_rows(), tree_spec(), 1, false, false, f);
  ASSERT_TRUE(v.tree);
  EXPECT_EQ(top_labels(*v.tree), (std::vector<std::string>{"EU", "Total"}));
  EXPECT_GT(v.filter_outcome.dropped, 0u);
  // The totals row is the root's last child, after the data rows.
  const auto total = v.tree->children(0).back();
  EXPECT_EQ(v.tree->aggregates(total).at(0).number(), 10.0);  // Paris only
  EXPECT_FALSE(v.tree->path_index_built());                    // paths not wanted

  PaneFilter none;
  // Column filters are keyed by the column's label, not the field id. Nothing matches this text,
  // so the totals row goes too and the view counts as empty.
  none.column_texts["Qty"] = "zzz-nothing";
  const auto empty = build::run_view(tree_rows(), tree_spec(), 1, false, false, none);
  EXPECT_TRUE(empty.empty);
  EXPECT_EQ(empty.leaf_count, 0u);
  EXPECT_TRUE(empty.row_tree()->children(0).empty());  // no totals row
}

TEST(ViewBuild, StagesAreTimedOnlyWhenTheyRun) {
  perf::set_enabled(true);
  // Throws away spans recorded earlier in the process, which would otherwise pass for stages of
  // this build.
  perf::take_spans();
  PaneFilter f;
  f.text = "rome";
  // Asks for everything but two things: previous data, chart, paths and a filter are given, while
  // the tracked paths are null and decorate is false. That is why the diff stage runs and the
  // resolve stage does not.
  BuildRequest r{tree_spec(), shared(tree_rows()), shared(tree_rows(11)), 3, true, true, f, nullptr, false, "t"};
  const auto v = build::run(r);
  std::vector<std::string> names;
  for (const auto& sp : perf::take_spans()) names.emplace_back(sp.name);
  // The switch is global, so it is turned off again for the tests that follow.
  perf::set_enabled(false);
  for (const char* want : {"build.tree", "build.filter", "build.shape", "build.paths", "build.rank", "build.chart",
                           "build.diff"})
    EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
  EXPECT_EQ(std::find(names.begin(), names.end(), "build.resolve"), names.end());
  EXPECT_TRUE(v.chart);
  EXPECT_TRUE(v.diff);
  EXPECT_FALSE(v.decorated);
}

TEST(ViewBuild, PivotBuildsChartsAndNeverResolves) {
  // One path to find again, and the number 9 that the result hands back as its companion. The
  // build gets a raw pointer, so this handle has to live through both calls.
  auto tracked = std::make_shared<TrackedPaths>(TrackedPaths{{"EU"}, 9});
  const auto v = build::resolve_and_build(pivot_rows(), pivot_spec(), 2, true, true, PaneFilter{}, tracked.get());
  EXPECT_EQ(v.kind, BuildKind::Pivot);
  ASSERT_TRUE(v.pivot);
  // The tracked paths were passed, yet a pivot leaves them unresolved; the tree build below gets
  // the same ones and does resolve them.
  EXPECT_FALSE(v.resolved);
  ASSERT_TRUE(v.chart);
  EXPECT_FALSE(v.chart->categories.empty());
  EXPECT_EQ(top_labels(v.pivot->tree), (std::vector<std::string>{"EU", "US", "Total"}));

  const auto t = build::resolve_and_build(tree_rows(), tree_spec(), 2, false, true, PaneFilter{}, tracked.get());
  ASSERT_TRUE(t.resolved);
  EXPECT_EQ(t.resolved->companion, 9u);
  // One entry per tracked path; the next check shows that EU was found.
  ASSERT_EQ(t.resolved->nodes.size(), 1u);
  EXPECT_TRUE(t.resolved->nodes[0]);
}

TEST(ViewBuild, DecorateWithoutPreviousDataOnlyRecordsTheFlag) {
  BuildRequest r{tree_spec(), shared(tree_rows()), nullptr, 1, false, false, {}, nullptr, true, "t"};
  const auto v = build::run(r);
  // The flag says that decoration was asked for, not that a change column exists; readers have to
  // look at the columns for that.
  EXPECT_TRUE(v.decorated);
  EXPECT_FALSE(v.diff);
  EXPECT_EQ(v.tree->value_columns.size(), 2u);  // Qty and Price only: no Δ column
}

TEST(ViewBuild, SortKeyTakesTheSmallestIndexAmongVisibleSortedColumns) {
  // A null order leaves the sort unset, which differs from the wire value "NONE"; both must count
  // as unsorted.
  auto sorted = [](std::string id, const char* order, std::optional<int> idx, bool hidden = false) {
    auto f = field(std::move(id));
    if (order) f.sort_order = dataview::SortOrder::from_wire(order);
    if (idx) f.sort_idx = *idx;
    f.hidden = hidden;
    return f;
  };
  // The key is the field's grid label: its name whenever it has one, the
  // empty name included, else its id.
  auto named = [](dataview::FieldSpec f, std::string name) {
    f.name = std::move(name);
    return f;
  };
  struct Case {
    std::vector<dataview::FieldSpec> columns;
    std::optional<ViewSortKey> want;
  };
  // In the first case b wins with index 1 over 3, and its order makes the key descending. In the
  // second neither has an index, so both count as 2147483647 and the earlier field a is kept. In
  // the third one column is unsorted by NONE, one is hidden and one has no order, so there is no
  // key.
  const Case cases[] = {
      {{sorted("a", "ASCENDING", 3), sorted("b", "DESCENDING", 1)}, ViewSortKey{"b", 1, true}},
      {{sorted("a", "ASCENDING", std::nullopt), sorted("b", "ASCENDING", std::nullopt)},
       ViewSortKey{"a", 2147483647, false}},
      {{sorted("a", "NONE", 0), sorted("b", "DESCENDING", 0, true), sorted("c", nullptr, 0)}, std::nullopt},
      // An equal index keeps the earlier field; a hidden one never counts.
      {{named(sorted("a", "ASCENDING", 3), "A"), named(sorted("b", "DESCENDING", std::nullopt), "B"),
        named(sorted("c", "ASCENDING", 3), "C"), named(sorted("d", "DESCENDING", 0, true), "D")},
       ViewSortKey{"A", 3, false}},
      {{named(sorted("px", "DESCENDING", std::nullopt), "")}, ViewSortKey{"", 2147483647, true}},
  };
  for (const Case& c : cases) {
    DataViewSpec s;
    s.columns = c.columns;
    EXPECT_EQ(view_sort_key(s), c.want);
  }
}

TEST(ViewBuild, CountLeavesTreatsTheBareRootAsEmpty) {
  table::ReplyTree t;
  // The root has no children here and would look like a leaf itself, so it is left out of the
  // count.
  EXPECT_EQ(build::count_leaves(t, 0), 0u);
  // No rows, but totals were given: the totals row is still built and counts as one leaf, so the
  // view is not empty. A filter that drops all rows ends differently, with no totals row.
  const auto v = build::run_view(dataview::TreeRows::from({}, dataview::CellMap{{"qty", 1.0}}), tree_spec(), 0, false,
                                 false, {});
  EXPECT_EQ(v.leaf_count, 1u);  // only the totals row
  EXPECT_FALSE(v.empty);
}

}  // namespace
}  // namespace dataview_pane
