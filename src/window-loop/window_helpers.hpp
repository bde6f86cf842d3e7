#pragma once
// Small operations on application windows that the boot and the frame loop
// share: the title-bar buttons the application draws in place of the system
// decorations (its windows are created without them), the monitor's frame
// period and a minimum window size. Main (frame) thread only, like every
// window operation; the pure halves take plain numbers so tests pass tables.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "window-loop/window_loop.hpp"

namespace window_loop {

// The three title-bar buttons, in drawing order. `kind` is the entry's
// order number (0 minimise, 1 maximise or restore, 2 close), by which the
// caller tells which button was pressed; an entry marked absent is skipped.
struct TitlebarButton {
  std::uint8_t kind = 0;
  std::string_view icon;                    // embedded icon name
  std::optional<std::string_view> alt_icon; // shown while maximised
  float icon_size = 16;                     // logical pixels
  float margin = 6;                         // inner margin, logical pixels
  bool present = true;
  friend bool operator==(const TitlebarButton&, const TitlebarButton&) = default;
};

inline constexpr std::uint8_t kTitlebarMinimise = 0;
inline constexpr std::uint8_t kTitlebarMaximise = 1;
inline constexpr std::uint8_t kTitlebarClose = 2;

std::array<TitlebarButton, 3> titlebar_buttons();

// The frame period for a display mode's refresh rate in Hz: 1000 / (rate *
// 1000) in 32-bit arithmetic, or 1/60 s when the rate reads as 0 (or the
// display could not be read: pass 0).
float refresh_period_for_rate(std::int32_t rate_hz);
// The frame period of the monitor that shows `window`, in seconds.
float refresh_period(const Window& window);

// The physical inner size to request so that a window of `physical` pixels
// at `scale` is at least `min_width` x `min_height` logical pixels; none when
// it already is (or the rounded request equals the current size). Per
// dimension the larger of the current and the minimum logical value (the
// current one when that maximum is not a number), rounded at the scale
// (halves away from zero) and clamped into the 32-bit unsigned range.
std::optional<PhysicalSize> min_size_request(PhysicalSize physical, double scale, float min_width, float min_height);

// Where a window of outer `size` (physical) asked for at `position` stands
// wholly inside `bounds`: on each axis the position moved just far enough
// in from the edge it crosses; a window larger than the bounds on an axis
// starts at their near edge there, so its title bar stays in reach. A
// position inside already is kept as asked.
std::pair<int, int> fit_window_position(std::pair<int, int> position, PhysicalSize size, DisplayBounds bounds);

// Grows `window` to at least the given logical size.
void ensure_min_size(Window& window, float min_width, float min_height);

}  // namespace window_loop
