// Under ThreadSanitizer a report fails the process that has it, however that
// process ends: the first report ends it at once with exit code 66
// (halt_on_error=1: built into every binary, cmake/sanitizer_defaults.cpp.in,
// and set by the test runs, cmake/Tavrin.cmake). A process that leaves
// through _Exit skips the check at exit that would otherwise turn its reports
// into a failing code, so without the halt a raced run that ends that way (the
// scripted client's death-test child does) passed with its own code. Without
// the sanitizer there is nothing to check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

#if defined(__SANITIZE_THREAD__)
// Written by two threads with nothing ordering the writes.
int unguarded = 0;

[[gnu::noinline]] void race() {
  std::thread other([] { ++unguarded; });
  ++unguarded;
  other.join();
}

TEST(ThreadReportDeathTest, ARaceEndsTheProcessWithTheReportsCodeThoughItLeavesThroughExit) {
  // A fresh process for the child: ThreadSanitizer does not follow a fork of
  // a process that has run threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        race();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(66), "ThreadSanitizer: data race");
}
#endif

}  // namespace
