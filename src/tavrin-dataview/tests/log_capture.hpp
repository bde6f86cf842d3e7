#pragma once
// A log back end that keeps every line, for tests that check log lines.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.hpp"

namespace tavrin_dataview {

class LogCapture : public base::log::Backend {
 public:
  struct Line {
    base::log::Level level;
    std::string target;
    std::string message;
  };
  LogCapture() { base::log::install(this, base::log::Level::Trace); }
  ~LogCapture() override { base::log::install(nullptr, base::log::Level::Off); }
  bool enabled(base::log::Level, std::string_view) const override { return true; }
  void write(base::log::Level level, std::string_view target, std::string_view message) override {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, std::string(target), std::string(message)});
  }
  std::vector<Line> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace tavrin_dataview
