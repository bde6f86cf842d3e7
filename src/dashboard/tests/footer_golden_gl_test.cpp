// The footer over the viewer's band (docs/dashboard-footer.png).
#include <gtest/gtest.h>

#include "dashboard/footer.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"

namespace {

class FooterGolden : public gpu_testing::GlDeviceTest {};

TEST_F(FooterGolden, ToggleRowWithATooltip) {
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  dashboard::Footer footer(dashboard::Footer::view_toggles());
  footer.measure(test_fonts());
  footer.items[0].active = true;  // the cylinder layout
  footer.items[4].active = true;  // name labels on
  // A band with room above it for the tooltip, as the viewer's area has.
  const ui_paint::Rect bounds{0, 40, 420, 48};
  const auto rects = footer.layout(bounds);
  footer.hover(bounds, rects[3].x + 10, rects[3].y + 10);
  footer.tick(0.5f);
  ASSERT_EQ(footer.tip_state, dashboard::Footer::kTipShown);

  ui_paint_testing::RenderOptions o;
  o.width = 420;
  o.height = 88;
  o.clear = palette.clear;
  const auto frame = ui_paint_testing::render_ui(
      *device_, o, {[&](ui_paint::UiPainter& p) {
        p.fill_rect(bounds, ui_paint::Rgba::from_linear(palette.panel));
        footer.paint(p, bounds, palette, 1.0f);
      }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("dashboard-footer.png"));
}

}  // namespace
