#pragma once
// The grid's filter strip: a band of text chips under the header, one per
// visible column, in which the user types filters.
//
// The chip under the tree column edits the global filter text, every other
// chip its own column's text. Typing anywhere in the pane opens the strip,
// Escape closes it; every change of a chip's text queues one `Changed` event
// with the whole new `FilterSet`, which the pane pops, stores and compiles.
// Once per frame, before painting, the pane calls `FilterStrip::sync` with a
// `StripGrid` it fills from its grid: the sync lines the chips up under the
// columns, keeps typed texts and the focus with their columns, and hands the
// band height back to the grid.
//
// The owner's part each frame: move `open` toward 1 while `editing` (else
// toward 0) by frame time / `open_time`, clamped to [0, 1]; run the sync; paint
// the strip over the grid's body width (without the scrollbar gutter), from
// directly below the header rows, `header_band` high. On pointer release it
// ends a press: `press` cleared, `pending_pointer` set to kind None.
//
// A `FilterStrip` is a plain value owned by its pane and used only on the
// frame thread, with the shared font system passed in; it never keeps the
// font system, reads a clock (callers pass `now`) or blocks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "table/filter.hpp"
#include "table/style.hpp"
#include "text-engine/font_system.hpp"
#include "ui-core/editor.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/rect.hpp"

namespace ui_paint {
class Paint;
}

namespace table {

using text_engine::FontSystem;

// The chips' text style: the toolkit's field style plus the caption's own
// metrics. The eight metrics are compared as a block by `set_style`.
struct InputStyle {
  text_engine::Family family = text_engine::Family::sans_serif();
  float font_size = 13;
  float line_height = 18;
  float height = 28;  // a chip's height
  float inset = 6;    // horizontal text inset inside a chip
  std::array<float, 2> input_metrics{};  // read only by the text field
  float placeholder_size = 13;
  float placeholder_line_height = 18;

  // The style every chip's text field takes.
  ui_core::FieldStyle field_style() const;
  bool same_metrics(const InputStyle& other) const;
};

struct FilterChip {
  ui_core::TextField input;
  std::string column_key;  // path key of the chip's column
  bool is_global = false;  // the tree column's chip, editing the global text
};

struct StripEvent {
  enum class Kind : std::uint8_t { Changed, Closed };
  Kind kind = Kind::Changed;
  FilterSet filters;  // Changed only
};

struct StripKey {
  enum class Kind : std::uint8_t { Backspace, Delete, Left, Right, Home, End, Tab, Escape, SelectAll };
  Kind kind = Kind::Escape;
  bool backwards = false;  // Tab only

  static constexpr StripKey tab(bool back) { return {Kind::Tab, back}; }
};

// A pointer action the sync applies to a chip once the chip's geometry is
// current for the frame.
struct PendingPointer {
  enum class Kind : std::uint8_t { Click = 0, Drag = 1, None = 2 };
  std::size_t chip = 0;
  double x = 0;
  Kind kind = Kind::None;
};

// What the sync reads from the grid, filled by the grid's owner each frame
// (the columns are what the grid's strip-column query returns), and the one
// value it hands back: `header_band`, the height the grid adds to its header
// area so that its rows start below the strip.
struct StripGrid {
  struct Column {
    std::string name;  // the column's path key
    float x = 0;
    float width = 0;
  };
  std::vector<Column> columns;  // visible columns, in display order
  std::uint64_t frozen_count = 0;
  float frozen_edge = 0;  // x where the scrolling columns begin (read only when frozen_count > 0)
  float x = 0;
  float width = 0;
  bool right_gutter = false;  // the grid keeps a scrollbar gutter on the right
  float gutter_width = 0;
  bool first_leaf_is_tree = false;  // the first visible header leaf is the tree column
  std::string grouping_title;      // the row tree's group titles joined by " / "
  float band_top = 0;              // y directly below the header rows

  float header_band = 0;  // out: set by `FilterStrip::sync`
};

struct FilterStrip {
  std::optional<std::size_t> focus;
  std::optional<std::size_t> hover;
  ui_core::Label caption;  // placeholder of the empty global chip
  std::optional<std::uint64_t> last_key_at;  // ms
  std::optional<std::size_t> press;
  InputStyle style;
  std::vector<FilterChip> chips;
  std::string caption_source;
  std::deque<StripEvent> events;
  std::optional<float> clip_right;
  PendingPointer pending_pointer;
  float open = 0;
  float open_time = 0.28f;
  std::uint64_t frozen_count = 0;
  float frozen_edge = -std::numeric_limits<float>::infinity();
  bool editing = false;
  bool engaged = false;

  static FilterStrip make(const InputStyle& style, FontSystem& fonts);  // an empty strip in `style`

  void set_style(const InputStyle& new_style, FontSystem& fonts);
  // After a change of the font set.
  void relayout(FontSystem& fonts);

  // Whether the key was used.
  bool handle_key(StripKey key, std::uint64_t now_ms, FontSystem& fonts);
  void type_char(char32_t c, std::uint64_t now_ms, FontSystem& fonts);
  // Whether the press was taken.
  bool pointer_down(double x, double y);
  // Whether the strip changed (repaint).
  bool pointer_move(double x, double y, std::uint64_t now_ms);
  // Whether the strip was editing.
  bool clear(FontSystem& fonts);

  FilterSet filters() const;
  void collect();
  std::optional<StripEvent> pop_event();

  void paint(ui_paint::Paint& painter, const TableStyle& colours, ui_paint::Rect rect) const;

  // Once per frame, before `paint`.
  void sync(StripGrid& grid, FontSystem& fonts);

  // The chip hit at pointer x (2 px of slack each side), honouring the
  // right clip and the frozen edge.
  std::optional<std::size_t> chip_under(double x) const;
  // Whether y lies in the band around the chips.
  bool in_band(double y) const;

 private:
  bool key_recent(std::uint64_t now_ms) const;
};

}  // namespace table
