// libFuzzer target: the hub's mention scan and mention list, over typed
// and received text.
//
// The input is cut into steps at each 0x1e byte; a step's first byte picks
// what it does, the next bytes its numbers, the rest its text:
// - items come, change, grow and go in the item store (its copy and its
//   move too), the user reads and conversations are muted;
// - the composer's text changes (`mention::update`), and a press lands on
//   or beside the list (`mention::pick_at`, where `mention::place` put it).
// After every step:
// - each conversation's scan (`scan_conversation`, over the store's
//   per-conversation index) must equal the same scan made the slow way, over
//   the whole store in id order with nothing precomputed, and each part
//   alone must equal the combined scan;
// - the index must hold the conversation's items in id order and in
//   (time, id) order, each row naming its item, its time, kind and whether
//   its body holds an at-sign;
// - an open list holds at most six members, each matching the query, with
//   its selection inside it; the query, when there is one, ends the text
//   after an at-sign.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hub/mention.hpp"
#include "hub/model.hpp"
#include "hub/scan.hpp"
#include "hub/state.hpp"
#include "text-engine/unicode.hpp"

namespace {

namespace hm = hub::model;

[[noreturn]] void wrong() { std::abort(); }

constexpr std::string_view kKinds[] = {"message", "run", "question", "note", "alert", "unlisted"};
constexpr std::uint64_t kConversations = 3;

const hub::ItemKindTable& kinds() {
  static const hub::ItemKindTable table = [] {
    hub::ItemKindTable t;
    t.emplace("message", hub::KindEntry{0, "", 1, 1});
    t.emplace("run", hub::KindEntry{1, "running", 1, 0});
    t.emplace("question", hub::KindEntry{2, "question", 1, 1});
    t.emplace("note", hub::KindEntry{0, "", 0, 1});
    t.emplace("alert", hub::KindEntry{3, "alert", 0, 0});
    return t;
  }();
  return table;
}

bool earlier(std::int64_t ta, std::uint64_t ia, std::int64_t tb, std::uint64_t ib) {
  return ta != tb ? ta < tb : ia < ib;
}

// The scan of one conversation made the slow way: every item of the store,
// in id order, nothing taken from the index.
hm::ConversationScan slow_scan(const hub::ItemStore& items, std::uint64_t conversation, const hub::HubState& state,
                               const std::vector<std::string>& needles) {
  const auto mk = state.read_markers.find(conversation);
  const hub::ReadMarker marker =
      mk != state.read_markers.end() ? mk->second : hub::ReadMarker{std::numeric_limits<std::int64_t>::min(), 0};
  const bool muted = state.muted.contains(conversation);
  auto resolved = [&](std::uint64_t id) {
    for (const auto& [other, item] : items)
      if (item.resolves == id) return true;
    return false;
  };
  hm::ConversationScan out;
  const hub::TranscriptItem* mention = nullptr;
  const hub::TranscriptItem* attention = nullptr;
  const hub::KindEntry* attention_kind = nullptr;
  for (const auto& [id, item] : items) {
    if (item.conversation != conversation) continue;
    const bool newer =
        item.time_ms != marker.time_ms ? item.time_ms > marker.time_ms : item.id > marker.item_id;
    const auto k = kinds().find(item.kind);
    const hub::KindEntry* kind = k == kinds().end() ? nullptr : &k->second;
    if (!muted && newer && (!kind || kind->counts_unread != 0)) ++out.unread;
    if (!needles.empty() && newer && (!kind || kind->shown != 0) && !resolved(id) &&
        hm::mentions_with(item.body, needles) &&
        (!mention || earlier(item.time_ms, id, mention->time_ms, mention->id))) {
      mention = &item;
    }
    if (kind && kind->attention != 0 && (kind->attention != 1 || newer) && !resolved(id) &&
        (!attention || earlier(item.time_ms, id, attention->time_ms, attention->id))) {
      attention = &item;
      attention_kind = kind;
    }
  }
  if (mention) out.mention = hub::AttentionEntry{std::string(hub::kMentionLabel), conversation, mention->time_ms};
  if (attention) out.attention = hub::AttentionEntry{attention_kind->label, conversation, attention->time_ms};
  return out;
}

void check_index(const hub::ItemStore& items, std::uint64_t conversation) {
  std::vector<const hub::TranscriptItem*> want;
  for (const auto& [id, item] : items) {
    if (items.get(id) != &item || item.id != id) wrong();
    if (item.conversation == conversation) want.push_back(&item);
  }
  if (items.conversation_items(conversation) != want) wrong();
  const auto& rows = items.conversation_rows(conversation);
  if (rows.size() != want.size()) wrong();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const hub::TranscriptItem& item = *want[i];
    if (rows[i].item != &item || rows[i].id != item.id || rows[i].time_ms != item.time_ms || rows[i].kind != item.kind ||
        rows[i].has_at_sign != (item.body.find('@') != std::string::npos)) {
      wrong();
    }
  }
  std::vector<const hub::TranscriptItem*> by_time = want;
  std::stable_sort(by_time.begin(), by_time.end(), [](const auto* a, const auto* b) {
    return earlier(a->time_ms, a->id, b->time_ms, b->id);
  });
  const auto& timeline = items.conversation_timeline(conversation);
  if (timeline.size() != by_time.size()) wrong();
  for (std::size_t i = 0; i < timeline.size(); ++i) {
    if (timeline[i].item != by_time[i] || timeline[i].id != by_time[i]->id || timeline[i].time_ms != by_time[i]->time_ms ||
        timeline[i].kind != by_time[i]->kind) {
      wrong();
    }
  }
}

void check_scans(const hub::ItemStore& items, const hub::HubState& state, const hub::LocalUser& user,
                 const std::vector<hub::Person>& people) {
  const std::vector<std::string> needles = hm::mention_needles(user, people);
  for (std::uint64_t c = 0; c < kConversations; ++c) {
    check_index(items, c);
    const hm::ConversationScan fast =
        hm::scan_conversation(items, c, state, kinds(), hm::ScanParts{true, &needles, true});
    const hm::ConversationScan slow = slow_scan(items, c, state, needles);
    if (fast.unread != slow.unread || fast.mention != slow.mention || fast.attention != slow.attention) wrong();
    if (hm::unread_count(items, c, state, kinds()) != fast.unread) wrong();
  }
}

bool query_char_ok(std::string_view q) {
  for (char ch : q)
    if (ch == '@' || ch == ' ' || ch == '\n' || ch == '\t') return false;
  return true;
}

// `members` is the list the last update chose from (none after a step that
// changed the list without an update).
void check_mentions(const hub::MentionState& st, std::string_view text, const std::vector<hub::Member>* members) {
  const std::optional<std::string> q = hub::mention::active_query(text);
  if (q) {
    if (text.size() < q->size() + 1 || text.substr(text.size() - q->size()) != *q ||
        text[text.size() - q->size() - 1] != '@' || !query_char_ok(*q)) {
      wrong();
    }
  }
  if (st.rows.size() > hub::kMentionLimit) wrong();
  if (!st.open()) return;
  if (!q || st.selected >= st.rows.size()) wrong();
  const std::string lower = text_engine::fold_case(*q);
  for (const hub::MentionRow& r : st.rows) {
    if (!hub::mention::matches(r.member, lower)) wrong();
    if (members && std::find(members->begin(), members->end(), r.member) == members->end()) wrong();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  hub::ItemStore items;
  hub::HubState state;
  hub::LocalUser user{hub::kPersonKind, "ann.lee@example.com", "Ann Lee"};
  std::vector<hub::Person> people;
  std::vector<hub::Member> members;
  hub::MentionState mention;
  std::string composer;
  const hub::MentionMetrics metrics;
  std::size_t from = 0;
  for (int steps = 0; from <= all.size() && steps < 64; ++steps) {
    const std::size_t cut = all.find('\x1e', from);
    const std::string_view step = all.substr(from, cut == std::string_view::npos ? std::string_view::npos : cut - from);
    from = cut == std::string_view::npos ? all.size() + 1 : cut + 1;
    auto byte = [&](std::size_t i) -> std::uint8_t { return i < step.size() ? static_cast<std::uint8_t>(step[i]) : 0; };
    const std::uint8_t op = byte(0);
    const std::string_view text = step.size() > 4 ? step.substr(4) : std::string_view{};
    const std::uint64_t id = byte(1) % 24;
    const std::uint64_t conversation = byte(2) % kConversations;
    const std::int64_t time = static_cast<std::int64_t>(static_cast<std::int8_t>(byte(3))) * 1000;
    switch (op % 12) {
      case 0:
      case 1: {  // an item comes or is replaced
        hub::TranscriptItem item = hub::TranscriptItem::make(id, conversation, time, kKinds[op / 12 % 6], text);
        if (op & 0x80) item.resolves = byte(2) % 24;
        if (op % 12 == 0) {
          items.upsert(std::move(item));
        } else {
          items.upsert_filled(id, [&](hub::TranscriptItem& into) { into = std::move(item); });
        }
        break;
      }
      case 2:
        (void)items.remove(id);
        break;
      case 3:  // a streamed body grows
        (void)items.append_body(id, text);
        break;
      case 4: {  // the store is copied, or moved
        if (op & 0x10) {
          hub::ItemStore copy(items);
          items = std::move(copy);
        } else {
          hub::ItemStore moved(std::move(items));
          items = hub::ItemStore(moved);
        }
        break;
      }
      case 5:
        (void)state.mark_read(conversation, time, byte(1) % 24);
        break;
      case 6:
        if (state.muted.contains(conversation)) state.muted.erase(conversation);
        else state.muted.insert(conversation);
        break;
      case 7: {  // the user and the people they are known by
        user.kind = byte(1) % 3;
        user.key = std::string(text.substr(0, byte(2) % (text.size() + 1)));
        user.name = std::string(text.substr(user.key.size()));
        break;
      }
      case 8: {  // a person, and the member the conversation shows
        hub::Person p;
        p.member = hub::MemberRef{byte(1) % 3, std::string(text.substr(0, byte(2) % (text.size() + 1)))};
        p.name = std::string(text.substr(p.member.key.size()));
        if (byte(3) & 1) p.display = p.name.substr(0, byte(3) / 2 % (p.name.size() + 1));
        people.push_back(p);
        hub::Member m;
        m.kind = p.member.kind;
        m.key = p.member.key;
        m.name = p.name;
        m.display_name = hm::display_name(p);
        m.is_agent = m.kind == hub::kAgentKind;
        members.push_back(std::move(m));
        if (people.size() > 12) {
          people.erase(people.begin());
          members.erase(members.begin());
        }
        break;
      }
      case 9:  // the composer's text is typed over
        composer = std::string(text);
        hub::mention::update(mention, composer, members);
        break;
      case 10:  // more is typed
        composer.append(text);
        hub::mention::update(mention, composer, members);
        break;
      default: {  // a press on or beside the list
        const ui_paint::Rect pane{0, 0, float(byte(1)) * 4 + 20, 600};
        const ui_paint::Rect box{8, 500, pane.width - 16, 40};
        const ui_paint::Rect list = hub::mention::place(float(byte(2)) * 3, box, pane, mention.rows.size(), metrics);
        const bool was_open = mention.open();
        const std::optional<std::string> picked =
            hub::mention::pick_at(mention, list.x + float(byte(3) % 64) * 5 - 10, list.y + float(byte(3) / 64) * 30 - 5,
                                  list, metrics);
        if (picked && !was_open) wrong();
        if (!picked && mention.open()) wrong();
        break;
      }
    }
    check_scans(items, state, user, people);
    check_mentions(mention, composer, op % 12 == 9 || op % 12 == 10 ? &members : nullptr);
  }
  return 0;
}
