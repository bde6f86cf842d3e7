// Runs the client program itself from a test, the way a user starts it:
// its own process on a display of its own, a private home and data folder
// in the test's folder (which is also its working folder, so its log lands
// there), a 1600 x 900 window, the scripted run's capture folder, and the
// caller's variables on top. Standard error is kept for the test.
//
// A display of its own: program runs share the machine with other tests
// (and with each other), and on one shared X server a window that opens or
// closes elsewhere hands the pointer to whatever window lies under it, so a
// run's front card could catch a hover (and an extra frame) from another
// test's window. Each run gets a private Xvfb server instead; without Xvfb
// the test's display is used.
#pragma once

#include <fcntl.h>
#include <signal.h>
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

#include "window-loop/testing/private_display.hpp"

namespace tavrin_client::program_run {

// A private X server for as long as the object lives; `name()` is its
// display (":N"), empty when none could be started.
using PrivateDisplay = window_loop::testing::PrivateDisplay;

// A started program: its process (0 when it could not start, with the
// reason in `failed`) and the file its standard error goes to.
struct StartedProgram {
  pid_t pid = 0;
  std::string err_path;
  std::string failed;
};

// Where the GL driver keeps the shaders it has compiled, for every run of
// the suite: the test's own cache home (the driver keeps them in its
// "mesa_shader_cache" folder there, as it does for the tests that draw in
// their own process), never the private cache folder a run is given. The
// software driver compiles each shader to machine code on its first use,
// a few CPU-seconds of every start; from the shared cache a run loads them.
// The cache is keyed by the driver's build and each shader's text, so a
// run draws exactly what it would draw from an empty one.
inline std::string shared_shader_cache() {
  if (const char* set = std::getenv("MESA_SHADER_CACHE_DIR"); set && *set) return set;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return (std::filesystem::path(home) / ".cache").string();
  return {};
}

// Names that folder in this process's own environment.
inline void pin_shader_cache() {
  if (const std::string shaders = shared_shader_cache(); !shaders.empty())
    ::setenv("MESA_SHADER_CACHE_DIR", shaders.c_str(), 1);
}

// Done as the test binary starts, before any run moves its home or cache
// folder into the test's folder (the scripted and served runs set HOME and
// XDG_CACHE_HOME in the process itself), so every run, in this process or
// started from it, finds the suite's cache.
inline const bool kShaderCachePinned = (pin_shader_cache(), true);

// Starts the program in `dir` on `display` (when it has a name) with the
// run's variables and `extra` on top.
inline StartedProgram start_program(const std::filesystem::path& dir, const std::map<std::string, std::string>& extra,
                                    const PrivateDisplay& display) {
  std::map<std::string, std::string> env;
  for (const char* keep : {"DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR", "PATH", "LD_LIBRARY_PATH",
                           "LIBGL_ALWAYS_SOFTWARE", "GALLIUM_DRIVER", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS",
                           "TSAN_OPTIONS"}) {
    if (const char* v = std::getenv(keep)) env[keep] = v;
  }
  if (const std::string shaders = shared_shader_cache(); !shaders.empty()) env["MESA_SHADER_CACHE_DIR"] = shaders;
  env["HOME"] = dir.string();
  env["XDG_DATA_HOME"] = (dir / "data").string();
  env["XDG_STATE_HOME"] = (dir / "state").string();
  env["XDG_CACHE_HOME"] = (dir / "cache").string();
  env["DASH_WINDOW"] = "1600x900";
  env["DASH_TODAY"] = "20260805";
  env["DASH_GOLDEN_DIR"] = dir.string();
  if (!display.name().empty()) {
    env["DISPLAY"] = display.name();
    env.erase("XAUTHORITY");
  }
  for (const auto& [k, v] : extra) env[k] = v;
  std::vector<std::string> texts;
  for (const auto& [k, v] : env) texts.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (std::string& t : texts) envp.push_back(t.data());
  envp.push_back(nullptr);
  StartedProgram out;
  out.err_path = (dir / "stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, out.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::string program = TAVRIN_CLIENT_BINARY;
  char* argv[] = {program.data(), nullptr};
  const int rc = posix_spawn(&out.pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    out.pid = 0;
    out.failed = "could not start " + program + ": " + std::strerror(rc);
  }
  return out;
}

inline std::string read_text(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace tavrin_client::program_run
