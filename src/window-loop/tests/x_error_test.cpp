// The loop's X error handler, in a unit of its own: Xlib's `Window` type
// and the layer's would clash in a unity unit with the other tests.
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

}  // namespace
