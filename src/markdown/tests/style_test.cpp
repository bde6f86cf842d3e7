/*
 * Checks how markdown styles are derived: the light and dark presets, a style built from a look,
 * and the style the hub builds from its theme. Derived colours are compared with worked numbers or
 * with a preset. The hub cases put the fields that may differ back to the baseline and then
 * compare whole styles, which shows that nothing else changed.
 */
#include <gtest/gtest.h>

#include "markdown/style.hpp"

namespace markdown {
namespace {

TEST(MarkdownStyle, PresetsAndLook) {
  const MarkdownStyle l = MarkdownStyle::light(), d = MarkdownStyle::dark();
  EXPECT_EQ(l.regular, (FontFace{"IBM Plex Sans", 400, false}));
  EXPECT_EQ(l.bold_italic, (FontFace{"IBM Plex Sans", 600, true}));
  EXPECT_EQ(l.mono, (FontFace{"JetBrains Mono", 400, false}));
  EXPECT_EQ(l.face(FontSlot::Mono).family, "JetBrains Mono");
  EXPECT_EQ(l.line_height(l.body_size), 22.0f);
  EXPECT_EQ(l.line_height(12.5f), 20.0f);  // 15.625 rounds to 16
  EXPECT_EQ(l.selection, (Rgba{51, 111, 224, 0.25f}));
  EXPECT_EQ(d.hover_tint, (Rgba{230, 232, 235, 0.05f}));
  EXPECT_EQ(d.table_border, (Rgba{90, 96, 106, 1.0f}));

  MarkdownLook look;
  look.text = Rgba{10, 20, 30, 0.5f};
  look.link = Rgba{1, 2, 3, 0.8f};
  look.surface = Rgba{7, 7, 7, 1.0f};
  look.corner_radius = 3;
  look.selection_alpha = 0.5f;
  const MarkdownStyle s = MarkdownStyle::from_look(look, true);
  // The link colour with its alpha scaled by selection_alpha: 0.8 * 0.5 = 0.4.
  EXPECT_EQ(s.selection, (Rgba{1, 2, 3, 0.4f}));
  // The text colour at 0.05 of its alpha, 0.5 * 0.05 = 0.025; the light case below takes 0.04 of
  // it, which gives 0.02.
  EXPECT_EQ(s.hover_tint, (Rgba{10, 20, 30, 0.025f}));
  EXPECT_EQ(s.code_background, s.code_span_background);
  // The look sets no table border here, so the one from the dark preset is expected.
  EXPECT_EQ(s.table_border, d.table_border);
  EXPECT_EQ(s.corner_radius, 3.0f);
  EXPECT_EQ(MarkdownStyle::from_look(look, false).hover_tint.a, 0.02f);
}

TEST(HubMarkdownTheme, SizesFamiliesAndColours) {
  const ui_paint::Theme light = ui_paint::Theme::light(), dark = ui_paint::Theme::dark();
  // The pair picks a size preset and then a font family; {1, 0} is the baseline that must match
  // the default style.
  const MarkdownStyle m0 = hubcore::markdown_theme(light, false, {1, 0});
  const MarkdownStyle defaults = MarkdownStyle::light();
  EXPECT_EQ(m0.heading_sizes, defaults.heading_sizes);
  EXPECT_EQ(m0.body_size, defaults.body_size);
  EXPECT_EQ(m0.regular, defaults.regular);
  EXPECT_EQ(m0.mono, defaults.mono);
  EXPECT_EQ(m0.text, light.text());
  EXPECT_EQ(m0.link, light.accent_text());

  struct Sizes {
    std::size_t preset;
    std::array<float, 6> headings;
    float body;
  };
  for (const Sizes& s : {Sizes{0, {20.5f, 18.5f, 16.5f, 14.5f, 13.5f, 12.5f}, 12.5f},
                         Sizes{2, {24, 22, 20, 18, 17, 16}, 16}}) {
    MarkdownStyle m = hubcore::markdown_theme(light, false, {s.preset, 0});
    EXPECT_EQ(m.heading_sizes, s.headings);
    EXPECT_EQ(m.body_size, s.body);
    // Only the seven sizes differ from the M preset.
    m.heading_sizes = m0.heading_sizes;
    m.body_size = m0.body_size;
    EXPECT_EQ(m, m0) << s.preset;
  }
  const char* families[3][2] = {{"IBM Plex Sans", "JetBrains Mono"}, {"Geist", "Geist Mono"}, {"Arial", "Courier New"}};
  for (std::size_t f = 0; f < 3; ++f) {
    MarkdownStyle m = hubcore::markdown_theme(light, false, {1, f});
    for (FontSlot slot : {FontSlot::Regular, FontSlot::Italic, FontSlot::Bold, FontSlot::BoldItalic}) {
      EXPECT_EQ(m.face(slot).family, families[f][0]);
    }
    EXPECT_EQ(m.mono.family, families[f][1]);
    EXPECT_EQ(m.bold.weight, 600);
    // With the default families put back, the whole style must equal the baseline again.
    m.set_families("IBM Plex Sans", "JetBrains Mono");
    EXPECT_EQ(m, m0) << f;  // only the families changed
  }
  const MarkdownStyle md = hubcore::markdown_theme(dark, true, {1, 0});
  EXPECT_EQ(md.text, dark.text());
  EXPECT_EQ(md.table_border, MarkdownStyle::dark().table_border);
  // Compared with a tolerance because the product of two floats may round differently.
  EXPECT_NEAR(md.hover_tint.a, 0.05f * dark.text().a, 1e-6);
  EXPECT_NE(md.text, m0.text);
}

}  // namespace
}  // namespace markdown
