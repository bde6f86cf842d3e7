/*
 * Turns measured frame costs and vblank times into the moment a window should start drawing, and
 * feeds the outcome back into the next guess. CPU parts stored by serial are joined with GPU times
 * into a cost ring; phase_and_budget reads that ring through predict_phase, due_instant counts the
 * phase back from the expected vblank, and classify_due decides whether to draw now. After the
 * acquire, learn_from_acquire moves the vblank anchor and interval that the next due_instant
 * reads, and charges missed presents to the same cost ring. The functions take the time as
 * arguments and keep their state in the structs passed in, without locking.
 */
#include "dashboard-gfx/phase.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/num.hpp"
#include "base/panic.hpp"

namespace dashboard_gfx::phase {
namespace {

using MsF = std::chrono::duration<float, std::milli>;
using MsD = std::chrono::duration<double, std::milli>;

float ms_of(Duration d) { return std::chrono::duration_cast<MsF>(d).count(); }
// The negated test sends NaN to zero along with zero and negative input. Other values round to
// whole nanoseconds, so 1.5 ms becomes 1,500,000.
Duration duration_of_ms(double ms) {
  if (!(ms > 0)) return Duration{0};
  return Duration{base::saturating_cast<std::int64_t>(std::round(ms * 1e6))};
}
Duration saturating_since(Instant later, Instant earlier) { return later > earlier ? later - earlier : Duration{0}; }

Duration times_three(Duration d) {
  auto r = base::checked_mul<std::int64_t>(d.count(), 3);
  if (!r) base::panic("overflow when multiplying duration by scalar");
  return Duration{*r};
}

// Panics on overflow instead of wrapping, since a wrapped instant would compare as far in the past
// and make a window look due.
Instant add_checked(Instant t, Duration d) {
  auto r = base::checked_add<std::int64_t>(t.time_since_epoch().count(),
                                           std::chrono::duration_cast<Instant::duration>(d).count());
  if (!r) base::panic("overflow when adding duration to instant");
  return Instant{Instant::duration{*r}};
}

}  // namespace

std::string_view reason_name(DrawReason r) {
  switch (r) {
    case DrawReason::Fresh: return "fresh";
    case DrawReason::Timer: return "timer";
    case DrawReason::Landed: return "landed";
    case DrawReason::Retry: return "retry";
    case DrawReason::Skip: return "skip";
  }
  return "skip";
}

// ---- Rings ------------------------------------------------------------------

std::optional<float> ring_max(const Ring& ring) {
  std::optional<float> best;
  for (float s : ring.samples) {
    // A NaN in first place would otherwise stay as the maximum, because every comparison with it
    // is false.
    if (std::isnan(s)) continue;
    if (!best || s > *best) best = s;
  }
  return best;
}

std::optional<float> median_interval(const Ring& ring) {
  if (ring.samples.empty()) return std::nullopt;
  // Sorts a copy, because the ring's own order is by arrival and decides which sample is dropped
  // next.
  std::vector<float> sorted(ring.samples.begin(), ring.samples.end());
  std::stable_sort(sorted.begin(), sorted.end(), base::TotalLess{});
  // With four samples this picks index 1, with five index 2, so the result is a value that was
  // really measured, never an average.
  return sorted[(sorted.size() - 1) / 2];
}

// ---- Pose lead --------------------------------------------------------------

double pose_at(PoseLead& lead, double now_ms, bool clock_fixed, double interval_ms) {
  // Returns before last_pose_ms is touched, so fixed-clock calls leave no floor for later poses.
  if (clock_fixed) return now_ms;
  double ahead = 0;
  // With a 16 ms interval the lead is capped at 96 ms, so a median of 120 ms counts as 96. With no
  // samples yet the pose is the clock reading.
  if (const std::optional<float> m = median_interval(lead.leads))
    ahead = std::clamp(double(*m), 0.0, std::max(interval_ms, 0.0) * kPoseLeadIntervals);
  double pose = now_ms + ahead;
  // If the last pose was 130 and the clock now reads 110 with a lead of 12, the result is held at
  // 130 rather than 122.
  if (lead.last_pose_ms && pose < *lead.last_pose_ms) pose = *lead.last_pose_ms;
  lead.last_pose_ms = pose;
  return pose;
}

void learn_pose_lead(PoseLead& lead, double read_ms, double presented_ms) {
  const double d = presented_ms - read_ms;
  // A NaN or infinite sample would spoil the median that pose_at adds to the clock, so it is
  // dropped; a negative one is stored as zero.
  if (!std::isfinite(d)) return;
  lead.leads.push(static_cast<float>(std::max(d, 0.0)));
}

// Forgets what was learned about the display but keeps the stored frame, the flags and the missed
// count. Until a new vblank is learned, due_instant answers none and interval_or falls back to the
// caller's frame interval.
void PacingEntry::reset() {
  last_vblank.reset();
  interval.reset();
  present_target.reset();
  last_acquire.reset();
  interval_samples.samples.clear();
}

void PacingStats::store_cpu_part(std::uint64_t serial, float cpu_ms) {
  // Storing serial 20 drops serials up to and including 4. Below 16 nothing is dropped, as the
  // unsigned subtraction would wrap and clear the whole map.
  serial_cpu_ms[serial] = cpu_ms;
  // Entries 16 or more below the inserted serial go.
  if (serial >= 16) serial_cpu_ms.erase(serial_cpu_ms.begin(), serial_cpu_ms.upper_bound(serial - 16));
}

// The CPU part is consumed here, so a serial lands at most once per stored part; an unknown or
// already pruned serial changes nothing and answers none.
std::optional<float> land_gpu_time(PacingStats& stats, std::uint64_t serial, float gpu_ms) {
  auto it = stats.serial_cpu_ms.find(serial);
  if (it == stats.serial_cpu_ms.end()) return std::nullopt;
  const float cpu = it->second;
  stats.serial_cpu_ms.erase(it);
  const float gpu = std::max(gpu_ms, 0.0f);
  stats.last_gpu_ms = gpu;
  const float total = gpu + cpu;
  stats.cost.push(std::max(total, 0.0f));
  stats.last_total_ms = total;
  return total;
}

// ---- Prediction -------------------------------------------------------------

PhasePrediction predict_phase(PacingStats& stats, float k) {
  // The slack is the largest recent timer overshoot. Below the spin limit, up to 1 ms is taken
  // off, the same amount spin_shortening_ms answers: 1.4 leaves 0.4, while 2.5 stays 2.5.
  float h = ring_max(stats.timer_slop).value_or(0.0f);
  if (h > 0 && h < kSpinLimitMs) h -= std::min(h, 1.0f);
  const float n_slack = std::max(h, 0.0f);
  float z = kDeclaredAcquireSlopMs;
  if (!stats.acquire.samples.empty())
    z = std::max(*std::min_element(stats.acquire.samples.begin(), stats.acquire.samples.end()), 0.0f);
  // The phase may not exceed the interval less 1 ms, with a floor of 1 ms for very short
  // intervals.
  const float m = std::max(k - 1.0f, 1.0f);
  PhasePrediction out;
  out.slack_ms = n_slack;
  const std::size_t n = stats.cost.size();
  // Until the cost ring holds 60 samples, its full capacity, the phase is half the interval: 8 ms
  // for 16.
  if (n < 60) {
    out.phase_ms = std::min(m, std::max(1.0f, k * 0.5f));
    out.saturated = false;
    stats.saturation_streak = 0;
  } else {
    std::vector<float> sorted(stats.cost.samples.begin(), stats.cost.samples.end());
    std::stable_sort(sorted.begin(), sorted.end(), base::TotalLess{});
    // The 95th percentile by rank: with 60 samples the rank is 57, index 56, leaving three larger
    // samples to the fading below.
    const std::size_t idx = std::min<std::size_t>(static_cast<std::size_t>(std::ceil(double(n) * 0.95)), n) - 1;
    const float j = sorted[idx];
    float f = j;
    // Costs above the percentile still count, but fade with age, newest first. With a percentile
    // of 8, a spike of 14 gives 14 when newest and 8 + 6 * 0.5 = 11 at age 30.
    std::size_t age = 0;
    for (auto it = stats.cost.samples.rbegin(); it != stats.cost.samples.rend(); ++it, ++age)
      f = std::max(f, j + std::max(*it - j, 0.0f) * (1.0f - float(age) / 60.0f));
    const float p = f + n_slack + z;
    out.phase_ms = std::min(m, std::max(1.0f, p));
    out.saturated = m <= p;
    if (out.saturated) {
      if (stats.saturation_streak < std::numeric_limits<std::uint32_t>::max()) ++stats.saturation_streak;
    } else {
      stats.saturation_streak = 0;
    }
  }
  stats.last_phase_ms = out.phase_ms;
  return out;
}

// An override replaces only the phase; the prediction still runs and updates last_phase_ms and the
// saturation streak. The budget is the phase less the slack, so 8 ms with 0.4 ms slack leaves 7.6.
PhaseBudget phase_and_budget(PacingStats& stats, float interval_ms, std::optional<Duration> override_phase) {
  PhaseBudget out;
  out.prediction = predict_phase(stats, interval_ms);
  out.render_phase = override_phase ? *override_phase : duration_of_ms(std::max(out.prediction.phase_ms, 0.0f));
  const double phase_ms = std::chrono::duration_cast<MsD>(out.render_phase).count();
  out.budget = duration_of_ms(std::max(phase_ms - std::max(out.prediction.slack_ms, 0.0f), 0.0));
  return out;
}

// ---- Due windows ------------------------------------------------------------

std::optional<Instant> due_instant(const PacingEntry& entry, Instant now, Duration frame_interval,
                                   Duration render_phase, bool occluded) {
  if (!entry.last_vblank) return std::nullopt;
  const Duration interval = entry.interval_or(frame_interval);
  if (saturating_since(now, *entry.last_vblank) > times_three(interval)) return std::nullopt;
  if (occluded) return std::nullopt;
  // With a 16 ms interval and a 10 ms phase the frame is due 6 ms after the last vblank. A phase
  // as long as the interval makes it due at that vblank.
  const Duration lead = interval > render_phase ? interval - render_phase : Duration{0};
  return add_checked(*entry.last_vblank, lead);
}

DrawReason classify_due(const PacingEntry& entry, const DueInputs& in, Instant due, Instant now) {
  if (!in.has_entry) return DrawReason::Skip;
  const bool nothing = !in.has_last_frame || in.occluded;
  bool is_new = false;
  if (in.fresh) {
    if (nothing) return DrawReason::Skip;
    is_new = true;
  } else {
    if (nothing) return DrawReason::Skip;
    // Without a fresh frame, a stored one that was never drawn (state 0 or 1) still counts as new.
    is_new = entry.stored_state == 1 || entry.stored_state == 0;
  }
  // A timed wake can only push the due instant later. An idle wake needs a reason to draw: new
  // content, a wanted frame, or a landing that is both pending and landable.
  if (in.wake.kind == WakeState::Kind::At) {
    if (in.wake.at > due) due = in.wake.at;
  } else if (in.wake.kind == WakeState::Kind::Idle) {
    if (!(is_new || entry.wants_frame || (entry.landed_pending && entry.landable))) return DrawReason::Skip;
  }
  if (now < due) return DrawReason::Skip;
  if (is_new) return DrawReason::Fresh;
  // Under a timed wake, due was raised to at least wake.at, so getting here means that time has
  // come and the answer is Retry.
  if (in.wake.kind != WakeState::Kind::At || now < in.wake.at)
    return entry.wants_frame ? DrawReason::Timer : DrawReason::Landed;
  return DrawReason::Retry;
}

Instant present_target(Instant last_vblank, Duration interval, Instant now, double budget_ms) {
  const double interval_ms = std::chrono::duration_cast<MsD>(interval).count();
  if (!(interval_ms > 0)) return last_vblank;
  const double elapsed_ms = std::chrono::duration_cast<MsD>(saturating_since(now, last_vblank)).count();
  // The 0.05 lets a frame overrun a vblank by a twentieth of an interval and still aim at it: at
  // 16 ms, 16.5 ms of elapsed time plus budget gives 1, while 20 ms gives 2. The minimum of 1
  // keeps the target after the last vblank.
  const double n = std::max(1.0, std::ceil((elapsed_ms + budget_ms) / interval_ms - 0.05));
  auto total = base::checked_mul<std::int64_t>(interval.count(), base::saturating_cast<std::int64_t>(n));
  if (!total) base::panic("overflow when adding duration to instant");
  return add_checked(last_vblank, Duration{*total});
}

// ---- Slop -------------------------------------------------------------------

void record_timer_slop(PacingStats& stats, float overshoot_ms) {
  // Written as a negation so that NaN is refused together with negative values.
  if (!(overshoot_ms >= 0)) return;
  stats.timer_slop.push(overshoot_ms);
  if (!stats.timer_slop_max_ever || overshoot_ms > *stats.timer_slop_max_ever) stats.timer_slop_max_ever = overshoot_ms;
}

float spin_shortening_ms(const PacingStats& stats) {
  auto h = ring_max(stats.timer_slop);
  if (!h || !(*h > 0 && *h < kSpinLimitMs)) return 0;
  return std::min(*h, 1.0f);
}

std::optional<std::string> note_acquire_cost(PacingStats& stats, float cost_ms) {
  // Storing stops at the ring's capacity, so this function never evicts an early sample, and NaN
  // is refused. predict_phase uses the smallest one in place of the declared slop.
  if (!(cost_ms < kBlockingAcquireMs) || stats.acquire.size() >= 8) return std::nullopt;
  stats.acquire.push(std::max(cost_ms, 0.0f));
  if (stats.acquire_announced) return std::nullopt;
  stats.acquire_announced = true;
  const float smallest = *std::min_element(stats.acquire.samples.begin(), stats.acquire.samples.end());
  return fmt::format(
      "[render] acquire slop measured: {:.3f} ms (the acquire-first call's own cost, a free acquire; c3)\n", smallest);
}

// ---- Refresh learning -------------------------------------------------------

Judgement learn_from_acquire(PacingEntry& entry, PacingStats& stats, const LearnInputs& in,
                             std::optional<Instant>& iteration_vblank) {
  Judgement j;
  j.anchor_before = entry.last_vblank;
  j.pulse_before = entry.interval_or(in.frame_interval);
  // An acquire that took this long is taken to have waited for the display, so the time right
  // after it serves as a vblank.
  j.blocked = in.cost_ms >= kBlockingAcquireMs;
  const double fi_ms = std::chrono::duration_cast<MsD>(in.frame_interval).count();
  std::optional<std::int64_t> late;
  if (j.blocked) {
    // a. Interval learning.
    if (entry.last_vblank) {
      // Must run before last_vblank is overwritten further down, or the elapsed time would be
      // zero.
      const Duration since = saturating_since(in.now, *entry.last_vblank);
      const Duration limit = times_three(entry.interval_or(in.frame_interval));
      const double elapsed_ms = std::chrono::duration_cast<MsD>(since).count();
      if (since <= limit && fi_ms > 0 && elapsed_ms > 0) {
        // Splits the elapsed time over whole frame intervals: 33 ms at 16 ms is 2 pulses, giving a
        // sample of 16.5.
        const double n = std::max(1.0, std::round(elapsed_ms / fi_ms));
        j.grid_pulses = base::saturating_cast<std::uint32_t>(n);
        const double sample = elapsed_ms / n;
        if (sample > 0) {
          entry.interval_samples.push(static_cast<float>(sample));
          const float median = *median_interval(entry.interval_samples);
          // The learned interval can be shorter than the frame interval but never longer, so a
          // 16.5 ms median is cut to 16.
          entry.interval = std::min(duration_of_ms(median), in.frame_interval);
        }
      }
    }
    // b. Missed presents.
    if (entry.present_target) {
      const double iv = std::chrono::duration_cast<MsD>(entry.interval_or(in.frame_interval)).count();
      // Signed on purpose: an early present gives zero or a negative count and is no miss, while
      // 17 ms past the target at a 16 ms interval rounds to 1.
      const double d = std::chrono::duration_cast<MsD>(in.now - *entry.present_target).count();
      late = iv > 0 ? static_cast<std::int64_t>(std::llround(d / iv)) : 0;
      if (*late >= 1) ++entry.missed;
    }
    // c.
    entry.last_vblank = in.now;
    iteration_vblank = in.now;
  } else if (iteration_vblank) {
    // A free acquire shows no vblank of its own, so the window takes the one an earlier window of
    // this iteration saw, if there is one.
    entry.last_vblank = iteration_vblank;
  }
  AcquireRecord rec;
  rec.cost_ms = rec.cost_ms_again = in.cost_ms;
  // 3. The primary window's phase anchor on the process clock.
  if (in.primary && !in.clock_fixed) {
    const double iv = std::chrono::duration_cast<MsD>(entry.interval_or(in.frame_interval)).count();
    if (!stats.anchor_ms) {
      if (j.blocked) stats.anchor_ms = in.acquire_clock_ms;
    } else {
      const double diff = in.acquire_clock_ms - *stats.anchor_ms;
      rec.within = diff >= 0 && diff <= 3 * iv;
      if (j.blocked) {
        if (rec.within && iv > 0) {
          // The anchor stays put while the difference is within three intervals, and only the
          // residual is updated: 33 ms at 16 ms leaves +1. Beyond that, or if the clock reads
          // before the anchor, a blocking acquire sets a new anchor and drops the lock.
          const double n = std::max(1.0, std::round(diff / iv));
          stats.anchor_residual_ms = static_cast<float>(diff - n * iv);
          stats.anchor_locked = true;
        } else {
          stats.anchor_ms = in.acquire_clock_ms;
          stats.anchor_locked = false;
        }
      }
    }
    // A miss is charged as an extra cost so that later frames start earlier: one late interval of
    // 16 ms on top of a prior 10 pushes 26.
    if (j.blocked && late && *late >= 1) {
      const float prior = std::max(stats.last_total_ms.value_or(0.0f), stats.last_phase_ms.value_or(0.0f));
      stats.cost.push(std::max(static_cast<float>(iv * double(*late)), 0.0f) + prior);
    }
    rec.locked = stats.anchor_locked;
    rec.residual_ms = stats.anchor_residual_ms;
  }
  entry.last_acquire = rec;
  j.anchor_after = entry.last_vblank;
  j.pulse_after = entry.interval_or(in.frame_interval);
  return j;
}

GapClass classify_gap(std::optional<Instant> previous, bool continuity, Instant now, Duration frame_interval) {
  GapClass g;
  if (!previous) return g;
  g.gap_ms = ms_of(saturating_since(now, *previous));
  const float i = ms_of(frame_interval);
  // Without continuity the gap is reported but never judged. At 16 ms, a gap above 24 is late and
  // one above 40 is lost, never both.
  if (continuity) {
    g.lost = g.gap_ms > 2.5f * i;
    g.late = !g.lost && g.gap_ms > 1.5f * i;
  }
  return g;
}

}  // namespace dashboard_gfx::phase
