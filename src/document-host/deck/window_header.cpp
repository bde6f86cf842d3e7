/*
 * Measures, lays out and paints a header band with a title. `layout` stores the geometry and
 * `paint` draws from it with the colours of the palette it is handed, so a change of size needs a
 * new `layout` before the next paint. Both start from `available_width`, which keeps the label's
 * width and the choice to hide the title in step.
 */
#include "document-host/deck/window_header.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace document_host {
namespace {

constexpr std::uint16_t kTitleWeight = 500;
// Room kept right of the title before the title area ends.
constexpr float kTitleEndGap = 16;
constexpr float kMinContrast = 1.15f;

float natural_title_width(ui_core::Label& label, Fonts& fonts) { return std::ceil(label.width(fonts)) + 1; }

// A linear colour as the band paints it: each channel through gamma 1/2.2
// into a byte (`Rgba::from_linear`), alpha kept.
ui_paint::Rgba band_colour(const ui_paint::Linear& c, float alpha) {
  ui_paint::Rgba out = ui_paint::Rgba::from_linear(c);
  out.a = alpha;
  return out;
}

// Takes alpha from the top byte, then red, green and blue: 0x80FF0000 becomes red 255, green 0,
// blue 0 and alpha 128 / 255, about 0.5.
ui_paint::Rgba packed_text(std::uint32_t argb) {
  return ui_paint::Rgba{std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb),
                        float(argb >> 24) / 255.0f};
}

}  // namespace

WindowHeader WindowHeader::make(std::string title, Fonts& fonts) {
  WindowHeader h;
  // 16 and 22 equal the initial `label_font_size_` and `label_line_height_`, so a first layout at
  // that size doesn't measure again. Changing one means changing the other.
  h.label_ = ui_core::Label::make(title, 16, 22, fonts);
  h.label_.set_weight(kTitleWeight, fonts);
  h.title_width_ = natural_title_width(h.label_, fonts);
  h.title_ = std::move(title);
  return h;
}

// Needed after a font change because `layout` measures again only when the font size or line
// height differs.
void WindowHeader::remeasure(Fonts& fonts) {
  label_.refresh_ellipsis(fonts);
  title_width_ = natural_title_width(label_, fonts);
}

float WindowHeader::available_width() const {
  return title_area_ > 0 ? title_area_ : std::max(width_ - metrics_.right_gap, 0.0f);
}

void WindowHeader::layout(float width, const HeaderMetrics& metrics, float title_area,
                          const ui_paint::Palette& palette, Fonts& fonts) {
  width_ = width;
  height_ = metrics.height;
  metrics_ = metrics;
  // The inner maximum keeps the upper bound at 0 for a negative width; `std::clamp` is undefined
  // when its bounds cross.
  title_area_ = std::clamp(title_area, 0.0f, std::max(width, 0.0f));
  if (metrics.font_size != label_font_size_ || metrics.line_height != label_line_height_) {
    label_.set_size(metrics.font_size, metrics.line_height, fonts);
    label_font_size_ = metrics.font_size;
    label_line_height_ = metrics.line_height;
    title_width_ = natural_title_width(label_, fonts);
  }
  label_x_ = metrics.title_x;
  label_y_ = (height_ - metrics.line_height) * 0.5f;
  label_.max_width = std::max(available_width() - metrics.title_x - kTitleEndGap, 1.0f);
  label_.colour = palette.text;
  label_.layout(fonts);
}

float WindowHeader::contrast(const ui_paint::Linear& a, const ui_paint::Linear& b) {
  const float la = ui_paint::luminance(a), lb = ui_paint::luminance(b);
  // The 0.05 keeps the divisor above zero for black. White against black gives 1.05 / 0.05 = 21,
  // in either argument order.
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

ui_paint::Linear WindowHeader::line_colour(const ui_paint::Palette& palette) {
  return contrast(palette.border, palette.canvas) >= kMinContrast ? palette.border : palette.divider;
}

void WindowHeader::paint(ui_paint::Paint& painter, const ui_paint::Palette& palette) const {
  const float strip = std::max(width_ - title_area_, 0.0f);
  if (title_area_ > 0) {
    painter.fill_rect(ui_paint::Rect{0, 0, title_area_, height_}, band_colour(palette.panel, palette.panel[3]));
  }
  if (strip > 0) {
    painter.fill_rect(ui_paint::Rect{title_area_, 0, strip, height_}, band_colour(palette.canvas, 1.0f));
    const ui_paint::Linear line = line_colour(palette);
    // Lies inside the band's height, over the strip's last row, so it has to follow the strip's
    // fill.
    painter.hairline(ui_paint::Rect{title_area_, height_ - 1, strip, 1}, band_colour(line, line[3]));
  }
  const float available = available_width();
  // The sum `layout` uses for the label's width, here without the floor of 1, so that zero or less
  // hides the title.
  if (title_shown_ && available - metrics_.title_x - kTitleEndGap > 0) {
    const ui_paint::Rect clip{0, 0, std::max(std::min(available, width_), 0.0f), std::max(height_, 0.0f)};
    painter.text(label_.buffer, label_x_, label_y_, clip, packed_text(palette.text));
  }
}

}  // namespace document_host
