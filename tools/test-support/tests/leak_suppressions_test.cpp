// The leak suppressions (cmake/lsan-suppressions.txt) leave out the system
// libraries' once-only allocations by the functions that make them, never a
// whole library: an object our code makes through a library and loses still
// fails the run, while using and freeing the same objects ends it cleanly.
// Each child exits normally; its exit status says whether LeakSanitizer's
// check at exit passed. Without the sanitizer there is nothing to check.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <SDL.h>
#include <X11/Xlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Out of line and overwritten, so no register or stack slot still points at
// a block when the check runs at exit.
[[gnu::noinline]] void scrub_the_stack() {
  volatile char scratch[16384];
  std::memset(const_cast<char*>(scratch), 0, sizeof scratch);
}

[[gnu::noinline]] void lose_an_ssl_context() {
  [[maybe_unused]] SSL_CTX* volatile ctx = SSL_CTX_new(TLS_client_method());
  ctx = nullptr;
}

[[gnu::noinline]] void lose_a_pattern() {
  FcPattern* volatile p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
  p = nullptr;
}

[[gnu::noinline]] void lose_a_surface() {
  [[maybe_unused]] SDL_Surface* volatile s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
  s = nullptr;
}

// A display connection of our own (as the clipboard's reader opens one),
// never closed.
[[gnu::noinline]] void lose_a_display() {
  [[maybe_unused]] Display* volatile d = XOpenDisplay(nullptr);
  d = nullptr;
}

// Whether the X server is there (the test runs under xvfb-run; without a
// display the connection cases are skipped).
bool have_display() {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return false;
  XCloseDisplay(d);
  return true;
}

// The libraries initialised, their objects made and freed: only their own
// once-only allocations are left.
[[gnu::noinline]] void use_and_free() {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_default_verify_paths(ctx);
  SSL_CTX_free(ctx);
  FcInit();
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, p, &result);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(p);
  SDL_Init(0);
  SDL_FreeSurface(SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32));
  SDL_Quit();
}

// A display of our own opened and closed, and SDL's video with a window
// opened, shown and left to SDL's end: the connections leave nothing.
[[gnu::noinline]] void use_and_free_displays() {
  if (Display* d = XOpenDisplay(nullptr)) XCloseDisplay(d);
  SDL_Init(SDL_INIT_VIDEO);
  if (SDL_Window* w = SDL_CreateWindow("probe", 0, 0, 64, 64, SDL_WINDOW_HIDDEN)) SDL_DestroyWindow(w);
  SDL_Quit();
}

template <class F>
[[noreturn]] void run_and_exit(F f) {
  f();
  scrub_the_stack();
  std::exit(0);
}

bool exited_with_failure(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }
#endif

TEST(LeakSuppressionsDeathTest, ALibraryObjectOurCodeLosesFailsTheRun) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The report names the function of ours that lost the object (the stack
  // of an allocation runs through the library into our code).
  EXPECT_EXIT(run_and_exit(lose_an_ssl_context), exited_with_failure,
              "detected memory leaks.*SSL_CTX_new.*lose_an_ssl_context");
  EXPECT_EXIT(run_and_exit(lose_a_pattern), exited_with_failure, "detected memory leaks.*FcPattern.*lose_a_pattern");
  EXPECT_EXIT(run_and_exit(lose_a_surface), exited_with_failure, "detected memory leaks.*lose_a_surface");
  if (have_display()) {
    EXPECT_EXIT(run_and_exit(lose_a_display), exited_with_failure, "detected memory leaks.*XOpenDisplay.*lose_a_display");
  }
#else
  GTEST_SKIP() << "built without AddressSanitizer";
#endif
}

TEST(LeakSuppressionsDeathTest, TheLibrariesOwnOnceOnlyAllocationsPass) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_and_exit(use_and_free), testing::ExitedWithCode(0), "");
  if (have_display()) {
    EXPECT_EXIT(run_and_exit(use_and_free_displays), testing::ExitedWithCode(0), "");
  }
#else
  GTEST_SKIP() << "built without AddressSanitizer";
#endif
}

}  // namespace
