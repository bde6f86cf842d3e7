// Golden picture of the Table tab at the dialog's 1060 x 680, light look:
// shading and row lines on, two frozen columns, a followed feed expanded to
// two levels, the Freeze list open.
#include <gtest/gtest.h>

#include "dataview-config/table_tab.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-paint/theme.hpp"

namespace dataview_config {
namespace {

// Lends both tests device_, whose error count each one checks last, so a picture that matches
// still fails if drawing it raised a GL error.
class TableTabGolden : public gpu_testing::GlDeviceTest {};

TEST_F(TableTabGolden, Settings) {
  auto& fonts = test_fonts();
  const Palette pal = Palette::from_theme(ui_paint::Theme::light());
  TablePanel t = TablePanel::make(fonts);
  t.bounds = {20, 20, 1020, 640};
  t.viewport = {0, 0, 1060, 680};
  t.set_columns({"Desk", "Book", "Trader", "PnL", "Delta"});
  // The leading 2 is the frozen column count, so the freeze combo opens with its third item
  // selected, after None and the first column.
  t.sync({2, true, true, false, true});
  t.set_expand({1, 2});
  t.prepare(fonts);
  // Reads a rect that prepare has just laid out, and leaves the pointer on the third check box
  // before the list is opened.
  t.pointer_move(t.checks[2].rect.x + 5, t.checks[2].rect.y + 5, fonts);
  const Rect f = t.freeze_combo.field;
  t.pointer_down(f.x + 5, f.y + 5, fonts);
  t.prepare(fonts);
  // The second callback paints the open list after the tab, so the list lies over the rows below
  // its field.
  const auto frame = ui_paint_testing::render_ui(
      *device_, {.width = 1060, .height = 680, .clear = pal.clear},
      {[&](ui_paint::UiPainter& u) {
         // The panel's bounds stop 20 px inside the frame, so the body colour is laid under the
         // whole picture first.
         u.fill_rect({0, 0, 1060, 680}, paint_colour(body_colour(pal)));
         t.paint(u, pal, 1);
       },
       [&](ui_paint::UiPainter& u) { t.paint_overlay(u, pal); }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("configure-table-tab.png"));
  EXPECT_EQ(device_->error_count(), 0u);
}

// An open list longer than its 220 px: the pointer over it brings in the
// scroll thumb at the list's right edge.
TEST_F(TableTabGolden, LongFreezeListShowsItsThumbUnderThePointer) {
  auto& fonts = test_fonts();
  const Palette pal = Palette::from_theme(ui_paint::Theme::light());
  TablePanel t = TablePanel::make(fonts);
  t.bounds = {20, 20, 460, 520};
  t.viewport = {0, 0, 500, 560};
  // Sixteen columns, each a freeze choice, make the list outgrow its height and need a thumb.
  std::vector<std::string> columns;
  for (const char* n : {"Desk", "Book", "Trader", "Region", "Currency", "Strategy", "Tenor", "Counterparty", "Venue",
                        "Product", "Notional", "PnL", "Delta", "Gamma", "Vega", "Theta"})
    columns.emplace_back(n);
  t.set_columns(columns);
  t.sync({1, true, true, false, true});
  t.prepare(fonts);
  const Rect f = t.freeze_combo.field;
  t.pointer_down(f.x + 5, f.y + 5, fonts);
  t.prepare(fonts);
  // Stops here if the press opened nothing, because the next line reads through popup.
  ASSERT_TRUE(t.freeze_combo.is_open());
  const Rect list = t.freeze_combo.popup->list_rect();
  t.pointer_move(list.x + 20, list.y + list.height - 10, fonts);
  // Steps the fade at 60 frames a second until animate reports nothing left to move, so the
  // picture holds the settled thumb and not a stage of its fade.
  while (t.animate(1.0f / 60.0f)) {
  }
  t.prepare(fonts);
  const auto frame = ui_paint_testing::render_ui(
      *device_, {.width = 500, .height = 560, .clear = pal.clear},
      {[&](ui_paint::UiPainter& u) {
         u.fill_rect({0, 0, 500, 560}, paint_colour(body_colour(pal)));
         t.paint(u, pal, 1);
       },
       [&](ui_paint::UiPainter& u) { t.paint_overlay(u, pal); }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("configure-combo-list.png"));
  EXPECT_EQ(device_->error_count(), 0u);
}

}  // namespace
}  // namespace dataview_config
