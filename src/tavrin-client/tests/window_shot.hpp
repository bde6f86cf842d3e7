// A window's picture as the X server shows it, read by a program run's
// script: cut from the screen (the screen is read at its depth; the
// window's own read would take the GL surface's alpha for colour).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gpu/testing/png.hpp"
#include "ui-paint/testing/golden.hpp"
#include "user_run.hpp"

namespace tavrin_client::window_shot {

namespace fs = std::filesystem;

// The X server's picture of the window whose title is `title` (a pattern),
// cut from the screen.
inline std::optional<user_run::Shot> read_window(const std::string& title) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr) return std::nullopt;
  const std::optional<user_run::Geometry> g =
      user_run::window_geometry(display, user_run::find_window(display, "^" + title + "$"));
  if (!g || g->x < 0 || g->y < 0) return std::nullopt;
  return user_run::capture_area(display, *g);
}

inline bool shoot_window(const std::string& title, const fs::path& path) {
  const std::optional<user_run::Shot> cut = read_window(title);
  return cut && gpu_testing::write_png(path.string(), cut->rgba, cut->width, cut->height);
}

// The window's picture once the screen shows it at rest: on a busy machine
// the screen trails what the program has drawn by a frame or more (a slide
// still on its way, a text whose raster is still being made), so each call
// reads the window again a while after the last and answers true, with the
// picture at `path`, once two reads in a row are alike.
//
// With `golden` (the picture file the reading is to be compared with), once
// the reading matches it instead: two alike reads may both be of a frame
// the program has already drawn past, when it presents less often than the
// reads come (a sanitizer build beside other runs: the rail showing the
// Studio chosen over the dashboards still on the stage). Every reading is
// kept at `path` then, so a run that waits in vain leaves the last one to
// compare; with TAVRIN_UPDATE_GOLDEN=1 two alike reads still decide.
class SteadyShot {
 public:
  bool take(const std::string& title, const fs::path& path, const std::string& golden = {}) {
    const auto now = std::chrono::steady_clock::now();
    if (last_ && now - *last_ < std::chrono::milliseconds(300)) return false;
    last_ = now;
    std::optional<user_run::Shot> cut = read_window(title);
    if (!cut) return false;
    const bool alike = previous_ && previous_->width == cut->width && previous_->height == cut->height &&
                       previous_->rgba == cut->rgba;
    previous_ = std::move(cut);
    const bool by_steadiness = golden.empty() || ui_paint_testing::updating_goldens();
    const bool ready = by_steadiness ? alike : user_run::same_as_picture(*previous_, golden);
    if (!ready && golden.empty()) return false;
    return gpu_testing::write_png(path.string(), previous_->rgba, previous_->width, previous_->height) && ready;
  }

 private:
  std::optional<std::chrono::steady_clock::time_point> last_;
  std::optional<user_run::Shot> previous_;
};

}  // namespace tavrin_client::window_shot
