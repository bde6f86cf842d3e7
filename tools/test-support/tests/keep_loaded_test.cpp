// Under AddressSanitizer the test binaries keep every closed library mapped
// until exit (keep_loaded.cpp), so LeakSanitizer names its frames and still
// reaches what its globals hold. The probe library stands in for a driver
// module; the children below exit normally and their exit status says whether
// LeakSanitizer's check at exit passed. Without the sanitizer there is
// nothing to check.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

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

// Sets an environment variable for the children of one test (a threadsafe
// death test starts its child with this process's environment) and puts the
// old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

using Where = void* (*)();
using Size = unsigned long (*)();

// Opens the probe, gives this thread the probe's storage holding a block,
// closes the library and exits normally. With `after_a_chunk_header`, the
// storage is first placed in a heap block that begins right after a page's
// first 16 bytes (the chunk header): blocks of its size are taken until one
// begins there and all are given back, that one last, so it is the one the
// loader gets next (the test turns the allocator's quarantine off, so a block
// given back is handed out again at once).
[[noreturn]] void hold_in_thread_storage_and_exit(bool after_a_chunk_header) {
  void* library = dlopen(TAVRIN_PROBE_LIBRARY, RTLD_NOW);
  if (library == nullptr) std::_Exit(3);
  const Step hold = probe_step(library, "probe_hold_block_in_thread_storage");
  const auto where = reinterpret_cast<Where>(dlsym(library, "probe_thread_storage"));
  const auto size = reinterpret_cast<Size>(dlsym(library, "probe_thread_storage_size"));
  if (hold == nullptr || where == nullptr || size == nullptr) std::_Exit(4);
  std::uintptr_t placed = 0;
  if (after_a_chunk_header) {
    constexpr std::size_t kMaxTries = 1 << 16;
    static void* taken[kMaxTries];
    const std::size_t bytes = size();
    std::size_t count = 0;
    void* chosen = nullptr;
    while (count < kMaxTries) {
      void* block = std::malloc(bytes);
      if (reinterpret_cast<std::uintptr_t>(block) % 4096 == 16) {
        chosen = block;
        break;
      }
      taken[count++] = block;
    }
    for (std::size_t i = 0; i < count; ++i) std::free(taken[i]);
    if (chosen == nullptr) std::_Exit(5);
    placed = reinterpret_cast<std::uintptr_t>(chosen);
    std::free(chosen);
  }
  const auto storage = reinterpret_cast<std::uintptr_t>(where());
  if (placed != 0 && storage != placed) {
    std::fprintf(stderr, "the probe's thread storage is at %#zx, not in the block given back at %#zx\n",
                 static_cast<std::size_t>(storage), static_cast<std::size_t>(placed));
    std::_Exit(6);
  }
  hold();
  dlclose(library);
  scrub_the_stack();
  std::exit(0);
}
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

// A library opened at run time keeps its thread-local storage in blocks the
// loader allocates on each thread's first use; what the block points at is
// reachable through it, like what a global points at.
TEST(KeepLoadedDeathTest, WhatAClosedLibraryHoldsInItsThreadStorageIsNoLeak) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(hold_in_thread_storage_and_exit(false), testing::ExitedWithCode(0), "");
#else
  GTEST_SKIP() << "built without AddressSanitizer";
#endif
}

// The sanitizer runtime of GCC 12 takes a thread-storage block that begins 16
// bytes into a page for the layout of glibc before 2.25 and reads the 16 bytes
// before it as that block's start and size. Since glibc 2.25 the block is a
// plain heap block, and those bytes are the heap allocator's chunk header: the
// leak check at exit then scans a made-up range and dies ("LeakSanitizer has
// encountered a fatal error"). Where a block lands is chance (a GL test failed
// on it in most runs under ctest and passed by hand); here the probe's block is
// put there on purpose. The test runs switch that guess off
// (intercept_tls_get_addr=0 in LSAN_OPTIONS, cmake/Tavrin.cmake).
TEST(KeepLoadedDeathTest, ThreadStorageRightAfterAChunkHeaderEndsTheRunCleanly) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string options = asan != nullptr && asan[0] != '\0' ? std::string(asan) + ":" : std::string();
  const ScopedEnv env("ASAN_OPTIONS", options + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
  EXPECT_EXIT(hold_in_thread_storage_and_exit(true), testing::ExitedWithCode(0), "");
#else
  GTEST_SKIP() << "built without AddressSanitizer";
#endif
}

}  // namespace
