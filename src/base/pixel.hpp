#pragma once
// Device-pixel snapping shared by the painters, the layout helpers and the
// render side's image drawing.
//
// A position v meant for the screen is stored as round(v × scale) / scale
// with halves away from zero; running positions are snapped, never lengths,
// so neighbours touch. A scale of 0 or less disables snapping.
#include <cmath>
#include <cstdint>
#include <limits>

namespace base {

// v snapped to the device-pixel grid of `scale` (unchanged when scale ≤ 0).
inline float snap_px(float v, float scale) {
  if (!(scale > 0.0f)) return v;
  return std::round(v * scale) / scale;
}

// a × b rounded (halves away from zero) as a pixel count: negative or NaN
// gives 0 before the floor of 1, the top saturates at the largest u32.
inline std::uint32_t scaled_px(float a, float b) {
  const float v = std::round(a * b);
  std::uint32_t n = 0;
  if (v >= 4294967296.0f) {
    n = std::numeric_limits<std::uint32_t>::max();
  } else if (v > 0.0f) {  // false for NaN
    n = static_cast<std::uint32_t>(v);
  }
  return n < 1 ? 1 : n;
}

}  // namespace base
