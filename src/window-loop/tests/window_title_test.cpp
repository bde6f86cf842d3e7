// A window's title as the window manager reads it (EWMH's UTF-8
// `_NET_WM_NAME`): a later title replaces the one the window was created
// with, characters outside ASCII included, in a process that never set
// the C library's locale (as the program does not). Needs a display (runs
// under Xvfb).
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_loop.hpp"

namespace {

// The window's `_NET_WM_NAME` as UTF-8 text; none when it has none.
std::optional<std::string> wm_name(window_loop::Window& w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(w.native_handle()), &info) ||
      info.subsystem != SDL_SYSWM_X11)
    return std::nullopt;
  Display* display = info.info.x11.display;
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XSync(display, False);
  const int rc = XGetWindowProperty(display, info.info.x11.window, name, 0, 1024, False, utf8, &type, &format, &count,
                                    &after, &data);
  std::optional<std::string> out;
  if (rc == Success && type == utf8 && format == 8 && data != nullptr)
    out = std::string(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  return out;
}

TEST(WindowTitle, ALaterTitleReachesTheWindowManagerAsUtf8) {
  window_loop::WindowAttributes a;
  a.title = "Limits";  // a pane's window is created under the pane's title
  a.inner_size = window_loop::LogicalSize{320, 200};
  a.visible = false;
  auto w = window_loop::test_loop().create_window(a);
  ASSERT_TRUE(w) << w.error();
  const char* const titles[] = {"dashboard \u2014 ana.ruiz@example.com \u2014 Limits (from Risk)*",
                                "plain ASCII", "Caf\u00e9 \u20ac \U0001D11E"};
  for (const char* title : titles) {
    (*w)->set_title(title);
    EXPECT_EQ(wm_name(**w), std::optional<std::string>(title));
  }
}

}  // namespace
