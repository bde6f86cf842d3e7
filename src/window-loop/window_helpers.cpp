#include "window-loop/window_helpers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace window_loop {

std::array<TitlebarButton, 3> titlebar_buttons() {
  return {{
      {kTitlebarMinimise, "minus", std::nullopt, 16, 6, true},
      {kTitlebarMaximise, "corners-out", "corners-in", 16, 6, true},
      {kTitlebarClose, "x", std::nullopt, 16, 6, true},
  }};
}

float refresh_period_for_rate(std::int32_t rate_hz) {
  if (rate_hz == 0) return 1.0f / 60.0f;
  // The mode's rate is in Hz; as millihertz the period is 1000 / mHz.
  const float millihertz = static_cast<float>(rate_hz) * 1000.0f;
  return 1000.0f / millihertz;
}

float refresh_period(const Window& window) {
  // `refresh_rate_hz` answers 60 when the display reports no mode.
  const double hz = window.refresh_rate_hz();
  return refresh_period_for_rate(std::isfinite(hz) ? static_cast<std::int32_t>(std::lround(hz)) : 0);
}

namespace {

std::uint32_t to_physical(double logical, double scale) {
  const double v = std::round(logical * scale);  // halves away from zero
  if (!(v > 0)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(v);
}

}  // namespace

std::optional<PhysicalSize> min_size_request(PhysicalSize physical, double scale, float min_width, float min_height) {
  const double s = (scale > 0 && std::isfinite(scale)) ? scale : 1.0;
  const double w = physical.width / s;
  const double h = physical.height / s;
  if (w >= min_width && h >= min_height) return std::nullopt;
  // std::fmax answers the other operand for a NaN minimum, so a NaN keeps
  // the current value.
  const double want_w = std::fmax(w, static_cast<double>(min_width));
  const double want_h = std::fmax(h, static_cast<double>(min_height));
  const PhysicalSize target{to_physical(want_w, s), to_physical(want_h, s)};
  if (target == physical) return std::nullopt;
  return target;
}

void ensure_min_size(Window& window, float min_width, float min_height) {
  const double scale = window.scale_factor();
  const auto target = min_size_request(window.inner_size(), scale, min_width, min_height);
  if (!target) return;
  // The window library takes logical units and applies the scale itself.
  window.request_inner_size(target->width / scale, target->height / scale);
}

namespace {
// One axis: the start of a span of `length` placed at `at`, moved inside
// [lo, lo + room) where it fits, else at `lo`. Computed in 64 bits: an
// asked-for position may sit anywhere in the int range.
int fit_axis(int at, std::uint32_t length, int lo, int room) {
  const std::int64_t start = lo, end = std::int64_t{lo} + std::max(room, 0);
  const std::int64_t len = length;
  if (len >= end - start) return lo;
  const std::int64_t v = std::clamp<std::int64_t>(at, start, end - len);
  return static_cast<int>(v);
}
}  // namespace

std::pair<int, int> fit_window_position(std::pair<int, int> position, PhysicalSize size, DisplayBounds bounds) {
  return {fit_axis(position.first, size.width, bounds.x, bounds.width),
          fit_axis(position.second, size.height, bounds.y, bounds.height)};
}

}  // namespace window_loop
