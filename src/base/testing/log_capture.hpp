#pragma once
// Test support: a log back end that keeps every record of every level while
// it is installed, for tests that check what was logged. One per test at a
// time (installing replaces the process's back end); thread-safe, since
// pools and session threads log too. TAVRIN_TEST_LOG=1 also echoes each
// record to standard error, for a test that fails only on a slow machine.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.hpp"

namespace base_testing {

class LogCapture : public base::log::Backend {
 public:
  struct Line {
    base::log::Level level;
    std::string target;
    std::string message;
  };

  LogCapture() { base::log::install(this, base::log::Level::Trace); }
  ~LogCapture() override { base::log::install(nullptr, base::log::Level::Off); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  bool enabled(base::log::Level, std::string_view) const override { return true; }
  void write(base::log::Level level, std::string_view target, std::string_view message) override {
    static const bool echo = std::getenv("TAVRIN_TEST_LOG") != nullptr;
    if (echo)
      std::fprintf(stderr, "[log %d] %.*s\n", static_cast<int>(level), static_cast<int>(message.size()),
                   message.data());
    std::lock_guard lock(mutex_);
    lines_.push_back({level, std::string(target), std::string(message)});
  }

  std::vector<Line> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // The messages that contain `part`, in the order written.
  std::vector<std::string> matching(std::string_view part) const {
    std::vector<std::string> out;
    for (const Line& l : lines())
      if (l.message.find(part) != std::string::npos) out.push_back(l.message);
    return out;
  }
  bool any_contains(std::string_view part) const { return !matching(part).empty(); }

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace base_testing
