// Window input through the real shell and a real window (under Xvfb;
// skipped without a display): window events become runner inputs, reach
// the routing, move the cursor of the real window, reach the viewer and the
// hotkeys, and a close request ends the loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "app-loop/input.hpp"
#include "input_fakes.hpp"
#include "shell_loop.hpp"
#include "ui-shell/wrapper.hpp"

namespace {

using namespace input_fakes;
using WE = window_loop::WindowEvent;

// Feeds hand-made window events into a real ShellState and checks what they cause at the far end:
// the window's cursor, a fake viewer's call log, printed text and the loop's exit code. Both tests
// follow one path: build the state with a boot callback, call resumed() to get a root window, send
// events through window_event(), then send a close request before run() so that the loop can
// return. SmokeHooks joins the app to the routing and notes which root was touched.
window_loop::EventLoop* smoke_loop() { return shell_loop(); }

// The application side: the real routing over a fake viewer; the window
// operations are the window library's own.
struct SmokeHooks : AppHooks {
  // Borrowed and may be null: the first test points it at a viewer on its stack, the second leaves
  // it unset, so root_input() then returns null.
  FakeRoot* root = nullptr;
  std::vector<std::string> after;
  // The namespace must be spelled out, because the bare name would find this member and call
  // itself without end.
  void handle_input(App& app, WindowId w, const ShellInputEvent& e) override { app_loop::handle_input(app, w, e); }
  RootInput* root_input(App&, std::size_t) override { return root; }
  void after_input(App&, std::size_t i) override { after.push_back(std::to_string(i)); }
};

TEST(ShellSmoke, RealWindowEventsReachTheRoutingAndCloseEndsTheLoop) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display";
  window_loop::EventLoop* loop = smoke_loop();
  ASSERT_NE(loop, nullptr);
  FakeRoot viewer;
  viewer.hover = true;
  auto app = std::make_unique<App>();
  auto hooks = std::make_unique<SmokeHooks>();
  // Ownership of the hooks moves into the app and then into the state, so this plain pointer is
  // kept to read the after list later.
  SmokeHooks* h = hooks.get();
  h->root = &viewer;
  app->hooks = std::move(hooks);
  std::string printed;
  app->print = [&](std::string_view t) { printed += t; };
  auto executor = std::make_shared<VsyncExecutor>();
  window_loop::WindowAttributes attributes;
  attributes.title = "smoke";
  attributes.inner_size = window_loop::LogicalSize{800, 600};
  attributes.decorations = false;
  attributes.visible = false;
  ui_shell::shell::ShellState state(*loop, attributes, {}, std::move(app),
                                    [&](App& a, const ui_shell::shell::BootContext& c) {
                                      // The callback registers the window the shell made as root 0
                                      // and gives the same executor to the app and to the boot
                                      // result.
                                      RootWindow r;
                                      r.window = c.root;
                                      r.window_id = c.root->id();
                                      a.roots.push_back(std::move(r));
                                      a.init = std::make_unique<AppInit>();
                                      a.init->executor = executor;
                                      ui_shell::shell::BootResult result;
                                      result.executor = executor;
                                      return result;
                                    });
  state.resumed();
  // Stops the test here, since the next line reads the optional.
  ASSERT_TRUE(state.root_id.has_value());
  const WindowId id = *state.root_id;
  App& a = state.runner->app();
  window_loop::Window& window = *state.windows.at(id).window;
  const double s = window.scale_factor();
  const auto size = window.inner_size();

  auto send = [&](WE e) { state.window_event(id, e); };
  WE move;
  move.kind = WE::Kind::CursorMoved;
  move.px = 2 * s;  // inside the left edge
  move.py = size.height / 2.0;
  send(move);
  EXPECT_EQ(window.cursor(), 24u);  // W-resize on the real window
  move.px = size.width / 2.0;
  send(move);
  EXPECT_EQ(window.cursor(), 0u);
  // Events carry physical pixels while the root keeps logical ones: at scale 2 and a width of
  // 1600, px 800 is stored as 400.
  EXPECT_EQ(a.roots[0].pointer_x, static_cast<float>(size.width / 2.0 / s));

  WE press;
  press.kind = WE::Kind::MouseInput;
  press.flag = true;
  press.button = window_loop::button::kLeft;
  send(press);
  // An assertion that ends the test, because back() on an empty log is undefined.
  ASSERT_FALSE(viewer.log.calls.empty());
  // A search pinned to position 0 is a prefix test, so the rest of the entry is left unchecked.
  EXPECT_EQ(viewer.log.calls.back().rfind("down ", 0), 0u);
  // One entry after two moves and a press: the moves must not reach after_input().
  EXPECT_EQ(h->after, (std::vector<std::string>{"0"}));

  WE mods;
  mods.kind = WE::Kind::ModifiersChanged;
  mods.modifiers = window_loop::kModCtrl;
  // The wheel event below carries no modifiers, so the shell has to remember Ctrl from this one.
  send(mods);
  WE wheel;
  wheel.kind = WE::Kind::MouseWheel;
  wheel.lines = true;
  wheel.dy = 2;
  send(wheel);
  EXPECT_EQ(viewer.log.calls.back(), "wheel 2 true");  // Ctrl-only: the table zoom flag
  mods.modifiers = 0;
  // Releases Ctrl, so that the key below counts as a plain g.
  send(mods);

  WE key;
  key.kind = WE::Kind::KeyboardInput;
  key.key.character = "g";
  key.key.text = "g";
  key.key.pressed = true;
  send(key);
  EXPECT_TRUE(a.roots[0].grid);
  // The text gathers from the start of the test, so this also demands that no earlier step
  // printed.
  EXPECT_EQ(printed, "[viewer] arrangement: 2D grid (camera locked; G returns to the cylinder)\n");

  WE close;
  close.kind = WE::Kind::CloseRequested;
  send(close);  // no document host: the close flow exits at once
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(loop->run(state), 0);
  // Catches a loop that ends late; one that never ended would not get this far.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}


// The performance record the boot hands back is the one the shell's notices
// count into: window events and redraw reasons reach it from then on.
struct CountingRecord : ui_shell::PerfRecord {
  std::vector<std::string> events;
  // The span is only a view, so it is copied into a string that outlives the call.
  void count_window_event(std::string_view span) override { events.emplace_back(span); }
};

TEST(ShellSmoke, TheBootsPerformanceRecordCountsTheShellsNotices) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display";
  window_loop::EventLoop* loop = smoke_loop();
  ASSERT_NE(loop, nullptr);
  auto record = std::make_shared<CountingRecord>();
  auto app = std::make_unique<App>();
  app->hooks = std::make_unique<SmokeHooks>();
  auto executor = std::make_shared<VsyncExecutor>();
  window_loop::WindowAttributes attributes;
  attributes.title = "smoke-perf";
  attributes.inner_size = window_loop::LogicalSize{400, 300};
  attributes.decorations = false;
  attributes.visible = false;
  ui_shell::shell::ShellState state(*loop, attributes, {}, std::move(app),
                                    [&](App& a, const ui_shell::shell::BootContext& c) {
                                      RootWindow r;
                                      r.window = c.root;
                                      r.window_id = c.root->id();
                                      a.roots.push_back(std::move(r));
                                      a.init = std::make_unique<AppInit>();
                                      a.init->executor = executor;
                                      ui_shell::shell::BootResult result;
                                      result.executor = executor;
                                      result.perf_record = record;
                                      return result;
                                    });
  state.resumed();
  ASSERT_TRUE(state.root_id.has_value());
  // Compares the pointers: the shell must hold this very record, not an equal one.
  EXPECT_EQ(state.notices.perf_record, record);
  WE move;
  move.kind = WE::Kind::CursorMoved;
  move.px = 10;
  move.py = 10;
  state.window_event(*state.root_id, move);
  // Looks for the name anywhere, as resuming and other notices may add entries of their own.
  EXPECT_NE(std::find(record->events.begin(), record->events.end(), "evt.cursor"), record->events.end());
  WE close;
  close.kind = WE::Kind::CloseRequested;
  state.window_event(*state.root_id, close);
  // When both tests run in one process this is the same loop again, so it must accept a second run
  // with another state.
  EXPECT_EQ(loop->run(state), 0);
}

}  // namespace
