#include "ui-paint/shapes.hpp"

#include <algorithm>
#include <cmath>

#include "ui-icons/icon_set.hpp"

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

void TabSilhouette::ensure(float height, float cap_radius, float inner_radius) {
  if (valid_ && height == height_ && cap_radius == cap_ && inner_radius == inner_) return;
  valid_ = true;
  height_ = height;
  cap_ = cap_radius;
  inner_ = inner_radius;
  const float e = std::min(cap_radius, height);
  const Points profile = corner_profile(e, cap_radius);
  // The foot's outer corner takes the inner radius, so neighbouring tabs
  // meet the panel with a soft corner instead of a spike.
  left_ = inner_radius > 0 ? fill_below_clipped(profile, height, inner_radius, 0) : fill_below(profile, height);
  right_ = mirrored(left_);
  ++builds_;
}

void TabSilhouette::fill(render_core::Mesh& mesh, Rect rect, float cap_radius, float inner_radius,
                         const Linear& colour, float clip) {
  ensure(rect.height, cap_radius, inner_radius);
  const float e = std::min(cap_radius, rect.height);
  if (rect.width < 2 * e) {
    mesh.fill_rect({rect.x, rect.y, rect.width, rect.height}, colour);
    return;
  }
  if (clip < e) {
    const Points cap = fill_below_clipped(corner_profile(e, cap_radius), rect.height, e, std::max(clip, 0.0f));
    push_points(mesh, cap, {rect.x, rect.y}, colour);
  } else {
    push_points(mesh, left_, {rect.x, rect.y}, colour);
  }
  mesh.fill_rect({rect.x + e, rect.y, rect.width - 2 * e, rect.height}, colour);
  // The right cap is drawn from its mirror at x = 0, so it sits at the right
  // edge: its points run from −e to 0.
  push_points(mesh, right_, {rect.x + rect.width, rect.y}, colour);
}

void TabSilhouette::fill_outlined(render_core::Mesh& mesh, Rect rect, float cap_radius, float inner_radius,
                                  const Linear& fill_colour, const Linear& outline, float width, float clip) {
  fill(mesh, rect, cap_radius, inner_radius, outline, clip);
  const float w = std::max(width, 0.0f);
  const Rect inner{rect.x + w, rect.y + w, std::max(rect.width - 2 * w, 0.0f), std::max(rect.height - w, 0.0f)};
  if (!outline_fill_) outline_fill_ = std::make_unique<TabSilhouette>();
  outline_fill_->fill(mesh, inner, std::max(cap_radius - w, 0.0f), std::max(inner_radius - w, 0.0f), fill_colour,
                   clip - w);
}

void paint_close_button(render_core::Mesh& mesh, Rect rect, const CloseButtonStyle& style,
                        const ui_icons::IconSet& icons, float px, float py, float opacity) {
  const bool hovered = rect.contains(px, py);
  const CloseVariant& v = hovered ? style.hovered : style.normal;
  const float bg_alpha = v.background.a * opacity;
  if (bg_alpha > 0) {
    Linear bg = v.background.linear();
    bg[3] = bg_alpha;
    rounded_rect(mesh, rect, style.radius, bg);
  }
  Linear ic = v.icon.linear();
  ic[3] = v.icon.a * opacity;
  if (!(ic[3] > 0)) return;
  const float side = std::min({style.icon_size, rect.width, rect.height});
  const render_core::Rect square{rect.x + (rect.width - side) / 2, rect.y + (rect.height - side) / 2, side, side};
  icons.draw(mesh, "x", square, square, ic);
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
