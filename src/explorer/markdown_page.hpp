#pragma once
// The markdown preview page the explorer's host draws a markdown asset
// with: one body, the text it was parsed from and a scroll offset kept
// inside the content. The text is parsed again only when it changes.
//
// Markdown here is written by others: the body's raw HTML is shown as text,
// never interpreted; no image is ever loaded (the page answers no image
// request), and the page offers no link activation, so a clicked link does
// nothing. Frame thread only.
#include <string>
#include <utility>

#include "markdown/body.hpp"

namespace explorer {

class MarkdownPage {
 public:
  explicit MarkdownPage(markdown::StyleHandle style);

  // Parses `text` when it differs from the last one (scroll back to 0),
  // lays the body out for the rectangle's width, clamps the scroll and
  // answers where the host paints the body.
  std::pair<float, float> place(std::string_view text, ui_paint::Rect rect, text_engine::FontSystem& fonts);
  void set_fonts(markdown::StyleHandle style);
  void paint(ui_paint::Paint& painter, std::pair<float, float> origin, ui_paint::Rect clip) const;

  markdown::MarkdownBody body;
  std::string source;
  float scroll = 0;
  std::uint64_t parses = 0;
};

}  // namespace explorer
