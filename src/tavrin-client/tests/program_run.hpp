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

// The run's capture at `path` (a window of `width` x `height`, the main
// window's 1600 x 900 unless said) against the picture at `golden`.
inline void expect_capture(const std::string& path, const std::string& golden, std::uint32_t width = 1600,
                           std::uint32_t height = 900, int tolerance = 3) {
  ui_paint_testing::Frame frame;
  ASSERT_TRUE(gpu_testing::read_png(path, frame.rgba, frame.width, frame.height)) << path;
  EXPECT_EQ(frame.width, width);
  EXPECT_EQ(frame.height, height);
  ui_paint_testing::expect_golden(frame, golden, tolerance);
}

// A part of a capture that differs from run to run. Empty: none.
struct UnsteadyArea {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
};

// Paints `area` of an RGBA picture in one colour.
inline void blank(std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height, const UnsteadyArea& area) {
  for (std::uint32_t y = area.y; y < std::min(height, area.y + area.height); ++y)
    for (std::uint32_t x = area.x; x < std::min(width, area.x + area.width); ++x)
      for (int c = 0; c < 4; ++c) rgba[(std::size_t(y) * width + x) * 4 + c] = c == 3 ? 255 : 128;
}

// The capture against its picture with the unsteady parts painted over in
// both (TAVRIN_UPDATE_GOLDEN=1: the capture itself becomes the picture).
inline void expect_steady_capture(const std::string& path, const std::string& golden, std::uint32_t width,
                                  std::uint32_t height, std::span<const UnsteadyArea> unsteady) {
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
  for (const UnsteadyArea& a : unsteady) {
    blank(got.rgba, got.width, got.height, a);
    blank(want.rgba, want.width, want.height, a);
  }
  const std::filesystem::path masked = std::filesystem::path(path).replace_extension(".masked.png");
  ASSERT_TRUE(gpu_testing::write_png(masked.string(), want.rgba, want.width, want.height));
  ui_paint_testing::expect_golden(got, masked.string());
}

}  // namespace tavrin_client::program_run
