// Button captions, link text colours and icon buttons.
#include "ui-paint/button.hpp"

#include <algorithm>
#include <cmath>

#include "text-engine/buffer.hpp"
#include "ui-paint/paint.hpp"

namespace ui_paint {

LinkColour Caption::text_colour(const IconButton& b, const Palette& p) {
  const bool strong = b.active || (b.pressed && b.hover);
  // `enabled` affects only the underline: a disabled active link still gets `accent_text`, but no
  // underline.
  return {strong ? p.accent_text : p.accent_argb, b.enabled != 0 && (b.hover || b.active)};
}

// `enabled` is not read here, so a disabled button keeps its hover or pressed state and the
// colours looked up for it; `paint` then passes an emphasis of 0.4, which makes `paint_with` skip
// the overlay.
ButtonState Caption::state_of(const IconButton& b) {
  if (b.pressed) return (b.hover || b.active) ? kButtonPressed : kButtonNormal;
  if (b.active) return kButtonPressed;
  return b.hover ? kButtonHover : kButtonNormal;
}

void Caption::paint(Paint& painter, const IconButton& button, ButtonKind kind, const text_engine::Buffer* label,
                    float label_height, const Palette& palette) {
  paint_with(painter, button.rect, kind, state_of(button), 1.0f, button.enabled != 0 ? 1.0f : 0.4f, label,
             label_height, palette);
}

namespace {

// Replaces the alpha rather than scaling it, so callers multiply in the colour's own alpha where
// it should count. Negative results become 0; values above 1 pass through.
Rgba with_alpha(Rgba c, float a) {
  c.a = std::max(a, 0.0f);
  return c;
}

// The top byte of the word is ignored and the caller passes the alpha apart: 0x80336699 with alpha
// 1 gives 51, 102, 153 at alpha 1.
Rgba argb_rgba(std::uint32_t argb, float alpha) {
  return {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb), std::max(alpha, 0.0f)};
}

}  // namespace

float buffer_width(const text_engine::Buffer& buffer) {
  float w = 0;
  for (const auto& run : buffer.layout_runs()) w = std::max(w, run.line_w);
  return w;
}

void Caption::paint_with(Paint& painter, Rect rect, ButtonKind kind, ButtonState state, float opacity,
                         float emphasis, const text_engine::Buffer* label, float label_height,
                         const Palette& palette) {
  const ButtonColours colours = Palette::button_colours(palette, kind, state);
  // A NaN height keeps the palette radius (min picks the first operand).
  const float radius = std::min(palette.radius, rect.height * 0.5f);
  // With a palette radius of 12, a 20 high button gets 10, so the corners of one side never
  // overlap.
  const Radii radii{radius, radius, radius, radius};
  const Rgba fill = Rgba::from_linear(colours.fill);
  if (colours.border) {
    const Rgba border = Rgba::from_linear(*colours.border);
    painter.bordered_rounded_rect(rect, 1, radii, with_alpha(border, border.a * opacity),
                                  with_alpha(fill, fill.a * opacity));
  } else {
    painter.fill_rounded_rect(rect, radii, with_alpha(fill, fill.a * opacity * emphasis));
  }
  // Drawn after the fill and before the label, so it tints the fill but not the text.
  if (emphasis >= 1 && colours.overlay) {
    const Rgba overlay = Rgba::from_linear(*colours.overlay);
    painter.fill_rounded_rect(rect, radii, with_alpha(overlay, overlay.a * opacity));
  }
  if (label) {
    const float width = buffer_width(*label);
    // A label wider than the rect gives a negative offset and overhangs both sides equally.
    // Example: x 10, rect width 100 and label width 60 start the text at 30.
    const float x = rect.x + (rect.width - width) * 0.5f;
    const float y = rect.y + (rect.height - label_height) * 0.5f;
    painter.text(*label, x, y, rect, argb_rgba(colours.text, argb_alpha(colours.text) * opacity * emphasis));
  }
}

namespace caption {

OverlayColours overlay_colours(bool dark, Rgba given) {
  if (dark) return {{255, 255, 255, 0.12f}, {255, 255, 255, 0.08f}, given, given, 0.75f};
  return {{0, 0, 45, 0.09f}, {0, 0, 51, 0.06f}, {28, 31, 36, 1}, {96, 100, 108, 1}, 1.0f};
}

// Tests the flags in the same order as `Caption::state_of`; keep the two in step, or captioned and
// icon buttons will react differently to the same press.
OverlayChoice overlay_for(bool pressed, bool hover, bool active) {
  if (pressed) return (hover || active) ? OverlayChoice{Overlay::Pressed, true} : OverlayChoice{Overlay::None, false};
  if (active) return {Overlay::Pressed, true};
  if (hover) return {Overlay::Hover, false};
  return {Overlay::None, false};
}

// Of `button` only the state flags are read; rectangle, icon name and size come from the
// arguments.
void paint_icon_button(Paint& painter, const IconButton& button, std::string_view icon_name, Rect rect,
                       float icon_size, Rgba background, Rgba colour, const Palette& palette, float opacity) {
  // The negated comparisons also turn away NaN sizes.
  if (!(rect.width > 0) || !(rect.height > 0)) return;
  const OverlayColours oc = overlay_colours(is_dark(background.linear()), colour);
  const OverlayChoice choice = overlay_for(button.pressed, button.hover, button.active);
  const bool enabled = button.enabled != 0;
  if (enabled && choice.overlay != Overlay::None) {
    const Rgba o = choice.overlay == Overlay::Pressed ? oc.pressed : oc.hover;
    const float r = std::min(palette.radius, rect.height * 0.5f);
    painter.fill_rounded_rect(rect, {r, r, r, r}, with_alpha(o, o.a * opacity));
  }
  // An icon size of 16 in a 24 by 20 rect at the origin gives the square at (4, 2) with side 16.
  const float side = std::min({icon_size, rect.width, rect.height});
  const Rect square{rect.x + (rect.width - side) * 0.5f, rect.y + (rect.height - side) * 0.5f, side, side};
  Rgba c;
  // Disabled is tested first, so a disabled active button never shows the accent. On a dark
  // background at full opacity its icon alpha is 0.4 × 0.75 = 0.3, whatever alpha the given colour
  // had.
  if (!enabled) {
    c = with_alpha(oc.inactive_icon, opacity * 0.4f * oc.inactive_factor);
  } else if (button.active || (button.pressed && button.hover)) {
    const Rgba accent = Rgba::from_linear(palette.accent);
    c = with_alpha(accent, opacity * accent.a);
  } else {
    c = with_alpha(oc.inactive_icon, opacity * oc.inactive_factor);
  }
  painter.icon(icon_name, square, rect, c);
}

}  // namespace caption

}  // namespace ui_paint
