// The shaping strip: sync, chips and rows, layout, pointer steps, animation
// and painting.
#include "dataview-config/strip.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/num.hpp"
#include "dataview-config/names.hpp"

namespace dataview_config {

namespace {

// Cubic ease shared by the fold, the row fade and the scroll thumb. It maps 0 to 0, 0.5 to 0.5 and
// 1 to 1, with flat ends (0.25 gives about 0.16). The input is not clamped, so callers pass
// progress values between 0 and 1.
float smooth(float t) { return t * t * (3 - 2 * t); }

// Indexed by an entry's group, so the order must match the group numbers used by the steppers and
// chips.
constexpr std::array<std::string_view, 3> kKindWords{"FILTER", "LIMIT", "HIDDEN"};
// Indexed by an entry's placement.
constexpr std::array<std::string_view, 4> kPlacementWords{"Row groupings", "Column groupings", "Columns",
                                                          "Pivot columns"};

}  // namespace

// Collects the distinct fields of one group, in the order they first appear in `entries`. Two
// filters on the same field therefore count once in the chip and take one step, although both get
// a row in the audit list. Stepper indices are positions in this result, so its order must stay
// stable between calls for the same entries.
std::vector<std::pair<std::uint8_t, std::uint64_t>> ShapingStrip::fields_of(std::uint8_t kind) const {
  std::vector<std::pair<std::uint8_t, std::uint64_t>> out;
  for (const ShapingEntry& e : entries) {
    if (e.group != kind) continue;
    const std::pair<std::uint8_t, std::uint64_t> f{e.placement, e.index};
    if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
  }
  return out;
}

// An equal list returns early, which keeps selection, hover and presses alive across repeated
// syncs. A changed list drops all of them, because they hold indices into chips and rows that
// `prepare` is about to replace.
void ShapingStrip::sync(std::vector<ShapingEntry> new_entries) {
  if (new_entries == entries) return;
  entries = std::move(new_entries);
  // The count is of distinct fields, not entries, so that stepping stays in line with `fields_of`.
  for (std::uint8_t k = 0; k < 3; ++k) steppers[k].set_count(std::uint32_t(fields_of(k).size()));
  selected_kind.reset();
  // With nothing to list, the fold snaps shut instead of animating, so a later non-empty list
  // starts collapsed.
  if (entries.empty()) {
    expanded = false;
    fold = ui_core::Reveal{0, 0, 0.18f, 0.18f, false};
  }
  pressed_chip.reset();
  pressed_row.reset();
  pressed_clear.reset();
  hovered_row.reset();
  hovered_clear.reset();
  toggle_pressed = toggle_hovered = false;
  list_hovered = false;
  for (ui_core::Stepper& st : steppers) st.prev_hovered = st.prev_pressed = st.next_hovered = st.next_pressed = false;
  rebuild = true;
}

// Shapes the labels only after `sync` has raised `rebuild`, then redoes the layout on every call.
// Painting and hit testing both read the rects written here, so it has to run after a sync and
// after any change of position, width or selection.
void ShapingStrip::prepare(FontSystem& fonts) {
  if (rebuild) {
    title_.emplace(single_label("Shaping", 11, 14, 200, fonts, 600));
    empty_.emplace(single_label("\u2713 No filters, limits or hidden fields \u2014 the view shows everything", 11, 14,
                                2000, fonts, 600));
    title_width_ = ui_core::text::measure_width_semibold("Shaping", 11, 14, fonts);
    empty_width_ = ui_core::text::measure_width_semibold(empty_->text, 11, 14, fonts);
    prev_.emplace(single_label("\u2039", 13, 18, 20, fonts));
    next_.emplace(single_label("\u203a", 13, 18, 20, fonts));
    clear_.emplace(single_label("\u2715", 11, 22, 20, fonts));
    chips.clear();
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kWords{
        {{"filter", "filters"}, {"limit", "limits"}, {"hidden", "hidden"}}};
    for (std::uint8_t k = 0; k < 3; ++k) {
      const std::size_t n = fields_of(k).size();
      // Groups without fields get no chip, so a position in `chips` is not a group number; use the
      // chip's own `kind` to reach its stepper.
      if (n == 0) continue;
      const std::string text = fmt::format("{} {}", n, n == 1 ? kWords[k].first : kWords[k].second);
      StripChip c{single_label(text, 11, 18, 180, fonts, 600), 0, k, {}};
      c.width = std::min(ui_core::text::measure_width_semibold(text, 11, 18, fonts), 180.0f);
      chips.push_back(std::move(c));
    }
    rows.clear();
    for (const ShapingEntry& e : entries) {
      // The word lookups are clamped to the last entry, so an out-of-range group or placement
      // shows the last word instead of reading past the array.
      rows.push_back(AuditRow{single_label(kKindWords[std::min<std::size_t>(e.group, 2)], 10, 22, 80, fonts, 600),
                              single_label(e.field_label, 11, 22, 400, fonts, 500),
                              single_label(fmt::format("\u2014 {}", e.text), 11, 22, 800, fonts),
                              single_label(kPlacementWords[std::min<std::size_t>(e.placement, 3)], 10, 22, 200, fonts),
                              e.field_id, e.placement, e.index, e.group, e.kind});
    }
    rebuild = false;
  }
  // The toggle and navigation texts depend on interaction state rather than on the entries, so
  // they are compared and reshaped separately from the rebuild above.
  const std::string toggle_text = expanded ? "audit \u25b4" : "audit \u25be";
  if (!toggle_ || toggle_->text != toggle_text) {
    toggle_.emplace(single_label(toggle_text, 11, 18, 200, fonts, 600));
    toggle_width_ = ui_core::text::measure_width_semibold(toggle_text, 11, 18, fonts);
  }
  std::string nav;
  // Builds the position text beside the selected chip: index 1 of 3 fields reads "2/3 · " and then
  // the label of the first entry found for that field. The text stays empty until a group is
  // selected and its stepper has an index.
  if (selected_kind && steppers[*selected_kind].has_index) {
    const ui_core::Stepper& s = steppers[*selected_kind];
    const auto fields = fields_of(*selected_kind);
    std::string name;
    if (s.index < fields.size()) {
      for (const ShapingEntry& e : entries) {
        if (e.placement == fields[s.index].first && e.index == fields[s.index].second) {
          name = e.field_label;
          break;
        }
      }
    }
    nav = fmt::format("{}/{} \u00b7 {}", s.index + 1, s.count, name);
  }
  // The `!nav_` test creates the label on the first call, when the new text and the stored one are
  // both empty.
  if (nav != nav_text_ || !nav_) {
    nav_text_ = nav;
    nav_.emplace(single_label(nav, 11, 18, 400, fonts));
    nav_width_ = std::min(ui_core::text::measure_width(nav, 11, 18, fonts), 400.0f);
  }
  // Layout.
  const float chip_top = y + (kHeader - kChipHeight) / 2;
  // Chips are laid out left to right. Only the selected chip makes room for the navigation text,
  // so selecting one shifts those after it.
  float cx = x + kChipGap + title_width_ + kChipGap;
  for (StripChip& c : chips) {
    const bool nav_here = selected_kind == c.kind && !nav_text_.empty();
    // The terms follow the drawing order: label, previous button, next button, then the optional
    // navigation text. Painting and the button rects below rely on the same offsets.
    const float w = kChipInset + c.width + kLabelGap + kStep + kButtonGap + kStep + (nav_here ? nav_width_ + kLabelGap : 0) +
                    kChipInset;
    c.rect = {cx, chip_top, w, kChipHeight};
    ui_core::Stepper& s = steppers[c.kind];
    const float bx = cx + kChipInset + c.width + kLabelGap, by = chip_top + (kChipHeight - kStep) / 2;
    s.prev_rect = {bx, by, kStep, kStep};
    s.next_rect = {bx + kStep + kButtonGap, by, kStep, kStep};
    cx += w + kChipGap;
  }
  // A group that lost its fields has no chip, so the button rects left from an earlier layout are
  // emptied.
  for (std::uint8_t k = 0; k < 3; ++k) {
    if (fields_of(k).empty()) steppers[k].prev_rect = steppers[k].next_rect = {};
  }
  const float tw = kChipInset + toggle_width_ + kChipInset;
  toggle_rect = entries.empty() ? Rect{} : Rect{x + width - kToggleMargin - tw, chip_top, tw, kChipHeight};
  const float n = float(entries.size());
  // The viewport grows with the rows up to `kVisibleRows`; beyond that the list scrolls. Clamping
  // comes last because it depends on both sizes, and a shorter list can leave the old offset past
  // its end.
  scroll.viewport = kRow * std::min(n, float(kVisibleRows));
  scroll.content = kRow * n;
  scroll.clamp();
}

// The header plus the eased share of the list given by the fold's first phase; halfway through,
// half of the list's full height is added.
float ShapingStrip::height() const {
  if (entries.empty()) return kHeader;
  const float list = float(std::min(entries.size(), kVisibleRows)) * kRow + kListTop + kListBottom;
  return kHeader + smooth(fold.first) * list;
}

bool ShapingStrip::contains(float px, float py) const {
  return px >= x && px <= x + width && py >= y && py <= y + height();
}

// The part of the unfolding list left for rows once the top and bottom padding is taken off. It
// stays at zero early in the fold, while the opened height is still smaller than the padding.
float ShapingStrip::visible_list_height() const {
  if (entries.empty()) return 0;
  const float list = float(std::min(entries.size(), kVisibleRows)) * kRow + kListTop + kListBottom;
  return std::max(smooth(fold.first) * list - kListTop - kListBottom, 0.0f);
}

// The list takes input only when fully unfolded. Clearing `expanded` ends this at once, even
// though the closing fold is still being painted.
bool ShapingStrip::list_open() const { return expanded && fold.first >= 1 && !entries.empty(); }

// The scrollbar's grab area: 9 wide, just inside the right border, and inset by 2 at top and
// bottom.
Rect ShapingStrip::track() const {
  return {x + width - 1 - 9, list_top() + 2, 9, std::max(visible_list_height() - 4, 0.0f)};
}

// Inverse of the row placement in `paint`, including its 2 pixel top inset, so change both
// together. With the list scrolled by exactly one row, the point 2 below the top gives row 1. Only
// the vertical position is tested; callers check the horizontal one.
std::optional<std::size_t> ShapingStrip::row_at(float py) const {
  const float top = list_top();
  if (py < top || py > top + visible_list_height()) return std::nullopt;
  const float f = std::floor((py - top - 2 + scroll.offset) / kRow);
  if (f < 0) return std::nullopt;
  const std::size_t i = base::saturating_cast<std::size_t>(f);
  return i < rows.size() ? std::optional(i) : std::nullopt;
}

// Marks the group as selected, which moves the navigation text to its chip, and answers with the
// field at that position. An index past the fields still selects the group but yields an empty
// outcome.
StripOutcome ShapingStrip::step(std::uint8_t kind, std::uint32_t index) {
  selected_kind = kind;
  const auto fields = fields_of(kind);
  if (index >= fields.size()) return {};
  return StripOutcome{StripOutcome::Select{fields[index].first, fields[index].second}};
}

// Records what was pressed and returns whether the strip took the press; the action itself waits
// for `pointer_up`. The stepper buttons lie inside the chips, so they are tested first, or the
// chip would take their presses. The scrollbar likewise comes before the rows it overlaps.
bool ShapingStrip::pointer_down(float px, float py) {
  for (ui_core::Stepper& s : steppers) {
    if (s.press(px, py)) return true;
  }
  for (std::size_t i = 0; i < chips.size(); ++i) {
    if (contains_point(chips[i].rect, px, py)) {
      pressed_chip = i;
      return true;
    }
  }
  if (!entries.empty() && contains_point(toggle_rect, px, py)) {
    toggle_pressed = true;
    return true;
  }
  if (list_open() && bar.press(scroll, track(), px, py)) return true;
  if (list_open() && py >= list_top() && py <= list_top() + visible_list_height() && px >= x && px <= x + width) {
    if (auto r = row_at(py)) {
      // The clear column is 24 wide: for a strip at 0 with width 400 it spans 364 to 388, just
      // left of the scrollbar track, which starts at 390.
      const float cx = x + width - 36;
      if (px >= cx && px <= cx + 24) {
        pressed_clear = r;
      } else {
        pressed_row = r;
      }
      return true;
    }
  }
  return false;
}

// Each press is taken with `std::exchange`, so it is forgotten wherever the pointer is released.
// An action follows only when the release lands on the same target as the press.
StripOutcome ShapingStrip::pointer_up(float px, float py) {
  bar.dragging = 0;
  for (std::uint8_t k = 0; k < 3; ++k) {
    const auto [st, index] = steppers[k].release(px, py);
    if (st != ui_core::Stepper::kNone) return step(k, index);
  }
  if (auto c = std::exchange(pressed_chip, std::nullopt)) {
    if (*c < chips.size() && contains_point(chips[*c].rect, px, py)) {
      ui_core::Stepper& s = steppers[chips[*c].kind];
      // Guards the modulo below against a zero count.
      if (s.count == 0) return {};
      // The first click on a chip goes to field 0 and later clicks advance with wrap-around: with
      // 3 fields, index 2 is followed by 0.
      s.index = s.has_index ? (s.index + 1) % s.count : 0;
      s.has_index = true;
      return step(chips[*c].kind, s.index);
    }
    return {};
  }
  if (std::exchange(toggle_pressed, false)) {
    // Only the target state flips here; `animate` moves the fold towards it.
    if (contains_point(toggle_rect, px, py)) expanded = !expanded;
    return {};
  }
  if (auto r = std::exchange(pressed_clear, std::nullopt)) {
    const float cx = x + width - 36;
    // The row is looked up again with the current scroll offset, so if the list has scrolled under
    // the pointer since the press, nothing is cleared.
    if (row_at(py) == r && px >= cx && px <= cx + 24 && *r < rows.size()) {
      return StripOutcome{StripOutcome::Clear{rows[*r].field_id, rows[*r].clear_code}};
    }
    return {};
  }
  if (auto r = std::exchange(pressed_row, std::nullopt)) {
    if (row_at(py) == r && px >= x && px <= x + width && *r < rows.size()) {
      return StripOutcome{StripOutcome::Select{rows[*r].placement, rows[*r].index}};
    }
  }
  return {};
}

// Returns whether any hover state changed or a scrollbar drag is under way.
bool ShapingStrip::pointer_move(float px, float py) {
  bool changed = false;
  // `hover` stands on the left of the `||` so that it runs for every stepper; the other way round,
  // the first change would skip the rest and leave their hover flags stale.
  for (ui_core::Stepper& s : steppers) changed = s.hover(px, py) || changed;
  const bool th = !entries.empty() && contains_point(toggle_rect, px, py);
  changed = changed || th != toggle_hovered;
  toggle_hovered = th;
  std::optional<std::size_t> row, clr;
  // A drag returns early, so row hover keeps its last value while the thumb moves.
  if (list_open() && bar.dragging) {
    bar.drag_to(scroll, track(), py);
    return true;
  }
  if (!list_open()) {
    changed = changed || list_hovered;
    list_hovered = false;
  }
  if (list_open()) {
    const bool in_band = px >= x && px <= x + width && py >= list_top() && py <= list_top() + visible_list_height();
    changed = changed || in_band != list_hovered;
    list_hovered = in_band;
    if (in_band) {
      row = row_at(py);
      const float cx = x + width - 36;
      // Hovering the clear column also counts as hovering its row, so both highlights show
      // together.
      if (row && px >= cx && px <= cx + 24) clr = row;
    }
  }
  changed = changed || row != hovered_row || clr != hovered_clear;
  hovered_row = row;
  hovered_clear = clr;
  return changed;
}

// Clears hover only. Presses and a running scrollbar drag survive, so they can still finish in
// `pointer_up`.
bool ShapingStrip::pointer_leave() {
  bool any = hovered_row || hovered_clear || toggle_hovered || list_hovered;
  hovered_row.reset();
  hovered_clear.reset();
  toggle_hovered = list_hovered = false;
  for (ui_core::Stepper& s : steppers) {
    any = any || s.prev_hovered || s.next_hovered;
    s.prev_hovered = s.next_hovered = false;
  }
  return any;
}

// Returns true only if the offset moved, so a wheel step at either end of the list reports false.
bool ShapingStrip::wheel(float px, float py, float delta) {
  if (!list_open()) return false;
  if (px < x || px > x + width || py < list_top() || py > list_top() + visible_list_height()) return false;
  const float before = scroll.offset;
  scroll.scroll_by(delta);
  return scroll.offset != before;
}

bool ShapingStrip::animate(float dt) {
  // The fold's target is refreshed on each tick, as both the toggle and an emptied list can change
  // it.
  fold.shown = expanded && !entries.empty();
  bool moving = fold.tick(dt);
  const float target = list_hovered ? 1.0f : 0.0f;
  const float before = list_fade;
  // The scrollbar fades in over 0.24 s and out over 0.6 s; a 0.06 s tick adds 0.25 or takes off
  // 0.1. The min and max stop it exactly at the target, so the reported movement comes to an end.
  if (list_fade < target) list_fade = std::min(target, list_fade + dt / 0.24f);
  if (list_fade > target) list_fade = std::max(target, list_fade - dt / 0.6f);
  return moving || list_fade != before;
}

// Draws from the rects and labels that `prepare` stored and changes no state. The list opens in
// two phases: the box grows with the fold's first value, then the rows fade in with its second.
void ShapingStrip::paint(Paint& painter, const Palette& p, float alpha) const {
  const Rect header{x, y, width, kHeader};
  painter.bordered_rounded_rect(header, 1, uniform_radii(p.radius), paint_colour(p.border, alpha),
                                paint_colour(p.panel, alpha));
  const float ty = y + (kHeader - 14) / 2;
  if (title_) painter.text(title_->buffer, x + kChipGap, ty, header, packed_colour(p.text_strong, alpha));
  if (chips.empty() && empty_) {
    painter.text(empty_->buffer, x + kChipGap + title_width_ + kChipGap, ty, header, packed_colour(p.success, alpha));
  }
  for (const StripChip& c : chips) {
    // The hidden-fields group uses muted colours, while filters and limits use the accent.
    const bool hidden = c.kind == 2;
    const Linear& fill = hidden ? p.control : p.accent_soft;
    const Linear& border = hidden ? p.border : p.accent;
    const std::uint32_t label = hidden ? p.text_muted : p.accent_text;
    painter.bordered_rounded_rect(c.rect, 1, uniform_radii(std::min(0.5f * c.rect.height, p.radius)),
                                  paint_colour(border, alpha), paint_colour(fill, alpha));
    painter.text(c.label.buffer, c.rect.x + kChipInset, c.rect.y + (kChipHeight - 18) / 2, c.rect,
                 packed_colour(label, alpha));
    const ui_core::Stepper& s = steppers[c.kind];
    if (selected_kind == c.kind && nav_ && !nav_text_.empty()) {
      painter.text(nav_->buffer, s.next_rect.x + kStep + kLabelGap, c.rect.y + (kChipHeight - 18) / 2, c.rect,
                   packed_colour(label, alpha * 0.75f));
    }
    const std::array<std::tuple<Rect, bool, bool, const ui_core::Label*>, 2> buttons{
        std::tuple{s.prev_rect, s.prev_hovered, s.prev_enabled, prev_ ? &*prev_ : nullptr},
        std::tuple{s.next_rect, s.next_hovered, s.next_enabled, next_ ? &*next_ : nullptr}};
    for (const auto& [r, hov, en, glyph] : buttons) {
      // Strengths multiply: a disabled button at rest draws its glyph at 0.55 × 0.4 = 0.22 of the
      // strip's opacity.
      const float strength = hov ? 1.0f : 0.55f;
      painter.fill_rounded_rect(r, uniform_radii(std::min(0.35f * kStep, p.radius)),
                                paint_colour(hov ? p.hover : fill, alpha * strength * 0.55f));
      if (glyph) {
        painter.text(glyph->buffer, r.x + (r.width - glyph->shown_width) / 2, r.y, r,
                     packed_colour(label, alpha * strength * (en ? 1.0f : 0.4f)));
      }
    }
  }
  if (!entries.empty() && toggle_) {
    painter.fill_rounded_rect(toggle_rect, uniform_radii(std::min(0.5f * kChipHeight, p.radius)),
                              paint_colour(toggle_hovered ? p.hover : p.control, alpha));
    painter.text(toggle_->buffer, toggle_rect.x + kChipInset, toggle_rect.y + (kChipHeight - 18) / 2, toggle_rect,
                 packed_colour(p.text, alpha));
  }
  const float vh = visible_list_height();
  if (vh <= 0) return;
  const Rect box{x, list_top() - 1, width, vh + 2};
  painter.bordered_rounded_rect(box, 1, uniform_radii(p.radius), paint_colour(p.border, alpha),
                                paint_colour(colours::surface(p), alpha));
  // No rows are drawn while the box is still growing or shrinking.
  if (fold.first < 1) return;
  const float ra = alpha * smooth(fold.second);
  ClipPainter clip(painter, box);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const float ry = list_top() + 2 + kRow * float(i) - scroll.offset;
    // Rows wholly outside the box are skipped; the clip trims those that cross its edge.
    if (ry + kRow < box.y || ry > box.y + box.height) continue;
    const AuditRow& r = rows[i];
    if (hovered_row == i) clip.fill_rect({x + 1, ry, width - 2, kRow}, paint_colour(colours::accent_hover(p), ra));
    clip.text(r.kind_word.buffer, x + 10, ry, box, packed_colour(r.kind == 2 ? p.text_muted : p.accent_text, ra));
    clip.text(r.field_name.buffer, x + 64, ry, box, packed_colour(p.text, ra));
    clip.text(r.entry_text.buffer, x + 64 + r.field_name.shown_width + 8, ry, box, packed_colour(p.text_muted, ra));
    clip.text(r.placement_word.buffer, x + width - 44 - r.placement_word.shown_width, ry, box,
              packed_colour(p.text_faint, ra));
    if (clear_) {
      clip.text(clear_->buffer, x + width - 30, ry, box,
                packed_colour(hovered_clear == i ? p.danger : p.text_muted, ra));
    }
  }
  // The thumb appears only when the rows overflow the viewport. It stays fully opaque during a
  // drag, even if the pointer leaves the list, and otherwise follows the hover fade.
  if (scroll.content > scroll.viewport && scroll.viewport > 0) {
    const Rect t = track();
    const ui_core::Thumb th = bar.thumb(scroll, t);
    const float a = ra * (bar.dragging ? 1.0f : smooth(list_fade));
    if (a > 0) {
      // The drawn thumb is 3 wide within the 9 wide track, so the area that can be grabbed is
      // larger than what is seen.
      painter.fill_rounded_rect({t.x + t.width - 2 - 3, th.start, 3, th.length}, uniform_radii(std::min(1.5f, p.radius)),
                                paint_colour(p.thumb, a));
    }
  }
}

}  // namespace dataview_config
