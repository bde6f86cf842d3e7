#include "ui-paint/shapes.hpp"

#include <algorithm>
#include <cmath>

namespace ui_paint {
namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr int kFanSteps = 12;

void push_points(render_core::Mesh& mesh, const Points& pts, render_core::Point offset, const Linear& colour) {
  mesh.push_translated(pts, pts.size(), offset, colour);
}

}  // namespace

void rounded_rect(render_core::Mesh& mesh, Rect rect, float radius, const Linear& colour) {
  const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  float r = std::min(radius, w / 2);
  r = std::min(r, h / 2);
  r = std::max(r, 0.0f);
  if (!(r > 0)) {
    mesh.fill_rect({x, y, w, h}, colour);
    return;
  }
  mesh.fill_rect({x, y + r, w, std::max(h - 2 * r, 0.0f)}, colour);
  mesh.fill_rect({x + r, y, std::max(w - 2 * r, 0.0f), r}, colour);
  mesh.fill_rect({x + r, y + h - r, std::max(w - 2 * r, 0.0f), r}, colour);
  push_points(mesh, quarter_fan(r, -1, -1), {x + r, y + r}, colour);
  push_points(mesh, quarter_fan(r, +1, -1), {x + w - r, y + r}, colour);
  push_points(mesh, quarter_fan(r, +1, +1), {x + w - r, y + h - r}, colour);
  push_points(mesh, quarter_fan(r, -1, +1), {x + r, y + h - r}, colour);
}

Points quarter_fan(float r, float sx, float sy) {
  Points out;
  out.reserve(kFanSteps * 3);
  for (int j = 0; j < kFanSteps; ++j) {
    const float a0 = float(j) * kHalfPi / kFanSteps;
    const float a1 = float(j + 1) * kHalfPi / kFanSteps;
    out.push_back({0, 0});
    out.push_back({r * sx * std::cos(a0), r * sy * std::sin(a0)});
    out.push_back({r * sx * std::cos(a1), r * sy * std::sin(a1)});
  }
  return out;
}

Points corner_profile(float size, float r) {
  const float rr = std::min(std::max(r, 0.0f), size);
  Points out;
  out.reserve(kFanSteps + 1);
  for (int k = 0; k <= kFanSteps; ++k) {
    const float a = float(k) * kHalfPi / kFanSteps;
    out.push_back({rr * (1 - std::cos(a)), rr * (1 - std::sin(a))});
  }
  return out;
}

namespace {

template <class Level>
Points fill_below_with(const Points& pts, Level level_at) {
  Points out;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const auto p = pts[i], q = pts[i + 1];
    if (!(q.x > p.x)) continue;
    const float lp = level_at(p.x), lq = level_at(q.x);
    if (lq > q.y) out.insert(out.end(), {p, q, {q.x, lq}});
    if (lp > p.y) out.insert(out.end(), {p, {q.x, lq}, {p.x, lp}});
  }
  return out;
}

}  // namespace

Points fill_below(const Points& points, float level) {
  return fill_below_with(points, [level](float) { return level; });
}

Points fill_below_clipped(const Points& points, float level, float a, float b) {
  return fill_below_with(points, [=](float x) {
    if (x < a) return std::min(level, std::sqrt(std::max(a * a - (x - a) * (x - a), 0.0f)) + b + level - a);
    return level;
  });
}

Points mirrored(const Points& points) {
  Points out(points.rbegin(), points.rend());
  for (auto& p : out) p.x = -p.x;
  return out;
}

std::vector<float> caption_opacities(std::size_t from, std::size_t to,
                                     std::optional<std::pair<std::size_t, float>> appear) {
  std::vector<float> out;
  if (to <= from) return out;
  out.assign(to - from, 1.0f);
  if (appear && appear->first >= from && appear->first < to) {
    const float t = std::clamp(appear->second, 0.0f, 1.0f);
    out[appear->first - from] = (3 - 2 * t) * t * t;
  }
  return out;
}

}  // namespace ui_paint
