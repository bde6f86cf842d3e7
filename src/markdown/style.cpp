/*
 * Builds markdown styles in layers, each writing over the one below. Both presets start from the
 * same fonts and background and add their colours. For a theme, `look_of` picks out its colours,
 * `from_look` lays them over a preset, and `markdown_theme` then sets the sizes and font families.
 * What a layer does not set keeps the value beneath it. The functions share no mutable state, and
 * a size or font index out of range panics.
 */
#include "markdown/style.hpp"

#include <cmath>

#include "base/panic.hpp"

namespace markdown {

namespace {

constexpr Rgba rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b, float a = 1.0f) { return Rgba{r, g, b, a}; }

MarkdownStyle base_style() {
  MarkdownStyle s;
  s.regular = {"IBM Plex Sans", 400, false};
  s.italic = {"IBM Plex Sans", 400, true};
  s.bold = {"IBM Plex Sans", 600, false};
  s.bold_italic = {"IBM Plex Sans", 600, true};
  s.mono = {"JetBrains Mono", 400, false};
  s.background = rgb(252, 252, 253);
  return s;
}

Rgba with_alpha(Rgba c, float a) {
  c.a = a;
  return c;
}

}  // namespace

MarkdownLook look_of(const ui_paint::Theme& theme) {
  MarkdownLook l;
  l.text = theme.text();
  l.muted = theme.text_muted();
  l.link = theme.accent_text();
  l.link_alt = theme.accent();
  l.divider = theme.divider();
  l.surface = theme.sunken();
  l.page = theme.window();
  l.corner_radius = theme.radius;
  l.selection_alpha = theme.accent_alpha_high;
  return l;
}

MarkdownStyle MarkdownStyle::light() {
  MarkdownStyle s = base_style();
  s.text = rgb(28, 32, 36);
  s.muted = rgb(96, 100, 108);
  s.code_background = rgb(244, 244, 244);
  s.code_span_background = rgb(236, 236, 238);
  s.link = rgb(0, 95, 204);
  s.link_alt = rgb(0, 61, 138);
  s.rule = rgb(213, 216, 220);
  s.table_border = rgb(96, 100, 108);
  s.selection = rgb(51, 111, 224, 0.25f);
  // Derived from the text colour, which must therefore be set first; only the alpha differs.
  s.hover_tint = with_alpha(s.text, 0.04f);
  return s;
}

MarkdownStyle MarkdownStyle::dark() {
  MarkdownStyle s = base_style();
  s.text = rgb(230, 232, 235);
  s.muted = rgb(154, 162, 174);
  s.code_background = rgb(36, 40, 46);
  s.code_span_background = rgb(44, 49, 56);
  s.link = rgb(108, 166, 255);
  s.link_alt = rgb(169, 201, 255);
  s.rule = rgb(58, 64, 72);
  s.table_border = rgb(90, 96, 106);
  s.selection = rgb(108, 166, 255, 0.3f);
  s.hover_tint = with_alpha(s.text, 0.05f);
  return s;
}

// A look has no table border colour, so that one stays as the light or dark preset set it.
MarkdownStyle MarkdownStyle::from_look(const MarkdownLook& look, bool dark) {
  MarkdownStyle s = dark ? MarkdownStyle::dark() : MarkdownStyle::light();
  s.text = look.text;
  s.muted = look.muted;
  s.link = look.link;
  s.link_alt = look.link_alt;
  s.rule = look.divider;
  s.code_background = look.surface;
  s.code_span_background = look.surface;
  s.background = look.page;
  s.corner_radius = look.corner_radius;
  // Scales the link's own alpha: an opaque link at 0.25 gives 0.25, one at half alpha gives 0.125.
  // A negative product becomes 0.
  s.selection = with_alpha(look.link, std::max(look.link.a * look.selection_alpha, 0.0f));
  s.hover_tint = with_alpha(look.text, dark ? std::max(0.05f * look.text.a, 0.0f) : 0.04f * look.text.a);
  return s;
}

// Changes family names only; weights and slants stay, so bold and italic remain distinct faces.
void MarkdownStyle::set_families(const std::string& sans, const std::string& mono_family) {
  regular.family = italic.family = bold.family = bold_italic.family = sans;
  mono.family = mono_family;
}

const FontFace& MarkdownStyle::face(FontSlot slot) const {
  switch (slot) {
    case FontSlot::Regular: return regular;
    case FontSlot::Italic: return italic;
    case FontSlot::Bold: return bold;
    case FontSlot::BoldItalic: return bold_italic;
    case FontSlot::Mono: return mono;
  }
  // Reached only for a value outside the enumerators.
  return regular;
}

// At size 14, 17.5 rounds to 18, and the gap of 4 makes 22. Code at 13 gives 16 + 4 = 20.
float MarkdownStyle::line_height(float size) const { return std::round(1.25f * size) + line_gap; }

namespace hubcore {

std::pair<std::string, std::string> markdown_font_table(std::size_t font_choice) {
  switch (font_choice) {
    case 0: return {"IBM Plex Sans", "JetBrains Mono"};
    case 1: return {"Geist", "Geist Mono"};
    case 2: return {"Arial", "Courier New"};
    // There is no return after this, so `base::panic` must not come back.
    default: base::panic("markdown theme: font choice above 2");
  }
}

MarkdownStyle markdown_theme(const ui_paint::Theme& theme, bool dark, LookIndices look) {
  // The type scale's first seven font sizes per preset: six headings, then
  // the body text.
  static constexpr float kSizes[3][7] = {
      {20.5f, 18.5f, 16.5f, 14.5f, 13.5f, 12.5f, 12.5f},
      {22, 20, 18, 16, 15, 14, 14},
      {24, 22, 20, 18, 17, 16, 16},
  };
  // Must precede the lookups below, which index `kSizes` without a check of their own.
  if (look.size > 2) base::panic("markdown theme: size preset above 2");
  MarkdownStyle s = MarkdownStyle::from_look(look_of(theme), dark);
  // Columns 0 to 5 are the headings and column 6 the body: size preset 0 gives a first heading of
  // 20.5 and a body of 12.5.
  for (std::size_t i = 0; i < 6; ++i) s.heading_sizes[i] = kSizes[look.size][i];
  s.body_size = kSizes[look.size][6];
  const auto [text, code] = markdown_font_table(look.font);
  s.set_families(text, code);
  return s;
}

}  // namespace hubcore

}  // namespace markdown
