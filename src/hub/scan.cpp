// Read-marker, mention and attention scans.
#include "hub/scan.hpp"

#include <limits>

#include "text-engine/unicode.hpp"

namespace hub::model {

namespace scan_detail {

bool is_alnum(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return text_engine::is_alphabetic(c) || text_engine::is_numeric(c);
}

bool is_joiner(char32_t c) { return c == '-' || c == '.' || c == '@' || c == '_'; }

// Whether the character before `at` lets an at-sign there start a mention.
bool starts_word(std::string_view text, std::size_t at) {
  if (at == 0) return true;
  const char32_t before = base::utf8::scalar_before(text, at).value;
  return !is_alnum(before) && !is_joiner(before);
}

// Whether the needle ends the name at `end`: the text ends, or the next
// character neither continues a word nor joins one to a following word.
bool ends_name(std::string_view text, std::size_t end) {
  if (end >= text.size()) return true;
  std::size_t at = end;
  const char32_t next = text_engine::decode_utf8(text, at);
  if (is_alnum(next)) return false;
  if (!is_joiner(next)) return true;
  if (at >= text.size()) return true;
  return !is_alnum(text_engine::decode_utf8(text, at));
}

bool earlier(const TranscriptItem& a, const TranscriptItem& b) {
  if (a.time_ms != b.time_ms) return a.time_ms < b.time_ms;
  return a.id < b.id;
}

}  // namespace scan_detail

ReadMarker read_marker(const HubState& state, std::uint64_t conversation) {
  auto it = state.read_markers.find(conversation);
  if (it != state.read_markers.end()) return it->second;
  return {std::numeric_limits<std::int64_t>::min(), 0};
}

bool newer_than(const TranscriptItem& item, const ReadMarker& marker) {
  return ReadMarker{item.time_ms, item.id} > marker;
}

std::uint64_t unread_count(const ItemStore& items, std::uint64_t conversation, const HubState& state,
                           const ItemKindTable& kinds) {
  if (state.muted.contains(conversation)) return 0;
  const ReadMarker marker = read_marker(state, conversation);
  std::uint64_t count = 0;
  for (const TranscriptItem* item : items.conversation_items(conversation)) {
    if (!newer_than(*item, marker)) continue;
    auto kind = kinds.find(item->kind);
    if (kind == kinds.end() || kind->second.counts_unread != 0) ++count;
  }
  return count;
}

std::vector<std::string> mention_needles(const LocalUser& user, std::span<const Person> people) {
  const Person* match = nullptr;
  for (const Person& p : people) {
    if (p.member.kind == user.kind && p.member.key == user.key) {
      match = &p;
      break;
    }
  }
  std::string name;
  if (match) {
    name = display_name(*match);
  } else {
    Person substitute;
    substitute.member = {user.kind, user.key};
    substitute.name = user.name;
    name = display_name(substitute);
  }
  std::vector<std::string> needles;
  // An empty needle would make every word-starting at-sign a mention.
  if (std::string folded = text_engine::fold_case(name); !folded.empty()) needles.push_back(std::move(folded));
  if (user.kind == kPersonKind) {
    if (std::string key = text_engine::fold_case(user.key); !key.empty()) needles.push_back(std::move(key));
  }
  return needles;
}

bool mentions_with(std::string_view text, std::span<const std::string> needles) {
  // Folding never makes an at-sign, so a text without one is done here.
  if (needles.empty() || text.find('@') == std::string_view::npos) return false;
  const std::string folded = text_engine::fold_case(text);
  const std::string_view t = folded;
  for (std::size_t at = t.find('@'); at != std::string_view::npos; at = t.find('@', at + 1)) {
    if (!scan_detail::starts_word(t, at)) continue;
    const std::string_view rest = t.substr(at + 1);
    for (const std::string& needle : needles) {
      if (rest.starts_with(needle) && scan_detail::ends_name(t, at + 1 + needle.size())) return true;
    }
  }
  return false;
}

bool mentions(std::string_view text, const LocalUser& user, std::span<const Person> people) {
  const std::vector<std::string> needles = mention_needles(user, people);
  return mentions_with(text, needles);
}

std::optional<AttentionEntry> first_mention(const ItemStore& items, std::uint64_t conversation,
                                            const HubState& state, const ItemKindTable& kinds,
                                            const LocalUser& user, std::span<const Person> people) {
  const ReadMarker marker = read_marker(state, conversation);
  const TranscriptItem* best = nullptr;
  std::optional<std::vector<std::string>> needles;  // made at the first candidate
  for (const TranscriptItem* item : items.conversation_items(conversation)) {
    if (!newer_than(*item, marker) || items.is_resolved(item->id) || !kind_shown(kinds, item->kind)) continue;
    if (best && !scan_detail::earlier(*item, *best)) continue;
    if (item->body.find('@') == std::string::npos) continue;
    if (!needles) needles = mention_needles(user, people);
    if (mentions_with(item->body, *needles)) best = item;
  }
  if (!best) return std::nullopt;
  return AttentionEntry{std::string(kMentionLabel), conversation, best->time_ms};
}

std::optional<AttentionEntry> first_attention(const ItemStore& items, std::uint64_t conversation,
                                              const HubState& state, const ItemKindTable& kinds) {
  if (kinds.empty()) return std::nullopt;
  const ReadMarker marker = read_marker(state, conversation);
  const TranscriptItem* best = nullptr;
  const KindEntry* best_kind = nullptr;
  for (const TranscriptItem* item : items.conversation_items(conversation)) {
    auto kind = kinds.find(item->kind);
    if (kind == kinds.end() || kind->second.attention == 0) continue;
    if (kind->second.attention == 1 && !newer_than(*item, marker)) continue;
    if (items.is_resolved(item->id)) continue;
    if (!best || scan_detail::earlier(*item, *best)) {
      best = item;
      best_kind = &kind->second;
    }
  }
  if (!best) return std::nullopt;
  return AttentionEntry{best_kind->label, conversation, best->time_ms};
}

}  // namespace hub::model
