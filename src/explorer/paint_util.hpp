#pragma once
// Small helpers the explorer's painters and hit tests share: the inclusive
// point-in-rectangle test (pointer coordinates arrive as f64 and compare as
// f32), a rectangle clipped to another, and an ARGB word as a paint colour.
#include <algorithm>
#include <cstdint>

#include "ui-paint/colour.hpp"
#include "ui-paint/rect.hpp"

namespace explorer {

inline bool inside(const ui_paint::Rect& r, double x, double y) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  return fx >= r.x && fx <= r.x + r.width && fy >= r.y && fy <= r.y + r.height;
}

// What of `r` lies in `c`; a side that vanishes is 0, never negative.
inline ui_paint::Rect clip_to(ui_paint::Rect r, ui_paint::Rect c) {
  const float x0 = std::max(r.x, c.x), y0 = std::max(r.y, c.y);
  const float x1 = std::min(r.x + r.width, c.x + c.width), y1 = std::min(r.y + r.height, c.y + c.height);
  return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

inline ui_paint::Rgba from_argb(std::uint32_t argb) {
  return ui_paint::Rgba{static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                        static_cast<std::uint8_t>(argb), ui_paint::argb_alpha(argb)};
}

}  // namespace explorer
