// Frame pacing: the phase prediction and its switch at 60 samples, timer
// slop and the final spin, interval learning, due windows and their draw
// reasons, gap classes, GPU cost landing, and the start-up knobs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "dashboard-gfx/phase.hpp"
#include "dashboard-gfx/threaded.hpp"

namespace dashboard_gfx::phase {
namespace {

using namespace std::chrono_literals;
const Duration kFrame = kDefaultFramePeriod;
const float kFrameMs = 16.666668f;

TEST(PredictPhase, HalfAnIntervalUntil60SamplesThenP95) {
  PacingStats stats;
  for (int i = 0; i < 59; ++i) stats.cost.push(5.0f);
  auto p = predict_phase(stats, kFrameMs);
  EXPECT_NEAR(p.phase_ms, kFrameMs / 2, 1e-4);
  EXPECT_FALSE(p.saturated);
  stats.cost.push(5.0f);  // the 60th sample: all equal c gives f = c
  p = predict_phase(stats, kFrameMs);
  EXPECT_NEAR(p.phase_ms, 5.0f + 0.0f + kDeclaredAcquireSlopMs, 1e-4);  // c + N + Z
  // Costs beyond the interval saturate at K - 1.
  PacingStats heavy;
  for (int i = 0; i < 60; ++i) heavy.cost.push(40.0f);
  p = predict_phase(heavy, kFrameMs);
  EXPECT_NEAR(p.phase_ms, kFrameMs - 1, 1e-4);
  EXPECT_TRUE(p.saturated);
  EXPECT_EQ(heavy.saturation_streak, 1u);
  predict_phase(heavy, kFrameMs);
  EXPECT_EQ(heavy.saturation_streak, 2u);
  // A recent spike raises f above the p95 sample, fading with age.
  PacingStats spike;
  for (int i = 0; i < 59; ++i) spike.cost.push(4.0f);
  spike.cost.push(10.0f);  // age 0: f = 10
  EXPECT_NEAR(predict_phase(spike, kFrameMs).phase_ms, 10.0f + kDeclaredAcquireSlopMs, 1e-4);
}

TEST(PredictPhase, TimerSlopAndSpinByTable) {
  struct Case {
    float slop, shorter, n;
  } cases[] = {{0.6f, 0.6f, 0.0f}, {1.5f, 1.0f, 0.5f}, {2.0f, 0.0f, 2.0f}};
  for (const auto& c : cases) {
    PacingStats stats;
    record_timer_slop(stats, c.slop);
    EXPECT_NEAR(spin_shortening_ms(stats), c.shorter, 1e-6) << c.slop;
    EXPECT_NEAR(predict_phase(stats, kFrameMs).slack_ms, c.n, 1e-6) << c.slop;
  }
  PacingStats none;
  EXPECT_EQ(spin_shortening_ms(none), 0.0f);
  record_timer_slop(none, std::numeric_limits<float>::quiet_NaN());
  record_timer_slop(none, -1);
  EXPECT_EQ(none.timer_slop.size(), 0u);
}

TEST(Rings, MaxMedianAndCapacity) {
  Ring r{3, {}};
  EXPECT_FALSE(ring_max(r));
  EXPECT_FALSE(median_interval(r));
  for (float v : {5.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 3.0f}) r.push(v);
  EXPECT_EQ(r.size(), 3u);  // the oldest (5) went
  EXPECT_EQ(ring_max(r), 3.0f);
  Ring even{4, {}};
  for (float v : {4.0f, 1.0f, 3.0f, 2.0f}) even.push(v);
  EXPECT_EQ(median_interval(even), 2.0f);  // the lower median
}

TEST(Learning, IntervalSamplesAndTheThreeIntervalLimit) {
  const Instant t0 = std::chrono::steady_clock::now();
  struct Case {
    Duration since;
    bool sampled;
    float sample;
  } cases[] = {{40ms, true, 20.0f}, {60ms, false, 0}};
  for (const auto& c : cases) {
    PacingEntry e;
    PacingStats stats;
    e.last_vblank = t0;
    std::optional<Instant> vblank;
    LearnInputs in{1.5f, t0 + c.since, 0, kFrame, false, false, std::nullopt};
    auto j = learn_from_acquire(e, stats, in, vblank);
    EXPECT_TRUE(j.blocked);
    EXPECT_EQ(e.last_vblank, t0 + c.since);  // the vblank always moves
    EXPECT_EQ(e.interval_samples.size(), c.sampled ? 1u : 0u);
    if (c.sampled) {
      EXPECT_NEAR(e.interval_samples.samples.back(), c.sample, 1e-3);
      EXPECT_EQ(j.grid_pulses, 2u);
      EXPECT_EQ(e.interval, kFrame);  // never above frame_interval
    }
  }
  // A free acquire takes the vblank an earlier window saw.
  PacingEntry free_entry;
  PacingStats stats;
  std::optional<Instant> vblank = t0;
  learn_from_acquire(free_entry, stats, {0.2f, t0 + 5ms, 0, kFrame, false, false, std::nullopt}, vblank);
  EXPECT_EQ(free_entry.last_vblank, t0);
}

TEST(Learning, MissedPresentsAndSyntheticCost) {
  const Instant t0 = std::chrono::steady_clock::now();
  PacingEntry e;
  PacingStats stats;
  stats.last_phase_ms = 8.0f;
  e.last_vblank = t0;
  e.present_target = t0 + 16ms;
  std::optional<Instant> vblank;
  stats.anchor_ms = 100.0;
  learn_from_acquire(e, stats, {2.0f, t0 + 33ms, 133.0, kFrame, true, false, std::nullopt}, vblank);
  EXPECT_EQ(e.missed, 1u);
  ASSERT_EQ(stats.cost.size(), 1u);  // interval * late + the last prediction
  EXPECT_NEAR(stats.cost.samples.back(), 16.5f * 1 + 8.0f, 1e-3);  // the learnt interval (33 ms / 2)
  EXPECT_TRUE(stats.anchor_locked);
}

TEST(DueWindows, DueInstantRules) {
  const Instant t0 = std::chrono::steady_clock::now();
  PacingEntry e;
  EXPECT_FALSE(due_instant(e, t0, kFrame, 5ms, false));  // no vblank yet
  e.last_vblank = t0;
  EXPECT_EQ(due_instant(e, t0 + 1ms, kFrame, 5ms, false), t0 + (kFrame - 5ms));
  EXPECT_FALSE(due_instant(e, t0 + 1ms, kFrame, 5ms, true));  // occluded
  EXPECT_FALSE(due_instant(e, t0 + 51ms, kFrame, 5ms, false));  // older than three intervals
  EXPECT_EQ(due_instant(e, t0, kFrame, 40ms, false), t0);  // phase beyond the interval: at the vblank
}

TEST(DueWindows, ClassifyByTable) {
  const Instant t0 = std::chrono::steady_clock::now();
  const Instant due = t0 + 10ms;
  struct Case {
    const char* name;
    DueInputs in;
    std::uint8_t stored_state;
    bool wants;
    Instant now;
    DrawReason want;
  } cases[] = {
      {"early fresh frame waits", {true, true, false, true, WakeState::idle()}, 2, false, t0, DrawReason::Skip},
      {"fresh at its due instant", {true, true, false, true, WakeState::idle()}, 2, false, due, DrawReason::Fresh},
      {"no entry", {false, true, false, true, WakeState::idle()}, 2, false, due, DrawReason::Skip},
      {"occluded", {true, true, true, true, WakeState::idle()}, 2, false, due, DrawReason::Skip},
      {"undrawn stored frame", {true, true, false, false, WakeState::idle()}, 1, false, due, DrawReason::Fresh},
      {"idle, nothing wanted", {true, true, false, false, WakeState::idle()}, 2, false, due, DrawReason::Skip},
      {"wants frames: timer", {true, true, false, false, WakeState::idle()}, 2, true, due, DrawReason::Timer},
      {"retry instant passed", {true, true, false, false, WakeState::at_instant(t0 + 5ms)}, 2, false, due,
       DrawReason::Retry},
      {"retry instant later moves the due instant",
       {true, true, false, false, WakeState::at_instant(t0 + 20ms)}, 2, false, due, DrawReason::Skip},
  };
  for (const auto& c : cases) {
    PacingEntry e;
    e.stored_state = c.stored_state;
    e.wants_frame = c.wants;
    EXPECT_EQ(classify_due(e, c.in, due, c.now), c.want) << c.name;
  }
}

TEST(Gaps, LateAndLostByTable) {
  const Instant t0 = std::chrono::steady_clock::now();
  struct Case {
    double intervals;
    bool continuity, late, lost;
  } cases[] = {{1.0, true, false, false}, {1.6, true, true, false}, {2.6, true, false, true},
               {1.6, false, false, false}, {2.6, false, false, false}};
  for (const auto& c : cases) {
    auto gap = classify_gap(t0, c.continuity,
                            t0 + Duration{static_cast<std::int64_t>(c.intervals * double(kFrame.count()))}, kFrame);
    EXPECT_EQ(gap.late, c.late) << c.intervals << " " << c.continuity;
    EXPECT_EQ(gap.lost, c.lost) << c.intervals << " " << c.continuity;
  }
  EXPECT_EQ(classify_gap(std::nullopt, true, t0, kFrame).gap_ms, 0.0f);
}

TEST(PresentTarget, NextVblankPastTheBudget) {
  const Instant t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(present_target(t0, kFrame, t0 + 2ms, 5.0), t0 + kFrame);
  EXPECT_EQ(present_target(t0, kFrame, t0 + 14ms, 5.0), t0 + 2 * kFrame);
  EXPECT_EQ(present_target(t0, Duration{0}, t0 + 14ms, 5.0), t0);
}

TEST(GpuCost, LandsOnlyKnownSerialsAndPrunesOldOnes) {
  PacingStats stats;
  stats.store_cpu_part(3, 2.0f);
  EXPECT_FALSE(land_gpu_time(stats, 4, 1.0f));
  EXPECT_EQ(land_gpu_time(stats, 3, 1.5f), 3.5f);
  EXPECT_EQ(stats.cost.size(), 1u);
  EXPECT_FALSE(land_gpu_time(stats, 3, 1.5f));  // landed once
  stats.store_cpu_part(1, 1.0f);
  stats.store_cpu_part(17, 1.0f);  // 1 is 16 below 17: dropped
  EXPECT_FALSE(land_gpu_time(stats, 1, 1.0f));
  EXPECT_EQ(land_gpu_time(stats, 17, -3.0f), 1.0f);  // GPU time clamped at 0
}

TEST(AcquireSlop, FirstFreeAcquireIsAnnouncedOnce) {
  PacingStats stats;
  EXPECT_FALSE(note_acquire_cost(stats, 1.5f));  // a blocking acquire is no slop sample
  auto line = note_acquire_cost(stats, 0.125f);
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, "[render] acquire slop measured: 0.125 ms (the acquire-first call's own cost, a free acquire; c3)\n");
  EXPECT_FALSE(note_acquire_cost(stats, 0.1f));
  EXPECT_NEAR(predict_phase(stats, kFrameMs).phase_ms, kFrameMs / 2, 1e-4);
}

// A frame is posed where its picture will be seen: the clock reading plus
// the lower median of the last presents' leads, at most six display
// intervals, never behind the pose before it; on the fixed clock of a
// scripted run, at the clock itself.
TEST(PoseLead, FramesArePosedAtTheirExpectedPresent) {
  const double iv = kFrameMs;
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> presents;  // (clock read, present end)
    double now;
    bool fixed;
    double pose;
  } cases[] = {
      {"no present yet: the reading", {}, 1000, false, 1000},
      {"one present 40 ms after its reading", {{100, 140}}, 1000, false, 1040},
      {"the lower median of the leads", {{0, 30}, {100, 190}, {200, 240}, {300, 350}}, 1000, false, 1040},
      {"a stall or two do not move it", {{0, 40}, {100, 900}, {1000, 1040}, {1100, 2100}, {2200, 2240}}, 3000, false,
       3040},
      {"bounded to six intervals", {{0, 500}, {600, 1100}}, 2000, false, 2000 + 6 * iv},
      {"a present before its reading counts as none", {{100, 90}, {200, 190}, {300, 290}}, 1000, false, 1000},
      {"a lead that is not a number is dropped", {{0, std::nan("")}, {100, 120}}, 1000, false, 1020},
      {"the fixed clock: the clock itself", {{100, 140}}, 1000, true, 1000},
  };
  for (const Case& c : cases) {
    PoseLead lead;
    for (const auto& [read, presented] : c.presents) learn_pose_lead(lead, read, presented);
    EXPECT_NEAR(pose_at(lead, c.now, c.fixed, iv), c.pose, 1e-3) << c.what;
  }
  // The lead shrinks (the machine got faster): the next pose waits for the
  // clock instead of going back behind the one shown last.
  PoseLead lead;
  learn_pose_lead(lead, 0, 90);
  EXPECT_NEAR(pose_at(lead, 1000, false, iv), 1090, 1e-3);
  for (int i = 0; i < 8; ++i) learn_pose_lead(lead, 0, 10);
  EXPECT_NEAR(pose_at(lead, 1020, false, iv), 1090, 1e-3);
  EXPECT_NEAR(pose_at(lead, 1100, false, iv), 1110, 1e-3);
}

TEST(StartUp, PhaseModeAndTheEnvText) {
  struct Case {
    const char* value;
    bool fixed, on;
  } cases[] = {{nullptr, false, false}, {"1", false, false}, {"00", false, false}, {" 0", false, false},
               {"false", false, false}, {"0", false, true}, {"0", true, false}};
  for (const auto& c : cases) EXPECT_EQ(phase_mode_requested(c.value, c.fixed), c.on) << (c.value ? c.value : "unset");
  EXPECT_EQ(debug_env_text(nullptr), "None");
  EXPECT_EQ(debug_env_text("0"), "Some(\"0\")");
  EXPECT_EQ(reason_name(DrawReason::Landed), "landed");
}

}  // namespace
}  // namespace dashboard_gfx::phase
