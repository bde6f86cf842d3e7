// Under AddressSanitizer the test binaries keep every closed library mapped
// until exit (keep_loaded.cpp), so LeakSanitizer names its frames and still
// reaches what its globals hold. The probe library stands in for a driver
// module; the children below exit normally and their exit status says whether
// LeakSanitizer's check at exit passed. Without the sanitizer there is
// nothing to check.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>

namespace {

#if defined(__SANITIZE_ADDRESS__)
using Step = void (*)();

Step probe_step(void* library, const char* name) {
  return reinterpret_cast<Step>(dlsym(library, name));
}

// Out of line and overwritten, so no register or stack slot still points at
// a block when the check runs at exit.
[[gnu::noinline]] void scrub_the_stack() {
  volatile char scratch[16384];
  std::memset(const_cast<char*>(scratch), 0, sizeof scratch);
}

[[gnu::noinline]] void lose_a_block() {
  char* volatile block = static_cast<char*>(std::malloc(4096));
  std::memset(block, 1, 4096);
  block = nullptr;
}

// Opens the probe, runs one of its steps, closes it and exits normally.
[[noreturn]] void run_probe_and_exit(const char* step) {
  void* library = dlopen(TAVRIN_PROBE_LIBRARY, RTLD_NOW);
  if (library == nullptr) std::_Exit(3);
  Step run = probe_step(library, step);
  if (run == nullptr) std::_Exit(4);
  run();
  dlclose(library);
  scrub_the_stack();
  std::exit(0);
}

bool exited_with_failure(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }
#endif

TEST(KeepLoaded, AClosedLibraryStaysMapped) {
#if defined(__SANITIZE_ADDRESS__)
  void* library = dlopen(TAVRIN_PROBE_LIBRARY, RTLD_NOW);
  ASSERT_NE(library, nullptr) << dlerror();
  ASSERT_NE(probe_step(library, "probe_hold_block"), nullptr);
  probe_step(library, "probe_hold_block")();
  ASSERT_EQ(dlclose(library), 0);
  // RTLD_NOLOAD finds a library only while it is mapped.
  void* again = dlopen(TAVRIN_PROBE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(again, nullptr) << "the probe library was unmapped by its last dlclose";
#else
  GTEST_SKIP() << "built without AddressSanitizer";
#endif
}

TEST(KeepLoadedDeathTest, WhatAClosedLibraryHoldsIsNoLeak) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_probe_and_exit("probe_hold_block"), testing::ExitedWithCode(0), "");
#else
  GTEST_SKIP() << "built without AddressSanitizer";
#endif
}

TEST(KeepLoadedDeathTest, ALeakInAClosedLibraryIsReportedUnderItsName) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_probe_and_exit("probe_lose_block"), exited_with_failure,
              "detected memory leaks.*(probe_lose_block|keep_loaded_probe)");
#else
  GTEST_SKIP() << "built without AddressSanitizer";
#endif
}

TEST(KeepLoadedDeathTest, ALeakInOurCodeStillFailsTheRun) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        lose_a_block();
        scrub_the_stack();
        std::exit(0);
      },
      exited_with_failure, "detected memory leaks");
#else
  GTEST_SKIP() << "built without AddressSanitizer";
#endif
}

}  // namespace
