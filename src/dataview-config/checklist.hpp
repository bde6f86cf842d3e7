#pragma once
// The value check list of the Data tab's list properties: a filter field, a
// "Select all" / "Select all matches" header with the "{} of {} selected"
// summary, and a scrolled list of options with a check box each.
//
// The options are folded for filtering once, when they are set; a
// keystroke only compares bytes. Checked flags of options the filter hides
// are never touched. The list's scroll thumb fades in while the pointer is
// over the list and can be dragged along its gutter. Frame thread; the owner
// lays it out (`place`) in its prepare and paints it with its labels.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dataview-config/kit.hpp"
#include "dataview-config/names.hpp"
#include "ui-core/editor.hpp"
#include "ui-core/label.hpp"
#include "ui-core/scroll.hpp"

namespace dataview_config {

enum class CheckPress : std::uint8_t { NotTaken, Taken, Changed, Field };

struct CheckList {
  std::vector<std::string> options;
  std::vector<bool> checked;
  ListFilter filter;
  ui_core::TextField field;
  bool field_focused = false;
  float scale = 1;          // font scale: text size / 13
  float row_height = 28;    // × scale
  Rect frame, field_rect, header, list_area;
  float scroll = 0;
  // Set when the list is first given options: the next `place` scrolls the
  // first checked option into view. A chosen value the listed values lack
  // is appended after them, so on a long list the summary counted a check
  // the user could not see.
  bool reveal_checked = false;
  std::optional<std::size_t> hovered;  // index into `filter.shown()`
  bool header_hovered = false;
  // The list's scroll bar: its drag state, and the thumb's fade (0..1)
  // towards 1 while the pointer is over the list.
  ui_core::Scrollbar bar;
  bool list_hovered = false;
  float fade = 0;

  // Labels built by `layout_labels`.
  std::vector<ui_core::Label> option_labels;
  std::optional<ui_core::Label> summary, filter_label;

  static CheckList make(FontSystem& fonts, float font_scale);
  // New options (the checked flags follow `chosen`); the filter stays. The
  // first options given also ask the next `place` to scroll the first
  // checked option into view.
  void set_options(std::vector<std::string> opts, const std::vector<std::string>& chosen);
  // Frame (x, t, w, h): the filter field on top, the header 6 below it,
  // the list under the header.
  void place(Rect frame_rect, FontSystem& fonts);
  void layout_labels(FontSystem& fonts);

  // A press on the list's gutter while the list overflows starts a thumb
  // drag (Taken); elsewhere as the field, header and rows say.
  CheckPress press(float x, float y, FontSystem& fonts);
  // Row, header and list hover; true when a mark changed, or the list's
  // presence changed while the fade is not yet at its new target.
  bool hover(float x, float y);
  void clear_hover() {
    hovered.reset();
    header_hovered = false;
    list_hovered = false;
  }
  // The gutter at the list's right edge: (list right − 12, list top, 12, list height).
  Rect track() const;
  bool dragging() const { return bar.dragging != 0; }
  // While a thumb drag runs: the offset follows the pointer; true.
  bool drag_to(float x, float y);
  void end_drag() { bar.dragging = 0; }
  // Steps the thumb's fade (0.24 s in, 0.6 s out); true while it moves.
  bool animate(float dt);
  // True when the wheel was used (the list can still move that way).
  bool wheel(float x, float y, float delta);
  bool can_scroll(float delta) const;
  void insert_text(std::string_view text, FontSystem& fonts);
  void backspace(FontSystem& fonts);

  std::vector<std::string> chosen() const;  // option order
  std::size_t checked_count() const;
  bool all_shown_checked() const;
  float max_scroll() const;

  void paint(Paint& painter, const Palette& p, float opacity, const ui_core::Label* select_all,
             const ui_core::Label* select_matches, const ui_core::Label* placeholder, const ui_core::Label* no_matches,
             const ui_core::Label* no_items) const;
};

}  // namespace dataview_config
