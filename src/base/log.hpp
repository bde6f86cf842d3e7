#pragma once
// The log front: how every component writes a log record.
//
// A record has a level and a target (the writer's module path, such as
// "tavrin_client" or "auth::session"). Components write through these
// functions only; the process installs one back end at start-up (the file
// logger of the client) and removes it at shutdown. Without a back end every
// record is dropped, which is what unit tests of other components get.
//
// Any thread may write at any time. The message is formatted only when the
// back end wants the record, so a filtered-out debug line costs one atomic
// load. A back end must never write records from inside `write`.
#include <fmt/format.h>

#include <atomic>
#include <cstdint>
#include <string_view>
#include <utility>

namespace base::log {

// In increasing verbosity; a filter level lets through every level up to and
// including itself.
enum class Level : std::uint8_t { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

class Backend {
 public:
  virtual ~Backend() = default;
  // Whether a record of this level and target would be written. Cheap and
  // thread-safe.
  virtual bool enabled(Level level, std::string_view target) const = 0;
  // Writes one record the filter let through. Thread-safe; never throws.
  virtual void write(Level level, std::string_view target, std::string_view message) = 0;
};

// Installs `backend` (nullptr removes it). `max_level` is the most verbose
// level the back end lets through for any target; it lets callers skip the
// back end entirely. The caller keeps `backend` alive until it installs
// another one; `install` waits for writers still inside the old one.
void install(Backend* backend, Level max_level);

namespace detail {
extern std::atomic<Level> g_max_level;
bool enabled_slow(Level level, std::string_view target);
void write(Level level, std::string_view target, std::string_view message);
}  // namespace detail

inline bool enabled(Level level, std::string_view target) {
  if (level == Level::Off || level > detail::g_max_level.load(std::memory_order_relaxed)) return false;
  return detail::enabled_slow(level, target);
}

// Writes `message` as is when the filter lets it through.
inline void write(Level level, std::string_view target, std::string_view message) {
  if (enabled(level, target)) detail::write(level, target, message);
}

template <class... Args>
void record(Level level, std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  if (!enabled(level, target)) return;
  fmt::memory_buffer buf;
  fmt::format_to(std::back_inserter(buf), f, std::forward<Args>(args)...);
  detail::write(level, target, std::string_view(buf.data(), buf.size()));
}

template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  record(Level::Error, target, f, std::forward<Args>(args)...);
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  record(Level::Warn, target, f, std::forward<Args>(args)...);
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  record(Level::Info, target, f, std::forward<Args>(args)...);
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  record(Level::Debug, target, f, std::forward<Args>(args)...);
}
template <class... Args>
void trace(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  record(Level::Trace, target, f, std::forward<Args>(args)...);
}

}  // namespace base::log
