#include "window-loop/window_loop.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "base/log.hpp"
#include "base/utf8.hpp"

// Index
//   1. Proxy: user events from any thread
//   2. Core: the SDL session, window registry, redraw set, cursors
//   3. Window
//   4. Event translation (keys + text merge, modifiers, pointer, wheel)
//   5. The loop: wait, drain, redraws, about-to-wait

namespace window_loop {

// ---------------------------------------------------------------------------
// 1. Proxy

// What other threads need of the loop: the user event type, the loop's
// wake and the display it waits on. The loop sleeps in a wait of its own
// (section 5) on two descriptors: the display's connection and `wake_fd`,
// an eventfd that every wake from another thread writes. SDL's own wait
// would wake for a post only through a message the server echoes back, and
// any thread that waits on a reply over the shared display may read that
// message (or a click) into Xlib's queue, where a wait on the connection
// never sees it.
struct EventProxy::State {
  std::mutex mu;
  bool open = true;
  std::uint32_t event_type = 0;
  int wake_fd = -1;
  // The X display of the loop's windows, known from the first window on
  // (null before). Written under `mu`.
  Display* display = nullptr;
  // Another video driver than X11's: the loop waits in SDL's own wait, which
  // knows that driver's connection (a post wakes it through the driver).
  bool sdl_waits = false;

  State() : wake_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~State() {
    if (wake_fd >= 0) ::close(wake_fd);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // Any thread.
  void wake() const {
    const std::uint64_t one = 1;
    // Fails only when the count would overflow, and then a wake is pending.
    [[maybe_unused]] const auto written = ::write(wake_fd, &one, sizeof one);
  }
  // The loop's thread, before it looks for events: wakes written until now
  // are answered by that look.
  void take_wakes() const {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(wake_fd, &count, sizeof count);
  }
};

namespace {
// The loop's state for threads that hold no proxy (the render thread's
// swaps): set once, when the loop is created, and kept to the process's end.
std::atomic<EventProxy::State*> g_state{nullptr};
std::shared_ptr<EventProxy::State> g_kept_state;
}  // namespace

bool EventProxy::send_event(std::uint64_t kind, std::uint64_t payload) const {
  if (!s_) return false;
  // The lock keeps SDL alive for the push: the loop closes the proxy under it
  // before SDL shuts down, and worker threads may still be posting then.
  std::lock_guard lock(s_->mu);
  if (!s_->open) return false;
  SDL_Event ev{};
  ev.type = s_->event_type;
  ev.user.code = 0;
  ev.user.data1 = reinterpret_cast<void*>(static_cast<std::uintptr_t>(kind));
  ev.user.data2 = reinterpret_cast<void*>(static_cast<std::uintptr_t>(payload));
  if (SDL_PushEvent(&ev) != 1) return false;
  s_->wake();
  return true;
}

void wake_for_queued_events() {
  EventProxy::State* s = g_state.load(std::memory_order_acquire);
  if (s == nullptr) return;
  std::lock_guard lock(s->mu);
  if (!s->open || s->display == nullptr) return;
  // After the reply it waited for, Xlib hands on the events that came
  // before it; those read with it stay in XCB's queue until someone asks.
  // Asking after reading moves them into Xlib's queue (a read that finds
  // nothing more does not block).
  if (XEventsQueued(s->display, QueuedAfterReading) > 0) s->wake();
}

// ---------------------------------------------------------------------------
// 2. Core

namespace {
std::atomic<bool> g_loop_created{false};
std::atomic<std::uint64_t> g_x_errors{0};

// Any thread's Xlib call may land here (the render thread's swaps share the
// display connection). Logs the error and returns, so the process lives on;
// the call that failed has already returned its failure to its caller.
int survive_x_error(Display* display, XErrorEvent* e) {
  g_x_errors.fetch_add(1, std::memory_order_relaxed);
  char text[160] = {};
  XGetErrorText(display, e->error_code, text, sizeof text - 1);
  const std::string line = fmt::format("X error survived: {} (request {}.{}, resource 0x{:x}, serial {})", text,
                                       static_cast<unsigned>(e->request_code), static_cast<unsigned>(e->minor_code),
                                       static_cast<unsigned long>(e->resourceid),
                                       static_cast<unsigned long>(e->serial));
  base::log::write(base::log::Level::Warn, "window_loop", line);
  std::fprintf(stderr, "[window-loop] %s\n", line.c_str());
  return 0;
}

std::uint32_t mod_bits(SDL_Keymod m) {
  std::uint32_t bits = 0;
  if (m & KMOD_SHIFT) bits |= kModShift;
  if (m & KMOD_CTRL) bits |= kModCtrl;
  if (m & KMOD_ALT) bits |= kModAlt;
  if (m & KMOD_GUI) bits |= kModSuper;
  return bits;
}
}  // namespace

namespace detail {

struct Core {
  std::shared_ptr<EventProxy::State> proxy = std::make_shared<EventProxy::State>();
  std::map<std::uint64_t, Window*> windows;
  std::set<std::uint64_t> redraws;
  // Windows among `redraws` whose shown pixels the server dropped.
  std::set<std::uint64_t> pixels_lost;
  std::map<int, SDL_Cursor*> cursors;
  std::optional<Instant> wake_at;
  bool exit_requested = false;
  int exit_code = 0;
  std::uint32_t modifiers = 0;

  ~Core() {
    {
      std::lock_guard lock(proxy->mu);
      proxy->open = false;
    }
    for (auto& [icon, c] : cursors) SDL_FreeCursor(c);
    SDL_Quit();
  }

  Window* find(std::uint64_t id) {
    auto it = windows.find(id);
    return it == windows.end() ? nullptr : it->second;
  }

  SDL_Cursor* cursor(int system) {
    auto it = cursors.find(system);
    if (it != cursors.end()) return it->second;
    SDL_Cursor* c = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(system));
    cursors.emplace(system, c);
    return c;
  }

  void apply_cursor(const Window& w) {
    if (SDL_Cursor* c = cursor(system_cursor_for_icon(w.cursor()))) SDL_SetCursor(c);
  }
};

}  // namespace detail

int system_cursor_for_icon(std::uint32_t icon) {
  switch (icon) {
    case 3:   // pointer
    case 15:  // grab
    case 16:  // grabbing
      return SDL_SYSTEM_CURSOR_HAND;
    case 4: return SDL_SYSTEM_CURSOR_WAITARROW;  // progress
    case 5: return SDL_SYSTEM_CURSOR_WAIT;
    case 6:   // cell
    case 7: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 8:   // text
    case 9: return SDL_SYSTEM_CURSOR_IBEAM;
    case 12: return SDL_SYSTEM_CURSOR_SIZEALL;  // move
    case 13:  // no-drop
    case 14: return SDL_SYSTEM_CURSOR_NO;
    case 17: case 24: case 25: case 29: return SDL_SYSTEM_CURSOR_SIZEWE;    // E, W, EW, column
    case 18: case 21: case 26: case 30: return SDL_SYSTEM_CURSOR_SIZENS;    // N, S, NS, row
    case 19: case 23: case 27: return SDL_SYSTEM_CURSOR_SIZENESW;           // NE, SW, NESW
    case 20: case 22: case 28: return SDL_SYSTEM_CURSOR_SIZENWSE;           // NW, SE, NWSE
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

std::uint64_t x_errors_survived() { return g_x_errors.load(std::memory_order_relaxed); }

long net_wm_direction(ResizeDirection d) {
  // _NET_WM_MOVERESIZE_SIZE_{TOPLEFT 0, TOP 1, TOPRIGHT 2, RIGHT 3,
  // BOTTOMRIGHT 4, BOTTOM 5, BOTTOMLEFT 6, LEFT 7}
  switch (d) {
    case ResizeDirection::East: return 3;
    case ResizeDirection::North: return 1;
    case ResizeDirection::NorthEast: return 2;
    case ResizeDirection::NorthWest: return 0;
    case ResizeDirection::South: return 5;
    case ResizeDirection::SouthEast: return 4;
    case ResizeDirection::SouthWest: return 6;
    case ResizeDirection::West: return 7;
  }
  return 8;
}

// ---------------------------------------------------------------------------
// 3. Window

namespace {
SDL_Window* sdl(void* p) { return static_cast<SDL_Window*>(p); }
constexpr long kNetWmMove = 8;
constexpr long kNetWmMoveResizeCancel = 11;
}  // namespace

Window::~Window() {
  core_->windows.erase(id_);
  core_->redraws.erase(id_);
  core_->pixels_lost.erase(id_);
  SDL_DestroyWindow(sdl(sdl_));
}

PhysicalSize Window::inner_size() const {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(sdl(sdl_), &w, &h);
  return {static_cast<std::uint32_t>(std::max(w, 0)), static_cast<std::uint32_t>(std::max(h, 0))};
}

double Window::scale_factor() const {
  int w = 0, pw = 0, h = 0;
  SDL_GetWindowSize(sdl(sdl_), &w, &h);
  SDL_GetWindowSizeInPixels(sdl(sdl_), &pw, &h);
  return w > 0 && pw > 0 ? static_cast<double>(pw) / w : 1.0;
}

std::pair<int, int> Window::outer_position() const {
  int x = 0, y = 0;
  SDL_GetWindowPosition(sdl(sdl_), &x, &y);
  return {x, y};
}

bool Window::is_maximized() const { return (SDL_GetWindowFlags(sdl(sdl_)) & SDL_WINDOW_MAXIMIZED) != 0; }
bool Window::is_minimized() const { return (SDL_GetWindowFlags(sdl(sdl_)) & SDL_WINDOW_MINIMIZED) != 0; }
bool Window::has_focus() const { return (SDL_GetWindowFlags(sdl(sdl_)) & SDL_WINDOW_INPUT_FOCUS) != 0; }
bool Window::is_visible() const { return (SDL_GetWindowFlags(sdl(sdl_)) & SDL_WINDOW_SHOWN) != 0; }

std::optional<DisplayBounds> Window::display_usable_bounds() const {
  const int index = SDL_GetWindowDisplayIndex(sdl(sdl_));
  SDL_Rect r{};
  if (index < 0 || SDL_GetDisplayUsableBounds(index, &r) != 0 || r.w <= 0 || r.h <= 0) return std::nullopt;
  return DisplayBounds{r.x, r.y, r.w, r.h};
}

void Window::request_redraw() { core_->redraws.insert(id_); }

void Window::set_visible(bool visible) {
  if (visible) {
    SDL_ShowWindow(sdl(sdl_));
  } else {
    SDL_HideWindow(sdl(sdl_));
  }
}

namespace {
// Whether a window manager runs on the display (it names its check window
// on the root window, EWMH).
bool has_window_manager(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int rc = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                    &format, &count, &after, &data);
  const bool found = rc == Success && type == XA_WINDOW && count == 1;
  if (data) XFree(data);
  return found;
}
}  // namespace

void Window::focus() {
  SDL_RaiseWindow(sdl(sdl_));
  // Without a window manager nobody hands the keyboard focus on: SDL gives
  // a window it shows the focus with revert-to-none, so once that window is
  // hidden or destroyed (a satellite, the browser's window) no window gets
  // keys at all, and the main window's shortcuts go dead. Take it here.
  if (!is_visible()) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdl(sdl_), &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  if (window_loop::has_window_manager(display)) return;
  XSetInputFocus(display, info.info.x11.window, RevertToPointerRoot, CurrentTime);
  XFlush(display);
}

void Window::set_title(std::string_view title) {
  const std::string text(title);
  SDL_SetWindowTitle(sdl(sdl_), text.c_str());
  // SDL converts the title through the C library's locale, which this
  // program never sets: a title with a character outside ASCII (every
  // dashboard window's "—") leaves the window manager's UTF-8 name as it
  // was, so a window keeps the name it was created with. Written here as
  // the UTF-8 it is.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdl(sdl_), &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, info.info.x11.window, name, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  XFlush(display);
}

void Window::request_inner_size(double w, double h) {
  SDL_SetWindowSize(sdl(sdl_), static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
}

void Window::set_min_inner_size(double w, double h) {
  SDL_SetWindowMinimumSize(sdl(sdl_), static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
}

void Window::set_cursor(std::uint32_t icon) {
  cursor_ = icon;
  if (SDL_GetMouseFocus() == sdl(sdl_)) core_->apply_cursor(*this);
}

void Window::set_minimized() { SDL_MinimizeWindow(sdl(sdl_)); }

void Window::set_maximized(bool maximized) {
  if (maximized) {
    SDL_MaximizeWindow(sdl(sdl_));
  } else {
    SDL_RestoreWindow(sdl(sdl_));
  }
}

void Window::drag_window() { send_moveresize(kNetWmMove); }

bool Window::has_window_manager() const {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdl(sdl_), &info) || info.subsystem != SDL_SYSWM_X11) return true;
  return window_loop::has_window_manager(info.info.x11.display);
}

void Window::set_outer_position(int x, int y) { SDL_SetWindowPosition(sdl(sdl_), x, y); }
void Window::set_pointer_capture(bool captured) {
  // SDL holds the pointer for the window it believes has the keys. A press
  // in a window that has just taken them (click to focus without a window
  // manager) comes before SDL has read the focus change: the pointer would
  // be held for the window that had them, and the pressed one would hear
  // nothing once the pointer left it (a pane dragged off it stayed in its
  // carry). The focus change is read first.
  if (captured && SDL_GetKeyboardFocus() != sdl(sdl_)) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdl(sdl_), &info) && info.subsystem == SDL_SYSWM_X11) XSync(info.info.x11.display, False);
    SDL_PumpEvents();
  }
  // Refused without a focused window or on a video driver without capture:
  // the press then ends at the window's edge, as without it.
  (void)SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE);
}
void Window::drag_resize_window(ResizeDirection direction) { send_moveresize(net_wm_direction(direction)); }

void Window::left_released(int x_root, int y_root) {
  if (std::exchange(late_move_, false)) {
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(sdl(sdl_), &wx, &wy);
    SDL_SetWindowPosition(sdl(sdl_), wx + x_root - press_root_x_, wy + y_root - press_root_y_);
    return;
  }
  if (!std::exchange(manager_drag_, false)) return;
  send_moveresize(kNetWmMoveResizeCancel);
}

namespace {
// Whether the server holds the left button down now. Asked of the server
// itself: SDL's own word on the buttons follows the events it has read, and
// a busy program has not read the release yet.
bool left_button_down(Display* display) {
  ::Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &mask)) return true;
  return (mask & Button1Mask) != 0;
}
}  // namespace

void Window::send_moveresize(long direction) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdl(sdl_), &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  if (direction == kNetWmMove && !left_button_down(display) && window_loop::has_window_manager(display)) {
    late_move_ = true;
    return;
  }
  int rx = 0, ry = 0;
  SDL_GetGlobalMouseState(&rx, &ry);
  manager_drag_ = direction != kNetWmMoveResizeCancel;
  // The press holds an implicit pointer grab; the window manager can only
  // take over the drag once it is released.
  if (manager_drag_) XUngrabPointer(display, CurrentTime);
  const ::Window self = info.info.x11.window;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = info.info.x11.window;
  ev.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = rx;
  ev.xclient.data.l[1] = ry;
  ev.xclient.data.l[2] = direction;
  ev.xclient.data.l[3] = Button1;
  ev.xclient.data.l[4] = 1;  // a normal application
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  // SDL counts the left button held from the press on and drops a press
  // that comes while it counts it held. The manager takes the release, so
  // without a word here the next press in the window (the next drag by the
  // title bar, a click on a tab) would be lost. The press ends here as far
  // as SDL goes, by a release sent to the window itself; the event loop
  // tells a release from the server apart by the mark on sent events.
  if (manager_drag_ && window_loop::has_window_manager(display)) {
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(sdl(sdl_), &wx, &wy);
    XEvent up{};
    up.xbutton.type = ButtonRelease;
    up.xbutton.display = display;
    up.xbutton.window = self;
    up.xbutton.root = DefaultRootWindow(display);
    up.xbutton.time = CurrentTime;
    up.xbutton.x = rx - wx;
    up.xbutton.y = ry - wy;
    up.xbutton.x_root = rx;
    up.xbutton.y_root = ry;
    up.xbutton.state = Button1Mask;
    up.xbutton.button = Button1;
    up.xbutton.same_screen = True;
    XSendEvent(display, self, False, ButtonReleaseMask, &up);
  }
  XFlush(display);
}

unsigned long Window::x11_window() const {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdl(sdl_), &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

double Window::refresh_rate_hz() const {
  int index = SDL_GetWindowDisplayIndex(sdl(sdl_));
  SDL_DisplayMode mode{};
  if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
  return 60.0;
}

// ---------------------------------------------------------------------------
// 4. Event translation

namespace {

std::uint32_t named_key(SDL_Keycode k) {
  switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return key::kEnter;
    case SDLK_TAB: return key::kTab;
    case SDLK_SPACE: return key::kSpace;
    case SDLK_DOWN: return key::kArrowDown;
    case SDLK_LEFT: return key::kArrowLeft;
    case SDLK_RIGHT: return key::kArrowRight;
    case SDLK_UP: return key::kArrowUp;
    case SDLK_END: return key::kEnd;
    case SDLK_HOME: return key::kHome;
    case SDLK_BACKSPACE: return key::kBackspace;
    case SDLK_DELETE: return key::kDelete;
    case SDLK_ESCAPE: return key::kEscape;
    case SDLK_F12: return key::kF12;
    default: return key::kNone;
  }
}

// The text of a printable keycode (its unshifted character), empty otherwise.
std::string key_character(SDL_Keycode k) {
  if (k <= 0 || (k & SDLK_SCANCODE_MASK) || k < 0x20 || k == 0x7f) return {};
  const auto c = static_cast<char32_t>(k);
  // A keycode that is not a scalar value names no character (the encoder
  // would give U+FFFD, which no key types).
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {};
  std::string out;
  base::utf8::append(out, c);
  return out;
}

std::uint32_t mouse_button(std::uint8_t b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return button::kLeft;
    case SDL_BUTTON_RIGHT: return button::kRight;
    case SDL_BUTTON_MIDDLE: return button::kMiddle;
    case SDL_BUTTON_X1: return button::kBack;
    case SDL_BUTTON_X2: return button::kForward;
    default: return b;
  }
}

// Pixels per point of a window (1.0 on X11).
double pixel_ratio(std::uint32_t window_id) {
  SDL_Window* w = SDL_GetWindowFromID(window_id);
  if (!w) return 1.0;
  int pw = 0, ph = 0, lw = 0, lh = 0;
  SDL_GetWindowSizeInPixels(w, &pw, &ph);
  SDL_GetWindowSize(w, &lw, &lh);
  return lw > 0 && pw > 0 ? static_cast<double>(pw) / lw : 1.0;
}

}  // namespace

// ---------------------------------------------------------------------------
// 5. The loop

namespace {

// A release of the left button that the server delivered (a release the
// program sent itself carries the server's mark for sent events).
bool is_server_left_release(const SDL_SysWMEvent& e) {
  if (e.msg == nullptr || e.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = e.msg->msg.x11.event;
  return x.type == ButtonRelease && x.xbutton.button == Button1 && !x.xbutton.send_event;
}

int keep_server_left_releases(void*, SDL_Event* ev) {
  return ev->type != SDL_SYSWMEVENT || is_server_left_release(ev->syswm) ? 1 : 0;
}

// Turns SDL events into window events. A key press is held back until the
// next event so that the text it typed (a separate SDL event right behind
// it) travels with it.
class Translator {
 public:
  Translator(detail::Core& core, Handler& handler, std::uint32_t user_type)
      : core_(core), handler_(handler), user_type_(user_type) {}

  void feed(const SDL_Event& ev) {
    // A release from the server, queued before SDL's own event for it; it
    // holds no key press back.
    if (ev.type == SDL_SYSWMEVENT) {
      server_event(ev.syswm);
      return;
    }
    if (ev.type == SDL_TEXTINPUT) {
      if (pending_ && pending_window_ == ev.text.windowID && !pending_->text) {
        pending_->text = std::string(ev.text.text);
        flush();
        return;
      }
      flush();
      // Text without a key (an input method's commit): a key event that only
      // carries text.
      KeyEvent k;
      k.pressed = true;
      k.text = std::string(ev.text.text);
      k.character = *k.text;
      WindowEvent we;
      we.kind = WindowEvent::Kind::KeyboardInput;
      we.key = std::move(k);
      send(ev.text.windowID, we);
      return;
    }
    flush();
    if (ev.type == user_type_) {
      handler_.user_event(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(ev.user.data1)),
                          static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(ev.user.data2)));
      return;
    }
    switch (ev.type) {
      case SDL_WINDOWEVENT: window(ev.window); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: key(ev.key); break;
      case SDL_MOUSEMOTION: {
        double r = pixel_ratio(ev.motion.windowID);
        WindowEvent we;
        we.kind = WindowEvent::Kind::CursorMoved;
        we.px = ev.motion.x * r;
        we.py = ev.motion.y * r;
        send(ev.motion.windowID, we);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (Window* win = core_.find(ev.button.windowID)) {
          if (ev.type == SDL_MOUSEBUTTONDOWN) click_to_focus(*win);
          if (ev.button.button == SDL_BUTTON_LEFT && ev.type == SDL_MOUSEBUTTONDOWN) {
            int wx = 0, wy = 0;
            SDL_GetWindowPosition(static_cast<SDL_Window*>(win->native_handle()), &wx, &wy);
            win->left_pressed(wx + ev.button.x, wy + ev.button.y);
          }
        }
        WindowEvent we;
        we.kind = WindowEvent::Kind::MouseInput;
        we.flag = ev.type == SDL_MOUSEBUTTONDOWN;
        we.button = mouse_button(ev.button.button);
        send(ev.button.windowID, we);
        break;
      }
      case SDL_MOUSEWHEEL: {
        WindowEvent we;
        we.kind = WindowEvent::Kind::MouseWheel;
        we.lines = true;
        double sign = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
        we.dx = sign * ev.wheel.preciseX;
        we.dy = sign * ev.wheel.preciseY;
        send(ev.wheel.windowID, we);
        break;
      }
      case SDL_DROPFILE: {
        WindowEvent we;
        we.kind = WindowEvent::Kind::DroppedFile;
        if (ev.drop.file) {
          we.path = ev.drop.file;
          SDL_free(ev.drop.file);
        }
        send(ev.drop.windowID, we);
        break;
      }
      default: break;  // device events, quit, clipboard and the rest
    }
  }

  void flush() {
    if (!pending_) return;
    WindowEvent we;
    we.kind = WindowEvent::Kind::KeyboardInput;
    we.key = std::move(*pending_);
    pending_.reset();
    send(pending_window_, we);
  }

 private:
  // A release of the left button from the server (not one the program sent
  // itself) that reached one of the windows.
  void server_event(const SDL_SysWMEvent& e) {
    if (!is_server_left_release(e)) return;
    const XButtonEvent& up = e.msg->msg.x11.event.xbutton;
    for (const auto& [id, win] : core_.windows)
      if (win->x11_window() == up.window) win->left_released(up.x_root, up.y_root);
  }

  void send(std::uint32_t window_id, const WindowEvent& we) {
    if (core_.find(window_id) == nullptr) return;
    handler_.window_event(window_id, we);
  }

  // The server dropped what the window showed (a window over it went or
  // moved, the window itself moved or was raised): without a compositor the
  // part that comes to light stays blank, or shows what lay there, until
  // the window presents again. An idle window has nothing new to present,
  // so a plain redraw changes nothing: its redraw says the pixels were lost,
  // and the application draws the window completely.
  void pixels_lost(std::uint32_t window_id) {
    if (core_.find(window_id) == nullptr) return;
    core_.redraws.insert(window_id);
    core_.pixels_lost.insert(window_id);
  }

  void modifiers(std::uint32_t window_id, SDL_Keymod m) {
    std::uint32_t bits = mod_bits(m);
    if (bits == core_.modifiers) return;
    core_.modifiers = bits;
    WindowEvent we;
    we.kind = WindowEvent::Kind::ModifiersChanged;
    we.modifiers = bits;
    send(window_id, we);
  }

  void key(const SDL_KeyboardEvent& k) {
    // A modifier key's own event moves the modifier state. The event carries
    // the state right after its key; SDL_GetModState is the state after
    // every event pumped so far, so a Shift pressed and released within one
    // batch (Shift+Tab typed quickly, on a busy machine) was never seen.
    modifiers(k.windowID, static_cast<SDL_Keymod>(k.keysym.mod));
    KeyEvent ke;
    ke.named = named_key(k.keysym.sym);
    if (ke.named == key::kNone) ke.character = key_character(k.keysym.sym);
    ke.pressed = k.state == SDL_PRESSED;
    ke.repeat = k.repeat != 0;
    ke.scancode = static_cast<std::uint32_t>(k.keysym.scancode);
    if (ke.pressed) {
      pending_ = std::move(ke);
      pending_window_ = k.windowID;
      return;
    }
    WindowEvent we;
    we.kind = WindowEvent::Kind::KeyboardInput;
    we.key = std::move(ke);
    send(k.windowID, we);
  }

  // A press in a window that does not hold the keys: a window manager
  // gives it the focus and raises it (click to focus); without one nobody
  // does, the keys stay with the window that had them (a satellite that
  // showed last, say) and the clicked window's shortcuts go dead. The
  // window takes them itself then, before the press is handed on.
  static void click_to_focus(Window& win) {
    if (win.has_focus() || !win.is_visible() || win.has_window_manager()) return;
    win.focus();
  }

  void window(const SDL_WindowEvent& w) {
    WindowEvent we;
    switch (w.event) {
      case SDL_WINDOWEVENT_SIZE_CHANGED: {
        Window* win = core_.find(w.windowID);
        if (!win) return;
        we.kind = WindowEvent::Kind::Resized;
        we.size = win->inner_size();
        break;
      }
      case SDL_WINDOWEVENT_MOVED:
        // A moved window is drawn again: without a compositor the server
        // may show what it last had there (or what lay under it) until the
        // window presents anew.
        pixels_lost(w.windowID);
        we.kind = WindowEvent::Kind::Moved;
        we.x = w.data1;
        we.y = w.data2;
        break;
      case SDL_WINDOWEVENT_CLOSE: we.kind = WindowEvent::Kind::CloseRequested; break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
      case SDL_WINDOWEVENT_FOCUS_LOST:
        we.kind = WindowEvent::Kind::Focused;
        we.flag = w.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        break;
      case SDL_WINDOWEVENT_ENTER:
        if (Window* win = core_.find(w.windowID)) core_.apply_cursor(*win);
        we.kind = WindowEvent::Kind::CursorEntered;
        break;
      case SDL_WINDOWEVENT_LEAVE: we.kind = WindowEvent::Kind::CursorLeft; break;
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED:
        // A window mapped again (or brought back from its icon) shows
        // nothing of what it presented before: it is drawn completely.
        pixels_lost(w.windowID);
        we.kind = WindowEvent::Kind::Occluded;
        we.flag = false;
        break;
      case SDL_WINDOWEVENT_HIDDEN:
      case SDL_WINDOWEVENT_MINIMIZED:
        we.kind = WindowEvent::Kind::Occluded;
        we.flag = true;
        break;
      case SDL_WINDOWEVENT_EXPOSED:
        pixels_lost(w.windowID);
        return;
      case SDL_WINDOWEVENT_RESIZED:  // followed by SIZE_CHANGED, which reports it
        if (core_.find(w.windowID)) core_.redraws.insert(w.windowID);
        return;
      default: we.kind = WindowEvent::Kind::Other; break;
    }
    send(w.windowID, we);
  }

  detail::Core& core_;
  Handler& handler_;
  std::uint32_t user_type_;
  std::optional<KeyEvent> pending_;
  std::uint32_t pending_window_ = 0;
};

bool on_main_thread() { return ::syscall(SYS_gettid) == ::getpid(); }

// Waits for the next event until `until` (none: for as long as it takes);
// false when the time came first. The loop sleeps on the display's
// connection and on its own wake, never on SDL's wait (see `State`): a post
// from another thread writes the wake itself, and a thread that talked to
// the server on the shared display (the render thread's swaps and the
// replies it waits for) writes it when the server's events came along with
// its replies (`wake_for_queued_events`). Nothing else wakes the loop, so
// it costs nothing while nobody touches the program and no deadline comes.
bool wait_event(EventProxy::State& state, SDL_Event& ev, std::optional<Instant> until) {
  if (state.sdl_waits) {
    if (!until) return SDL_WaitEvent(&ev) == 1;
    for (;;) {
      const auto left = *until - std::chrono::steady_clock::now();
      if (left <= Instant::duration::zero()) return SDL_PollEvent(&ev) == 1;
      const std::int64_t ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
      if (SDL_WaitEventTimeout(&ev, static_cast<int>(std::min<std::int64_t>(ms, 1'000'000))) == 1) return true;
      if (std::chrono::steady_clock::now() >= *until) return false;
    }
  }
  for (;;) {
    // Every wake written from here on finds this look done, so it wakes
    // the sleep below: none is lost between the look and the sleep.
    state.take_wakes();
    SDL_PumpEvents();
    // All of SDL's queue, also what lies behind a poll's end mark.
    if (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) return true;
    // The pump read the connection dry; events another thread's round trip
    // read since then wait in Xlib's queue (or XCB's), where the sleep on
    // the connection would not see them.
    Display* const display = state.display;
    if (display != nullptr && XEventsQueued(display, QueuedAfterReading) > 0) continue;
    int timeout = -1;
    if (until) {
      const auto left = *until - std::chrono::steady_clock::now();
      if (left <= Instant::duration::zero()) return false;
      // Rounded up so the wake never comes before the instant.
      const std::int64_t ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
      timeout = static_cast<int>(std::min<std::int64_t>(ms, std::numeric_limits<int>::max()));
    }
    pollfd fds[2] = {{state.wake_fd, POLLIN, 0}, {display ? ConnectionNumber(display) : -1, POLLIN, 0}};
    ::poll(fds, display ? 2 : 1, timeout);
  }
}

}  // namespace

std::expected<std::unique_ptr<EventLoop>, std::string> EventLoop::create() {
  if (!on_main_thread()) return std::unexpected("the event loop must be created on the main thread");
  if (g_loop_created.exchange(true)) return std::unexpected("an event loop exists already in this process");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // SDL would turn SIGINT and SIGTERM into a quit event that the loop has no
  // use for, leaving the process deaf to both; keep the default dispositions.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return std::unexpected(std::string(SDL_GetError()));
  // The server's releases of the left button reach the loop too (a move
  // handed to the window manager waits on them), in their place among SDL's
  // events; the server's other events stay out of the queue.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_SetEventFilter(keep_server_left_releases, nullptr);
  // The windows' own framebuffers get only colour: every picture is drawn
  // into textures of the GPU layer (their depth included) and reaches the
  // window by a colour blit, so nothing tests against a window's depth or
  // stencil. Left at SDL's defaults, the visual carries a 24-bit depth
  // buffer the driver allocates and, on a software rasteriser, clears in
  // plain memory: 5.5 MiB for a 1600 x 900 window. The attributes hold for
  // every window made after this (SDL resets them at its video start).
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  // After SDL's video start-up, which puts in a handler of its own that ends
  // in Xlib's default (print and exit). SDL's GL calls that set a handler
  // for a moment put back whatever was there, this one.
  XSetErrorHandler(survive_x_error);
  auto core = std::make_shared<detail::Core>();
  if (core->proxy->wake_fd < 0) return std::unexpected("no eventfd for the loop's wake");
  Uint32 type = SDL_RegisterEvents(1);
  if (type == static_cast<Uint32>(-1)) return std::unexpected("no user event type left");
  core->proxy->event_type = type;
  const char* driver = SDL_GetCurrentVideoDriver();
  core->proxy->sdl_waits = driver == nullptr || std::string_view(driver) != "x11";
  g_kept_state = core->proxy;
  g_state.store(core->proxy.get(), std::memory_order_release);
  SDL_StartTextInput();
  return std::unique_ptr<EventLoop>(new EventLoop(std::move(core)));
}

EventLoop::~EventLoop() = default;

EventProxy EventLoop::proxy() const { return EventProxy(core_->proxy); }

std::expected<std::shared_ptr<Window>, std::string> EventLoop::create_window(const WindowAttributes& a) {
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= a.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  if (!a.decorations) flags |= SDL_WINDOW_BORDERLESS;
  if (a.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (a.maximized) flags |= SDL_WINDOW_MAXIMIZED;
  LogicalSize size = a.inner_size.value_or(LogicalSize{800, 600});
  int x = a.position ? a.position->first : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
  int y = a.position ? a.position->second : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
  SDL_Window* w = SDL_CreateWindow(a.title.c_str(), x, y, static_cast<int>(std::lround(size.width)),
                                   static_cast<int>(std::lround(size.height)), flags);
  if (!w) return std::unexpected(std::string(SDL_GetError()));
  if (a.min_inner_size)
    SDL_SetWindowMinimumSize(w, static_cast<int>(std::lround(a.min_inner_size->width)),
                             static_cast<int>(std::lround(a.min_inner_size->height)));
  std::uint64_t id = SDL_GetWindowID(w);
  if (core_->proxy->display == nullptr) {
    // SDL's one connection serves every window: the loop waits on it.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11) {
      std::lock_guard lock(core_->proxy->mu);
      core_->proxy->display = info.info.x11.display;
    }
  }
  std::shared_ptr<Window> window(new Window(core_, w, id));
  core_->windows[id] = window.get();
  if (a.visible && a.active) SDL_RaiseWindow(w);
  return window;
}

void EventLoop::set_control_flow(std::optional<Instant> wake_at) { core_->wake_at = wake_at; }
std::optional<Instant> EventLoop::control_flow() const { return core_->wake_at; }

void EventLoop::exit(int code) {
  core_->exit_requested = true;
  core_->exit_code = code;
}

int EventLoop::run(Handler& handler) {
  auto& core = *core_;
  Translator tr(core, handler, core.proxy->event_type);
  auto deliver_redraws_and_wait_hook = [&] {
    tr.flush();
    // Redraws requested while they are delivered wait for the next round.
    auto redraws = std::exchange(core.redraws, {});
    auto lost = std::exchange(core.pixels_lost, {});
    for (std::uint64_t id : redraws) {
      if (core.exit_requested) break;
      if (!core.find(id)) continue;
      WindowEvent we;
      we.kind = WindowEvent::Kind::RedrawRequested;
      we.flag = lost.contains(id);
      handler.window_event(id, we);
    }
    if (!core.exit_requested) handler.about_to_wait();
  };

  // An exit asked for before the run ends it at once; the flag is cleared on
  // the way out, so a later run starts afresh.
  struct ClearExit {
    detail::Core& core;
    ~ClearExit() { core.exit_requested = false; }
  } clear_exit{core};
  if (core.exit_requested) return core.exit_code;
  handler.new_events(StartCause::Init);
  handler.resumed();
  deliver_redraws_and_wait_hook();
  constexpr int kMaxDrain = 4096;  // bounds one round so redraws are never starved
  while (!core.exit_requested) {
    SDL_Event ev;
    bool have = false;
    StartCause cause = StartCause::WaitCancelled;
    if (!core.redraws.empty()) {
      cause = StartCause::Poll;
      have = SDL_PollEvent(&ev) == 1;
    } else if (core.wake_at) {
      auto left = *core.wake_at - std::chrono::steady_clock::now();
      if (left <= Instant::duration::zero()) {
        cause = StartCause::ResumeTimeReached;
        have = SDL_PollEvent(&ev) == 1;
      } else {
        have = wait_event(*core.proxy, ev, *core.wake_at);
        if (!have) cause = StartCause::ResumeTimeReached;
      }
    } else {
      have = wait_event(*core.proxy, ev, std::nullopt);
    }
    handler.new_events(cause);
    int drained = 0;
    if (have) {
      tr.feed(ev);
      ++drained;
    }
    while (!core.exit_requested && drained < kMaxDrain && SDL_PollEvent(&ev) == 1) {
      tr.feed(ev);
      ++drained;
    }
    if (core.exit_requested) break;
    deliver_redraws_and_wait_hook();
  }
  tr.flush();
  return core.exit_code;
}

}  // namespace window_loop
