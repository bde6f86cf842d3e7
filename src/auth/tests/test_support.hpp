#pragma once
// Shared pieces of the transport tests: a private temporary folder, a log
// back end that keeps records, and polling with a bound.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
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

// Polls `done` every 5 ms until it holds or `timeout` passes.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

}  // namespace auth_test
