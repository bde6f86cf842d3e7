#pragma once
// Window and event-loop layer.
//
// What the shell needs of a windowing library, over SDL2: one event loop on
// the main thread with user events that any thread may post through an
// `EventProxy`; windows created from attributes, with ids, sizes, focus,
// visibility, cursors and redraw requests; input translated to our own
// records (keys with their text, modifier bits, pointer, wheel, files); wait
// for events or wait until an instant, and never a busy loop.
//
// Everything here except `EventProxy` belongs to the main thread. The loop
// delivers, per wake: new events (with the start cause), the window and user
// events that arrived, the redraws requested so far, then about-to-wait. A
// redraw requested during about-to-wait keeps the loop from sleeping.
// SDL stays out of this header.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace window_loop {

using Instant = std::chrono::steady_clock::time_point;

struct LogicalSize {
  double width = 0;
  double height = 0;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(PhysicalSize, PhysicalSize) = default;
};

struct WindowAttributes {
  std::string title;
  std::optional<LogicalSize> inner_size;
  std::optional<LogicalSize> min_inner_size;
  std::optional<std::pair<int, int>> position;
  bool visible = true;
  bool active = true;
  bool decorations = true;
  bool resizable = true;
  bool maximized = false;
  bool transparent = false;
  // A drop shadow around an undecorated window: a Windows service; the X11
  // window manager decides shadows here.
  bool undecorated_shadow = false;
};

// A display's usable area in the screen's physical pixels.
struct DisplayBounds {
  int x = 0, y = 0;
  int width = 0, height = 0;
  friend bool operator==(DisplayBounds, DisplayBounds) = default;
};

enum class StartCause : std::uint8_t { Init, Poll, WaitCancelled, ResumeTimeReached };

// Modifier bits as the input code tests them.
inline constexpr std::uint32_t kModShift = 0x4;
inline constexpr std::uint32_t kModCtrl = 0x20;
inline constexpr std::uint32_t kModAlt = 0x100;
inline constexpr std::uint32_t kModSuper = 0x800;

// Named-key codes (0 = not a named key).
namespace key {
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kEnter = 14;
inline constexpr std::uint32_t kTab = 15;
inline constexpr std::uint32_t kSpace = 16;
inline constexpr std::uint32_t kArrowDown = 17;
inline constexpr std::uint32_t kArrowLeft = 18;
inline constexpr std::uint32_t kArrowRight = 19;
inline constexpr std::uint32_t kArrowUp = 20;
inline constexpr std::uint32_t kEnd = 21;
inline constexpr std::uint32_t kHome = 22;
inline constexpr std::uint32_t kBackspace = 25;
inline constexpr std::uint32_t kDelete = 30;
inline constexpr std::uint32_t kEscape = 42;
inline constexpr std::uint32_t kF12 = 282;
}  // namespace key

// Mouse button values.
namespace button {
inline constexpr std::uint32_t kLeft = 0;
inline constexpr std::uint32_t kRight = 1;
inline constexpr std::uint32_t kMiddle = 2;
inline constexpr std::uint32_t kBack = 3;
inline constexpr std::uint32_t kForward = 4;
}  // namespace button

// Resize directions of `Window::drag_resize_window`.
enum class ResizeDirection : std::uint8_t { East, North, NorthEast, NorthWest, South, SouthEast, SouthWest, West };

struct KeyEvent {
  // The logical key: a named-key code, or (named == 0) the character text.
  std::uint32_t named = key::kNone;
  std::string character;
  // The text the key typed, when it typed any.
  std::optional<std::string> text;
  bool pressed = false;
  bool repeat = false;
  std::uint32_t scancode = 0;
  // The modifier bits (kModShift, kModCtrl, ...) held with the key, as the
  // application tracks them. The window loop reports them apart
  // (ModifiersChanged) and leaves this 0; the application fills it in where
  // a key goes on to a receiver that is handed the key alone (a dashboard's
  // tabs).
  std::uint32_t modifiers = 0;
};

struct WindowEvent {
  enum class Kind : std::uint8_t {
    Resized,           // size (physical)
    Moved,             // x, y
    CloseRequested,
    Focused,           // flag: gained
    KeyboardInput,     // key
    ModifiersChanged,  // modifiers
    CursorMoved,       // px, py (physical)
    CursorEntered,
    CursorLeft,
    MouseWheel,        // lines, dx, dy
    MouseInput,        // flag: pressed; button
    ScaleFactorChanged,  // scale
    ThemeChanged,
    Occluded,          // flag: occluded
    RedrawRequested,   // flag: the server dropped the window's pixels (draw it completely)
    DroppedFile,       // path
    Other,
  };
  Kind kind = Kind::Other;
  PhysicalSize size;
  int x = 0, y = 0;
  bool flag = false;
  KeyEvent key;
  std::uint32_t modifiers = 0;
  double px = 0, py = 0;
  bool lines = true;  // wheel delta in lines (else pixels)
  double dx = 0, dy = 0;
  std::uint32_t button = 0;
  double scale = 1.0;
  std::string path;
};

// Posts user events from any thread.
class EventProxy {
 public:
  EventProxy() = default;
  // False when the loop is gone; the event is dropped then.
  bool send_event(std::uint64_t kind, std::uint64_t payload) const;

  struct State;
  explicit EventProxy(std::shared_ptr<State> s) : s_(std::move(s)) {}

 private:
  std::shared_ptr<State> s_;
};

// For a thread other than the loop's that talked to the server over the
// loop's display (the render thread after its swaps and context changes):
// the replies it waited for may have brought the server's events along, and
// those then wait in the client's queue, where the loop, asleep on the
// connection, does not see them. Wakes the loop when any wait there. Any
// thread; nothing before a loop and a window exist or after the loop ends.
void wake_for_queued_events();

namespace detail {
struct Core;
}

class Window {
 public:
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  std::uint64_t id() const { return id_; }
  PhysicalSize inner_size() const;
  double scale_factor() const;
  std::pair<int, int> outer_position() const;
  bool is_maximized() const;
  bool is_minimized() const;
  bool has_focus() const;
  bool is_visible() const;

  void request_redraw();
  void set_visible(bool visible);
  void focus();
  void set_title(std::string_view title);
  void request_inner_size(double logical_width, double logical_height);
  void set_min_inner_size(double logical_width, double logical_height);
  // Cursor icon numbers: 0 default, 3 pointer, 8 text, 17..24 the edge
  // resizes E N NE NW S SE SW W, 25 EW, 26 NS, 27 NESW, 28 NWSE, 29 column,
  // 30 row; the others map to their nearest system cursor.
  void set_cursor(std::uint32_t icon);
  std::uint32_t cursor() const { return cursor_; }
  void set_minimized();
  void set_maximized(bool maximized);
  // OS-driven move or resize from the current press (the window manager's
  // _NET_WM_MOVERESIZE); nothing happens without a window manager.
  void drag_window();
  // Whether a window manager serves the window's display (EWMH's check
  // window on X11; true on other video drivers, which move windows
  // themselves). Without one, a body moves and sizes its window itself.
  bool has_window_manager() const;
  // Moves the window's outer top-left corner to (x, y), screen pixels.
  void set_outer_position(int x, int y);
  void drag_resize_window(ResizeDirection direction);
  // Keeps every pointer event coming to the window that has the focus while
  // a button is held, even when the pointer is over another window or none
  // (a press carried out of the window); false lets it go.
  void set_pointer_capture(bool captured);
  // The event loop's word on the left button in the window. A move or
  // resize handed to the window manager is the manager's once it grabs the
  // pointer, and then the button's release goes to the manager, which ends
  // the drag there. A release from the server that still reaches the window
  // came before the manager took over (a quick click): the drag is
  // cancelled then, or the manager would carry the window with the free
  // pointer until the next click.
  //
  // A press the program reads only after its button came up (the program
  // was busy) is not handed over: the manager would start a move with no
  // button held, and the release already on its way would cancel it, so a
  // quick drag under load left the window where it stood. The window moves
  // by the pointer's travel from the press to the release instead. (x_root,
  // y_root) is where the pointer was at the press or the release.
  void left_pressed(int x_root, int y_root) {
    manager_drag_ = false;
    late_move_ = false;
    press_root_x_ = x_root;
    press_root_y_ = y_root;
  }
  void left_released(int x_root, int y_root);
  // The window's X11 id (0 on other video drivers).
  unsigned long x11_window() const;
  // Called before a frame is presented; nothing to do on X11.
  void pre_present_notify() {}
  // The display's refresh rate; 60 Hz when the display reports none.
  double refresh_rate_hz() const;
  // The SDL_Window*, for the GPU layer.
  void* native_handle() const { return sdl_; }
  // The usable bounds (the display less its panels and docks) of the
  // display that shows the window; none when the display cannot be read.
  std::optional<DisplayBounds> display_usable_bounds() const;

 private:
  friend struct detail::Core;
  friend class EventLoop;
  Window(std::shared_ptr<detail::Core> core, void* sdl, std::uint64_t id) : core_(std::move(core)), sdl_(sdl), id_(id) {}
  void send_moveresize(long direction);

  std::shared_ptr<detail::Core> core_;
  void* sdl_ = nullptr;
  std::uint64_t id_ = 0;
  std::uint32_t cursor_ = 0;
  bool manager_drag_ = false;  // a move or resize was handed to the window manager at this press
  bool late_move_ = false;     // this press's move waits for its release (read after the button came up)
  int press_root_x_ = 0, press_root_y_ = 0;
};

class Handler {
 public:
  virtual ~Handler() = default;
  virtual void new_events(StartCause cause) = 0;
  virtual void resumed() = 0;
  virtual void window_event(std::uint64_t window_id, const WindowEvent& event) = 0;
  virtual void user_event(std::uint64_t kind, std::uint64_t payload) = 0;
  virtual void about_to_wait() = 0;
};

class EventLoop {
 public:
  // Creates the one loop of the process; it must be the main thread, and a
  // second creation is refused.
  static std::expected<std::unique_ptr<EventLoop>, std::string> create();
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  EventProxy proxy() const;
  std::expected<std::shared_ptr<Window>, std::string> create_window(const WindowAttributes& attributes);

  // Wait for events (none) or wait until the instant.
  void set_control_flow(std::optional<Instant> wake_at);
  std::optional<Instant> control_flow() const;
  void exit(int code = 0);

  // Runs until `exit`; answers the exit code.
  int run(Handler& handler);

 private:
  explicit EventLoop(std::shared_ptr<detail::Core> core) : core_(std::move(core)) {}
  std::shared_ptr<detail::Core> core_;
};

// Maps the number of a cursor icon to the SDL system cursor it shows (for
// tests: the collapse of icons 17..30 onto the four resize cursors).
int system_cursor_for_icon(std::uint32_t icon);
// The _NET_WM_MOVERESIZE direction of a resize direction.
long net_wm_direction(ResizeDirection direction);

// X protocol errors the loop's error handler logged and survived since the
// process started. Xlib's own handler ends the process on any error, and a
// request that meets a window the server has just destroyed (a satellite
// closing while a query or a swap for it is on its way) is no reason to:
// the loop installs a handler that logs the error and carries on.
std::uint64_t x_errors_survived();

}  // namespace window_loop
