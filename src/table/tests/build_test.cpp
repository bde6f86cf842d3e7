/*
 * Exercises the path from field specs and reply data to finished display trees. A spec from the
 * helper functions and a JSON reply go through a build step, and the resulting tree or pivot is
 * read back by node id and column index. Filters then drop nodes from such trees and rebuild the
 * group values, while the support steps hash, index, time and compare results. A bar renderer
 * inserts hidden scale columns straight after its own column, so the indexes used in later
 * assertions depend on which fields carry one.
 */
#include <gtest/gtest.h>

#include "base/hash.hpp"
#include "dataview/diff.hpp"
#include "perf/perf.hpp"
#include "fixture.hpp"
#include "reply_fixture.hpp"
#include "table/build_support.hpp"
#include "table/columns.hpp"
#include "table/filter_apply.hpp"
#include "table/reply_build.hpp"

namespace table {
namespace {

using namespace table::testing;
// A string rather than a char, because "2024" + a char would be pointer arithmetic, while "2024" +
// a string joins the parts of a path key.
const std::string kSep(1, kKeySeparator);

// An absent name and an empty name are different inputs: the first makes the title fall back to
// the id, the second is kept as an empty title. The same goes for agg, which leaves
// aggregation_type unset when it is absent.
FieldSpec field(std::string id, std::optional<std::string> name = std::nullopt,
                std::optional<std::string> agg = std::nullopt, std::optional<std::string> renderer = std::nullopt) {
  FieldSpec f;
  f.id = std::move(id);
  f.name = std::move(name);
  if (agg) f.aggregation_type = AggregationType::from_wire(*agg);
  // The optional cell_type has to be given a value before its type member can be assigned.
  if (renderer) {
    f.cell_type = WireCellType{};
    f.cell_type->type = renderer;
  }
  return f;
}

// Lists the direct children in tree order, without descending, so an expected list checks both
// which nodes exist and how they are ordered.
std::vector<std::string> labels(const TreeBase& t, NodeId parent) {
  std::vector<std::string> out;
  for (NodeId c : t.children(parent)) out.push_back(t.node_label(c));
  return out;
}

// --- columns from fields -----------------------------------------------------

TEST(Columns, FieldsBecomeColumnsWithScaleColumns) {
  EXPECT_EQ(build::column_spec_from_field(field("px")).title, "px");
  EXPECT_EQ(build::column_spec_from_field(field("px", "Price")).title, "Price");
  // The wire names are matched by exact case, so "sum" yields None although "SUM" yields Sum.
  // CUM_SUM also maps to None: it must not be rolled up as a plain sum.
  struct {
    const char* wire;
    Aggregate want;
  } aggs[] = {{"SUM", Aggregate::Sum}, {"SUM_ABS", Aggregate::Sum}, {"CUM_SUM", Aggregate::None},
              {"AVG", Aggregate::Mean}, {"MIN", Aggregate::Min},  {"MAX", Aggregate::Max},
              {"COUNT", Aggregate::Count}, {"CONCAT", Aggregate::Same}, {"DISTINCT", Aggregate::Same},
              {"CODE", Aggregate::None},   {"sum", Aggregate::None}};
  for (const auto& a : aggs) EXPECT_EQ(aggregate_of(AggregationType::from_wire(a.wire)), a.want) << a.wire;
  EXPECT_EQ(aggregate_of(std::nullopt), Aggregate::None);

  // SignedBar needs both ends of its scale, so one field gives three columns: Price at 0, the
  // hidden maximum Price#0 at 1 and the hidden minimum Price#1 at 2. Both extremes point back
  // through derived_base to 0, and the name index lists the field's own column without them.
  auto [cols, index] = columns_from_fields<ReplyRow>({field("px", "Price", "SUM", "SignedBar")});
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[0].title, "Price");
  EXPECT_EQ(cols[0].painter, 3);
  EXPECT_EQ(cols[1].title, "Price#0");
  EXPECT_TRUE(cols[1].hidden && cols[1].derived && !cols[1].derived_min && cols[1].derived_base == 0);
  EXPECT_EQ(cols[2].title, "Price#1");
  EXPECT_TRUE(cols[2].derived_min);
  EXPECT_EQ(index, (NameIndex{{"px", 0}}));

  // Bar adds one scale column, so a takes 0 and its maximum takes 1, which moves b to 2. Code that
  // used the field's position in the spec as a column index would read the scale column instead.
  auto [two, index2] = columns_from_fields<ReplyRow>({field("a", std::nullopt, std::nullopt, "Bar"), field("b")});
  EXPECT_EQ(two.size(), 3u);
  EXPECT_EQ(index2, (NameIndex{{"a", 0}, {"b", 2}}));
  // An unknown renderer name, here because of its case, gives a plain column with painter 0 and no
  // scale column.
  auto [plain, index3] = columns_from_fields<ReplyRow>({field("a", std::nullopt, std::nullopt, "bar")});
  EXPECT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].painter, 0);
}

TEST(Columns, LabelsAndRenames) {
  DataViewSpec spec;
  auto f1 = field("a", "A");
  f1.sort_order = SortOrder::from_wire("ASCENDING");
  f1.sort_idx = 3;
  auto f2 = field("b", "B");
  f2.sort_order = SortOrder::from_wire("DESCENDING");
  auto f3 = field("c", "C");
  f3.sort_order = SortOrder::from_wire("ASCENDING");
  f3.sort_idx = 3;
  auto f4 = field("d", "D");
  f4.sort_order = SortOrder::from_wire("DESCENDING");
  f4.sort_idx = 0;
  f4.hidden = true;
  spec.columns = {f1, f2, f3, f4};
  EXPECT_EQ(build::field_id_for_label(spec, "C"), "c");
  // D is the hidden column, and its label does not resolve to a field id.
  EXPECT_FALSE(build::field_id_for_label(spec, "D"));
  EXPECT_TRUE(renamed_fields(spec, spec).empty());
  DataViewSpec renamed = spec;
  renamed.columns[0].name = "Z";
  renamed.row_groupings = {field("a", "Z")};
  spec.row_groupings = {field("a", "A")};
  // The field a changed its label in both the columns and the row groupings, yet the pair is
  // reported once.
  EXPECT_EQ(renamed_fields(spec, renamed), (std::vector<std::pair<std::string, std::string>>{{"A", "Z"}}));
  // A name taken away falls back to the id; a field only in the new spec,
  // or moved to another list, pairs with nothing.
  DataViewSpec next = spec;
  next.row_groupings[0].name = std::nullopt;
  next.columns.push_back(field("e", "E"));
  next.pivot_columns = {field("b", "Moved")};
  // Index 1 is b, so from here on b is found just among the pivot columns. Its label went from B
  // to Moved, but the two entries sit in different lists and no rename is reported.
  next.columns.erase(next.columns.begin() + 1);
  EXPECT_EQ(renamed_fields(spec, next), (std::vector<std::pair<std::string, std::string>>{{"A", "a"}}));
}

// The grid titles a field by any name it has, the empty one included, and
// every reader of labels here follows the title.
TEST(Columns, AnEmptyNameIsTheGridLabel) {
  FieldSpec f = field("px", "");
  EXPECT_EQ(build::column_spec_from_field(f).title, "");
  EXPECT_EQ(grid_label(f), "");
  // label() falls back to the id for an empty name and grid_label() does not, so the two cannot be
  // swapped where titles are looked up.
  EXPECT_EQ(f.label(), "px");
  DataViewSpec spec;
  spec.columns = {f};
  EXPECT_EQ(build::field_id_for_label(spec, ""), "px");
  // Once a name is set, even an empty one, the id no longer works as a label.
  EXPECT_FALSE(build::field_id_for_label(spec, "px"));
  DataViewSpec named = spec;
  named.columns[0].name = "Price";
  EXPECT_EQ(renamed_fields(spec, named), (std::vector<std::pair<std::string, std::string>>{{"", "Price"}}));
  std::set<std::string> names;
  // With an empty label the column name is the bare suffix, including the space that would
  // otherwise follow the label.
  EXPECT_EQ(delta_column_name(names, f), " \xc2\xb7 \xce\x94 prev");
}

// --- tree replies ------------------------------------------------------------

DataViewSpec tree_spec() {
  // The built value columns are Qty at 0, Price at 1 and Price#0 at 2, the last coming from the
  // Bar renderer. Price has no aggregation, which matters once filtering has to rebuild group
  // values.
  DataViewSpec spec;
  spec.row_groupings = {field("region", "Region"), field("desk", "Desk")};
  spec.columns = {field("qty", "Qty", "SUM"), field("px", "Price", std::nullopt, "Bar")};
  return spec;
}

TEST(TreeReply, BuildsGroupsCellsScalesAndAGrandTotalOfItsOwn) {
  TreeRows reply = tree_reply(load_json("tree_reply.json"));
  ReplyTree t = build::tree_from_reply(tree_spec(), reply, true);
  EXPECT_EQ(t.level_title(), "Region / Desk");
  // Two rows are labelled "Total": the first is a group of the reply, the second is the grand
  // total appended at the end. They have to be told apart by position or node id, not by label.
  EXPECT_EQ(labels(t, 0), (std::vector<std::string>{"EMEA", "APAC", "Total", "Total"}));
  const NodeId emea = t.children(0)[0];
  const NodeId real_total = t.children(0)[2];
  const NodeId grand = t.children(0)[3];
  // The repeated EMEA node merged: qty kept, px replaced, children joined.
  EXPECT_EQ(labels(t, emea), (std::vector<std::string>{"FX", "Rates", "Credit"}));
  EXPECT_EQ(t.cell_value(emea, 0), F(30.0));
  EXPECT_EQ(t.cell_value(emea, 1), F(9.0));
  EXPECT_EQ(t.cell_value(emea, 2), F(3.0));  // Price#0: largest child
  // A value the reply leaves out stays empty; it is not turned into zero.
  EXPECT_EQ(t.cell_value(t.children(0)[1], 1), CellValue::empty());
  EXPECT_EQ(t.cell_value(t.children(emea)[0], 2), F(0.0));
  // A real "Total" group keeps its own cells; the grand totals go to the
  // row of their own.
  EXPECT_EQ(t.cell_value(real_total, 0), F(1.0));
  EXPECT_EQ(t.cell_value(grand, 0), F(60.0));
  EXPECT_EQ(t.cell_value(grand, 1), F(2.5));
  // Looking up the key "Total" under the root finds the reply's own group, so the appended row
  // does not take over that key.
  EXPECT_EQ(t.group_child(0, T("Total")), real_total);
  // The root has a scale value too, spanning the top-level rows; 9 is the px of EMEA.
  EXPECT_EQ(t.cell_value(0, 2), F(9.0));

  ReplyTree no_totals = build::tree_from_reply(tree_spec(), reply, false);
  EXPECT_EQ(no_totals.children(0).size(), 3u);
  // The grand total row needs both the flag and totals in the reply. With the flag on and the
  // totals gone, three children remain, the same as with the flag off.
  reply.totals.reset();
  EXPECT_EQ(build::tree_from_reply(tree_spec(), reply, true).children(0).size(), 3u);
}

TEST(TreeReply, DeepRepliesAreCutWithoutRecursion) {
  TreeRows reply;
  reply.rows.emplace_back();
  // The pointer steps down into each new child. It stays valid because every children vector
  // receives a single element and is not grown again afterwards.
  RowNode* at = &reply.rows.back();
  for (int i = 0; i < 500; ++i) {
    at->key = "k" + std::to_string(i);
    at->children.emplace_back();
    at = &at->children.back();
  }
  at->key = "bottom";
  ReplyTree t = build::tree_from_reply(tree_spec(), reply, false);
  // The chain is 501 nodes deep, one per level, so the tree holds the root plus one node for each
  // level up to the limit. The cut comes from kMaxReplyDepth, not from the two groupings of the
  // spec.
  EXPECT_EQ(t.node_count(), 1u + kMaxReplyDepth);
  // Take the chain apart iteratively, as a decoder of deep data would.
  std::vector<RowNode> pending = std::move(reply.rows);
  while (!pending.empty()) {
    // The node is moved out before the pop, and its children are pushed afterwards. Each push may
    // reallocate pending, so a reference to its last element would not survive the loop. Every
    // node is destroyed with no children left, which keeps destruction from nesting 500 levels
    // deep.
    RowNode n = std::move(pending.back());
    pending.pop_back();
    for (auto& c : n.children) pending.push_back(std::move(c));
    n.children.clear();
  }
}

// --- pivots ------------------------------------------------------------------

DataViewSpec pivot_spec() {
  // The field n appears twice on purpose: in columns it gives one plain column per row, in
  // pivot_columns it gives a cell under every pivot key next to PnL.
  DataViewSpec spec;
  spec.row_groupings = {field("sector", "Sector")};
  spec.columns = {field("n", "N", "COUNT")};
  spec.pivot_columns = {field("pnl", "PnL", "SUM"), field("n", "N", "COUNT")};
  return spec;
}

TEST(PivotReply, KeysCellsHeaderAndTotals) {
  PivotRows reply = pivot_reply(load_json("pivot_reply.json"));
  ReplyPivot p = build::pivot_from_reply(pivot_spec(), reply, true);
  EXPECT_EQ(p.pivot_keys, (std::vector<PivotKey>{{"2024", "Q1"}, {"2024", "Q2"}, {"2025", "Q1"}}));
  // The third row is the grand total, although its label repeats that of the first group. The node
  // ids below are therefore taken by position.
  ASSERT_EQ(labels(p.tree, 0), (std::vector<std::string>{"Equity", "Rates", "Equity"}));
  const NodeId equity = p.tree.children(0)[0];
  const NodeId grand = p.tree.children(0)[2];
  // Hand-computed cells: (key, field) -> value.
  struct Cell {
    NodeId node;
    std::size_t k, f;
    CellValue want;
  } cells[] = {
      {equity, 0, 0, F(10)}, {equity, 0, 1, F(2)}, {equity, 1, 0, F(-3)}, {equity, 1, 1, F(1)},
      {equity, 2, 0, CellValue::empty()},  // a field missing under a key
      {equity, 2, 1, F(4)},
      {p.tree.children(0)[1], 2, 0, F(8)}, {p.tree.children(0)[1], 0, 0, CellValue::empty()},
      {grand, 0, 0, F(10)}, {grand, 2, 1, F(5)}, {grand, 1, 0, CellValue::empty()},
  };
  for (const auto& c : cells) EXPECT_EQ(p.cell(c.node, c.k, c.f), c.want) << c.node << " " << c.k << " " << c.f;
  // These read the plain N column stored in the tree itself, which is separate from the cells held
  // per pivot key.
  EXPECT_EQ(p.tree.cell_value(equity, 0), F(7));
  EXPECT_EQ(p.tree.cell_value(grand, 0), F(8));

  HeaderTree h = p.header_tree();
  std::vector<std::string> keys;
  for (NodeId leaf : h.leaves()) keys.push_back(h.path_key(leaf));
  // The plain leaves come first, then every key contributes its value fields in spec order. A
  // leaf's path key joins all header levels with the separator, and column filters on pivots are
  // addressed by this same string.
  EXPECT_EQ(keys, (std::vector<std::string>{"Sector", "N", "2024" + kSep + "Q1" + kSep + "PnL",
                                            "2024" + kSep + "Q1" + kSep + "N", "2024" + kSep + "Q2" + kSep + "PnL",
                                            "2024" + kSep + "Q2" + kSep + "N", "2025" + kSep + "Q1" + kSep + "PnL",
                                            "2025" + kSep + "Q1" + kSep + "N"}));
  EXPECT_EQ(h.depth, 3);
  // Leaves 0 and 1 are the plain columns and each key owns two leaves, so leaf 4 is the first
  // field of the second key: pivot_cell(1, 0).
  EXPECT_EQ(h.nodes[h.leaves()[4]].value, HeaderValue::pivot_cell(1, 0));
}

TEST(Pivot, SetCellGrowsTheMatrixAndRowsReadTheirKeyOnly) {
  ReplyPivot p;
  p.value_fields.resize(2);
  NodeId g = p.tree.group_child(0, T("g"));
  // A cell's slot is key * number of fields + field, here 3 * 2 + 1 = 7, so the row grows to 8
  // slots and the skipped ones are filled with empty values.
  p.set_cell(g, 3, 1, I(9));
  ASSERT_EQ(p.group_matrix[g].size(), 8u);
  EXPECT_EQ(p.group_matrix[g][7], I(9));
  EXPECT_EQ(p.group_matrix[g][0], CellValue::empty());
  // Without the range check, field 5 under key 0 would land in slot 5, which belongs to field 1 of
  // key 2.
  p.set_cell(g, 0, 5, I(1));  // beyond the value fields: dropped
  EXPECT_EQ(p.group_matrix[g].size(), 8u);
}

TEST(Pivot, HiddenFieldsKeepTheirIndexAndScalesReadThroughTheLookup) {
  DataViewSpec spec = pivot_spec();
  spec.pivot_columns = {field("pnl", "PnL", "SUM", "SignedBar"), field("n", "N", "COUNT")};
  // N is hidden but still occupies index 3 of the value fields. Hiding affects the header leaves,
  // not the numbering that pivot_cell relies on.
  spec.pivot_columns[1].hidden = true;
  ReplyPivot p = build::pivot_from_reply(spec, pivot_reply(load_json("pivot_reply.json")), false);
  ASSERT_EQ(p.value_fields.size(), 4u);  // PnL, PnL#0, PnL#1, N
  HeaderTree h = p.header_tree();
  std::vector<HeaderValue> q1;
  // The root's first two children are the plain columns, so child 2 is 2024 and its first child is
  // Q1.
  for (NodeId leaf : h.leaves_under(h.nodes[h.nodes[0].children[2]].children[0])) q1.push_back(h.nodes[leaf].value);
  EXPECT_EQ(q1, std::vector<HeaderValue>{HeaderValue::pivot_cell(0, 0)});  // scale columns and N hidden
  const NodeId equity = p.tree.children(0)[0];
  // The lookup is given the visible PnL cell and finds the extremes belonging to it: false asks
  // for the largest value, true for the smallest.
  ScaleLookup max_pnl{HeaderValue::pivot_cell(0, 0), &p.tree, &p};
  EXPECT_EQ(max_pnl.cell(false, equity), F(6.0));  // largest child under 2024/Q1
  EXPECT_EQ(max_pnl.cell(true, equity), F(0.0));   // smallest, anchored at zero
  ScaleLookup q2{HeaderValue::pivot_cell(1, 0), &p.tree, &p};
  // Under 2024/Q2 there is a value below zero, so the minimum is -3 itself and the zero anchor has
  // no effect.
  EXPECT_EQ(q2.cell(true, equity), F(-3.0));
  // Field 3 is N, which has no bar and so no scale columns; the answer is empty, not zero.
  EXPECT_EQ((ScaleLookup{HeaderValue::pivot_cell(0, 3), &p.tree, &p}).cell(false, equity), CellValue::empty());
}

TEST(Pivot, NoKeysGiveThePlainHeader) {
  ReplyPivot p;
  p.tree.value_columns = columns_from_fields<ReplyRow>({field("a"), field("b")}).first;
  p.tree.value_columns[1].hidden = true;
  HeaderTree h = p.header_tree();
  EXPECT_EQ(h.leaves().size(), 2u);
  auto before = p.group_matrix;
  // With no keys and no value fields there is nothing to scale, and the matrix must keep its size.
  p.apply_scales();
  EXPECT_EQ(p.group_matrix.size(), before.size());
}

struct Sale {
  std::string region, year;
  std::int64_t qty;
};

TEST(Pivot, FromRowsMatchesAHandComputedTable) {
  PivotTree<Sale> p;
  // Built from typed rows instead of a reply: level_columns choose the group, pivot_fields choose
  // the key, and value_fields say what is computed where the two meet.
  TreeColumn<Sale> region;
  region.title = "Region";
  region.value_of = [](const Sale& s) { return T(s.region.c_str()); };
  p.tree.level_columns = {region};
  TreeColumn<Sale> year;
  year.title = "Year";
  year.value_of = [](const Sale& s) { return T(s.year.c_str()); };
  p.pivot_fields = {year};
  TreeColumn<Sale> sum;
  sum.title = "Qty";
  sum.aggregate = static_cast<std::uint8_t>(Aggregate::Sum);
  sum.value_of = [](const Sale& s) { return I(s.qty); };
  // Copying sum also copies its value_of, so the title and the aggregate are what has to be
  // replaced.
  TreeColumn<Sale> count = sum;
  count.title = "N";
  count.aggregate = static_cast<std::uint8_t>(Aggregate::Count);
  p.value_fields = {sum, count};
  for (const Sale& s : {Sale{"A", "2024", 1}, Sale{"A", "2025", 2}, Sale{"A", "2024", 4}, Sale{"B", "2024", 8}})
    p.insert_row(s);
  // The group cells below are read after this call, which computes them from the inserted rows.
  p.refresh_aggregates();
  const NodeId a = p.tree.find_by_path("A").second;
  const NodeId b = p.tree.find_by_path("B").second;
  // Group A has 1 + 4 = 5 under 2024 with a count of 2. Group B has no 2025 sale, so its sum there
  // is empty while its count is 0. Node 0 is the root and covers both groups: 1 + 4 + 8 = 13.
  struct Cell {
    NodeId node;
    std::size_t k, f;
    CellValue want;
  } table[] = {
      {a, 0, 0, I(5)}, {a, 0, 1, I(2)}, {a, 1, 0, I(2)}, {a, 1, 1, I(1)},
      {b, 0, 0, I(8)}, {b, 0, 1, I(1)}, {b, 1, 0, CellValue::empty()}, {b, 1, 1, I(0)},
      {0, 0, 0, I(13)}, {0, 0, 1, I(3)}, {0, 1, 0, I(2)}, {0, 1, 1, I(1)},
  };
  for (const auto& c : table) EXPECT_EQ(p.cell(c.node, c.k, c.f), c.want) << c.node << " " << c.k << " " << c.f;
  // A row reads its value under its own key only.
  const NodeId first_row = p.tree.children(a)[0];
  EXPECT_EQ(p.cell(first_row, 0, 0), I(1));
  EXPECT_EQ(p.cell(first_row, 1, 0), CellValue::empty());
}

// --- filtering ---------------------------------------------------------------

Tree<Row> sales_tree() {
  // Two groups of two rows, so six nodes below the root. The Qty sums are 3 for EMEA, 7 for APAC
  // and 10 for the root.
  Tree<Row> t;
  t.level_columns = {col("Region", 0)};
  t.value_columns = {col("Name", 1), col("Qty", 2, Aggregate::Sum)};
  t.insert_row({T("EMEA"), T("acme"), I(1)});
  t.insert_row({T("EMEA"), T("bolt"), I(2)});
  t.insert_row({T("APAC"), T("cord"), I(3)});
  t.insert_row({T("APAC"), T("acme"), I(4)});
  t.refresh_aggregates();
  return t;
}

TEST(FilterApply, ByTableOfCases) {
  HeaderTree h = flat_header(sales_tree());
  struct Case {
    const char* global;
    const char* qty;
    // Limits the global text to one level. At level 1 "acme" is compared with the regions, matches
    // none, and all six nodes go. Level 5 lies below the deepest node, so even "zzz" drops
    // nothing.
    std::optional<std::uint16_t> level;
    // Counts groups as well as rows: "emea" removes APAC and its two rows, which makes 3. With
    // "^3$" on Qty, EMEA is dropped although its own sum is 3, because the column filter is
    // decided by the rows.
    std::uint64_t dropped;
    std::vector<std::string> rows;  // remaining row keys
    CellValue root_qty;
  } cases[] = {
      {"", "", std::nullopt, 0, {"EMEA\x1f" "acme", "EMEA\x1f" "bolt", "APAC\x1f" "cord", "APAC\x1f" "acme"}, I(10)},
      {"emea", "", std::nullopt, 3, {"EMEA\x1f" "acme", "EMEA\x1f" "bolt"}, I(3)},
      {"acme", "", std::nullopt, 2, {"EMEA\x1f" "acme", "APAC\x1f" "acme"}, I(5)},
      {"emea", "2", std::nullopt, 4, {"EMEA\x1f" "bolt"}, I(2)},
      // A group that matches keeps its whole subtree: EMEA and APAC hold no "acme".
      {"!acme", "", std::nullopt, 0, {"EMEA\x1f" "acme", "EMEA\x1f" "bolt", "APAC\x1f" "cord", "APAC\x1f" "acme"}, I(10)},
      {"!acme", "^3$", std::nullopt, 4, {"APAC\x1f" "cord"}, I(3)},
      {"acme", "", 1, 6, {}, CellValue::empty()},
      {"zzz", "", 5, 0, {"EMEA\x1f" "acme", "EMEA\x1f" "bolt", "APAC\x1f" "cord", "APAC\x1f" "acme"}, I(10)},
  };
  for (const auto& c : cases) {
    // Applying a filter changes the tree, so every case starts from a fresh one, while the header
    // h can be shared.
    Tree<Row> t = sales_tree();
    FilterSet f;
    f.text = c.global;
    // Tests the first character, so an empty string adds no column filter.
    if (*c.qty) f.columns["Qty"] = c.qty;
    f.level = c.level;
    FilterOutcome out = filter::apply(t, filter::compile(f, h));
    EXPECT_EQ(out.dropped, c.dropped) << c.global;
    std::vector<NodeId> rows;
    t.rows_under(0, rows);
    std::vector<std::string> keys;
    for (NodeId r : rows) keys.push_back(t.node_key(r));
    EXPECT_EQ(keys, c.rows) << c.global;
    // Column 1 is Qty, recomputed from the rows that remain. When none remain the root reads
    // empty, not 0.
    EXPECT_EQ(t.cell_value(0, 1), c.root_qty) << c.global;
    EXPECT_TRUE(out.na_columns.empty());
    // The root's subtree has to span every stored node, which shows that dropped nodes are removed
    // and the subtree sizes updated.
    EXPECT_EQ(t.subtree_size(0), t.node_count());
  }
}

TEST(FilterApply, ChildlessGroupsRollUpAndReportNotAvailable) {
  DataViewSpec spec = tree_spec();
  ReplyTree t = build::tree_from_reply(spec, tree_reply(load_json("tree_reply.json")), false);
  FilterSet f;
  f.text = "^fx$";
  // The match ignores case, so "^fx$" finds FX. EMEA arrived with its own qty of 30, which no
  // longer fits once two of its children are gone, so group values are rebuilt from the children
  // left.
  FilterOutcome out = filter::apply(t, filter::compile(f, flat_header(t)));
  EXPECT_EQ(labels(t, 0), (std::vector<std::string>{"EMEA", "APAC"}));
  const NodeId emea = t.children(0)[0];
  EXPECT_EQ(labels(t, emea), (std::vector<std::string>{"FX"}));
  EXPECT_EQ(t.cell_value(emea, 0), F(10));                         // Sum rolled up from FX
  EXPECT_EQ(t.cell_value(emea, 1), CellValue::not_available());  // px has no aggregate to rebuild
  EXPECT_EQ(t.cell_value(emea, 2), F(0.0));                       // scale over FX's -4
  EXPECT_EQ(out.na_columns, std::vector<std::size_t>{1});
  EXPECT_EQ(out.dropped, 3u);  // Rates, Credit and the real Total
}

TEST(FilterApply, PivotCellsFilterAndReaggregate) {
  ReplyPivot p = build::pivot_from_reply(pivot_spec(), pivot_reply(load_json("pivot_reply.json")), false);
  HeaderTree h = p.header_tree();
  FilterSet f;
  // The column is addressed by the path key of its header leaf, and the pattern is matched against
  // the cell's text, so "^4" accepts 4 and rejects 6.
  f.columns["2024" + kSep + "Q1" + kSep + "PnL"] = "^4";
  FilterOutcome out = filter::apply_pivot(p, filter::compile(f, h));
  EXPECT_EQ(out.dropped, 2u);  // Tech and Rates
  ASSERT_EQ(labels(p.tree, 0), std::vector<std::string>{"Equity"});
  const NodeId equity = p.tree.children(0)[0];
  const NodeId banks = p.tree.children(equity)[0];
  EXPECT_EQ(p.cell(banks, 0, 0), F(4));
  EXPECT_EQ(p.cell(equity, 0, 0), F(4));
  // A rebuilt count is an integer, whereas the reply delivered 2 as a float. Under 2025/Q1 nothing
  // is left to count, which gives 0, while the sum there stays empty.
  EXPECT_EQ(p.cell(equity, 0, 1), I(1));
  EXPECT_EQ(p.cell(equity, 1, 0), F(-3));
  EXPECT_EQ(p.cell(equity, 2, 0), CellValue::empty());
  EXPECT_EQ(p.cell(equity, 2, 1), I(0));
  EXPECT_TRUE(out.na_value_fields.empty());
  // A filter on a pivot cell over a plain tree sees Empty cells.
  Tree<Row> plain = sales_tree();
  CompiledFilter on_pivot = filter::compile(f, h);
  EXPECT_EQ(filter::apply(plain, on_pivot).dropped, 6u);
  // The root itself survives a filter that matches nothing.
  EXPECT_EQ(plain.node_count(), 1u);
}

// --- build support -----------------------------------------------------------

TEST(BuildSupport, ShapeHashIgnoresCellsAndFollowsKeys) {
  Tree<Row> root_only;
  base::SipHasher13 h;
  // Pins what is fed to the hash: a tree of just the root contributes a single 64-bit 1.
  h.write_u64(1);
  EXPECT_EQ(shape_hash(root_only), h.finish());
  Tree<Row> a = sales_tree();
  Tree<Row> b = sales_tree();
  // Changes the Qty value of one group and leaves all keys alone, so the shape hash has to stay
  // equal.
  b.set_aggregate(1, 1, I(999));
  EXPECT_EQ(shape_hash(a), shape_hash(b));
  // The same layout and numbers as sales_tree with one group key altered, so a differing hash can
  // be due to nothing but the key.
  Tree<Row> c;
  c.level_columns = {col("Region", 0)};
  c.value_columns = {col("Name", 1), col("Qty", 2, Aggregate::Sum)};
  c.insert_row({T("EMEA"), T("acme"), I(1)});
  c.insert_row({T("EMEA"), T("bolt"), I(2)});
  c.insert_row({T("APAC!"), T("cord"), I(3)});
  c.insert_row({T("APAC!"), T("acme"), I(4)});
  EXPECT_NE(shape_hash(a), shape_hash(c));

  Tree<Row> e;
  NodeId eq = e.group_child(0, T("Equity"));
  e.group_child(eq, T("Banks"));
  build::prepare_indexes(e, true);
  EXPECT_TRUE(e.path_index_built());
  EXPECT_TRUE(e.sibling_cache_built());
  // The root is indexed under the empty path, and deeper nodes under their keys joined by the
  // separator.
  EXPECT_EQ(e.path_index(), (PathIndex{{"", 0}, {"Equity", eq}, {"Equity" + kSep + "Banks", e.children(eq)[0]}}));

  // The set carries the names already taken from one call to the next, which is why the second
  // column for the same field gets the suffix [2].
  std::set<std::string> names;
  auto d1 = delta_column<Row>(names, field("px", "Price"));
  auto d2 = delta_column<Row>(names, field("px", "Price"));
  EXPECT_EQ(d1.title, "Price \xc2\xb7 \xce\x94 prev");
  EXPECT_EQ(d2.title, "Price \xc2\xb7 \xce\x94 prev [2]");
  EXPECT_EQ(d1.painter, 4);
  EXPECT_FALSE(d1.hidden);
  EXPECT_TRUE(d1.derived);
  EXPECT_EQ(d1.number_format, NumberFormat{});
  FieldSpec pct = field("pnl");
  pct.format = "PC1";
  auto d3 = delta_column<Row>(names, pct);
  EXPECT_EQ(d3.title, "pnl \xc2\xb7 \xce\x94 prev");
  EXPECT_EQ(d3.number_format, parse_number_format("PC1"));
  EXPECT_EQ(d3.width, 110.0f);
  EXPECT_EQ(d3.aggregate, static_cast<std::uint8_t>(Aggregate::None));
  // stage passes the result of the callable through, so a step can be wrapped without changing
  // what it returns.
  EXPECT_EQ(build::stage("build.shape", [&] { return shape_hash(e); }), shape_hash(e));

  // A change column added beside a bar column's extremes never takes the
  // place of an extreme when the extremes are registered again.
  Tree<Row> bars;
  bars.value_columns = {col("px", 0)};
  TreeColumn<Row> max_col;
  // The cast assigns just the ColumnDef part of the column and leaves the members that TreeColumn
  // adds at their defaults.
  static_cast<ColumnDef&>(max_col) = derived_column_def("px", 0, 0);
  bars.value_columns.push_back(max_col);
  // d1 is marked derived like the maximum before it, so that flag alone cannot decide what is
  // registered as an extreme. The key {0, 0} must still lead to column 1, not to column 2.
  bars.value_columns.push_back(d1);
  register_derived(bars);
  EXPECT_EQ(bars.derived_extremes.size(), 1u);
  EXPECT_EQ(bars.derived_extremes.at(DerivedKey{0, 0}), 1u);
}

// The diff stage compares the previous and the new reply at the decimals of
// the view's fields, under its own stage name, and lets go of both replies.
TEST(BuildSupport, DiffStageComparesRepliesAtTheViewsPrecision) {
  using dataview::CellChange;
  using dataview::CellKey;
  using dataview::ChangeKind;
  using dataview::RowPath;
  DataViewSpec spec = tree_spec();
  spec.columns[0].format = "DP0";  // qty
  spec.columns[1].format = "DP2";  // px
  auto previous = std::make_shared<const dataview::Rows>(tree_reply(load_json("tree_reply.json")));
  auto next = std::make_shared<const dataview::Rows>(tree_reply(load_json("tree_reply_next.json")));

  const bool was_on = perf::enabled();
  perf::set_enabled(true);
  // Empties the recorded spans first, so that the list read after the diff holds this stage alone.
  perf::take_spans();
  dataview::ChangeSet out;
  build::diff_stage(out, previous, next, spec);
  std::vector<std::string> spans;
  for (const auto& s : perf::take_spans()) spans.emplace_back(s.name);
  perf::set_enabled(was_on);
  EXPECT_EQ(spans, std::vector<std::string>{"build.diff"});
  // A count of 1 means the caller's pointer is the sole owner again.
  EXPECT_EQ(previous.use_count(), 1);
  EXPECT_EQ(next.use_count(), 1);

  // EMEA is the later of the two EMEA nodes before (px 9 only): px 9.001 is
  // equal at two decimals, qty is new. Rates' qty 20.4 is equal at none.
  const CellKey qty{"qty", std::nullopt};
  const CellKey px{"px", std::nullopt};
  // A CellChange reads as difference, old value, new value: Rates' px went from 3.0 to 3.5, so
  // 0.5. Added and removed rows count the absent side as zero, hence 7.0 and -5.0. EMEA's qty is
  // new in a row that already existed and carries no difference.
  const std::map<RowPath, dataview::RowChange> want{
      {{"EMEA"}, {ChangeKind::Changed, {{qty, CellChange{std::nullopt, std::nullopt, 30.4}}}}},
      {{"EMEA", "Credit"},
       {ChangeKind::Removed, {{px, CellChange{-1.0, 1.0, std::nullopt}}, {qty, CellChange{-5.0, 5.0, std::nullopt}}}}},
      {{"EMEA", "Rates"}, {ChangeKind::Changed, {{px, CellChange{0.5, 3.0, 3.5}}}}},
      {{"LATAM"},
       {ChangeKind::Added,
        {{CellKey{"desk", std::nullopt}, CellChange{std::nullopt, std::nullopt, std::string("rio")}},
         {qty, CellChange{7.0, std::nullopt, 7.0}}}}},
  };
  EXPECT_EQ(out.rows, want);
  EXPECT_FALSE(out.shape_changed);

  // Against a pivot reply the shape changed.
  auto pivot = std::make_shared<const dataview::Rows>(pivot_reply(load_json("pivot_reply.json")));
  // The former next reply is now the earlier side, and out is reused. LATAM was Added in the first
  // result and must read Removed here, so the stage has to replace old entries.
  build::diff_stage(out, next, pivot, spec);
  EXPECT_TRUE(out.shape_changed);
  EXPECT_EQ(out.rows.at({"LATAM"}).kind, ChangeKind::Removed);
}

}  // namespace
}  // namespace table
