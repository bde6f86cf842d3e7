#pragma once
// Shared pieces of the transport tests: a private temporary folder, a log
// back end that keeps records, polling with a bound, and a count of the
// process's threads by name.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/log.hpp"

namespace auth_test {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "auth-test-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct LogRecord {
  base::log::Level level;
  std::string target;
  std::string message;
};

// Installed for its lifetime; keeps every record of every level.
class LogCapture : public base::log::Backend {
 public:
  LogCapture() { base::log::install(this, base::log::Level::Trace); }
  ~LogCapture() override { base::log::install(nullptr, base::log::Level::Off); }
  bool enabled(base::log::Level, std::string_view) const override { return true; }
  void write(base::log::Level level, std::string_view target, std::string_view message) override {
    // AUTH_TEST_LOG=1 echoes every record, for a test that fails on a slow
    // machine.
    static const bool echo = std::getenv("AUTH_TEST_LOG") != nullptr;
    if (echo) std::fprintf(stderr, "[log %d] %.*s\n", static_cast<int>(level), static_cast<int>(message.size()), message.data());
    std::lock_guard lock(mutex_);
    records_.push_back({level, std::string(target), std::string(message)});
  }
  std::vector<LogRecord> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  // Messages that contain `part`.
  std::vector<std::string> matching(std::string_view part) const {
    std::vector<std::string> out;
    for (const auto& r : records())
      if (r.message.find(part) != std::string::npos) out.push_back(r.message);
    return out;
  }
  bool any_contains(std::string_view part) const { return !matching(part).empty(); }

 private:
  mutable std::mutex mutex_;
  std::vector<LogRecord> records_;
};

// Polls `done` every 5 ms until it holds or `timeout` passes. The bound is
// generous on purpose: a session thread first loads the system's CA store,
// which takes seconds under a sanitizer on a loaded machine, and a wait in a
// test is no performance check.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// How many threads of this process carry a name that starts with `prefix`
// (the kernel keeps the first 15 bytes of a thread's name).
inline std::size_t threads_named(std::string_view prefix) {
  std::size_t n = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name.starts_with(prefix)) ++n;
  }
  return n;
}

// Waits (bounded) until no thread whose name starts with `prefix` is listed:
// a thread that has been joined can stay listed under /proc/self/task for a
// moment, so one sample right after the join is no proof either way.
inline bool no_threads_named(std::string_view prefix, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  return eventually([&] { return threads_named(prefix) == 0; }, timeout);
}

}  // namespace auth_test
