#pragma once
// Read-only scans of the item store: how much of a conversation the user
// has not seen, whether a text names the user with an at-sign, and the
// conversation's mention and attention entries. They run on every view
// rebuild; they walk the store's per-conversation index, which gives the
// same results as walking the whole store in id order.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hub/model.hpp"
#include "hub/state.hpp"

namespace hub::model {

// Kind lookups of one walk over a conversation's items. Items of one kind
// almost always share the kind name's storage (a literal, or the live
// client's interned name), so the last answer is kept for the same view;
// equal storage means equal text.
class KindCache {
 public:
  explicit KindCache(const ItemKindTable& kinds) : kinds_(kinds) {}
  // The kind's entry, none for a kind the table does not list.
  const KindEntry* find(std::string_view kind) {
    if (!primed_ || kind.data() != data_ || kind.size() != size_) {
      auto it = kinds_.find(kind);
      entry_ = it == kinds_.end() ? nullptr : &it->second;
      data_ = kind.data();
      size_ = kind.size();
      primed_ = true;
    }
    return entry_;
  }

 private:
  const ItemKindTable& kinds_;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  const KindEntry* entry_ = nullptr;
  bool primed_ = false;
};

// The marker a conversation without one counts as: (i64 min, 0).
ReadMarker read_marker(const HubState& state, std::uint64_t conversation);
// Whether (time, id) of the item is greater than the marker.
inline bool newer_than(std::int64_t time_ms, std::uint64_t id, const ReadMarker& marker) {
  return time_ms != marker.time_ms ? time_ms > marker.time_ms : id > marker.item_id;
}
inline bool newer_than(const TranscriptItem& item, const ReadMarker& marker) {
  return newer_than(item.time_ms, item.id, marker);
}

// 0 for a muted conversation; else, over the items newer than the marker,
// 1 per item of a kind missing from the table, else its counts-unread flag.
std::uint64_t unread_count(const ItemStore& items, std::uint64_t conversation, const HubState& state,
                           const ItemKindTable& kinds);

// The needles `mentions` tries, case-folded: the user's display name, then
// (for a person) the key.
std::vector<std::string> mention_needles(const LocalUser& user, std::span<const Person> people);
// Whether the text names the user after an at-sign that starts a word.
bool mentions(std::string_view text, const LocalUser& user, std::span<const Person> people);
// `mentions` with needles already made (one fold per conversation scan).
bool mentions_with(std::string_view text, std::span<const std::string> needles);

// The scans of one conversation in one walk over its items, as
// `build_view` runs them: the unread count (`unread_count`); the earliest
// unread, unresolved, shown item that mentions the user; the earliest
// unresolved item whose kind asks for attention (rule 1 only while unread,
// rule 2 and above always), labelled with its kind's label.
struct ConversationScan {
  std::uint64_t unread = 0;
  std::optional<AttentionEntry> mention;
  std::optional<AttentionEntry> attention;
};
struct ScanParts {
  bool unread = true;
  const std::vector<std::string>* mention_needles = nullptr;  // none: no mention part
  bool attention = true;
};
ConversationScan scan_conversation(const ItemStore& items, std::uint64_t conversation, const HubState& state,
                                   const ItemKindTable& kinds, const ScanParts& parts);

}  // namespace hub::model
