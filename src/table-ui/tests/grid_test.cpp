// The grid record and its geometry: defaults, the per-row and per-point
// operations, the built-in cell painters, the width rule and layouts, level
// buttons, stored widths, fit sampling, and the row index upkeep with
// toggles and deferral.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "grid_fixture.hpp"
#include "table/header.hpp"

namespace table {
namespace {

using namespace grid_testing;

// ---------------------------------------------------------------------------
// Construction and one-row operations

TEST(GridDefaults, NewTableHasThePartDefaultsAndNoRows) {
  Table t = Table::make();
  EXPECT_FALSE(t.rows);
  EXPECT_EQ(t.row_height, 26.0f);
  EXPECT_EQ(t.header_row_height, 28.0f);
  EXPECT_EQ(t.text_metrics.font_size, 13.0f);
  EXPECT_EQ(t.text_metrics.line_height, 18.0f);
  EXPECT_EQ(t.header_weight, 600);
  EXPECT_EQ(t.strong_weight, 600);
  EXPECT_EQ(t.emphasis_weight, 500);
  EXPECT_EQ(t.tree_column_width, 220.0f);
  EXPECT_EQ(t.row_window_extra, 200u);
  EXPECT_EQ(t.scrollbar_width, 10.0f);
  EXPECT_EQ(t.scrollbar_thickness, 4.0f);
  EXPECT_EQ(t.scrollbar_inset, 2.0f);
  EXPECT_EQ(t.pixel_scale, 1.0f);
  EXPECT_TRUE(t.header_rule);
  // The six flags are joined with || so that a single one switched on by default fails the line.
  EXPECT_FALSE(t.header_fill || t.zebra || t.row_lines || t.column_lines || t.cell_mode || t.horizontal_scroll);
  EXPECT_EQ(t.reveal_mode, 2);
  EXPECT_EQ(t.vbar.axis, 1);
  EXPECT_EQ(t.hbar.axis, 0);
  EXPECT_EQ(t.header.nodes.size(), 1u);
  // The loop proves that ids 0 to 4 have painters, and the size check after it proves that no
  // other id does.
  for (std::uint16_t id = 0; id <= 4; ++id) EXPECT_TRUE(t.painters.contains(id)) << id;
  EXPECT_EQ(t.painters.size(), 5u);

  // Without rows every per-row operation is empty, and reveal still opens
  // the key's ancestors.
  EXPECT_FALSE(t.hit_cell(10, 40));
  EXPECT_FALSE(t.row_rect(kT1));
  EXPECT_FALSE(t.cell_at(0, 0, 0, 10, 40));
  // Expansion is kept in the view by key and not by row, so closing a group and opening it again
  // through reveal works before any tree is set.
  t.view.set_expanded(kEU, false);
  t.reveal(kT1);
  EXPECT_TRUE(t.view.is_expanded(kEU));
  std::vector<std::pair<std::string, float>> alphas{{kT1, 0.5f}};
  // This entry is planted so the call has something to clear: no key can be matched to a row here,
  // yet the old alphas must still go.
  t.row_alpha[3] = 0.2f;
  t.set_row_alpha(alphas);
  EXPECT_TRUE(t.row_alpha.empty());
}

TEST(GridRows, RevealExpandsExactlyTheAncestorsAndScrollsTheRowIntoView) {
  Table t = grid(30);  // 2 + 4 + 120 rows: far more than the 372 px body
  // EU is closed as a control. It is not on the path to the target, so reveal must leave it closed
  // while it opens US and US/B.
  t.view.set_expanded(kEU, false);
  t.view.set_expanded(key({"US"}), false);
  t.view.set_expanded(key({"US", "B"}), false);
  const std::string target = key({"US", "B", "t120"});
  t.reveal(target);
  EXPECT_TRUE(t.view.is_expanded(key({"US"})));
  EXPECT_TRUE(t.view.is_expanded(key({"US", "B"})));
  EXPECT_FALSE(t.view.is_expanded(kEU)) << "not an ancestor";
  // The index is looked up after reveal because opening US and US/B moves the rows. With EU
  // closed, 2 regions, 2 desks and 60 trades remain, 64 rows or 1664 px against a 372 px body.
  const auto r = *t.rank()->index_of(*t.tree(), node_of(t, target));
  const float top = static_cast<float>(r) * t.row_height;
  // The two bounds together mean the whole row is in view: its top is not above the offset and its
  // bottom is not below the offset plus the viewport.
  EXPECT_LE(t.scroll_y.offset, top);
  EXPECT_GE(t.scroll_y.offset + t.scroll_y.viewport, top + t.row_height);
}

TEST(GridRows, RowRectOfScrolledAndPartlyVisibleRows) {
  Table t = grid(30);
  t.scroll_y.offset = 60;  // row 0 (EU) is above the body, row 2 partly visible
  // Row 0 would run from 28 - 60 = -32 to -6, which is wholly above the body, so there is no rect
  // at all.
  EXPECT_FALSE(t.row_rect(kEU));
  auto r = t.row_rect(kT1);  // row 2: y = 28 + 52 - 60 = 20 (above the body top at 28)
  ASSERT_TRUE(r);
  EXPECT_FLOAT_EQ(r->y, 20.0f);
  // The rect is not cut at the body's edge. Row 2 runs from 20 to 46 and keeps its full 26 px
  // though 8 of them lie under the header.
  EXPECT_EQ(r->height, 26.0f);
  EXPECT_EQ(r->width, 800.0f);
}

TEST(GridRows, LandRowSetsOffsetsOnlyBeyondATenthOfAPixel) {
  struct Case {
    float x, y;
    // What the call must leave behind: whether row_offsets still has an entry for the row, and
    // whether landing_row is set.
    bool offset, landing;
    // The expected sideways distance from the row's own x of 0, so it equals x except where x is
    // within the tenth of a pixel.
    float dx;
  };
  // t1 is row 2: its own place is (0, 28 + 52) = (0, 80).
  const Case cases[] = {
      {0.05f, 80.05f, false, false, 0},  // its own place
      {30, 80, false, true, 30},         // only sideways
      {0, 120, true, true, 0},           // only down
      {12, 70, true, true, 12},
  };
  for (const Case& c : cases) {
    Table t = grid();
    const NodeId n = node_of(t, kT1);
    // An old offset and an old fade are planted first. Cases that expect no offset then show that
    // the stale 44 is erased and not just left unset, and every case must drop the fade.
    t.row_offsets[n] = 44;
    t.fades[n] = 0.5f;
    t.land_row(kT1, c.x, c.y);
    EXPECT_EQ(t.row_offsets.contains(n), c.offset) << c.x << "," << c.y;
    // A landing is expected for a move on either axis. The purely vertical case sets it too, with
    // a sideways distance of 0.
    EXPECT_EQ(t.landing_row.has_value(), c.landing);
    EXPECT_FLOAT_EQ(t.landing_dx, c.dx);
    EXPECT_FALSE(t.fades.contains(n));
  }
}

TEST(GridRows, SetRowAlphaClampsAndKeepsTheLaterPair) {
  Table t = grid();
  const std::vector<std::pair<std::string, float>> alphas{
      {kEU, 1.7f}, {kEUA, -0.2f}, {kT1, 0.3f}, {kT1, 0.6f}, {"no such row", 0.5f}};
  t.set_row_alpha(alphas);
  // Five pairs leave three entries: the two for t1 share one node, where 0.6 replaces 0.3, and the
  // unknown key matches no row.
  EXPECT_EQ(t.row_alpha.size(), 3u);
  EXPECT_EQ(t.row_alpha.at(node_of(t, kEU)), 1.0f);
  EXPECT_EQ(t.row_alpha.at(node_of(t, kEUA)), 0.0f);
  EXPECT_EQ(t.row_alpha.at(node_of(t, kT1)), 0.6f);
  // Each call replaces the whole set, so an empty list takes away every alpha.
  t.set_row_alpha({});
  EXPECT_TRUE(t.row_alpha.empty());
}

TEST(GridRows, HitCellFindsTheCaretAndNothingInTheGutterOrAtNaN) {
  Table t = grid();
  // Tree column 0..220 wide in fit mode of 800 px: widths stretch by 800 / 550.
  const auto layout = t.column_layout();
  ASSERT_EQ(layout.size(), 4u);
  // EU is row 0 at y 28..54; depth 1: caret zone [8, 28].
  auto hit = t.hit_cell(10, 40);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->key, kEU);
  EXPECT_EQ(hit->column, 0u);
  EXPECT_EQ(hit->action, CellAction::toggle());
  // x 60 is still inside the tree column, about 320 px wide here, but past the caret zone that
  // ends at 28. Being over a cell is not enough for a hit.
  EXPECT_FALSE(t.hit_cell(60, 40)) << "beside the caret the painter claims nothing";
  // Every comparison with NaN is false, so a range check written as a rejection would let it
  // through. Both coordinates are tried for that reason.
  EXPECT_FALSE(t.hit_cell(std::nan(""), 40));
  EXPECT_FALSE(t.hit_cell(10, std::nan("")));
  EXPECT_FALSE(t.hit_cell(10, 20)) << "in the header";
  t.scrollbar_gutter = true;
  // x 795 lies in the last 10 px of the 800 px grid, and 10 is the default scrollbar width.
  EXPECT_FALSE(t.hit_cell(795, 40));
}

// ---------------------------------------------------------------------------
// Built-in painters

CellContext context(const TreeBase& tree, NodeId node, CellValue v) {
  // Builds the smallest context a painter needs. It keeps a pointer to the tree, so the tree must
  // outlive the context. The value is passed in separately and need not match what the row stores,
  // and callers may change depth or expansion afterwards.
  CellContext c;
  c.tree = &tree;
  c.style = &TableStyle::fallback();
  c.node = node;
  c.depth = tree.depth(node);
  c.has_children = !tree.children(node).empty();
  c.value = std::move(v);
  // With 0 the painter picks the alignment from the value: the text painter cases below expect 2
  // for numbers and 1 for the rest.
  c.cell_align = 0;
  return c;
}

TEST(GridPainters, TreeColumnPlacesCaretAndTextByDepth) {
  auto tree = trades();
  TreeColumnPainter p;
  PaintList list;
  const Rect cell{100, 0, 300, 26};
  // A row at depth 1 (a child of the root): no caret, text box from 128.
  Tree<Row> flat;
  flat.value_columns = {table::testing::col("Name", 0)};
  const NodeId leaf = *flat.push_row(0, Row{T("solo")});
  CellContext c1 = context(flat, leaf, T("solo"));
  // Depth 1 adds no indent, so the row's content starts at 100 + 8 = 108. The text still begins 20
  // px later, at 128, although no caret is drawn, which lines leaves up with groups of the same
  // depth.
  p.paint(c1, cell, list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_FLOAT_EQ(std::get<ui_paint::op::Text>(list.ops[0]).rect.x, 128.0f);
  list.ops.clear();
  // A group at depth 3 (a desk made deeper): caret at 144, text at 160.
  const NodeId desk = tree->find_by_path(kEUA).second;
  CellContext c3 = context(*tree, desk, {});
  // The desk's real depth is 2. Overriding it shows that the painter indents by the context's
  // depth and does not ask the tree: 16 px for each level past the first, so 32 here.
  c3.depth = 3;
  c3.expanded = true;
  p.paint(c3, cell, list);
  // The order of the list matters to the checks below: the caret icon comes first, then the text.
  ASSERT_EQ(list.size(), 2u);
  const auto& icon = std::get<ui_paint::op::Icon>(list.ops[0]);
  EXPECT_EQ(icon.name, "caret-down");
  EXPECT_FLOAT_EQ(icon.rect.x, 144.0f);
  EXPECT_FLOAT_EQ(std::get<ui_paint::op::Text>(list.ops[1]).rect.x, 160.0f);
  EXPECT_TRUE(std::get<ui_paint::op::Text>(list.ops[1]).strong);
  list.ops.clear();
  c3.expanded = false;
  p.paint(c3, cell, list);
  EXPECT_EQ(std::get<ui_paint::op::Icon>(list.ops[0]).name, "caret-right");

  // Hit zone [i, i + 20] with i = 100 + 32 + 8 = 140, both ends included.
  struct Hit {
    double x;
    bool toggles;
  };
  for (const Hit& h : {Hit{140, true}, Hit{160, true}, Hit{160.5, false}, Hit{139.9, false}})
    EXPECT_EQ(p.hit_test(c3, cell, h.x, 10).has_value(), h.toggles) << h.x;
  // For this row the zone would be 108 to 128, so x 128 is on its inclusive end and would toggle
  // if the row had children. The refusal comes from the missing children and not from the
  // position.
  EXPECT_FALSE(p.hit_test(c1, cell, 128, 10)) << "a row without children";
  // With whole_cell set the caret zone no longer limits the hit: 390 is far right of it but still
  // inside the cell, which ends at 400.
  p.whole_cell = true;
  EXPECT_TRUE(p.hit_test(c3, cell, 390, 10));
}

TEST(GridPainters, TextPainterAlignsAndColoursByValue) {
  auto tree = trades();
  const NodeId row = tree->find_by_path(kT1).second;
  const NodeId group = tree->find_by_path(kEU).second;
  TextPainter text;
  // The flag turns on the colour for values below zero. It does not change positive numbers, as
  // the last case shows.
  TextPainter signed_text(true);
  const TableStyle& s = TableStyle::fallback();
  struct Case {
    CellPainter* painter;
    NodeId node;
    CellValue v;
    std::uint8_t align;
    Rgba colour;
  };
  const Case cases[] = {
      {&text, row, I(5), 2, s.text},
      {&text, row, T("x"), 1, s.text},
      {&text, group, CellValue::not_available(), 1, s.muted_text},
      {&signed_text, row, I(-3), 2, s.negative_text},
      {&signed_text, row, F(-0.5), 2, s.negative_text},
      {&signed_text, row, F(2), 2, s.text},
  };
  for (const Case& c : cases) {
    PaintList list;
    c.painter->paint(context(*tree, c.node, c.v), Rect{0, 0, 100, 26}, list);
    ASSERT_EQ(list.size(), 1u);
    const auto& op = std::get<ui_paint::op::Text>(list.ops[0]);
    EXPECT_EQ(op.align, c.align) << op.text;
    EXPECT_EQ(op.colour, to_paint(c.colour)) << op.text;
    // The text box is the cell less 8 px at each side: x 8 and a width of 100 - 16 = 84, whatever
    // the alignment.
    EXPECT_FLOAT_EQ(op.rect.x, 8.0f);
    EXPECT_FLOAT_EQ(op.rect.width, 84.0f);
  }
  PaintList none;
  // An empty value adds nothing to the list. That differs from a value marked not available, which
  // is drawn in the muted colour.
  text.paint(context(*tree, row, {}), Rect{0, 0, 100, 26}, none);
  EXPECT_TRUE(none.empty());
}

// A parent with derived extremes: children's Qty max 10 (min -10 / max 30
// for the signed case), read through the context's scale lookup.
struct BarTree {
  Tree<Row> tree;
  NodeId parent = 0;
  std::vector<NodeId> kids;
  // Column 0 holds the values, and columns 1 and 2 hold its largest and smallest value in the
  // parent's row. Each child pushes just one cell, since the other two columns are derived.
  BarTree(std::vector<CellValue> values, bool with_min) {
    tree.value_columns = {table::testing::col("v", 0, Aggregate::Sum), table::testing::col("max", 0, Aggregate::Max),
                          table::testing::col("min", 0, Aggregate::Min)};
    tree.value_columns[1].derived = true;
    tree.value_columns[2].derived = true;
    tree.value_columns[2].derived_min = true;
    // Maps source column 0 to the index of the column with its extreme: second key part 0 leads to
    // the maximum in column 1, part 1 to the minimum in column 2.
    tree.derived_extremes[DerivedKey{0, 0}] = 1;
    if (with_min) tree.derived_extremes[DerivedKey{0, 1}] = 2;
    parent = tree.group_child(0, T("g"));
    for (auto& v : values) kids.push_back(*tree.push_row(parent, Row{v}));
    // The aggregates are worked out after the last row is pushed, so the parent's extremes cover
    // all the children when a painter reads them.
    tree.refresh_aggregates();
  }
  // The value painted is the caller's and may differ from the one stored for child i. That lets a
  // test draw 15 against a sibling maximum that stays 10. The context points into this object, so
  // the BarTree must outlive it and stay where it is.
  CellContext ctx(std::size_t i, CellValue v) {
    CellContext c = context(tree, kids[i], std::move(v));
    c.scales = ScaleLookup{HeaderValue::column(0), &tree, nullptr};
    return c;
  }
};

TEST(GridPainters, BarFillsTheShareOfTheSiblingsMaximum) {
  BarTree b({I(5), I(10), I(-2)}, false);
  BarPainter bar(false);
  const Rect cell{0, 0, 104, 26};  // track 2..102, 100 wide
  struct Case {
    CellValue v;
    std::size_t ops;
    float fill;  // width of the bar, -1 for none
  };
  const Case cases[] = {
      {I(5), 3, 50},      // track, bar, text
      {I(15), 3, 100},    // above the maximum: full
      {I(-2), 2, -1},     // negative: track and text
      {T("x"), 0, -1},    // not a number: nothing at all
      {CellValue{}, 0, -1},
  };
  // Every case paints on child 0, so the scale is the same each time and the result depends on the
  // value alone: 5 of 10 fills 50 of the 100 px, and 15 is capped at 100.
  for (const Case& c : cases) {
    PaintList list;
    bar.paint(b.ctx(0, c.v), cell, list);
    ASSERT_EQ(list.size(), c.ops) << c.v.to_text();
    if (c.fill >= 0) { EXPECT_FLOAT_EQ(std::get<ui_paint::op::FillRoundedRect>(list.ops[1]).rect.width, c.fill); }
  }
  // An only child draws just the text.
  BarTree only({I(5)}, false);
  PaintList list;
  bar.paint(only.ctx(0, I(5)), cell, list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<ui_paint::op::Text>(list.ops[0]));
  // A "Red" column uses the red set.
  std::string red = "Red";
  CellContext rc = b.ctx(0, I(5));
  // The context holds a pointer to the colour name, so the string has to live until paint has run.
  rc.bar_colour = &red;
  PaintList rl;
  bar.paint(rc, cell, rl);
  EXPECT_EQ(std::get<ui_paint::op::FillRoundedRect>(rl.ops[1]).colour, to_paint(TableStyle::fallback().bar_red.bar));
}

TEST(GridPainters, SignedBarPutsZeroBetweenTheExtremes) {
  BarTree b({I(-10), I(30), I(0)}, true);
  BarPainter bar(true);
  // The range is 30 - (-10) = 40 and zero lies 10 / 40 of the way along, 25 px into the track.
  // Positive bars grow right from x 27 and negative ones end there.
  const Rect cell{0, 0, 104, 26};  // track x 2, width 100; zero at 2 + 25
  struct Case {
    CellValue v;
    float x, width;
    bool red;
  };
  const Case cases[] = {
      {I(30), 27, 75, false},
      {I(-10), 2, 25, true},
      {F(-0.0), 27, 0, false},  // negative zero is not below zero
  };
  for (const Case& c : cases) {
    PaintList list;
    bar.paint(b.ctx(0, c.v), cell, list);
    // Track and bar are the two entries the checks rely on. A bar is expected for zero as well,
    // with no width.
    ASSERT_GE(list.size(), 2u) << c.v.to_text();
    const auto& fill = std::get<ui_paint::op::FillRoundedRect>(list.ops[1]);
    EXPECT_FLOAT_EQ(fill.rect.x, c.x);
    EXPECT_FLOAT_EQ(fill.rect.width, c.width);
    // The set follows the sign here, with no colour name given on the context.
    const auto& set = c.red ? TableStyle::fallback().bar_red : TableStyle::fallback().bar_default;
    EXPECT_EQ(fill.colour, to_paint(set.bar));
  }
}

// ---------------------------------------------------------------------------
// Geometry

TEST(GridGeometry, FitModeStretchesOrShrinksIntoTheWidth) {
  Table t = grid();  // widths 220 + 3 x 110 = 550
  auto layout = t.column_layout();
  EXPECT_FLOAT_EQ(layout.back().x + layout.back().width, 800.0f);
  EXPECT_NEAR(layout[0].width, 220.0f * 800.0f / 550.0f, 0.5f);
  t.rect.width = 300;
  // The stored widths now add up to 220 + 30 + 110 + 110 = 470 and must shrink into 300. The 30 is
  // neither raised to 40 nor scaled, so the other three columns share 270.
  t.view.set_width(t.header.path_key(t.header.leaves()[1]), 30.0f);  // narrower than 40 keeps its own
  layout = t.column_layout();
  float total = 0;
  for (const auto& s : layout) total += s.width;
  EXPECT_NEAR(total, 300.0f, 0.01f);
  EXPECT_FLOAT_EQ(layout[1].width, 30.0f);
  // The loop starts at 2 because column 1 has its own smaller width and is exempt from the 40 px
  // floor.
  for (std::size_t i = 2; i < layout.size(); ++i) EXPECT_GE(layout[i].width, 40.0f);
}

TEST(GridGeometry, ScrolledLayoutFloorsStretchesFreezesAndClips) {
  Table t = grid();
  t.horizontal_scroll = true;
  const auto leaves = t.header.leaves();
  t.view.set_width(t.header.path_key(leaves[1]), 12.0f);
  // Scroll mode has no exemption: a stored 12 is laid out as 40, where fit mode would keep a width
  // under the floor.
  EXPECT_FLOAT_EQ(t.column_layout()[1].width, 40.0f);

  Table s = grid();
  s.horizontal_scroll = s.stretch_columns = true;
  s.rect.width = 1100;  // 550 in 1100: every column doubles
  auto layout = s.column_layout();
  EXPECT_FLOAT_EQ(layout[0].width, 440.0f);
  EXPECT_FLOAT_EQ(layout[1].width, 220.0f);

  // Frozen: the first two top-level columns stay while the rest scroll.
  Table f = grid();
  f.horizontal_scroll = true;
  f.frozen_columns = 2;
  f.scroll_x.offset = 100;
  layout = f.column_layout();
  EXPECT_FLOAT_EQ(layout[0].x, 0.0f);
  EXPECT_FLOAT_EQ(layout[1].x, 220.0f);
  // The layout moves the column to 230, under Name, which ends at 330. It does not cut anything;
  // that is left to clip_columns.
  EXPECT_FLOAT_EQ(layout[2].x, 330.0f - 100.0f);
  // A scrolled column under the frozen edge (330) is cut there.
  f.scroll_x.offset = 150;
  // Scrolled by 150, Qty runs from 180 to 290 and lies wholly under the frozen edge at 330.
  const auto clipped = f.clip_columns(f.column_layout(), false);
  EXPECT_FLOAT_EQ(clipped[2].x, 330.0f);
  // The sum comes to 0. A fully covered column gets an empty span at the edge and not a negative
  // width of 290 - 330 = -40.
  EXPECT_FLOAT_EQ(clipped[2].width, 110.0f - 150.0f + 110.0f - 0.0f - 70.0f);

  // More frozen columns than leaves freezes the leading run only.
  f.frozen_columns = 99;
  f.scroll_x.offset = 0;
  EXPECT_EQ(f.frozen_run(f.header.leaves()), 4u);

  // Device pixels: scale 2 puts edges on halves.
  Table p = grid();
  p.horizontal_scroll = true;
  // Widths are stored by path key, so a key taken from t works in p, whose header has the same
  // columns. Unsnapped, the next column would start at 320.3, or 640.6 device pixels, and fail the
  // check.
  p.view.set_width(t.header.path_key(leaves[1]), 100.3f);
  p.pixel_scale = 2;
  for (const auto& sp : p.column_layout()) EXPECT_FLOAT_EQ(sp.x * 2, std::round(sp.x * 2));
}

TEST(GridGeometry, FrozenRunStopsAtAGroupedLeaf) {
  Table t = Table::make();
  t.rect = {0, 0, 800, 300};
  t.horizontal_scroll = true;
  t.frozen_columns = 2;
  // Starts from an empty header so that a and b are the only leaves.
  t.header = HeaderTree();
  t.header.add_child(0, "a", HeaderValue::column(0));
  const NodeId g = t.header.add_child(0, "g", HeaderValue::label());
  t.header.add_child(g, "b", HeaderValue::column(1));
  t.header.depth = 2;
  // Two columns are asked for, but the second leaf, b, sits under the group g. The run ends before
  // it, because freezing b would split off part of a group's header.
  EXPECT_EQ(t.frozen_run(t.header.leaves()), 1u);
}

TEST(GridGeometry, ColumnAtXSkipsTheTreeColumn) {
  Table t = grid();
  t.horizontal_scroll = true;
  EXPECT_FALSE(t.column_at_x(100));
  auto c = t.column_at_x(230);
  ASSERT_TRUE(c);
  // Name's place among the leaves is 1, as the tree column holds place 0 even though it is not
  // reported itself.
  EXPECT_EQ(c->first, 1u);
  EXPECT_EQ(c->second, "Name");
  EXPECT_FALSE(t.column_at_x(std::nan("")));
}

TEST(GridGeometry, LevelButtonsNeedRoomAndAHeader) {
  Table t = grid();
  t.horizontal_scroll = true;
  auto b = t.level_buttons(t.column_layout());
  ASSERT_TRUE(b.present);
  EXPECT_FLOAT_EQ(b.expand.width, 16.0f);
  // Counted back from the right edge of the tree column this gives 194, and the collapse button 20
  // px further left is at 174. The y of 6 centres 16 px in the 28 px header.
  EXPECT_FLOAT_EQ(b.expand.x, 220.0f - 8 - 2 - 16);
  EXPECT_FLOAT_EQ(b.collapse.x, b.expand.x - 4 - 16);
  EXPECT_FLOAT_EQ(b.expand.y, 6.0f);
  t.pointer = std::make_pair(double(b.collapse.x), double(b.collapse.y));
  // The answer is 0 for collapse, 1 for expand and 2 for neither, which is also the answer when
  // there is no pointer.
  EXPECT_EQ(t.level_button_at(), 0);
  t.pointer = std::make_pair(double(b.expand.x + 16), double(b.expand.y + 16));
  EXPECT_EQ(t.level_button_at(), 1) << "edges inclusive";
  t.pointer.reset();
  EXPECT_EQ(t.level_button_at(), 2);

  t.header_row_height = 9;
  EXPECT_FALSE(t.level_buttons(t.column_layout()).present);
  t.header_row_height = 28;
  // In a 50 px column the same sums would put expand at 24 and collapse at 4.
  t.view.set_width(t.header.path_key(t.header.leaves()[0]), 50.0f);
  EXPECT_FALSE(t.level_buttons(t.column_layout()).present) << "collapse x + 4 < x + 8";
}

TEST(GridGeometry, SetColumnWidthStoresOnlyChangesAndClearsPivotTwins) {
  Table t = grid();
  const NodeId leaf = t.header.leaves()[1];
  t.set_column_width(leaf, 90);
  // The generation counter shows whether the view was written to: it must stand still when the
  // same width is set again.
  const auto g = t.view.generation();
  t.set_column_width(leaf, 90);
  EXPECT_EQ(t.view.generation(), g);
  // NaN is unequal even to itself, so no comparison with the stored width can find it unchanged.
  t.set_column_width(leaf, std::nanf(""));
  EXPECT_GT(t.view.generation(), g) << "a NaN width is always stored";

  // A value field's columns under two pivot keys: a user width on either
  // (its path key ends in the field's key) would shadow the pivot width, so
  // setting that width drops them; widths of other columns stay.
  Table p = Table::make();
  const NodeId east = p.header.add_child(0, "east", HeaderValue::label());
  const NodeId west = p.header.add_child(0, "west", HeaderValue::label());
  const NodeId q = p.header.add_child(east, "Qty", HeaderValue::pivot_cell(0, 0));
  p.header.add_child(west, "Qty", HeaderValue::pivot_cell(1, 0));
  const std::string sep(1, kKeySeparator);
  // A stored key is dropped when it ends in a separator followed by the field's key, at any depth.
  // The third key belongs to no column of this header, so the match is on the key's text.
  const std::string dropped[] = {"east" + sep + "Qty", "west" + sep + "Qty", "a" + sep + "b" + sep + "Qty"};
  // Near misses that must stay: the bare field key with no separator before it, the field in front
  // and not at the end, a longer last part, and a group's own key.
  const std::string kept[] = {"Qty", "Qty" + sep + "east", "east" + sep + "Qtys", "east"};
  for (const auto& k : dropped) p.view.set_width(k, 70);
  for (const auto& k : kept) p.view.set_width(k, 80);
  // The width is set through the column under east, yet the width stored for its twin under west
  // must go too.
  p.set_column_width(q, 120);
  EXPECT_EQ(p.view.pivot_width("Qty"), 120.0f);
  for (const auto& k : dropped) EXPECT_FALSE(p.view.width(k)) << k;
  for (const auto& k : kept) EXPECT_TRUE(p.view.width(k)) << k;
  EXPECT_EQ(p.leaf_width(q), 120.0f) << "the pivot width now shows";
  const auto g2 = p.view.generation();
  p.set_column_width(q, 120);
  EXPECT_EQ(p.view.generation(), g2) << "nothing left to drop, the width unchanged";
}

TEST(GridGeometry, FitSampleTakesEachRequestedLeafOnceWithItsExtras) {
  Table t = grid();
  t.rect.height = 200;
  t.ensure_rows();
  const auto leaves = t.header.leaves();
  // An entry without a list asks for all leaves. The second entry names one of them again, and the
  // sample must still hold one group per leaf.
  t.fit_queue.push_back(std::nullopt);
  t.fit_queue.push_back(std::vector<NodeId>{leaves[1]});
  auto s = t.fit_sample();
  ASSERT_TRUE(s);
  EXPECT_TRUE(t.fit_queue.empty());
  ASSERT_EQ(s->groups.size(), leaves.size());
  EXPECT_EQ(s->sequence, 1u);
  EXPECT_EQ(t.fit_requested, 1u);

  // Price is listed twice and before Name, and 0 is the header's root and no leaf. The groups come
  // out once each in column order, with 0 skipped.
  t.fit_queue.push_back(std::vector<NodeId>{leaves[3], leaves[3], leaves[1], 0});
  s = t.fit_sample();
  ASSERT_EQ(s->groups.size(), 2u);
  EXPECT_EQ(s->groups[0].key, "Name");
  EXPECT_EQ(s->groups[1].key, "Price");

  // The header label carries the margins; a sorted column 14 more.
  auto header_extra = [&](const FitSample& f, const std::string& text) {
    for (const auto& m : f.groups[0].measures)
      if (m.text == text) return m.extra;
    return -1.0f;
  };
  t.fit_queue.push_back(std::vector<NodeId>{leaves[1]});
  const float plain = header_extra(*t.fit_sample(), "Name");
  t.sort = std::make_pair(std::string("Name"), false);
  // Taking a sample empties the queue, so the leaf has to be queued again before each one.
  t.fit_queue.push_back(std::vector<NodeId>{leaves[1]});
  EXPECT_FLOAT_EQ(header_extra(*t.fit_sample(), "Name"), plain + 14.0f);
  // Every distinct text once, and row texts carry the box margins (8 + 8).
  t.fit_queue.push_back(std::vector<NodeId>{leaves[1]});
  s = t.fit_sample();
  EXPECT_FLOAT_EQ(header_extra(*s, "t1"), 16.0f);

  Table empty = Table::make();
  empty.fit_queue.push_back(std::nullopt);
  // Without rows the request is used up, not kept for later, and no sequence number is spent on
  // it.
  EXPECT_FALSE(empty.fit_sample());
  EXPECT_TRUE(empty.fit_queue.empty());
  EXPECT_EQ(empty.fit_requested, 0u);
}

// ---------------------------------------------------------------------------
// Row index upkeep and toggles

TEST(GridRowIndex, CollapsesPatchExpandsAndLongLogsRebuild) {
  Table t = grid();
  const auto builds = t.rank_builds();
  const auto total = t.rank()->total();  // 18
  t.view.set_expanded(kEUA, false);
  t.view.set_expanded(key({"EU", "B"}), false);
  t.view.set_expanded(key({"US", "A"}), false);
  t.ensure_rows();
  EXPECT_EQ(t.rank_builds(), builds) << "three collapses patch";
  // Each of the three desks hides its 3 trades, so 18 rows become 9.
  EXPECT_EQ(t.rank()->total(), total - 9);
  t.view.set_expanded(kEUA, true);
  t.ensure_rows();
  EXPECT_EQ(t.rank_builds(), builds + 1) << "an expand rebuilds";

  // 33 collapses in one log rebuild; so does one expand among collapses.
  Table big = grid(1);
  const auto b0 = big.rank_builds();
  // The same group flips 33 times and ends closed, 17 closes and 16 opens in one log. However many
  // changes there are, they cost a single rebuild.
  for (int i = 0; i < 33; ++i) big.view.set_expanded(key({"EU"}), i % 2 == 1);
  big.ensure_rows();
  EXPECT_EQ(big.rank_builds(), b0 + 1);
}

TEST(GridRowIndex, ToggleReleaseAndLevelButtons) {
  Table t = grid();
  // Sets the state a press on the caret would leave, so the release can be tested without any
  // pointer geometry.
  t.pending_toggle = kEUA;
  auto ev = t.pointer_up();
  ASSERT_TRUE(ev);
  const auto* toggled = std::get_if<TableEvent::Toggled>(&ev->v);
  ASSERT_TRUE(toggled);
  EXPECT_EQ(toggled->key, kEUA);
  // The event carries the state after the toggle. EU/A was open, so it reports false, and its 3
  // trades leave 15 of the 18 rows.
  EXPECT_FALSE(toggled->expanded);
  EXPECT_EQ(t.rank()->total(), 15u);

  // Collapse one level: the deepest expanded groups (depth 2).
  t.level_press = Table::LevelPress{false, 0, 0};
  // A level press gives the host no event, though it may change many groups at once.
  EXPECT_FALSE(t.pointer_up());
  EXPECT_FALSE(t.view.is_expanded(key({"US", "B"})));
  EXPECT_TRUE(t.view.is_expanded(kEU));
  EXPECT_EQ(t.rank()->total(), 6u);
  // Expand one level: the shallowest collapsed groups (depth 2 again).
  t.view.set_expanded(kEU, false);
  t.level_press = Table::LevelPress{true, 0, 0};
  t.pointer_up();
  EXPECT_TRUE(t.view.is_expanded(kEU));
  EXPECT_FALSE(t.view.is_expanded(kEUA));

  // A header press delivers a click.
  t.header_press = Table::HeaderPress{true, t.header.leaves()[2], 0, 0};
  ev = t.pointer_up();
  ASSERT_TRUE(ev && std::holds_alternative<TableEvent::HeaderClicked>(ev->v));
  EXPECT_EQ(std::get<TableEvent::HeaderClicked>(ev->v).key, "Qty");
}

TEST(GridRowIndex, DeferredTogglesKeepTheRowsUntilTheHostReplacesThem) {
  Table t = Table::make();
  t.rect = {0, 0, 800, 400};
  t.set_shared_tree(std::shared_ptr<const TreeBase>(trades().release()));
  // One desk is closed before deferral is switched on, which gives the test a group to expand
  // later. The grid starts at 15 rows.
  t.view.set_expanded(kEUA, false);
  t.ensure_rows();
  t.defer_toggles = true;
  t.deferral_open = 7;
  const auto total = t.rank()->total();
  const auto builds = t.rank_builds();
  // Without a pending deferral a collapse applies at once.
  EXPECT_FALSE(t.toggle(key({"US", "A"})));
  EXPECT_EQ(t.rank()->total(), total - 3);
  // An expand is deferred: caret shows it, the rows do not change.
  const auto before = t.rank()->total();
  EXPECT_TRUE(t.toggle(kEUA));
  ASSERT_TRUE(t.deferral);
  EXPECT_EQ(t.deferral->token, 7u);
  EXPECT_EQ(t.deferred_expanded.at(node_of(t, kEUA)), 1u);
  t.ensure_rows();
  EXPECT_EQ(t.rank()->total(), before);
  // A later collapse joins the pending deferral.
  const auto builds_mid = t.rank_builds();
  // A collapse that would apply at once on its own has to wait here, because an earlier expand is
  // still pending. Both changes then take effect together, and until then the rows stay at 12.
  EXPECT_FALSE(t.toggle(key({"EU", "B"})));
  // In this map 1 means shown as open and 0 shown as closed.
  EXPECT_EQ(t.deferred_expanded.at(node_of(t, key({"EU", "B"}))), 0u);
  EXPECT_EQ(t.deferral->changes.size(), 2u);
  t.ensure_rows();
  EXPECT_EQ(t.rank_builds(), builds_mid);
  EXPECT_GE(builds_mid, builds);
  // The host's reprojected rows for the token end the deferral and the rows
  // open with a sweep from where they stood.
  t.set_shared_tree(std::shared_ptr<const TreeBase>(trades().release()));
  EXPECT_FALSE(t.deferral);
  EXPECT_TRUE(t.deferred_expanded.empty());
  // EU/A brings 3 trades and EU/B takes 3 away, so the total is 12 again. The count alone would
  // not show that the expand arrived, which is why the sweep is checked next.
  EXPECT_EQ(t.rank()->total(), before + 3 - 3);
  bool opening = false;
  for (const Sweep& s : t.sweeps) opening = opening || (!s.closing && s.node == node_of(t, kEUA));
  EXPECT_TRUE(opening);
}

TEST(GridRowIndex, ExtentsCountTheGapAndTheFortyPixelFloor) {
  Table t = grid();
  t.horizontal_scroll = true;
  t.view.set_width(t.header.path_key(t.header.leaves()[1]), 10.0f);
  t.ensure_rows();
  // The stored width of 10 counts as 40, so the content is 480 px, in step with the width the
  // column gets in the layout.
  EXPECT_FLOAT_EQ(t.scroll_x.content, 220 + 40 + 110 + 110);
  EXPECT_FLOAT_EQ(t.scroll_y.content, 18 * 26.0f);
  // While a drop preview is open the rows part by one row height, and the extent must grow with
  // them from 468 to 494 px or the last row could not be scrolled into view.
  t.drop_preview = DropPreview{DropPreview::Phase::Inside, 0, std::nullopt, 0, 0, 0};
  t.ensure_rows();
  EXPECT_FLOAT_EQ(t.scroll_y.content, 19 * 26.0f) << "the gap is one row";

  Table e = Table::make();
  e.horizontal_scroll = true;
  // A leftover offset is planted to show that it is pulled back to 0 once there is no content to
  // scroll.
  e.scroll_x.offset = 50;
  e.ensure_rows();
  EXPECT_EQ(e.scroll_x.content, 0.0f);
  EXPECT_EQ(e.scroll_x.offset, 0.0f);
}

}  // namespace
}  // namespace table
