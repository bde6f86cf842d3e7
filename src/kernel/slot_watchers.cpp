/*
 * Keeps one callback per slot name in a map and, independently, a list of stale names; `notify`
 * neither reads nor clears the stale list, so names leave it only through `mark`.
 */
#include "kernel/slot_watchers.hpp"

#include <algorithm>

namespace kernel {

void SlotWatchers::watch(std::string_view slot, Watcher watcher) { watchers_[std::string(slot)] = std::move(watcher); }

void SlotWatchers::mark(std::span<const std::string_view> slots, bool stale) {
  for (std::string_view name : slots) {
    const auto it = std::find(stale_.begin(), stale_.end(), name);
    if (stale) {
      // Appending only when absent keeps the first marking's position.
      if (it == stale_.end()) stale_.emplace_back(name);
    } else if (it != stale_.end()) {
      stale_.erase(it);
    }
  }
}

void SlotWatchers::notify(const pipeline::ChangedSlots& changed) const {
  for (std::string_view name : changed.names()) {
    const auto it = watchers_.find(std::string(name));
    // An empty `std::function` throws when called, so it is skipped.
    if (it != watchers_.end() && it->second) it->second();
  }
}

bool SlotWatchers::is_stale(std::string_view slot) const {
  return std::find(stale_.begin(), stale_.end(), slot) != stale_.end();
}

}  // namespace kernel
