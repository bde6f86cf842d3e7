/*
 * Checks how table colours are derived from a palette: the light or dark set is chosen by
 * background luminance, and with_line_contrast and with_accent then adjust a style that is already
 * built. Palette surfaces are linear floats, while style colours hold sRGB bytes with a float
 * alpha, so expected values pass through the colour helpers or are written as bytes.
 */
#include <gtest/gtest.h>

#include "table/style.hpp"

namespace table {
namespace {

// Three equal channels make the background's luminance bg itself, so a test can set it directly.
Palette grey_palette(float bg) {
  Palette p;
  p.background = {bg, bg, bg, 1.0f};
  p.panel = {0.5f, 0.25f, 0.0f, 0.9f};
  p.text = {200, 201, 202, 0.5f};
  p.text_dim = {100, 100, 100, 0.3f};
  p.divider = {0.2f, 0.2f, 0.2f, 0.4f};
  p.divider_strong = {0.6f, 0.6f, 0.6f, 0.8f};
  p.border = {0.1f, 0.1f, 0.1f, 1.0f};
  p.corner_radius = 4.0f;
  return p;
}

TEST(TableStyle, LightOrDarkByBackgroundLuminance) {
  // The threshold belongs to the light side: 0.5 is light, 0.4999 is dark.
  EXPECT_EQ(TableStyle::from_theme(grey_palette(0.5f)).muted_text, (Rgba{0x6B, 0x72, 0x80, 1.0f}));
  EXPECT_EQ(TableStyle::from_theme(grey_palette(0.4999f)).muted_text, (Rgba{0x8A, 0x91, 0x9D, 1.0f}));
  TableStyle s = TableStyle::build(grey_palette(0.0f), true);
  EXPECT_EQ(s.bar_default.bar, (Rgba{0x4C, 0x8D, 0xE8, 1.0f}));
  EXPECT_EQ(s.bar_red.text_alt, (Rgba{0xF9, 0xD4, 0xD4, 1.0f}));
  EXPECT_EQ(s.header_fill.a, 0.9f);
  EXPECT_EQ(s.header_fill.b, 0);
  EXPECT_EQ(s.header_fill.r, colour::linear_to_srgb_byte(0.5f));
  // Text colours lose the palette's alpha and become opaque, whereas the header fill keeps the
  // panel's 0.9.
  EXPECT_EQ(s.header_text, (Rgba{100, 100, 100, 1.0f}));
  EXPECT_EQ(s.zebra, (Rgba{200, 201, 202, 0.045f}));
  EXPECT_EQ(s.text.a, 1.0f);
  EXPECT_EQ(s.corner_radius, 4.0f);
}

TEST(TableStyle, ChannelConversionClamps) {
  EXPECT_EQ(colour::linear_to_srgb_byte(-1.0f), 0);
  EXPECT_EQ(colour::linear_to_srgb_byte(2.0f), 255);
  EXPECT_EQ(colour::linear_to_srgb_byte(1.0f), 255);
  // A plain 2.2 power: 0.5^(1/2.2) is about 0.7297, times 255 about 186.1. The piecewise sRGB
  // curve would give 188.
  EXPECT_EQ(colour::linear_to_srgb_byte(0.5f), 186);
  // One byte step near 186 is about 0.006 in linear terms, so the tolerance covers the rounding to
  // a byte.
  EXPECT_NEAR(colour::srgb_byte_to_linear(186), 0.5f, 0.005f);
}

TEST(TableStyle, LineContrast) {
  Palette p = grey_palette(0.2f);
  TableStyle s = TableStyle::build(p, true);
  // Background equal to the divider: contrast 1, so divider_strong is taken.
  TableStyle c = TableStyle::with_line_contrast(s, p, {0.2f, 0.2f, 0.2f});
  EXPECT_EQ(c.line, colour::from_linear(p.divider_strong));
  EXPECT_EQ(c.rule, c.line);  // strictly more contrast than the dark rule
  // A rule that already contrasts more stays.
  s.rule = Rgba{255, 255, 255, 1.0f};
  EXPECT_EQ(TableStyle::with_line_contrast(s, p, {0.2f, 0.2f, 0.2f}).rule, s.rule);
  // A divider that contrasts enough is kept.
  EXPECT_EQ(TableStyle::with_line_contrast(s, p, {1.0f, 1.0f, 1.0f}).line, colour::from_linear(p.divider));
}

TEST(TableStyle, AccentAndFallback) {
  Palette p = grey_palette(0.0f);
  p.panel_bright = {0.3f, 0.3f, 0.3f, 0.7f};
  p.accent_surface = {0.3f, 0.3f, 0.3f, 0.6f};
  p.raised = {0.9f, 0.0f, 0.0f, 1.0f};
  TableStyle a = TableStyle::with_accent(TableStyle::build(p, true), p);
  EXPECT_EQ(a.selection, colour::from_linear(p.raised));  // equal luminance takes raised
  // The alpha of 0.6 shows that the header fill now comes from accent_surface, no longer from
  // panel.
  EXPECT_EQ(a.header_fill.a, 0.6f);
  EXPECT_EQ(a.muted_text, (Rgba{100, 100, 100, 1.0f}));
  // Now brighter than accent_surface (0.4 against 0.3), so panel_bright itself becomes the
  // selection.
  p.panel_bright = {0.4f, 0.4f, 0.4f, 0.7f};
  EXPECT_EQ(TableStyle::with_accent(TableStyle::build(p, true), p).selection, colour::from_linear(p.panel_bright));

  const TableStyle& f = TableStyle::fallback();
  EXPECT_EQ(f.corner_radius, 0.0f);
  EXPECT_EQ(f.hover, (Rgba{0x6C, 0xA6, 0xFF, 0.08f}));
  EXPECT_EQ(f.series[6], (Rgba{252, 252, 253, 1.0f}));
  EXPECT_EQ(f.bar_amber.bar, (Rgba{0xD9, 0xA6, 0x3C, 1.0f}));
}

}  // namespace
}  // namespace table
