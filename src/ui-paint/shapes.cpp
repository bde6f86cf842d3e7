/*
 * Builds triangle and opacity lists as fresh vectors from the arguments alone, so calls share no
 * state and need no order.
 */
#include "ui-paint/shapes.hpp"

#include <algorithm>
#include <cmath>

namespace ui_paint {
namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr int kFanSteps = 12;

}  // namespace

Points corner_profile(float size, float r) {
  const float rr = std::min(std::max(r, 0.0f), size);
  Points out;
  out.reserve(kFanSteps + 1);
  for (int k = 0; k <= kFanSteps; ++k) {
    // For positive rr, runs from (0, rr) at k = 0 to about (rr, 0) at k = 12, so x increases as
    // fill_below needs.
    const float a = float(k) * kHalfPi / kFanSteps;
    out.push_back({rr * (1 - std::cos(a)), rr * (1 - std::sin(a))});
  }
  return out;
}

Points fill_below(const Points& pts, float level) {
  Points out;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const auto p = pts[i], q = pts[i + 1];
    // Negated so that a NaN x is skipped along with vertical and backward segments.
    if (!(q.x > p.x)) continue;
    if (level > q.y) out.insert(out.end(), {p, q, {q.x, level}});
    if (level > p.y) out.insert(out.end(), {p, {q.x, level}, {p.x, level}});
  }
  return out;
}

Points mirrored(const Points& points) {
  // Reversing the order keeps the winding that negating x would flip.
  Points out(points.rbegin(), points.rend());
  for (auto& p : out) p.x = -p.x;
  return out;
}

std::vector<float> caption_opacities(std::size_t from, std::size_t to,
                                     std::optional<std::pair<std::size_t, float>> appear) {
  std::vector<float> out;
  // Must precede the unsigned subtraction, which would wrap.
  if (to <= from) return out;
  out.assign(to - from, 1.0f);
  if (appear && appear->first >= from && appear->first < to) {
    const float t = std::clamp(appear->second, 0.0f, 1.0f);
    out[appear->first - from] = (3 - 2 * t) * t * t;
  }
  return out;
}

}  // namespace ui_paint
