#pragma once
// `MarkdownStyle`: the one style record markdown bodies, views and panes
// read (fonts, sizes, colours, spacings), its light and dark presets, the
// constructor from a window look, and the hub's theme (`hubcore`), which
// every markdown host reaches through here. Plain values; any thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "markdown/inline.hpp"
#include "ui-paint/colour.hpp"
#include "ui-paint/theme.hpp"

namespace markdown {

using ui_paint::Rgba;

struct FontFace {
  std::string family;
  std::uint16_t weight = 400;
  bool italic = false;
  friend bool operator==(const FontFace&, const FontFace&) = default;
};

// The colours and values a window look lends a markdown style.
struct MarkdownLook {
  Rgba text, muted, link, link_alt, divider, surface, page;
  float corner_radius = 6;
  float selection_alpha = 0.25f;  // the look's selection alpha factor
};
// A theme's look: text, muted text, accent text and accent as the two link
// colours, divider, the sunken surface, the window page, its radius and its
// high accent alpha.
MarkdownLook look_of(const ui_paint::Theme& theme);

struct MarkdownStyle {
  FontFace regular, italic, bold, bold_italic, mono;  // indexed by FontSlot
  std::array<float, 6> heading_sizes{22, 20, 18, 16, 15, 14};
  Rgba text, muted, code_background, code_span_background, link, link_alt, rule, table_border, selection,
      hover_tint, background;
  float body_size = 14;
  float code_scale = 13.0f / 14.0f;
  float line_gap = 4;
  float corner_radius = 6;
  float padding = 10;
  float block_gap = 6;
  float paragraph_after = 8;
  float heading_before_major = 10;
  float heading_before_minor = 6;
  float heading_after = 4;
  float code_padding = 8;
  float quote_bar = 3;
  float quote_gap = 12;
  float list_indent = 22;
  float rule_margin = 8;
  float table_column_gap = 12;
  float item_gap = 2;
  float cell_padding = 4;

  static MarkdownStyle light();
  static MarkdownStyle dark();
  static MarkdownStyle from_look(const MarkdownLook& look, bool dark);
  void set_families(const std::string& sans, const std::string& mono_family);

  const FontFace& face(FontSlot slot) const;
  // round(1.25 × size) (halves away from zero) + line_gap.
  float line_height(float size) const;
  friend bool operator==(const MarkdownStyle&, const MarkdownStyle&) = default;
};

namespace hubcore {

// The look's size preset (0 S, 1 M, 2 L) and font choice (0 IBM Plex Sans,
// 1 Geist, 2 Arial / Courier New).
struct LookIndices {
  std::size_t size = 1;
  std::size_t font = 0;
};

// (text family, code family) of a font choice.
std::pair<std::string, std::string> markdown_font_table(std::size_t font_choice);

// The markdown style of every hub, assistant, inspector and Studio body:
// colours from the theme and the dark flag, the six heading sizes and the
// body size from the size preset, the families from the font choice. An
// index above 2 is a programming error.
MarkdownStyle markdown_theme(const ui_paint::Theme& theme, bool dark, LookIndices look);

}  // namespace hubcore

}  // namespace markdown
