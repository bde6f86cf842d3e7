#include "ui-core/frame_drag.hpp"

#include <cmath>

namespace ui_core::dragbox {

namespace {

// The larger and smaller of a pointer-derived value and a bound; a NaN bound
// yields the pointer-derived value.
float at_least(float from_pointer, float bound) {
  return std::isnan(bound) || from_pointer >= bound ? from_pointer : bound;
}
float at_most(float from_pointer, float bound) {
  return std::isnan(bound) || from_pointer <= bound ? from_pointer : bound;
}

struct Axis {
  float pos;
  float size;
};

// One axis of a resize: `edge` -1 start side, 1 end side, 0 not grabbed.
Axis resize_axis(std::int8_t edge, float start_pos, float start_size, float minimum, float limit, float pointer) {
  if (edge > 0) return {start_pos, at_least(pointer - start_pos, minimum)};
  if (edge < 0) {
    const float far = start_pos + start_size;
    // The limit wins over the minimum: never past the area's edge.
    const float size = at_most(at_least(far - pointer, minimum), far - limit);
    return {far - size, size};
  }
  return {start_pos, start_size};
}

}  // namespace

bool drag_to(FloatingFrame& frame, float left, float top, float px, float py) {
  const auto& d = frame.drag_data;
  switch (frame.drag) {
    case FrameDrag::None:
      return false;
    case FrameDrag::Move:
      frame.position = std::pair{px - d[0], py - d[1]};
      return true;
    case FrameDrag::Close:
      // Edges included: a pointer on the square's border still presses it.
      frame.close_hot = px >= d[0] && px <= d[0] + d[2] && py >= d[1] && py <= d[1] + d[3];
      return true;
    case FrameDrag::Resize: {
      const Axis h = resize_axis(frame.drag_edge[0], d[0], d[2], frame.min_size.first, left, px);
      const Axis v = resize_axis(frame.drag_edge[1], d[1], d[3], frame.min_size.second, top, py);
      frame.custom_size = std::pair{h.size, v.size};
      if (frame.position) frame.position = std::pair{h.pos, v.pos};
      return true;
    }
  }
  return false;
}

}  // namespace ui_core::dragbox
