/*
 * Builds small header trees by hand and checks what is derived from them: leaves, spans, path
 * keys, hit zones, column widths and paint or fit orders. Node 0 is the root, and children get
 * rising ids as they are added, which is why many expectations name nodes by plain numbers. Moving
 * or sorting changes the order of children but not their ids, so several tests compare keys or ids
 * after a move. Width and scale lookups also need a tree or a pivot as the source of their
 * columns.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.hpp"
#include "table/header.hpp"
#include "table/order.hpp"
#include "table/pivot.hpp"
#include "table/scale_lookup.hpp"

namespace table {
namespace {

using namespace table::testing;
// A string rather than a char, because "P" + kKeySeparator would be pointer arithmetic on the
// literal.
const std::string kSep(1, kKeySeparator);

// Gives each node's own key, not its path, so nodes of one name in different groups look alike
// here.
std::vector<std::string> keys_of(const HeaderTree& h, const std::vector<NodeId>& ids) {
  std::vector<std::string> out;
  for (NodeId id : ids) out.push_back(h.nodes[id].key);
  return out;
}

// The root has no children yet, but it does not count as a leaf, and its span falls back to the
// root itself.
TEST(HeaderTree, NewTreeHasNoLeaves) {
  HeaderTree h;
  EXPECT_TRUE(h.leaves().empty());
  EXPECT_EQ(h.depth, 0);
  EXPECT_EQ(h.leaf_span(0), std::make_pair(NodeId{0}, NodeId{0}));
}

TEST(HeaderTree, NestedGroupsLeavesSpansAndKeys) {
  HeaderTree h;
  NodeId tc = h.add_child(0, "Tree", HeaderValue::label());
  NodeId a = h.add_child(0, "A", HeaderValue::column(0));
  EXPECT_EQ(h.depth, 1);
  NodeId p = h.add_child(0, "P", HeaderValue::label());
  NodeId q = h.add_child(p, "Q", HeaderValue::pivot_cell(0, 0));
  NodeId r = h.add_child(p, "R", HeaderValue::pivot_cell(0, 1));
  NodeId deep = h.add_child(0, "D", HeaderValue::label());
  NodeId deeper = h.add_child(deep, "E", HeaderValue::label());
  NodeId leaf = h.add_child(deeper, "F", HeaderValue::pivot_cell(1, 0));
  // The root is not counted: D, E and F make three levels, and the deepest branch sets the depth
  // for the whole tree.
  EXPECT_EQ(h.depth, 3);
  EXPECT_EQ(h.leaves(), (std::vector<NodeId>{tc, a, q, r, leaf}));
  EXPECT_EQ(h.leaves_under(p), (std::vector<NodeId>{q, r}));
  EXPECT_EQ(h.leaves_under(q), (std::vector<NodeId>{q}));
  // A span is the first and the last leaf, both included, so a group with a single leaf gives that
  // leaf twice.
  EXPECT_EQ(h.leaf_span(p), std::make_pair(q, r));
  EXPECT_EQ(h.leaf_span(deep), std::make_pair(leaf, leaf));
  EXPECT_EQ(h.path_key(q), "P" + kSep + "Q");
  EXPECT_EQ(h.path_key(a), "A");
  EXPECT_EQ(h.path_key(leaf), "D" + kSep + "E" + kSep + "F");
  EXPECT_TRUE(h.is_within(leaf, deep));
  EXPECT_FALSE(h.is_within(leaf, p));
  // Starts at the root itself, so a node counts as within itself.
  for (NodeId n = 0; n < h.nodes.size(); ++n) EXPECT_TRUE(h.is_within(n, 0));
  EXPECT_EQ(h.own_keys(h.nodes[p].children), (std::vector<std::string>{"Q", "R"}));
}

TEST(HeaderTree, MoveAndSortChildren) {
  HeaderTree h;
  for (const char* k : {"a", "b", "c"}) h.add_child(0, k, HeaderValue::column(0));
  // The target is the index after removal: moving a from 0 to 2 gives b, c, a, and the move from 2
  // to 0 below undoes it.
  h.move_child(0, 0, 2);
  EXPECT_EQ(keys_of(h, h.nodes[0].children), (std::vector<std::string>{"b", "c", "a"}));
  h.move_child(0, 2, 0);
  EXPECT_EQ(keys_of(h, h.nodes[0].children), (std::vector<std::string>{"a", "b", "c"}));

  HeaderTree s;
  s.add_child(0, "B", HeaderValue::column(0));
  s.add_child(0, "tree", HeaderValue::label());
  s.add_child(0, "C", HeaderValue::column(1));
  s.add_child(0, "D", HeaderValue::column(2));
  // The label leaf goes first even though it was added second and no order is given; the rest keep
  // their order.
  s.sort_children_by(0, std::vector<std::string>{});
  EXPECT_EQ(keys_of(s, s.nodes[0].children), (std::vector<std::string>{"tree", "B", "C", "D"}));
  // Listed keys follow in list order, then the unlisted ones, so C comes last although it stood
  // before D.
  s.sort_children_by(0, std::vector<std::string>{"D", "B"});
  EXPECT_EQ(keys_of(s, s.nodes[0].children), (std::vector<std::string>{"tree", "D", "B", "C"}));

  // The children now stand as tree, D, B, C. Only the tree column has kept unset, and false sorts
  // before true, which puts it in front. C is at index 3 and has position 0 in the given list.
  auto order = header::child_order_keys(s.nodes[0].children, s, std::vector<std::string>{"C"});
  ASSERT_EQ(order.size(), 4u);
  EXPECT_FALSE(order[0].kept);
  EXPECT_FALSE(order[0].position);
  EXPECT_TRUE(order[1].kept);
  EXPECT_EQ(order[3].position, 0u);
}

TEST(HeaderTree, HitTest) {
  HeaderTree h;
  NodeId a = h.add_child(0, "A", HeaderValue::column(0));
  NodeId g = h.add_child(0, "G", HeaderValue::label());
  NodeId b = h.add_child(g, "B", HeaderValue::pivot_cell(0, 0));
  NodeId c = h.add_child(g, "C", HeaderValue::pivot_cell(0, 1));
  // Each entry is left edge, width and leaf. With rows of 20 px and a depth of 2 the header covers
  // x from 0 to 200 and y from 0 to 40, and both far edges are already outside.
  std::vector<HeaderTree::LeafLayout> layout{{0, 100, a}, {100, 50, b}, {150, 50, c}};
  using Z = HeaderTree::Zone;
  struct Case {
    double x, y;
    Z zone;
    NodeId node;
  } cases[] = {
      {10, -1, Z::Nothing, 0},   // above the header
      {95, 5, Z::ResizeGrip, a},  // 5 px left of the right edge
      {91, 5, Z::Cell, a},        // 9 px left
      {120, 5, Z::Cell, g},       // a group cell in its own row
      {120, 25, Z::Cell, b},      // a leaf in the row below
      {10, 25, Z::Cell, a},       // a leaf spans every row from its own down
      {196, 25, Z::ResizeGrip, c},
      {200, 5, Z::Nothing, 0},    // right of every column
      {10, 40, Z::Nothing, 0},    // below the last row
  };
  for (const auto& k : cases) {
    auto hit = h.hit_test(layout, 0.0f, 20.0f, k.x, k.y);
    EXPECT_EQ(hit.zone, k.zone) << k.x << "," << k.y;
    // A miss has no node worth comparing, so only the zone is checked for it.
    if (k.zone != Z::Nothing) {
      EXPECT_EQ(hit.node, k.node) << k.x << "," << k.y;
    }
  }
  HeaderTree flat;
  NodeId only = flat.add_child(0, "X", HeaderValue::column(0));
  flat.depth = 0;  // depth 0 counts as one row
  std::vector<HeaderTree::LeafLayout> one{{0, 100, only}};
  EXPECT_EQ(flat.hit_test(one, 0.0f, 20.0f, 50, 10).zone, Z::Cell);
}

TEST(Header, FlatHeaderAndWidths) {
  Tree<Row> t;
  t.level_columns = {col("R", 0), col("K", 1)};
  t.value_columns = {col("A", 2), col("B", 3), col("C", 4)};
  // Hiding B drops its leaf but does not renumber the columns: C keeps index 2, its place in
  // value_columns, and is the third leaf.
  t.value_columns[1].hidden = true;
  t.value_columns[2].width = 77.0f;
  HeaderTree h = flat_header(t);
  auto leaves = h.leaves();
  ASSERT_EQ(leaves.size(), 3u);
  EXPECT_EQ(h.nodes[leaves[0]].key, "R / K");
  EXPECT_EQ(h.nodes[leaves[0]].value, HeaderValue::label());
  EXPECT_EQ(h.nodes[leaves[1]].value, HeaderValue::column(0));
  EXPECT_EQ(h.nodes[leaves[2]].value, HeaderValue::column(2));
  EXPECT_EQ(h.nodes[leaves[2]].key, "C");

  // These two leaves have no column behind them: index 7 is past the three value columns, and a
  // plain tree has no pivot fields.
  NodeId bogus = h.add_child(0, "Z", HeaderValue::column(7));
  NodeId pc = h.add_child(0, "V", HeaderValue::pivot_cell(0, 0));
  ViewState s;
  s.set_width("A", 80.0f);
  s.set_pivot_width("V", 95.0f);
  s.set_pivot_width("C", 95.0f);  // fitted widths apply to pivot cells only
  std::vector<NodeId> all{leaves[0], leaves[1], leaves[2], bogus, pc};
  auto widths = [&](const ViewState& state, const WidthSource& source, float tree_width) {
    std::vector<float> out;
    for (NodeId leaf : all) out.push_back(leaf_width(h, state, source, tree_width, leaf));
    return out;
  };
  WidthSource src{WidthSource::Kind::Tree, &t, nullptr};
  // In order: the tree width passed in, the user's 80, the column's own 77, the default of 110 for
  // the unknown column, and the fitted 95 for the pivot cell.
  EXPECT_EQ(widths(s, src, 220.0f), (std::vector<float>{220.0f, 80.0f, 77.0f, 110.0f, 95.0f}));
  ViewState fresh;
  EXPECT_EQ(widths(fresh, src, 220.0f), (std::vector<float>{220.0f, 110.0f, 77.0f, 110.0f, 110.0f}));
  // The tree column takes the width passed in, so it needs no source tree.
  EXPECT_EQ(widths(fresh, WidthSource{}, 200.0f)[0], 200.0f);
}

TEST(Header, PivotLeafWidths) {
  // A pivot source: value columns come from its base tree, pivot cells from
  // its value fields; a user width under a nested path key beats both.
  PivotTree<Row> pivot;
  pivot.tree.level_columns = {col("L", 0)};
  pivot.value_fields = {col("Qty", 2, Aggregate::Sum)};
  pivot.value_fields[0].width = 60.0f;
  pivot.pivot_keys = {{"east"}};
  const PivotBase* p = &pivot;
  HeaderTree h = p->header_tree();
  std::vector<NodeId> cells;
  for (NodeId leaf : h.leaves())
    if (h.nodes[leaf].value.kind == HeaderValue::Kind::PivotCell) cells.push_back(leaf);
  ASSERT_EQ(cells.size(), 1u);
  const NodeId cell = cells[0];
  // There is one value field, so index 5 is out of range and the leaf gets the default of 110.
  NodeId bogus_field = h.add_child(h.nodes[cell].parent, "Z", HeaderValue::pivot_cell(0, 5));
  WidthSource src{WidthSource::Kind::Pivot, &p->base_tree(), p};
  ViewState s;
  EXPECT_EQ(leaf_width(h, s, src, 200.0f, cell), 60.0f);
  EXPECT_EQ(leaf_width(h, s, src, 200.0f, bogus_field), 110.0f);
  EXPECT_EQ(leaf_width(h, s, WidthSource{WidthSource::Kind::Tree, &p->base_tree(), nullptr}, 200.0f, cell), 110.0f)
      << "a pivot cell over a plain tree";
  // The fitted width is stored under the leaf's own key, while the user width below needs the full
  // path. The fitted one beats the field's 60, and the user's beats the fitted one.
  s.set_pivot_width("Qty", 95.0f);
  EXPECT_EQ(leaf_width(h, s, src, 200.0f, cell), 95.0f);
  s.set_width(h.path_key(cell), 80.0f);
  EXPECT_EQ(leaf_width(h, s, src, 200.0f, cell), 80.0f);
}

// A key matches only if its whole last part is the name and something comes before it: "Gx" as
// last part, G as first part and G alone are all left out.
TEST(Header, HelpersOverKeysAndSubtrees) {
  KeyMap<float> w;
  for (const std::string& k : std::vector<std::string>{"a" + kSep + "G", "b" + kSep + "c" + kSep + "G", "G" + kSep + "a", "a" + kSep + "Gx", "G"})
    w[k] = 1.0f;
  EXPECT_EQ(width_keys_ending_with(w, "G"),
            (std::vector<std::string>{"a" + kSep + "G", "b" + kSep + "c" + kSep + "G"}));

  HeaderTree h;
  h.add_child(0, "x", HeaderValue::column(0));  // 1
  NodeId g1 = h.add_child(0, "g", HeaderValue::label());  // 2
  NodeId g = h.add_child(0, "h", HeaderValue::label());   // 3
  h.add_child(g, "v", HeaderValue::pivot_cell(0, 0));     // 4
  h.add_child(g, "v", HeaderValue::pivot_cell(1, 0));     // 5
  h.add_child(g1, "w", HeaderValue::column(1));           // 6
  std::unordered_set<NodeId> members;
  // The end is the smaller of 8 and the node count, here 7 for the root and six children. Node 6
  // lies in the range but belongs to g1, so it is not marked.
  mark_header_subtree(0, 8 > h.nodes.size() ? h.nodes.size() : 8, g, h, members);
  EXPECT_EQ(members, (std::unordered_set<NodeId>{3, 4, 5}));
  members.clear();
  mark_header_subtree(0, h.nodes.size(), 0, h, members);
  EXPECT_EQ(members.size(), h.nodes.size());
  // Nodes 1 and 6 are plain columns and drop out; the two cells named v sit side by side and both
  // stay.
  EXPECT_EQ(pivot_leaves_named(std::vector<NodeId>{1, 4, 5, 6}, h, "v"), (std::vector<NodeId>{4, 5}));

  std::vector<NodeId> cols{1, 6, 4};
  // The flag says that the run has ended: node 6 is a plain column but nested under g1, so the
  // count stops at 1.
  EXPECT_EQ(leading_plain_columns(cols, 0, h, 0), std::make_pair(true, std::size_t{1}));
  HeaderTree flat;
  flat.add_child(0, "a", HeaderValue::column(0));
  flat.add_child(0, "b", HeaderValue::column(1));
  flat.add_child(0, "c", HeaderValue::pivot_cell(0, 0));
  std::vector<NodeId> fc{1, 2, 3};
  EXPECT_EQ(leading_plain_columns(fc, 0, flat, 0), std::make_pair(true, std::size_t{2}));
  // The last argument is the count so far. Both columns are plain and the span ends without a
  // stop, so the result is 1 + 2 = 3 and the run may go on in a further span.
  EXPECT_EQ(leading_plain_columns(std::span(fc).first(2), 0, flat, 1), std::make_pair(false, std::size_t{3}));
}

TEST(Order, PaintAndFitOrders) {
  HeaderTree h;
  for (const char* k : {"a", "b", "c", "d"}) h.add_child(0, k, HeaderValue::column(0));
  std::vector<HeaderTree::LeafLayout> cols{{0, 10, 1}, {10, 10, 2}, {20, 10, 3}, {30, 10, 4}};
  auto paint = [&](std::unordered_set<NodeId> dragged, std::size_t frozen) {
    // Six old entries for four columns, so a fill that only overwrote the front would leave a
    // stale tail.
    std::vector<std::size_t> out{7, 7, 7, 7, 7, 7};  // storage of an earlier frame
    order::column_paint_order(std::span<const HeaderTree::LeafLayout>(cols), dragged, frozen, out);
    return out;
  };
  EXPECT_EQ(paint({}, 0), (std::vector<std::size_t>{0, 1, 2, 3}));
  // Results are positions in cols, while dragged holds node ids: node 1 is position 0. Scrolling
  // columns come first, then the frozen ones, and the dragged ones last, so that they are painted
  // over the others.
  EXPECT_EQ(paint({1}, 2), (std::vector<std::size_t>{2, 3, 1, 0}));
  EXPECT_EQ(paint({3}, 1), (std::vector<std::size_t>{1, 3, 0, 2}));
  const std::vector<NodeId> leaves{1, 2, 3, 4};
  EXPECT_EQ(order::frozen_column_count(9, leaves, h), 4u);
  EXPECT_EQ(order::frozen_column_count(2, leaves, h), 2u);
  EXPECT_EQ(order::frozen_column_count(0, leaves, h), 0u);
  std::vector<NodeId> headers{9};
  order::header_paint_order(h, {2}, headers);
  EXPECT_EQ(headers, (std::vector<NodeId>{1, 3, 4, 2}));
  order::header_paint_order(h, {}, headers);
  EXPECT_EQ(headers, (std::vector<NodeId>{1, 2, 3, 4}));
  h.move_child(0, 3, 0);
  // The answer follows the header, where d now stands first, not the request; the unknown id 99
  // and the root are dropped.
  EXPECT_EQ(order::fit_request_order(h, std::vector<NodeId>{1, 4, 99, 0}), (std::vector<NodeId>{4, 1}));
  EXPECT_EQ(order::fit_request_order(h, std::nullopt).size(), 4u);
}

// Counting starts at the first leaf and stops for good at the first one that does not qualify, so
// in {nested, a} the plain column a no longer counts.
TEST(Order, FrozenColumnsStopAtTheFirstNestedOrPivotLeaf) {
  HeaderTree h;
  NodeId a = h.add_child(0, "a", HeaderValue::column(0));
  NodeId g = h.add_child(0, "g", HeaderValue::label());
  NodeId nested = h.add_child(g, "n", HeaderValue::column(1));
  NodeId b = h.add_child(0, "b", HeaderValue::column(2));
  NodeId pc = h.add_child(0, "p", HeaderValue::pivot_cell(0, 0));
  struct Case {
    std::vector<NodeId> leaves;
    std::uint64_t pinned;
    std::size_t frozen;
  } cases[] = {
      {{a, b, nested}, 5, 2},  // a nested leaf ends the block
      {{a, pc, b}, 5, 1},      // so does a pivot cell
      {{a, 0, b}, 5, 1},       // and an empty slot
      {{nested, a}, 5, 0},
      {{a, b}, 1, 1},          // the setting bounds it
  };
  for (const auto& c : cases) EXPECT_EQ(order::frozen_column_count(c.pinned, c.leaves, h), c.frozen);
}

// NaN breaks both steps under the usual operators: it never equals itself, so duplicates would
// stay, and < over it is no valid sort order. Here the seven requests shrink to five, sorted by
// text first, with NaN after 5.0.
TEST(Order, FitRequestsDedupeWithNaNInTotalOrder) {
  const float nan = std::nanf("");
  std::vector<order::TextMeasure> r{
      {"b", 12.0f, 16.0f, nan, 400}, {"a", 12.0f, 16.0f, 10.0f, 600}, {"b", 12.0f, 16.0f, nan, 400},
      {"a", 12.0f, 16.0f, 10.0f, 400}, {"ab", nan, 16.0f, 10.0f, 400}, {"b", 12.0f, 16.0f, 5.0f, 400},
      {"a", 12.0f, 16.0f, 10.0f, 400},
  };
  order::prepare_fit_requests(r);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].text, "a");
  EXPECT_EQ(r[0].weight, 400);
  EXPECT_EQ(r[1].weight, 600);
  EXPECT_EQ(r[2].text, "ab");
  EXPECT_EQ(r[3].extra, 5.0f);
  EXPECT_TRUE(std::isnan(r[4].extra));
}

TEST(ScaleLookup, ReadsDerivedExtremesOfGroups) {
  Tree<Row> t;
  t.level_columns = {col("L", 0)};
  t.value_columns = {col("V", 1, Aggregate::Sum), col("V#0", 1)};
  t.value_columns[1].derived = true;
  // Sends extreme 0 of column 0 to the value column at index 1. It is the only entry, so asking
  // for the other extreme gives an empty cell.
  t.derived_extremes[{0, 0}] = 1;
  NodeId row = t.insert_row({T("g"), I(7)});
  t.refresh_aggregates();
  NodeId g = t.parent(row);
  ScaleLookup bar{HeaderValue::column(0), &t, nullptr};
  EXPECT_EQ(bar.cell(false, g), F(7.0));
  EXPECT_EQ(bar.cell(true, g), CellValue::empty());  // a Bar keeps only a maximum
  // Data rows get an empty cell; the lookup answers for the group above them.
  EXPECT_EQ(bar.cell(false, row), CellValue::empty());
  EXPECT_EQ((ScaleLookup{HeaderValue::pivot_cell(0, 0), &t, nullptr}).cell(false, g), CellValue::empty());
  EXPECT_EQ((ScaleLookup{HeaderValue::label(), &t, nullptr}).cell(false, g), CellValue::empty());
}

}  // namespace
}  // namespace table
