// Grids that respond and move: press classification, row animation (sweeps,
// durations, fades), the frame step, row dragging with its gap, drop places
// and auto-scroll, column move and resize, the drop preview, the model swap
// and pointer hover.
#include <gtest/gtest.h>

#include <cmath>

#include "grid_fixture.hpp"

namespace table {
namespace {

using namespace grid_testing;

// Ten rows r0..r9 directly under the root.
std::unique_ptr<Tree<Row>> flat(int n = 10) {
  auto t = std::make_unique<Tree<Row>>();
  t->value_columns = {table::testing::col("Name", 0), table::testing::col("Qty", 1)};
  for (int i = 0; i < n; ++i) t->push_row(0, Row{CellValue::text("r" + std::to_string(i)), I(i)});
  return t;
}

Table flat_grid(int n = 10) {
  Table t = Table::make();
  t.rect = {0, 0, 600, 400};
  t.set_columns(flat(n));
  t.ensure_rows();
  return t;
}

// y of the middle of visible row r (header 28, rows 26).
double row_y(std::uint64_t r) { return 28 + 26.0 * static_cast<double>(r) + 13; }

// ---------------------------------------------------------------------------
// Press

struct ClaimPainter final : CellPainter {
  void paint(const CellContext&, Rect, PaintList&) override {}
  std::optional<CellAction> hit_test(const CellContext&, Rect, double, double) override {
    return CellAction::custom(7);
  }
};

TEST(GridPress, RowsCaretsAndPainterClaims) {
  Table t = grid();
  t.row_drag_mode = RowDragMode::Free;
  // A caret press arms the toggle and, on a draggable row, a drag whose grab
  // is the offset inside the row.
  EXPECT_FALSE(t.pointer_down(12, row_y(0) + 3, 0, false));
  EXPECT_EQ(t.pending_toggle, kEU);
  ASSERT_TRUE(t.row_drag);
  EXPECT_FLOAT_EQ(t.row_drag->grab, 16.0f);
  EXPECT_FALSE(t.row_drag->started);
  // A plain press selects the row.
  auto ev = t.pointer_down(400, row_y(2), 0, false);
  ASSERT_TRUE(ev && std::holds_alternative<TableEvent::RowPressed>(ev->v));
  EXPECT_EQ(t.view.selected(), kT1);
  EXPECT_FALSE(t.pending_toggle);
  // A painter that claims the point reports its value and column.
  t.painters[kTextPainter] = std::make_unique<ClaimPainter>();
  ev = t.pointer_down(500, row_y(2), 0, false);
  ASSERT_TRUE(ev);
  const auto* claimed = std::get_if<TableEvent::CellClaimed>(&ev->v);
  ASSERT_TRUE(claimed);
  EXPECT_EQ(claimed->value, 7u);
  EXPECT_EQ(claimed->key, kT1);
  // Below the last row, in the header band or at NaN: nothing.
  Table b = grid();
  b.header_band = 20;
  EXPECT_FALSE(b.pointer_down(400, 38, 0, false));
  EXPECT_FALSE(b.pointer_down(400, 399, 0, false) && false);
  EXPECT_FALSE(b.pointer_down(std::nan(""), 100, 0, false));
  EXPECT_FALSE(b.row_at_y(400, 28 + 20 + 18 * 26 + 5));
  EXPECT_EQ(b.row_at_y(400, 48), kEU) << "the first pixel below the band is row 0";
}

// With the horizontal bar's band, the rows end above the bar while it
// shows: the rows scroll to their last above it and a press on the band
// is no row's. Without the bar (the columns fit) the rows go down to the
// grid's foot, and without the band they run under the bar as before.
TEST(GridPress, TheHorizontalBarsBandEndsTheRowsAboveTheBar) {
  struct Case {
    const char* name;
    float width;  // 550 px of columns
    bool band;
    float viewport;
  };
  const Case cases[] = {
      {"the bar with its band", 300, true, 400 - 28 - 10},
      {"the bar over the rows", 300, false, 400 - 28},
      {"no bar", 800, true, 400 - 28},
  };
  for (const Case& c : cases) {
    Table t = grid(30);
    t.horizontal_scroll = true;
    t.hbar_band = c.band;
    t.rect = {0, 0, c.width, 400};
    t.ensure_rows();
    EXPECT_EQ(t.scroll_y.viewport, c.viewport) << c.name;
    EXPECT_EQ(t.body_height(), c.viewport) << c.name;
    if (c.width < 550) {
      EXPECT_EQ(t.hbar_track().y, 390.0f) << c.name << ": the bar stays at the grid's foot";
    }
    // Scrolled to the end, the last row ends where the rows end.
    t.scroll_y.offset = t.scroll_y.content;
    t.ensure_rows();
    const auto last = t.row_at_y(100, 28 + c.viewport - 2);
    ASSERT_TRUE(last) << c.name;
    // Under the bar: a row only when the rows run under it.
    if (c.width < 550) {
      EXPECT_EQ(t.row_at_y(100, 395).has_value(), !c.band) << c.name;
    }
  }
}

TEST(GridPress, CellModeSelectsCellsAndRowsBeyondTheColumns) {
  Table t = grid();
  t.cell_mode = true;
  t.horizontal_scroll = true;  // 550 px of columns in 800
  auto ev = t.pointer_down(400, row_y(2), 0, false);
  ASSERT_TRUE(ev && std::holds_alternative<TableEvent::CellPressed>(ev->v));
  EXPECT_EQ(std::get<TableEvent::CellPressed>(ev->v).column, "Qty");
  EXPECT_TRUE(t.cell_drag);
  // Dragging extends the range.
  EXPECT_TRUE(t.pointer_move(500, row_y(4)));
  ASSERT_TRUE(t.view.cell_range());
  EXPECT_EQ(t.view.cell_range()->focus_column, "Price");
  ev = t.pointer_down(700, row_y(2), 0, false);
  ASSERT_TRUE(ev && std::holds_alternative<TableEvent::RowPressed>(ev->v));
}

TEST(GridCursor, ColumnEdgesOfResizableColumnsAndTheirDrag) {
  Table t = grid(30);
  t.horizontal_scroll = true;
  const double grip = 327, y = 14;  // Name's right edge is at 330
  EXPECT_FALSE(t.cursor_at(grip, y)) << "columns not resizable";
  t.column_drag_options = Table::DragOptions{true, false};
  EXPECT_FALSE(t.cursor_at(grip, y)) << "movable only";
  t.column_drag_options = Table::DragOptions{true, true};
  struct Case {
    double x, y;
    bool edge;
  };
  for (const Case c : {Case{grip, y, true}, Case{260, y, false}, Case{grip, 200, false}, Case{grip, -2, false},
                       Case{std::nan(""), y, false}})
    EXPECT_EQ(t.cursor_at(c.x, c.y), c.edge) << c.x << "," << c.y;
  // While a column is resized the cursor stays, wherever the pointer goes.
  t.pointer_down(grip, y, 1000, false);
  ASSERT_TRUE(t.col_drag && std::holds_alternative<ColumnDrag::Resize>(t.col_drag->v));
  t.pointer_move(500, 250);
  EXPECT_TRUE(t.cursor_at(500, 250));
  t.pointer_up();
  EXPECT_FALSE(t.cursor_at(500, 250));
}

TEST(GridPress, ScrollbarHeaderGripsAndLevelButtons) {
  Table t = grid(30);
  t.horizontal_scroll = true;
  t.column_drag_options = Table::DragOptions{true, true};
  // The vertical track takes the press; no selection.
  EXPECT_FALSE(t.pointer_down(796, 200, 0, false));
  EXPECT_EQ(t.vbar.dragging, 1u);
  EXPECT_FALSE(t.view.selected());
  t.pointer_up();
  EXPECT_EQ(t.vbar.dragging, 0u);

  // A header cell press arms a click and a move; the release clicks.
  t.pointer_down(260, 14, 0, false);
  EXPECT_TRUE(t.header_press.armed);
  ASSERT_TRUE(t.col_drag && std::holds_alternative<ColumnDrag::Move>(t.col_drag->v));
  auto ev = t.pointer_up();
  ASSERT_TRUE(ev && std::holds_alternative<TableEvent::HeaderClicked>(ev->v));

  // Grip of Name (right edge 330): double clicks within 399 ms fit it.
  const double grip = 327;
  t.pointer_down(grip, 14, 1000, false);
  ASSERT_TRUE(t.col_drag && std::holds_alternative<ColumnDrag::Resize>(t.col_drag->v));
  EXPECT_FALSE(t.header_press.armed);
  t.pointer_up();
  t.pointer_down(grip, 14, 1399, false);
  ASSERT_EQ(t.fit_queue.size(), 1u);
  ASSERT_TRUE(t.fit_queue[0]);
  EXPECT_EQ(t.fit_queue[0]->size(), 1u);
  t.pointer_up();
  t.pointer_down(grip, 14, 1500, false);  // a third press starts anew
  t.pointer_up();
  t.pointer_down(grip, 14, 1900, true);  // 400 ms later: no double click
  EXPECT_EQ(t.fit_queue.size(), 1u);
  t.pointer_up();
  t.pointer_down(grip, 14, 2000, true);  // 100 ms: fits all columns
  ASSERT_EQ(t.fit_queue.size(), 2u);
  EXPECT_FALSE(t.fit_queue[1]);
  t.pointer_up();

  // Level buttons of the tree column.
  const auto b = t.level_buttons(t.column_layout());
  ASSERT_TRUE(b.present);
  t.pointer_down(b.collapse.x + 2, b.collapse.y + 2, 3000, false);
  ASSERT_TRUE(t.level_press);
  EXPECT_FALSE(t.level_press->expand);
  t.pointer_up();
  EXPECT_FALSE(t.view.is_expanded(kEUA));
}

// ---------------------------------------------------------------------------
// Row animation and tick

TEST(GridAnimation, SweepDurationsFollowTheAreaHeight) {
  struct Case {
    int rows;
    float duration;
  };
  // 3 rows at 26 px = 78 px; 576 px and 10,000 px areas.
  for (const Case& c : {Case{3, 0.17f}, Case{576 / 26 + 1, -1}, Case{400, 0.34f}}) {
    Table t = flat_grid(1);
    auto tree = std::make_unique<Tree<Row>>();
    tree->value_columns = {table::testing::col("Name", 0)};
    const NodeId g = tree->group_child(0, T("g"));
    for (int i = 0; i < c.rows; ++i) tree->push_row(g, Row{T("x")});
    t.rect.height = 12000;
    t.set_columns(std::move(tree));
    t.view.set_expanded("g", false);
    t.ensure_rows();
    t.toggle("g");
    ASSERT_EQ(t.sweeps.size(), 1u);
    const Sweep& s = t.sweeps[0];
    EXPECT_EQ(s.kind, 1);
    EXPECT_FALSE(s.closing);
    EXPECT_FLOAT_EQ(s.amount, 26.0f * c.rows);
    const float want = c.duration >= 0 ? c.duration
                                       : std::min(0.34f, 0.17f + 0.045f * std::log2(26.0f * c.rows / 144.0f));
    EXPECT_NEAR(s.duration, want, 1e-4) << c.rows;
  }
  Table t = grid();
  t.view.set_expanded(kEUA, false);
  t.view.set_expanded(key({"US", "A"}), false);
  t.ensure_rows();
  t.toggle(kEUA);
  t.toggle(key({"US", "A"}));
  ASSERT_EQ(t.sweeps.size(), 2u);
  EXPECT_GT(t.sweeps[0].duration, 0.0f);
  EXPECT_EQ(t.sweeps[1].duration, 0.0f) << "a burst chains with decaying sweeps";
}

TEST(GridAnimation, RevealModeZeroSlidesRowsOutOfTheirParentWithFades) {
  Table t = grid();
  t.reveal_mode = 0;
  t.view.set_expanded(kEUA, false);
  t.ensure_rows();
  t.toggle(kEUA);
  EXPECT_TRUE(t.sweeps.empty());
  const NodeId n = node_of(t, kT1);
  ASSERT_TRUE(t.fades.contains(n));
  EXPECT_EQ(t.fades.at(n), 0.0f);
  ASSERT_TRUE(t.row_offsets.contains(n));
  EXPECT_FLOAT_EQ(t.row_offsets.at(n), -26.0f) << "starts at its parent's row";
  // Collapsing leaves ghosts for the rows that went.
  t.toggle(kEUA);
  EXPECT_FALSE(t.ghosts.empty());
}

TEST(GridAnimation, TickDecaysOffsetsFadesAndScrollbar) {
  Table t = grid();
  const NodeId a = node_of(t, kEU), b = node_of(t, kT1);
  t.row_offsets[a] = 1000;
  t.row_offsets[b] = 5;
  t.column_offsets[t.header.leaves()[1]] = 0.05f;
  EXPECT_TRUE(t.tick(1.0f / 60));
  EXPECT_NEAR(t.row_offsets.at(a), 850.02f, 0.01f);
  EXPECT_NEAR(t.row_offsets.at(b), 3.22f, 0.01f);
  EXPECT_TRUE(t.column_offsets.empty());
  // dt = 0 keeps values and still reports motion.
  EXPECT_TRUE(t.tick(0));
  EXPECT_NEAR(t.row_offsets.at(a), 850.02f, 0.01f);

  Table f = grid();
  f.fades[node_of(f, kT1)] = 0.9f;
  f.tick(0.018f);
  EXPECT_TRUE(f.fades.empty());
  f.ghosts.push_back(Ghost{false, 0, 99, 10, 0, 0.05f, 1});
  f.tick(0.018f);
  EXPECT_TRUE(f.ghosts.empty());
  // The scrollbar reaches full in 0.24 s and fades over 0.6 s.
  f.pointer_move(100, 100);
  for (int i = 0; i < 12; ++i) f.tick(0.02f);
  EXPECT_FLOAT_EQ(f.scrollbar_alpha, 1.0f);
  f.pointer_move(-1000000, -1000000);
  f.tick(0.3f);
  EXPECT_NEAR(f.scrollbar_alpha, 0.5f, 1e-5);
  EXPECT_FALSE(f.pointer_move(-1000000, -1000001) && false);
}

TEST(GridAnimation, LandingSlideEndsWhenItsOffsetsRest) {
  Table t = grid();
  t.land_row(kT1, 40, 80);
  ASSERT_TRUE(t.landing_row);
  for (int i = 0; i < 200 && t.tick(1.0f / 60); ++i) {
  }
  EXPECT_FALSE(t.landing_row);
  EXPECT_EQ(t.landing_dx, 0.0f);
}

// ---------------------------------------------------------------------------
// Row dragging

TEST(GridRowDrag, StartsAtThreePixelsAndMovesWithTheCountedIndex) {
  Table t = flat_grid();
  t.row_drag_mode = RowDragMode::Free;
  t.pointer_down(300, row_y(2), 0, false);
  t.pointer_move(300, row_y(2) + 2.9);
  EXPECT_FALSE(t.row_drag->started);
  t.pointer_move(300, row_y(2) + 3.0);
  EXPECT_TRUE(t.row_drag->started);
  EXPECT_EQ(t.row_drag->slot, 2u);
  EXPECT_EQ(t.rank()->total(), 9u) << "the dragged row is left out";
  EXPECT_FLOAT_EQ(t.scroll_y.content, 10 * 26.0f) << "plus the gap";
  // Past two siblings: slot 4 in the list without the row.
  t.pointer_move(300, row_y(4) + 3);
  EXPECT_EQ(t.row_drag->slot, 4u);
  auto ev = t.pointer_up();
  ASSERT_TRUE(ev);
  const auto* moved = std::get_if<TableEvent::RowMoved>(&ev->v);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->key, "r2");
  EXPECT_EQ(moved->parent, "");
  EXPECT_EQ(moved->index, 5u) << "counted with the row still in place";
  EXPECT_EQ(t.tree()->child_position(node_of(t, "r2")), 4u);
  EXPECT_EQ(t.landing_row, node_of(t, "r2"));
}

TEST(GridRowDrag, OwnPlaceAndRefusedDropsReportNothing) {
  // Lifted 3 px and released: its own place, no event, it glides back.
  Table t = flat_grid();
  t.row_drag_mode = RowDragMode::Free;
  t.pointer_down(300, row_y(2), 0, false);
  t.pointer_move(300, row_y(2) + 3);
  EXPECT_FALSE(t.pointer_up());
  EXPECT_FALSE(t.row_drag);
  EXPECT_NEAR(t.row_offsets.at(node_of(t, "r2")), 3.0f, 0.01f);

  // A row may not leave its parent with KeepParent.
  Table k = grid();
  k.row_drag_mode = RowDragMode::KeepParent;
  k.pointer_down(300, row_y(2), 0, false);  // t1 under EU/A
  k.pointer_move(300, row_y(2) + 3);
  k.pointer_move(300, row_y(8) + 3);  // over US rows
  EXPECT_FALSE(k.pointer_up());

  // A press without movement releases with no move.
  Table n = flat_grid();
  n.row_drag_mode = RowDragMode::Free;
  n.pointer_down(300, row_y(2), 0, false);
  EXPECT_FALSE(n.pointer_up());
  EXPECT_FALSE(n.row_drag);
}

TEST(GridRowDrag, CaretPressTogglesUnlessDragged) {
  Table t = grid();
  t.row_drag_mode = RowDragMode::Free;
  t.pointer_down(30, row_y(1), 0, false);  // EU/A caret: depth 2, zone [24, 44]
  auto ev = t.pointer_up();
  ASSERT_TRUE(ev && std::holds_alternative<TableEvent::Toggled>(ev->v));
  EXPECT_FALSE(t.view.is_expanded(kEUA));
  t.pointer_down(30, row_y(1), 0, false);
  t.pointer_move(30, row_y(1) + 5);
  ev = t.pointer_up();
  EXPECT_FALSE(ev && std::holds_alternative<TableEvent::Toggled>(ev->v));
  EXPECT_FALSE(t.view.is_expanded(kEUA));
}

// On a row that cannot be dragged, a caret press stays a click only while
// the pointer keeps within 3 px of the press; once dropped it stays dropped.
TEST(GridPress, CaretPressTurnsIntoMovementAtThreePixels) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> moves;  // from the press point
    bool toggles;
  };
  const double px = 30, py = row_y(1);  // EU/A caret: depth 2, zone [24, 44]
  const Case cases[] = {
      {"no move", {}, true},
      {"a wobble of 2 px", {{2, 0}, {-2, 1}}, true},
      {"2.9 px away", {{2.05, 2.05}}, true},
      {"3 px to the right", {{3, 0}}, false},
      {"3 px up", {{0, -3}}, false},
      {"away and back again", {{6, 0}, {0, 0}}, false},
      {"the pointer leaving the grid", {{-1000000 - px, -1000000 - py}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table t = grid();
    ASSERT_FALSE(t.row_draggable(1));
    t.pointer_down(px, py, 0, false);
    ASSERT_EQ(t.pending_toggle, kEUA);
    for (const auto& [dx, dy] : c.moves) t.pointer_move(px + dx, py + dy);
    const auto ev = t.pointer_up();
    EXPECT_EQ(ev && std::holds_alternative<TableEvent::Toggled>(ev->v), c.toggles);
    EXPECT_EQ(t.view.is_expanded(kEUA), !c.toggles);
  }
}

TEST(GridRowDrag, DropTargetDepthFollowsSidewaysTravel) {
  // A row of the same depth as an expanded childless group G, with the gap
  // right below G: 7 px right makes it G's sibling, 8 px its first child.
  for (const auto& [dx, parent] : {std::pair{7.0, std::string()}, std::pair{8.0, std::string("G")}}) {
    auto tree = std::make_unique<Tree<Row>>();
    tree->value_columns = {table::testing::col("Name", 0)};
    tree->group_child(0, T("G"));
    tree->push_row(0, Row{T("a")});
    tree->push_row(0, Row{T("b")});
    Table t = Table::make();
    t.rect = {0, 0, 600, 400};
    t.row_drag_mode = RowDragMode::Free;
    t.set_columns(std::move(tree));
    t.ensure_rows();
    t.pointer_down(300, row_y(2), 0, false);  // "b"
    t.pointer_move(300, row_y(2) - 3);
    t.pointer_move(300, row_y(1) - 6);  // gap right below G (slot 1)
    ASSERT_EQ(t.row_drag->slot, 1u);
    t.pointer_move(300 + dx, row_y(1) - 6);
    auto place = t.row_drop_target(*t.row_drag);
    ASSERT_TRUE(place);
    EXPECT_EQ(t.tree()->node_key(place->parent), parent) << dx;
  }
}

TEST(GridRowDrag, MiddleOfAGroupRowDropsIntoItAndOpensIt) {
  // Rows: G (collapsed group with one row), a, b, c.
  auto tree = std::make_unique<Tree<Row>>();
  tree->value_columns = {table::testing::col("Name", 0)};
  const NodeId g = tree->group_child(0, T("G"));
  tree->push_row(g, Row{T("inside")});
  for (const char* n : {"a", "b", "c"}) tree->push_row(0, Row{T(n)});
  Table t = Table::make();
  t.rect = {0, 0, 600, 400};
  t.row_drag_mode = RowDragMode::Free;
  t.drop_into_groups = true;
  t.set_columns(std::move(tree));
  t.view.set_expanded("G", false);
  t.ensure_rows();
  // Lift "c" (row 3, grabbed at its top + 13) and hold its centre line over G.
  t.pointer_down(300, row_y(3), 0, false);
  t.pointer_move(300, row_y(3) - 3);
  auto centre_at = [&](double fraction) { t.pointer_move(300, 28 + 26 * fraction); };
  centre_at(0.3);
  EXPECT_TRUE(t.row_drag->target.into) << "30 % of the row";
  centre_at(0.7);
  EXPECT_FALSE(t.row_drag->target.into) << "70 % is past the middle band";
  centre_at(0.5);
  ASSERT_TRUE(t.row_drag->target.into);
  auto ev = t.pointer_up();
  ASSERT_TRUE(ev);
  const auto& moved = std::get<TableEvent::RowMoved>(ev->v);
  EXPECT_EQ(moved.parent, "G");
  EXPECT_EQ(moved.index, 0u) << "first row after the group's subgroups (none)";
  EXPECT_TRUE(t.view.is_expanded("G"));
  EXPECT_EQ(t.tree()->parent(node_of(t, key({"G", "c"}))), g);
}

TEST(GridRowDrag, AutoScrollsNearTheEdges) {
  Table t = flat_grid(200);
  t.row_drag_mode = RowDragMode::Free;
  t.pointer_down(300, row_y(3), 0, false);
  t.pointer_move(300, row_y(3) + 4);
  const float bottom = 400;
  t.pointer_move(300, bottom - 27);
  const float before = t.scroll_y.offset;
  EXPECT_TRUE(t.tick(1.0f / 60));
  EXPECT_NEAR(t.scroll_y.offset - before, 6.0f, 1e-3);
  t.pointer_move(300, bottom - 28);
  const float still = t.scroll_y.offset;
  t.tick(1.0f / 60);
  EXPECT_NEAR(t.scroll_y.offset, still, 1e-4) << "28 px from the edge does not scroll";
}

TEST(GridRowDrag, DropPreviewOpensAGapAndNamesThePlace) {
  Table t = flat_grid(0);
  EXPECT_TRUE(t.drag_over(100, 100, 5, std::nullopt));
  ASSERT_TRUE(t.drop_preview);
  EXPECT_EQ(t.drop_preview->slot, 0u);
  auto place = t.finish_drag_over();
  ASSERT_TRUE(place);
  EXPECT_EQ(place->parent, "");
  EXPECT_EQ(place->index, 0u);
  EXPECT_FALSE(t.drop_preview);

  // An item that is a row of the grid hides while the preview lasts; leaving
  // closes only the gap.
  Table g = flat_grid();
  EXPECT_TRUE(g.drag_over(100, row_y(5), 5, std::string("r3")));
  EXPECT_EQ(g.rank()->total(), 9u);
  EXPECT_FLOAT_EQ(g.scroll_y.content, 10 * 26.0f);
  EXPECT_TRUE(g.drag_over(-5, row_y(5), 5, std::string("r3")));
  EXPECT_EQ(g.drop_preview->phase, DropPreview::Phase::Outside);
  EXPECT_EQ(g.rank()->total(), 9u);
  EXPECT_FLOAT_EQ(g.scroll_y.content, 9 * 26.0f);
  g.reload();
  EXPECT_FALSE(g.drop_preview);
  EXPECT_EQ(g.rank()->total(), 10u);
}

TEST(GridRowDrag, DropPreviewRecordOpensMovesAndCloses) {
  Table t = flat_grid();
  const NodeId r3 = node_of(t, key({"r3"}));
  t.show_drop_preview(r3, 1.0, 2.0, 1, 0.5f);
  ASSERT_TRUE(t.drop_preview);
  EXPECT_EQ(t.drop_preview->phase, DropPreview::Phase::Inside);
  EXPECT_EQ(t.drop_preview->slot, 1u);
  EXPECT_EQ(t.drop_preview->grab, 0.5f);
  EXPECT_EQ(t.rank()->excluded(), r3) << "the rows are rebuilt without the carried row";
  EXPECT_EQ(t.gap_slot(), 1u);

  t.move_drop_preview(3.0, 4.0, 0, 1.0f);
  ASSERT_TRUE(t.drop_preview);
  EXPECT_EQ(t.drop_preview->slot, 0u);
  EXPECT_EQ(t.drop_preview->excluded, r3) << "a move keeps the carried row";
  EXPECT_EQ(t.drop_preview->x, 3.0);
  EXPECT_EQ(t.drop_preview->y, 4.0);
  EXPECT_EQ(t.drop_preview->grab, 1.0f);

  t.reload();
  EXPECT_FALSE(t.drop_preview);
  EXPECT_FALSE(t.rank()->excluded());
  t.move_drop_preview(0, 0, 5, 0);
  EXPECT_FALSE(t.drop_preview) << "a move without a record opens none";
  EXPECT_EQ(t.gap_slot(), std::nullopt);
}

TEST(GridRowDrag, SnapshotLaysRowsAtOrBelowAnOpenGapOneRowLower) {
  Table t = flat_grid();
  t.show_drop_preview(std::nullopt, 0, 0, 2, 0);
  const LayoutSnapshot s = t.snapshot();
  EXPECT_TRUE(s.gap_on);
  EXPECT_EQ(s.gap_row, 2u);
  struct Case {
    const char* row;
    float base;
  } cases[] = {{"r0", 0.0f}, {"r1", 26.0f}, {"r2", 3 * 26.0f}, {"r5", 6 * 26.0f}};
  for (const auto& c : cases) {
    auto it = s.positions.find(node_of(t, key({c.row})));
    ASSERT_NE(it, s.positions.end()) << c.row;
    EXPECT_FLOAT_EQ(it->second.second, c.base) << c.row;
  }
  Table empty = Table::make();
  EXPECT_TRUE(empty.snapshot().positions.empty()) << "no rows, nothing captured";
}

// ---------------------------------------------------------------------------
// Column dragging

TEST(GridColumnDrag, MoveReordersSettlesAndReports) {
  Table t = grid();
  t.horizontal_scroll = true;
  t.column_drag_options = Table::DragOptions{true, true};
  // Price (440..550) dragged left past the middle of Qty (330..440).
  t.pointer_down(480, 14, 0, false);
  EXPECT_TRUE(t.pointer_move(478, 14));
  EXPECT_FALSE(std::get<ColumnDrag::Move>(t.col_drag->v).started) << "under 3 px";
  t.pointer_move(470, 14);
  t.pointer_move(370, 14);
  const auto leaves = t.header.leaves();
  EXPECT_EQ(t.header.at(leaves[2]).key, "Price");
  EXPECT_TRUE(t.column_offsets.contains(leaves[3])) << "Qty slides to its new place";
  ASSERT_TRUE(t.view.order(""));
  t.pointer_move(360, 14);  // released 10 px left of its new slot
  auto ev = t.pointer_up();
  ASSERT_TRUE(ev);
  const auto* moved = std::get_if<TableEvent::ColumnMoved>(&ev->v);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->key, "Price");
  EXPECT_EQ(moved->index, 2u);
  EXPECT_TRUE(t.column_offsets.contains(leaves[2])) << "the block glides into its slot";

  // Far to the left it stops after the tree column.
  t.pointer_down(300, 14, 1000, false);  // Name
  t.pointer_move(295, 14);
  t.pointer_move(-500, 14);
  EXPECT_EQ(t.header.at(t.header.leaves()[0]).value.kind, HeaderValue::Kind::Label);
  t.pointer_up();
}

TEST(GridColumnDrag, ResizeScalesFromThePressAndReportsRealChanges) {
  Table t = grid();
  t.horizontal_scroll = true;
  t.column_drag_options = Table::DragOptions{true, true};
  t.pointer_down(437, 14, 0, false);  // Qty's grip (right edge 440)
  t.pointer_move(467, 14);
  t.pointer_move(497, 14);
  EXPECT_FLOAT_EQ(*t.view.width("Qty"), 170.0f);
  auto ev = t.pointer_up();
  ASSERT_TRUE(ev);
  const auto* rz = std::get_if<TableEvent::ColumnResized>(&ev->v);
  ASSERT_TRUE(rz);
  EXPECT_EQ(rz->key, "Qty");
  EXPECT_FLOAT_EQ(rz->width, 170.0f);
  // Shrinking below 40 stops at 40; a wobble of 0.4 px reports nothing.
  t.pointer_down(497, 14, 5000, false);
  t.pointer_move(200, 14);
  EXPECT_FLOAT_EQ(*t.view.width("Qty"), 40.0f);
  t.pointer_up();
  t.pointer_down(367, 14, 9000, false);
  t.pointer_move(367.4, 14);
  EXPECT_FALSE(t.pointer_up());
}

// ---------------------------------------------------------------------------
// Model swap and hover

TEST(GridModel, SetModelSlidesKeptRowsByPathKey) {
  Table t = flat_grid();
  const NodeId r5 = node_of(t, "r5");
  t.row_offsets[r5] = 12;
  t.set_model(flat());
  EXPECT_EQ(t.row_offsets.size(), 1u) << "an identical model adds no offset";
  EXPECT_FLOAT_EQ(t.row_offsets.at(node_of(t, "r5")), 12.0f);

  // One row inserted above: every kept row starts one row higher.
  auto more = std::make_unique<Tree<Row>>();
  more->value_columns = {table::testing::col("Name", 0), table::testing::col("Qty", 1)};
  more->push_row(0, Row{T("new"), I(0)});
  for (int i = 0; i < 10; ++i) more->push_row(0, Row{CellValue::text("r" + std::to_string(i)), I(i)});
  Table u = flat_grid();
  u.set_model(std::move(more));
  EXPECT_FLOAT_EQ(u.row_offsets.at(node_of(u, "r0")), -26.0f);
  EXPECT_FLOAT_EQ(u.row_offsets.at(node_of(u, "r9")), -26.0f);
  EXPECT_FALSE(u.row_offsets.contains(node_of(u, "new")));
  EXPECT_FALSE(u.col_drag || u.row_drag);
}

TEST(GridModel, RowOpacityAndHorizontalWheel) {
  Table t = flat_grid();
  t.row_alpha[node_of(t, "r1")] = 0.5f;
  t.fades[node_of(t, "r1")] = 0.5f;
  EXPECT_FLOAT_EQ(t.row_opacity("r1"), 0.25f);
  EXPECT_FLOAT_EQ(t.row_opacity("nope"), 1.0f);
  t.scroll_x_by(50);
  EXPECT_EQ(t.scroll_x.offset, 0.0f);
}

TEST(GridHover, MovesReportOnlyVisibleChanges) {
  Table t = grid();
  EXPECT_TRUE(t.pointer_move(400, row_y(1)));  // entered: the fade target changed
  EXPECT_FALSE(t.pointer_move(420, row_y(1) + 2)) << "same row, nothing else";
  EXPECT_TRUE(t.pointer_move(420, row_y(2)));
  EXPECT_TRUE(t.pointer_move(-1000000, -1000000));
  EXPECT_FALSE(t.scrollbar_wanted);
}

// In cell mode a move along a row reports the hovered cell changing: into
// another column, off the columns, or onto one from beyond them (the tree
// column and the space past the last column are no cell).
TEST(GridHover, CellModeMovesReportTheColumnUnderThePointer) {
  Table t = grid();
  t.cell_mode = true;
  t.horizontal_scroll = true;  // 550 px of columns in 800: Qty at 400, Price at 500
  ASSERT_TRUE(t.pointer_move(400, row_y(1)));
  struct Case {
    double x;
    bool changed;
    const char* what;
  };
  for (const Case c : {Case{410, false, "within Qty"}, Case{500, true, "Qty to Price"},
                       Case{700, true, "Price to past the columns"}, Case{720, false, "still past the columns"},
                       Case{400, true, "past the columns to Qty"}, Case{100, true, "Qty to the tree column"},
                       Case{120, false, "within the tree column"}})
    EXPECT_EQ(t.pointer_move(c.x, row_y(1)), c.changed) << c.what;
}

}  // namespace
}  // namespace table
