// The field picker's cell painters: chip layout and painting, the selected
// list's group and field rows, the available list's rows.
#include "dataview-config/cells.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "dataview-config/names.hpp"
#include "text-engine/unicode.hpp"

namespace dataview_config {

using ui_paint::PaintList;
using ui_paint::Rect;
using ui_paint::Rgba;

namespace {

Rgba paint_of(const table::Rgba& c) { return Rgba{c.r, c.g, c.b, c.a}; }
// Replaces the colour's own alpha instead of scaling it. Negative values become 0, and there is no
// upper limit here.
Rgba with_alpha(Rgba c, float a) {
  c.a = std::max(a, 0.0f);
  return c;
}

enum class Weight : std::uint8_t { Regular, Medium, Semibold };

// A left-aligned text vertically centred in `rect` (clip width = rect
// width). Without `size` it takes the grid's default text size and goes
// through the list's push for its weight; a text with its own size is
// pushed whole, every field set.
void push_text(PaintList& list, std::uint8_t slot, std::string text, Rect rect, Rgba colour,
               std::optional<ui_paint::op::TextSize> size, Weight weight) {
  // The two weight flags are never both set: Semibold sets one, Medium the other, and Regular
  // leaves both false.
  if (size) {
    list.push(ui_paint::op::Text{std::move(text), rect, colour, size, weight == Weight::Semibold,
                                 weight == Weight::Medium, 1, slot});
    return;
  }
  switch (weight) {
    case Weight::Regular: list.text(slot, std::move(text), rect, 1, colour); return;
    case Weight::Medium: list.text_medium(slot, std::move(text), rect, 1, colour); return;
    case Weight::Semibold: list.text_strong(slot, std::move(text), rect, 1, colour); return;
  }
}

// The cell's row value in a picker grid; none for a group row or another
// tree type. The picker builds both trees, so a miss is a programming error
// that release builds survive by skipping the row.
template <class Cell>
const Cell* row_value(const table::CellContext& cell) {
  if (!cell.tree) return nullptr;
  const bool in_range = cell.node < cell.tree->node_count();
  assert(in_range && "picker cell painter called for a row outside the grid");
  // The range test has to come before `is_group`, which is asked about a node that must exist.
  if (!in_range || cell.tree->is_group(cell.node)) return nullptr;
  const auto* t = dynamic_cast<const table::Tree<Cell>*>(cell.tree);
  assert(t && "picker cell painter on a foreign tree");
  if (!t) return nullptr;
  // The pointer refers to the tree's own row, not to a copy, so use it only while the tree is
  // alive and unchanged.
  return &t->row(cell.node);
}

// 36 in all. The group header's note uses the same 36 as a literal when there are no tags, so
// change both together.
constexpr float kRightReserve = 8 + 24 + 4;  // the remove button's strip

}  // namespace

PickerCellColours PickerCellColours::from_style(const table::TableStyle& s) {
  // Relative luminance of the surface, with weights that sum to 1. The channels are made linear
  // first, so the 0.5 limit sits well above the middle byte value: a grey of 187 still counts as
  // dark and 188 as light.
  const float lum = 0.2126f * table::colour::srgb_byte_to_linear(s.surface.r) +
                    0.7152f * table::colour::srgb_byte_to_linear(s.surface.g) +
                    0.0722f * table::colour::srgb_byte_to_linear(s.surface.b);
  const bool dark = lum < 0.5f;
  PickerCellColours c;
  c.text = paint_of(s.text);
  c.secondary = dark ? Rgba{138, 145, 157, 1} : Rgba{107, 114, 128, 1};
  c.sort_mark = dark ? Rgba{108, 166, 255, 1} : Rgba{0, 95, 204, 1};
  c.note = paint_of(s.muted_text);
  c.rule = paint_of(s.line);
  c.background = paint_of(s.surface);
  // The row's text colour at 6 % strength. `paint_chip` blends it into the background by
  // arithmetic; it is not painted as a translucent layer.
  c.tint = with_alpha(paint_of(s.text), 0.06f);
  c.chip_fill = paint_of(s.highlight_fill);
  c.chip_border = paint_of(s.accent);
  c.chip_text = paint_of(s.accent_text);
  c.chip_radius = s.corner_radius;
  return c;
}

// Places chips from the right edge inwards while `out[i]` still belongs to `chips[i]`, so the last
// chip sits next to the reserved strip. Example: a cell at x 0, 300 wide, padding 6, gap 4, height
// 18, cap 100, text widths 30 and 5. The right edge is 264; the second chip is 17 wide, raised to
// 18, at x 246; the first is 42 wide at x 200.
void layout_chips(const ChipMetrics& m, const std::vector<RowChip>& chips, Rect cell, std::vector<Rect>& out) {
  out.resize(chips.size());
  float right = cell.x + cell.width - kRightReserve;
  for (std::size_t i = chips.size(); i-- > 0;) {
    // The cap applies to the text width before padding is added, and the chip height is the
    // minimum, so a chip is never narrower than it is tall.
    const float cw = std::max(std::min(chips[i].width, m.chip_width_cap) + 2 * m.chip_padding, m.chip_height);
    out[i] = Rect{right - cw, cell.y + (cell.height - m.chip_height) / 2, cw, m.chip_height};
    right -= cw + m.chip_gap;
  }
}

void paint_chip(const ChipMetrics& m, const RowChip& chip, Rect r, const PickerCellColours& c, std::uint8_t slot,
                PaintList& list) {
  // Half the height is the largest radius used, so a style radius of 12 on a chip 18 high becomes
  // 9, giving round ends.
  const float rad = std::min(c.chip_radius, m.chip_height / 2);
  const ui_paint::Radii radii{rad, rad, rad, rad};
  Rgba label;
  if (chip.emphasised) {
    list.bordered_rounded_rect(r, 1, radii, c.chip_border, c.chip_fill);
    label = c.chip_text;
  } else {
    // Blends one channel: background 255 with tint 0 at 0.06 gives 239.7, rounded to 240. The
    // clamp keeps the value within a byte before the cast.
    auto mix = [&](std::uint8_t bg, std::uint8_t tint) {
      const float v = std::round(float(bg) * (1 - c.tint.a) + float(tint) * c.tint.a);
      return std::uint8_t(std::clamp(v, 0.0f, 255.0f));
    };
    // Alpha is 1 because the tint is already mixed in, so what was painted under the chip does not
    // show through.
    const Rgba fill{mix(c.background.r, c.tint.r), mix(c.background.g, c.tint.g), mix(c.background.b, c.tint.b), 1};
    list.bordered_rounded_rect(r, 1, radii, with_alpha(c.secondary, c.secondary.a * 0.35f), fill);
    label = c.secondary;
  }
  push_text(list, slot, chip.text,
            Rect{r.x + m.chip_padding, r.y, std::max(r.width - 2 * m.chip_padding, 0.0f), m.chip_height}, label,
            ui_paint::op::TextSize{m.chip_text_size, m.chip_height}, Weight::Semibold);
}

void HeaderCellPainter::paint(const table::CellContext& cell, Rect r, PaintList& list) {
  const table::TableStyle& style = cell.style ? *cell.style : table::TableStyle::fallback();
  const PickerCellColours c = PickerCellColours::from_style(style);
  const ui_paint::op::TextSize small{text_size, row_height};
  if (cell.tree && cell.node < cell.tree->node_count() && cell.tree->is_group(cell.node)) {
    const std::string name = cell.tree->group_value(cell.node).to_text();
    // Only the drawn title is upper-cased. The lookup in `headers` below uses the name as the tree
    // gives it.
    push_text(list, 0, text_engine::to_upper(name),
              Rect{r.x + 8, r.y, std::max(picker_row_width(r.width), 0.0f), r.height}, c.secondary, small,
              Weight::Semibold);
    if (auto it = headers.find(name); it != headers.end()) {
      const GroupHeader& h = it->second;
      if (!h.count_text.empty()) {
        push_text(list, 1, h.count_text, Rect{r.x + 8 + h.title_width + 8, r.y, h.count_width + 4, r.height},
                  c.secondary, small, Weight::Regular);
      }
      layout_chips(*this, h.tags, r, rects_);
      for (std::size_t i = 0; i < h.tags.size(); ++i) {
        // Slots in a group row: 0 title, 1 count, tags from 2, then the note. Two tags take 2 and
        // 3, and the note takes 4. Slot 1 stays reserved when the count is empty.
        paint_chip(*this, h.tags[i], rects_[i], c, std::uint8_t(2 + i), list);
      }
      // The note with its lock, right-aligned before the tags, only where it
      // clears the title and the count: in a narrow list the two would be
      // drawn over each other.
      const float texts_end = r.x + 8 + h.title_width + (h.count_text.empty() ? 0.0f : 8 + h.count_width);
      // The right limit of the note. The first rectangle is the leftmost tag because layout runs
      // from the right. Example without tags: a row at x 0, 300 wide, gives 264; with a note 60
      // wide and text size 12 the lock starts at 188, so title and count must end by 180.
      const float k = h.tags.empty() ? r.x + r.width - 36 : rects_.front().x - chip_gap;
      const float lock_x = k - h.note_width - 4 - text_size;
      if (h.note && lock_x >= texts_end + 8) {
        list.icon("lock", Rect{lock_x, r.y + (r.height - text_size) / 2, text_size, text_size}, c.note);
        push_text(list, std::uint8_t(2 + h.tags.size()), *h.note,
                  Rect{k - h.note_width, r.y, h.note_width + 4, r.height}, c.note, small, Weight::Regular);
      }
    }
    // Drawn for every group row, including one with no entry in `headers`.
    list.fill_rect(Rect{r.x, r.y + r.height - 1, r.width, 1}, c.rule);
    return;
  }
  const SelectedCell* v = row_value<SelectedCell>(cell);
  if (!v) return;
  push_text(list, 0, v->glyph, Rect{r.x + 8, r.y, 22, r.height}, c.secondary, std::nullopt, Weight::Regular);
  push_text(list, 1, v->name, Rect{r.x + 30, r.y, v->name_width + 4, r.height}, v->hidden ? c.secondary : c.text,
            std::nullopt, Weight::Medium);
  // Running left edge for the optional texts. With a name 80 wide the detail starts at 118; a
  // detail 40 wide puts the sort mark at 166, and without a detail the mark moves up to 118.
  float x = r.x + 30 + v->name_width + 8;
  if (!v->detail.empty()) {
    push_text(list, 2, v->detail, Rect{x, r.y, v->detail_width + 4, r.height}, c.secondary, small, Weight::Regular);
    x += v->detail_width + 8;
  }
  if (!v->sort_mark.empty()) {
    push_text(list, 3, v->sort_mark, Rect{x, r.y, 40, r.height}, c.sort_mark, small, Weight::Regular);
  }
  layout_chips(*this, v->chips, r, rects_);
  // Chips start at slot 4, after glyph, name, detail and sort mark, whether or not the optional
  // ones were drawn.
  for (std::size_t i = 0; i < v->chips.size(); ++i) paint_chip(*this, v->chips[i], rects_[i], c, std::uint8_t(4 + i), list);
}

// Answers only for tags on group rows; field rows and groups without a header give none. The
// vertical position is ignored, so the full row height above and below a tag counts as the tag.
std::optional<table::CellAction> HeaderCellPainter::hit_test(const table::CellContext& cell, Rect r, double x,
                                                             double) {
  if (!cell.tree || cell.node >= cell.tree->node_count() || !cell.tree->is_group(cell.node)) return std::nullopt;
  const std::string name = cell.tree->group_value(cell.node).to_text();
  auto it = headers.find(name);
  if (it == headers.end()) return std::nullopt;
  // Laid out again because `rects_` is scratch space that holds whichever row was handled last.
  // Using the painter's own layout function keeps the hit areas on the drawn tags.
  layout_chips(*this, it->second.tags, r, rects_);
  for (std::size_t i = 0; i < rects_.size(); ++i) {
    const Rect& t = rects_[i];
    // The left edge belongs to the tag and the right edge does not. The shared index finds the
    // tag's `kind`, which is the action returned.
    if (double(t.x) <= x && x < double(t.x + t.width)) return table::CellAction::custom(it->second.tags[i].kind);
  }
  return std::nullopt;
}

void FieldCellPainter::paint(const table::CellContext& cell, Rect r, PaintList& list) {
  const table::TableStyle& style = cell.style ? *cell.style : table::TableStyle::fallback();
  const PickerCellColours c = PickerCellColours::from_style(style);
  if (cell.tree && cell.node < cell.tree->node_count() && cell.tree->is_group(cell.node)) {
    push_text(list, 0, cell.tree->group_value(cell.node).to_text(),
              Rect{r.x + 8, r.y, std::max(picker_row_width(r.width), 0.0f), r.height}, c.secondary,
              ui_paint::op::TextSize{text_size, row_height}, Weight::Semibold);
    return;
  }
  const AvailableCell* v = row_value<AvailableCell>(cell);
  if (!v) return;
  // `dimmed` belongs to the painter, so it greys the field names of all rows it paints, unlike the
  // per-row `hidden` in the selected list.
  push_text(list, 0, v->name, Rect{r.x + 18, r.y, std::max(r.width - 18, 0.0f), r.height},
            dimmed ? c.secondary : c.text, std::nullopt, Weight::Medium);
}

}  // namespace dataview_config
