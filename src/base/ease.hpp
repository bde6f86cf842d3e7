#pragma once
// Easing curves over a progress t in [0, 1] (inputs outside are clamped).
// Animations everywhere in the UI shape their progress with these, so that
// a tween started in one place looks the same in another.
#include <algorithm>
#include <cstdint>

namespace base {

constexpr float clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : (t == t ? t : 0.0f)); }

// 3t^2 - 2t^3
constexpr float smoothstep(float t) {
  t = clamp01(t);
  return t * t * (3.0f - 2.0f * t);
}

// 6t^5 - 15t^4 + 10t^3
constexpr float smootherstep(float t) {
  t = clamp01(t);
  return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

// Curve codes of the animation records: 0 smoothstep, 1 smootherstep, any
// other value linear.
constexpr float ease_curve(std::uint8_t curve, float t) {
  switch (curve) {
    case 0: return smoothstep(t);
    case 1: return smootherstep(t);
    default: return clamp01(t);
  }
}

}  // namespace base
