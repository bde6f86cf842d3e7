#include "base/log.hpp"

#include <mutex>
#include <shared_mutex>

namespace base::log {
namespace detail {

std::atomic<Level> g_max_level{Level::Off};

namespace {
// Writers hold the shared side while they use the back end; `install` takes
// the exclusive side, so a back end is never swapped out under a writer.
std::shared_mutex g_mutex;
Backend* g_backend = nullptr;
}  // namespace

bool enabled_slow(Level level, std::string_view target) {
  std::shared_lock lock(g_mutex);
  return g_backend && g_backend->enabled(level, target);
}

void write(Level level, std::string_view target, std::string_view message) {
  std::shared_lock lock(g_mutex);
  if (g_backend) g_backend->write(level, target, message);
}

}  // namespace detail

void install(Backend* backend, Level max_level) {
  std::unique_lock lock(detail::g_mutex);
  detail::g_backend = backend;
  detail::g_max_level.store(backend ? max_level : Level::Off, std::memory_order_relaxed);
}

}  // namespace base::log
