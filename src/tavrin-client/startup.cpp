/*
 * Turns the environment, the clock and the program file's timestamp into startup values: window
 * attributes, a starting size, a build-age line and a thread count. Unusable environment text
 * falls back to a default, while numbers out of range are clamped. The formatters return text;
 * `write_build_age_line` alone here reads the clock and prints.
 */
#include "tavrin-client/startup.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "os/program.hpp"
#include "tavrin-client/env_rules.hpp"

namespace tavrin_client {

window_loop::WindowAttributes window_attributes(std::string_view title, double width, double height) {
  window_loop::WindowAttributes a;
  a.title = std::string(title);
  a.inner_size = window_loop::LogicalSize{width, height};
  a.decorations = false;
  a.undecorated_shadow = true;
  return a;
}

WindowSize window_size_from_env(const os::Env& env) {
  const WindowSize fallback;
  auto value = env.text("DASH_WINDOW");
  if (!value) return fallback;
  std::string lowered = ascii_lower(*value);
  std::string_view text = trim_space(lowered);
  auto x = text.find('x');
  if (x == std::string_view::npos) return fallback;
  auto w = parse_f64(text.substr(0, x));
  auto h = parse_f64(text.substr(x + 1));
  if (!w || !h || std::isnan(*w) || std::isnan(*h)) return fallback;
  // The sides clamp independently: "100x100" gives 200 x 150. NaN must be gone by now, because
  // clamping returns it unchanged.
  return WindowSize{std::clamp(*w, 200.0, 8192.0), std::clamp(*h, 150.0, 8192.0)};
}

std::string build_age_line(const std::expected<std::chrono::system_clock::time_point, std::error_code>& modified,
                           std::chrono::system_clock::time_point now) {
  if (!modified) return fmt::format("[app] binary build time unknown ({})", modified.error().message());
  auto age = std::chrono::floor<std::chrono::seconds>(now - *modified).count();
  if (age < 0) age = 0;  // a clock set back, or a file stamped in the future
  // Whole units, rounded down: 3599 s reads "59 min(s)", 3600 s and 7199 s both read "1 hour(s)".
  const bool minutes = age < 3600;
  const auto n = minutes ? age / 60 : age / 3600;
  return fmt::format("[app] binary built {} {}(s) ago -- if that is older than your last edit, the run is STALE", n,
                     minutes ? "min" : "hour");
}

void write_build_age_line() {
  auto path = os::program_path();
  // A failed path lookup passes its error on in the same type, so the line still appears, as
  // "unknown".
  auto modified = path ? os::file_modified_time(*path)
                       : std::expected<std::chrono::system_clock::time_point, std::error_code>(
                             std::unexpected(path.error()));
  std::string line = build_age_line(modified, std::chrono::system_clock::now()) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::uint32_t ctl_thread_count(const os::Env& env) {
  auto value = env.text("DASH_CTL_THREADS");
  if (!value) return 2;
  auto n = parse_unsigned(trim_space(*value));
  if (!n) return 2;
  // Clamped in 64 bits before narrowing: 4294967297 gives 8, where narrowing first would give 1.
  // Zero gives 1.
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*n, 1, 8));
}

std::string ctl_threads_line(std::uint32_t count) {
  return fmt::format("[ctl] {} control-plane thread(s) (the fed shells' pump jobs; DASH_CTL_THREADS=n, 1..=8)", count);
}

}  // namespace tavrin_client
