#pragma once
// Animation channels: the records every moving value of the viewer's scene
// is stored as, and their closed-form laws.
//
// A channel is a start time on the process clock plus its ends and shape;
// any thread samples it at any time without stepping, and the frame thread
// and the render thread sampling one record at different times get
// consistent values. Times are f64 ms of the process clock; rates are per
// second. Nothing here allocates or keeps state between calls, except
// `Approach::retarget`, which rewrites its record.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dashboard_scene {

// Ease bytes: 0 smoothstep, 1 smootherstep, any other value linear.
inline constexpr std::uint8_t kSmoothstep = 0;
inline constexpr std::uint8_t kSmootherstep = 1;
inline constexpr std::uint8_t kLinear = 2;
// An optional tween is absent when its ease byte holds this.
inline constexpr std::uint8_t kAbsent = 255;

// A unit-interval tween.
struct Tween {
  double start = 0;
  double duration = 0;
  float from = 0;
  float to = 0;
  std::uint8_t ease = kSmoothstep;

  static Tween absent() { return Tween{0, 0, 0, 0, kAbsent}; }
  bool present() const { return ease != kAbsent; }
  // from != to (or either NaN), duration > 0 and t < start + duration.
  bool runs(double t) const;
  // `to` unless running; else the interpolated value clamped to 0..1, then
  // shaped by the ease byte (the easing applies to the value, so a tween
  // that starts part-way continues on the same curve).
  float eased_at(double t) const;
  // As `eased_at`'s test, then from + (to - from) * p, unclamped, unshaped.
  float linear_at(double t) const;
  friend bool operator==(const Tween&, const Tween&) = default;
};

// A value approaching a target exponentially, settled within epsilon.
struct Approach {
  double start = 0;  // the moment `from` held
  float from = 0;
  float to = 0;
  float rate = 0;  // per second; 0 or less jumps to the target at once
  float epsilon = 0;

  double settle_at() const;
  float value_at(double t) const;
  bool active(double t) const { return t < settle_at(); }
  // Re-aims at `target` at t (value continuous), and collapses a record
  // whose settle time has passed onto its target; true when either
  // happened.
  bool retarget(double t, float target);
  friend bool operator==(const Approach&, const Approach&) = default;
};

// The cylinder's yaw spin: an angular velocity that decays from a flick
// towards a steady rate, integrated exactly; the camera's tilt and distance
// ride along.
struct Orbit {
  double start_ms = 0;
  float velocity = 0;     // rad/s at start
  float steady_rate = 0;  // rad/s it decays towards; non-zero while auto-rotating
  float decay = 0;        // per second
  float epsilon = 0;
  float base = 0;  // yaw at start, radians
  float tilt = 0;
  float distance = 0;

  double settle_at() const;
  // The accumulated angle at t.
  float at(double t) const;
  // Spinning: a steady rate, or a velocity not yet settled.
  bool active(double t) const;
  friend bool operator==(const Orbit&, const Orbit&) = default;
};

struct CardPose {
  std::array<float, 4> rotation{0, 0, 0, 1};  // unit quaternion x, y, z, w
  std::array<float, 3> position{0, 0, 0};
  friend bool operator==(const CardPose&, const CardPose&) = default;
};

// Mode 1 travels from `from` to `to` on the transition tween; 0 holds `to`;
// 2 marks an absent blend where a blend is optional.
struct PoseBlend {
  std::uint32_t mode = 0;
  CardPose from;
  CardPose to;
  friend bool operator==(const PoseBlend&, const PoseBlend&) = default;
};

struct ScalarPair {
  float from = 0, to = 0;
  friend bool operator==(const ScalarPair&, const ScalarPair&) = default;
};

// The layout transition between the cylinder, grid and flat arrangements
// (channel "poses").
struct Transition {
  std::vector<PoseBlend> poses;  // one per card, in card order
  std::optional<float> start_distance, start_tilt, start_yaw;
  Tween tween;
  ScalarPair pair_a, pair_b;
  PoseBlend extra{2, {}, {}};  // mode 2: absent
  friend bool operator==(const Transition&, const Transition&) = default;
};

// The viewer's animation block, from the transition to the orbit; the scene
// carries a copy.
struct Channels {
  Transition transition;
  Tween curve;                       // "curve"
  Tween curtain = Tween::absent();   // "birth"
  std::uint64_t selection = 0;       // the dashboard being opened or closed
  Tween open = Tween::absent();      // "sel"
  std::uint64_t switch_from = 0, switch_to = 0;
  Tween flip = Tween::absent();      // "flip", 250 ms
  Orbit orbit;                       // "spin"
  friend bool operator==(const Channels&, const Channels&) = default;
};

// Shortest-arc spherical interpolation (normalised linear blend when the
// two are within one float step of each other).
std::array<float, 4> slerp(const std::array<float, 4>& a, const std::array<float, 4>& b, float p);
// A pose blend at the transition's progress: `to` unless mode 1 and p < 1.
CardPose blend_pose(const PoseBlend& blend, const Tween& transition, double t);
// The transition's further pose blend; absent when its mode is 2.
std::optional<CardPose> extra_pose_at(const Transition& transition, double t);
// pair.from + (pair.to - pair.from) * p, p the transition's eased value.
float transition_scalar(const Transition& transition, ScalarPair pair, double t);

struct CameraPose {
  float distance = 0, yaw = 0, tilt = 0;
  friend bool operator==(const CameraPose&, const CameraPose&) = default;
};
// The orbit's distance, angle and tilt, each blended from the transition's
// start value where it carries one.
CameraPose camera_at(const Orbit& orbit, const Transition& transition, double t);

// Moves the running channels of the block forward by a pause of `by_ms`
// that began at `at_ms`; settled channels stay, so nothing jumps on resume.
void shift_running(Channels& block, double by_ms, double at_ms);

// The earliest end among the running optional tweens of the block, the
// cards' presence tweens running towards exactly 0, and (with_master) the
// transition; absent when none runs.
std::optional<double> next_tween_end(const Channels& block, std::span<const Tween> card_tweens, bool with_master,
                                     double t);

// The deck's slide motion.
struct Slide {
  std::uint64_t key = 0;
  float offset_x = 0;
  float alpha = 0;
  friend bool operator==(const Slide&, const Slide&) = default;
};
struct DeckMotion {
  std::vector<Slide> slides;  // as they were when the motion began
  Tween tween;
  std::uint64_t current = 0;
  float width = 0;
  std::uint8_t fade = 0;
};
std::optional<Slide> deck_slide_at(const DeckMotion& motion, std::uint64_t key, double t);
// Every visible slide, sorted by key.
std::vector<Slide> deck_visible_slides(const DeckMotion& motion, double t);

}  // namespace dashboard_scene
