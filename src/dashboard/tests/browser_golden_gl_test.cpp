// The browser drawer over the seeded corpus (docs/dashboard-browser.png and
// docs/dashboard-browser-dark.png), and the browser's own window while the
// service's dashboards are fetched again (docs/browser-window-retrying.png)
// and with a search that leaves no dashboard (docs/browser-window-no-match.png).
#include <gtest/gtest.h>

#include "browser_scene.hpp"
#include "dashboard/viewer.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/retry_line.hpp"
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

// The browser in its own window at the window's opening size (900 x 560)
// in the light theme, against docs/<picture>; twice, as the window does
// (the first frame measures and places).
void render_own_window(gpu::Device& device, dashboard::Browser& browser, const std::string& picture) {
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  const ui_paint::Rect window{0, 0, 900, 560};
  ui_paint_testing::RenderOptions o;
  o.width = 900;
  o.height = 560;
  o.clear = palette.clear;
  for (int i = 0; i < 2; ++i) {
    const auto frame = ui_paint_testing::render_ui(device, o, {[&](ui_paint::UiPainter& p) {
      p.fill_rect(window, ui_paint::Rgba::from_linear(palette.canvas));
      browser.paint(p, palette, window);
    }});
    if (i == 1) ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture(picture));
  }
}

// The Dashboards window at its opening size while the first listing failed
// and is fetched again: the line over the empty list says so.
TEST_F(BrowserGolden, TheOwnWindowWhileTheDashboardsAreFetchedAgain) {
  auto browser = std::make_unique<dashboard::Browser>(test_fonts());
  browser->set_own_window(true);
  browser->set_open(true);
  browser->tick(1);
  EXPECT_TRUE(browser->set_status_line(ui_core::missing_line(std::vector<std::string>{"the dashboards"})));
  const ui_paint::Rect window{0, 0, 900, 560};
  render_own_window(*device_, *browser, "browser-window-retrying.png");
  // The band lies over the list, under the search row, across the list.
  ASSERT_TRUE(browser->status_rect());
  const dashboard::BrowserLayout l = browser->layout(window);
  EXPECT_EQ(browser->status_rect()->y, l.list.y);
  EXPECT_EQ(browser->list.rect.y, browser->status_rect()->bottom()) << "the list starts under the band";
  // Gone with the dashboards: the list takes its whole height again.
  EXPECT_TRUE(browser->set_status_line(""));
  browser->set_listing(dashboard::testing::seeded_rows());
  browser->hit_test(window, 0, 0);
  EXPECT_FALSE(browser->status_rect());
  EXPECT_EQ(browser->list.rect.y, l.list.y);
}

// The Dashboards window at its opening size, Risk selected, then a search
// that no dashboard matches: the list says so where its first row would be,
// and the preview pane shows no dashboard (Risk is hidden, no longer
// selected).
TEST_F(BrowserGolden, TheOwnWindowWithASearchThatLeavesNothing) {
  auto browser = std::make_unique<dashboard::Browser>(test_fonts());
  browser->set_own_window(true);
  browser->set_listing(dashboard::testing::seeded_rows());
  browser->set_open(true);
  browser->tick(1);
  browser->select_by_id("d-1");
  window_loop::KeyEvent typed;
  typed.text = "zzz";
  typed.pressed = true;
  browser->on_key(typed, false, false, test_fonts());
  render_own_window(*device_, *browser, "browser-window-no-match.png");
  EXPECT_TRUE(browser->order().empty());
  EXPECT_FALSE(browser->selected());
  EXPECT_FALSE(browser->preview_rect()) << "the preview pane placed a picture for the hidden Risk";
}

TEST_F(BrowserGolden, SeededCorpusWithAVersionListLight) { render(*device_, ui_paint::Theme::light(), "dashboard-browser.png"); }
TEST_F(BrowserGolden, SeededCorpusWithAVersionListDark) { render(*device_, ui_paint::Theme::dark(), "dashboard-browser-dark.png"); }

}  // namespace
