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
