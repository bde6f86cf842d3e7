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

bool earlier(const ItemStore::IndexRow& a, const ItemStore::IndexRow& b) {
  if (a.time_ms != b.time_ms) return a.time_ms < b.time_ms;
  return a.id < b.id;
}

}  // namespace scan_detail

ReadMarker read_marker(const HubState& state, std::uint64_t conversation) {
  auto it = state.read_markers.find(conversation);
  if (it != state.read_markers.end()) return it->second;
  return {std::numeric_limits<std::int64_t>::min(), 0};
}

std::uint64_t unread_count(const ItemStore& items, std::uint64_t conversation, const HubState& state,
                           const ItemKindTable& kinds) {
  return scan_conversation(items, conversation, state, kinds, ScanParts{true, nullptr, false}).unread;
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

ConversationScan scan_conversation(const ItemStore& items, std::uint64_t conversation, const HubState& state,
                                   const ItemKindTable& kinds, const ScanParts& parts) {
  using scan_detail::earlier;
  const ReadMarker marker = read_marker(state, conversation);
  const bool count_unread = parts.unread && !state.muted.contains(conversation);
  const std::vector<std::string>* needles =
      parts.mention_needles && !parts.mention_needles->empty() ? parts.mention_needles : nullptr;
  KindCache cache(kinds);
  ConversationScan out;
  const ItemStore::IndexRow* mention = nullptr;
  const ItemStore::IndexRow* attention = nullptr;
  const KindEntry* attention_kind = nullptr;
  // Walked in id order; "earliest" is by (time, id), so a row replaces the
  // one found only when it is earlier.
  for (const ItemStore::IndexRow& row : items.conversation_rows(conversation)) {
    const bool newer = newer_than(row.time_ms, row.id, marker);
    const KindEntry* kind = cache.find(row.kind);  // none: unlisted
    // Unread: items after the marker, by the kind's flag (unlisted count 1).
    if (count_unread && newer && (!kind || kind->counts_unread != 0)) ++out.unread;
    // Mention: unread, shown, unresolved, naming the user.
    if (needles && newer && row.has_at_sign && (!mention || earlier(row, *mention)) &&
        (!kind || kind->shown != 0) && !items.is_resolved(row.id) && mentions_with(row.item->body, *needles)) {
      mention = &row;
    }
    // Attention: a listed kind with a rule; rule 1 only while unread.
    if (parts.attention && kind && kind->attention != 0 && (kind->attention != 1 || newer) &&
        (!attention || earlier(row, *attention)) && !items.is_resolved(row.id)) {
      attention = &row;
      attention_kind = kind;
    }
  }
  if (mention) out.mention = AttentionEntry{std::string(kMentionLabel), conversation, mention->time_ms};
  if (attention) out.attention = AttentionEntry{attention_kind->label, conversation, attention->time_ms};
  return out;
}

}  // namespace hub::model
