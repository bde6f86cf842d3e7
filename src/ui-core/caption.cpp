// Frame chrome and count badges.
#include "ui-core/caption.hpp"

#include <algorithm>
#include <string>

#include "ui-paint/colour.hpp"

namespace ui_core {

namespace caption {

namespace {

// Replaces the alpha rather than scaling it, so callers that want to keep the colour's own alpha
// pass the product. Negative values become 0; there is no upper limit.
Rgba with_alpha(Rgba c, float a) {
  c.a = std::max(a, 0.0f);
  return c;
}

// The top byte of `argb` is ignored and the alpha comes from the argument: 0xFF336699 gives red
// 0x33, green 0x66 and blue 0x99.
Rgba from_argb(std::uint32_t argb, float alpha) {
  return {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb), std::max(alpha, 0.0f)};
}

}  // namespace

// The painters and the title colours all start from this colour, so icon and text are chosen
// against the fill that is really drawn.
Rgba frame_base(const FloatingFrame& frame, const Palette& p) {
  if (!ui_paint::is_dark(p.canvas)) return {255, 255, 255, 1};
  return Rgba::from_linear(frame.mode == FrameMode::Floating ? p.raised : p.panel);
}

void paint_close(ui_paint::Paint& painter, const FloatingFrame& frame, Rect close, const CloseMetrics& metrics,
                 const Palette& p, float opacity) {
  const Rgba base = frame_base(frame, p);
  const bool dark = ui_paint::is_dark(base.linear());
  const Rgba faint = from_argb(p.text_faint, 1);
  const auto oc = ui_paint::caption::overlay_colours(dark, faint);
  const auto choice = ui_paint::caption::overlay_for(frame.close_armed, frame.close_hot, frame.close_hover);
  if (choice.overlay != ui_paint::caption::Overlay::None) {
    const Rgba o = choice.overlay == ui_paint::caption::Overlay::Pressed ? oc.pressed : oc.hover;
    const float r = std::min(p.radius, 6.0f);
    const float i = metrics.inset;
    // The size is held at 0 for tiny buttons: a width of 6 with an inset of 4 would give -2.
    painter.fill_rounded_rect({close.x + i, close.y + i, std::max(close.width - 2 * i, 0.0f),
                               std::max(close.height - 2 * i, 0.0f)},
                              {r, r, r, r}, with_alpha(o, o.a * opacity));
  }
  const Rgba icon = choice.icon_active ? with_alpha(oc.active_icon, opacity)
                                       : with_alpha(oc.inactive_icon, opacity * oc.inactive_factor);
  // Centres a 14-pixel icon; in a 24-pixel button it starts 5 pixels in.
  const Rect square{close.x + (close.width - 14) * 0.5f, close.y + (close.height - 14) * 0.5f, 14, 14};
  painter.icon("x", square, close, icon);
}

void paint_surface(ui_paint::Paint& painter, const FloatingFrame& frame, Rect rect, const Palette& p,
                   float opacity) {
  const Rgba base = frame_base(frame, p);
  const Rgba fill = with_alpha(base, base.a * opacity);
  if (frame.mode != FrameMode::Floating) {
    painter.fill_rect(rect, fill);
    return;
  }
  const float r = p.radius;
  struct Layer {
    float dx, dy, dw, dh, dr, alpha;
  };
  // The size grows by more than twice the upward offset, so the shadow falls downwards: the first
  // layer reaches 1 pixel above the frame and 3 below, the last 10 and 18.
  static constexpr Layer kShadows[] = {
      {-2, -1, 4, 4, 2, 0.1f}, {-5, -3, 10, 10, 5, 0.07f}, {-9, -6, 18, 18, 9, 0.045f}, {-14, -10, 28, 28, 14, 0.025f}};
  for (const Layer& l : kShadows) {
    const float lr = r + l.dr;
    painter.fill_rounded_rect({rect.x + l.dx, rect.y + l.dy, rect.width + l.dw, rect.height + l.dh},
                              {lr, lr, lr, lr}, {0, 0, 0, l.alpha * opacity});
  }
  const Rgba border = Rgba::from_linear(p.border);
  // The border is a filled shape 1 pixel larger on each side. It must be painted before the fill,
  // which covers all but its rim.
  painter.fill_rounded_rect({rect.x - 1, rect.y - 1, rect.width + 2, rect.height + 2}, {r + 1, r + 1, r + 1, r + 1},
                            with_alpha(border, border.a * opacity));
  painter.fill_rounded_rect(rect, {r, r, r, r}, fill);
}

std::pair<Rgba, Rgba> frame_text_colours(const FloatingFrame& frame, const Palette& p, float opacity) {
  const Rgba base = frame_base(frame, p);
  const std::uint32_t secondary =
      ui_paint::contrast_ratio(p.text_faint, base.argb()) >= ui_paint::kMinContrast ? p.text_faint : p.text_muted;
  // `from_argb` drops the packed alpha, so it is read separately and multiplied by the opacity.
  return {from_argb(p.text_strong, ui_paint::argb_alpha(p.text_strong) * opacity),
          from_argb(secondary, ui_paint::argb_alpha(secondary) * opacity)};
}

}  // namespace caption

std::string Badge::text() const {
  // A negative cap counts as 0, so a value of 3 then shows "0+". With a cap of 99, 99 shows "99"
  // and 100 shows "99+".
  const std::int64_t c = std::max<std::int64_t>(cap, 0);
  if (c < value) return std::to_string(c) + "+";
  return std::to_string(std::max<std::int64_t>(value, 0));
}

float Badge::width() const {
  const std::size_t n = text().size();
  // Each character after the first adds 0.6 of the font size: "99+" at the defaults is 16 + 0.6 *
  // 11 * 2 = 29.2 wide.
  return size + 0.6f * font_size * (n == 0 ? 0.0f : float(n - 1));
}

// `right_x` is the badge's right edge, so longer texts grow to the left.
Rect Badge::rect(float right_x, Rect row) const {
  const float w = width();
  return {right_x - w, row.y + (row.height - size) * 0.5f, w, size};
}

}  // namespace ui_core
