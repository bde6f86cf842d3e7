// Golden pictures of a data view tab at 1600 x 900 in mock mode: the mock
// engine's default Position view as a tree.
#include <gtest/gtest.h>

#include "gpu/testing/gl_device_test.hpp"
#include "mock_hub.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"

namespace dataview_tab {
namespace {

class DvTabGolden : public gpu_testing::GlDeviceTest {};

ui_paint_testing::Frame render_tab(gpu::Device& device, DvTab& tab) {
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  return ui_paint_testing::render_ui(device, {}, {[&](ui_paint::UiPainter& p) {
                                       ui_core::PaintContext ctx{p, test_fonts(), palette, nullptr, 1};
                                       tab.paint(ctx, {0, 0, 1600, 900});
                                     }});
}

TEST_F(DvTabGolden, TreeInMockMode) {
  testing::MockHub hub;
  auto tab = DvTab::with_spec({"dataview.v1", "t-golden"}, test_fonts(), testing::default_view("Position"));
  tab->set_bounds({0, 0, 1600, 900});
  tab->set_fronted(true);
  ASSERT_TRUE(tab->deliver_hub(hub));
  const auto frame = render_tab(*device_, *tab);
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("dataview-tree.png"));
  EXPECT_EQ(device_->error_count(), 0u);
}

}  // namespace
}  // namespace dataview_tab
