/*
 * Keeps one markdown body in step with its text, width and scroll; place must run before paint,
 * because it lays the body out and answers the origin.
 */
#include "explorer/markdown_page.hpp"

#include <algorithm>

namespace explorer {

MarkdownPage::MarkdownPage(markdown::StyleHandle style) : body(std::move(style)) {}

std::pair<float, float> MarkdownPage::place(std::string_view text, ui_paint::Rect rect,
                                            text_engine::FontSystem& fonts) {
  if (text != source) {
    body.set_text(text);
    source.assign(text);
    scroll = 0;
    ++parses;
  }
  const float h = body.layout(std::max(rect.width, 0.0f), fonts);
  const float largest = std::max(h - rect.height, 0.0f);
  // Clamped after the layout, whose height sets the limit: a height of 1000 in a rectangle of 400
  // allows a scroll up to 600.
  scroll = std::min(largest, std::max(scroll, 0.0f));
  return {rect.x, rect.y - scroll};
}

void MarkdownPage::set_fonts(markdown::StyleHandle style) { body.set_style(std::move(style)); }

void MarkdownPage::paint(ui_paint::Paint& painter, std::pair<float, float> origin, ui_paint::Rect clip) const {
  body.paint_at(origin.first, origin.second, clip, painter);
}

}  // namespace explorer
