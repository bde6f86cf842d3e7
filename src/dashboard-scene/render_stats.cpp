/*
 * Accumulates per-frame render measurements into a window and turns each full window into one text
 * line. Samples enter through tick, which adds them, and once enough frames are counted formats
 * the line and resets the window. Optional readings keep their own counts, while the frame costs
 * are averaged over all frames of the window. Nothing here locks, so one thread must own the
 * object.
 */
#include "dashboard-scene/render_stats.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "dashboard-scene/report.hpp"

namespace dashboard_scene {

RenderStats::RenderStats(bool gpu_timing, bool phase_shown) : gpu_timing_(gpu_timing), phase_shown_(phase_shown) {}

void RenderStats::add(const RenderSample& s) {
  // A sample may stand for several frames: with frames 3 and encode 6 ms, the sum grows by 6 but
  // the maximum is compared with 2, the cost per frame.
  const double n = std::max<std::uint32_t>(1, s.frames);
  frames_ += std::max<std::uint32_t>(1, s.frames);
  presented_ += std::max<std::uint32_t>(s.presented, s.presented_b);
  unseen_ += s.unseen;
  frames_own_ += std::max<std::uint32_t>(s.frames_own, s.frames_own_b);
  own_timer_ += s.own_timer;
  own_landed_ += s.own_landed;
  own_retry_ += s.own_retry;
  parked_ += s.parked;
  // A zero or negative interval is left out of the sum, yet its frames still count in the divisor
  // of the printed mean.
  if (s.interval > 0) interval_.add(s.interval, n);
  lost_ += s.lost;
  late_ += s.late;
  encode_.add(s.encode, n);
  acquire_.add(s.acquire, n);
  present_.add(s.present, n);
  if (s.gpu) {
    gpu_.add(double(s.gpu->total_ms));
    cyl_.add(s.gpu->cylinder_ms);
    ovl_.add(s.gpu->overlay_ms);
    lead_.add(s.gpu->lead_ms);
  }
  // These arrive as running totals, so the latest values replace the earlier ones instead of being
  // summed; the line compares them with the snapshot from the window's start.
  totals_now_ = {s.skipped, s.refused, s.inverted};
  input_to_present_.add(s.input_to_present);
  packet_age_.add(s.packet_age);
  packet_wait_.add(s.packet_wait);
  phase_missed_ += s.phase_missed;
  phase_budget_.add(s.phase_budget);
  saturated_ = saturated_ || s.saturated;
  edge_wait_.add(s.edge_wait);
  // The sum and the sum of squares are enough to derive the deviation later without storing the
  // readings.
  if (s.anchor_jitter) {
    jitter_sum_ += *s.anchor_jitter;
    jitter_sq_ += double(*s.anchor_jitter) * *s.anchor_jitter;
    ++jitter_count_;
  }
  // The first reading is taken as it is, so a window holding only negative values reports a
  // negative maximum rather than 0.
  if (s.timer_slop) timer_slop_ = timer_slop_ ? std::max(*timer_slop_, double(*s.timer_slop)) : *s.timer_slop;
  gpu_frame_.add(s.gpu_frame);
  pose_lead_.add(s.pose_lead);
  wake_[0] += s.wake_a;
  wake_[1] += s.wake_b;
  wake_[2] += s.wake_c;
  wake_[3] += s.wake_d;
  bodies_returned_ += s.bodies_returned;
  bodies_dropped_ += s.bodies_dropped;
  pulses_a_ += s.pulses_a;
  pulses_b_ += s.pulses_b;
  pulses_measured_ = pulses_measured_ || s.pulses_measured;
  frozen_ += s.frozen;
  for (std::size_t i = 0; i < live_.size(); ++i) live_[i] += s.live_desc[i];
}

// The window can overshoot: 118 frames plus a sample of 5 prints 123, and the surplus is not
// carried into the next window.
std::optional<std::string> RenderStats::tick(const RenderSample& s, bool clock_fixed) {
  add(s);
  if (frames_ < kWindowFrames) return std::nullopt;
  std::string line = format(clock_fixed);
  reset_window();
  return line;
}

// Assigning a fresh object clears every accumulator, including fields added later. Only the two
// lifetime flags and the running totals survive, with start equal to now so the next window's
// difference begins at zero.
void RenderStats::reset_window() {
  RenderStats fresh(gpu_timing_, phase_shown_);
  fresh.totals_start_ = totals_now_;
  fresh.totals_now_ = totals_now_;
  *this = fresh;
}

std::string RenderStats::format(bool clock_fixed) const {
  // At least 1, so formatting before any sample divides by 1 and prints zero means.
  const double n = double(std::max<std::uint64_t>(1, frames_));
  auto stat = [](const Acc& a) { return fmt_pair(a.sum, a.max, a.count); };
  std::string out;
  auto it = std::back_inserter(out);
  fmt::format_to(it, "[perf] render {} frames ({} presented, {} unseen{}): interval {:.1f}/{:.1f} ms, {} lost, {} late",
                 frames_, presented_, unseen_, clock_fixed ? ", clock: FIXED" : "", interval_.sum / n, interval_.max,
                 lost_, late_);
  fmt::format_to(it, " | encode {:.2f}/{:.2f} | acquire {:.2f}/{:.2f} | present {:.2f}/{:.2f} (mean/max ms)",
                 encode_.sum / n, encode_.max, acquire_.sum / n, acquire_.max, present_.sum / n, present_.max);
  fmt::format_to(it, " | gpu {}{}{}{}", fmt_rate(gpu_timing_, gpu_.sum, gpu_.max, gpu_.count),
                 fmt_overlay_stat(cyl_.sum, cyl_.max, cyl_.count, ovl_.sum, ovl_.max, ovl_.count),
                 fmt_lead(lead_.sum, lead_.max, lead_.count), fmt_phase_delta(totals_now_, totals_start_));
  fmt::format_to(it, " | input.to_present {} | packet.age {} | packet.wait {}", stat(input_to_present_),
                 stat(packet_age_), stat(packet_wait_));
  if (phase_shown_)
    fmt::format_to(it, " | phase.missed {}", phase_missed_);
  else
    fmt::format_to(it, " | phase.missed --");
  // The saturation mark is passed on only when the window holds a budget reading to attach it to.
  fmt::format_to(it, " | phase.budget {}",
                 fmt_pair_saturated(phase_budget_.sum, phase_budget_.max, phase_budget_.count,
                                    saturated_ && phase_budget_.count > 0));
  fmt::format_to(it, " | edge.wait {}", stat(edge_wait_));
  if (jitter_count_ == 0) {
    fmt::format_to(it, " | phase.anchor.jitter -");
  } else {
    double mean = jitter_sum_ / jitter_count_;
    // Population deviation from the two sums: readings 1 and 3 give a mean of 2 and sqrt(10 / 2 -
    // 4) = 1. Rounding can push the variance slightly below zero, and the clamp keeps sqrt from
    // returning NaN.
    double sd = std::sqrt(std::max(0.0, jitter_sq_ / jitter_count_ - mean * mean));
    fmt::format_to(it, " | phase.anchor.jitter {:.2f} ({})", sd, jitter_count_);
  }
  if (timer_slop_)
    fmt::format_to(it, " | timer.slop max {:.2f}", *timer_slop_);
  else
    fmt::format_to(it, " | timer.slop max -");
  fmt::format_to(it, " | gpu.frame {} | pose.lead {}", stat(gpu_frame_), stat(pose_lead_));
  fmt::format_to(it, " | wake a {} b {} c {} d {} | bodies {} returned {} dropped", wake_[0], wake_[1], wake_[2],
                 wake_[3], bodies_returned_, bodies_dropped_);
  if (frames_own_ != 0)
    fmt::format_to(it, " | frames.own {} (timer {} landed {} retry {})", frames_own_, own_timer_, own_landed_,
                   own_retry_);
  else
    fmt::format_to(it, " | frames.own {}", frames_own_);
  fmt::format_to(it, " | frames.parked {}", parked_);
  if (pulses_measured_)
    fmt::format_to(it, " | pulses {}/{}", pulses_a_, pulses_b_);
  else
    fmt::format_to(it, " | pulses --");
  if (frozen_ != 0) fmt::format_to(it, " | frozen {}", frozen_);
  out += describe_wakes(live_);
  return out;
}

}  // namespace dashboard_scene
