#pragma once
// Frame pacing of the render thread: which windows an iteration draws and
// why, when the loop wakes next, how long it may sleep before it spins, and
// what it learns about the display's refresh from each present.
//
// One `PacingEntry` per window and one `PacingStats` per loop, both owned by
// the render thread. Two modes, fixed at thread start: phase mode off (draw
// as soon as there is something new; the vsync'd present paces) and phase
// mode on (predict how long a frame takes and start it that long before the
// window's next vblank). Everything here is pure bookkeeping over instants
// and millisecond figures; the loop (threaded.cpp) does the waiting.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "dashboard-gfx/frame.hpp"
#include "dashboard-gfx/host.hpp"

namespace dashboard_gfx::phase {

enum class DrawReason : std::uint8_t { Fresh = 0, Timer = 1, Landed = 2, Retry = 3, Skip = 4 };
std::string_view reason_name(DrawReason r);  // "fresh", "timer", "landed", "retry"

inline constexpr float kDeclaredAcquireSlopMs = 0.3f;
inline constexpr float kSpinLimitMs = 2.0f;
inline constexpr float kBlockingAcquireMs = 1.0f;

// A bounded ring of f32 samples: at capacity the oldest goes first.
struct Ring {
  std::size_t capacity = 60;
  std::deque<float> samples;
  void push(float v) {
    if (samples.size() >= capacity) samples.pop_front();
    samples.push_back(v);
  }
  std::size_t size() const { return samples.size(); }
};
std::optional<float> ring_max(const Ring& ring);         // NaN samples ignored
std::optional<float> median_interval(const Ring& ring);  // the lower median

struct AcquireRecord {
  bool within = false;
  float cost_ms = 0, cost_ms_again = 0;
  bool locked = false;
  float residual_ms = 0;
};

struct PacingEntry {
  std::optional<Instant> last_vblank;
  std::optional<Duration> interval;
  Ring interval_samples{15, {}};
  std::optional<Instant> present_target;
  // The stored frame: generation, state (2 nothing undrawn, 1 undrawn new
  // content, 0 undrawn unchanged) and the process time it arrived.
  std::uint64_t stored_generation = 0;
  std::uint8_t stored_state = 2;
  double stored_arrival_ms = 0;
  // The last presented frame.
  double presented_clock_ms = 0, presented_scene_ms = 0;
  std::uint64_t presented_generation = 0;
  std::uint8_t presented_state = 2;  // 2: none
  std::optional<AcquireRecord> last_acquire;
  std::uint32_t missed = 0;
  bool wants_frame = false;
  bool landed_pending = false;
  bool landable = false;
  bool animating = false;
  bool presented_before = false;
  bool readback_requested = false;
  // The last drawn frame left work for later frames (builds still pending).
  bool work_pending = false;

  // On SetVsync, SetPhaseDuration and a rebuilding Resize.
  void reset();
  Duration interval_or(Duration frame_interval) const { return interval.value_or(frame_interval); }
};

struct PacingStats {
  Ring cost{60, {}};
  std::map<std::uint64_t, float> serial_cpu_ms;
  std::optional<float> last_gpu_ms, last_total_ms;
  std::optional<float> last_phase_ms;
  std::uint32_t saturation_streak = 0;
  Ring timer_slop{60, {}};
  std::optional<float> timer_slop_max_ever;
  Ring acquire{8, {}};
  bool acquire_announced = false;
  // The primary window's phase anchor on the process clock.
  std::optional<double> anchor_ms;
  bool anchor_locked = false;
  float anchor_residual_ms = 0;

  // Stores a frame's CPU part; drops serials 16 or more below it.
  void store_cpu_part(std::uint64_t serial, float cpu_ms);
};

std::optional<float> land_gpu_time(PacingStats& stats, std::uint64_t serial, float gpu_ms);

struct PhasePrediction {
  float phase_ms = 0;
  float slack_ms = 0;
  bool saturated = false;
};
PhasePrediction predict_phase(PacingStats& stats, float interval_ms);

// The iteration's render phase and budget from the primary window's
// interval (`override_phase` wins when set).
struct PhaseBudget {
  Duration render_phase{0};
  Duration budget{0};
  PhasePrediction prediction;
};
PhaseBudget phase_and_budget(PacingStats& stats, float interval_ms, std::optional<Duration> override_phase);

// Phase mode: the instant the window's next frame should start, or none
// (no vblank yet, a vblank older than three intervals, an occluded target).
std::optional<Instant> due_instant(const PacingEntry& entry, Instant now, Duration frame_interval,
                                   Duration render_phase, bool occluded);

struct DueInputs {
  bool has_entry = true;
  bool has_last_frame = false;
  bool occluded = false;
  bool fresh = false;  // a frame was taken for the window in this wake
  WakeState wake;
};
DrawReason classify_due(const PacingEntry& entry, const DueInputs& in, Instant due, Instant now);

// The vblank a due-list window's frame aims at.
Instant present_target(Instant last_vblank, Duration interval, Instant now, double budget_ms);

// Timer slop: the largest overshoot of a wake goes into the ring.
void record_timer_slop(PacingStats& stats, float overshoot_ms);
// How much a phase-mode wait is shortened by the final spin (0: no spin).
float spin_shortening_ms(const PacingStats& stats);

// Acquire slop: a free acquire (under 1 ms) is stored while fewer than 8
// exist; answers the line to print the first time one is stored.
std::optional<std::string> note_acquire_cost(PacingStats& stats, float cost_ms);

// Learning from a presented window's pre-acquire, with now taken right
// after it. Answers the judgement for the trace.
struct Judgement {
  std::optional<Instant> anchor_before, anchor_after;
  Duration pulse_before{0}, pulse_after{0};
  bool blocked = false;
  std::optional<std::uint32_t> grid_pulses;
};
struct LearnInputs {
  float cost_ms = 0;
  Instant now;
  double acquire_clock_ms = 0;
  Duration frame_interval{0};
  bool primary = false;
  bool clock_fixed = false;
  // A vblank an earlier window of this iteration saw.
  std::optional<Instant> iteration_vblank;
};
Judgement learn_from_acquire(PacingEntry& entry, PacingStats& stats, const LearnInputs& in,
                             std::optional<Instant>& iteration_vblank);

// The scene time a frame is posed at: the instant its picture is expected
// on the screen, not the instant its drawing starts. A frame drawn by the
// software rasteriser reaches the screen a whole draw later (tens of
// milliseconds idle, over a hundred on a loaded machine); posed at the
// start, every animation is shown that far behind where it stands when it
// is seen, and an animation that starts with the input (a layout change, a
// card opening, the deck's push) shows its first frame unmoved. The lead is
// the lower median of the primary window's last presents, each measured
// from its iteration's clock reading to the present's end; it is bounded
// (a stall or two cannot pose frames far ahead), and a pose never goes back
// behind the one before (the lead may shrink between frames). On the fixed
// clock of a scripted run the pose is the clock itself.
struct PoseLead {
  Ring leads{8, {}};
  std::optional<double> last_pose_ms;
};
inline constexpr double kPoseLeadIntervals = 6;  // the bound, in display intervals
// The pose for an iteration whose clock reads `now_ms`.
double pose_at(PoseLead& lead, double now_ms, bool clock_fixed, double interval_ms);
// A presented frame of the primary window: its iteration read the clock at
// `read_ms`, its present ended at `presented_ms`.
void learn_pose_lead(PoseLead& lead, double read_ms, double presented_ms);

// The gap classification of a draw against the previous draw.
struct GapClass {
  float gap_ms = 0;
  bool late = false, lost = false;
};
GapClass classify_gap(std::optional<Instant> previous, bool continuity, Instant now, Duration frame_interval);

}  // namespace dashboard_gfx::phase
