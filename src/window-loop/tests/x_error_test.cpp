// The loop's X error handler, in a unit of its own: Xlib's `Window` type
// and the layer's would clash in a unity unit with the other tests.
// The GPU layer's names come before Xlib's macros (None, Success).
#include "gpu/gpu.hpp"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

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
// queue. A post's wake once came that way (SDL's wake is a message the
// server echoes), and the loop, asleep on the socket, slept on until the
// next input. Each post must be answered at once. The race is the
// threads', so the posts come ten times.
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

// The loop's thread and the render thread share one processor, and the
// loop's thread runs at the lowest priority (SCHED_IDLE) while the render
// thread presents: as on a busy machine, the render thread runs first when
// the server's answer comes and reads it before the loop's thread looks at
// the connection, which then shows nothing. Needs the right to give the
// thread its priority back (root, or a nice limit that allows it).
class RenderThreadFirst {
 public:
  RenderThreadFirst() : loop_tid_(static_cast<pid_t>(::syscall(SYS_gettid))) {
    sched_getaffinity(0, sizeof all_, &all_);
    CPU_ZERO(&one_);
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &all_)) {
        CPU_SET(c, &one_);
        break;
      }
    sched_setaffinity(0, sizeof one_, &one_);
    allowed_ = lower() && restore();
  }
  ~RenderThreadFirst() {
    restore();
    sched_setaffinity(0, sizeof all_, &all_);
  }
  bool allowed() const { return allowed_; }
  // On the render thread.
  void join_processor() const { sched_setaffinity(0, sizeof one_, &one_); }
  bool lower() const {
    sched_param none{};
    return sched_setscheduler(loop_tid_, SCHED_IDLE, &none) == 0;
  }
  bool restore() const {
    sched_param none{};
    return sched_setscheduler(loop_tid_, SCHED_OTHER, &none) == 0;
  }

 private:
  pid_t loop_tid_;
  cpu_set_t all_{}, one_{};
  bool allowed_ = false;
};

// The server's own events (here the window's move, as a window manager's
// or the user's move reports it) that the render thread's present read
// along with its swap's replies wait in Xlib's queue, which the loop asleep
// on the connection does not see: a click read that way stayed unanswered
// until the next input. The present wakes the loop for them, so each is
// answered at once. The presents go through the GPU layer as the program's
// do; ten moves, as the threads still race (without the wake about half
// of the moves stay unanswered).
TEST(WindowLoopX, EventsThatARenderThreadsPresentReadAreAnsweredAtOnce) {
  constexpr int kMoves = 10;
  using Clock = std::chrono::steady_clock;
  struct Moves : window_loop::Handler {
    std::array<Clock::time_point, kMoves> heard{};
    std::atomic<int> answered{0};
    void new_events(window_loop::StartCause) override {}
    void resumed() override {}
    void window_event(std::uint64_t, const window_loop::WindowEvent& e) override {
      const int i = answered.load();
      if (e.kind != window_loop::WindowEvent::Kind::Moved || i >= kMoves || e.x != 100 + 10 * i) return;
      heard[i] = Clock::now();
      if (++answered == kMoves) window_loop::test_loop().exit();
    }
    void user_event(std::uint64_t kind, std::uint64_t) override {
      if (kind == 2) window_loop::test_loop().exit();
    }
    void about_to_wait() override {}
  };
  RenderThreadFirst order;
  if (!order.allowed()) GTEST_SKIP() << "no right to give the loop's thread its priority back";
  window_loop::WindowAttributes a;
  a.title = "presenting";
  a.inner_size = window_loop::LogicalSize{64, 64};
  a.position = std::pair{40, 40};
  a.decorations = false;
  auto w = window_loop::test_loop().create_window(a);
  ASSERT_TRUE(w) << w.error();
  Display* display = x_display(**w);
  ASSERT_NE(display, nullptr);
  const ::Window window = x_window(**w);
  auto instance = gpu::Instance::create_gl();
  auto surface = instance.create_surface({(*w)->native_handle()});
  ASSERT_TRUE(surface);
  auto adapter = instance.request_adapter({.compatible_surface = &*surface});
  ASSERT_TRUE(adapter);
  auto device = gpu::Device::request(*adapter, {});
  ASSERT_TRUE(device);
  surface->configure(*device, {.format = gpu::TextureFormat::Rgba8UnormSrgb, .width = 64, .height = 64,
                               .present_mode = gpu::PresentMode::AutoNoVsync});
  // What the window's showing asked for is answered before the moves.
  XSync(display, False);
  device->release_from_thread();
  Moves m;
  // When each move's presents ended and the loop's thread had its
  // priority back: on a busy processor the presents alone can take seconds
  // (the driver's raster threads share the pinned processor), and the
  // answer is due from then on.
  std::array<Clock::time_point, kMoves> presented{};
  auto proxy = window_loop::test_loop().proxy();
  std::thread render([&] {
    order.join_processor();
    if (!device->make_current_on_thread()) {
      proxy.send_event(2, 0);
      return;
    }
    for (int i = 0; i < kMoves; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      order.lower();
      // The request goes out with the present's own; the server's notice of
      // the move comes back with the swap's replies.
      XMoveWindow(display, window, 100 + 10 * i, 100);
      for (int k = 0; k < 3; ++k)
        if (surface->acquire().frame) surface->present();
      order.restore();
      presented[i] = Clock::now();
      for (int k = 0; k < 300 && m.answered <= i; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (m.answered > i) continue;
      // Unanswered for three seconds: the loop is ended by a post.
      proxy.send_event(2, 0);
      break;
    }
    device->release_from_thread();
  });
  window_loop::test_loop().set_control_flow(std::nullopt);
  window_loop::test_loop().run(m);
  render.join();
  ASSERT_TRUE(device->make_current_on_thread());
  for (int i = 0; i < kMoves; ++i) {
    ASSERT_NE(m.heard[i], Clock::time_point{}) << "move " << i << " was never answered";
    EXPECT_LT(m.heard[i] - presented[i], std::chrono::milliseconds(500)) << "the loop slept on past move " << i;
  }
}

}  // namespace
