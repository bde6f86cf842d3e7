#include "dashboard-scene/camera.hpp"

#include <algorithm>
#include <cmath>

#include "base/ease.hpp"

namespace dashboard_scene {
namespace {

std::array<float, 4> transform(const Mat4& m, float x, float y, float z, float w) {
  std::array<float, 4> o{};
  for (int r = 0; r < 4; ++r) o[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w;
  return o;
}

// Rotation part (3x3 of a column-major 4x4) to a unit quaternion, the
// trace-based conversion that picks the largest diagonal term otherwise.
std::array<float, 4> quat_of(const Mat4& m) {
  auto e = [&](int r, int c) { return m[c * 4 + r]; };
  float tr = e(0, 0) + e(1, 1) + e(2, 2);
  std::array<float, 4> q;
  if (tr > 0) {
    float s = std::sqrt(tr + 1.0f) * 2;
    q = {(e(2, 1) - e(1, 2)) / s, (e(0, 2) - e(2, 0)) / s, (e(1, 0) - e(0, 1)) / s, 0.25f * s};
  } else if (e(0, 0) > e(1, 1) && e(0, 0) > e(2, 2)) {
    float s = std::sqrt(1.0f + e(0, 0) - e(1, 1) - e(2, 2)) * 2;
    q = {0.25f * s, (e(0, 1) + e(1, 0)) / s, (e(0, 2) + e(2, 0)) / s, (e(2, 1) - e(1, 2)) / s};
  } else if (e(1, 1) > e(2, 2)) {
    float s = std::sqrt(1.0f + e(1, 1) - e(0, 0) - e(2, 2)) * 2;
    q = {(e(0, 1) + e(1, 0)) / s, 0.25f * s, (e(1, 2) + e(2, 1)) / s, (e(0, 2) - e(2, 0)) / s};
  } else {
    float s = std::sqrt(1.0f + e(2, 2) - e(0, 0) - e(1, 1)) * 2;
    q = {(e(0, 2) + e(2, 0)) / s, (e(1, 2) + e(2, 1)) / s, 0.25f * s, (e(1, 0) - e(0, 1)) / s};
  }
  float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (len > 0)
    for (auto& x : q) x /= len;
  return q;
}

Vec3 cross3(Vec3 a, Vec3 b) {
  return Vec3{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 rotate(const std::array<float, 4>& q, Vec3 v) {
  // v + 2w(u x v) + 2 u x (u x v)
  Vec3 u{q[0], q[1], q[2]};
  float w = q[3];
  Vec3 t = cross3(u, v);
  for (auto& x : t) x *= 2;
  Vec3 c = cross3(u, t);
  return {v[0] + w * t[0] + c[0], v[1] + w * t[1] + c[1], v[2] + w * t[2] + c[2]};
}

float dot3(Vec3 a, Vec3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 sub3(Vec3 a, Vec3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 add_scaled(Vec3 a, Vec3 b, float s) { return {a[0] + b[0] * s, a[1] + b[1] * s, a[2] + b[2] * s}; }
float len3(Vec3 a) { return std::sqrt(dot3(a, a)); }

}  // namespace

namespace preview_labels {

CameraFrame card_matrix(const Orbit& orbit, Rect4 viewport, InverseFn inverse) {
  const float cy = std::cos(orbit.yaw), sy = std::sin(orbit.yaw);
  const float cp = std::cos(orbit.pitch), sp = std::sin(orbit.pitch);
  // T(0, 0, -distance) * Rx(pitch) * Ry(yaw), written out: the rotation
  // columns are Rx applied to Ry's columns (cos yaw, 0, -sin yaw), (0, 1, 0),
  // (sin yaw, 0, cos yaw); the translation column is T's.
  CameraFrame out;
  out.view = {cy, sp * sy, -cp * sy, 0, 0, cp, sp, 0, sy, -sp * cy, cp * cy, 0, 0, 0, -orbit.distance, 1};
  const Mat4 inv = inverse(out.view);
  out.eye = {inv[12], inv[13], inv[14]};
  out.orientation = quat_of(inv);
  out.right = rotate(out.orientation, {1, 0, 0});
  out.up = rotate(out.orientation, {0, 1, 0});
  const float f = 3.7320507f;
  const float a = viewport.w / std::max(viewport.h, 1.0f);
  out.projection = {f / a, 0, 0, 0, 0, f, 0, 0, 0, 0, -1.001001f, -1, 0, 0, -0.1001001f, 0};
  return out;
}

}  // namespace preview_labels

std::optional<std::array<float, 2>> project_quad(const Mat4& m, float ex, float ey, float width, float height) {
  float x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
  for (float sx : {-1.0f, 1.0f})
    for (float sy : {-1.0f, 1.0f}) {
      auto c = transform(m, sx * ex, sy * ey, 0, 1);
      if (!(c[3] > 0.0001f)) return std::nullopt;
      float px = (1 + c[0] / c[3]) * 0.5f * width;
      float py = (1 - c[1] / c[3]) * 0.5f * height;
      x0 = std::min(x0, px);
      x1 = std::max(x1, px);
      y0 = std::min(y0, py);
      y1 = std::max(y1, py);
    }
  return std::array<float, 2>{x1 - x0, y1 - y0};
}

std::optional<LabelPlacement> label_placement(const LabelCamera& camera, const CardPose& pose, Rect4 stage,
                                              const LabelMetrics& metrics, float scale, float text_width) {
  const auto& cam = camera.frame;
  // 1. The stage width on whole device pixels, the band under the card.
  const float sc = scale > 0 ? scale : 1.0f;
  const float s = std::max(std::round(sc * stage.w) / sc, 1.0f);
  const float band = std::max((1.6f * stage.h - 76.8f) / std::max(stage.w, 1.0f), 0.05f);
  const float offset = band / 2 + (1.6f / s) * 48.0f;
  // 2. The anchor under the card: (0, offset) with the card frame's y
  // running down the card, as its content's does, so `offset` below the
  // card's centre (48 px under its bottom edge), in the card's own plane;
  // the depth nudge of step 4 brings the box in front of it. (Read with y
  // up, the anchor would sit on the card's header band and the card would
  // cover its own name.) An anchor set back behind the face would project
  // toward the middle of the stage: a card below the middle (the grid's
  // last row) would then have its name drawn up across its lower edge,
  // and one above it its name pushed further down.
  const Vec3 anchor = add_scaled(pose.position, rotate(pose.rotation, {0, -offset, 0}), 1.0f);
  const auto viewed = transform(cam.view, anchor[0], anchor[1], anchor[2], 1);
  const auto clip = transform(cam.projection, viewed[0], viewed[1], viewed[2], viewed[3]);
  if (!(clip[3] > 0)) return std::nullopt;
  const float ax = stage.x + (1 + clip[0] / clip[3]) * 0.5f * stage.w;
  const float ay = stage.y + (1 - clip[1] / clip[3]) * 0.5f * stage.h;
  // 3. Scene units per pixel at the anchor (0.5358984 = 2 tan 15 degrees).
  const float dist = len3(sub3(cam.eye, anchor));
  const float k = std::max(dist, 0.01f) * 0.5358984f / std::max(stage.h, 1.0f);
  const float ratio_text = (1.6f / s) * metrics.text_size / k;
  const float f = std::max(ratio_text, metrics.min_scale) / std::max(metrics.scale_divisor, 1.0f);
  LabelPlacement out;
  const float pill_w = text_width * f + 2 * metrics.inset_x;
  const float pill_h = metrics.pill_height * f;
  out.pill = {ax - pill_w / 2, ay, pill_w, pill_h};
  const float text_h = metrics.text_height * f;
  out.text = {out.pill.x + metrics.inset_x, ay + (pill_h - text_h) / 2, text_width * f, text_h};
  out.corner_radius = std::min(metrics.corner_radius * f, pill_h / 2);
  // 4. Depth nudge: keep the box in front of the card's plane. The box is
  // sized by the anchor's depth along the view (not its distance), so the
  // camera-facing box covers the pill's pixels off the axis as well.
  const float depth = std::max(-viewed[2], 0.01f);
  const float kb = depth * 0.5358984f / std::max(stage.h, 1.0f);
  const float bw = pill_w * kb, bh = pill_h * kb;
  const Vec3 normal = rotate(pose.rotation, {0, 0, 1});
  const Vec3 to_eye = sub3(cam.eye, anchor);
  const float side = dot3(sub3(cam.eye, pose.position), normal) >= 0 ? 1.0f : -1.0f;
  Vec3 corner = add_scaled(add_scaled(anchor, cam.right, -bw / 2), cam.up, 0.0f);
  float clearance = INFINITY;
  for (float u : {0.0f, 1.0f})
    for (float v : {0.0f, -1.0f}) {
      Vec3 p = add_scaled(add_scaled(corner, cam.right, u * bw), cam.up, v * bh);
      clearance = std::min(clearance, side * dot3(sub3(p, pose.position), normal));
    }
  const float view_len = len3(to_eye);
  const Vec3 view_dir = view_len > 0 ? Vec3{to_eye[0] / view_len, to_eye[1] / view_len, to_eye[2] / view_len}
                                     : Vec3{0, 0, 1};
  out.facing = std::fabs(dot3(normal, view_dir));
  // The camera's back axis (right x up): a card edge-on to it shows no name.
  const Vec3 back = cross3(cam.right, cam.up);
  out.fade = edge_fade(dot3(normal, view_dir), dot3(normal, back));
  float moved = 0;
  if (clearance < 0.016f)
    moved = std::min((0.016f - clearance) / std::max(out.facing, 0.25f), 3 * std::max(bw, bh));
  // 5. The result. The box comes toward the camera scaled about the eye by
  // the depth it has left, so it covers the same pixels: the anchor moves
  // `moved` along its ray and the corner along its own. (Sliding the corner
  // along the anchor's ray would shift the shrunk box sideways off the
  // pill's pixel rectangle.)
  const float depth_left = view_len > 0 ? std::max((view_len - moved) / view_len, 0.1f) : 1.0f;
  if (moved > 0) corner = add_scaled(cam.eye, sub3(corner, cam.eye), depth_left);
  out.box_extent = {bw * depth_left, bh * depth_left};
  out.gap = 48.0f * (1.6f / s) / k + metrics.inset_top + 2;
  out.scale = 1.6f / k;
  out.corner = corner;
  out.ratio_text = ratio_text;
  out.ratio_scale = f;
  out.passthrough = camera.passthrough;
  return out;
}

LabelMetrics pill_metrics(const std::array<float, 12>& m) {
  LabelMetrics out;
  out.inset_x = m[3];
  out.inset_top = m[4];
  out.pill_height = 2 * m[4] + m[2];
  out.text_height = m[2];
  out.text_size = m[1];
  out.corner_radius = m[10];
  out.min_scale = m[0];
  out.scale_divisor = m[1];
  return out;
}

float fade_band(float x) { return std::clamp(x / 0.2f, 0.0f, 1.0f); }

float edge_fade(float a, float b) {
  return base::smoothstep(std::clamp((a - 0.9f) / 0.08500004f, 0.0f, 1.0f)) * std::min(std::fabs(b) / 0.05f, 1.0f);
}

float mix_toward_one(float a, float b, float c) { return a + (1 - a) * std::clamp(std::max(b, c), 0.0f, 1.0f); }

float pill_lift(const LabelPlacement& placed, float flatness, float emphasis) {
  // A NaN input lifts nothing (std::max keeps its first argument).
  const float flat = std::isnan(flatness) ? 0.0f : flatness;
  const float lift = std::isnan(emphasis) ? 0.0f : emphasis;
  return mix_toward_one(std::isnan(placed.fade) ? 0.0f : placed.fade, flat, lift);
}

float pill_visibility(const LabelPlacement& placed, float flatness, float emphasis) {
  return fade_band(pill_lift(placed, flatness, emphasis));
}

}  // namespace dashboard_scene
