// The browser drawer over the seeded corpus (docs/dashboard-browser.png and
// docs/dashboard-browser-dark.png).
#include <gtest/gtest.h>

#include "browser_scene.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"

namespace {

class BrowserGolden : public gpu_testing::GlDeviceTest {};

void render(gpu::Device& device, const ui_paint::Theme& theme, const std::string& picture) {
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(theme);
  auto browser = std::make_unique<dashboard::Browser>(test_fonts());
  browser->set_listing(dashboard::testing::seeded_rows());
  browser->set_open(true);
  browser->tick(1);
  browser->select_by_id("d-3");
  ASSERT_EQ(browser->take_action()->kind, dashboard::BrowserAction::Kind::LoadVersions);
  browser->set_versions("d-3", {dashboard::VersionRow{std::nullopt, "Ben Okafor", "2024-03-01 09:12", 1, false},
                                dashboard::VersionRow{std::nullopt, "Ben Okafor", "2024-03-05 14:09", 2, false}});
  const ui_paint::Rect window{0, 0, 1600, 900};
  ui_paint_testing::RenderOptions o;
  o.clear = palette.clear;
  // Twice, as the viewer does: the first frame measures and places.
  for (int i = 0; i < 2; ++i) {
    const auto frame = ui_paint_testing::render_ui(device, o, {[&](ui_paint::UiPainter& p) {
      p.fill_rect(window, ui_paint::Rgba::from_linear(palette.canvas));
      browser->paint(p, palette, window);
    }});
    if (i == 1) ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture(picture));
  }
}

TEST_F(BrowserGolden, SeededCorpusWithAVersionListLight) { render(*device_, ui_paint::Theme::light(), "dashboard-browser.png"); }
TEST_F(BrowserGolden, SeededCorpusWithAVersionListDark) { render(*device_, ui_paint::Theme::dark(), "dashboard-browser-dark.png"); }

}  // namespace
