#pragma once
// Scroll positions, scroll-bar dragging and the view-zoom helpers.
//
// Every scrolling view keeps its position in a `Scroll` and, where it shows
// a bar, the bar's drag state in a `Scrollbar`; the view supplies the track
// rectangle each time. Plain values owned by the view, frame thread. Every
// operation keeps `offset` within [0, max(content − viewport, 0)].
#include <cstdint>

#include "ui-paint/rect.hpp"

namespace ui_core {

using ui_paint::Rect;

struct Scroll {
  float offset = 0;
  float viewport = 0;
  float content = 0;

  float max_offset() const { return content - viewport > 0 ? content - viewport : 0.0f; }
  void clamp();
  float scroll_by(float delta);
  // Brings [start, end] into view: aligned with its start when above the
  // view, with its end when below.
  void reveal(float start, float end);
};

// The thumb of a bar on a track: never shorter than 18 px.
struct Thumb {
  float start = 0;
  float length = 0;
  float free = 0;   // track length − thumb length
  Rect rect;
};
inline constexpr float kMinThumb = 18;

struct Scrollbar {
  std::uint32_t dragging = 0;
  float grab = 0;         // pointer distance from the thumb's start when the drag began
  std::uint8_t axis = 1;  // 0 horizontal, 1 vertical

  Thumb thumb(const Scroll& scroll, Rect track) const;
  // True when the press lands on the track (and starts a drag); a press
  // beside the thumb first centres the thumb under the pointer.
  bool press(Scroll& scroll, Rect track, float px, float py);
  void drag_to(Scroll& scroll, Rect track, float pointer);
};

namespace zoom {
inline constexpr float kMin = 0.5f, kMax = 3.0f;
struct Change {
  bool changed = false;
  float old_value = 0;
  float new_value = 0;
};
Change set_clamped(float& zoom, float value);
// zoom × 1.1^steps, clamped.
Change step(float& zoom, float steps);
}  // namespace zoom

}  // namespace ui_core
