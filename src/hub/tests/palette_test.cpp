#include "hub/palette.hpp"

#include <gtest/gtest.h>

#include "ui-paint/theme.hpp"

namespace hub {
namespace {

using ui_paint::Linear;
using ui_paint::Palette;
using ui_paint::Theme;

table::Rgba bytes(const Linear& c) {
  const ui_paint::Rgba b = ui_paint::Rgba::from_linear(c);
  return {b.r, b.g, b.b, b.a};
}
table::Rgba word(std::uint32_t argb, float a) {
  return {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb), a};
}

TEST(HubPalette, LightAndDarkLooks) {
  for (bool dark : {false, true}) {
    const Palette look = Palette::from_theme(dark ? Theme::dark() : Theme::light());
    const HubPalette p = HubPalette::for_look(look, dark);
    SCOPED_TRACE(dark ? "dark" : "light");
    EXPECT_EQ(p.table.accent, bytes(look.accent));
    EXPECT_EQ(p.table.header_fill.a, 0.0f);
    EXPECT_EQ(p.table.text, word(look.text, 1.0f));
    EXPECT_EQ(p.table.group_text, word(look.text_strong, 1.0f));
    EXPECT_EQ(p.table.selection, bytes(look.accent_soft));
    // Both looks' text on accent reads on their accent.
    EXPECT_EQ(p.table.highlight_text, word(look.on_accent, 1.0f));
    // The dark flag reaches the grid style.
    EXPECT_EQ(p.table.focus_contrast, dark ? (table::Rgba{0x10, 0x14, 0x18, 1}) : (table::Rgba{0xFF, 0xFF, 0xFF, 1}));
    // The accent variant changes the header band only from the base.
    EXPECT_EQ(p.table_accent.header_fill, bytes(look.accent_soft));
    EXPECT_EQ(p.table_accent.text, p.table.text);
    EXPECT_EQ(p.buttons[0].fill, Palette::button_colours(look, ui_paint::ButtonKind::Default, 0).fill);
    EXPECT_EQ(p.buttons[5].fill, Palette::button_colours(look, ui_paint::ButtonKind::Danger, 2).fill);
  }
  const Palette light = Palette::from_theme(Theme::light());
  const HubPalette lp = HubPalette::for_look(light, false);
  // The light look's raised surface stands out from the accent but not from
  // its near-white panel.
  EXPECT_EQ(lp.contrast_on_accent, ui_paint::Rgba::from_linear(light.raised));
  EXPECT_EQ(lp.contrast_on_ground, ui_paint::Rgba::from_linear(light.border_strong));
}

// The rail paints its rows with the accent style on that style's surface:
// its selected row must differ from the ground in both looks (a white fill
// on the white rail showed no selection at all).
TEST(HubPalette, TheRailsSelectedRowShowsOnItsGround) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const HubPalette p = HubPalette::for_look(Palette::from_theme(dark ? Theme::dark() : Theme::light()), dark);
    EXPECT_NE(p.table_accent.selection, p.table_accent.surface);
    EXPECT_EQ(p.table_accent.selection, p.table.selection);
  }
}

TEST(HubPalette, TextOnAccentFallsBackBelowTheTextContrast) {
  Palette look = Palette::from_theme(Theme::light());
  look.on_accent = 0xFFFFFFFF;
  look.text_strong = 0xFF111111;
  // White on a dark blue reads; on a pale yellow it does not.
  EXPECT_EQ(HubPalette::from_look(look, false, Linear{0.0f, 0.02f, 0.3f, 1}).table.highlight_text,
            word(0xFFFFFF, 1.0f));
  EXPECT_EQ(HubPalette::from_look(look, false, Linear{1.0f, 0.9f, 0.5f, 1}).table.highlight_text,
            word(0x111111, 1.0f));
  // Just either side of 4.5: luminance 0.1833 gives (1 + 0.05) / (0.1833 + 0.05) = 4.5.
  EXPECT_EQ(HubPalette::from_look(look, false, Linear{0.18f, 0.18f, 0.18f, 1}).table.highlight_text,
            word(0xFFFFFF, 1.0f));
  EXPECT_EQ(HubPalette::from_look(look, false, Linear{0.19f, 0.19f, 0.19f, 1}).table.highlight_text,
            word(0x111111, 1.0f));
}

TEST(HubPalette, SurfaceEqualToTheAccentTakesTheFallback) {
  const Palette look = Palette::from_theme(Theme::dark());
  const HubPalette p = HubPalette::from_look(look, true, look.raised);
  EXPECT_EQ(p.contrast_on_accent, ui_paint::Rgba::from_linear(look.border_strong));
  // The accent's opacity is kept through the byte conversion.
  const HubPalette half = HubPalette::from_look(look, true, Linear{0.5f, -1.0f, 1.0f, 0.5f});
  EXPECT_EQ(half.table.accent, (table::Rgba{186, 0, 255, 0.5f}));
}

}  // namespace
}  // namespace hub
