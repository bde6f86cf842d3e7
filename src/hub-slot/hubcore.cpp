/*
 * Swaps the shared directory under a single hold of its cell, and reads the system clock as
 * milliseconds clamped at zero.
 */
#include "hub-slot/hubcore.hpp"

#include <chrono>

namespace hub_slot {

namespace hubcore {
void publish_directory(DirectoryCell& cell, const identity_core::Directory& snapshot) {
  auto shared = cell.hold();
  shared->directory = snapshot.listing();
  ++shared->revision;
}
}  // namespace hubcore

namespace time {
std::uint64_t unix_ms_of(std::int64_t seconds, std::int64_t nanoseconds) {
  // Tested before the casts, which would wrap a negative value to a huge count.
  if (seconds < 0 || (seconds == 0 && nanoseconds < 0)) return 0;
  return std::uint64_t(seconds) * 1000 + std::uint64_t(nanoseconds) / 1'000'000;
}

std::uint64_t now_unix_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // Rounds down, so the remainder is never negative: -0.5 s splits into -1 s and 500,000,000 ns.
  const auto secs = std::chrono::floor<std::chrono::seconds>(since);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs);
  return unix_ms_of(secs.count(), nanos.count());
}
}  // namespace time

}  // namespace hub_slot
