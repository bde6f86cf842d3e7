// A private X server for a test (Xvfb, 1920 x 1080 x 24, no TCP), for as long
// as the object lives.
//
// Tests share one X server when the suite runs under a single Xvfb, and on a
// shared server another test's windows reach into this one's: a window that
// shows takes the keyboard focus (with no window manager SDL gives it the
// focus with revert-to-none, so when it goes no window holds the keys), and a
// window that opens or closes hands the pointer to whatever lies under it. A
// test that watches the focus or the pointer runs on a server of its own.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace window_loop::testing {

class PrivateDisplay {
 public:
  // Starts the server; `name()` is empty when none could be started (no
  // Xvfb on this machine).
  PrivateDisplay() {
    const char* xvfb = "/usr/bin/Xvfb";
    if (::access(xvfb, X_OK) != 0) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    // Xvfb picks a free display and writes its number to the pipe once it
    // accepts connections.
    std::string fd_text = std::to_string(fds[1]);
    std::vector<std::string> args{"Xvfb", "-displayfd", fd_text, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawn(&pid_, xvfb, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
      pid_ = -1;
      ::close(fds[0]);
      return;
    }
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
      stop();
      return;
    }
    name_ = ":" + number;
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;
  ~PrivateDisplay() { stop(); }

  // The server's display (":N"), or empty.
  const std::string& name() const { return name_; }

 private:
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace window_loop::testing
