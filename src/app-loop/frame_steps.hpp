#pragma once
// Steps of the per-window frame that do not need the viewer: the secondary
// windows' frame path, the main window's stall injection (its setting is
// read by the boot) and the pools' retire fallback samples.
//
// The frame hooks call these from their `window_frame`; the packet itself
// (recording the body into the window's paint list and merging its frame
// description) is the render side's and comes in as a callable. Frame
// thread only.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ui-shell/app.hpp"
#include "ui-shell/input_ports.hpp"

namespace app_loop {

// The profiler span of a secondary window's frame ("browser.frame", ...).
std::string_view secondary_frame_span(std::int64_t kind);

// What the body of a secondary window does in its frame: lay out at the
// logical size, step by `dt`, paint; answers whether it wants to repaint.
class SecondaryFrameBody {
 public:
  virtual ~SecondaryFrameBody() = default;
  virtual bool frame(float dt, double logical_width, double logical_height) = 0;
};

// A built packet and its time stamp (process-clock ms).
struct BuiltPacket {
  ui_shell::PacketBox packet;
  double clock_ms = 0;
};

// What a secondary window's frame asks of its packet.
struct PacketAsk {
  // The body (or the window's repaint flag) wants to repaint.
  bool dirty = false;
  // A scripted run reads this frame back.
  bool readback = false;
  // The window system dropped what the window showed (it was shown, raised,
  // uncovered or exposed). Without a compositor the screen keeps whatever
  // lay there until the window presents again, and an idle window has
  // nothing new to present: its unchanged picture goes out again.
  bool redraw = false;
  // Whether a picture of `version` goes to the render side when the one
  // last handed there was of `sent`.
  bool wants(std::uint64_t version, std::uint64_t sent) const { return readback || redraw || version != sent; }
};

// Records the body into the window's paint list and merges its
// description: a packet when it changed or the ask wants one (the window's
// serial moved), none otherwise.
using BuildSecondaryPacket = std::function<std::optional<BuiltPacket>(ui_shell::SecondaryWindow&, const PacketAsk&)>;

// The frame of secondary window (kind, index): a hidden window builds
// nothing and keeps its serial (its `built` flag clears, `wants_anim` is
// its repaint flag); a visible one without body builds nothing; otherwise
// the body's frame inside the kind's span, then the packet (asked for
// again when the request says the window's shown pixels were lost). The
// window's `repaint` becomes the body's answer and `built` whether a
// packet came; a new packet (and a hidden window) clears `presented`,
// which the frame hooks set again when that packet's present comes.
ui_shell::WindowFrame secondary_window_frame(ui_shell::App& app, std::int64_t kind, std::uint64_t index,
                                             const ui_shell::FrameRequest& request, SecondaryFrameBody* body,
                                             const BuildSecondaryPacket& build, bool readback);

// Every 30th frame of the main window sleeps S ms ("stall.injected").
class StallInjector {
 public:
  explicit StallInjector(std::uint64_t ms, std::function<void(std::chrono::milliseconds)> sleep = {});
  // Counts one frame; answers the milliseconds it stalled (0 on most frames).
  double step();

 private:
  std::uint64_t ms_;
  std::uint32_t frames_ = 0;
  std::function<void(std::chrono::milliseconds)> sleep_;
};

// Takes and zeroes each pool's retire fallback counters and, when either is
// non-zero, records the samples "retire.fallback.batches" and
// "retire.fallback.window_us". Answers the sums taken.
ui_shell::WorkerPoolStats sample_retire_fallback(const ui_shell::App& app);

// Drops the entries of a closed window from a list kept per window id
// (the pending render notices), keeping the others' order.
template <class T>
void drop_window_entries(std::vector<std::pair<ui_shell::WindowId, T>>& list, ui_shell::WindowId window) {
  std::erase_if(list, [&](const auto& e) { return e.first == window; });
}

}  // namespace app_loop
