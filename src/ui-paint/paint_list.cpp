/*
 * Builds a list of paint records and recycles the heap storage of their texts from one use to the
 * next. Text goes through `text_of`, which takes over an owned string or copies a borrowed one,
 * where it can into a buffer from `spare_`. `clear` feeds that pool before it destroys the
 * records, and `drain` ends in `clear`, so a consumer that only reads a record's text leaves its
 * buffer to be reused.
 */
#include "ui-paint/paint_list.hpp"

namespace ui_paint {

std::string PaintList::text_of(TextArg&& t) {
  if (std::string* owned = t.owned()) return std::move(*owned);
  std::string s;
  const std::string_view v = t.view();
  // `s` is still empty here, so its capacity is what a string holds without a heap block; a text
  // that fits needs no spare. The spare taken is the last one stored, whatever its size, and
  // `assign` grows it when it is too short.
  if (!spare_.empty() && v.size() > s.capacity()) {
    s = std::move(spare_.back());
    spare_.pop_back();
  }
  s.assign(v.data(), v.size());
  return s;
}

void PaintList::clear() {
  for (PaintOp& op : ops)
    std::visit(
        [this](auto& o) {
          // Only records with a `text` member generate code here. A string without a heap block is
          // not worth keeping, and buffers beyond the limit are freed by `ops.clear()`.
          if constexpr (requires { o.text.capacity(); })
            if (o.text.capacity() > std::string().capacity() && spare_.size() < kSpareTexts)
              spare_.push_back(std::move(o.text));
        },
        op);
  ops.clear();
}

void PaintList::fill_rect(Rect rect, Rgba colour) { ops.emplace_back(op::FillRect{rect, colour}); }

void PaintList::fill_rounded_rect(Rect rect, Radii radii, Rgba colour) {
  ops.emplace_back(op::FillRoundedRect{rect, radii, colour});
}

void PaintList::bordered_rounded_rect(Rect rect, float width, Radii radii, Rgba border, Rgba fill) {
  ops.emplace_back(op::BorderedRoundedRect{rect, radii, border, fill, width});
}

void PaintList::text(std::uint8_t font, TextArg t, Rect rect, std::uint8_t align, Rgba colour) {
  // `text_of` finishes before `emplace_back` can move the records, so a view into a text already
  // in the list is still valid when it is copied.
  ops.emplace_back(op::Text{text_of(std::move(t)), rect, colour, std::nullopt, false, false, align, font});
}

void PaintList::text_strong(std::uint8_t font, TextArg t, Rect rect, std::uint8_t align, Rgba colour) {
  ops.emplace_back(op::Text{text_of(std::move(t)), rect, colour, std::nullopt, true, false, align, font});
}

void PaintList::text_medium(std::uint8_t font, TextArg t, Rect rect, std::uint8_t align, Rgba colour) {
  ops.emplace_back(op::Text{text_of(std::move(t)), rect, colour, std::nullopt, false, true, align, font});
}

void PaintList::text_sized(std::uint8_t font, TextArg t, Rect rect, std::uint8_t align, Rgba colour,
                           float font_size, float line_height) {
  ops.emplace_back(
      op::Text{text_of(std::move(t)), rect, colour, op::TextSize{font_size, line_height}, false, false, align, font});
}

void PaintList::text_centred(std::uint8_t font, TextArg t, Rect rect, Rgba colour, float font_size,
                             float line_height) {
  ops.emplace_back(op::CentredText{text_of(std::move(t)), rect, colour, font_size, line_height, font});
}

void PaintList::row_text(std::uint8_t font, TextArg t, Rect rect, std::uint8_t align, Rgba colour,
                         std::uint8_t underline) {
  // `underline`, `align` and `font` are adjacent bytes in the record, in another order than the
  // parameters; swapping them would still compile.
  ops.emplace_back(op::RowText{text_of(std::move(t)), rect, colour, underline, align, font});
}

void PaintList::hairline(Rect rect, Rgba colour) { ops.emplace_back(op::Hairline{rect, colour}); }

// Only the view is stored, so the characters of `name` must outlive the record.
void PaintList::icon(std::string_view name, Rect rect, Rgba colour) { ops.emplace_back(op::Icon{name, rect, colour}); }

void PaintList::image(std::uint64_t image_id, Rect rect, float radius) {
  ops.emplace_back(op::Image{rect, image_id, radius});
}

void PaintList::layer_bordered_rounded_rect(Rect rect, float width, Radii radii, Rgba border, Rgba fill) {
  ops.emplace_back(op::LayerBorderedRoundedRect{rect, radii, border, fill, width});
}

void PaintList::push_rich_text(std::uint8_t font, TextArg t, std::uint64_t word_a, std::uint64_t word_b, Rect rect,
                               std::uint8_t align, Rgba primary, Rgba secondary) {
  ops.emplace_back(op::RichText{text_of(std::move(t)), word_a, word_b, rect, primary, secondary, align, font});
}

}  // namespace ui_paint
