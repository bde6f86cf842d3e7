/*
 * Turns a palette of linear and packed sRGB colours into the flat colour set the grid paints with.
 * from_theme decides between dark and light from the background and leaves the rest to build.
 * with_accent and with_line_contrast take a finished style by value and return it with a few
 * colours replaced, so they come after build, and with_line_contrast also depends on the rule
 * colour the style holds by then. fallback needs no palette.
 */
#include "table/style.hpp"

#include <algorithm>
#include <cmath>

namespace table {

namespace colour {

// Uses a plain 2.2 power curve, not the piecewise sRGB one. An input of 0.5 gives about 0.73,
// times 255 is 186.
std::uint8_t linear_to_srgb_byte(float x) {
  constexpr float kInverseGamma = 0.45454544f;  // the float nearest to 1/2.2
  // Negative input is raised to 0 first, since a fractional power of a negative number is NaN.
  // With `x` as the first argument, std::max passes a NaN on, and the next check catches it.
  float v = std::round(std::pow(std::max(x, 0.0f), kInverseGamma) * 255.0f);
  if (!(v >= 0.0f)) return 0;  // NaN input
  // Capped before the cast, because converting a float beyond the byte range is undefined.
  return static_cast<std::uint8_t>(std::min(v, 255.0f));
}

// Inverse of the power curve above, up to rounding: 186 gives back about 0.5.
float srgb_byte_to_linear(std::uint8_t byte) { return std::pow(static_cast<float>(byte) / 255.0f, 2.2f); }

float luminance(float r, float g, float b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }

// The order of the arguments does not matter. Luminances 1 and 0 give 1.05 / 0.05 = 21, equal ones
// give 1; the added 0.05 also keeps black from dividing by zero.
float contrast(float l1, float l2) { return (std::max(l1, l2) + 0.05f) / (std::min(l1, l2) + 0.05f); }

Rgba from_linear(const LinearColour& c) {
  return {linear_to_srgb_byte(c.r), linear_to_srgb_byte(c.g), linear_to_srgb_byte(c.b), c.a};
}

}  // namespace colour

namespace {

constexpr Rgba hex(std::uint32_t rgb, float a = 1.0f) {
  // Each cast keeps the low 8 bits of the shifted value, so 0x93C5FD splits into 0x93, 0xC5 and
  // 0xFD.
  return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb), a};
}

constexpr BarColours bars(std::uint32_t bar, std::uint32_t hover, std::uint32_t alt, std::uint32_t text) {
  // The one text colour serves the normal, hover and alternate bar alike.
  return {hex(bar), hex(hover), hex(alt), hex(text), hex(text), hex(text)};
}

constexpr BarColours kDefaultLight = bars(0x93C5FD, 0x7CB3FA, 0x60A5FA, 0x1E3A5F);
constexpr BarColours kDefaultDark = bars(0x4C8DE8, 0x62A0F2, 0x3A78D0, 0xD6E4FB);
constexpr BarColours kAmberLight = bars(0xFCD34D, 0xFBBF24, 0xF59E0B, 0x78350F);
constexpr BarColours kAmberDark = bars(0xD9A63C, 0xE8B851, 0xC29130, 0xFAE7B8);
constexpr BarColours kRedLight = bars(0xFCA5A5, 0xF87171, 0xEF4444, 0x7F1D1D);
constexpr BarColours kRedDark = bars(0xD45D5D, 0xE27272, 0xBC4747, 0xF9D4D4);

Rgba opaque(Rgba c) {
  c.a = 1.0f;
  return c;
}

Rgba with_alpha(Rgba c, float a) {
  c.a = a;
  return c;
}

using colour::from_linear;

}  // namespace

TableStyle TableStyle::from_theme(const Palette& p) {
  const auto& bg = p.background;
  // The limit is in linear light, where 0.5 matches a grey byte of about 186. A mid grey of 128
  // has a luminance near 0.22 and so counts as dark.
  return build(p, colour::luminance(bg.r, bg.g, bg.b) < 0.5f);
}

TableStyle TableStyle::build(const Palette& p, bool dark) {
  TableStyle s;
  s.bar_default = dark ? kDefaultDark : kDefaultLight;
  s.bar_amber = dark ? kAmberDark : kAmberLight;
  s.bar_red = dark ? kRedDark : kRedLight;
  // Linear palette colours are converted and keep their opacity; packed ones are copied with the
  // opacity forced to 1 or to a fixed tint.
  s.header_fill = from_linear(p.panel);
  s.header_text = opaque(p.text_dim);
  s.rule = from_linear(p.border);
  s.hover = from_linear(p.hover);
  s.selection = from_linear(p.selection);
  s.line = from_linear(p.divider);
  s.zebra = with_alpha(p.text, 0.045f);
  s.text = opaque(p.text);
  s.negative_text = opaque(p.negative);
  s.group_text = opaque(p.text_strong);
  s.muted_text = dark ? hex(0x8A919D) : hex(0x6B7280);
  s.faint = with_alpha(p.text, 0.06f);
  s.icon = opaque(p.text_dim);
  s.scrollbar = from_linear(p.scrollbar);
  s.focus = dark ? hex(0x6CA6FF) : hex(0x005FCC);
  s.focus_contrast = dark ? hex(0x101418) : hex(0xFFFFFF);
  s.highlight_text = opaque(p.highlight_text);
  s.highlight_fill = from_linear(p.highlight_fill);
  s.highlight_strong = from_linear(p.highlight_strong);
  s.accent = from_linear(p.accent);
  s.surface = from_linear(p.raised);
  s.bar_track = with_alpha(p.text, 0.07f);
  s.accent_text = opaque(p.accent_text);
  s.series = p.series;
  s.corner_radius = p.corner_radius;
  return s;
}

TableStyle TableStyle::with_accent(TableStyle s, const Palette& p) {
  s.header_fill = from_linear(p.accent_surface);
  const float bright = colour::luminance(p.panel_bright.r, p.panel_bright.g, p.panel_bright.b);
  const float surface = colour::luminance(p.accent_surface.r, p.accent_surface.g, p.accent_surface.b);
  // The bright panel colour marks the selection only if it is lighter than the accent surface now
  // behind the header; otherwise the raised colour is used. Opacity plays no part in the
  // comparison.
  s.selection = bright > surface ? from_linear(p.panel_bright) : from_linear(p.raised);
  s.muted_text = opaque(p.text_dim);
  return s;
}

TableStyle TableStyle::with_line_contrast(TableStyle s, const Palette& p, const std::array<float, 3>& background) {
  const float lb = colour::luminance(background[0], background[1], background[2]);
  auto contrast_of = [&](const LinearColour& c) { return colour::contrast(colour::luminance(c.r, c.g, c.b), lb); };
  const LinearColour* chosen = &p.divider;
  float c = contrast_of(p.divider);
  // Written as a negation so that a NaN contrast also takes the strong divider. With a background
  // luminance of 0.02 and a divider of 0.03 the ratio is 0.08 / 0.07, about 1.14, so the strong
  // one is chosen, without a test of its own.
  if (!(c >= 1.15f)) {
    chosen = &p.divider_strong;
    c = contrast_of(p.divider_strong);
  }
  s.line = from_linear(*chosen);
  // The style holds the rule as sRGB bytes, so it goes back to linear light before its luminance
  // is comparable with the others.
  const float lr = colour::luminance(colour::srgb_byte_to_linear(s.rule.r), colour::srgb_byte_to_linear(s.rule.g),
                                     colour::srgb_byte_to_linear(s.rule.b));
  // Keeps the rule from having less contrast than the line: it takes the line's colour when that
  // one stands out more.
  if (c > colour::contrast(lr, lb)) s.rule = s.line;
  return s;
}

const TableStyle& TableStyle::fallback() {
  // Built once on first use and then shared by reference for the rest of the program. It uses the
  // dark bar sets, in keeping with its light text.
  static const TableStyle style = [] {
    TableStyle s;
    s.bar_default = kDefaultDark;
    s.bar_amber = kAmberDark;
    s.bar_red = kRedDark;
    s.header_fill = hex(0x24282E);
    s.header_text = hex(0x9AA2AE);
    s.rule = hex(0x3A4048);
    s.hover = hex(0x6CA6FF, 0.08f);
    s.selection = hex(0x6CA6FF, 0.18f);
    s.line = hex(0xFFFFFF, 0.05f);
    s.zebra = hex(0xFFFFFF, 0.04f);
    s.text = hex(0xD8DCE2);
    s.negative_text = hex(0xF08099);
    s.group_text = hex(0xF0F2F5);
    s.muted_text = hex(0x8A919D);
    s.faint = hex(0xFFFFFF, 0.07f);
    s.icon = hex(0x9AA2AE);
    s.scrollbar = hex(0xFFFFFF, 0.22f);
    s.focus = hex(0x6CA6FF);
    s.focus_contrast = hex(0x101418);
    s.highlight_text = hex(0xFFD766);
    s.highlight_fill = hex(0x6E5F3A);
    s.highlight_strong = hex(0xC5A652);
    s.accent = hex(0x6CA6FF);
    s.surface = hex(0x2E3540);
    s.bar_track = hex(0xFFFFFF, 0.06f);
    s.accent_text = hex(0x6CA6FF);
    s.series = {hex(0x3E63DD), hex(0x00A2C7), hex(0x12A594), hex(0xAB4ABA), hex(0xE54666), hex(0xF76B15),
                Rgba{252, 252, 253, 1.0f}};
    s.corner_radius = 0.0f;
    return s;
  }();
  return style;
}

}  // namespace table
