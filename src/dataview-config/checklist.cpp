// The value check list: options, filter, select-all, list, painting.
#include "dataview-config/checklist.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/num.hpp"
#include "table/panes.hpp"
#include "text-engine/unicode.hpp"
#include "ui-core/rowlist.hpp"

namespace dataview_config {

namespace {

// Keeps one check flag per option and shows the options through a text filter, so a row on screen
// is an index into `filter.shown()`, whose entries are indices into `options` and `checked`. Data
// comes in through `set_options`; `place` then fixes the rectangles, `layout_labels` builds the
// texts to fit them, and `paint` only draws what these left behind. Presses, wheel and typing
// change the flags, the scroll offset or the filter directly. A changed flag drops the summary
// label, and the next `layout_labels` builds it again with the new count.
ui_core::FieldStyle filter_style() {
  const table::GridDensity d = table::GridDensity::preset(1);
  return ui_core::FieldStyle{text_engine::Family::sans_serif(), d.text_size, d.line_height, d.control_height, d.inset, {}};
}


// The corner radius is capped at 0.3 of the height, so a 14 px box never gets more than 4.2 and
// still reads as a box under a palette with large radii.
void paint_box(Paint& painter, Rect b, bool on, const Palette& p, float opacity) {
  const float r = std::min(p.radius, 0.3f * b.height);
  if (on) {
    painter.fill_rounded_rect(b, uniform_radii(r), paint_colour(p.accent, opacity));
    const Rect tick{b.x + 2, b.y + 2, b.width - 4, b.height - 4};
    painter.icon("check", tick, tick, packed_colour(p.on_accent, opacity));
  } else {
    painter.bordered_rounded_rect(b, 1, uniform_radii(r), paint_colour(p.border_strong, opacity), paint_colour(p.control, opacity));
  }
}

}  // namespace

CheckList CheckList::make(FontSystem& fonts, float font_scale) {
  CheckList c;
  c.scale = font_scale;
  c.row_height = 28 * font_scale;
  c.field = ui_core::TextField::make("Filter", "", [](char32_t ch) { return ch != U'\n' && ch != U'\r'; },
                                     filter_style(), fonts);
  return c;
}

// Flags are matched by text: a chosen text that is not among the options is dropped, and an option
// that occurs twice is checked twice.
void CheckList::set_options(std::vector<std::string> opts, const std::vector<std::string>& chosen_texts) {
  if (options.empty() && !opts.empty()) reveal_checked = true;
  options = std::move(opts);
  checked.assign(options.size(), false);
  for (std::size_t i = 0; i < options.size(); ++i) {
    checked[i] = std::find(chosen_texts.begin(), chosen_texts.end(), options[i]) != chosen_texts.end();
  }
  filter.set_options(options);
  // The labels must be dropped here, because `layout_labels` compares only their number and would
  // keep the old texts for a new list of the same length.
  option_labels.clear();
  summary.reset();
  scroll = std::min(scroll, max_scroll());
}

// Stacks field, header and list from the top. With a frame 300 high and a field 32 high, the list
// box starts 32 + 6 + 22 + 6 = 66 down and, inset by 4 on each side, leaves 226 for rows. A frame
// too small for that gives a list height of 0, not a negative one.
void CheckList::place(Rect f, FontSystem& fonts) {
  frame = f;
  const float fh = field.style.height;
  field_rect = {f.x, f.y, f.width, fh};
  field.rect = field_rect;
  field.layout(fonts);
  header = {f.x, f.y + fh + 6, f.width, 22};
  const float y0 = f.y + fh + 6 + 22 + 6;
  list_area = {f.x + 4, y0 + 4, std::max(f.width - 8, 0.0f), std::max(std::max(f.y + f.height - y0, 0.0f) - 8, 0.0f)};
  // The request stays pending until the list has a height, since the offset cannot be worked out
  // before that.
  if (reveal_checked && list_area.height > 0) {
    reveal_checked = false;
    const auto& shown = filter.shown();
    const auto first = std::find_if(shown.begin(), shown.end(), [&](std::size_t i) { return checked[i]; });
    if (first != shown.end()) {
      // The least scroll that shows the whole row: a row already in view
      // leaves the list at its top.
      const float bottom = float(first - shown.begin() + 1) * row_height;
      // With 28 px rows and a list 140 high, a first checked row at index 6 ends at 196 and gives
      // an offset of 56; at index 2 it ends at 84 and the offset stays 0.
      scroll = std::max(bottom - list_area.height, 0.0f);
    }
  }
  scroll = std::clamp(scroll, 0.0f, max_scroll());
}

// Needs `place` first, as option texts are cut to the list width less the 26 px check box column.
// The summary and filter labels are rebuilt only when their text differs.
void CheckList::layout_labels(FontSystem& fonts) {
  const float size = 13 * scale, line = 18 * scale;
  if (option_labels.size() != options.size()) {
    option_labels = label_list(options, size, line, std::max(list_area.width - 26 * scale, 1.0f), fonts);
  }
  const std::string text = fmt::format("{} of {} selected", checked_count(), options.size());
  if (!summary || summary->text != text) summary.emplace(single_label(text, size, line, 200, fonts));
  const std::string typed = field.input.text();
  if (!filter_label || filter_label->text != typed) {
    filter_label.emplace(single_label(typed, field.style.font_size, field.style.line_height, 2000, fonts));
  }
}

// Counts options hidden by the filter too, so the summary does not change while the user types.
std::size_t CheckList::checked_count() const { return std::size_t(std::count(checked.begin(), checked.end(), true)); }

std::vector<std::string> CheckList::chosen() const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (checked[i]) out.push_back(options[i]);
  }
  return out;
}

bool CheckList::all_shown_checked() const {
  return ui_core::checklist::all_checked(checked, filter.shown());
}

float CheckList::max_scroll() const {
  return std::max(float(filter.shown().size()) * row_height - list_area.height, 0.0f);
}

// The 0.01 margin keeps a rounding remainder at either end from counting as room to scroll.
bool CheckList::can_scroll(float delta) const {
  return delta > 0 ? scroll < max_scroll() - 0.01f : scroll > 0.01f;
}

Rect CheckList::track() const {
  return {list_area.x + list_area.width - 12, list_area.y, 12, list_area.height};
}

namespace {

// Builds a temporary copy, so a caller that lets the scroll bar change the offset has to write it
// back to `scroll`.
ui_core::Scroll list_scroll(const CheckList& c) {
  ui_core::Scroll s;
  s.offset = c.scroll;
  s.viewport = c.list_area.height;
  s.content = float(c.filter.shown().size()) * c.row_height;
  return s;
}

}  // namespace

CheckPress CheckList::press(float x, float y, FontSystem& fonts) {
  if (!contains_point(frame, x, y)) return CheckPress::NotTaken;
  // The gutter lies inside the list area and is tested first; otherwise a press on the thumb would
  // toggle the row beneath it. When the bar does not take the press, it goes on to the tests
  // below.
  if (list_area.height > 0 && contains_point(track(), x, y)) {
    ui_core::Scroll s = list_scroll(*this);
    if (bar.press(s, track(), x, y)) {
      scroll = s.offset;
      field_focused = false;
      return CheckPress::Taken;
    }
  }
  if (contains_point(field_rect, x, y)) {
    field_focused = true;
    field.click_at(x, y, fonts);
    return CheckPress::Field;
  }
  field_focused = false;
  if (contains_point(header, x, y)) {
    const auto& shown = filter.shown();
    if (shown.empty()) return CheckPress::Taken;
    // One unchecked row among those shown is enough to check them all: with 3 of 5 checked, the
    // first press checks 5 and the next clears 5. The value is settled before the loop because the
    // loop changes what it is computed from.
    const bool value = !all_shown_checked();
    for (std::size_t i : shown) checked[i] = value;
    summary.reset();
    return CheckPress::Changed;
  }
  if (contains_point(list_area, x, y)) {
    // A press 50 px below the list top with an offset of 40 is at 90 in the content, and with 28
    // px rows floor(90 / 28) gives row 3.
    const float fr = std::floor((y - list_area.y + scroll) / row_height);
    const std::size_t row = fr > 0 ? base::saturating_cast<std::size_t>(fr) : 0;
    if (row < filter.shown().size()) {
      const std::size_t i = filter.shown()[row];
      checked[i] = !checked[i];
      summary.reset();
      return CheckPress::Changed;
    }
  }
  return CheckPress::Taken;
}

bool CheckList::drag_to(float, float y) {
  if (!dragging()) return false;
  ui_core::Scroll s = list_scroll(*this);
  bar.drag_to(s, track(), y);
  scroll = s.offset;
  return true;
}

// A `dt` of 0.06 adds 0.25 on the way in and takes off 0.1 on the way out. `min` and `max` stop
// exactly at the target, which is what lets the exact comparison at the end become false.
bool CheckList::animate(float dt) {
  const float target = list_hovered ? 1.0f : 0.0f;
  if (fade < target) {
    fade = std::min(target, fade + dt / 0.24f);
  } else if (fade > target) {
    fade = std::max(target, fade - dt / 0.6f);
  }
  return fade != target;
}

bool CheckList::hover(float x, float y) {
  const bool over_list = contains_point(list_area, x, y);
  // Has to be computed before `list_hovered` is overwritten, or entering and leaving the list
  // could no longer be told apart from staying.
  const bool presence = over_list != list_hovered && fade != (over_list ? 1.0f : 0.0f);
  list_hovered = over_list;
  std::optional<std::size_t> h;
  if (contains_point(list_area, x, y)) {
    const float fr = std::floor((y - list_area.y + scroll) / row_height);
    const std::size_t row = fr > 0 ? base::saturating_cast<std::size_t>(fr) : 0;
    if (row < filter.shown().size()) h = row;
  }
  const bool head = contains_point(header, x, y);
  const bool changed = h != hovered || head != header_hovered || presence;
  hovered = h;
  header_hovered = head;
  return changed;
}

bool CheckList::wheel(float x, float y, float delta) {
  if (!contains_point(list_area, x, y)) return false;
  const float before = scroll;
  scroll = std::clamp(scroll + delta, 0.0f, max_scroll());
  return scroll != before;
}

void CheckList::insert_text(std::string_view text, FontSystem& fonts) {
  field.insert_text(text);
  field.layout(fonts);
  // The offset was measured in rows of the former result, so a filter change reported by
  // `set_filter` sends the list back to its top.
  if (filter.set_filter(field.input.text())) scroll = 0;
}

void CheckList::backspace(FontSystem& fonts) {
  field.input.backspace();
  field.layout(fonts);
  if (filter.set_filter(field.input.text())) scroll = 0;
}

// Lays out nothing: a label that is null or not yet built is left out and the rest is still drawn.
void CheckList::paint(Paint& painter, const Palette& p, float opacity, const ui_core::Label* select_all,
                      const ui_core::Label* select_matches, const ui_core::Label* placeholder,
                      const ui_core::Label* no_matches, const ui_core::Label* no_items) const {
  const Rect fr = field_rect;
  paint_frame(painter, fr, field_focused, p, opacity);
  const std::string text = field.input.text();
  if (!text.empty() && filter_label) {
    painter.text(filter_label->buffer, fr.x + field.style.inset - field.hscroll, fr.y + (fr.height - field.style.line_height) / 2,
                 {fr.x + 2, fr.y, std::max(fr.width - 4, 0.0f), fr.height}, packed_colour(p.text, opacity));
  } else if (text.empty() && !field_focused && placeholder) {
    painter.text(placeholder->buffer, fr.x + field.style.inset, fr.y + (fr.height - field.style.line_height) / 2, fr,
                 packed_colour(p.text_faint, opacity));
  }
  if (field_focused) {
    if (field.selection_span) {
      painter.fill_rect({fr.x + field.style.inset + field.selection_span->first, fr.y + 5, field.selection_span->second,
                         fr.height - 10},
                        paint_colour(colours::text_selection(p), opacity));
    }
    painter.fill_rect({fr.x + field.style.inset + field.caret_x, fr.y + 6, 1.5f, fr.height - 12},
                      paint_colour(colours::caret(p), opacity));
  }
  // Header: select-all box, its text, the summary at the right.
  const float box = 14 * scale;
  paint_box(painter, {frame.x + 2, header.y + (header.height - box) / 2, box, box}, all_shown_checked(), p, opacity);
  const ui_core::Label* head = text.empty() ? select_all : select_matches;
  if (head) {
    painter.text(head->buffer, frame.x + 26 * scale, header.y + (header.height - head->line_height) / 2, header,
                 packed_colour(p.text, opacity));
  }
  if (summary) {
    painter.text(summary->buffer, frame.x + frame.width - 4 - summary->shown_width,
                 header.y + (header.height - summary->line_height) / 2, header, packed_colour(p.text_faint, opacity));
  }
  // Options.
  const Rect la = list_area;
  const auto& shown = filter.shown();
  if (shown.empty()) {
    const ui_core::Label* empty = options.empty() ? no_items : no_matches;
    if (empty) {
      const float band = 32 * scale;
      painter.text(empty->buffer, la.x + (la.width - empty->shown_width) / 2, la.y + (band - empty->line_height) / 2, la,
                   packed_colour(p.text_faint, opacity));
    }
    // With no rows shown there is nothing to clip or scroll, so neither rows nor thumb are drawn.
    return;
  }
  ClipPainter clip(painter, la);
  // Starts at the first row that can be seen and stops below the list, so a long list costs only
  // its visible rows. With an offset of 70 and 28 px rows it starts at row 2, drawn 14 px above
  // the list top and cut by the clip.
  const float first_f = std::floor(scroll / row_height);
  const std::size_t first = first_f > 0 ? base::saturating_cast<std::size_t>(first_f) : 0;
  for (std::size_t row = first; row < shown.size(); ++row) {
    const float y = la.y + float(row) * row_height - scroll;
    if (y >= la.y + la.height) break;
    const Rect r{la.x, y, la.width, row_height};
    if (hovered == row) {
      const float rr = std::min(p.radius, row_height / 2);
      clip.fill_rounded_rect(r, uniform_radii(rr), paint_colour(colours::accent_hover(p), opacity));
    }
    const std::size_t i = shown[row];
    paint_box(clip, {la.x + 4 * scale, y + (row_height - box) / 2, box, box}, checked[i], p, opacity);
    // `set_options` empties the labels, so until the next `layout_labels` a row shows its check
    // box without text.
    if (i < option_labels.size()) {
      const ui_core::Label& l = option_labels[i];
      clip.text(l.buffer, la.x + 26 * scale, y + (row_height - l.line_height) / 2, la, packed_colour(p.text, opacity));
    }
  }
  // Thumb: faded in while the pointer is over the list, full while dragged.
  const ui_core::Scroll s = list_scroll(*this);
  if (s.content > s.viewport && la.height > 0) {
    // Eases the linear fade at both ends: 0.25 becomes about 0.16, 0.5 stays 0.5 and 1 stays 1.
    const float a = dragging() ? 1.0f : fade * fade * (3 - 2 * fade);
    if (a > 0) {
      const Rect g = track();
      const ui_core::Thumb t = bar.thumb(s, g);
      const float tr = std::min(p.radius, 1.5f);
      painter.fill_rounded_rect({g.x + g.width - 3 - 2, t.start, 3, t.length}, uniform_radii(tr),
                                paint_colour(p.thumb, opacity * a));
    }
  }
}

}  // namespace dataview_config
