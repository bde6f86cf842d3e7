#pragma once
// The view toggle: a pane split into an editor and a rendered preview, with
// three mode buttons at the top right (edit, split, preview).
//
// The toggle owns the layout and the mode; its owner paints the bar, the
// buttons (the selected one `active`), the editor and the preview in the
// rectangles it asks for, and forwards presses and drags. Plain value on
// the frame thread. After every operation button i is `active` exactly
// when the mode is i.
#include <cstdint>
#include <optional>
#include <utility>

#include "ui-core/splitter.hpp"
#include "ui-paint/button.hpp"

namespace ui_core {

struct ViewPanes {
  std::optional<Rect> editor;
  std::optional<Rect> preview;
  std::optional<Rect> divider;  // the divider's grab zone
  Rect bar;
};

struct ViewToggle {
  static constexpr std::uint8_t kEdit = 0, kSplit = 1, kPreview = 2;
  // Answers of `on_press` beside the modes.
  static constexpr std::uint8_t kDivider = 3, kNothing = 4;

  Splitter splitter;
  ui_paint::IconButton edit_button, split_button, preview_button;
  Rect bounds;
  float bar_height = 30;
  float button_size = 22;
  float button_gap = 8;
  bool fixed = false;
  bool bar_hidden = false;
  std::uint8_t mode = kSplit;

  static ViewToggle make();
  // (fixed, no bar)
  std::pair<bool, bool> set_rect(Rect bounds);
  std::pair<bool, bool> set_metrics(float bar_height, float button_size, float gap);
  void set_bar_hidden(bool hidden);
  void set_mode(std::uint8_t mode);
  bool select_mode(std::uint8_t mode);
  std::uint8_t on_press(float x, float y);
  void on_drag(float x, float y);
  bool tick(float dt);
  ViewPanes panes() const;

 private:
  void layout();
  ui_paint::IconButton* button(std::uint8_t mode);
};

}  // namespace ui_core
