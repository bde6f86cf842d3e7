#pragma once
// The grid's colours: `TableStyle`, derived from the theme palette.
//
// Plain values built on the UI thread when a pane paints or restyles. The
// palette type here carries only what the style reads; when the toolkit's own
// palette lands, `TableStyle::build` takes that one instead (same members).
#include <array>
#include <cstdint>

namespace table {

// sRGB bytes with an opacity.
struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  float a = 1.0f;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A colour in linear light.
struct LinearColour {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;
};

struct Palette {
  // Linear colours.
  LinearColour panel, panel_bright, accent_surface, raised, background, border, divider, divider_strong, accent,
      hover, selection, highlight_fill, highlight_strong, scrollbar;
  // Packed sRGB colours.
  Rgba text, text_strong, text_dim, accent_text, highlight_text, negative;
  std::array<Rgba, 7> series{};
  float corner_radius = 0.0f;
};

struct BarColours {
  Rgba bar, bar_hover, bar_alt, text, text_hover, text_alt;
  friend bool operator==(const BarColours&, const BarColours&) = default;
};

struct TableStyle {
  BarColours bar_default, bar_amber, bar_red;
  Rgba header_fill, header_text, rule, hover, selection, line, zebra, text, negative_text, group_text, muted_text,
      faint, icon, scrollbar, focus, focus_contrast, highlight_text, highlight_fill, highlight_strong, accent, surface,
      bar_track, accent_text;
  std::array<Rgba, 7> series{};
  float corner_radius = 0.0f;

  static TableStyle from_theme(const Palette& palette);
  static TableStyle build(const Palette& palette, bool dark);
  static TableStyle with_accent(TableStyle style, const Palette& palette);
  static TableStyle with_line_contrast(TableStyle style, const Palette& palette, const std::array<float, 3>& background);
  static const TableStyle& fallback();

  friend bool operator==(const TableStyle&, const TableStyle&) = default;
};

namespace colour {
std::uint8_t linear_to_srgb_byte(float x);
float srgb_byte_to_linear(std::uint8_t byte);
float luminance(float r, float g, float b);
float contrast(float l1, float l2);
// The colour in sRGB bytes, keeping its opacity.
Rgba from_linear(const LinearColour& c);
}  // namespace colour

}  // namespace table
