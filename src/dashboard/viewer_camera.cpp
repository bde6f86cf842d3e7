// The viewer's orbit camera and card layouts: matrices, fit, spin and
// auto-rotation, pose blends, picking.
//
// Sections: stage and parameters; orbit and matrices; fit; spin and drag;
// poses and transitions; picking.
#include <algorithm>
#include <cmath>

#include "dashboard-scene/clock.hpp"
#include "dashboard/viewer.hpp"
#include "ui-paint/mat4.hpp"

namespace dashboard {

namespace {

using SPose = dashboard_scene::CardPose;
using dashboard_scene::Mat4;
using dashboard_scene::Vec3;

// In radians: pi / 6, a vertical angle of 30 degrees. It reaches the layouts through
// `layout_params`; `camera_now` does not pass it to `card_matrix`.
constexpr float kFov = 0.5235988f;
constexpr double kTransitionMs = 440.0;

SPose to_scene(const dashboard::CardPose& p) { return SPose{{p.qx, p.qy, p.qz, p.qw}, {p.x, p.y, p.z}}; }

// Matrices are column-major: row r of column c is at m[4 * c + r], so the translation sits in
// m[12] to m[14].
std::array<float, 4> mul(const Mat4& m, float x, float y, float z, float w) {
  std::array<float, 4> o{};
  for (int r = 0; r < 4; ++r) o[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w;
  return o;
}

// The product a * b applies b first, so `mat_mul(projection, view)` takes a world point to clip
// space in one step.
Mat4 mat_mul(const Mat4& a, const Mat4& b) {
  Mat4 o{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + r] * b[c * 4 + k];
      o[c * 4 + r] = s;
    }
  return o;
}

// Rotates v by the quaternion (x, y, z, w) as v + w * t + u × t with t = 2 * (u × v), which holds
// for a unit quaternion. A quarter turn about z, (0, 0, 0.7071, 0.7071), takes (1, 0, 0) to t =
// (0, 1.4142, 0) and so to (0, 1, 0).
Vec3 rotate(const std::array<float, 4>& q, const Vec3& v) {
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  const Vec3 u{x, y, z};
  const Vec3 t{2 * (u[1] * v[2] - u[2] * v[1]), 2 * (u[2] * v[0] - u[0] * v[2]), 2 * (u[0] * v[1] - u[1] * v[0])};
  return {v[0] + w * t[0] + (u[1] * t[2] - u[2] * t[1]), v[1] + w * t[1] + (u[2] * t[0] - u[0] * t[2]),
          v[2] + w * t[2] + (u[0] * t[1] - u[1] * t[0])};
}

float dot3(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

float eased(const dashboard_scene::Tween& tw, double t) { return tw.eased_at(t); }

struct Ray {
  Vec3 origin, dir;
};

// The ray under a pointer: the unprojected points at depths 0 and 1.
// Both read the stage (the area right of the rail, top bar included), the
// rectangle the render side draws the cards in, so a point picks what is
// drawn under it.
std::optional<Ray> pointer_ray(const Viewer& v, float x, float y) {
  const auto st = v.stage();
  // Stage pixels become -1 to 1 on both axes: with st.x = 72 and st.w = 1000, x = 572 gives 0. The
  // y axis is turned over because pixels count downwards.
  const float nx = (x - st.x) * 2 / st.w - 1;
  const float ny = 1 - (y - st.y) * 2 / st.h;
  const CameraRecord cam = v.camera_now();
  const Mat4 inv = ui_paint::mat4::inverse(mat_mul(cam.projection, cam.view));
  const auto a = mul(inv, nx, ny, 0, 1);
  const auto b = mul(inv, nx, ny, 1, 1);
  // The perspective divide below needs a w other than zero at both depths.
  if (a[3] == 0 || b[3] == 0) return std::nullopt;
  const Vec3 p0{a[0] / a[3], a[1] / a[3], a[2] / a[3]};
  const Vec3 p1{b[0] / b[3], b[1] / b[3], b[2] / b[3]};
  Vec3 d{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
  const float len = std::sqrt(dot3(d, d));
  // Written as a negated test so that a NaN length is turned away along with zero.
  if (!(len > 0)) return std::nullopt;
  for (float& c : d) c /= len;
  return Ray{p0, d};
}

// Distance along the ray to the card's plane when the hit lies within
// |x| <= 0.8 and |y| <= half_h in the card's frame.
std::optional<float> hit_card(const Ray& ray, const SPose& pose, float half_h) {
  // The card lies in its own xy plane, so its normal is its local z axis turned into the world.
  const Vec3 n = rotate(pose.rotation, {0, 0, 1});
  const float dn = dot3(ray.dir, n);
  // A ray running along the card's plane has no single crossing, and the division by dn would blow
  // up.
  if (std::fabs(dn) < 0.000001f) return std::nullopt;
  const Vec3 to{pose.position[0] - ray.origin[0], pose.position[1] - ray.origin[1], pose.position[2] - ray.origin[2]};
  const float s = dot3(to, n) / dn;
  // A plane behind the ray's origin is no hit; a NaN distance fails here too.
  if (!(s > 0)) return std::nullopt;
  const Vec3 p{ray.origin[0] + ray.dir[0] * s - pose.position[0], ray.origin[1] + ray.dir[1] * s - pose.position[1],
               ray.origin[2] + ray.dir[2] * s - pose.position[2]};
  // The conjugate of a unit quaternion is its inverse, so this takes the hit from the world back
  // into the card's own frame.
  const std::array<float, 4> inv{-pose.rotation[0], -pose.rotation[1], -pose.rotation[2], pose.rotation[3]};
  const Vec3 local = rotate(inv, p);
  if (std::fabs(local[0]) <= 0.8f && std::fabs(local[1]) <= half_h) return s;
  return std::nullopt;
}

}  // namespace

// ---- Stage and parameters --------------------------------------------------------------

double Viewer::now() const { return frozen && frozen_at ? *frozen_at : dashboard_scene::process_clock_ms(); }

// Both sides are held to at least 1, which lets callers divide by st.w and st.h even when the
// window is narrower than the rail.
dashboard_scene::Rect4 Viewer::stage() const {
  const float inset = metrics.rail_width();
  return {viewport.x + inset, viewport.y, std::max(viewport.w - inset, 1.0f), std::max(viewport.h, 1.0f)};
}

CardLayoutParams Viewer::layout_params() const {
  const auto st = stage();
  CardLayoutParams p;
  p.card_width = 1.6f;
  // The card keeps the proportions of the stage below a 48 px band: a stage of 1600 by 948 gives
  // 1.6 * 900 / 1600 = 0.9. The floor of 0.05 keeps the height positive on a stage shorter than
  // the band.
  p.card_height = std::max(1.6f * (st.h - 48) / st.w, 0.05f);
  p.gap = 0.3f;
  p.aspect = st.w / st.h;
  p.fov_y = kFov;
  p.vertical_margin = metrics[12];
  p.horizontal_margin = metrics[13];
  p.row_band = metrics.label_band() / st.h;
  p.pitch = layout->is_flat() ? 0.0f : -0.12f;
  return p;
}

// ---- Orbit and matrices -----------------------------------------------------------------

OrbitValues Viewer::orbit_now() const {
  const double t = now();
  const float yaw = yaw_at(t);
  if (!transition) return {distance, yaw, tilt};
  const float e = eased(transition->tween, t);
  const auto& tr = *transition;
  // The end of the blend is the live orbit, not a stored one, so a zoom or spin during the
  // transition is still followed. From distance 6 to 4 at e = 0.25 the camera stands at 5.5.
  return {tr.from_distance + (distance - tr.from_distance) * e, tr.from_yaw + (yaw - tr.from_yaw) * e,
          tr.from_tilt + (tilt - tr.from_tilt) * e};
}

// Picking, projection and the view matrix all take their camera from here, so they agree on the
// blended orbit and on the stage rectangle.
CameraRecord Viewer::camera_now() const {
  const OrbitValues o = orbit_now();
  return dashboard_scene::preview_labels::card_matrix({o.distance, o.yaw, o.tilt}, stage(),
                                                      ui_paint::mat4::inverse);
}

Mat4 Viewer::view_matrix() const { return camera_now().view; }

Mat4 Viewer::projection() const { return camera_now().projection; }

// ---- Fit ----------------------------------------------------------------------------------

std::pair<float, float> Viewer::distance_range() const {
  const auto p = layout_params();
  const std::uint64_t n = slot_count();
  const float fit = layout->fit_distance(n, p);
  const float nearest = layout->near_distance(n, p, deep_zoom);
  // The far end is a quarter beyond the fit, but at least 0.1 past the near end so that the range
  // never closes. With fit 4 and nearest 3 it is 3 to 5; with fit 2 and nearest 3 it is 3 to 3.1.
  return {nearest, std::max(1.25f * fit, nearest + 0.1f)};
}

float Viewer::fit_distance() const {
  const auto [lo, hi] = distance_range();
  const float fit = layout->fit_distance(slot_count(), layout_params());
  // `std::clamp` requires its low bound not to exceed its high one, hence the max.
  return std::clamp(fit, lo, std::max(lo, hi));
}

// Returns true when it has set a new distance. The first fit takes effect at once; a later change
// of stage size goes through a layout blend.
bool Viewer::fit_step() {
  const auto st = stage();
  if (!fitted) {
    // `stage()` never reports less than 1, so a side of exactly 1 means there is no real room yet
    // and the first fit waits for a later call.
    if (st.w > 1 && st.h > 1 && viewport.w - metrics.rail_width() > 1 && viewport.h > 1) {
      distance = fit_distance();
      orbit_snapshot = orbit_now();
      fitted = true;
      fit_size = {st.w, st.h};
      return true;
    }
    return false;
  }
  // Changes of up to half a pixel do not start a blend.
  if (std::fabs(st.w - fit_size[0]) > 0.5f || std::fabs(st.h - fit_size[1]) > 0.5f) {
    fit_size = {st.w, st.h};
    // The capture comes before `distance` is overwritten, and the blend starts once the new
    // distance is in place.
    LayoutCapture stock = capture_stock();
    distance = fit_distance();
    begin_layout_blend(std::move(stock));
    return true;
  }
  return false;
}

// ---- Spin and drag ----------------------------------------------------------------------------

namespace {

// The velocity falls exponentially from `velocity` to `steady_rate`, with time in seconds. From 1
// towards 0 at decay 6, half a second leaves exp(-3), about 0.05. From `settle_at` on it is
// exactly the steady rate.
float spin_velocity(const dashboard_scene::Orbit& s, double t) {
  if (t >= s.settle_at()) return s.steady_rate;
  const double tau = std::max(t - s.start_ms, 0.0) / 1000.0;
  return float(s.steady_rate + (s.velocity - s.steady_rate) * std::exp(-double(s.decay) * tau));
}

}  // namespace

// Starts the spin afresh at the given yaw and time while keeping its present speed, so a drag
// moves the ring without stopping its rotation. A ring that is practically still, with no steady
// rate, is set to rest on the yaw.
void Viewer::drag_yaw(float yaw, double t) {
  const float v = spin_velocity(spin, t);
  if (spin.steady_rate == 0 && std::fabs(v) < 0.0001f) {
    const float steady = spin.steady_rate;
    spin = rest_spin();
    spin.steady_rate = steady;
    spin.base = yaw;
    return;
  }
  spin.base = yaw;
  spin.velocity = v;
  spin.decay = 6;
  spin.epsilon = 0.0001f;
  spin.start_ms = t;
}

void Viewer::drag_camera(float dx, float dy) {
  const double t = now();
  // Yaw is read and written for the same t, otherwise the spin between two clock readings would be
  // lost or counted twice. A drag of 100 px turns the ring by 0.5 radians and tilts it by 0.3.
  drag_yaw(yaw_at(t) + 0.005f * dx, t);
  tilt = std::clamp(tilt + 0.003f * dy, -0.9f, 0.9f);
  if (transition) rebase_transition_orbit();
}

// With the start of the blend equal to its end, `orbit_now` returns the live yaw and tilt at every
// stage of the tween, so a drag shows at once. The distance keeps blending.
void Viewer::rebase_transition_orbit() {
  if (!transition) return;
  transition->from_yaw = yaw_at(now());
  transition->from_tilt = tilt;
}

void Viewer::auto_rotate_step(double t) {
  const bool orbiting = pressed && drag == PressKind::Background;
  // A card the pointer or the arrow keys are on holds the ring still.
  const float target = auto_rotate && !layout->is_flat() && !selected && !hovered && !new_card_hovered && !orbiting &&
                               !picked_index()
                           ? 0.25f
                           : 0.0f;
  // An unchanged target must leave the running spin alone; restarting it on every step would keep
  // resetting its decay.
  if (target == spin.steady_rate) return;
  const float yaw = yaw_at(t);
  const float v = spin_velocity(spin, t);
  if (target == 0 && std::fabs(v) < 0.0001f) {
    spin = rest_spin();
    spin.base = yaw;
    return;
  }
  // The new spin starts from the yaw and speed the ring has now, so neither jumps. The difference
  // from the target rate then dies away; half a second leaves about 5% of it.
  spin.base = yaw;
  spin.velocity = v;
  spin.steady_rate = target;
  spin.decay = 6;
  spin.epsilon = 0.0001f;
  spin.start_ms = t;
}

void Viewer::toggle_curve() {
  if (!layout->ring_radius(slot_count(), layout_params())) return;
  const double t = now();
  // Read before the tween is replaced, so a toggle halfway through a bend continues from the
  // amount on show.
  const float current = curve_amount(t);
  curve = !curve;
  const float goal = curve ? 1.0f : 0.0f;
  // The time is in proportion to what remains: a full change takes 700 ms, and one starting from
  // 0.5 takes 350 ms. With nothing left to change, the tween is simply set at the goal.
  const float change = std::fabs(goal - current);
  if (change < 0.000001f)
    curve_tween = {0, 0, goal, goal, dashboard_scene::kLinear};
  else
    curve_tween = {t, change * 700.0, current, goal, dashboard_scene::kLinear};
}

// ---- Poses and transitions -----------------------------------------------------------------------

SPose Viewer::target_pose(std::size_t index) const {
  // `index` may be `dashboards.size()`: `pick_new_card` asks for the new card's place that way.
  return to_scene(layout->place(index, slot_count(), layout_params()));
}

// A dragged card follows the pointer; otherwise a running transition blends the card from its
// captured pose; otherwise it stands at its layout place. A drag whose pointer ray misses the
// plane falls through to the other two.
SPose Viewer::card_pose(std::size_t index) const {
  if (card_drag.active && index < dashboards.size() && dashboards[index].id == card_drag.id) {
    if (auto hit = unproject(pointer_x, pointer_y, 0.06f))
      return SPose{{0, 0, 0, 1}, {(*hit)[0] - card_drag.grab_x, (*hit)[1] - card_drag.grab_y, 0.06f}};
  }
  SPose target = target_pose(index);
  if (transition && index < dashboards.size()) {
    // Captured poses are matched by id and not by index, so after a reorder each card travels from
    // where it stood itself. A card with no captured pose stands at its target straight away.
    const std::uint64_t id = dashboards[index].id;
    for (const CapturedPose& c : transition->poses)
      if (c.id == id) {
        const float e = eased(transition->tween, now());
        SPose out;
        out.rotation = dashboard_scene::slerp(c.pose.rotation, target.rotation, e);
        for (int k = 0; k < 3; ++k) out.position[k] = c.pose.position[k] + (target.position[k] - c.pose.position[k]) * e;
        return out;
      }
  }
  return target;
}

// Goes through `card_pose`, so a capture taken in the middle of a blend or drag records the cards
// where they are shown.
std::vector<CapturedPose> Viewer::capture_poses() const {
  std::vector<CapturedPose> out;
  out.reserve(dashboards.size());
  for (std::size_t i = 0; i < dashboards.size(); ++i) out.push_back({dashboards[i].id, card_pose(i)});
  return out;
}

float Viewer::arrangement_blend() const {
  const float target = layout->is_flat() ? 0.0f : 1.0f;
  if (!transition) return target;
  const float e = eased(transition->tween, now());
  return transition->from_arrangement + (target - transition->from_arrangement) * e;
}

std::pair<bool, std::size_t> Viewer::frontmost_card() {
  // Two limits keep the answer from flickering: a card is first found below 3.4 and given up only
  // at 4.0. At 3.7 the result therefore depends on whether one was found last time.
  const float limit = frontmost_found ? 4.0f : 3.4f;
  if (!deep_zoom || layout->is_flat() || !(distance < limit) || dashboards.empty()) {
    frontmost_found = false;
    return {false, 0};
  }
  const Mat4 view = view_matrix();
  std::size_t best = 0;
  float best_z = -INFINITY;
  for (std::size_t i = 0; i < dashboards.size(); ++i) {
    const SPose p = card_pose(i);
    // In view space the camera looks down the negative z axis, so the largest z is the nearest
    // card.
    const float z = mul(view, p.position[0], p.position[1], p.position[2], 1)[2];
    if (z >= best_z) {  // the later card wins a tie
      best_z = z;
      best = i;
    }
  }
  frontmost_found = true;
  return {true, best};
}

// ---- Picking ------------------------------------------------------------------------------------

std::optional<Vec3> Viewer::unproject(float x, float y, float plane_z) const {
  const auto ray = pointer_ray(*this, x, y);
  // A ray parallel to the z planes meets none of them; below, a crossing behind the origin is
  // refused too.
  if (!ray || std::fabs(ray->dir[2]) < 0.000001f) return std::nullopt;
  const float s = (plane_z - ray->origin[2]) / ray->dir[2];
  if (!(s > 0)) return std::nullopt;
  return Vec3{ray->origin[0] + ray->dir[0] * s, ray->origin[1] + ray->dir[1] * s, plane_z};
}

std::optional<std::array<float, 2>> Viewer::project(const Vec3& p) const {
  const auto st = stage();
  const CameraRecord cam = camera_now();
  const auto c = mul(mat_mul(cam.projection, cam.view), p[0], p[1], p[2], 1);
  // Points at or behind the camera have no place on the screen, and dividing by a w near zero
  // would throw them far off.
  if (!(c[3] > 0.0001f)) return std::nullopt;
  return std::array<float, 2>{st.x + (1 + c[0] / c[3]) * 0.5f * st.w, st.y + (1 - c[1] / c[3]) * 0.5f * st.h};
}

namespace {

// Half the drawn card's height: its picture (1.6 wide, the stage's aspect
// under the 48 px band) and its band, as the render side sizes them.
float card_half_height(const Viewer& v) {
  const auto st = v.stage();
  // The card's 1.6 units span st.w pixels, so 48 px are 48 * 1.6 / st.w = 76.8 / st.w units. On a
  // stage of 1600 by 948 that is 0.5 * (0.9 + 0.048) = 0.474.
  return 0.5f * (std::max(1.6f * (st.h - 48) / st.w, 0.05f) + 76.8f / st.w);
}

}  // namespace

bool Viewer::pick_new_card(float x, float y) const {
  if (!new_card_shown) return false;
  const auto ray = pointer_ray(*this, x, y);
  if (!ray) return false;
  const float half = card_half_height(*this);
  const auto own = hit_card(*ray, target_pose(dashboards.size()), half);
  if (!own) return false;
  std::optional<float> nearest;
  for (std::size_t i = 0; i < dashboards.size(); ++i) {
    if (i < cards.size() && cards[i].hidden) continue;
    if (auto s = hit_card(*ray, card_pose(i), half))
      if (!nearest || *s < *nearest) nearest = s;
  }
  // The new card is picked only when no visible dashboard card is hit at the same distance or
  // nearer.
  return !nearest || *own < *nearest;
}

std::optional<std::size_t> Viewer::pick_card(float x, float y) const {
  const auto ray = pointer_ray(*this, x, y);
  if (!ray) return std::nullopt;
  const float half = card_half_height(*this);
  std::optional<std::size_t> best;
  float best_s = INFINITY;
  for (std::size_t i = 0; i < dashboards.size(); ++i) {
    if (i < cards.size() && cards[i].hidden) continue;
    if (auto s = hit_card(*ray, card_pose(i), half))
      if (*s < best_s) {
        best_s = *s;
        best = i;
      }
  }
  return best;
}

std::optional<std::size_t> Viewer::hover_card(float x, float y) const {
  // Labels first: the one with the largest order key under the pointer.
  std::optional<std::size_t> by_label;
  float best_key = -INFINITY;
  for (std::size_t i = 0; i < label_boxes.size() && i < dashboards.size(); ++i) {
    const LabelBox& b = label_boxes[i];
    if (!b.present || i >= cards.size() || cards[i].hidden) continue;
    // A label that has all but faded out no longer takes the pointer. The opacity test below works
    // on a ramp that is full at 0.2, so it drops labels at 0.01 and under.
    if (labels[i].presence.value_at(now()) <= 0.05f) continue;
    if (std::clamp(b.opacity / 0.2f, 0.0f, 1.0f) <= 0.05f) continue;
    if (x >= b.x && x <= b.x + b.w && y >= b.y && y <= b.y + b.h && b.order > best_key) {
      best_key = b.order;
      by_label = i;
    }
  }
  if (by_label) return by_label;
  if (auto picked = pick_card(x, y)) return picked;
  // With nothing under the pointer, the hovered card stays hovered while the pointer is on its
  // label, so moving from card to label does not lose it.
  if (hovered && *hovered < dashboards.size() && !cards[*hovered].hidden && !selected &&
      keep_hover(*hovered, x, y))
    return hovered;
  return std::nullopt;
}

bool Viewer::keep_hover(std::size_t index, float x, float y) const {
  if (index >= label_boxes.size() || index >= labels.size()) return false;
  const LabelBox& b = label_boxes[index];
  if (!b.present || labels[index].presence.value_at(now()) <= 0.05f) return false;
  // The label's width is tested over both its rows, with 4 px to spare. The next test covers the
  // second row when w2 makes it the wider one.
  if (x >= b.x - 4 && x <= b.x + b.w + 4 && y >= b.y - 4 && y <= b.y + b.h + b.h2 + 4) return true;
  return x >= b.x - 4 && x <= b.x + std::max(b.w, b.w2) + 4 && y >= b.y + b.h && y <= b.y + b.h + b.h2 + 4;
}

std::pair<bool, std::size_t> Viewer::nearest_slot(float x, float y) const {
  const auto hit = unproject(x, y, 0);
  if (!hit) return {false, 0};
  const auto p = layout_params();
  float best = INFINITY;
  std::size_t index = 0;
  for (std::size_t i = 0; i < dashboards.size(); ++i) {
    const auto pose = layout->place(i, slot_count(), p);
    const float d = std::hypot(pose.x - (*hit)[0], pose.y - (*hit)[1]);
    if (d < best) {
      best = d;
      index = i;
    }
  }
  // A slot counts only within 0.48 of the pitch: card height 0.9 gives a pitch of 1.2 and a reach
  // of 0.576. The cap of 1.9 limits the reach to 0.912. The index is that of the nearest slot even
  // when the flag is false.
  const float pitch = std::min(p.card_height + 0.3f, 1.9f);
  return {best <= 0.48f * pitch, index};
}

std::array<float, 4> lerp_point(const std::array<float, 3>& a, const std::array<float, 3>& b, float t) {
  // A NaN becomes 0 first, since `std::clamp` would pass it through.
  t = std::clamp(std::isnan(t) ? 0.0f : t, 0.0f, 1.0f);
  return {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2]), 1.0f};
}

}  // namespace dashboard
