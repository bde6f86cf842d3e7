/*
 * Steps a Runner by hand, one input and one instant at a time, and checks the StepReport that
 * comes back. The executor and the hooks are fakes, so a test decides what a frame yields and when
 * its present arrives: inline through on_publish, or later through notify and a Schedule step.
 * Instants are offsets from one starting point, so nothing sleeps. A Runner test calls make first,
 * then add for a window the runner must know, then input. The FrameClock and ShowGuard tests drive
 * those types directly, without a Runner.
 */
#include "ui-shell/runner.hpp"

#include "fakes.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;
using namespace ui_shell;
using fakes::FakeExecutor;
using fakes::FakeHooks;

constexpr WindowId kWin = 7;

struct RunnerFixture : ::testing::Test {
  Instant t0 = std::chrono::steady_clock::now();
  std::shared_ptr<FakeExecutor> exec = std::make_shared<FakeExecutor>();
  // Borrowed: the App inside the runner owns the hooks, so this is null before make and valid
  // while the runner lives.
  FakeHooks* hooks = nullptr;
  std::unique_ptr<Runner> runner;

  // Overwrites setup.start with t0, so the millisecond values in the records (phase_due_ms,
  // quiet_due_ms) and present_ms count from t0.
  void make(bool threaded, RunnerSetup setup = {}) {
    exec->threaded = threaded;
    auto app = std::make_unique<App>();
    auto h = std::make_unique<FakeHooks>();
    // Taken before the move below, which leaves h empty.
    hooks = h.get();
    app->hooks = std::move(h);
    setup.start = t0;
    runner = std::make_unique<Runner>(std::move(app), exec, std::move(setup));
  }
  void add(WindowId w, bool show_after_first_present = false, std::uint32_t pacing = 0) {
    CreationOptions o;
    o.pacing = pacing;
    o.size = {800, 600};
    o.show_after_first_present = show_after_first_present;
    runner->add_window(w, o, t0);
  }
  StepReport input(RunnerInput::Kind k, WindowId w, Instant at) {
    RunnerInput in;
    in.kind = k;
    in.window = w;
    return runner->step(in, at);
  }
  // Looks for one pair among the redraws and ignores the rest, so a test that needs no redraw at
  // all checks empty() instead.
  static bool has(const std::vector<std::pair<WindowId, Reason>>& v, WindowId w, Reason r) {
    return std::find(v.begin(), v.end(), std::pair<WindowId, Reason>{w, r}) != v.end();
  }
};

TEST_F(RunnerFixture, NoDeadlineAnywhereWaitsForEvents) {
  make(false);
  add(kWin);
  auto r = input(RunnerInput::Kind::AboutToWait, 0, t0);
  // The outer optional says the step decided how to wait; an empty inner one means waiting for
  // events with no deadline.
  ASSERT_TRUE(r.control_flow.has_value());
  EXPECT_FALSE(r.control_flow->has_value());
  EXPECT_FALSE(r.anim_requested);
  EXPECT_TRUE(r.redraws.empty());
}

TEST_F(RunnerFixture, ShowGuardShowsOnFirstPresentInline) {
  make(false);
  add(kWin, true);
  // Set before the step, because an inline executor presents while the redraw is still being
  // handled and the same report must carry the show.
  exec->on_publish[kWin] = fakes::presented(1, true);
  auto r = input(RunnerInput::Kind::Redraw, kWin, t0 + 10ms);
  EXPECT_EQ(r.show, (std::vector<WindowId>{kWin}));
  EXPECT_TRUE(has(r.redraws, kWin, "show"));
  EXPECT_EQ(r.first_present, (std::vector<WindowId>{kWin}));
  EXPECT_EQ(r.frame_outcome, 2);
  EXPECT_TRUE(runner->records.at(kWin).shown);
  // Nothing stays armed after the show, so the 500 ms deadline cannot force a second one.
  EXPECT_FALSE(runner->show_guard.next_deadline());
}

TEST_F(RunnerFixture, ShowGuardForcesTheWindowAfterFiveHundredMilliseconds) {
  // Threaded and without a notify call, so no present ever arrives and the deadline alone can show
  // the window.
  make(true);
  add(kWin, true);
  auto early = input(RunnerInput::Kind::AboutToWait, 0, t0 + 499ms);
  EXPECT_TRUE(early.forced_show.empty());
  // While the guard waits, its deadline must reach the control flow, or the loop would sleep past
  // it with no event to wake it.
  ASSERT_TRUE(early.control_flow && *early.control_flow);
  EXPECT_EQ(**early.control_flow, t0 + 500ms);
  // The deadline is inclusive: 499 ms is too early, exactly 500 ms forces the show.
  auto late = input(RunnerInput::Kind::AboutToWait, 0, t0 + 500ms);
  EXPECT_EQ(late.forced_show, (std::vector<WindowId>{kWin}));
  EXPECT_EQ(late.show, (std::vector<WindowId>{kWin}));
  EXPECT_TRUE(has(late.redraws, kWin, "show"));
  EXPECT_TRUE(runner->records.at(kWin).shown);
}

TEST_F(RunnerFixture, ThreadedWakeIsDeferredUntilThePresentThenWakes) {
  make(true);
  add(kWin);
  hooks->frames[kWin] = {true, true, true};  // owed, in flight
  auto first = input(RunnerInput::Kind::Redraw, kWin, t0);
  EXPECT_EQ(first.frame_outcome, 4);
  // The redraw published frame 1, and the next repaint is held until present 1 lands.
  ASSERT_EQ(runner->records.at(kWin).repaint_after, 1u);
  // A wake with a present still outstanding asks for no redraw; it is counted as deferred and
  // answered when the present lands.
  auto wake = input(RunnerInput::Kind::Wake, kWin, t0 + 1ms);
  EXPECT_TRUE(wake.redraws.empty());
  EXPECT_EQ(wake.deferred, 1u);
  exec->notify(kWin, fakes::presented(1));
  // The notified outcome is picked up by this step, which turns the landed present into the wake
  // held back above.
  auto sched = input(RunnerInput::Kind::Schedule, 0, t0 + 16ms);
  EXPECT_TRUE(has(sched.redraws, kWin, "wake"));
  ASSERT_EQ(sched.landed.size(), 1u);
  EXPECT_EQ(sched.landed[0].second, 0);  // fresh
  EXPECT_FALSE(runner->records.at(kWin).repaint_after);
}

// Two redraws move the awaited present from 1 to 2. Present 1 then lands and is still reported,
// with 1 where the fresh one above gave 0, but it must not start another frame.
TEST_F(RunnerFixture, StalePresentOnThreadedExecutorDoesNotWake) {
  make(true);
  add(kWin);
  hooks->frames[kWin] = {true, true, true};
  input(RunnerInput::Kind::Redraw, kWin, t0);
  input(RunnerInput::Kind::Redraw, kWin, t0 + 1ms);  // repaint_after = 2
  exec->notify(kWin, fakes::presented(1, false, 1));
  auto sched = input(RunnerInput::Kind::Schedule, 0, t0 + 16ms);
  ASSERT_EQ(sched.landed.size(), 1u);
  EXPECT_EQ(sched.landed[0].second, 1);
  EXPECT_FALSE(has(sched.redraws, kWin, "wake"));
}

TEST_F(RunnerFixture, PhasePacingSchedulesTheNextFrameOnePeriodAfterThePresent) {
  RunnerSetup s;
  s.phase_lead = 4.0;
  s.phase_off = false;
  make(true, s);
  add(kWin);
  hooks->frames[kWin] = {true, true, true};
  input(RunnerInput::Kind::Redraw, kWin, t0);
  EventOutcome o = fakes::presented(1);
  // The present happened 100 ms after t0; the phase is computed from this value.
  o.present_ms = 100.0;
  exec->notify(kWin, o);
  // Landing the present wakes nothing at once here: it sets phase_due_ms, and the wake waits for
  // that time.
  auto sched = input(RunnerInput::Kind::Schedule, 0, t0 + 100ms);
  EXPECT_FALSE(has(sched.redraws, kWin, "wake"));
  const double period_ms = runner->records.at(kWin).period * 1000.0;
  ASSERT_TRUE(runner->records.at(kWin).phase_due_ms);
  // With a period of 10 ms, for example, this would be 100 + 10 - 6.5 = 103.5 ms.
  EXPECT_DOUBLE_EQ(*runner->records.at(kWin).phase_due_ms, 100.0 + period_ms - 6.5);
  // Well past the due time, so the step reports the window in phase_due and asks for the wake.
  auto due = input(RunnerInput::Kind::AboutToWait, 0, t0 + 200ms);
  EXPECT_EQ(due.phase_due, (std::vector<WindowId>{kWin}));
  EXPECT_TRUE(has(due.redraws, kWin, "wake"));
}

// A threaded window that animates but has nothing new to publish gets no
// present to wake its next frame: that frame comes a display period later
// (not at once, over and over), and any frame with a packet goes back to
// the present's pacing.
TEST_F(RunnerFixture, AnAnimatingFrameWithNothingToPublishWaitsADisplayPeriod) {
  make(true);
  add(kWin);
  hooks->frames[kWin] = {false, true, false};  // no packet, wants more frames
  input(RunnerInput::Kind::Redraw, kWin, t0);
  const double period_ms = runner->records.at(kWin).period * 1000.0;
  ASSERT_TRUE(runner->records.at(kWin).quiet_due_ms);
  // The quiet frame was drawn at t0, which is 0 ms, so its due time is exactly one period.
  EXPECT_DOUBLE_EQ(*runner->records.at(kWin).quiet_due_ms, period_ms);
  auto early = input(RunnerInput::Kind::AboutToWait, 0, t0 + 5ms);
  EXPECT_FALSE(has(early.redraws, kWin, "anim"));
  ASSERT_TRUE(early.control_flow && *early.control_flow);
  // The period goes through the same cast to clock ticks as the expected value, since the instants
  // are compared exactly.
  EXPECT_EQ(**early.control_flow,
            t0 + std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double, std::milli>(period_ms)));
  // Enough for a 60 Hz period of about 16.7 ms; a period longer than 17 ms would not be due yet.
  auto due = input(RunnerInput::Kind::AboutToWait, 0, t0 + 17ms);
  EXPECT_TRUE(has(due.redraws, kWin, "anim"));
  // The next frame publishes: it waits for its present, not the clock.
  hooks->frames[kWin] = {true, true, true};
  input(RunnerInput::Kind::Redraw, kWin, t0 + 17ms);
  EXPECT_FALSE(runner->records.at(kWin).quiet_due_ms);
  EXPECT_TRUE(runner->records.at(kWin).repaint_after);
  // 23 ms after the last redraw, more than a period, so a leftover clock wait would show up as an
  // anim redraw.
  auto waiting = input(RunnerInput::Kind::AboutToWait, 0, t0 + 40ms);
  EXPECT_FALSE(has(waiting.redraws, kWin, "anim"));
}

TEST_F(RunnerFixture, ResizeToZeroOccludesAndASameSizeResizeThatIsDueDoesNothing) {
  make(false);
  add(kWin);
  RunnerInput in;
  in.kind = RunnerInput::Kind::Resized;
  in.window = kWin;
  // One zero side is enough to occlude the window, even with a height of 300.
  in.width = 0;
  in.height = 300;
  auto zero = runner->step(in, t0);
  EXPECT_TRUE(exec->occluded.contains(kWin));
  EXPECT_TRUE(hooks->frame_dts.empty());
  in.width = 640;
  in.height = 480;
  runner->step(in, t0 + 1ms);
  EXPECT_FALSE(exec->occluded.contains(kWin));
  // One entry after two resizes: the zero size was not passed on to the hooks.
  ASSERT_EQ(hooks->inputs.size(), 1u);
  EXPECT_EQ(hooks->inputs[0].second.kind, ShellInputEvent::Kind::Resized);
  EXPECT_FLOAT_EQ(hooks->inputs[0].second.x, 640.0f);
  EXPECT_EQ(hooks->frame_dts.size(), 1u);
  // The size is unchanged, so neither the executor's resize count nor the frame count moves.
  runner->step(in, t0 + 2ms);
  EXPECT_EQ(exec->resizes.size(), 1u);
  EXPECT_EQ(hooks->frame_dts.size(), 1u);
}

TEST_F(RunnerFixture, InlineAnimationAsksForAnimFramesOrWaitsForTheRetryInstant) {
  make(false);
  add(kWin);
  // Set directly, so the animation branch is reached without drawing a frame first.
  runner->records.at(kWin).owed = true;
  auto anim = input(RunnerInput::Kind::AboutToWait, 0, t0);
  EXPECT_TRUE(has(anim.redraws, kWin, "anim"));
  EXPECT_TRUE(anim.anim_requested);
  // Once the executor names a retry instant, the loop sleeps until then, and the window is listed
  // in retry_pulse.
  exec->deadlines[kWin] = t0 + 30ms;
  auto retry = input(RunnerInput::Kind::AboutToWait, 0, t0 + 1ms);
  EXPECT_EQ(retry.retry_pulse, (std::vector<WindowId>{kWin}));
  ASSERT_TRUE(retry.control_flow && *retry.control_flow);
  EXPECT_EQ(**retry.control_flow, t0 + 30ms);
}

TEST_F(RunnerFixture, InputsForUnknownWindowsDoNothing) {
  make(true);
  // Window 99 was never added. These inputs can still arrive for a window that is gone, so each
  // must leave the report empty and create no frame.
  for (auto k : {RunnerInput::Kind::Resized, RunnerInput::Kind::Wake, RunnerInput::Kind::Occluded,
                 RunnerInput::Kind::Focused, RunnerInput::Kind::Redraw}) {
    auto r = input(k, 99, t0);
    EXPECT_TRUE(r.redraws.empty());
    EXPECT_EQ(r.deferred, 0u);
  }
  EXPECT_TRUE(hooks->frame_dts.empty());
  // A present for an unknown window is not lost silently: the next Schedule step lists it in
  // vanished.
  exec->notify(99, fakes::presented(1));
  auto r = input(RunnerInput::Kind::Schedule, 0, t0);
  EXPECT_EQ(r.vanished, (std::vector<WindowId>{99}));
}

// A frame drawn from rest steps one period: a fade a click starts shows its
// first step in the click's own frame. The next frame measures from the
// click's frame, and a frame at rest again takes one period once more.
TEST(FrameClock, AFrameFromRestStepsOnePeriodAndTheTimelineRunsOnFromIt) {
  FrameClock c;
  Instant t0 = std::chrono::steady_clock::now();
  // After the instant come whether an animation was already running, whether to snap, and the
  // display period in seconds.
  EXPECT_FLOAT_EQ(c.advance(t0, false, false, 0.02f), 0.02f);
  // A running animation steps by the time really elapsed, 16 ms, and not by the 20 ms period.
  EXPECT_NEAR(c.advance(t0 + 16ms, true, false, 0.02f), 0.016f, 1e-4);
  EXPECT_NEAR(c.advance(t0 + 32ms, true, false, 0.02f), 0.016f, 1e-4);
  // The five idle seconds are not played back; without the rest rule the fade would jump by the
  // stall cap.
  EXPECT_FLOAT_EQ(c.advance(t0 + 5s, false, false, 0.02f), 0.02f);
  // No known period: a 60 Hz one; a long period is held to the stall cap.
  FrameClock unknown;
  EXPECT_FLOAT_EQ(unknown.advance(t0, false, false, 0), kRestStep);
  FrameClock slow;
  EXPECT_FLOAT_EQ(slow.advance(t0, false, true, 0.5f), kStallCap);
  // With snapping, the frame after rest still takes its whole period.
  FrameClock snapped;
  snapped.advance(t0, false, true, 0.01f);
  EXPECT_NEAR(snapped.advance(t0 + 10ms, true, true, 0.01f), 0.01f, 1e-6);
}

TEST(FrameClock, StallOverTheCapIsForgiven) {
  FrameClock c;
  Instant t0 = std::chrono::steady_clock::now();
  EXPECT_FLOAT_EQ(c.advance(t0, true, false, 1.0f / 60), 1.0f / 60);
  // Of the 0.5 s gap, 0.1 s is stepped and 0.4 s is written off in forgiven.
  float dt = c.advance(t0 + 500ms, true, false, 1.0f / 60);
  EXPECT_FLOAT_EQ(dt, 0.1f);
  EXPECT_NEAR(c.forgiven, 0.4f, 1e-5);
  // The first advance had no earlier frame to measure from and is not counted.
  EXPECT_EQ(c.frames, 1u);
  // The next frame measures from the forgiven timeline.
  float next = c.advance(t0 + 516ms, true, false, 1.0f / 60);
  // Measured from t0 + 500 ms. If the 0.4 s were carried over, this step would hit the cap again.
  EXPECT_NEAR(next, 0.016f, 1e-4);
}

TEST(FrameClock, SnapRoundsToWholePeriodsAndCountsMultiPulses) {
  FrameClock c;
  Instant t0 = std::chrono::steady_clock::now();
  const float p = 0.01f;
  c.advance(t0, true, true, p);
  // 3.1 periods late: k = floor(3.1 - 0.5) = 2 whole periods.
  EXPECT_NEAR(c.advance(t0 + 31ms, true, true, p), 0.02f, 1e-6);
  // Counts steps of more than one period, so the 20 ms step adds one and the 10 ms step below adds
  // none.
  EXPECT_EQ(c.multi_pulse, 1u);
  // Another 1.2 periods: k = max(floor(0.7), 1) = 1.
  EXPECT_NEAR(c.advance(t0 + 43ms, true, true, p), 0.01f, 1e-6);
  EXPECT_EQ(c.multi_pulse, 1u);
}

TEST(FrameClock, FixedStepAdvancesByTheStepWhileAnimating) {
  FrameClock c;
  Instant t0 = std::chrono::steady_clock::now();
  // The first call starts the timeline and steps by nothing.
  EXPECT_EQ(c.advance_fixed(t0, true, 0.02f), 0.0f);
  // A whole second has passed, yet the step is the fixed 0.02 s: real time does not enter.
  EXPECT_FLOAT_EQ(c.advance_fixed(t0 + 1s, true, 0.02f), 0.02f);
  EXPECT_TRUE(c.fixed);
  EXPECT_EQ(c.advance_fixed(t0 + 2s, false, 0.02f), 0.0f);
  EXPECT_EQ(c.frames, 0u);
}

TEST(ShowGuard, OutcomesArmOrRelease) {
  ShowGuard g;
  Instant t0 = std::chrono::steady_clock::now();
  // The fourth argument is the frame outcome. With 2 or 3 the window may be shown at once, so arm
  // returns true and keeps no deadline.
  EXPECT_TRUE(g.arm(1, 1, 5, 2, t0));
  EXPECT_FALSE(g.next_deadline());
  EXPECT_TRUE(g.arm(1, 1, 5, 3, t0));
  EXPECT_FALSE(g.next_deadline());
  // Outcome 4 waits for present 5, so present 4 does not release the window and present 5 does.
  EXPECT_FALSE(g.arm(1, 1, 5, 4, t0));
  EXPECT_FALSE(g.release_presented(1, 4));
  EXPECT_TRUE(g.release_presented(1, 5));
  // The release above already removed the entry, and a second one finds nothing to release.
  EXPECT_FALSE(g.release(1));
  EXPECT_FALSE(g.arm(2, 0, 0, 0, t0));
  EXPECT_FALSE(g.arm(3, 0, 0, 0, t0 + 10ms));
  // Windows 2 and 3 fall due at 500 and 510 ms; the earlier deadline is reported.
  EXPECT_EQ(g.next_deadline(), t0 + 500ms);
  // Taking an overdue window removes it, so the next call returns window 3 alone.
  EXPECT_EQ(g.take_overdue(t0 + 505ms), (std::vector<WindowId>{2}));
  EXPECT_EQ(g.take_overdue(t0 + 510ms), (std::vector<WindowId>{3}));
  EXPECT_FALSE(g.next_deadline());
}

}  // namespace
