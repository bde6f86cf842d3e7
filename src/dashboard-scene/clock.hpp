#pragma once
// Process clock.
//
// The one time base of every animation and time stamp in the process, in f64
// milliseconds. Two arms: the wall arm (monotonic time since the clock's
// epoch, the default) and the fixed arm (origin + count x dt), which a
// scripted run switches on once, before anything reads the clock. Mixing the
// arms is refused: once any code has read the clock the grid can no longer
// be set. Process-global and safe from any thread; only the frame thread
// steps the grid.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace dashboard_scene {

using MonoInstant = std::chrono::steady_clock::time_point;

// Reads the clock (and marks it read).
double process_clock_ms();
// Fixed arm: one step of the grid, answering the new time. Wall arm: the
// wall time, changing nothing.
double step_fixed_clock();
// Switches the fixed arm on; answers the refusal text on failure.
std::optional<std::string_view> set_fixed_clock(double dt_ms);
bool clock_is_fixed();
std::optional<std::uint64_t> fixed_clock_frame();
// Fixed arm: the frame thread steps the grid as it begins the main window's
// frame and marks the step built once that frame is made (its packet, if it
// has one, handed on). In between, the instant the clock shows has a frame
// on its way, which other threads can wait for instead of posing the last
// frame at it. Wall arm: marking does nothing and no step is pending.
void mark_fixed_step_built();
bool fixed_step_pending();
// The monotonic instant of a process time, for operating-system waits.
MonoInstant instant_at_ms(double t_ms);

namespace testing {
// Tests only (the program never calls it): the fixed arm afresh at `dt_ms`,
// step count 0 and origin the wall time now, whatever read or set the clock
// before in this process. A picture test drawn on the fixed clock then shows
// the same instants whichever tests ran before it in the same process; with
// `set_fixed_clock` alone, a test that read the clock first left it on the
// wall arm and the picture followed the machine's timing.
void restart_fixed_clock(double dt_ms);
}  // namespace testing

}  // namespace dashboard_scene
