/*
 * Draws a header band, its divider and a title over a plain canvas; the title is made in
 * set_bounds, so a paint before the first set_bounds shows none.
 */
#include "document-host/deck/placeholder_body.hpp"

#include <algorithm>

namespace document_host {

void PlaceholderBody::set_bounds(float width, float height, const HeaderMetrics& header, Fonts& fonts) {
  width_ = width;
  height_ = height;
  // Compared before header_ is overwritten below, so a change of size alone keeps the label.
  if (!label_ || !(header == header_)) {
    label_ = ui_core::Label::make(title_, header.font_size, header.line_height, fonts);
    label_->layout(fonts);
  }
  header_ = header;
  repaint_ = true;
}

void PlaceholderBody::paint(ui_paint::UiPainter& painter, ui_paint::Rect rect, float, Fonts& fonts) {
  painter.fill_rect(rect, ui_paint::Rgba::from_linear(palette_.canvas));
  const float band = std::min(header_.height, rect.height);
  painter.fill_rect(ui_paint::Rect{rect.x, rect.y, rect.width, band}, ui_paint::Rgba::from_linear(palette_.panel));
  painter.fill_rect(ui_paint::Rect{rect.x, rect.y + band - 1, rect.width, 1},
                    ui_paint::Rgba::from_linear(palette_.divider));
  if (!label_) return;
  label_->layout(fonts);
  const std::uint32_t c = palette_.text_strong;
  // 0x1B222C gives 27, 34, 44; the bits above 24 are dropped and alpha is 1.
  const ui_paint::Rgba colour{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), 1.0f};
  // A line height of 30 in a band of 20 gives 0, not -5.
  const float y = rect.y + std::max((band - header_.line_height) / 2, 0.0f);
  painter.text(label_->buffer, rect.x + header_.title_x, y, ui_paint::Rect{rect.x, rect.y, rect.width, band}, colour);
}

}  // namespace document_host
