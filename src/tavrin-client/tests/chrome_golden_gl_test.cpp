// Golden pictures: the settings window (light and dark) and a root window's
// title-bar buttons with one hovered.
#include <gtest/gtest.h>

#include "dashboard/chrome.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "tavrin-client/chrome.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-paint/theme.hpp"

namespace {

using namespace tavrin_client;
using ui_paint::Rect;

class ChromeGolden : public gpu_testing::GlDeviceTest {};

TEST_F(ChromeGolden, SettingsWindowLightAndDark) {
  const ui_paint::Palette light = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  const ui_paint::Palette dark = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  // Each half is just large enough for the window at its natural size with
  // the frame's margins.
  // (396 wide: the widest row, "IBM Plex Sans | Geist | System default",
  // widens it past 380).
  const Rect left{0, 0, 428, 322}, right{428, 0, 428, 322};
  ModalHost a({2026, 8, 5}), b({2026, 8, 5});
  ASSERT_TRUE(settings_window::open(a, 0, 1, 0, false));
  ASSERT_TRUE(settings_window::open(b, 1, 2, 1, true));
  for (ModalHost* h : {&a, &b}) {
    h->settings.frame.fade = 1;
  }
  // Hover a choice and the Done button on the dark one.
  const SettingsLayout L = b.settings.layout(right);
  b.settings.pointer_move(right, L.done.x + 5, L.done.y + 5);

  ui_paint_testing::RenderOptions o;
  o.width = 856;
  o.height = 322;
  o.clear = light.clear;
  const auto frame = ui_paint_testing::render_ui(
      *device_, o, {[&](ui_paint::UiPainter& p) {
        p.fill_rect(left, ui_paint::Rgba::from_linear(light.canvas));
        p.fill_rect(right, ui_paint::Rgba::from_linear(dark.canvas));
        a.settings.paint(p, left, light, test_fonts());
        b.settings.paint(p, right, dark, test_fonts());
      }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("settings-window.png"));
}

TEST_F(ChromeGolden, TitlebarButtonsWithOneHovered) {
  const ui_paint::Palette light = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  const auto buttons = window_loop::titlebar_buttons();
  // Two bars: maximise hovered, and close hovered while maximised.
  const Rect top{0, 0, 160, kTitleBarHeight}, bottom{0, kTitleBarHeight, 160, kTitleBarHeight};
  ui_paint_testing::RenderOptions o;
  o.width = 160;
  o.height = 2 * static_cast<std::uint32_t>(kTitleBarHeight);
  o.clear = light.clear;
  const auto frame = ui_paint_testing::render_ui(
      *device_, o, {[&](ui_paint::UiPainter& p) {
        p.fill_rect({0, 0, 160, 2 * kTitleBarHeight}, ui_paint::Rgba::from_linear(light.panel));
        paint_titlebar_buttons(p, top, buttons, 1, false, false, light);
        paint_titlebar_buttons(p, bottom, buttons, 2, false, true, light);
      }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("titlebar-buttons.png"));
}

// The title bar's buttons are right-aligned; a press finds them by the
// viewer's caption strip, which takes the window's title-bar presses.
TEST(TitlebarHit, ButtonsAreRightAlignedAndHitByPoint) {
  const auto buttons = window_loop::titlebar_buttons();
  const dashboard::CaptionStrip strip = dashboard::CaptionStrip::from_buttons(buttons);
  const Rect bar{0, 0, 400, kTitleBarHeight};
  const auto rects = titlebar_button_rects(bar, buttons);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_FLOAT_EQ(rects[2].x + rects[2].width, 392);
  EXPECT_FLOAT_EQ(rects[1].x + rects[1].width + 4, rects[2].x);
  EXPECT_EQ(strip.item_at(bar, rects[0].x + 1, 20), 0u);
  EXPECT_EQ(strip.item_at(bar, rects[2].x + 33, 20), 2u);
  EXPECT_EQ(strip.item_at(bar, 10, 20), std::nullopt);
}

// The viewer's caption strip takes over from the title bar drawn before its
// first frame: in the same bar its buttons stand exactly where the title
// bar's did, so nothing jumps or changes size at the hand-over.
TEST(TitlebarHit, ViewerCaptionStripStandsWhereTheTitleBarButtonsStood) {
  const auto buttons = window_loop::titlebar_buttons();
  const dashboard::CaptionStrip strip = dashboard::CaptionStrip::from_buttons(window_loop::titlebar_buttons());
  for (const Rect bar : {Rect{0, 0, 400, kTitleBarHeight}, Rect{72, 0, 1528, 48}, Rect{10, 5, 200, 30}}) {
    const auto want = titlebar_button_rects(bar, buttons);
    const auto got = strip.layout(bar);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i], want[i]) << "button " << i << " in a bar " << bar.width << " x " << bar.height;
      EXPECT_EQ(strip.item_at(bar, want[i].x + 1, want[i].y + 1), i);
    }
  }
}

}  // namespace
