// Golden picture of the inspector beside the Fields tab with the shaping
// strip above the lists, at the dialog's 1060 x 680, light look.
#include <gtest/gtest.h>

#include "dataview-config/inspector.hpp"
#include "dataview-config/strip.hpp"
#include "fixture.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "ui-paint/testing/golden.hpp"

namespace dataview_config {
namespace {

using namespace dvc_testing;

class InspectorGolden : public gpu_testing::GlDeviceTest {};

TEST_F(InspectorGolden, BesideFieldsTab) {
  auto& fonts = test_fonts();
  const Palette& pal = light();
  Draft d = draft();
  FieldPicker picker = FieldPicker::make(fonts);
  // A constant time keeps the picture the same from run to run.
  picker.clock = [] { return 1.0; };
  ShapingStrip strip;
  strip.x = 20;
  strip.y = 20;
  strip.width = 1020;
  strip.sync(d.shaping_chips());
  strip.expanded = true;
  // Runs the expansion to its end, since the strip's height places everything below it.
  while (strip.animate(0.05f)) {
  }
  strip.prepare(fonts);
  // The strip's height cancels out: top 28 + height plus 644 - height puts the bottom edge at 672,
  // whatever the strip needs.
  picker.bounds = {20, 20 + strip.height() + 8, 700, 680 - 28 - strip.height() - 8};
  picker.rule_end = 730;
  picker.sync(d, fonts);
  picker.set_available(available());
  picker.select_row(2, 0);
  // Cleared after the selection and before prepare, so that no flash is in the picture.
  picker.flash_key.reset();
  picker.prepare(fonts, panel_grid_style(pal), 1);
  Inspector ins = Inspector::make();
  // Spans 740 to 1040, ending level with the strip; the rule at 730 is midway in the gap after the
  // picker's right edge at 720.
  ins.rect = {740, picker.bounds.y, 300, picker.bounds.height};
  ins.bind(inspector::inspect_field(d, 2, 0, std::nullopt), fonts);
  ins.prepare(fonts);
  // The inspector's overlay has a callback of its own, apart from the one that paints the panels.
  const auto frame = ui_paint_testing::render_ui(
      *device_, {.width = 1060, .height = 680, .clear = pal.clear},
      {[&](ui_paint::UiPainter& u) {
         u.fill_rect({0, 0, 1060, 680}, paint_colour(body_colour(pal)));
         strip.paint(u, pal, 1);
         picker.paint(u, pal, 1);
         ins.paint(u, pal, 1);
       },
       [&](ui_paint::UiPainter& u) { ins.paint_overlay(u, pal, 1); }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("configure-inspector.png"));
  // A matching picture could still hide GL errors, so they are checked separately.
  EXPECT_EQ(device_->error_count(), 0u);
}

}  // namespace
}  // namespace dataview_config
