/*
 * Reads nice values by thread id to show that lowering a worker leaves the calling thread as it
 * was, and checks that the timer request succeeds.
 */
#include "os/thread_priority.hpp"
#include "os/timer_period.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace {

int own_nice() {
  errno = 0;
  return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

TEST(ThreadPriority, LowersOnlyTheCallingThread) {
  int before = own_nice();
  // Outside the nice range, so it can't match if the worker's assertion ends the lambda early.
  int worker_nice = -100;
  std::thread t([&] {
    ASSERT_TRUE(os::set_thread_priority_below_normal());
    worker_nice = own_nice();
  });
  t.join();
  // From 0 this expects 5; from 17 it expects 19, the cap.
  EXPECT_EQ(worker_nice, std::min(before + os::kBelowNormalStep, 19));
  EXPECT_EQ(own_nice(), before);
}

TEST(TimerPeriod, RaiseSucceedsAndRestoreIsHarmless) {
  EXPECT_TRUE(os::raise_timer_period(1).has_value());
  os::restore_timer_period(1);
}

}  // namespace
