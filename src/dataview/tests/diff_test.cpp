// Build comparison: decimals of a format, equality at the shown precision,
// which rows and cells are reported and with what delta, and the walk over
// snapshots (order, repeated paths, depth).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dataview/diff.hpp"
#include "dataview/spec.hpp"
#include "support.hpp"

namespace {

using namespace dataview;
using diff::Precisions;

using dataview_testing::kInf;
using dataview_testing::kNan;
using dataview_testing::node;

// The TreeRows result converts to Rows, so tree and pivot snapshots go to the same compare call. A
// test that later takes the rows back out has to ask for TreeRows.
Rows tree(std::vector<RowDraft> nodes) { return TreeRows::from(std::move(nodes)); }

// Takes the same drafts as tree(), but keeps the fourth argument of node(), the cells grouped by
// pivot key. A tree drops those, so tests on pivot cells must build their snapshots here.
Rows pivot(std::vector<RowDraft> nodes) { return PivotRows::from({}, std::move(nodes)); }

// Leaves default_decimals as Precisions constructs it, so a column named in neither map is
// compared at the default. The two maps are separate: a precision in one says nothing about the
// same column in the other.
Precisions with_columns(std::map<std::string, std::uint8_t, std::less<>> columns,
                        std::map<std::string, std::uint8_t, std::less<>> pivot_columns = {}) {
  Precisions p;
  p.columns = std::move(columns);
  p.pivot_columns = std::move(pivot_columns);
  return p;
}

// No pivot key means a plain cell of the row. That is not the same as an empty pivot key, which
// names a cell under the pivot value "".
CellKey key(std::string column, std::optional<std::string> pivot_key = std::nullopt) {
  return CellKey{std::move(column), std::move(pivot_key)};
}

// Frees a deep chain without recursing, as a decoder of deep data must.
void take_apart(std::vector<RowNode>& nodes) {
  // Emptying the caller's vector first puts each node still to be freed in one flat list, so the
  // nesting of the data never becomes nesting of destructor calls.
  std::vector<RowNode> pending = std::move(nodes);
  while (!pending.empty()) {
    // The node has to be moved out before pop_back, which destroys the slot it sat in.
    RowNode n = std::move(pending.back());
    pending.pop_back();
    for (auto& c : n.children) pending.push_back(std::move(c));
    // What is left in the vector are moved-from shells whose own children have already gone to the
    // pending list, so clearing them goes no deeper than one level.
    n.children.clear();
  }
}

// --- decimals ---------------------------------------------------------------

TEST(DiffDecimals, FormatCodes) {
  // The cases pin down the rule: DP and a number from 0 to 9 gives that number, PC gives it plus
  // two, so PC1 is 3 and PC9 is 11. One plus sign and leading zeros are accepted. Everything else
  // falls back to 2: lower case, spaces, a minus, two signs, a number of 10 or more, or one too
  // long for an integer.
  struct Case {
    std::optional<std::string> format;
    int want;
  } cases[] = {
      {std::nullopt, 2}, {"", 2},        {"DP", 2},      {"DP2", 2},       {"DP4", 4},   {"DP0", 0},
      {"DP9", 9},        {"DP10", 2},    {"DP+3", 3},    {"DP0003", 3},    {"DP-1", 2},  {"DP+", 2},
      {"DP 3", 2},       {"DP3 ", 2},    {"dp2", 2},     {"Dp2", 2},       {"XX5", 2},   {"PC0", 2},
      {"PC1", 3},        {"PC8", 10},    {"PC9", 11},    {"PC10", 2},      {"PC+1", 3},  {"Monthly", 2},
      {"DP99999999999999999999999", 2},  {"DP++1", 2},
  };
  // The placeholder in the message tells an unset format from an empty one, which would both print
  // as nothing.
  for (const auto& c : cases) EXPECT_EQ(diff::format_decimals(c.format), c.want) << c.format.value_or("<unset>");
}

TEST(DiffDecimals, PrecisionsFollowBothFieldListsAndTheLaterOfTwoEqualIds) {
  DataViewSpec spec;
  // The id px stands twice with different formats, DP5 and then DP1. The expected map holds 1 for
  // it, so the later entry overwrites the earlier; qty has no format and gets 2.
  spec.columns = {FieldSpec("px"), FieldSpec("qty"), FieldSpec("px")};
  spec.columns[0].format = "DP5";
  spec.columns[2].format = "DP1";
  spec.row_groupings = {FieldSpec("region")};
  spec.row_groupings[0].format = "DP7";  // not a compared field
  spec.pivot_columns = {FieldSpec("px")};
  // PC3 gives 3 + 2 = 5 decimals, and goes to the pivot map without touching the px entry of the
  // plain columns.
  spec.pivot_columns[0].format = "PC3";
  const Precisions p = diff::precisions(spec);
  EXPECT_EQ(p.default_decimals, 2);
  // Comparing the whole map also shows that region, a row grouping, has added no entry.
  EXPECT_EQ(p.columns, (decltype(p.columns){{"px", 1}, {"qty", 2}}));
  EXPECT_EQ(p.pivot_columns, (decltype(p.pivot_columns){{"px", 5}}));
}

// --- equality at the shown precision ----------------------------------------

// One row "r" with one cell "v" before and after, compared at `decimals`.
std::optional<CellChange> single_cell(const FieldValue& before, const FieldValue& after, std::uint8_t decimals) {
  // The same path and column on both sides, so the outcome depends on the two values and the
  // decimals alone.
  const ChangeSet set = diff::compare(tree({node("r", {{"v", before}})}), tree({node("r", {{"v", after}})}),
                                      with_columns({{"v", decimals}}));
  // A row whose cells all agree is left out of the set, so an empty set is how "no difference"
  // shows. Callers read nullopt that way.
  if (set.rows.empty()) return std::nullopt;
  EXPECT_EQ(set.rows.size(), 1u);
  const RowChange& row = set.rows.begin()->second;
  EXPECT_EQ(row.kind, ChangeKind::Changed);
  EXPECT_EQ(row.cells.size(), 1u);
  // Returned as a copy, because the set that owns the cell ends with this function.
  return row.cells.begin()->second;
}

TEST(DiffEquality, NumbersAgreeAtTheFieldsDecimals) {
  // Values are scaled by a power of ten, rounded with halves going up, then compared. At 4
  // decimals 1.234 and 1.2349 become 12340 and 12349 and differ. With 40 asked for, 15 are used:
  // 1e-15 and 2e-15 become 1 and 2, but 1e-16 and 2e-16 become 0.1 and 0.2 and both round to 0.
  // The 1.7e308 pair would scale to two infinities, which must not make it equal. NaN counts as
  // equal to NaN, or an unchanged NaN cell would be reported on each comparison.
  struct Case {
    double before, after;
    std::uint8_t decimals;
    bool differ;
  } cases[] = {
      {1.234, 1.2349, 2, false},  // both 123 after rounding
      {1.234, 1.2349, 4, true},
      {0.125, 0.13, 2, false},   // 12.5 rounds up to 13
      {0.124, 0.125, 2, true},
      {-0.125, -0.12, 2, false},  // -12.5 rounds up to -12, not away from zero
      {-0.125, -0.13, 2, true},
      {0.0, -0.0, 2, false},
      {4.4, 4.6, 0, true},
      {4.4, 3.6, 0, false},
      {1e-16, 2e-16, 40, false},  // at most 15 decimals
      {1e-15, 2e-15, 40, true},
      {1.7e308, 1.7000000000000002e308, 2, true},  // scaled past the largest double
      {kInf, kInf, 2, false},
      {-kInf, -kInf, 2, false},
      {kInf, -kInf, 2, true},
      {kInf, 1e308, 0, true},
      {kNan, kNan, 2, false},
      {kNan, 1.0, 2, true},
      {0.0, kNan, 2, true},
  };
  for (const auto& c : cases) {
    // The cast to int matters: a std::uint8_t is streamed as a character, not a number.
    EXPECT_EQ(single_cell(c.before, c.after, c.decimals).has_value(), c.differ)
        << c.before << " -> " << c.after << " at " << int(c.decimals);
  }
}

TEST(DiffEquality, DeltasOfChangedCells) {
  const auto dp4 = single_cell(1.234, 1.2349, 4);
  ASSERT_TRUE(dp4 && dp4->delta);
  // The delta is after minus before. It is checked with a tolerance because neither input nor
  // their difference is exact in binary.
  EXPECT_NEAR(*dp4->delta, 0.0009, 1e-12);
  EXPECT_EQ(dp4->before, FieldValue(1.234));
  EXPECT_EQ(dp4->after, FieldValue(1.2349));

  // No delta where the difference is not a finite number or not numeric.
  struct Case {
    // The third pair is finite on both sides, but its difference of 3.4e308 is beyond the largest
    // double. The text "1" and the number 1.0 are different values: no conversion is tried, so the
    // cell is reported, without a delta.
    FieldValue before, after;
  } no_delta[] = {
      {kInf, 1.0}, {1.0, -kInf}, {-1.7e308, 1.7e308},
      {std::string("1"), 1.0}, {1.0, std::string("1")}, {std::string("a"), std::string("b")},
  };
  for (const auto& c : no_delta) {
    const auto cell = single_cell(c.before, c.after, 2);
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->delta);
    EXPECT_EQ(cell->before, c.before);
    EXPECT_EQ(cell->after, c.after);
  }
  // NaN stands outside the table because a double NaN does not equal itself, which does not suit
  // the loop's check of the before value.
  const auto nan = single_cell(kNan, 1.0, 2);
  ASSERT_TRUE(nan);
  EXPECT_FALSE(nan->delta);
  EXPECT_FALSE(single_cell(std::string("same"), std::string("same"), 2));
  // Text is compared exactly, so a trailing space is a difference; the decimals play no part.
  EXPECT_TRUE(single_cell(std::string("a"), std::string("a "), 2));
}

TEST(DiffEquality, PivotCellsComparedAtThePivotColumnsDecimals) {
  auto snapshot = [](double v) {
    return pivot({node("r", {{"px", v}, {"other", v}}, {}, {{"2024", {{"px", v}, {"other", v}}}})});
  };
  // From 1.2 to 1.4, px is 1 and 1 at 0 decimals but 12 and 14 at 1 decimal. The other column
  // gives 120 and 140 at the default 2, both as a plain cell and under 2024.
  const ChangeSet set = diff::compare(snapshot(1.2), snapshot(1.4), with_columns({{"px", 0}}, {{"px", 1}}));
  ASSERT_EQ(set.rows.size(), 1u);
  std::vector<CellKey> keys;
  for (const auto& [k, cell] : set.rows.begin()->second.cells) keys.push_back(k);
  // px at 0 decimals is equal as a plain cell; px at 1 decimal differs under
  // its pivot key; "other" is in neither map and compares at the default.
  EXPECT_EQ(keys, (std::vector<CellKey>{key("other"), key("other", "2024"), key("px", "2024")}));
}

// --- rows and cells ---------------------------------------------------------

// The keyed order of cells: no pivot key before any key (the empty key
// included), keys bytewise, then the column bytewise.
TEST(DiffOrder, CellKeysByPivotKeyThenColumn) {
  // Most pairs appear in both directions, and equal keys are less in neither, as std::map requires
  // of its ordering. B sorts before a because its byte is smaller. The byte 0xC3 must sort after
  // z, which holds just when bytes are compared as unsigned.
  const struct {
    CellKey a, b;
    bool less;
  } cases[] = {
      {key("z"), key("a", "k"), true},       {key("a", "k"), key("z"), false},
      {key("z"), key("a", ""), true},        {key("a", ""), key("z"), false},
      {key("z", "k"), key("a", "l"), true},  {key("a", "l"), key("z", "k"), false},
      {key("a", "k"), key("b", "k"), true},  {key("b", "k"), key("a", "k"), false},
      {key("B"), key("a"), true},            {key("a", "\xc3\xa9"), key("a", "z"), false},
      {key("b", "k"), key("b", "k"), false}, {key("b"), key("b"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a < c.b, c.less) << c.a.column << " / " << c.a.pivot.value_or("<none>") << " vs " << c.b.column
                                 << " / " << c.b.pivot.value_or("<none>");
  }
}

// Rows pair up by path segment by segment, each segment bytewise, a path
// before the longer paths it begins: a walk in any other order would report
// a row on both sides as removed and added.
TEST(DiffOrder, RowsPairByPathSegmentBySegment) {
  // This side is written in path order, the other one is shuffled, so pairing cannot lean on the
  // order in which nodes arrive.
  const Rows before = tree({
      node("a", {{"v", 1.0}}, {node("", {{"v", 1.0}}), node("ab", {{"v", 1.0}})}),
      node("ab", {{"v", 1.0}}),
      node("b", {{"v", 1.0}}),
  });
  const Rows after = tree({
      node("b", {{"v", 2.0}}),
      node("a", {{"v", 1.0}}, {node("ab", {{"v", 2.0}}), node("b", {{"v", 3.0}}), node("", {{"v", 2.0}})}),
      node("B", {{"v", 1.0}}),
  });
  // The row a itself is missing from the result, since its own cell stays 1.0; changes in children
  // do not mark the parent. The paths a, b and ab also show that segments are kept apart: joined
  // together they would be one text, yet one is added and the other removed.
  const ChangeSet set = diff::compare(before, after, Precisions{});
  const struct {
    RowPath path;
    ChangeKind kind;
  } want[] = {
      {{"B"}, ChangeKind::Added},         {{"a", ""}, ChangeKind::Changed}, {{"a", "ab"}, ChangeKind::Changed},
      {{"a", "b"}, ChangeKind::Added},    {{"ab"}, ChangeKind::Removed},    {{"b"}, ChangeKind::Changed},
  };
  // This has to stop the test on failure, because the loop below steps through the map once per
  // expected row and would run past its end if the map were shorter.
  ASSERT_EQ(set.rows.size(), std::size(want));
  auto row = set.rows.begin();
  for (const auto& w : want) {
    EXPECT_EQ(row->first, w.path);
    EXPECT_EQ(row->second.kind, w.kind) << row->first.back();
    ++row;
  }
}

TEST(DiffRows, AddedRemovedAndChangedRowsInPathOrder) {
  const Rows before = tree({
      node("EMEA", {{"qty", 10.0}, {"desk", std::string("fx")}},
           {node("FX", {{"qty", 4.0}}), node("Rates", {{"qty", 6.0}})}),
      node("APAC", {{"qty", 3.0}}),
  });
  const Rows after = tree({
      node("EMEA", {{"qty", 12.0}, {"desk", std::string("fx")}},
           {node("FX", {{"qty", 4.001}}), node("Credit", {{"qty", 8.0}, {"px", kInf}, {"note", std::string("n")}})}),
      node("APAC", {{"qty", 3.0}}),
  });
  // At the default 2 decimals FX goes from 400 to 400 (4.0 and 4.001), so it is not reported, and
  // neither is APAC.
  const ChangeSet set = diff::compare(before, after, Precisions{});
  EXPECT_FALSE(set.shape_changed);

  std::vector<RowPath> paths;
  for (const auto& [path, row] : set.rows) paths.push_back(path);
  EXPECT_EQ(paths, (std::vector<RowPath>{{"EMEA"}, {"EMEA", "Credit"}, {"EMEA", "Rates"}}));

  const RowChange& emea = set.rows.at({"EMEA"});
  EXPECT_EQ(emea.kind, ChangeKind::Changed);
  // The members of a CellChange are delta, before and after, in that order: 12 - 10 = 2. The desk
  // cell is equal on both sides and therefore absent.
  EXPECT_EQ(emea.cells, (std::map<CellKey, CellChange>{{key("qty"), {2.0, 10.0, 12.0}}}));

  // Every cell of a new row, before absent, a number's delta its value.
  const RowChange& credit = set.rows.at({"EMEA", "Credit"});
  EXPECT_EQ(credit.kind, ChangeKind::Added);
  EXPECT_EQ(credit.cells, (std::map<CellKey, CellChange>{
                              {key("note"), {std::nullopt, std::nullopt, std::string("n")}},
                              {key("px"), {std::nullopt, std::nullopt, kInf}},
                              {key("qty"), {8.0, std::nullopt, 8.0}},
                          }));

  // A removed row mirrors an added one: the delta is the negated value, -6, and after is absent.
  const RowChange& rates = set.rows.at({"EMEA", "Rates"});
  EXPECT_EQ(rates.kind, ChangeKind::Removed);
  EXPECT_EQ(rates.cells, (std::map<CellKey, CellChange>{{key("qty"), {-6.0, 6.0, std::nullopt}}}));
}

// The rule differs from added and removed rows: here the row exists on both sides, so a lone
// number such as c = 3.0 gets no delta, where in a new row it would get 3.0.
TEST(DiffRows, CellsOnOneSideOfAChangedRowHaveNoDelta) {
  const ChangeSet set = diff::compare(tree({node("r", {{"a", 1.0}, {"b", 2.0}})}),
                                      tree({node("r", {{"b", 2.0}, {"c", 3.0}})}), Precisions{});
  ASSERT_EQ(set.rows.size(), 1u);
  const RowChange& r = set.rows.at({"r"});
  EXPECT_EQ(r.kind, ChangeKind::Changed);
  EXPECT_EQ(r.cells, (std::map<CellKey, CellChange>{
                         {key("a"), {std::nullopt, 1.0, std::nullopt}},
                         {key("c"), {std::nullopt, std::nullopt, 3.0}},
                     }));
}

// The entry in rows is itself the report. Code that looks at cells alone would miss these two
// rows.
TEST(DiffRows, RowsWithoutCellsAreStillAddedOrRemoved) {
  const ChangeSet set = diff::compare(tree({node("gone", {})}), tree({node("new", {})}), Precisions{});
  EXPECT_EQ(set.rows, (std::map<RowPath, RowChange>{{{"gone"}, {ChangeKind::Removed, {}}},
                                                    {{"new"}, {ChangeKind::Added, {}}}}));
}

TEST(DiffRows, IdenticalSnapshotsGiveNothing) {
  auto make = [] {
    return pivot({node("a", {{"x", 1.0}, {"t", std::string("t")}, {"n", kNan}},
                       {node("b", {{"x", kInf}})}, {{"k", {{"x", 2.0}}}})});
  };
  // Two separate snapshots are built, so equality has to come from the values, the NaN and
  // infinity included. Comparing with ChangeSet{} also covers the shape flag.
  const ChangeSet set = diff::compare(make(), make(), Precisions{});
  EXPECT_EQ(set, ChangeSet{});
}

TEST(DiffRows, TreeAgainstPivotIsAShapeChangeButRowsStillMatchByPath) {
  const RowDraft n = node("a", {{"x", 1.0}}, {}, {{"k", {{"x", 2.0}}}});
  const ChangeSet set = diff::compare(tree({n}), pivot({n}), Precisions{});
  EXPECT_TRUE(set.shape_changed);
  // A tree's nodes have no pivot cells, so only the pivot side holds one.
  EXPECT_EQ(set.rows, (std::map<RowPath, RowChange>{
                          {{"a"}, {ChangeKind::Changed, {{key("x", "k"), {std::nullopt, std::nullopt, 2.0}}}}}}));
  EXPECT_TRUE(diff::compare(pivot({n}), tree({n}), Precisions{}).shape_changed);
  // The shape flag follows from the kind of rows held, not from their content, so it is set even
  // between two empty snapshots.
  EXPECT_TRUE(diff::compare(tree({}), pivot({}), Precisions{}).shape_changed);
}

TEST(DiffRows, RepeatedSiblingLabelsAreOnePathAndTheLaterNodeCounts) {
  const Rows before = tree({node("a", {{"x", 1.0}}), node("b", {}), node("a", {{"x", 5.0}})});
  const Rows after = tree({node("a", {{"x", 5.0}}), node("b", {})});
  // Row a is 1.0 and then 5.0 on the before side. The later 5.0 counts and matches the other side,
  // so nothing is reported in either direction.
  EXPECT_TRUE(diff::compare(before, after, Precisions{}).rows.empty());
  const ChangeSet back = diff::compare(after, before, Precisions{});
  EXPECT_TRUE(back.rows.empty());
  // From 1.0 to the later 5.0 gives 4.0. Had the first node counted, the row would be unchanged
  // and at() would throw.
  const ChangeSet other = diff::compare(tree({node("a", {{"x", 1.0}})}), before, Precisions{});
  EXPECT_EQ(other.rows.at({"a"}).cells.at(key("x")).delta, 4.0);
}

// --- the index of a snapshot -------------------------------------------------

TEST(DiffIndex, PathsInOrderAndCellsInKeyOrder) {
  const Rows snapshot = pivot({
      node("b", {}, {node("x", {})}),
      node("a", {{"z", 1.0}, {"a", 2.0}}, {node("c", {})}, {{"k2", {{"a", 3.0}}}, {"k1", {{"b", 4.0}, {"a", 5.0}}}}),
      node("a\x01", {}),
      node("", {}),
      // A second "b": its children join the first one's, its values win.
      node("b", {{"v", 1.0}}, {node("y", {}), node("x", {{"w", 2.0}})}),
  });
  // The index refers to the snapshot's nodes and ids instead of owning copies, so the snapshot
  // must outlive it and stay unmodified while it is in use.
  const diff::RowIndex index = diff::row_index(snapshot);
  std::vector<RowPath> paths;
  for (const auto& row : index.rows) paths.push_back(RowPath(index.path(row).begin(), index.path(row).end()));
  // Parents come before their children, and a whole subtree before the next sibling: a and its
  // child c precede the label that starts with a and has one more byte.
  EXPECT_EQ(paths, (std::vector<RowPath>{{""}, {"a"}, {"a", "c"}, {"a\x01"}, {"b"}, {"b", "x"}, {"b", "y"}}));
  // To be called with indexed paths, as find() returns null for others.
  const auto cells_of = [&](const RowPath& path) {
    const diff::IndexedRow* row = index.find(path);
    return row->rows->cells(*row->node).to_map();
  };
  EXPECT_EQ(cells_of({"b"}), (ValueMap{{"v", 1.0}}));
  // x occurs under both b nodes; the merged path holds the cell of the later one.
  EXPECT_EQ(cells_of({"b", "x"}), (ValueMap{{"w", 2.0}}));

  const diff::IndexedRow* a = index.find({"a"});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(index.find({"a", "x"}), nullptr);
  std::vector<diff::IndexedCell> cells;
  a->cells(cells);
  std::vector<std::pair<std::string, double>> seen;
  for (const auto& c : cells) {
    seen.emplace_back(std::string(c.pivot.value_or("-")) + "/" + std::string(c.column), std::get<double>(c.value));
  }
  // Plain cells come first, then k1 and k2, with columns sorted inside each group, although the
  // drafts list z before a and k2 before k1.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, double>>{
                      {"-/a", 2.0}, {"-/z", 1.0}, {"k1/a", 5.0}, {"k1/b", 4.0}, {"k2/a", 3.0}}));
  // Read in place, never copied: the ids view the snapshot's one copy of each.
  const auto& columns = std::get<PivotRows>(snapshot).store.columns();
  // Comparing the data pointers, not the text, is what shows that the column id was not copied.
  EXPECT_EQ(cells[0].column.data(), columns[columns.find("a")].data());
}

TEST(DiffIndex, DeepSnapshotsStopAtTheDepthLimitWithoutRecursion) {
  std::vector<RowDraft> chain;
  chain.push_back(node("k0", {{"v", 0.0}}));
  RowDraft* at = &chain.back();
  for (int i = 1; i < 2000; ++i) {
    at->children.push_back(node("k" + std::to_string(i), {{"v", double(i)}}));
    // The pointer stays valid because each children vector receives one element and is not grown
    // again after this.
    at = &at->children.back();
  }
  Rows snapshot = TreeRows::from(std::move(chain));
  const diff::RowIndex index = diff::row_index(snapshot);
  // The chain has one node per level, so the number of indexed rows is also the depth reached, and
  // the 2000 levels are cut at the limit.
  ASSERT_EQ(index.rows.size(), kMaxReplyDepth);
  std::size_t longest = 0;
  for (const auto& row : index.rows) longest = std::max(longest, index.path(row).size());
  EXPECT_EQ(longest, kMaxReplyDepth);
  EXPECT_TRUE(diff::compare(snapshot, tree({}), Precisions{}).rows.size() == kMaxReplyDepth);
  // After this the index refers to nodes that are gone, so it must come after the last use of the
  // index and the snapshot.
  take_apart(std::get<TreeRows>(snapshot).rows);
}

// --- shared handles ----------------------------------------------------------

TEST(DiffReplies, ComparesTheHandlesAndReplacesTheOutput) {
  auto before = std::make_shared<const Rows>(tree({node("a", {{"x", 1.0}})}));
  auto after = std::make_shared<const Rows>(pivot({node("a", {{"x", 2.0}})}));
  ChangeSet out;
  // Seeds the output with a row that is in neither snapshot, so that merging into it instead of
  // replacing it would show.
  out.rows[{"stale"}] = RowChange{};
  diff::diff_replies(out, before, after, Precisions{});
  EXPECT_EQ(out, diff::compare(*before, *after, Precisions{}));
  EXPECT_TRUE(out.shape_changed);
  EXPECT_FALSE(out.rows.contains({"stale"}));

  // A missing handle gives an empty result, and also clears what the previous call left in the
  // output.
  diff::diff_replies(out, nullptr, after, Precisions{});
  EXPECT_EQ(out, ChangeSet{});
}

}  // namespace
