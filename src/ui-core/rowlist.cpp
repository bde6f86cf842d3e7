// Lists, dropdowns, segment strips and the check-list test.
#include "ui-core/rowlist.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "base/num.hpp"
#include "ui-core/popup.hpp"

namespace ui_core {

namespace rows {

// Offset 50, top 100, y 130 and rows of 20 give (50 + 30) / 20 = row 4. There is no upper limit
// here: callers compare the result with their own row count.
std::optional<std::size_t> index_at(float offset, float y, float top, float row_height) {
  if (!(row_height > 0)) return std::nullopt;
  const float v = std::floor((offset + (y - top)) / row_height);
  if (!(v >= 0)) return std::nullopt;  // negative or NaN
  return base::saturating_cast<std::size_t>(v);
}

}  // namespace rows

// ---- ListBox -------------------------------------------------------------

ListBox ListBox::make(float row_height) {
  ListBox l;
  l.row_height = row_height;
  return l;
}

// Has to follow each change of `keys` or `row_height`, as the scroll range is derived from both.
void ListBox::refresh_content() {
  scroll.content = float(keys.size()) * row_height;
  scroll.clamp();
}

void ListBox::set_viewport(Rect r, Rect t, float rh) {
  rect = r;
  track = t;
  row_height = rh;
  scroll.viewport = r.height;
  refresh_content();
}

// The selection stays by position, not by key: with row 2 of three selected, a new list of two
// selects row 1. An empty list leaves it at 0.
void ListBox::set_items(std::vector<std::uint64_t> k) {
  keys = std::move(k);
  selected = std::min(selected, keys.empty() ? std::size_t{0} : keys.size() - 1);
  refresh_content();
}

// A half-open range that includes rows cut by either edge: offset 50, height 100 and rows of 20
// give 2 to 8, so rows 2 through 7.
std::pair<std::size_t, std::size_t> ListBox::visible_range() const {
  if (!(row_height > 0)) return {0, 0};
  const float first_f = std::floor(scroll.offset / row_height);
  const std::size_t first = first_f > 0 ? base::saturating_cast<std::size_t>(first_f) : 0;
  const float end_f = std::ceil((scroll.offset + rect.height) / row_height);
  std::size_t end = end_f > 0 ? std::min(base::saturating_cast<std::size_t>(end_f), keys.size()) : 0;
  // An offset past the last row yields an empty range, not an inverted one.
  return {first, std::max(end, first)};
}

// Scrolls by the least distance: a row above the view goes to its top edge, a row below to its
// bottom edge, and a fully visible row moves nothing. With rows of 20, a viewport of 100 and
// offset 50, row 10 ends at 220, so the offset becomes 120.
void ListBox::reveal(std::size_t row) {
  const float y = float(row) * row_height;
  if (scroll.offset > y) {
    scroll.offset = y;
  } else if (y + row_height > scroll.offset + scroll.viewport) {
    scroll.offset = y + row_height - scroll.viewport;
  }
  scroll.clamp();
}

// An unknown key selects row 0 and scrolls there, dropping the earlier selection.
void ListBox::select_key(std::uint64_t key) {
  const auto it = std::find(keys.begin(), keys.end(), key);
  selected = it == keys.end() ? 0 : std::size_t(it - keys.begin());
  reveal(selected);
}

void ListBox::move_selection(std::int64_t delta) {
  if (keys.empty()) return;
  assert(keys.size() < (std::size_t{1} << 31));
  const std::int64_t last = std::int64_t(keys.size()) - 1;
  // Stops at the first and last row without wrapping. The saturating sum lets a huge delta mean
  // "to the end" instead of overflowing.
  selected = std::size_t(std::clamp(base::saturating_add(std::int64_t(selected), delta), std::int64_t{0}, last));
  reveal(selected);
}

void ListBox::scroll_by(float dy) { scroll.scroll_by(dy); }

// True while the fade still has a way to go. At `fade_scale` 1 it takes 0.24 to appear and 0.6 to
// vanish; at 0 it jumps to the target in one tick.
bool ListBox::tick(float dt) {
  const float target = hover_on ? 1.0f : 0.0f;
  const float duration = (hover_on ? 0.24f : 0.6f) * fade_scale;
  const float step = duration > 0 ? dt / duration : 1.0f;
  if (hover_fade < target) {
    hover_fade = std::min(hover_fade + step, target);
  } else if (hover_fade > target) {
    hover_fade = std::max(hover_fade - step, target);
  }
  return hover_fade != target;
}

bool ListBox::scrollbar_press(float px, float py) { return scrollbar.press(scroll, track, px, py); }

void ListBox::drag_thumb(float py) { scrollbar.drag_to(scroll, track, py); }

std::optional<std::size_t> ListBox::row_at(float px, float py) const {
  // Points from the track's left edge rightwards belong to the scrollbar, even where a row's band
  // runs behind them.
  if (!rect.contains(px, py) || !(px < track.x)) return std::nullopt;
  const auto r = rows::index_at(scroll.offset, py, rect.y, row_height);
  if (!r || *r >= keys.size()) return std::nullopt;
  return r;
}

Rect ListBox::row_rect(std::size_t row) const {
  return {rect.x, rect.y + float(row) * row_height - scroll.offset, std::max(track.x - rect.x, 0.0f), row_height};
}

// A press on no row clears both the pressed and the hovered row.
bool ListBox::press_row(float px, float py) {
  pressed = hovered = row_at(px, py);
  return pressed.has_value();
}

bool ListBox::hover_row(float px, float py) {
  const auto r = row_at(px, py);
  if (r) {
    const bool changed = hovered != r;
    hovered = r;
    return changed;
  }
  const bool was = hovered.has_value();
  hovered.reset();
  return was;
}

// Counts as a click only when the pointer is still over the pressed row. The press is cleared
// either way, and after sliding off the pressed row's index is still returned, with false.
std::pair<bool, std::size_t> ListBox::release(float px, float py) {
  const auto p = std::exchange(pressed, std::nullopt);
  if (!p) return {false, 0};
  return {row_at(px, py) == p, *p};
}

// ---- DropdownList --------------------------------------------------------

bool accepts_filter_char(char32_t c) { return !(c < 0x20 || (c >= 0x7F && c <= 0x9F)); }

DropdownList DropdownList::make(Rect anchor, DropdownConfig config, std::size_t count, float row_height, float value,
                                const FieldStyle& style, Rect bounds, FontSystem& fonts) {
  // At least one row tall, even with no items or a smaller `max_height`. With rows of 24 and a
  // maximum of 200, 3 items give 72 and 20 items give 200.
  const float list_h = std::max(std::min(float(count) * row_height, config.max_height), row_height);
  const float filter_h = config.has_filter ? style.height + 6 : 0.0f;
  const float w = anchor.width;
  // Height from the top: 6 of padding, the filter with its own gap of 6 if there is one, the list,
  // and 6 of padding. The rectangles below repeat these sums and must change with them.
  const Rect p = popup::place(bounds, w, filter_h + 6 + list_h + 6, Placement::below(anchor), 8);
  DropdownList d{
      .list = ListBox::make(row_height),
      .filter_field = TextField::make("", "", accepts_filter_char, style, fonts),
      .style = style,
      .query = {},
      .popup_rect = p,
      .value = value,
      .has_filter = config.has_filter,
  };
  d.filter_field.rect = {p.x + 6, p.y + 6, w - 12, config.has_filter ? style.height : 0.0f};
  // The track takes the right 12 units of the list's own width, and `row_at` ends the rows where
  // it begins.
  d.list.set_viewport({p.x + 6, p.y + 6 + filter_h, w - 12, list_h},
                      {p.x + 6 + (w - 12) - 12, p.y + 6 + filter_h, 12, list_h}, row_height);
  return d;
}

// ---- SegmentStrip --------------------------------------------------------

SegmentStrip SegmentStrip::with_len(std::size_t n) {
  SegmentStrip s;
  s.widths.assign(n, 0.0f);
  s.enabled.assign(n, true);
  return s;
}

// Flags already set in `enabled` are kept, and only added segments start enabled. Indices past the
// new end are dropped, so none points at a segment that is gone.
void SegmentStrip::set_widths(std::span<const float> w) {
  widths.assign(w.begin(), w.end());
  if (enabled.size() < widths.size()) enabled.resize(widths.size(), true);
  const auto drop = [n = widths.size()](std::optional<std::size_t>& i) {
    if (i && *i >= n) i.reset();
  };
  drop(selected);
  drop(hovered);
  drop(pressed);
}

// An index out of range clears the selection, just as a false flag does.
bool SegmentStrip::set_selected(bool flag, std::size_t index) {
  selected = flag && index < widths.size() ? std::optional(index) : std::nullopt;
  return selected.has_value();
}

// An index past the end gives a zero-width rectangle at the strip's right end.
Rect SegmentStrip::segment_rect(std::size_t i) const {
  float x = rect.x;
  for (std::size_t k = 0; k < i && k < widths.size(); ++k) x += widths[k];
  return {x, rect.y, i < widths.size() ? widths[i] : 0.0f, rect.height};
}

float SegmentStrip::total_width() const {
  float t = 0;
  for (float w : widths) t += w;
  return t;
}

std::optional<std::size_t> SegmentStrip::segment_at(float px, float py) const {
  if (!interactive || widths.empty() || !(py >= rect.y && py <= rect.y + rect.height)) return std::nullopt;
  float x = rect.x;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    // Both edges count as inside, so a shared edge goes to the left segment: with widths 50 and
    // 50, x = 50 picks segment 0, or segment 1 if 0 is disabled. A disabled segment still takes up
    // its width.
    if (is_enabled(i) && px >= x && px <= x + widths[i]) return i;
    x += widths[i];
  }
  return std::nullopt;
}

bool SegmentStrip::hover(float px, float py) {
  const auto i = segment_at(px, py);
  const bool changed = hovered != i;
  hovered = i;
  return changed;
}

// Unlike `ListBox::press_row`, a miss leaves the hovered and pressed segments as they were.
bool SegmentStrip::press(float px, float py) {
  const auto i = segment_at(px, py);
  if (!i) return false;
  pressed = hovered = i;
  return true;
}

std::pair<bool, std::size_t> SegmentStrip::release(float px, float py) {
  const auto p = std::exchange(pressed, std::nullopt);
  if (!p) return {false, 0};
  return {interactive && segment_at(px, py) == p, *p};
}

bool SegmentStrip::is_over_enabled(float px, float py) const { return segment_at(px, py).has_value(); }

namespace checklist {

// An empty group counts as not checked, where a plain "all of" test would say true. With asserts
// compiled out, an index past the flags reads as unchecked.
bool all_checked(const std::vector<bool>& flags, std::span<const std::size_t> indices) {
  if (indices.empty()) return false;
  for (std::size_t i : indices) {
    assert(i < flags.size());
    if (i >= flags.size() || !flags[i]) return false;
  }
  return true;
}

}  // namespace checklist

}  // namespace ui_core
