#pragma once
// A rectangle split into two panes by a draggable divider.
//
// The divider position is a fraction of the available length, so panes keep
// their proportions when the rectangle changes; each pane has a minimum;
// one side can collapse with an eased blend; the divider can be pinned or
// locked. All positions are snapped to device pixels. The owner sets the
// rectangle, forwards pointer events, advances `blend` and paints. Plain
// value, frame thread.
#include <cstdint>
#include <optional>

#include "ui-paint/rect.hpp"

namespace ui_core {

using ui_paint::Rect;

namespace split {
// Collapse targets: the first pane takes everything, or disappears.
inline float first_takes_all(float extent, float thickness) { return extent - thickness; }
inline float first_disappears(float, float) { return 0.0f; }
}  // namespace split

struct Splitter {
  std::uint32_t dragging = 0;
  float grab = 0;
  std::optional<float> fixed_target;
  std::optional<float> pinned;
  float (*target_fn)(float extent, float thickness) = split::first_takes_all;
  float thickness = 1;
  float hit_thickness = 9;
  float min_first = 0;
  float min_second = 0;
  float collapse_duration = 0.28f;
  bool locked = false;
  Rect rect;
  float blend = 0;           // 0 the dragged position, 1 the collapse target
  float blend_duration = 0;  // seconds for a whole blend change
  float scale = 1;
  float fraction = 0.5f;
  std::uint8_t axis = 0;     // 0 side by side (divider moves along x), 1 stacked
  bool collapsed = false;

  float extent() const { return axis == 0 ? rect.width : rect.height; }
  float available() const;
  float clamp_position(float p) const;
  float position() const;
  Rect first_rect() const;
  Rect second_rect() const;
  Rect divider_rect() const;
  bool hit(float px, float py) const;
  bool press(float px, float py);
  void drag_to(float px, float py);
  void set_collapsed(bool flag);
  void set_fraction(float x);
  // Moves `blend` toward the collapse state by dt / blend_duration; true
  // while it still moves.
  bool tick(float dt);
};

}  // namespace ui_core
