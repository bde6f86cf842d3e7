// The loop's X error handler, in a unit of its own: Xlib's `Window` type
// and the layer's would clash in a unity unit with the other tests.
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include "window-loop/window_loop.hpp"
#include "test_loop.hpp"

namespace {

// An X protocol error (here a geometry query on a window that no longer
// exists, as a satellite's late swap or size query meets it) is logged and
// survived: Xlib's default handler would end the process.
TEST(WindowLoopX, AnXErrorOnADestroyedWindowIsSurvived) {
  window_loop::WindowAttributes a;
  a.visible = false;
  auto w = window_loop::test_loop().create_window(a);
  ASSERT_TRUE(w);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>((*w)->native_handle()), &info));
  ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
  Display* display = info.info.x11.display;
  const ::Window gone = info.info.x11.window;
  w->reset();  // SDL destroys the X window
  const std::uint64_t before = window_loop::x_errors_survived();
  ::Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  EXPECT_EQ(XGetGeometry(display, gone, &root, &x, &y, &width, &height, &border, &depth), 0);
  XSync(display, False);
  EXPECT_EQ(window_loop::x_errors_survived(), before + 1);
}

}  // namespace

namespace {

::Window x_window(window_loop::Window& w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(w.native_handle()), &info)) return 0;
  return info.info.x11.window;
}

Display* x_display(window_loop::Window& w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(w.native_handle()), &info)) return nullptr;
  return info.info.x11.display;
}

// Without a window manager (the test's display has none) SDL gives a window
// it shows the keyboard focus with revert-to-none: once that window goes,
// no window gets keys. Focusing the main window takes the keys back.
TEST(WindowLoopX, FocusTakesTheKeysBackAfterAnotherWindowWent) {
  window_loop::WindowAttributes a;
  a.title = "main";
  a.inner_size = window_loop::LogicalSize{300, 200};
  a.decorations = false;
  auto main = window_loop::test_loop().create_window(a);
  ASSERT_TRUE(main) << main.error();
  a.title = "satellite";
  auto other = window_loop::test_loop().create_window(a);
  ASSERT_TRUE(other) << other.error();
  Display* display = x_display(**main);
  ASSERT_NE(display, nullptr);
  const ::Window main_x = x_window(**main);
  other->reset();  // the satellite closes
  XSync(display, False);
  (*main)->focus();
  XSync(display, False);
  ::Window focused = 0;
  int revert = 0;
  XGetInputFocus(display, &focused, &revert);
  EXPECT_EQ(focused, main_x) << "the keys went to window 0x" << std::hex << focused;
}

// Another thread that waits on a reply over the loop's display (the render
// thread's swaps do) reads what the server sent meanwhile into Xlib's
// queue, among it SDL's wake for an event posted from a thread. The loop,
// asleep on the socket, must still answer each post at once; it used to
// sleep on until the next input. The race is the threads', so the posts
// come ten times.
TEST(WindowLoopX, PostsWhoseWakeAnotherThreadReadAreAnsweredAtOnce) {
  constexpr int kPosts = 10;
  using Clock = std::chrono::steady_clock;
  struct Posts : window_loop::Handler {
    std::array<Clock::time_point, kPosts> posted{}, heard{};
    std::atomic<int> answered{0};
    void new_events(window_loop::StartCause) override {}
    void resumed() override {}
    void window_event(std::uint64_t, const window_loop::WindowEvent&) override {}
    void user_event(std::uint64_t kind, std::uint64_t index) override {
      if (kind == 1 && index < kPosts) heard[index] = Clock::now();
      if (++answered == kPosts || kind == 2) window_loop::test_loop().exit();
    }
    void about_to_wait() override {}
  };
  window_loop::WindowAttributes a;
  a.title = "asleep";
  a.inner_size = window_loop::LogicalSize{200, 100};
  a.decorations = false;
  a.visible = false;
  auto w = window_loop::test_loop().create_window(a);
  ASSERT_TRUE(w) << w.error();
  Display* display = x_display(**w);
  ASSERT_NE(display, nullptr);
  const ::Window window = x_window(**w);
  Posts p;
  auto proxy = window_loop::test_loop().proxy();
  std::thread poster([&] {
    for (int i = 0; i < kPosts; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      p.posted[i] = Clock::now();
      proxy.send_event(1, std::uint64_t(i));
      // Round trips on the loop's connection right behind the post.
      for (int k = 0; k < 20; ++k) XSync(display, False);
      for (int k = 0; k < 300 && p.answered <= i; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (p.answered > i) continue;
      // Unanswered for three seconds: SDL sends one wake a wait, so the loop
      // is ended by a message of the server's own, which the socket shows.
      proxy.send_event(2, 0);
      XEvent nudge{};
      nudge.xclient.type = ClientMessage;
      nudge.xclient.window = window;
      nudge.xclient.format = 32;
      XSendEvent(display, window, False, NoEventMask, &nudge);
      XFlush(display);
      return;
    }
  });
  window_loop::test_loop().set_control_flow(std::nullopt);
  window_loop::test_loop().run(p);
  poster.join();
  for (int i = 0; i < kPosts; ++i) {
    ASSERT_NE(p.heard[i], Clock::time_point{}) << "post " << i << " was never answered";
    EXPECT_LT(p.heard[i] - p.posted[i], std::chrono::milliseconds(500)) << "the loop slept on past post " << i;
  }
}

}  // namespace
