// Golden picture of the gallery (docs/gallery.png): the sample prompt
// dialog over the browser drawer holding the seven sample dashboards, row
// g-1 selected with its nine versions, at 1600 x 900 in the light look.
#include <gtest/gtest.h>

#include "dashboard/browser.hpp"
#include "dashboard/dialog.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "tavrin-client/gallery.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-paint/theme.hpp"

namespace {

using namespace tavrin_client;

class GalleryGolden : public gpu_testing::GlDeviceTest {};

TEST_F(GalleryGolden, PromptOverTheSampleDrawer) {
  const ui_paint::Palette light = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  const ui_paint::Rect window{0, 0, 1600, 900};

  // The drawer as the gallery fills it.
  dashboard::Browser browser(test_fonts());
  browser.set_open(true);
  browser.set_listing(gallery_rows());
  browser.select_by_id("g-1");
  browser.set_strip_expanded(true);
  browser.set_versions("g-1", sample_versions());
  browser.select_by_id("g-6");
  browser.set_versions("g-6", {});
  browser.select_by_id("g-1");
  browser.set_versions("g-1", sample_versions());
  for (int i = 0; i < 120; ++i) browser.tick(1.0f / 60);
  ASSERT_EQ(browser.versions.row_count(), 9u);

  ui_core::Prompt prompt = ui_core::Prompt::make();
  prompt.open_with(gallery_prompt(), test_fonts(), kGalleryPromptOwner);
  for (int i = 0; i < 120; ++i) prompt.tick(1.0f / 60);
  prompt.caret_phase = 0.9f;  // the caret between blinks: the picture does not depend on timing
  dashboard::dialog::PromptLabels labels;

  ui_paint_testing::RenderOptions o;
  o.width = 1600;
  o.height = 900;
  o.clear = light.clear;
  // The drawer and the dialog are separate layers, as in the viewer: the
  // dialog's scrim and card cover the drawer's text too. A few frames first
  // let the versions grid finish bringing its rows in.
  const auto render = [&] {
    return ui_paint_testing::render_ui(
        *device_, o,
        {[&](ui_paint::UiPainter& p) {
           p.fill_rect(window, ui_paint::Rgba::from_linear(light.canvas));
           browser.paint(p, light, window);
         },
         [&](ui_paint::UiPainter& p) {
           dashboard::dialog::paint_prompt(p, prompt, labels, window, light, test_fonts(), true);
         }});
  };
  for (int i = 0; i < 3; ++i) {
    render();
    for (int t = 0; t < 60; ++t) browser.tick(1.0f / 60);
  }
  const auto frame = render();
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("gallery.png"));
}

}  // namespace
