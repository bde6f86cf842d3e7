#include "window-loop/window_loop.hpp"
#include "window-loop/window_helpers.hpp"
#include "test_loop.hpp"

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Needs a display (runs under Xvfb). One event loop per process: the tests
// share it, all on the main thread.
namespace {

using namespace std::chrono_literals;
using namespace window_loop;

EventLoop& loop() { return test_loop(); }

// A scripted handler: records what arrives and runs the test's hooks.
struct Script : Handler {
  std::vector<StartCause> causes;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> users;
  std::vector<std::pair<std::uint64_t, WindowEvent::Kind>> events;
  std::function<void()> on_resumed = [] {};
  std::function<void(Script&)> on_wait = [](Script&) {};
  int waits = 0;
  void new_events(StartCause c) override { causes.push_back(c); }
  void resumed() override { on_resumed(); }
  void window_event(std::uint64_t id, const WindowEvent& e) override { events.emplace_back(id, e.kind); }
  void user_event(std::uint64_t kind, std::uint64_t payload) override { users.emplace_back(kind, payload); }
  void about_to_wait() override {
    ++waits;
    on_wait(*this);
  }
};

TEST(WindowLoop, SecondLoopIsRefused) {
  loop();
  auto again = EventLoop::create();
  ASSERT_FALSE(again);
  std::optional<std::string> off_main;
  std::thread([&] {
    auto r = EventLoop::create();
    if (!r) off_main = r.error();
  }).join();
  EXPECT_TRUE(off_main);
}

TEST(WindowLoop, WindowFollowsItsAttributes) {
  WindowAttributes a;
  a.title = "dashboard — 3D previews, flat 1:1 docking";
  a.inner_size = LogicalSize{640, 360};
  a.decorations = false;
  a.visible = false;
  auto w = loop().create_window(a);
  ASSERT_TRUE(w) << w.error();
  auto* sdl = static_cast<SDL_Window*>((*w)->native_handle());
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), a.title.c_str());
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS);
  EXPECT_FALSE((*w)->is_visible());
  EXPECT_EQ((*w)->inner_size(), (PhysicalSize{640, 360}));
  EXPECT_DOUBLE_EQ((*w)->scale_factor(), 1.0);
  EXPECT_GT((*w)->refresh_rate_hz(), 0.0);
  EXPECT_NE((*w)->id(), 0u);
}

// A window's framebuffer is colour only: the pictures draw into the GPU
// layer's own targets and reach the window by a colour blit, so a depth or
// stencil buffer there would be memory nothing reads (the driver clears
// it: 5.5 MiB at 1600 x 900 on a software rasteriser). What the context
// reports is the visual's, not the requested attributes.
TEST(WindowLoop, AWindowsFramebufferHasNoDepthOrStencil) {
  WindowAttributes a;
  a.title = "colour only";
  a.inner_size = LogicalSize{64, 48};
  a.visible = false;
  auto w = loop().create_window(a);
  ASSERT_TRUE(w) << w.error();
  auto* sdl = static_cast<SDL_Window*>((*w)->native_handle());
  SDL_GLContext ctx = SDL_GL_CreateContext(sdl);
  ASSERT_NE(ctx, nullptr) << SDL_GetError();
  auto attachment_type = reinterpret_cast<PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC>(
      SDL_GL_GetProcAddress("glGetFramebufferAttachmentParameteriv"));
  ASSERT_NE(attachment_type, nullptr);
  const auto type_of = [&](GLenum buffer) {
    GLint type = -1;
    attachment_type(GL_DRAW_FRAMEBUFFER, buffer, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    return type;
  };
  const GLint depth = type_of(GL_DEPTH), stencil = type_of(GL_STENCIL), colour = type_of(GL_BACK_LEFT);
  SDL_GL_MakeCurrent(sdl, nullptr);
  SDL_GL_DeleteContext(ctx);
  EXPECT_EQ(depth, GL_NONE);
  EXPECT_EQ(stencil, GL_NONE);
  EXPECT_EQ(colour, GL_FRAMEBUFFER_DEFAULT);  // the colour the blit presents to is there
}

// Xvfb runs no window manager: a body that moves its own window asks, then
// places the window itself.
TEST(WindowLoop, WithoutAWindowManagerAWindowIsPlacedByItsOwner) {
  WindowAttributes a;
  a.title = "placed";
  a.inner_size = LogicalSize{320, 200};
  a.decorations = false;
  a.visible = false;
  auto w = loop().create_window(a);
  ASSERT_TRUE(w) << w.error();
  EXPECT_FALSE((*w)->has_window_manager());
  (*w)->set_outer_position(123, 45);
  EXPECT_EQ((*w)->outer_position(), (std::pair{123, 45}));
}

TEST(WindowLoop, EnsureMinSizeGrowsASmallWindowAndLeavesALargeOne) {
  WindowAttributes a;
  a.title = "min size";
  a.inner_size = LogicalSize{400, 300};
  a.decorations = false;
  a.visible = false;
  auto w = loop().create_window(a);
  ASSERT_TRUE(w) << w.error();
  ensure_min_size(**w, 380, 290);
  EXPECT_EQ((*w)->inner_size(), (PhysicalSize{400, 300}));
  ensure_min_size(**w, 500, 290);
  EXPECT_EQ((*w)->inner_size(), (PhysicalSize{500, 300}));
  EXPECT_GT(refresh_period(**w), 0.0f);
}

TEST(WindowLoop, UserEventFromAnotherThreadWakesTheLoop) {
  Script s;
  auto proxy = loop().proxy();
  std::thread poster;
  s.on_resumed = [&] {
    poster = std::thread([proxy] {
      std::this_thread::sleep_for(20ms);
      proxy.send_event(6, 0xfeedbeefcafeull);
    });
  };
  s.on_wait = [&](Script& me) {
    if (!me.users.empty()) loop().exit();
  };
  loop().set_control_flow(std::nullopt);
  loop().run(s);
  poster.join();
  ASSERT_EQ(s.users.size(), 1u);
  EXPECT_EQ(s.users[0], (std::pair<std::uint64_t, std::uint64_t>{6, 0xfeedbeefcafeull}));
  EXPECT_EQ(s.causes.back(), StartCause::WaitCancelled);
}

TEST(WindowLoop, WaitUntilWakesAtTheDeadlineNotBefore) {
  Script s;
  auto start = std::chrono::steady_clock::now();
  auto deadline = start + 30ms;
  std::chrono::steady_clock::time_point woke{};
  s.on_wait = [&](Script& me) {
    if (me.waits == 1) {
      loop().set_control_flow(deadline);
    } else if (me.causes.back() == StartCause::ResumeTimeReached) {
      woke = std::chrono::steady_clock::now();
      loop().exit();
    }
  };
  loop().run(s);
  EXPECT_GE(woke, deadline);
  // Late only by the machine's load (a busy test machine has delayed the
  // wake by more than half a second): the wake comes, and never early.
  EXPECT_LT(woke - deadline, 5s);
  // Idle waiting: a handful of wakes, never a spin.
  EXPECT_LE(s.waits, 5);
  loop().set_control_flow(std::nullopt);
}

TEST(WindowLoop, RedrawAskedWhileAboutToWaitIsDeliveredWithoutSleeping) {
  WindowAttributes a;
  a.visible = false;
  auto w = loop().create_window(a);
  ASSERT_TRUE(w);
  Script s;
  s.on_wait = [&](Script& me) {
    if (me.waits == 1) {
      (*w)->request_redraw();
      (*w)->request_redraw();  // coalesced into one
    } else {
      loop().exit();
    }
  };
  auto t0 = std::chrono::steady_clock::now();
  loop().run(s);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
  int redraws = 0;
  for (auto& [id, kind] : s.events)
    if (kind == WindowEvent::Kind::RedrawRequested && id == (*w)->id()) ++redraws;
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(s.causes.at(1), StartCause::Poll);
}

// A window that moves (or is shown or exposed) is drawn at the next round:
// without a compositor the server keeps what it last had there, and the
// window would show stale content until something else asked for a frame.
TEST(WindowLoop, AMovedWindowIsRedrawnAtTheNextRound) {
  WindowAttributes a;
  a.title = "moved";
  a.inner_size = LogicalSize{320, 200};
  a.position = std::pair<int, int>{40, 40};
  a.decorations = false;
  auto w = loop().create_window(a);
  ASSERT_TRUE(w) << w.error();
  auto* sdl = static_cast<SDL_Window*>((*w)->native_handle());
  Script s;
  std::size_t moved_at = 0;
  bool moved = false;
  const auto t0 = std::chrono::steady_clock::now();
  s.on_wait = [&](Script& me) {
    if (!moved) {
      // Whatever the window's mapping asked for is drawn by now.
      if (me.waits < 3) return loop().set_control_flow(std::chrono::steady_clock::now() + 20ms);
      moved = true;
      moved_at = me.events.size();
      // A move by the window manager, as the X11 back end posts it (SDL
      // posts none for its own SDL_SetWindowPosition).
      SDL_SetWindowPosition(sdl, 400, 300);
      SDL_Event ev{};
      ev.type = SDL_WINDOWEVENT;
      ev.window.event = SDL_WINDOWEVENT_MOVED;
      ev.window.windowID = SDL_GetWindowID(sdl);
      ev.window.data1 = 400;
      ev.window.data2 = 300;
      SDL_PushEvent(&ev);
      loop().set_control_flow(std::chrono::steady_clock::now() + 20ms);
      return;
    }
    bool redrawn = false;
    for (std::size_t i = moved_at; i < me.events.size(); ++i)
      if (me.events[i] == std::pair{(*w)->id(), WindowEvent::Kind::RedrawRequested}) redrawn = true;
    if (redrawn || std::chrono::steady_clock::now() - t0 > 5s) {
      loop().exit();
    } else {
      loop().set_control_flow(std::chrono::steady_clock::now() + 20ms);
    }
  };
  loop().run(s);
  loop().set_control_flow(std::nullopt);
  std::vector<WindowEvent::Kind> after;
  for (std::size_t i = moved_at; i < s.events.size(); ++i)
    if (s.events[i].first == (*w)->id()) after.push_back(s.events[i].second);
  ASSERT_NE(std::find(after.begin(), after.end(), WindowEvent::Kind::Moved), after.end()) << "the move arrived";
  const auto moved_event = std::find(after.begin(), after.end(), WindowEvent::Kind::Moved);
  EXPECT_NE(std::find(moved_event, after.end(), WindowEvent::Kind::RedrawRequested), after.end());
}

// What the window system does to a window that leaves its shown pixels
// undefined (shown again, brought back from its icon, exposed by a window
// that went or by its own raise, moved) asks for a redraw that says so,
// whatever the window: an idle window presents only on that word, since
// nothing of its own changed. The application's own request says nothing
// of the kind.
TEST(WindowLoop, ARedrawSaysWhenTheWindowSystemDroppedTheWindowsPixels) {
  WindowAttributes a;
  a.title = "pixels lost";
  a.inner_size = LogicalSize{200, 120};
  a.visible = false;
  auto w = loop().create_window(a);
  ASSERT_TRUE(w) << w.error();
  struct Redraws : Script {
    std::uint64_t window = 0;
    std::vector<bool> lost;
    void window_event(std::uint64_t id, const WindowEvent& e) override {
      Script::window_event(id, e);
      if (id == window && e.kind == WindowEvent::Kind::RedrawRequested) lost.push_back(e.flag);
    }
  };
  struct Case {
    const char* what;
    std::optional<SDL_WindowEventID> event;  // none: the application's own request
    bool lost;
  };
  const Case cases[] = {
      {"shown", SDL_WINDOWEVENT_SHOWN, true},     {"restored", SDL_WINDOWEVENT_RESTORED, true},
      {"exposed", SDL_WINDOWEVENT_EXPOSED, true}, {"moved", SDL_WINDOWEVENT_MOVED, true},
      {"asked for", std::nullopt, false},
  };
  for (const Case& c : cases) {
    Redraws s;
    s.window = (*w)->id();
    s.on_wait = [&](Script& me) {
      if (me.waits > 1) return loop().exit();
      if (!c.event) return (*w)->request_redraw();
      // As the X11 back end posts it.
      SDL_Event ev{};
      ev.type = SDL_WINDOWEVENT;
      ev.window.event = *c.event;
      ev.window.windowID = static_cast<Uint32>((*w)->id());
      SDL_PushEvent(&ev);
    };
    loop().run(s);
    EXPECT_EQ(s.lost, std::vector<bool>{c.lost}) << c.what;
  }
}

// Input as the loop translates it; the events are pushed into SDL's queue
// the way the X11 back end would post them.
TEST(WindowLoop, InputIsTranslatedWithTextModifiersAndButtons) {
  WindowAttributes a;
  a.visible = false;
  auto w = loop().create_window(a);
  ASSERT_TRUE(w);
  const Uint32 id = static_cast<Uint32>((*w)->id());
  struct Recorder : Handler {
    std::vector<WindowEvent> events;
    void new_events(StartCause) override {}
    void resumed() override {}
    void window_event(std::uint64_t, const WindowEvent& e) override { events.push_back(e); }
    void user_event(std::uint64_t, std::uint64_t) override {}
    void about_to_wait() override {
      if (!events.empty()) loop().exit();
    }
  } rec;

  // Each key event carries the modifiers held at its time; the state after
  // the whole batch (Ctrl already let go) is not what the keys were typed with.
  SDL_SetModState(KMOD_NONE);
  SDL_Event ev{};
  ev.type = SDL_KEYDOWN;
  ev.key.windowID = id;
  ev.key.state = SDL_PRESSED;
  ev.key.keysym.sym = SDLK_a;
  ev.key.keysym.mod = KMOD_LCTRL;
  SDL_PushEvent(&ev);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = id;
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "a");
  SDL_PushEvent(&text);
  SDL_Event enter{};
  enter.type = SDL_KEYDOWN;
  enter.key.windowID = id;
  enter.key.state = SDL_PRESSED;
  enter.key.repeat = 1;
  enter.key.keysym.sym = SDLK_RETURN;
  enter.key.keysym.mod = KMOD_LCTRL;
  SDL_PushEvent(&enter);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = id;
  wheel.wheel.preciseY = 1.5f;
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  SDL_PushEvent(&wheel);
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.windowID = id;
  press.button.button = SDL_BUTTON_RIGHT;
  SDL_PushEvent(&press);
  SDL_Event other{};
  other.type = SDL_MOUSEBUTTONUP;
  other.button.windowID = id + 1000;  // a window the loop does not hold
  SDL_PushEvent(&other);

  loop().set_control_flow(std::nullopt);
  loop().run(rec);
  SDL_SetModState(KMOD_NONE);

  std::vector<WindowEvent::Kind> kinds;
  for (auto& e : rec.events)
    if (e.kind != WindowEvent::Kind::Other && e.kind != WindowEvent::Kind::Occluded &&
        e.kind != WindowEvent::Kind::Resized && e.kind != WindowEvent::Kind::Moved)
      kinds.push_back(e.kind);
  using K = WindowEvent::Kind;
  ASSERT_EQ(kinds, (std::vector<K>{K::ModifiersChanged, K::KeyboardInput, K::KeyboardInput, K::MouseWheel,
                                   K::MouseInput}));
  std::vector<WindowEvent> got;
  for (auto& e : rec.events)
    if (std::find(kinds.begin(), kinds.end(), e.kind) != kinds.end()) got.push_back(e);
  EXPECT_EQ(got[0].modifiers, kModCtrl);
  EXPECT_EQ(got[1].key.character, "a");
  EXPECT_EQ(got[1].key.text, "a");  // the typed text travels with its key
  EXPECT_TRUE(got[1].key.pressed);
  EXPECT_EQ(got[2].key.named, key::kEnter);
  EXPECT_TRUE(got[2].key.repeat);
  EXPECT_FALSE(got[2].key.text);
  EXPECT_TRUE(got[3].lines);
  EXPECT_DOUBLE_EQ(got[3].dy, -1.5);
  EXPECT_TRUE(got[4].flag);
  EXPECT_EQ(got[4].button, button::kRight);
}

// A key's character is its keycode encoded as UTF-8; a keycode that is not
// a Unicode scalar value names no character rather than ill-formed bytes.
TEST(WindowLoop, KeyCharactersAreEncodedScalarValues) {
  WindowAttributes a;
  a.visible = false;
  auto w = loop().create_window(a);
  ASSERT_TRUE(w);
  const Uint32 id = static_cast<Uint32>((*w)->id());
  struct Recorder : Handler {
    std::vector<std::string> characters;
    void new_events(StartCause) override {}
    void resumed() override {}
    void window_event(std::uint64_t, const WindowEvent& e) override {
      if (e.kind == WindowEvent::Kind::KeyboardInput) characters.push_back(e.key.character);
    }
    void user_event(std::uint64_t, std::uint64_t) override {}
    void about_to_wait() override {
      if (characters.size() >= 5) loop().exit();
    }
  } rec;
  for (SDL_Keycode sym : {SDL_Keycode{0xE9}, SDL_Keycode{0x20AC}, SDL_Keycode{0x1F600}, SDL_Keycode{0xD800},
                          SDL_Keycode{0x110000}}) {
    SDL_Event up{};
    up.type = SDL_KEYUP;
    up.key.windowID = id;
    up.key.state = SDL_RELEASED;
    up.key.keysym.sym = sym;
    SDL_PushEvent(&up);
  }
  loop().set_control_flow(std::nullopt);
  loop().run(rec);
  EXPECT_EQ(rec.characters, (std::vector<std::string>{"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "", ""}));
}

TEST(WindowLoop, CursorIconsCollapseOntoTheResizeCursors) {
  struct Case {
    std::uint32_t icon;
    int cursor;
  };
  for (auto c : {Case{0, SDL_SYSTEM_CURSOR_ARROW}, Case{3, SDL_SYSTEM_CURSOR_HAND}, Case{8, SDL_SYSTEM_CURSOR_IBEAM},
                 Case{17, SDL_SYSTEM_CURSOR_SIZEWE}, Case{18, SDL_SYSTEM_CURSOR_SIZENS},
                 Case{19, SDL_SYSTEM_CURSOR_SIZENESW}, Case{20, SDL_SYSTEM_CURSOR_SIZENWSE},
                 Case{22, SDL_SYSTEM_CURSOR_SIZENWSE}, Case{23, SDL_SYSTEM_CURSOR_SIZENESW},
                 Case{29, SDL_SYSTEM_CURSOR_SIZEWE}, Case{30, SDL_SYSTEM_CURSOR_SIZENS},
                 Case{99, SDL_SYSTEM_CURSOR_ARROW}})
    EXPECT_EQ(system_cursor_for_icon(c.icon), c.cursor) << c.icon;
  EXPECT_EQ(net_wm_direction(ResizeDirection::NorthWest), 0);
  EXPECT_EQ(net_wm_direction(ResizeDirection::East), 3);
  EXPECT_EQ(net_wm_direction(ResizeDirection::West), 7);
}

}  // namespace
