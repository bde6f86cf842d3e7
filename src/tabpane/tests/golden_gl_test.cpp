// Golden pictures of the toolkit galleries (docs/toolkit-widgets-1.png, and
// the pane sheet with its stand-in tabs in tests/data/toolkit-widgets-2.png).
#include <gtest/gtest.h>

#include "../../../bench/toolkit/gallery.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"

namespace {

class ToolkitGolden : public gpu_testing::GlDeviceTest {};

TEST_F(ToolkitGolden, WidgetsGalleryOne) {
  toolkit_gallery::WidgetsGallery gallery(test_fonts());
  ui_paint_testing::RenderOptions options;
  options.clear = gallery.dark.palette.clear;
  // The prompt and its shade sit in a layer above the frames, as the window paints them.
  const auto frame = ui_paint_testing::render_ui(*device_, options,
                                                 {[&](ui_paint::UiPainter& p) { gallery.paint_base(p); },
                                                  [&](ui_paint::UiPainter& p) { gallery.paint_prompts(p); },
                                                  [&](ui_paint::UiPainter& p) { gallery.paint_popups(p); }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("toolkit-widgets-1.png"));
}

}  // namespace

#include "../../../bench/toolkit/gallery2.hpp"

namespace {

TEST_F(ToolkitGolden, PanesGalleryTwo) {
  toolkit_gallery::PanesGallery gallery(test_fonts());
  ui_paint_testing::RenderOptions options;
  options.clear = gallery.palette.clear;
  const auto frame = ui_paint_testing::render_ui(*device_, options,
                                                 {[&](ui_paint::UiPainter& p) { gallery.paint_base(p); },
                                                  [&](ui_paint::UiPainter& p) { gallery.paint_popups(p); }});
  ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/toolkit-widgets-2.png");
}

}  // namespace
