// Golden pictures of the grid at 1600 x 900 on llvmpipe: a three-level tree
// (carets, bars, signed bars, zebra, a selection, a sorted column, a frozen
// first column, the horizontal thumb), a pivot under a two-level header, and
// a tree in mid row drag and mid column move.
#include <gtest/gtest.h>

#include "gpu/testing/gl_device_test.hpp"
#include "grid_fixture.hpp"
#include "ui-paint/testing/golden.hpp"

namespace table {
namespace {

using namespace grid_testing;

// The device_ that the tests render with comes from the base class, so they must be TEST_F tests
// on this fixture.
class GridGolden : public gpu_testing::GlDeviceTest {};

// Region / Desk / trade with a bar column (Qty, with its maximum) and a
// signed bar column (PnL, with its maximum and minimum).
std::unique_ptr<Tree<Row>> book() {
  auto t = std::make_unique<Tree<Row>>();
  using table::testing::col;
  // The number given to col is the position of the field in the Row inserted below, so Qty and
  // Qty#max both read field 3 and differ only in their aggregate.
  t->level_columns = {col("Region", 0), col("Desk", 1)};
  t->value_columns = {col("Trade", 2), col("Qty", 3, Aggregate::Sum), col("PnL", 4, Aggregate::Sum),
                      col("Price", 5, Aggregate::Mean), col("Venue", 6), col("Qty#max", 3, Aggregate::Max),
                      col("PnL#max", 4, Aggregate::Max), col("PnL#min", 4, Aggregate::Min)};
  t->value_columns[1].painter = kBarPainter;
  t->value_columns[2].painter = kSignedBarPainter;
  t->value_columns[3].number_format = NumberFormat{2, 2};
  // Columns 5 to 7 exist only to feed the bars: hidden keeps them out of the picture, derived
  // marks them as computed helpers.
  for (std::size_t i = 5; i < 8; ++i) {
    t->value_columns[i].hidden = true;
    t->value_columns[i].derived = true;
  }
  t->value_columns[7].derived_min = true;
  // The key pairs a value column with 0 for its maximum or 1 for its minimum, and the value is the
  // helper column's index. PnL is column 2, so {2, 1} leads to PnL#min at 7. Reordering
  // value_columns means renumbering these entries, the painters and the loop above.
  t->derived_extremes[DerivedKey{1, 0}] = 5;
  t->derived_extremes[DerivedKey{2, 0}] = 6;
  t->derived_extremes[DerivedKey{2, 1}] = 7;
  const char* regions[] = {"Americas", "Asia", "Europe"};
  const char* desks[] = {"Credit", "Rates", "Equities"};
  const char* venues[] = {"XLON", "XNYS", "XTKS", "XPAR"};
  int n = 0;
  for (const char* r : regions)
    for (const char* d : desks)
      for (int i = 0; i < 6; ++i) {
        // Counting starts at 1, so the trades run from TR-1001 to TR-1054, six to a desk, and
        // TR-1003 is the third under Americas / Credit.
        ++n;
        // Qty stays within 10 to 99; n = 3 gives 111 % 90 + 10 = 31. As 37 and 90 share no factor,
        // the 54 trades all differ and a sort by Qty meets no ties among them.
        const std::int64_t qty = (n * 37) % 90 + 10;
        // PnL stays within -60 to 79, so the signed bars get both directions; n = 3 gives 19 - 60
        // = -41.
        const std::int64_t pnl = ((n * 53) % 140) - 60;
        t->insert_row(Row{T(r), T(d), CellValue::text("TR-" + std::to_string(1000 + n)), I(qty), I(pnl),
                          F(100.0 + (n * 7) % 50 + 0.25 * (n % 4)), T(venues[n % 4])});
      }
  t->refresh_aggregates();
  return t;
}

void backdrop(ui_paint::UiPainter& p) { p.fill_rect({0, 0, 1600, 900}, {0x16, 0x19, 0x1D, 1}); }

TEST_F(GridGolden, ThreeLevelTree) {
  Table t = Table::make();
  t.rect = {0, 0, 1600, 900};
  t.set_columns(book());
  t.horizontal_scroll = true;
  t.frozen_columns = 1;
  t.zebra = true;
  t.tree_column_width = 300;
  // Five columns of 330 px and the 300 px tree column make 1950 px, 350 more than the grid is
  // wide, which is what brings up the horizontal thumb. The offset of 120 below lies inside that
  // overflow.
  for (const char* k : {"Trade", "Qty", "PnL", "Price", "Venue"}) t.view.set_width(k, 330);
  t.view.set_expanded(key({"Asia", "Rates"}), false);
  t.view.select_row(key({"Americas", "Credit", "TR-1003"}));
  t.sort = std::make_pair(std::string("Qty"), true);
  // The bar normally fades in over ticks; none run here, so its opacity is set directly.
  t.scrollbar_alpha = 1;
  t.ensure_rows();
  t.scroll_x.offset = 120;
  t.paint(test_fonts(), TableStyle::fallback(), 1);
  const auto frame = ui_paint_testing::render_ui(*device_, {}, {backdrop, [&](ui_paint::UiPainter& p) { t.draw(p); }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("grid-tree.png"));
  EXPECT_EQ(device_->error_count(), 0u);
}

TEST_F(GridGolden, PivotUnderATwoLevelHeader) {
  struct Sale {
    std::string region, desk, quarter;
    std::int64_t sales, units;
  };
  auto p = std::make_unique<PivotTree<Sale>>();
  // One generic helper builds level, pivot and value columns alike; without an aggregate argument
  // a field gets None.
  auto field = [](std::string title, auto get, Aggregate agg = Aggregate::None) {
    TreeColumn<Sale> c;
    c.title = std::move(title);
    c.aggregate = static_cast<std::uint8_t>(agg);
    c.value_of = get;
    return c;
  };
  p->tree.level_columns = {field("Region", [](const Sale& s) { return T(s.region.c_str()); }),
                           field("Desk", [](const Sale& s) { return T(s.desk.c_str()); })};
  p->pivot_fields = {field("Quarter", [](const Sale& s) { return T(s.quarter.c_str()); })};
  p->value_fields = {field("Sales", [](const Sale& s) { return I(s.sales); }, Aggregate::Sum),
                     field("Units", [](const Sale& s) { return I(s.units); }, Aggregate::Sum)};
  int n = 0;
  for (const char* r : {"Americas", "Asia", "Europe"})
    for (const char* d : {"Credit", "Rates", "Equities", "FX"})
      for (const char* q : {"Q1", "Q2", "Q3", "Q4"}) {
        ++n;
        // Each region, desk and quarter gets exactly one sale, 48 in all. Sales lie within 500 to
        // 5499 and units within 5 to 94; the first sale has 2919 + 500 = 3419 and 36 units.
        p->insert_row(Sale{r, d, q, (n * 7919) % 5000 + 500, (n * 31) % 90 + 5});
      }
  p->refresh_aggregates();
  Table t = Table::make();
  t.rect = {0, 0, 1600, 900};
  t.column_lines = true;
  // The table takes the pivot as const and p is null after the move, so the inserts and the
  // aggregate refresh have to come before this line.
  t.set_shared_pivot(std::shared_ptr<const PivotBase>(std::move(p)));
  // Desks closed: the pivot shows its group totals.
  for (const char* r : {"Americas", "Asia", "Europe"})
    for (const char* d : {"Credit", "Rates", "Equities", "FX"}) t.view.set_expanded(key({r, d}), false);
  t.view.select_row(key({"Asia", "Rates"}));
  t.paint(test_fonts(), TableStyle::fallback(), 1);
  const auto frame = ui_paint_testing::render_ui(*device_, {}, {backdrop, [&](ui_paint::UiPainter& q) { t.draw(q); }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("grid-pivot.png"));
}

TEST_F(GridGolden, RowDragAndColumnMove) {
  Table t = Table::make();
  t.rect = {0, 0, 1600, 900};
  t.set_columns(book());
  t.row_drag_mode = RowDragMode::Free;
  t.column_drag_options = Table::DragOptions{true, true};
  t.zebra = true;
  t.row_lines = true;
  t.ensure_rows();
  // Lift the third trade and carry it down three rows.
  const std::string lifted = key({"Americas", "Credit", "TR-1003"});
  // The header is 28 px high and each row 26. Americas, Credit, TR-1001 and TR-1002 fill rows 0 to
  // 3, so 10 px into row 4 is TR-1003. The asserts stop the test if the layout shifts, before it
  // drags the wrong row.
  auto r0 = t.row_at_y(400, 28 + 4 * 26 + 10);
  ASSERT_TRUE(r0);
  ASSERT_EQ(*r0, lifted);
  t.pointer_down(400, 28 + 4 * 26 + 10, 1000, false);
  // A press becomes a drag only after 3 px of travel; this short step lifts the row before the
  // long one carries it.
  t.pointer_move(404, 28 + 4 * 26 + 14);
  t.pointer_move(420, 28 + 7 * 26 + 20);
  // Two seconds in fixed 1/60 s steps let the gap open independently of the real clock, so the
  // picture is repeatable.
  for (int i = 0; i < 120; ++i) t.tick(1.0f / 60);
  t.pointer_up();
  // The drag of another row in progress: gap open, the row on top.
  t.pointer_down(400, 28 + 10 * 26 + 10, 3000, false);
  t.pointer_move(400, 28 + 10 * 26 + 14);
  t.pointer_move(430, 28 + 13 * 26 + 4);
  // These frames also play out the landing of the first row. No pointer_up follows, since the
  // release would close the gap that the picture is to show.
  for (int i = 0; i < 120; ++i) t.tick(1.0f / 60);
  // A second grid beside it in mid column move: Price dragged left.
  Table c = Table::make();
  c.rect = {0, 500, 1600, 400};
  c.set_columns(book());
  c.column_drag_options = Table::DragOptions{true, true};
  c.header_fill = true;
  c.ensure_rows();
  const auto layout = c.column_layout();
  // Entry 0 is the tree column, which puts Price at 4 after Trade, Qty and PnL. Pressing 40 px
  // inside keeps clear of the grips at the column edges, which would start a resize instead of a
  // move.
  const float price_x = layout[4].x + 40;
  c.pointer_down(price_x, 510, 5000, false);
  c.pointer_move(price_x - 5, 510);
  c.pointer_move(price_x - 260, 512);
  // Just three frames, 0.05 s, so that a column pushed aside is caught while still sliding; a
  // longer run would let it settle.
  for (int i = 0; i < 3; ++i) c.tick(1.0f / 60);
  // The first grid had the full height during its drags and is cut to 500 only now, so that it
  // ends where the second one begins.
  t.rect.height = 500;
  t.paint(test_fonts(), TableStyle::fallback(), 1);
  c.paint(test_fonts(), TableStyle::fallback(), 1);
  const auto frame = ui_paint_testing::render_ui(*device_, {}, {backdrop, [&](ui_paint::UiPainter& p) {
                                                                  t.draw(p);
                                                                  c.draw(p);
                                                                }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("grid-drag.png"));
}

}  // namespace
}  // namespace table
