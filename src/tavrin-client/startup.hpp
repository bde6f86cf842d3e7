#pragma once
// Process entry helpers: the main window's description, the build age, the
// control-plane pool size and the refusal exits.
//
// Everything here runs once on the main thread before any window exists,
// except `window_attributes`, which later code also uses for secondary
// windows (on the frame thread). Pure functions take the environment or the
// clock as arguments so that tests pass tables of cases.
#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>

#include "os/env.hpp"
#include "window-loop/window_loop.hpp"

namespace tavrin_client {

// "dashboard — 3D previews, flat 1:1 docking" (U+2014; 43 bytes).
inline constexpr std::string_view kMainWindowTitle = "dashboard \xE2\x80\x94 3D previews, flat 1:1 docking";

// An application window's attributes: the title and logical inner size
// given, no system decorations (the application draws its own title bar and
// buttons), the undecorated drop shadow on, everything else at the window
// library's defaults (resizable, visible, active, no position, no minimum).
window_loop::WindowAttributes window_attributes(std::string_view title, double width, double height);

struct WindowSize {
  double width = 1600;
  double height = 900;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// DASH_WINDOW ("1920x1080", "X" works too): width clamped to 200..8192,
// height to 150..8192; anything that does not parse gives 1600 x 900. A side
// that reads as "nan" also gives 1600 x 900 (a NaN would pass the clamps).
WindowSize window_size_from_env(const os::Env& env);

// "[app] binary built {n} {unit}(s) ago -- ..." from the program file's
// modification time, or "[app] binary build time unknown ({error})". No
// trailing newline.
std::string build_age_line(const std::expected<std::chrono::system_clock::time_point, std::error_code>& modified,
                           std::chrono::system_clock::time_point now);

// The line above for the running program, written straight to standard
// error (not through the log).
void write_build_age_line();

// DASH_CTL_THREADS: 2 unless it reads as an optional "+" and digits; then
// clamped to 1..8.
std::uint32_t ctl_thread_count(const os::Env& env);
// "[ctl] {n} control-plane thread(s) (...)"; no trailing newline.
std::string ctl_threads_line(std::uint32_t count);

}  // namespace tavrin_client
