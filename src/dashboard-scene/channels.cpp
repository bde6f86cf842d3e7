/*
 * Computes moving values directly from a time in milliseconds, with no per-frame stepping, so a
 * frame may be skipped or sampled twice without changing the result. A Tween yields the progress
 * that pose blends, transition scalars, the camera and the deck slides mix with. Approach and
 * Orbit follow exponential decay instead, with rates per second, and stop decaying at a computed
 * settle time. State changes only in `retarget` and `shift_running`; the rest reads.
 */
#include "dashboard-scene/channels.hpp"

#include <algorithm>
#include <cmath>

#include "base/ease.hpp"

namespace dashboard_scene {

// ---- Tween ------------------------------------------------------------------

bool Tween::runs(double t) const {
  // A NaN end counts as moving, so such a tween still runs for its full duration. A time before
  // `start` counts as running too, and progress is then clamped to 0.
  bool moves = from != to || std::isnan(from) || std::isnan(to);
  return moves && duration > 0 && t < start + duration;
}

namespace {
// Divides by the duration, so callers check `runs` first, which guarantees it is above 0.
float tween_progress(const Tween& tw, double t) {
  double p = (t - tw.start) / tw.duration;
  return static_cast<float>(std::clamp(p, 0.0, 1.0));
}
}  // namespace

float Tween::eased_at(double t) const {
  if (!runs(t)) return to;
  float p = tween_progress(*this, t);
  // The curve is applied to the mixed value, not to the progress, so running values are confined
  // to 0..1 before easing, while a finished tween returns `to` unclamped.
  float v = from + (to - from) * p;
  return base::ease_curve(ease, base::clamp01(v));
}

float Tween::linear_at(double t) const {
  if (!runs(t)) return to;
  float p = tween_progress(*this, t);
  return from + (to - from) * p;
}

// ---- Approach ---------------------------------------------------------------

double Approach::settle_at() const {
  double d = std::fabs(double(from) - double(to));
  if (!(d > epsilon) || !(rate > 0)) return start;
  // Solves d * exp(-rate * s) = epsilon for s. With a gap of 1, epsilon 0.01 and rate 10, that is
  // ln(100) / 10, about 460 ms after `start`.
  return start + std::log(d / epsilon) / rate * 1000.0;
}

float Approach::value_at(double t) const {
  if (t >= settle_at()) return to;
  double tau = std::max((t - start) / 1000.0, 0.0);
  return static_cast<float>(double(to) + (double(from) - double(to)) * std::exp(-double(rate) * tau));
}

bool Approach::retarget(double t, float target) {
  bool changed = false;
  if (target != to || std::isnan(target) || std::isnan(to)) {
    // Must come first: `value_at` still needs the old target and start, and the motion then
    // continues from where it stands without a jump.
    from = value_at(t);
    to = target;
    start = t;
    changed = true;
  }
  // Collapses a finished approach once, so the next call with the same target reports no change.
  if (std::fabs(from - to) > epsilon && settle_at() <= t) {
    from = to;
    changed = true;
  }
  return changed;
}

// ---- Orbit ------------------------------------------------------------------

double Orbit::settle_at() const {
  double dv = std::fabs(double(velocity) - double(steady_rate));
  if (!(dv > epsilon) || !(decay > 0)) return start_ms;
  return start_ms + std::log(dv / epsilon) / decay * 1000.0;
}

float Orbit::at(double t) const {
  const double settle = settle_at();
  const double r0 = velocity, r1 = steady_rate, k = decay, d = r0 - r1;
  // Distance covered in s seconds while the velocity decays from r0 to r1. With velocity 2, steady
  // rate 0 and decay 4 it tends to 2 / 4 = 0.5.
  auto integral = [&](double s) { return k > 0 ? d * (1.0 - std::exp(-k * s)) / k + r1 * s : r0 * s; };
  if (t <= settle) {
    double s = std::max((t - start_ms) / 1000.0, 0.0);
    return static_cast<float>(base + integral(s));
  }
  double s_settle = std::max((settle - start_ms) / 1000.0, 0.0);
  // Past the settle time the motion is linear at the steady rate, starting from the position
  // reached there, so the two branches meet.
  return static_cast<float>(base + integral(s_settle) + r1 * std::max((t - settle) / 1000.0, 0.0));
}

bool Orbit::active(double t) const { return steady_rate != 0 || t < settle_at(); }

// ---- Poses ------------------------------------------------------------------

std::array<float, 4> slerp(const std::array<float, 4>& a, const std::array<float, 4>& b_in, float p) {
  std::array<float, 4> b = b_in;
  float c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  // q and -q are the same rotation; flipping the sign takes the shorter arc.
  if (c < 0) {
    for (auto& x : b) x = -x;
    c = -c;
  }
  std::array<float, 4> out;
  // Nearly equal rotations make sin(theta) vanish below, so they are mixed linearly and
  // renormalised.
  if (c > 0.99999988f) {
    float len = 0;
    for (int i = 0; i < 4; ++i) {
      out[i] = a[i] * (1 - p) + b[i] * p;
      len += out[i] * out[i];
    }
    len = std::sqrt(len);
    if (len > 0)
      for (auto& x : out) x /= len;
    return out;
  }
  float theta = std::acos(c);
  float s = std::sin(theta);
  float wa = std::sin((1 - p) * theta) / s, wb = std::sin(p * theta) / s;
  for (int i = 0; i < 4; ++i) out[i] = a[i] * wa + b[i] * wb;
  return out;
}

CardPose blend_pose(const PoseBlend& blend, const Tween& transition, double t) {
  float p = transition.eased_at(t);
  // Returns the exact target once progress reaches 1, or is NaN.
  if (blend.mode != 1 || !(p < 1)) return blend.to;
  CardPose out;
  for (int i = 0; i < 3; ++i) out.position[i] = blend.from.position[i] * (1 - p) + blend.to.position[i] * p;
  out.rotation = slerp(blend.from.rotation, blend.to.rotation, p);
  return out;
}

std::optional<CardPose> extra_pose_at(const Transition& transition, double t) {
  if (transition.extra.mode == 2) return std::nullopt;
  return blend_pose(transition.extra, transition.tween, t);
}

float transition_scalar(const Transition& transition, ScalarPair pair, double t) {
  float p = transition.tween.eased_at(t);
  return pair.from + (pair.to - pair.from) * p;
}

CameraPose camera_at(const Orbit& orbit, const Transition& transition, double t) {
  float p = transition.tween.eased_at(t);
  auto mix = [p](const std::optional<float>& start, float target) {
    return start ? *start + (target - *start) * p : target;
  };
  // The yaw target is itself moving, so the blend ends on the orbit's current yaw and hands over
  // smoothly. A missing start value takes the target at once.
  return {mix(transition.start_distance, orbit.distance), mix(transition.start_yaw, orbit.at(t)),
          mix(transition.start_tilt, orbit.tilt)};
}

// ---- Channel block ----------------------------------------------------------

void shift_running(Channels& block, double by_ms, double at_ms) {
  if (block.orbit.steady_rate != 0 || at_ms < block.orbit.settle_at()) block.orbit.start_ms += by_ms;
  auto shift = [&](Tween& tw, bool optional) {
    if (optional && !tw.present()) return;
    if (tw.runs(at_ms)) tw.start += by_ms;
  };
  shift(block.transition.tween, false);
  shift(block.curve, false);
  shift(block.curtain, true);
  shift(block.open, true);
  shift(block.flip, true);
}

std::optional<double> next_tween_end(const Channels& block, std::span<const Tween> card_tweens, bool with_master,
                                     double t) {
  std::optional<double> best;
  auto offer = [&](const Tween& tw) {
    double end = tw.start + tw.duration;
    if (!best || std::isnan(*best) || end < *best) best = end;
  };
  for (const Tween* tw : {&block.curtain, &block.open, &block.flip})
    if (tw->present() && tw->runs(t)) offer(*tw);
  // Among the card tweens, only those heading to 0 count.
  for (const Tween& tw : card_tweens)
    if (tw.runs(t) && tw.to == 0.0f) offer(tw);
  if (with_master && block.transition.tween.runs(t)) offer(block.transition.tween);
  return best;
}

// ---- Deck slides ------------------------------------------------------------

std::optional<Slide> deck_slide_at(const DeckMotion& motion, std::uint64_t key, double t) {
  auto it = std::find_if(motion.slides.begin(), motion.slides.end(), [&](const Slide& s) { return s.key == key; });
  if (it == motion.slides.end()) return std::nullopt;
  float tx = 0, ta = 1;
  if (key != motion.current) {
    // Lower keys leave to the left, higher ones to the right. With width 800, a slide below the
    // current one goes from 0 through -400 at half progress to -800, where the strict width test
    // below drops it.
    float s = key < motion.current ? -1.0f : 1.0f;
    if (motion.fade) {
      tx = s * 48.0f;
      ta = 0;
    } else {
      tx = s * motion.width;
      ta = 1;
    }
  }
  float p = motion.tween.eased_at(t);
  Slide out{key, it->offset_x + (tx - it->offset_x) * p, it->alpha + (ta - it->alpha) * p};
  bool visible = motion.fade ? out.alpha > 0 : std::fabs(out.offset_x) < motion.width;
  if (!visible) return std::nullopt;
  return out;
}

std::vector<Slide> deck_visible_slides(const DeckMotion& motion, double t) {
  std::vector<Slide> out;
  // The lookup is by key and takes the first match, so entries sharing a key would all show the
  // first one's state.
  for (const Slide& s : motion.slides)
    if (auto v = deck_slide_at(motion, s.key, t)) out.push_back(*v);
  std::stable_sort(out.begin(), out.end(), [](const Slide& a, const Slide& b) { return a.key < b.key; });
  return out;
}

}  // namespace dashboard_scene
