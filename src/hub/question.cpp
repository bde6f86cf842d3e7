/*
 * Keeps the question card in step with the current question and paints it from parts prepared
 * elsewhere. set_question decides by the key whether the list's interaction state lives on or
 * starts again, and then copies the question's content. text_block shapes a text without a width,
 * leaving the wrapping to a later layout. paint reads all of this without changing it, and draws
 * no more than the frame until prepared is set.
 */
#include "hub/question.hpp"

#include <algorithm>
#include <numeric>

namespace hub {

namespace {

// Rows are keyed by choice index, 0 to n - 1, so a row leads straight to its choice; n of 0 gives
// an empty list.
std::vector<std::uint64_t> indices(std::size_t n) {
  std::vector<std::uint64_t> keys(n);
  std::iota(keys.begin(), keys.end(), std::uint64_t{0});
  return keys;
}

// Splits 0xRRGGBB by shifting and cutting to eight bits: 0x102030 gives 16, 32 and 48. Alpha is 1,
// fully opaque.
ui_paint::Rgba packed(std::uint32_t rgb) {
  return {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb), 1};
}

}  // namespace

std::size_t QuestionTextBlock::lines() const { return std::max<std::size_t>(buffer.layout_runs().size(), 1); }

QuestionCard QuestionCard::make() {
  QuestionCard c;
  c.close.colours = {std::pair{ui_paint::Rgba{0, 0, 0, 0}, ui_paint::Rgba{96, 100, 108, 1}},
                     std::pair{ui_paint::Rgba{0, 0, 51, 0.06f}, ui_paint::Rgba{96, 100, 108, 1}},
                     std::pair{ui_paint::Rgba{0, 0, 45, 0.09f}, ui_paint::Rgba{28, 32, 36, 1}}};
  return c;
}

void QuestionCard::set_question(const std::optional<Question>& q) {
  const std::size_t n = q ? q->choices.size() : 0;
  // Compared with the stored key before that is overwritten further down.
  if (q && key && *key == q->id) {
    if (n != options.rows()) {
      options.set_items(indices(n));  // keeps the selection, clamped to the new rows
      pending_reply.reset();
    }
  } else {
    keyboard = false;
    // A point far outside the list leaves no row hovered by the former question's pointer.
    options.hover_row(-10000, -10000);
    options.set_items(indices(n));
    options.selected = 0;
    options.scroll.offset = 0;
    pending_reply.reset();
  }
  if (q) {
    key = q->id;
    text = q->prompt;
    choices = q->choices;
    description = q->description;
    free_reply = q->free_reply;
  } else {
    key.reset();
    text.clear();
    choices.clear();
    description.reset();
    free_reply = false;
  }
}

QuestionTextBlock QuestionCard::text_block(std::string_view text, float size, float line_height,
                                           ui_core::FontSystem& fonts) {
  QuestionTextBlock b;
  b.buffer.set_metrics(text_engine::Metrics{size, line_height});
  b.buffer.set_wrap(text_engine::Wrap::Word);
  b.buffer.set_width(std::nullopt);
  b.buffer.set_text(text, text_engine::Attrs{});
  b.buffer.shape(fonts);
  b.line_height = line_height;
  return b;
}

void QuestionCard::paint(ui_paint::Paint& painter) const {
  if (!key) return;
  const auto [x, y, w, h] = rect;
  painter.fill_rounded_rect_uniform(rect, 8, frame_colour);
  painter.fill_rounded_rect_uniform({x + 1, y + 1, w - 2, h - 2}, 7, surface);
  if (!prepared) return;
  painter.text(question_block.buffer, x + 10, y + 10, rect, text_colour);
  if (description_block) {
    // Below the question's own lines: two lines of 18 put the description at y + 50.
    const float dy = y + 10 + float(question_block.lines()) * question_block.line_height + 4;
    painter.text(description_block->buffer, x + 10, dy, rect, secondary_text);
  }
  const ui_core::ListBox& list = options;
  const float rh = list.row_height;
  const auto [first, end] = list.visible_range();
  for (std::size_t i = first; i < end; ++i) {
    // Rows are inset by 1 above and below, leaving a gap of 2. With a row height of 26 and an
    // offset of 10, row 3 starts 69 below the list's top.
    const ui_paint::Rect row{list.rect.x, list.rect.y + float(i) * rh - list.scroll.offset + 1, list.rect.width,
                             rh - 2};
    const bool hovered = list.hovered == i;
    std::size_t look = 0;
    if (hovered && list.pressed == i) look = 2;
    else if (hovered || (keyboard && list.selected == i)) look = 1;
    const OptionRowStyle& st = row_styles[look];
    const ui_paint::Rgba fill = ui_paint::Rgba::from_linear(st.fill);
    if (st.outline)
      painter.bordered_rounded_rect(row, 1, {5, 5, 5, 5}, ui_paint::Rgba::from_linear(*st.outline), fill);
    else
      painter.fill_rounded_rect_uniform(row, 5, fill);
    if (st.second_fill) painter.fill_rounded_rect_uniform(row, 5, ui_paint::Rgba::from_linear(*st.second_fill));
    // The rows can change before new labels are prepared, so a row without a label is painted
    // bare.
    if (i < option_labels.size()) {
      const ui_core::Label& l = option_labels[i];
      painter.text(l.buffer, list.rect.x + 8, row.y + (row.height - l.line_height) / 2, list.rect, packed(st.text));
    }
  }
  if (footer) painter.text(footer->buffer, x + 10, y + h - 10 - footer->line_height, rect, secondary_text);
  if (close.shown) {
    std::size_t state = 0;
    // Amounts to held, or armed with the pointer over it; armed with the pointer elsewhere looks
    // at rest.
    if ((close.armed && (close.hovered || close.held)) || (close.held && !close.armed)) state = 2;
    else if (close.hovered) state = 1;
    const auto& [bg, icon] = close.colours[state];
    if (bg.a > 0) painter.fill_rounded_rect_uniform(close.rect, close.radius, bg);
    const float s = close.icon_size;
    painter.icon("x", {close.rect.x + (close.rect.width - s) / 2, close.rect.y + (close.rect.height - s) / 2, s, s},
                 close.rect, icon);
  }
}

}  // namespace hub
