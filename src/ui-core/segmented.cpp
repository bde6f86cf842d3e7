// Segmented controls and tips.
#include "ui-core/segmented.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace ui_core {

using ui_paint::ButtonKind;
using ui_paint::Palette;
using ui_paint::Rgba;

namespace {

Rgba linear_alpha(const ui_paint::Linear& c, float alpha) {
  Rgba r = Rgba::from_linear(c);
  r.a = std::max(c[3] * alpha, 0.0f);
  return r;
}

Rgba argb_alpha(std::uint32_t argb, float alpha) {
  return {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb),
          std::max(ui_paint::argb_alpha(argb) * alpha, 0.0f)};
}

ui_paint::ButtonState segment_state(const SegmentStrip& s, std::size_t i) {
  if (s.selected == i) return ui_paint::kButtonPressed;
  if (s.pressed == i) return s.hovered == i ? ui_paint::kButtonPressed : ui_paint::kButtonNormal;
  return s.hovered == i ? ui_paint::kButtonHover : ui_paint::kButtonNormal;
}

}  // namespace

namespace segmented {

std::vector<SegmentStyle> segment_styles(const SegmentStrip& strip, Rect inner, float inner_radius,
                                         const Palette& palette) {
  std::vector<SegmentStyle> out;
  out.reserve(strip.widths.size());
  float x0 = inner.x;
  const float inner_right = inner.x + inner.width;
  for (std::size_t i = 0; i < strip.widths.size(); ++i) {
    const float x1 = x0 + strip.widths[i];
    const ui_paint::ButtonState state = segment_state(strip, i);
    const auto colours = Palette::button_colours(palette, ButtonKind::Quiet, state);
    SegmentStyle st;
    if (state == ui_paint::kButtonPressed) {
      st.fill_on = true;
      st.fill = colours.fill;
    } else if (colours.overlay) {
      st.fill_on = true;
      st.fill = *colours.overlay;
    }
    const float left = std::max(x0, inner.x);
    st.rect = {left, inner.y, std::max(std::min(x1, inner_right) - left, 0.0f), inner.height};
    const float l = std::abs(x0 - inner.x) <= 0.001f ? inner_radius : 0.0f;
    const float r = std::abs(x1 - inner_right) <= 0.001f ? inner_radius : 0.0f;
    st.radii = {l, r, r, l};
    st.text = colours.text;
    st.alpha = strip.is_enabled(i) ? 1.0f : 0.4f;
    out.push_back(st);
    x0 = x1;
  }
  return out;
}

}  // namespace segmented

SegmentedStyle SegmentStrip::visuals(const Palette& palette, Rect inner, float border, float alpha) const {
  SegmentedStyle s;
  const float r = std::min(palette.radius, rect.height * 0.5f);
  const float inner_radius = std::max(r - border, 0.0f);
  const auto track = Palette::button_colours(palette, ButtonKind::Quiet, ui_paint::kButtonNormal);
  s.track_fill = track.fill;
  s.track_border = track.border.value_or(palette.border);
  s.divider = palette.border;
  s.opacity = alpha * (interactive ? 1.0f : 0.4f);
  s.inner = inner;
  s.radius = r;
  s.segments = segmented::segment_styles(*this, inner, inner_radius, palette);
  float x = inner.x;
  for (std::size_t i = 0; i + 1 < widths.size(); ++i) {
    x += widths[i];
    s.separators.push_back(x);
  }
  return s;
}

namespace segmented {

SegmentedStyle paint_background(ui_paint::Paint& painter, const SegmentStrip& strip, const Palette& palette,
                                float opacity) {
  // The border is one device pixel: a width of 0 snaps up to exactly that
  // (1 px at scale 1, 0.5 px at scale 2).
  auto [inner, t] = painter.inset_rect(strip.rect, 0);
  if (!(t > 0)) std::tie(inner, t) = painter.inset_rect(strip.rect, 1);  // a painter that does not snap
  SegmentedStyle st = strip.visuals(palette, inner, t, opacity);
  const float r = st.radius;
  painter.bordered_rounded_rect(strip.rect, 1, {r, r, r, r}, linear_alpha(st.track_border, st.opacity),
                                linear_alpha(st.track_fill, st.opacity));
  for (const SegmentStyle& seg : st.segments) {
    if (seg.fill_on && seg.rect.width > 0) painter.fill_rounded_rect(seg.rect, seg.radii, linear_alpha(seg.fill, st.opacity));
  }
  for (float x : st.separators) {
    painter.fill_rect({x, inner.y, 1, inner.height}, linear_alpha(st.divider, st.opacity));
  }
  return st;
}

void paint(ui_paint::Paint& painter, const SegmentStrip& strip, std::span<Label> labels, const Palette& palette,
           float opacity, FontSystem& fonts) {
  const SegmentedStyle st = paint_background(painter, strip, palette, opacity);
  for (std::size_t i = 0; i < st.segments.size() && i < labels.size(); ++i) {
    const SegmentStyle& seg = st.segments[i];
    Label& l = labels[i];
    l.layout(fonts);
    const float w = l.shown_width;
    painter.text(l.buffer, seg.rect.x + (seg.rect.width - w) * 0.5f, seg.rect.y + (seg.rect.height - l.line_height) * 0.5f,
                 seg.rect, argb_alpha(seg.text, seg.alpha * st.opacity));
  }
}

void paint_icons(ui_paint::Paint& painter, const SegmentStrip& strip, std::span<const std::string_view> icon_names,
                 float inset, const Palette& palette) {
  const SegmentedStyle st = paint_background(painter, strip, palette, 1.0f);
  for (std::size_t i = 0; i < st.segments.size() && i < icon_names.size(); ++i) {
    if (icon_names[i].empty()) continue;
    const Rect r = st.segments[i].rect;
    const float d = inset * r.height;
    const float side = r.height - 2 * d;
    const Rect sq{r.x + (r.width - r.height) * 0.5f + d, r.y + d, side, side};
    painter.icon(icon_names[i], sq, r, argb_alpha(st.segments[i].text, st.segments[i].alpha * st.opacity));
  }
}

}  // namespace segmented

namespace tip {

void paint(ui_paint::Paint& painter, Rect rect, const Label& label, float x, float y, const Palette& palette,
           float opacity) {
  const float r = palette.radius;
  painter.bordered_rounded_rect(rect, 1, {r, r, r, r}, linear_alpha(palette.border, opacity),
                                linear_alpha(palette.raised, opacity));
  painter.text(label.buffer, x, y, rect, argb_alpha(palette.text, opacity));
}

}  // namespace tip

}  // namespace ui_core
