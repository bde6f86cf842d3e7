/*
 * Pins down which time source the process clock uses and how it moves. A first read with no grid
 * set commits it to wall time, while a grid set before that read makes time advance only through
 * step_fixed_clock. The bodies run through isolated, and CHECK_OR_EXIT turns a failed condition
 * into the exit code the parent examines. The order of calls inside a body is the thing under
 * test, so moving a read before or after set_fixed_clock changes the case.
 */
#include "dashboard-scene/clock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>

// The clock is process-global and its arm is decided once, so every case
// runs in a fresh child process (death-test machinery, re-executed).
namespace {

using namespace dashboard_scene;

// Exit code 1 is what makes the parent's expectation of 0 fail. The do/while wrapper keeps the
// macro a single statement, so it can be the unbraced body of a loop.
#define CHECK_OR_EXIT(cond)                                  \
  do {                                                       \
    if (!(cond)) {                                           \
      std::fprintf(stderr, "failed: %s\n", #cond);           \
      std::exit(1);                                          \
    }                                                        \
  } while (0)

// A body that returns ends in exit code 0, so a failed check or a crash fails the test. Use
// CHECK_OR_EXIT inside the body: a failed gtest expectation would be recorded in the child only
// and lost to the parent.
template <class F>
void isolated(F body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Compared as a whole string, so rewording the message in the clock breaks these tests.
constexpr std::string_view kRead =
    "the process clock was already read on the wall arm -- a fixed grid set now would straddle two domains";

TEST(ProcessClock, ReadBeforeGridRefusesTheGridAndStaysOnWall) {
  isolated([] {
    double a = process_clock_ms();
    CHECK_OR_EXIT(set_fixed_clock(16.6) == kRead);
    CHECK_OR_EXIT(!clock_is_fixed());
    CHECK_OR_EXIT(!fixed_clock_frame());
    double b = step_fixed_clock();  // wall arm: the wall time, nothing stepped
    CHECK_OR_EXIT(b >= a);
    CHECK_OR_EXIT(!fixed_clock_frame());
  });
}

TEST(ProcessClock, BadStepIsRefusedWhateverTheState) {
  isolated([] {
    for (double dt : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")})
      CHECK_OR_EXIT(set_fixed_clock(dt) == "the fixed clock's dt must be finite and positive");
    // The smallest positive double is accepted, so the only lower bound is zero. It also shows
    // that the four refusals before it left the clock unset.
    CHECK_OR_EXIT(!set_fixed_clock(std::numeric_limits<double>::denorm_min()));
    process_clock_ms();
    // The step is checked before the state: with a grid set and already read, a bad step still
    // gets the message about dt.
    CHECK_OR_EXIT(set_fixed_clock(-1.0) == "the fixed clock's dt must be finite and positive");
  });
}

TEST(ProcessClock, SecondGridWithoutReadIsAlreadySet) {
  isolated([] {
    CHECK_OR_EXIT(!set_fixed_clock(10.0));
    CHECK_OR_EXIT(set_fixed_clock(10.0) == "the fixed clock was already set");
    process_clock_ms();
    // The same call now gets another message, because a read takes precedence over a grid that is
    // already set.
    CHECK_OR_EXIT(set_fixed_clock(10.0) == kRead);
  });
}

TEST(ProcessClock, AStepIsPendingUntilItsFrameIsMarkedBuilt) {
  isolated([] {
    CHECK_OR_EXIT(!set_fixed_clock(10.0));
    CHECK_OR_EXIT(!fixed_step_pending());  // the grid's origin needs no frame
    step_fixed_clock();
    CHECK_OR_EXIT(fixed_step_pending());
    step_fixed_clock();
    mark_fixed_step_built();  // marks the newest step, and so every earlier one
    CHECK_OR_EXIT(!fixed_step_pending());
    mark_fixed_step_built();
    CHECK_OR_EXIT(!fixed_step_pending());
    step_fixed_clock();
    CHECK_OR_EXIT(fixed_step_pending());
  });
}

TEST(ProcessClock, OnTheWallArmNoStepIsEverPending) {
  isolated([] {
    process_clock_ms();
    step_fixed_clock();
    CHECK_OR_EXIT(!fixed_step_pending());
    mark_fixed_step_built();
    step_fixed_clock();
    CHECK_OR_EXIT(!fixed_step_pending());
  });
}

TEST(ProcessClock, FixedArmStepsOnTheGrid) {
  isolated([] {
    CHECK_OR_EXIT(!set_fixed_clock(10.0));
    double origin = process_clock_ms();
    CHECK_OR_EXIT(origin >= 0.0);
    CHECK_OR_EXIT(fixed_clock_frame() == 0u);
    step_fixed_clock();
    step_fixed_clock();
    double third = step_fixed_clock();
    // The comparison is exact: three steps of 10 must land on origin + 30.0 without rounding
    // drift.
    CHECK_OR_EXIT(third == origin + 30.0);
    CHECK_OR_EXIT(process_clock_ms() == origin + 30.0);
    CHECK_OR_EXIT(fixed_clock_frame() == 3u);
    // The grid does not move with wall time.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    CHECK_OR_EXIT(process_clock_ms() == origin + 30.0);
  });
}

TEST(ProcessClock, FixedArmInstantOfAPassedTimeIsNow) {
  isolated([] {
    CHECK_OR_EXIT(!set_fixed_clock(10.0));
    // Five steps put the clock 50 ms past its origin, so the time 25 ms back is passed but still
    // on the grid's side of the origin.
    for (int i = 0; i < 5; ++i) step_fixed_clock();
    auto before = std::chrono::steady_clock::now();
    auto at = instant_at_ms(process_clock_ms() - 25.0);
    auto after = std::chrono::steady_clock::now();
    CHECK_OR_EXIT(at >= before && at <= after);
    auto ahead = instant_at_ms(process_clock_ms() + 20.0);
    CHECK_OR_EXIT(ahead >= before + std::chrono::milliseconds(20));
  });
}

TEST(ProcessClock, WallArmInstantsFollowTheEpoch) {
  isolated([] {
    double t = process_clock_ms();
    auto now = std::chrono::steady_clock::now();
    auto at = instant_at_ms(t);
    CHECK_OR_EXIT(at <= now);
    // Converting milliseconds held in a double to clock ticks can round, hence the tolerance of a
    // microsecond.
    auto gap = instant_at_ms(t + 100.0) - at - std::chrono::milliseconds(100);
    CHECK_OR_EXIT(gap < std::chrono::microseconds(1) && gap > -std::chrono::microseconds(1));
    // Negative and NaN times are both treated as the epoch itself.
    CHECK_OR_EXIT(instant_at_ms(-5.0) == instant_at_ms(0.0));
    CHECK_OR_EXIT(instant_at_ms(std::nan("")) == instant_at_ms(0.0));
    CHECK_OR_EXIT(process_clock_ms() >= t);
  });
}

}  // namespace
