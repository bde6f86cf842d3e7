// The viewer's footer: layout, pointer handling, tooltip timing, painting.
#include "dashboard/footer.hpp"

#include <algorithm>
#include <cmath>

#include "dashboard/chrome.hpp"

namespace dashboard {

namespace {

using ui_paint::Linear;
using ui_paint::Rect;
using ui_paint::Rgba;

// Rounds to the nearest device pixel, so at scale 2 a value of 10.3 becomes 20.6, then 21, then
// 10.5. A scale of zero or less returns the value unchanged, which also avoids a division by zero.
float snap(float v, float scale) { return scale > 0 ? std::round(v * scale) / scale : v; }

// The colour is packed with alpha in the top byte, then red, green and blue; each cast keeps just
// the low byte. Alpha 0x80 with a scale of 0.5 gives about 0.25.
Rgba rgba_of(std::uint32_t argb, float alpha_scale) {
  const float a = std::clamp(float(argb >> 24) / 255.0f * alpha_scale, 0.0f, 1.0f);
  return Rgba{std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb), a};
}

Rgba faded(Linear c, float alpha_scale) {
  c[3] *= alpha_scale;
  return Rgba::from_linear(c);
}

ui_paint::Radii radii(float r) { return {r, r, r, r}; }

}  // namespace

// Labels and icon names are views, so the text behind them must outlive the footer.
Footer::Footer(std::vector<FooterItem> list) : items(std::move(list)) {}

std::vector<FooterItem> Footer::view_toggles() {
  std::vector<FooterItem> out(5);
  out[0].label = "Cylinder";
  out[0].icon = "rows";
  out[1].label = "Grid";
  out[1].icon = "grid-four";
  out[0].grouped = out[1].grouped = true;
  out[2].label = "Auto-rotate";
  out[2].icon = "arrows-clockwise";
  out[3].label = "Curve";
  out[3].icon = "wave-sine";
  out[4].label = "Name labels";
  out[4].icon = "tag";
  return out;
}

std::vector<Rect> Footer::layout(Rect bounds) const {
  std::vector<Rect> out;
  std::vector<float> widths, after;
  layout_into(bounds, out, widths, after);
  return out;
}

// Two passes: the first finds the total width so the row can be aligned, the second places the
// items. With no items, the two scratch arrays are left as they were.
void Footer::layout_into(Rect bounds, std::vector<Rect>& out, std::vector<float>& widths,
                         std::vector<float>& after) const {
  const std::size_t n = items.size();
  out.assign(n, Rect{});
  if (n == 0) return;
  const float h = std::min(style.button_height, bounds.height);
  widths.assign(n, 0.0f);
  after.assign(n, 0.0f);
  float total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const FooterItem& it = items[i];
    widths[i] = it.icon.empty() ? 2 * style.text_margin + it.text_width : style.button_height;
    if (i + 1 < n) {
      const FooterItem& next = items[i + 1];
      // The last item keeps a gap of 0, so no trailing space enters the total and shifts the
      // centring.
      after[i] = it.grouped && next.grouped && it.group == next.group ? style.group_gap : style.gap;
    }
    total += widths[i] + after[i];
  }
  // The five toggles at default style take 5 * 28 + 2 + 3 * 8 = 166. In bounds 400 wide, 210 is
  // free, so a centred row starts 12 + 105 = 117 from the left. When the row is too wide this goes
  // negative and a centred row spills over both sides.
  const float free = bounds.width - 2 * style.pad_h - total;
  const float shift = style.align == 0 ? 0.0f : style.align == 2 ? free : free / 2;
  float x = bounds.x + style.pad_h + shift;
  const float y = bounds.y + (bounds.height - h) / 2;
  for (std::size_t i = 0; i < n; ++i) {
    const float x0 = snap(x, style.scale), y0 = snap(y, style.scale);
    // Both edges are snapped and the width is their difference, while x itself advances unrounded,
    // so rounding errors don't add up along the row. At scale 1, x 10.4 and width 20.2 give edges
    // 10 and 31.
    out[i] = Rect{x0, y0, snap(x + widths[i], style.scale) - x0, snap(y + h, style.scale) - y0};
    x += widths[i] + after[i];
  }
}

// Works from a fresh layout, not from the remembered rectangles, so bounds must match those used
// for painting.
std::pair<std::size_t, bool> Footer::hit_test(Rect bounds, float x, float y) const {
  const auto rects = layout(bounds);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (rects[i].contains(x, y)) return {i, items[i].enabled};
  }
  return {items.size(), false};
}

void Footer::press(Rect bounds, float x, float y) {
  const auto [i, enabled] = hit_test(bounds, x, y);
  if (i < items.size() && enabled) {
    items[i].pressed = true;
    press_index = i;
  } else {
    press_index.reset();
  }
}

std::optional<std::size_t> Footer::release(Rect bounds, float x, float y) {
  // The press is cleared whatever follows, so one press yields at most one click.
  const auto pressed = std::exchange(press_index, std::nullopt);
  if (!pressed || *pressed >= items.size()) return std::nullopt;
  items[*pressed].pressed = false;
  // A click counts only when the pointer is still over the pressed item and that item is still
  // enabled.
  const auto [i, enabled] = hit_test(bounds, x, y);
  if (i == *pressed && enabled) return i;
  return std::nullopt;
}

bool Footer::hover(Rect bounds, float x, float y) {
  const auto [hit, enabled] = hit_test(bounds, x, y);
  const auto rects = layout(bounds);
  bool changed = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // When nothing is hit, the index equals the item count and matches no item, so every hovered
    // flag is cleared.
    const bool now = i == hit && items[i].enabled;
    changed |= items[i].hovered != now;
    items[i].hovered = now;
  }
  if (hit < items.size() && enabled && !items[hit].icon.empty()) {
    const Rect r = rects[hit];
    // Moving within the same button must not restart the delay; a button whose rectangle has moved
    // counts as a new anchor.
    const bool attached = tip_state != kTipNone && tip_anchor.x == r.x && tip_anchor.y == r.y &&
                          tip_anchor.width == r.width && tip_anchor.height == r.height;
    if (!attached) {
      tip_text = items[hit].label;
      tip_anchor = r;
      tip_timer = 0;
      tip_state = kTipWaiting;
    }
  } else {
    tip_state = kTipNone;
  }
  return changed;
}

// With a delay of 0.5 and steps of 0.2, the first two calls return true; the third shows the
// tooltip and returns false.
bool Footer::tick(float dt) {
  if (tip_state != kTipWaiting) return false;
  tip_timer += dt;
  if (tip_timer >= style.tip_delay) tip_state = kTipShown;
  return tip_state == kTipWaiting;
}

void Footer::reset() {
  press_index.reset();
  tip_state = kTipNone;
  for (FooterItem& it : items) it.hovered = it.pressed = false;
}

void Footer::set_enabled(std::size_t index, bool enabled) {
  if (index >= items.size()) return;
  FooterItem& it = items[index];
  it.enabled = enabled;
  if (enabled) return;
  // Tested before the flag is cleared below, since the tooltip belongs to the hovered item.
  if (it.hovered) tip_state = kTipNone;
  it.hovered = it.pressed = false;
  if (press_index == index) press_index.reset();
}

// Text items take their width from here, so run this again after changing the text size or line
// height in the style.
void Footer::measure(text_engine::FontSystem& fonts) {
  for (FooterItem& it : items) {
    it.text_label = ui_core::Label::make(std::string(it.label), style.text_size, style.line_height, fonts);
    it.text_width = it.text_label->width(fonts);
    it.text_label->layout(fonts);
    it.tip_label = ui_core::Label::make(std::string(it.label), kTipTextSize, kTipLineHeight, fonts);
    it.tip_width = it.tip_label->width(fonts);
    it.tip_label->layout(fonts);
  }
}

void Footer::paint(ui_paint::Paint& painter, Rect bounds, const ui_paint::Palette& palette, float opacity) {
  paint_with(painter, bounds, palette, opacity, [&](std::string_view name, Rect rect, Rect clip, ui_paint::Rgba colour) {
    painter.icon(name, rect, clip, colour);
  });
}

void Footer::paint(ui_paint::UiPainter& painter, Rect bounds, const ui_paint::Palette& palette, float opacity,
                   IconVertexCache& kept) {
  paint_with(painter, bounds, palette, opacity, [&](std::string_view name, Rect rect, Rect clip, ui_paint::Rgba colour) {
    kept.draw(painter, name, rect, clip, colour);
  });
}

template <typename DrawIcon>
void Footer::paint_with(ui_paint::Paint& painter, Rect bounds, const ui_paint::Palette& palette, float opacity,
                        DrawIcon&& draw_icon) {
  // Written as a negation so that a NaN opacity also paints nothing.
  if (!(opacity > 0.01f) || items.empty()) return;
  // Painted every frame: the layout reuses the footer's own arrays.
  layout_into(bounds, paint_rects_, paint_widths_, paint_after_);
  const std::vector<Rect>& rects = paint_rects_;
  const float r = palette.radius;
  // The window background is the canvas the viewer draws on; the drawer
  // background is the raised surface of floating chrome.
  const Linear group_fill =
      ui_paint::luminance(palette.field) > ui_paint::luminance(palette.canvas) ? palette.field : palette.raised;

  std::vector<std::uint8_t>& in_group = paint_group_;
  in_group.assign(items.size(), 0);
  // Finds runs of neighbours in one group and paints a single background behind each, gaps
  // included. Cylinder and Grid give i = 0, j = 2 and a strip 28 + 2 + 28 = 58 wide. A run of one
  // gets its own background in the next loop.
  for (std::size_t i = 0; i < items.size();) {
    if (!items[i].grouped) {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < items.size() && items[j].grouped && items[j].group == items[i].group) ++j;
    if (j - i >= 2) {
      const Rect span{rects[i].x, rects[i].y, rects[j - 1].right() - rects[i].x, rects[i].height};
      painter.fill_rounded_rect(span, radii(r), faded(group_fill, opacity));
      for (std::size_t k = i; k < j; ++k) in_group[k] = 1;
    }
    i = j;
  }

  for (std::size_t i = 0; i < items.size(); ++i) {
    FooterItem& it = items[i];
    const Rect rc = rects[i];
    it.rect = rc;
    const float s = it.enabled ? opacity : 0.4f * opacity;
    if (it.active) {
      painter.fill_rounded_rect(rc, radii(r), faded(palette.accent_soft, s));
    } else if (!in_group[i]) {
      painter.fill_rounded_rect(rc, radii(r), faded(group_fill, s));
    }
    // Laid over the background already painted, so an active item keeps its accent beneath.
    if (it.hovered && it.enabled) painter.fill_rounded_rect(rc, radii(r), faded(palette.hover, s));
    const std::uint32_t fg = it.active ? palette.accent_text : palette.text;
    if (!it.icon.empty()) {
      const float side = style.icon_size;
      const Rect icon{rc.x + (rc.width - side) / 2, rc.y + (rc.height - side) / 2, side, side};
      draw_icon(it.icon, icon, bounds, rgba_of(fg, s));
    } else if (it.text_label) {
      painter.text(it.text_label->buffer, rc.x + style.text_margin, rc.y + (rc.height - style.line_height) / 2,
                   bounds, rgba_of(fg, s));
    }
  }

  // The tooltip comes last so that it covers the buttons.
  if (tip_state != kTipShown) return;
  float w = 60;
  const FooterItem* tipped = nullptr;
  for (const FooterItem& it : items) {
    if (it.label == tip_text) {
      tipped = &it;
      w = (it.tip_width > 0 ? it.tip_width : it.text_width) + 16;
      break;
    }
  }
  const float cx = tip_anchor.x + tip_anchor.width / 2;
  // The inner max keeps the upper limit from falling below the lower one, which std::clamp doesn't
  // allow; a tooltip wider than the bounds starts at their left edge.
  const float x = std::clamp(cx - w / 2, bounds.x, std::max(bounds.x, bounds.right() - w));
  float y = tip_anchor.y - style.tip_gap - kTipHeight;
  // The tooltip may rise up to 54 above the bounds before it flips below its button.
  if (y < bounds.y - 54) y = tip_anchor.bottom() + style.tip_gap;
  const Rect outer{x, y, w, kTipHeight};
  // The border is a full fill, with a second one inset by 1 on top.
  painter.fill_rounded_rect(outer, radii(r), faded(palette.border_strong, opacity));
  painter.fill_rounded_rect(Rect{x + 1, y + 1, w - 2, kTipHeight - 2}, radii(std::max(r - 1, 0.0f)),
                            faded(palette.raised, opacity));
  if (tipped && tipped->tip_label) painter.text(tipped->tip_label->buffer, x + 8, y + 5, outer, rgba_of(palette.text, opacity));
}

}  // namespace dashboard
