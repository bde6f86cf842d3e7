#pragma once
// The records that pass between the window shell, the window runner, the
// application and the render executor.
//
// The shell turns window-library callbacks into `RunnerInput`s; the runner
// hands input to the application as `ShellInputEvent`s and asks it for
// frames (`FrameRequest` -> `WindowFrame`); the application queues
// `ShellCommand`s for the shell; the render executor is reached through the
// `ExecutorHandle` interface, whose packets and notices this layer only
// moves (their types belong to the render side). Frame thread only.
#include "window-loop/window_loop.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui_shell {

using Instant = std::chrono::steady_clock::time_point;
using WindowId = std::uint64_t;

// User events posted through the event-loop proxy, each with a u64 payload.
namespace user_event {
inline constexpr std::uint64_t kQuit = 0;
inline constexpr std::uint64_t kData = 1;
inline constexpr std::uint64_t kPump = 2;
inline constexpr std::uint64_t kRest = 3;
inline constexpr std::uint64_t kSocket = 4;
inline constexpr std::uint64_t kUsers = 5;
inline constexpr std::uint64_t kCut = 6;
inline constexpr std::uint64_t kNotice = 7;
// The name a kind is counted under ("other" for a kind outside the table).
std::string_view label(std::uint64_t kind);
}  // namespace user_event

// Window input as the application receives it; positions are logical.
struct ShellInputEvent {
  enum class Kind : std::uint8_t { Key, PointerMoved, PointerLeft, FocusLost, PointerDown, PointerUp, Wheel, Resized, DroppedFile };
  Kind kind = Kind::PointerLeft;
  window_loop::KeyEvent key;  // Key: with its pressed and repeat flags
  float x = 0, y = 0;         // PointerMoved, PointerDown/Up; Resized: width, height
  std::uint32_t button = 0;   // PointerDown/Up
  std::uint32_t lines = 0;    // Wheel: 1 line delta, 0 pixel delta
  float dx = 0, dy = 0, px = 0, py = 0;
  std::string path;           // DroppedFile
};

struct RunnerInput {
  enum class Kind : std::uint8_t {
    Input,
    Resized,
    Redraw,
    Wake,
    Schedule,
    AboutToWait,
    Occluded,
    Focused,
    CloseRequested,
    ScaleFactorChanged,
    ModifiersChanged,
    Ignored,
  };
  Kind kind = Kind::Ignored;
  WindowId window = 0;
  ShellInputEvent event;                 // Input
  std::uint32_t width = 0, height = 0;   // Resized (physical)
  bool occluded = false;                 // Occluded
  bool pixels_lost = false;              // Redraw: the window's shown pixels were dropped
  float scale = 1.0f;                    // ScaleFactorChanged
  std::uint32_t modifiers = 0;           // ModifiersChanged
};

// How the runner drives a window (`Runner::add_window`).
struct CreationOptions {
  std::uint32_t pacing = 0;  // 0 wall clock with stall forgiveness, 1 plain wall clock, 2 fixed step
  float fixed_step = 0;      // seconds
  window_loop::PhysicalSize size;
  float scale = 1.0f;
  float period = 1.0f / 60.0f;  // seconds
  bool show_after_first_present = false;
  bool stay_hidden = false;
};

struct ShellCommand {
  enum class Kind : std::uint8_t { CreateWindow, Hide, Redraw, Close, Focus, Exit };
  Kind kind = Kind::Exit;
  WindowId window = 0;                   // Hide, Redraw, Close, Focus
  window_loop::WindowAttributes attributes;  // CreateWindow
  std::uint64_t link = 0;                // CreateWindow: the application's name for the window
  CreationOptions options;               // CreateWindow
  bool focus_on_show = false;            // CreateWindow

  static ShellCommand simple(Kind k, WindowId w = 0) {
    ShellCommand c;
    c.kind = k;
    c.window = w;
    return c;
  }
};

// The render side's records; this layer only moves them.
struct FramePacket;
struct RenderNotice;
using PacketBox = std::shared_ptr<FramePacket>;
using NoticeBox = std::shared_ptr<RenderNotice>;

// What the runner asks the application to build.
struct FrameRequest {
  WindowId window = 0;
  window_loop::PhysicalSize size;
  float scale = 1.0f;
  float dt = 0;
  // The window system dropped what the window showed (no compositor keeps
  // it): the frame must be published even when nothing in it changed.
  bool pixels_lost = false;
};

// What the application's per-window frame answers.
struct WindowFrame {
  std::optional<double> clock_ms;
  PacketBox packet;  // null: nothing changed, nothing to publish
  std::uint64_t packet_seq = 0;
  bool in_flight = false;
  bool wants_anim = false;
};

// The application's classification of one render notice.
struct EventOutcome {
  std::uint64_t presented_seq = 0;
  double present_ms = 0;
  std::uint8_t presented = 2;   // 0 or 1 a present (1: the first), 2 not a present
  std::uint8_t kind = 0;
  std::uint8_t wants_anim = 2;  // 2 unchanged
  std::uint8_t release_show = 0;
};

// The render executor, as the frame loop uses it. Implemented by the render
// side's executor handle; every call is made on the frame thread.
class ExecutorHandle {
 public:
  virtual ~ExecutorHandle() = default;
  virtual void remove_window(WindowId window) = 0;
  virtual void resize(WindowId window, std::uint32_t width, std::uint32_t height) = 0;
  virtual void set_occluded(WindowId window, bool occluded) = 0;
  virtual bool has_deadline(WindowId window) = 0;
  virtual bool is_due(WindowId window, bool wanted) = 0;
  virtual std::optional<Instant> next_deadline(WindowId window) = 0;
  virtual void publish(WindowId window, PacketBox packet) = 0;
  virtual std::vector<std::pair<WindowId, NoticeBox>> take_notices() = 0;
  virtual bool is_threaded() = 0;
  // A window the application adopted after the boot (a secondary or a
  // satellite window) gets its render target; vsync on or off for every
  // window. The render side's handle implements both.
  virtual void add_window(const std::shared_ptr<window_loop::Window>& window) {}
  virtual void set_vsync(bool on) {}
};

}  // namespace ui_shell
