#pragma once
// Watchers of client-store slots, and the set of slot names whose contents
// are stale (kept from a session that was lost).
//
// A session owner registers at most one watcher per slot; after each store
// flush `notify` calls, once, the watcher of every slot that changed.
// `mark` keeps the stale set: a machine that shows slot contents can tell
// from it what is left over from a dropped connection until the new
// connection writes the slot again. Owned by one `Kernel`; its thread only.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pipeline/client_store.hpp"

namespace kernel {

// The slots a lost session leaves stale, in the order they are marked.
inline constexpr std::string_view kSessionSlots[12] = {
    pipeline::slot_name::channel,           pipeline::slot_name::channel_subscription,
    pipeline::slot_name::session,           pipeline::slot_name::user_online,
    pipeline::slot_name::conversation_state, pipeline::slot_name::channel_transcript,
    pipeline::slot_name::file_upload,       pipeline::slot_name::live_turn,
    pipeline::slot_name::user_choice,       pipeline::slot_name::bt_state,
    pipeline::slot_name::dashboard,         pipeline::slot_name::capability_asset,
};

class SlotWatchers {
 public:
  using Watcher = std::function<void()>;

  // Registers (or replaces) the watcher of one slot.
  void watch(std::string_view slot, Watcher watcher);
  // With `stale` set adds each name to the stale set (once); clear removes it.
  void mark(std::span<const std::string_view> slots, bool stale);
  // Calls the watcher of each changed slot once; unwatched slots are passed over.
  void notify(const pipeline::ChangedSlots& changed) const;

  bool is_stale(std::string_view slot) const;
  // The stale names in the order they were marked.
  const std::vector<std::string>& stale() const { return stale_; }

 private:
  std::unordered_map<std::string, Watcher> watchers_;
  std::vector<std::string> stale_;
};

}  // namespace kernel
