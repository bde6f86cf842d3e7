// The root keys after a satellite window opened and closed, through the real
// shell, real windows and the X server (under Xvfb, which runs no window
// manager; skipped without a display).
//
// Without a window manager SDL hands a window it shows the keyboard focus
// with revert-to-none: when that window goes, no window holds the keys, SDL
// sends the next key to no window and the main window's shortcuts are dead
// with no line in the log. The shell gives the main window the focus back
// when another window closes; this test types real keys at the server and
// watches them reach the main window's viewer, or not. It runs on an X
// server of its own: on the suite's shared server any other test's window
// that shows takes the keys, and leaves them to no window when it goes.
//
// Compiled on its own: Xlib's macros and `Window` clash with the window
// layer's names in a unity unit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app-loop/input.hpp"
#include "input_fakes.hpp"
#include "shell_loop.hpp"
#include "ui-shell/secondary_windows.hpp"
#include "ui-shell/wrapper.hpp"
#include "window-loop/testing/private_display.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using input_fakes::FakeRoot;
using input_fakes::VsyncExecutor;
using ui_shell::App;
using ui_shell::ShellCommand;
using ui_shell::WindowId;
using Clock = std::chrono::steady_clock;

// The shell's loop on a private X server when one can be started (the
// loop is made once per process, so the first call decides), else on the
// test's display; null when there is neither.
window_loop::EventLoop* loop_on_own_display() {
  static window_loop::testing::PrivateDisplay display;
  static const bool own = !display.name().empty() && ::setenv("DISPLAY", display.name().c_str(), 1) == 0;
  if (!own && std::getenv("DISPLAY") == nullptr) return nullptr;
  return input_fakes::shell_loop();
}

struct X {
  Display* display = nullptr;
  ::Window window = 0;
};

X x_of(window_loop::Window& w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(w.native_handle()), &info) || info.subsystem != SDL_SYSWM_X11)
    return {};
  return {info.info.x11.display, info.info.x11.window};
}

// A key typed at the server: press and release of the key that gives
// `keysym`, addressed to `target` (SDL files it under the window that holds
// its keyboard focus, whatever the address).
void type_key(const X& x, KeySym keysym) {
  for (const int type : {KeyPress, KeyRelease}) {
    XEvent e{};
    e.xkey.type = type;
    e.xkey.display = x.display;
    e.xkey.window = x.window;
    e.xkey.root = DefaultRootWindow(x.display);
    e.xkey.subwindow = 0;
    e.xkey.time = CurrentTime;
    e.xkey.same_screen = True;
    e.xkey.keycode = XKeysymToKeycode(x.display, keysym);
    e.xkey.state = 0;
    XSendEvent(x.display, x.window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
  }
  XFlush(x.display);
}

::Window input_focus(Display* display) {
  ::Window focused = 0;
  int revert = 0;
  XGetInputFocus(display, &focused, &revert);
  return focused;
}

struct KeyHooks : ui_shell::AppHooks {
  FakeRoot* main = nullptr;
  FakeRoot* satellite = nullptr;
  std::vector<WindowId> key_windows;  // the window of every key press that arrived
  void handle_input(App& app, WindowId w, const ui_shell::ShellInputEvent& e) override {
    if (e.kind == ui_shell::ShellInputEvent::Kind::Key && e.key.pressed) key_windows.push_back(w);
    app_loop::handle_input(app, w, e);
  }
  ui_shell::RootInput* root_input(App&, std::size_t i) override { return i == 0 ? main : satellite; }
};

// A script step: runs from the loop's idle callback and says whether it is
// done; a step that is not done runs again at the next gap (a step waiting
// for the server gives up after a bounded number of tries, then goes on).
using Step = std::function<bool()>;

// Runs the loop over the shell and plays a script: each step runs once the
// previous one is at least `gap` old, from the loop's idle callback, so the
// server's focus and key events are in before the next step looks.
class Script final : public window_loop::Handler {
 public:
  Script(ui_shell::shell::ShellState& state, window_loop::EventLoop& loop, std::vector<Step> steps)
      : state_(state), loop_(loop), steps_(std::move(steps)) {}
  void new_events(window_loop::StartCause c) override { state_.new_events(c); }
  void resumed() override { state_.resumed(); }
  void window_event(std::uint64_t id, const window_loop::WindowEvent& e) override { state_.window_event(id, e); }
  void user_event(std::uint64_t k, std::uint64_t p) override { state_.user_event(k, p); }
  void about_to_wait() override {
    state_.about_to_wait();
    const auto now = Clock::now();
    if (next_ < steps_.size() && now - last_ >= kGap) {
      last_ = now;
      if (steps_[next_]()) ++next_;
      state_.apply_commands();
    }
    if (next_ >= steps_.size()) {
      loop_.exit(0);
      return;
    }
    loop_.set_control_flow(now + std::chrono::milliseconds(20));
  }

 private:
  static constexpr auto kGap = std::chrono::milliseconds(150);
  ui_shell::shell::ShellState& state_;
  window_loop::EventLoop& loop_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  Clock::time_point last_ = Clock::now();
};

TEST(SatelliteKeys, RootKeysReachTheViewerAfterASatelliteOpenedAndClosed) {
  window_loop::EventLoop* made = loop_on_own_display();
  if (made == nullptr && std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display or Xvfb";
  ASSERT_NE(made, nullptr);
  window_loop::EventLoop& loop = *made;

  FakeRoot viewer, satellite_viewer;
  auto app = std::make_unique<App>();
  auto hooks = std::make_unique<KeyHooks>();
  KeyHooks* h = hooks.get();
  h->main = &viewer;
  h->satellite = &satellite_viewer;
  app->hooks = std::move(hooks);
  std::string printed;
  app->print = [&](std::string_view t) { printed += t; };
  auto executor = std::make_shared<VsyncExecutor>();
  window_loop::WindowAttributes attributes;
  attributes.title = "main";
  attributes.inner_size = window_loop::LogicalSize{400, 300};
  attributes.position = std::pair{0, 0};
  attributes.decorations = false;
  attributes.visible = true;
  ui_shell::shell::ShellState state(loop, attributes, {}, std::move(app),
                                    [&](App& a, const ui_shell::shell::BootContext& c) {
                                      ui_shell::RootWindow r;
                                      r.window = c.root;
                                      r.window_id = c.root->id();
                                      a.roots.push_back(std::move(r));
                                      a.init = std::make_unique<ui_shell::AppInit>();
                                      a.init->executor = executor;
                                      ui_shell::shell::BootResult result;
                                      result.executor = executor;
                                      return result;
                                    });

  WindowId main_id = 0, satellite_id = 0;
  X main_x, satellite_x;
  ::Window focus_with_satellite = 0, focus_after_close = 0;
  std::size_t roots_with_satellite = 0, roots_after_close = 0;
  // Under load the server may hand the focus over a few gaps after the
  // window showed or went: the steps that read it wait for the expected
  // window up to kFocusTries gaps, then record whatever holds it.
  constexpr int kFocusTries = 20;
  int tries = 0;
  const auto once = [](std::function<void()> f) -> Step {
    return [f = std::move(f)] {
      f();
      return true;
    };
  };
  const std::vector<Step> steps = {
      once([&] {
        ASSERT_TRUE(state.root_id);
        main_id = *state.root_id;
        main_x = x_of(*state.windows.at(main_id).window);
      }),
      once([&] {
        // A pane pops out: the satellite opens beside the main window, as a
        // root of its own, and takes the keys when it shows.
        window_loop::WindowAttributes a;
        a.title = "Pane";
        a.inner_size = window_loop::LogicalSize{300, 200};
        a.position = std::pair{420, 0};
        a.decorations = false;
        a.visible = true;
        ui_shell::request_window_with_attrs(state.runner->app(), ui_shell::request_kinds::kRestoredSatellite, 0,
                                            nullptr, a, false);
      }),
      [&] {
        App& app = state.runner->app();
        roots_with_satellite = app.roots.size();
        if (app.roots.size() != 2u) return true;  // checked after the run
        satellite_id = app.roots[1].window_id;
        satellite_x = x_of(*state.windows.at(satellite_id).window);
        XSync(main_x.display, False);
        focus_with_satellite = input_focus(main_x.display);
        if (focus_with_satellite != satellite_x.window && ++tries < kFocusTries) return false;
        tries = 0;
        type_key(satellite_x, XK_c);
        return true;
      },
      once([&] {
        // Its close button: the window's close request, as the × sends it.
        window_loop::WindowEvent close;
        close.kind = window_loop::WindowEvent::Kind::CloseRequested;
        state.window_event(satellite_id, close);
      }),
      [&] {
        roots_after_close = state.runner->app().roots.size();
        XSync(main_x.display, False);
        focus_after_close = input_focus(main_x.display);
        if (focus_after_close != main_x.window && ++tries < kFocusTries) return false;
        type_key(main_x, XK_g);
        return true;
      },
      once([&] { type_key(main_x, XK_Down); }),
      once([&] {
        type_key(main_x, XK_Return);
        tries = 0;
      }),
      // Under load the last presses can still be on their way a gap later:
      // the run ends once all four arrived, or after kFocusTries gaps.
      [&] { return h->key_windows.size() >= 4 || ++tries >= kFocusTries; },
  };
  Script script(state, loop, steps);
  const auto t0 = Clock::now();
  EXPECT_EQ(loop.run(script), 0);
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(20));
  ASSERT_NE(main_x.display, nullptr);
  ASSERT_NE(satellite_x.window, 0u);

  ASSERT_EQ(roots_with_satellite, 2u);
  EXPECT_EQ(roots_after_close, 1u);
  // The satellite held the keys while it was open: the key typed then went
  // to its own viewer, not the main window's.
  EXPECT_EQ(focus_with_satellite, satellite_x.window);
  EXPECT_TRUE(satellite_viewer.log.has("curve"));
  EXPECT_FALSE(viewer.log.has("curve"));
  // Once it closed, the main window holds the keys again and the root keys
  // reach its viewer: G switches the arrangement (with its line), the arrow
  // steps the rows, Enter is taken too.
  EXPECT_EQ(focus_after_close, main_x.window) << "the keys went to window 0x" << std::hex << focus_after_close;
  EXPECT_EQ(h->key_windows, (std::vector<WindowId>{satellite_id, main_id, main_id, main_id}));
  EXPECT_TRUE(viewer.log.has("arrangement true")) << fmt::format("{}", fmt::join(viewer.log.calls, ", "));
  EXPECT_TRUE(viewer.log.has("vertical -1"));
  EXPECT_NE(printed.find("[viewer] arrangement: 2D grid"), std::string::npos) << printed;
}

}  // namespace
