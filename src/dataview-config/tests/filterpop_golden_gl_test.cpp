// Golden picture of the filter popup open at the dialog's 1060 x 680, light
// look: two terms, checked values with a kept one, both choice rows.
#include <gtest/gtest.h>

#include "dataview-config/filterpop.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-paint/theme.hpp"

namespace dataview_config {
namespace {

// Supplies device_, which draws the frame and whose error count is read at the end.
class FilterPopupGolden : public gpu_testing::GlDeviceTest {};

TEST_F(FilterPopupGolden, Open) {
  const Palette pal = Palette::from_theme(ui_paint::Theme::light());
  dataview::WireFilter f;
  // Two terms bring up the choice of how terms join; having values as well brings up the one
  // between terms and values.
  f.wildcards = dataview::WireFilter::parse_wildcards("^EU|!test");
  // "Legacy desk" is not among the scope values set below, so it shows as the kept row, after
  // them.
  f.values = {"Credit", "Rates", "Legacy desk"};
  f.values_boundary = dataview::ValuesBoundary::Inclusive;
  f.logical = dataview::FilterLogic::And;
  FilterPopup p = FilterPopup::make();
  p.open_for({660, 90, 220, 30}, {0, 0, 1060, 680}, "desk", "Desk", f, {}, test_fonts());
  p.set_scope_values("desk", {"Credit", "Equities", "FX", "Rates", "Commodities", "Munis", "Structured"});
  p.prepare(test_fonts());
  // Rows are 24 high, so an offset of 30 hovers the second one, the unchecked "Equities".
  p.pointer_move(p.list_rect.x + 40, p.list_rect.y + 30, test_fonts());
  p.prepare(test_fonts());
  // The body fill comes first so that the popup is painted over it.
  const auto frame = ui_paint_testing::render_ui(
      *device_, {.width = 1060, .height = 680, .clear = pal.clear},
      {[&](ui_paint::UiPainter& u) { u.fill_rect({0, 0, 1060, 680}, paint_colour(body_colour(pal))); },
       [&](ui_paint::UiPainter& u) { p.paint(u, pal); }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("filter-popup.png"));
  EXPECT_EQ(device_->error_count(), 0u);
}

}  // namespace
}  // namespace dataview_config
