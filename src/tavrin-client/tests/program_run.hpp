// Runs the client program itself from a test, the way a user starts it:
// its own process with the display of the test, a private home and data
// folder in the test's folder (which is also its working folder, so its log
// lands there), a 1600 x 900 window, the scripted run's capture folder, and
// the caller's variables on top. Standard error is kept for the test.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/testing/png.hpp"
#include "ui-paint/testing/golden.hpp"

namespace tavrin_client::program_run {

struct ProgramRun {
  int exit_code = -1;
  std::string err;
};

inline ProgramRun run_program(const std::filesystem::path& dir, const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::string> env;
  for (const char* keep : {"DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR", "PATH", "LD_LIBRARY_PATH",
                           "LIBGL_ALWAYS_SOFTWARE", "GALLIUM_DRIVER", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS",
                           "TSAN_OPTIONS"}) {
    if (const char* v = std::getenv(keep)) env[keep] = v;
  }
  env["HOME"] = dir.string();
  env["XDG_DATA_HOME"] = (dir / "data").string();
  env["XDG_STATE_HOME"] = (dir / "state").string();
  env["XDG_CACHE_HOME"] = (dir / "cache").string();
  env["DASH_WINDOW"] = "1600x900";
  env["DASH_TODAY"] = "20260805";
  env["DASH_GOLDEN_DIR"] = dir.string();
  for (const auto& [k, v] : extra) env[k] = v;
  std::vector<std::string> texts;
  for (const auto& [k, v] : env) texts.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (std::string& t : texts) envp.push_back(t.data());
  envp.push_back(nullptr);
  const std::string err_path = (dir / "stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::string program = TAVRIN_CLIENT_BINARY;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  ProgramRun out;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    out.err = "could not start " + program + ": " + std::strerror(rc);
    return out;
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status)) out.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) out.err = "ended by signal " + std::to_string(WTERMSIG(status)) + "\n";
  }
  std::ifstream f(err_path);
  std::stringstream ss;
  ss << f.rdbuf();
  out.err += ss.str();
  return out;
}

// The run's capture at `path` (a 1600 x 900 window) against the picture at
// `golden`.
inline void expect_capture(const std::string& path, const std::string& golden) {
  ui_paint_testing::Frame frame;
  ASSERT_TRUE(gpu_testing::read_png(path, frame.rgba, frame.width, frame.height)) << path;
  EXPECT_EQ(frame.width, 1600u);
  EXPECT_EQ(frame.height, 900u);
  ui_paint_testing::expect_golden(frame, golden);
}

}  // namespace tavrin_client::program_run
