// The sanitizer runs keep LeakSanitizer's check on: its suppressions name
// system libraries only, so memory our code loses still fails the run. The
// child below loses a block and exits normally; under AddressSanitizer the
// leak report must end it with a failure. Without the sanitizer there is
// nothing to check.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Out of line and overwritten, so no register or stack slot still points at
// the block when the check runs at exit.
[[gnu::noinline]] void lose_a_block() {
  char* volatile block = static_cast<char*>(std::malloc(4096));
  std::memset(block, 1, 4096);
  block = nullptr;
}

[[gnu::noinline]] void scrub_the_stack() {
  volatile char scratch[16384];
  std::memset(const_cast<char*>(scratch), 0, sizeof scratch);
}
#endif

TEST(LeakCheckDeathTest, ALeakInOurCodeFailsTheRun) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        lose_a_block();
        scrub_the_stack();
        std::exit(0);
      },
      [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }, "detected memory leaks");
#else
  GTEST_SKIP() << "built without AddressSanitizer";
#endif
}

}  // namespace
