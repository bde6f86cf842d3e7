#pragma once
// Lists and segment strips: three small interaction models panes share.
//
// - `ListBox`: keyed rows of equal height with a selection, hover,
//   press-and-release clicks, a vertical scroll bar and keyboard moves.
//   `DropdownList` wraps one in a popup under an anchor, maybe with a filter
//   field on top.
// - `SegmentStrip`: a horizontal strip of segments of individual widths with
//   a selected segment, hover, clicks and per-segment enabled flags (painted
//   by `segmented::`).
// - `checklist::all_checked`.
// Plain values owned by their user on the frame thread; the user supplies
// rectangles and pointer positions and paints from the state.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "ui-core/editor.hpp"
#include "ui-core/scroll.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/paint.hpp"

namespace ui_core {

namespace rows {
// ⌊(offset + (y − top)) / row_height⌋ through the checked conversion; none
// for a negative or NaN result or a row height that is not positive.
std::optional<std::size_t> index_at(float offset, float y, float top, float row_height);
}  // namespace rows

struct ListBox {
  std::optional<std::size_t> hovered;
  std::optional<std::size_t> pressed;
  std::vector<std::uint64_t> keys;
  Rect rect;
  Rect track;
  std::size_t selected = 0;
  Scrollbar scrollbar;
  float hover_fade = 0;
  float fade_scale = 1;
  bool hover_on = false;
  float row_height = 0;
  Scroll scroll;

  static ListBox make(float row_height);

  std::size_t rows() const { return keys.size(); }
  void set_viewport(Rect rect, Rect track, float row_height);
  void set_items(std::vector<std::uint64_t> keys);
  std::pair<std::size_t, std::size_t> visible_range() const;
  void select_key(std::uint64_t key);
  void move_selection(std::int64_t delta);
  void scroll_by(float dy);
  bool tick(float dt);
  bool scrollbar_press(float px, float py);
  void drag_thumb(float py);
  bool press_row(float px, float py);
  bool hover_row(float px, float py);
  std::pair<bool, std::size_t> release(float px, float py);
  // The row a point hits: inside `rect`, left of the track, below the count.
  std::optional<std::size_t> row_at(float px, float py) const;
  Rect row_rect(std::size_t row) const;
  void reveal(std::size_t row);

 private:
  void refresh_content();
};

struct DropdownConfig {
  float max_height = 300;
  bool has_filter = false;
};

// Control characters (below U+0020, U+007F to U+009F) are refused by the
// filter entry.
bool accepts_filter_char(char32_t c);

struct DropdownList {
  ListBox list;
  TextField filter_field;
  FieldStyle style;
  std::string query;
  Rect popup_rect;
  float value = 0;
  bool has_filter = false;

  static DropdownList make(Rect anchor, DropdownConfig config, std::size_t count, float row_height, float value,
                           const FieldStyle& style, Rect bounds, FontSystem& fonts);
};

// The cells the segmented-control painter draws from.
struct SegmentStyle {
  bool fill_on = false;
  ui_paint::Linear fill{};
  Rect rect;
  ui_paint::Radii radii{};
  std::uint32_t text = 0;  // ARGB
  float alpha = 1;
};

struct SegmentedStyle {
  std::vector<SegmentStyle> segments;
  std::vector<float> separators;  // x of each 1-px divider between segments
  ui_paint::Linear track_fill{};
  ui_paint::Linear track_border{};
  ui_paint::Linear divider{};
  float opacity = 1;
  Rect inner;          // the track inside its border
  float radius = 0;    // the track's corner radius
};

struct SegmentStrip {
  std::optional<std::size_t> selected;
  std::optional<std::size_t> hovered;
  std::optional<std::size_t> pressed;
  std::vector<float> widths;
  std::vector<bool> enabled;
  Rect rect;
  bool interactive = true;

  static SegmentStrip with_len(std::size_t n);
  void set_widths(std::span<const float> widths);
  bool set_selected(bool flag, std::size_t index);
  Rect segment_rect(std::size_t i) const;
  float total_width() const;
  bool hover(float px, float py);
  bool press(float px, float py);
  std::pair<bool, std::size_t> release(float px, float py);
  bool is_over_enabled(float px, float py) const;
  bool is_enabled(std::size_t i) const { return i < enabled.size() && enabled[i]; }
  // The painter's record for the inner track `inner` (the strip's rect
  // inside its snapped 1-px border of width `border`): track colours of the
  // quiet button kind, cells and dividers, alpha × 0.4 when not interactive.
  SegmentedStyle visuals(const ui_paint::Palette& palette, Rect inner, float border, float alpha) const;

 private:
  std::optional<std::size_t> segment_at(float px, float py) const;
};

namespace checklist {
// False for no indices; else whether every listed flag is set.
bool all_checked(const std::vector<bool>& flags, std::span<const std::size_t> indices);
}  // namespace checklist

}  // namespace ui_core
