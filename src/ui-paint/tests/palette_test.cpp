// Looks, palette derivation, colour conversions and button colour sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ui-paint/button.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/theme.hpp"

namespace ui_paint {
namespace {

// Follows colours from the built-in themes through Palette::from_theme to the button, caption and
// contrast helpers that choose among them. Fills travel as linear floats that keep their alpha,
// while text colours are packed into ARGB words with an opaque alpha byte, so the tests check both
// forms. This helper turns 0xRRGGBB into the Rgba that the theme expectations compare with. No
// test changes state that another one reads; those that need odd colours edit their own copy of a
// theme or palette.
Rgba hex(std::uint32_t rgb, float a = 1.0f) {
  return {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb), a};
}

TEST(Themes, TableOrderNamesAndDarkFlags) {
  const auto& t = themes();
  EXPECT_EQ(t[0].name, "Light");
  EXPECT_EQ(t[1].name, "Dark");
  EXPECT_EQ(t[2].name, "Terminal");
  EXPECT_FALSE(t[0].dark);
  EXPECT_TRUE(t[1].dark);
  EXPECT_TRUE(t[2].dark);
  EXPECT_EQ(t[1].theme_palette().colours, Theme::dark().colours);
  // The viewer's providers take the index modulo 3.
  EXPECT_EQ(theme_for_window(4).colours, Theme::dark().colours);
  // Index 4 wraps to 1, Dark, and 5 wraps to 2, Terminal, which is recognised by its radius of 4
  // where the other two looks have 8.
  EXPECT_EQ(theme_for_pane(5).radius, 4.0f);
}

TEST(Themes, BackgroundsAndTheOnlyTranslucentPositions) {
  EXPECT_EQ(Theme::light().window(), hex(0xFFFFFF));
  EXPECT_EQ(Theme::dark().window(), hex(0x14171B));
  EXPECT_EQ(Theme::terminal().window(), hex(0x0B0C0E));
  EXPECT_EQ(Theme::light().at(27), hex(0x000000, 0.05f));
  EXPECT_EQ(Theme::dark().at(27), hex(0xFFFFFF, 0.05f));
  EXPECT_EQ(Theme::terminal().at(27), hex(0xFFFFFF, 0.05f));
  for (const Theme& t : {Theme::light(), Theme::dark(), Theme::terminal()}) {
    for (std::size_t i = 0; i < slot::kCount; ++i) {
      const bool translucent = i == 27 || i == 51 || i == 52;
      // Compares both ways: a translucent colour at another position fails, and so does an opaque
      // one at 27, 51 or 52.
      EXPECT_EQ(t.at(i).a < 1.0f, translucent) << "position " << i;
    }
  }
}

TEST(Themes, NumbersAfterTheColours) {
  // One row for each look. The values are compared exactly, since they are plain constants and no
  // arithmetic comes between.
  struct Row {
    Theme t;
    float low, depth, mid, high, radius;
  };
  const Row rows[] = {{Theme::light(), 0.1f, 0.39f, 0.16f, 0.25f, 8},
                      {Theme::dark(), 0.1f, 0.073f, 0.18f, 0.35f, 8},
                      {Theme::terminal(), 0.1f, 0.064f, 0.16f, 0.28f, 4}};
  for (const Row& r : rows) {
    EXPECT_EQ(r.t.accent_alpha_low, r.low);
    EXPECT_EQ(r.t.depth_weight, r.depth);
    EXPECT_EQ(r.t.accent_alpha_mid, r.mid);
    EXPECT_EQ(r.t.accent_alpha_high, r.high);
    EXPECT_EQ(r.t.radius, r.radius);
  }
}

// The Light preset by field name, as the palette reads it.
TEST(Themes, LightPresetByFieldName) {
  // Accessors are names for positions in one colour table, so a slot that shifts by one shows up
  // here as a wrong colour under a familiar name.
  const Theme t = Theme::light();
  EXPECT_EQ(t.categorical(0), hex(0x1F5FBF));
  EXPECT_EQ(t.categorical(7), hex(0xC42E52));
  EXPECT_EQ(t.panel(), hex(0xF7F8FA));
  EXPECT_EQ(t.canvas_alt(), hex(0xE5E3E8));
  EXPECT_EQ(t.body_text(), hex(0x1C2027));
  EXPECT_EQ(t.border_strong(), hex(0xC9CED6));
  EXPECT_EQ(t.accent(), hex(0x005FCC));
  EXPECT_EQ(t.shade(), hex(0x000000, 0.05f));
  EXPECT_EQ(t.attention(), hex(0xE0632F));
  EXPECT_EQ(t.text_faint(), hex(0x6B7280));
  EXPECT_EQ(t.on_accent(), hex(0xFFFFFF));
  EXPECT_EQ(t.series(5), hex(0xD4550A));
  EXPECT_EQ(t.thumb(), hex(0xB7BDC7, 0.6f));
  EXPECT_EQ(t.thumb_active(), hex(0x4A515C, 0.9f));
  EXPECT_EQ(t.track(), hex(0xEDEFF2));
  EXPECT_EQ(t.series_deep(0), hex(0x3A56B0));
  EXPECT_EQ(t.on_series(), hex(0xFCFCFD));
}

TEST(Colour, ByteLinearRoundTripAndEdges) {
  // Each of the 256 byte values must survive the trip to linear and back exactly, so repeated
  // conversion cannot drift.
  for (int v = 0; v < 256; ++v) EXPECT_EQ(linear_to_byte(byte_to_linear(std::uint8_t(v))), v);
  EXPECT_EQ(linear_to_byte(-1.0f), 0);
  EXPECT_EQ(linear_to_byte(2.0f), 255);
  // Converting NaN to an integer is undefined in C++, so it must be caught before the cast; it is
  // mapped to 0.
  EXPECT_EQ(linear_to_byte(std::nanf("")), 0);
  // The curve is a plain 2.2 power, not the piecewise sRGB one.
  EXPECT_FLOAT_EQ(byte_to_linear(128), std::pow(128.0f / 255.0f, 2.2f));
}

// Red sits in the lowest byte and alpha in the highest, which differs from argb(), where red comes
// just below alpha. Alpha is clamped before it is scaled, so 1.2 gives 255 and does not wrap.
TEST(Colour, PackedByteOrderClampsAlpha) {
  auto bytes = [](Rgba c) {
    std::uint32_t w = c.to_packed();
    std::array<std::uint8_t, 4> b{};
    std::memcpy(b.data(), &w, 4);  // little-endian memory order
    return b;
  };
  EXPECT_EQ(bytes({1, 2, 3, 1.2f}), (std::array<std::uint8_t, 4>{1, 2, 3, 255}));
  EXPECT_EQ(bytes({1, 2, 3, -1.0f}), (std::array<std::uint8_t, 4>{1, 2, 3, 0}));
  EXPECT_EQ(bytes({0, 0, 0, 0.5f})[3], 128);  // 127.5 rounds half away from zero
}

TEST(Colour, LuminanceAndContrast) {
  EXPECT_TRUE(is_dark(Theme::dark().window().linear()));
  EXPECT_FALSE(is_dark(Theme::light().window().linear()));
  // Black on white is (1 + 0.05) / (0 + 0.05) = 21, the largest possible ratio; a colour against
  // itself gives 1.
  EXPECT_NEAR(contrast_ratio(0xFF000000, 0xFFFFFFFF), 21.0f, 1e-4f);
  EXPECT_NEAR(contrast_ratio(0xFF777777, 0xFF777777), 1.0f, 1e-6f);
}

// Every look derives the same way: linear fills, ARGB text with an opaque
// alpha byte, accent alphas scaled, copies untouched.
TEST(Palette, DerivationOfEveryLook) {
  for (const Theme& t : {Theme::light(), Theme::dark(), Theme::terminal()}) {
    const Palette p = Palette::from_theme(t);
    const Linear w = t.window().linear();
    // The clear colour is stored as doubles. Widening a float is exact, so equality holds without
    // a tolerance.
    EXPECT_EQ(p.clear, (std::array<double, 4>{w[0], w[1], w[2], w[3]}));
    EXPECT_EQ(p.panel, t.panel().linear());
    EXPECT_EQ(p.border_strong, t.border_strong().linear());
    EXPECT_EQ(p.shade[3], 0.05f);  // alpha below 1 kept in a linear field
    EXPECT_EQ(p.thumb, t.thumb().linear());
    // The scale factor shows up unchanged as the alpha because the accent itself is opaque in
    // every look. The colour channels are not multiplied by it, as the red comparison below shows.
    EXPECT_FLOAT_EQ(p.accent_low[3], t.accent_alpha_low);
    EXPECT_FLOAT_EQ(p.accent_mid[3], t.accent_alpha_mid);
    EXPECT_FLOAT_EQ(p.accent_high[3], t.accent_alpha_high);
    EXPECT_EQ(p.accent_low[0], p.accent[0]);
    EXPECT_EQ(p.categorical[3], t.categorical(3).argb());
    EXPECT_EQ(p.text >> 24, 0xFFu);
    EXPECT_EQ(p.text, t.text().argb());
    EXPECT_EQ(p.accent_argb, t.accent().argb());
    EXPECT_EQ(p.danger, t.danger().argb());
    // Series, error and on_series colours stay as Rgba, with no conversion to linear or ARGB.
    EXPECT_EQ(p.series[2], t.series(2));
    EXPECT_EQ(p.series_deep[5], t.series_deep(5));
    EXPECT_EQ(p.error, t.error());
    EXPECT_EQ(p.on_series, t.on_series());
    // The same literal is expected for all three looks, so teal does not depend on the theme.
    EXPECT_EQ(p.teal, (Linear{0.19751643f, 0.5989418f, 0.5668098f, 1.0f}));
    EXPECT_EQ(p.radius, t.radius);
    EXPECT_EQ(p.depth_weight, t.depth_weight);
  }
}

TEST(Palette, TranslucentThemeColourBecomesOpaqueArgb) {
  Theme t = Theme::light();
  // The same half-transparent colour goes into a text slot and a fill slot: the packed text drops
  // the 0.5 and becomes 0xFF102030, while the linear panel keeps it.
  t.colours[slot::kText] = hex(0x102030, 0.5f);
  t.colours[slot::kPanel] = hex(0x102030, 0.5f);
  const Palette p = Palette::from_theme(t);
  EXPECT_EQ(p.text, 0xFF102030u);
  EXPECT_EQ(p.panel[3], 0.5f);
}

TEST(Palette, ButtonColourTable) {
  const Palette p = Palette::from_theme(Theme::dark());
  using K = ButtonKind;
  struct Row {
    K kind;
    ButtonState state;
    // An empty optional means that the button has no border or no overlay in that state, which is
    // different from a transparent colour.
    std::optional<Linear> border, overlay;
    Linear fill;
    std::uint32_t text;
  };
  // State 0 is at rest, 1 is hover and anything else is pressed. Pressing gives Default an accent
  // border but takes the border away from Quiet, and hover changes the text colour for Quiet but
  // not for Default or Danger.
  const Row rows[] = {
      {K::Default, 0, p.border, std::nullopt, p.control, p.text},
      {K::Default, 1, p.border, p.accent_low, p.control, p.text},
      {K::Default, 2, p.accent, std::nullopt, p.accent_soft, p.accent_text},
      {K::Default, 7, p.accent, std::nullopt, p.accent_soft, p.accent_text},  // any other value is pressed
      {K::Primary, 0, std::nullopt, std::nullopt, p.accent, p.on_accent},
      {K::Danger, 0, p.border, std::nullopt, p.danger_soft, p.danger},
      {K::Danger, 1, p.border, p.accent_low, p.danger_soft, p.danger},
      {K::Quiet, 0, p.border, std::nullopt, p.control_quiet, p.text},
      {K::Quiet, 1, p.border, p.accent_low, p.control_quiet, p.text_strong},
      {K::Quiet, 2, std::nullopt, std::nullopt, p.accent_soft, p.accent_text},
  };
  for (const Row& r : rows) {
    const ButtonColours c = Palette::button_colours(p, r.kind, r.state);
    // All rows share the same four checks, so the kind and state are added to a failure message to
    // tell which row broke.
    SCOPED_TRACE(testing::Message() << int(r.kind) << "/" << int(r.state));
    EXPECT_EQ(c.border, r.border);
    EXPECT_EQ(c.overlay, r.overlay);
    EXPECT_EQ(c.fill, r.fill);
    EXPECT_EQ(c.text, r.text);
  }
}

TEST(Palette, TintedButtonFillsStayInRange) {
  Palette p = Palette::from_theme(Theme::light());
  // Unequal channels and an alpha of 0.8 show what is scaled: hover multiplies the colour by 0.88
  // and pressed by 0.76, so 0.5 becomes 0.44 on hover, while alpha stays 0.8.
  p.accent = {1.0f, 0.5f, 0.0f, 0.8f};
  p.danger_soft = {0.9f, 0.5f, 0.1f, 1.0f};
  const Linear hover = Palette::button_colours(p, ButtonKind::Primary, 1).fill;
  EXPECT_FLOAT_EQ(hover[0], 0.88f);
  EXPECT_FLOAT_EQ(hover[1], 0.44f);
  EXPECT_EQ(hover[3], 0.8f);
  const Linear pressed = Palette::button_colours(p, ButtonKind::Primary, 2).fill;
  EXPECT_FLOAT_EQ(pressed[0], 0.76f);
  const Linear danger = Palette::button_colours(p, ButtonKind::Danger, 2).fill;
  EXPECT_EQ(danger[0], 1.0f);  // 0.9 × 1.25 clamped
  EXPECT_FLOAT_EQ(danger[1], 0.625f);
}

// The flag in the result follows hover. The stronger text colour needs either active, or pressed
// together with hover, so moving off a pressed link returns it to the accent colour. Active keeps
// that colour even on a disabled link.
TEST(Caption, LinkColours) {
  const Palette p = Palette::from_theme(Theme::light());
  IconButton b;
  EXPECT_EQ(Caption::text_colour(b, p), (LinkColour{p.accent_argb, false}));
  b.hover = true;
  EXPECT_EQ(Caption::text_colour(b, p), (LinkColour{p.accent_argb, true}));
  b.pressed = true;
  EXPECT_EQ(Caption::text_colour(b, p), (LinkColour{p.accent_text, true}));
  b.hover = false;
  EXPECT_EQ(Caption::text_colour(b, p), (LinkColour{p.accent_argb, false}));
  b.active = true;
  b.enabled = 0;
  EXPECT_EQ(Caption::text_colour(b, p), (LinkColour{p.accent_text, false}));
}

TEST(ContrastFallbacks, FaintTextAndDividersFallBackWhereTheyWouldNotRead) {
  Palette p = Palette::from_theme(Theme::light());
  // A muted colour unlike either faint candidate, so the returned value tells which branch was
  // taken.
  p.text_muted = 0xFF333333;
  const Linear white{1, 1, 1, 1};
  // On white: #999999 gives 2.85 and falls back to muted; #767676 gives 4.54.
  p.text_faint = 0xFF999999;
  EXPECT_NEAR(contrast_of_luminances(relative_luminance(p.text_faint), luminance(white)), 2.85f, 0.01f);
  EXPECT_EQ(legible_faint(p, white), 0xFF333333u);
  p.text_faint = 0xFF767676;
  EXPECT_NEAR(contrast_of_luminances(relative_luminance(p.text_faint), luminance(white)), 4.54f, 0.01f);
  EXPECT_EQ(legible_faint(p, white), 0xFF767676u);
  // The double overload accepts the same array type as the palette's clear colour and must reach
  // the same answer.
  EXPECT_EQ(legible_faint(p, std::array<double, 4>{1, 1, 1, 1}), 0xFF767676u);
  // A divider equal to its background falls back to the strong border.
  p.divider = white;
  EXPECT_EQ(divider_colour(p, white), p.border_strong);
  p.divider = Linear{0.2f, 0.2f, 0.2f, 1};
  // Against white this grey gives about 1.05 / 0.25 = 4.2, enough contrast to be kept, whereas the
  // equal colours above give 1.
  EXPECT_EQ(divider_colour(p, white), p.divider);
}

}  // namespace
}  // namespace ui_paint
