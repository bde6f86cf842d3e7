// Runs the client program itself from a test (program_start.hpp starts it)
// and checks what it wrote: the run's exit code and standard error, its
// captures against their pictures.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/testing/png.hpp"
#include "ui-paint/testing/golden.hpp"
#include "program_start.hpp"

namespace tavrin_client::program_run {

struct ProgramRun {
  int exit_code = -1;
  std::string err;
};

// A run that failed prints its whole standard error, boot lines first;
// a CI log shows only its head. The lines that say why go in front: the
// failures and the last periodic tick lines of a scripted run (what kept
// it from settling). Only lines of the text itself, so a search of the
// text finds what it found before.
inline std::string failure_digest(const std::string& err) {
  std::vector<std::string> ticks, failures;
  std::istringstream in(err);
  for (std::string l; std::getline(in, l);) {
    if (l.find("FAILED") != std::string::npos || l.find("panic") != std::string::npos) failures.push_back(l);
    else if (l.starts_with("[golden] ") && l.find(" tick ") != std::string::npos) ticks.push_back(l);
  }
  if (ticks.empty() && failures.empty()) return {};
  std::string out = "---- why, in short ----\n";
  const std::size_t first = ticks.size() > 3 ? ticks.size() - 3 : 0;
  for (std::size_t i = first; i < ticks.size(); ++i) out += ticks[i] + "\n";
  for (std::size_t i = 0; i < failures.size() && i < 4; ++i) out += failures[i] + "\n";
  return out + "---- standard error ----\n";
}

// Ends child `pid`: SIGTERM, then SIGKILL once `grace` has passed without it
// ending. Whether it ended by itself within `grace`.
inline bool stop_child(pid_t pid, std::chrono::milliseconds grace) {
  ::kill(pid, SIGTERM);
  const auto end = std::chrono::steady_clock::now() + grace;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() >= end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return false;
    }
    ::usleep(20 * 1000);
  }
  return true;
}

inline ProgramRun run_program(const std::filesystem::path& dir, const std::map<std::string, std::string>& extra) {
  PrivateDisplay display;
  const StartedProgram started = start_program(dir, extra, display);
  ProgramRun out;
  if (started.pid == 0) {
    out.err = started.failed;
    return out;
  }
  int status = 0;
  if (::waitpid(started.pid, &status, 0) == started.pid) {
    if (WIFEXITED(status)) out.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) out.err = "ended by signal " + std::to_string(WTERMSIG(status)) + "\n";
  }
  const std::string err = read_text(started.err_path);
  if (out.exit_code != 0) out.err += failure_digest(err);
  out.err += err;
  return out;
}

// Runs the program (as `run_program` does) until its standard error holds
// `until` and `after` has passed since, or `limit` has passed since the
// start, whichever comes first, then ends it (SIGTERM, then SIGKILL after
// 10 s more). The standard error as it was then; the exit code is the
// program's own only when it ended by itself before that.
inline ProgramRun run_program_until(const std::filesystem::path& dir, const std::map<std::string, std::string>& extra,
                                    std::string_view until, std::chrono::milliseconds limit,
                                    std::chrono::milliseconds after = std::chrono::milliseconds(0)) {
  PrivateDisplay display;
  const StartedProgram started = start_program(dir, extra, display);
  ProgramRun out;
  if (started.pid == 0) {
    out.err = started.failed;
    return out;
  }
  auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  bool ended = false, seen = false;
  while (std::chrono::steady_clock::now() < end) {
    if (::waitpid(started.pid, &status, WNOHANG) == started.pid) {
      ended = true;
      break;
    }
    if (!seen && read_text(started.err_path).find(until) != std::string::npos) {
      seen = true;
      end = std::min(end, std::chrono::steady_clock::now() + after);
    }
    ::usleep(50 * 1000);
  }
  if (!ended) {
    stop_child(started.pid, std::chrono::seconds(10));
  } else if (WIFEXITED(status)) {
    out.exit_code = WEXITSTATUS(status);
  }
  out.err = read_text(started.err_path);
  return out;
}

// A part of a capture that differs from run to run. Empty: none.
struct UnsteadyArea {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
};

// The main window's clock line in its top bar (1600 wide, sizes M and L):
// the times follow the wall clock and the highlighted clock the machine's
// own zone, so every picture of the main window paints it over (a picture
// of the whole window here, one of its parts in the user runs' fixture).
inline constexpr UnsteadyArea kClockLine{1060, 8, 380, 32};
inline constexpr std::uint32_t kMainWidth = 1600, kMainHeight = 900;

// `area` of a window's picture as a picture of its part at (x, y) of
// `width` x `height` sees it: moved and cut to that part (empty when they
// do not meet).
inline UnsteadyArea within(const UnsteadyArea& area, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                           std::uint32_t height) {
  const std::uint32_t x0 = std::max(area.x, x), y0 = std::max(area.y, y);
  const std::uint32_t x1 = std::min(area.x + area.width, x + width), y1 = std::min(area.y + area.height, y + height);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0 - x, y0 - y, x1 - x0, y1 - y0};
}

// Paints `area` of an RGBA picture in one colour.
inline void blank(std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height, const UnsteadyArea& area) {
  for (std::uint32_t y = area.y; y < std::min(height, area.y + area.height); ++y)
    for (std::uint32_t x = area.x; x < std::min(width, area.x + area.width); ++x)
      for (int c = 0; c < 4; ++c) rgba[(std::size_t(y) * width + x) * 4 + c] = c == 3 ? 255 : 128;
}

// The capture against its picture with the unsteady parts painted over in
// both (TAVRIN_UPDATE_GOLDEN=1: the capture itself becomes the picture).
// A picture of the whole main window paints its clock line over too:
// `clock_line` where it stands (left of the bar's word while one shows).
inline void expect_steady_capture(const std::string& path, const std::string& golden, std::uint32_t width,
                                  std::uint32_t height, std::span<const UnsteadyArea> unsteady, int tolerance = 3,
                                  const UnsteadyArea& clock_line = kClockLine) {
  if (ui_paint_testing::updating_goldens()) {
    std::filesystem::copy_file(path, golden, std::filesystem::copy_options::overwrite_existing);
    GTEST_SKIP() << "wrote " << golden;
  }
  ui_paint_testing::Frame got;
  ASSERT_TRUE(gpu_testing::read_png(path, got.rgba, got.width, got.height)) << path;
  ASSERT_EQ(got.width, width);
  ASSERT_EQ(got.height, height);
  ui_paint_testing::Frame want;
  ASSERT_TRUE(gpu_testing::read_png(golden, want.rgba, want.width, want.height)) << golden;
  ASSERT_EQ(want.width, width);
  ASSERT_EQ(want.height, height);
  std::vector<UnsteadyArea> masks(unsteady.begin(), unsteady.end());
  if (width == kMainWidth && height == kMainHeight) masks.push_back(clock_line);
  for (const UnsteadyArea& a : masks) {
    blank(got.rgba, got.width, got.height, a);
    blank(want.rgba, want.width, want.height, a);
  }
  const std::filesystem::path masked = std::filesystem::path(path).replace_extension(".masked.png");
  ASSERT_TRUE(gpu_testing::write_png(masked.string(), want.rgba, want.width, want.height));
  ui_paint_testing::expect_golden(got, masked.string(), tolerance);
}

// The run's capture at `path` (a window of `width` x `height`, the main
// window's 1600 x 900 unless said) against the picture at `golden`; a
// picture of the whole main window paints its clock line over in both.
inline void expect_capture(const std::string& path, const std::string& golden, std::uint32_t width = kMainWidth,
                           std::uint32_t height = kMainHeight, int tolerance = 3) {
  if (width == kMainWidth && height == kMainHeight) {
    expect_steady_capture(path, golden, width, height, {}, tolerance);
    return;
  }
  ui_paint_testing::Frame frame;
  ASSERT_TRUE(gpu_testing::read_png(path, frame.rgba, frame.width, frame.height)) << path;
  EXPECT_EQ(frame.width, width);
  EXPECT_EQ(frame.height, height);
  ui_paint_testing::expect_golden(frame, golden, tolerance);
}


}  // namespace tavrin_client::program_run
