/*
 * Flattens a theme into plain colour values and picks from them for buttons, faint text and
 * dividers. `from_theme` does the conversion once, giving linear floats, ARGB words or unconverted
 * `Rgba` values according to each field's type. The other functions take a finished palette and
 * keep no state, so their results follow from their arguments alone.
 */
#include "ui-paint/palette.hpp"

#include <algorithm>

namespace ui_paint {
namespace {

// Replaces the colour's alpha rather than scaling it, so a caller that wants the original alpha to
// count must multiply it in first.
Linear linear_with_alpha(const Rgba& c, float alpha) {
  Linear l = c.linear();
  l[3] = alpha;
  return l;
}

// r, g, b multiplied by f, each clamped to 0..1; alpha kept.
Linear tinted(const Linear& c, float f) {
  // The upper clamp matters for factors above 1: 0.9 * 1.25 gives 1.125, stored as 1.
  auto ch = [f](float v) { return std::clamp(v * f, 0.0f, 1.0f); };
  return {ch(c[0]), ch(c[1]), ch(c[2]), c[3]};
}

}  // namespace

Palette Palette::from_theme(const Theme& t) {
  Palette p;
  const Linear window = t.window().linear();
  p.clear = {window[0], window[1], window[2], window[3]};
  for (std::size_t i = 0; i < 8; ++i) p.categorical[i] = t.categorical(i).argb();
  p.panel = t.panel().linear();
  p.control = t.control().linear();
  p.raised = t.raised().linear();
  p.sunken = t.sunken().linear();
  p.control_quiet = t.control_quiet().linear();
  p.canvas = t.canvas().linear();
  p.canvas_alt = t.canvas_alt().linear();
  p.field = t.field().linear();
  p.hover = t.hover().linear();
  p.selection = t.selection().linear();
  p.pressed = t.pressed().linear();
  p.border = t.border().linear();
  p.border_strong = t.border_strong().linear();
  p.divider = t.divider().linear();
  p.stripe = t.stripe().linear();
  p.accent = t.accent().linear();
  p.accent_soft = t.accent_soft().linear();
  // The three accent variants scale the theme's factors by the accent's own alpha: a factor of 0.2
  // on an accent with alpha 0.5 gives 0.1. Negative products become 0.
  const float accent_a = t.accent().a;
  p.accent_low = linear_with_alpha(t.accent(), std::max(t.accent_alpha_low * accent_a, 0.0f));
  p.accent_high = linear_with_alpha(t.accent(), std::max(t.accent_alpha_high * accent_a, 0.0f));
  p.accent_mid = linear_with_alpha(t.accent(), std::max(t.accent_alpha_mid * accent_a, 0.0f));
  p.shade = t.shade().linear();
  p.success_soft = t.success_soft().linear();
  p.danger_soft = t.danger_soft().linear();
  p.warning_soft = t.warning_soft().linear();
  p.warning_edge = t.warning_edge().linear();
  p.heading = t.heading().linear();
  p.placeholder = t.placeholder().linear();
  p.muted = t.muted().linear();
  p.attention = t.attention().linear();
  // Not from the theme: sRGB about (122, 202, 197) in every look.
  p.teal = {0.19751643f, 0.5989418f, 0.5668098f, 1.0f};
  for (std::size_t i = 0; i < 6; ++i) p.series[i] = t.series(i);
  p.thumb = t.thumb().linear();
  p.thumb_active = t.thumb_active().linear();
  p.error = t.error();
  p.track = t.track();
  p.ok = t.ok();
  for (std::size_t i = 0; i < 6; ++i) p.series_deep[i] = t.series_deep(i);
  p.on_series = t.on_series();
  p.body_text = t.body_text().argb();
  p.radius = t.radius;
  p.text = t.text().argb();
  p.text_strong = t.text_strong().argb();
  p.text_muted = t.text_muted().argb();
  p.text_faint = t.text_faint().argb();
  p.accent_argb = t.accent().argb();
  p.accent_text = t.accent_text().argb();
  p.warning_text = t.warning_text().argb();
  p.on_accent = t.on_accent().argb();
  p.success = t.success().argb();
  p.danger = t.danger().argb();
  p.depth_weight = t.depth_weight;
  return p;
}

ButtonColours Palette::button_colours(const Palette& p, ButtonKind kind, ButtonState state) {
  const bool hover = state == kButtonHover;
  // At most one of the two flags is true, so once a case has returned for pressed, what remains is
  // hover or normal.
  const bool pressed = state != kButtonNormal && state != kButtonHover;
  switch (kind) {
    case ButtonKind::Default:
      if (pressed) return {p.accent, std::nullopt, p.accent_soft, p.accent_text};
      // Hover leaves the fill alone and lays `accent_low` over it; an empty overlay means nothing
      // extra to draw.
      return {p.border, hover ? std::optional(p.accent_low) : std::nullopt, p.control, p.text};
    case ButtonKind::Primary:
      // Primary shows its state by darkening the fill instead of using an overlay, and has no
      // border in any state. An accent channel of 0.5 becomes 0.44 on hover and 0.38 when pressed.
      if (pressed) return {std::nullopt, std::nullopt, tinted(p.accent, 0.76f), p.on_accent};
      if (hover) return {std::nullopt, std::nullopt, tinted(p.accent, 0.88f), p.on_accent};
      return {std::nullopt, std::nullopt, p.accent, p.on_accent};
    case ButtonKind::Danger:
      if (pressed) return {p.border, std::nullopt, tinted(p.danger_soft, 1.25f), p.danger};
      return {p.border, hover ? std::optional(p.accent_low) : std::nullopt, p.danger_soft, p.danger};
    case ButtonKind::Quiet:
      if (pressed) return {std::nullopt, std::nullopt, p.accent_soft, p.accent_text};
      if (hover) return {p.border, p.accent_low, p.control_quiet, p.text_strong};
      return {p.border, std::nullopt, p.control_quiet, p.text};
  }
  // Reached only by a `kind` outside the four enumerators, such as one cast from a number; it gets
  // the normal Default colours whatever the state.
  return {p.border, std::nullopt, p.control, p.text};
}

// ---- contrast fallbacks ------------------------------------------------------

std::uint32_t legible_faint(const Palette& p, const Linear& background) {
  // Text luminance 0.5 on background 0.05 gives 0.55 / 0.10 = 5.5 and keeps the faint colour; 0.3
  // gives 3.5 and falls back. The muted colour is returned without a contrast test of its own.
  return contrast_of_luminances(relative_luminance(p.text_faint), luminance(background)) >= kMinContrast ? p.text_faint
                                                                                                         : p.text_muted;
}

std::uint32_t legible_faint(const Palette& p, const std::array<double, 4>& background) {
  // Narrows to float so that a colour held as doubles, like `Palette::clear`, goes through the
  // same test.
  return legible_faint(p, Linear{float(background[0]), float(background[1]), float(background[2]), float(background[3])});
}

Linear divider_colour(const Palette& p, const Linear& background) {
  // Divider luminance 0.07 on background 0.05 gives 0.12 / 0.10 = 1.2 and is kept; 0.06 gives 1.1
  // and yields the strong border.
  return contrast_of_luminances(luminance(p.divider), luminance(background)) >= 1.15f ? p.divider : p.border_strong;
}

}  // namespace ui_paint
