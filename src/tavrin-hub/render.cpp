// Stored events -> transcript items. Every event yields exactly one item
// under its id's handle; rendering the same list again changes nothing (and
// allocates nothing per item); items of events that left the list go.
#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "base/hash.hpp"
#include "base/utf8.hpp"
#include "base/white_space.hpp"
#include "tavrin-hub/model.hpp"

namespace tavrin_hub {
namespace transcript {

std::string brief_excerpt(std::string_view text) {
  std::string out;
  std::size_t scalars = 0;
  std::size_t cut = std::string::npos;  // byte length after 159 scalars
  std::size_t at = 0;
  bool pending_space = false;
  while (at < text.size()) {
    const std::size_t start = at;
    const char32_t c = base::utf8::decode(text, at);
    if (base::is_white_space(c)) {
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) {
      out.push_back(' ');
      if (++scalars == 159) cut = out.size();
      pending_space = false;
    }
    out.append(text.substr(start, at - start));
    if (++scalars == 159) cut = out.size();
  }
  if (scalars > 160) {
    out.resize(cut);
    out += "\u2026";
  }
  return out;
}

namespace {

struct Label {
  std::string_view kind;
  std::string_view body;
};

constexpr std::string_view kBrief = "*\u2192 brief dispatched to the specialist";

// Who an event's author is, as the author rule reads it: an e-mail's sender,
// else a session by its source id, else a person by its source id. Two
// events with the same input get the same author from the same people and
// sessions.
struct AuthorInput {
  std::uint8_t source = 0;  // 0 an e-mail sender, 1 a session, 2 a person
  std::string_view key;
  friend bool operator==(const AuthorInput&, const AuthorInput&) = default;
};

AuthorInput author_input(const TranscriptEvent& e) {
  if (e.payload.index() == 1) return {0, std::get<tavrin::EmailWire>(e.payload).sender_email_address};
  if (e.source.kind != tavrin::SourcePrincipal::Kind::User) return {1, e.source.id};
  return {2, e.source.id};
}

// The author input an item rendered here was made from, read off the item
// alone (its event is not touched): only an e-mail gets the "email" kind,
// only a session author variant 1, and the author's key is the input's key.
AuthorInput author_input(const hub::TranscriptItem& item, const Author& author) {
  if (item.kind == kind::email) return {0, author.key};
  return {static_cast<std::uint8_t>(author.variant == 1 ? 1 : 2), author.key};
}

// First-occurrence lookups by text over one sorted vector (one allocation
// per list, however long).
template <class T>
class FirstByText {
 public:
  template <class Range, class Key>
  void build(const Range& list, Key key) {
    entries_.clear();
    entries_.reserve(std::size(list));
    for (const auto& v : list) entries_.push_back({key(v), &v});
    // Stable: among equal texts the first in the list comes first.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.text < b.text; });
  }
  const T* find(std::string_view text) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), text,
                               [](const Entry& e, std::string_view t) { return e.text < t; });
    return it != entries_.end() && it->text == text ? it->value : nullptr;
  }

 private:
  struct Entry {
    std::string_view text;
    const T* value;
  };
  std::vector<Entry> entries_;
};

// The lookups of people and sessions by their first occurrence, built on
// the first author that needs them: a render whose authors all carry over
// builds neither.
class AuthorMaps {
 public:
  explicit AuthorMaps(const HubModel& model) : model_(model) {}
  const User* person(std::string_view key) {
    if (!people_built_) {
      people_.build(model_.people, [](const User& u) { return std::string_view(u.principal.text); });
      people_built_ = true;
    }
    return people_.find(key);
  }
  const SessionRecord* session(std::string_view id) {
    if (!sessions_built_) {
      sessions_.build(model_.sessions, [](const SessionRecord& s) { return std::string_view(s.session_id); });
      sessions_built_ = true;
    }
    return sessions_.find(id);
  }

 private:
  const HubModel& model_;
  FirstByText<User> people_;
  FirstByText<SessionRecord> sessions_;
  bool people_built_ = false, sessions_built_ = false;
};

// A handle of `table` whose text is `text`: the hint when it names that text
// (a handle names one text), else the interned one.
template <class Name>
std::uint64_t handle_for(HandleTable& table, std::string_view text, std::uint64_t hint, const Name& name) {
  if (hint != 0) {
    if (const std::string* named = table.text_of(hint); named && *named == text) return hint;
  }
  return table.intern(name);
}

std::uint64_t handle_for(HandleTable& table, std::string_view text, std::uint64_t hint) {
  return handle_for(table, text, hint, text);
}

// A text's slot remembered under a cheap tag of the text (its length and its
// first and last eight bytes): a list that names a few hundred authors and
// channels over and over finds each without hashing the whole text and
// searching the table. An entry keeps those bytes, which are the whole text
// up to 16 bytes: such a text is matched on the entry alone, a longer one is
// checked against its slot's own text.
//
// Open addressing, at most half full (it doubles before that), and nothing
// is ever evicted: each text is noted once and found from then on. A probe
// looks at `kProbes` entries at most, so texts that share a tag (long ones
// with the same ends and length) cost a bounded search: those that find no
// free entry within reach are not noted and take the interning path, which
// is what every text cost without this table.
class RecentSlots {
 public:
  static constexpr std::uint32_t kNone = ~0u;

  explicit RecentSlots(std::size_t length) : length_(length) {}

  // The slot noted for the text, or `kNone`. `holds(slot)` tells whether a
  // noted slot whose entry has the text's tag holds this very text (asked
  // only for texts over 16 bytes). `source` keeps apart equal texts of
  // different sources (the size field carries it in its top byte; no text
  // here is 16 MB long).
  template <class Holds>
  std::uint32_t find(std::string_view text, std::uint8_t source, Holds holds) {
    if (entries_.empty()) entries_.assign(length_, Entry{});
    // The key stays in registers: built as a record on the stack and read
    // back whole, it stalled each lookup on its own stores.
    std::uint64_t head = 0, tail = 0;
    if (text.size() >= 8) {
      std::memcpy(&head, text.data(), 8);
      std::memcpy(&tail, text.data() + text.size() - 8, 8);
    } else {
      for (std::size_t i = 0; i < text.size(); ++i) head |= std::uint64_t{std::uint8_t(text[i])} << (8 * i);
    }
    const std::uint32_t size =
        static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), 0xFFFFFF)) | (std::uint32_t{source} << 24);
    const std::size_t mask = length_ - 1;
    for (std::size_t n = 0, at = tag_of(head, tail, size) & mask; n < kProbes; ++n, at = (at + 1) & mask) {
      const Entry& e = entries_[at];
      if (e.slot == 0) break;
      if (e.head == head && e.tail == tail && e.size == size && (text.size() <= 16 || holds(e.slot - 1)))
        return e.slot - 1;
    }
    key_.head = head;
    key_.tail = tail;
    key_.size = size;
    return kNone;
  }
  // Notes `slot` for the text of the last `find`, which found none.
  void note(std::uint32_t slot) {
    if (2 * (count_ + 1) > length_) grow();
    Entry e = key_;
    e.slot = slot + 1;
    if (place(e)) ++count_;
  }

 private:
  struct Entry {
    std::uint64_t head = 0, tail = 0;
    std::uint32_t size = 0;
    std::uint32_t slot = 0;  // slot + 1; 0 when free
  };
  static constexpr std::size_t kProbes = 8;

  static std::uint64_t tag_of(std::uint64_t head, std::uint64_t tail, std::uint32_t size) {
    return base::splitmix64_mix(head ^ (tail * base::kSplitMixIncrement) ^ size);
  }
  // Puts the entry in the first free place within reach; false when there
  // is none.
  bool place(const Entry& e) {
    const std::size_t mask = length_ - 1;
    for (std::size_t n = 0, at = tag_of(e.head, e.tail, e.size) & mask; n < kProbes; ++n, at = (at + 1) & mask) {
      if (entries_[at].slot == 0) {
        entries_[at] = e;
        return true;
      }
    }
    return false;
  }
  void grow() {
    std::vector<Entry> old(2 * length_);
    old.swap(entries_);
    length_ *= 2;
    count_ = 0;
    for (const Entry& e : old) {
      if (e.slot != 0 && place(e)) ++count_;
    }
  }

  std::size_t length_;  // a power of two
  std::size_t count_ = 0;
  std::vector<Entry> entries_;  // made at the first use
  Entry key_;                   // the text of the last `find`
};

// The author and channel slots of one render: each slot is resolved against
// the present people and sessions at its first use after they changed, in
// event order (so channel handles are interned in the order the events
// name them, as a render without slots would), once per change of those
// rather than once per event.
class Slots {
 public:
  Slots(HubModel& model, RenderMemo& memo)
      : model_(model), memo_(memo), maps_(model), generation_(model.authors_generation + 1) {}

  // The slot of an author input: the hinted slot when it holds that input,
  // else the one interned for it.
  std::uint32_t author(const AuthorInput& input, std::uint32_t hint) {
    if (hint < memo_.authors.size()) {
      const RenderMemo::AuthorSlot& s = memo_.authors[hint];
      if (s.source == input.source && s.key == input.key) return fresh_author(hint);
    }
    const std::uint32_t noted = recent_authors_.find(input.key, input.source, [&](std::uint32_t slot) {
      const RenderMemo::AuthorSlot& s = memo_.authors[slot];
      return s.source == input.source && s.key == input.key;
    });
    if (noted != RecentSlots::kNone) return fresh_author(noted);
    std::vector<std::uint32_t>& by_handle = memo_.author_slots[input.source];
    const std::uint64_t handle = memo_.author_keys[input.source].intern(input.key);
    std::uint32_t slot = 0;
    if (handle <= by_handle.size()) {
      slot = by_handle[handle - 1];
    } else {
      slot = static_cast<std::uint32_t>(memo_.authors.size());
      RenderMemo::AuthorSlot s;
      s.source = input.source;
      s.key.assign(input.key);
      memo_.authors.push_back(std::move(s));
      by_handle.push_back(slot);
    }
    recent_authors_.note(slot);
    return fresh_author(slot);
  }
  std::uint32_t channel(std::string_view text, std::uint32_t hint) {
    if (hint < memo_.channels.size() && memo_.channels[hint].text == text) return fresh_channel(hint);
    const std::uint32_t noted =
        recent_channels_.find(text, 0, [&](std::uint32_t slot) { return memo_.channels[slot].text == text; });
    if (noted != RecentSlots::kNone) return fresh_channel(noted);
    // Slots are made in the table's handle order, one per new text.
    const std::uint64_t handle = memo_.channel_texts.intern(text);
    const auto slot = static_cast<std::uint32_t>(handle - 1);
    if (slot == memo_.channels.size()) {
      RenderMemo::ChannelSlot s;
      s.text.assign(text);
      memo_.channels.push_back(std::move(s));
    }
    recent_channels_.note(slot);
    return fresh_channel(slot);
  }
 private:
  // A slot resolved in this render is taken as it is (the test every event
  // makes, kept inline); the others are resolved first.
  std::uint32_t fresh_author(std::uint32_t slot) {
    if (memo_.authors[slot].resolved_for != generation_) resolve_author(memo_.authors[slot]);
    return slot;
  }
  std::uint32_t fresh_channel(std::uint32_t slot) {
    if (memo_.channels[slot].resolved_for != generation_) resolve_channel(memo_.channels[slot]);
    return slot;
  }
  [[gnu::noinline]] void resolve_author(RenderMemo::AuthorSlot& s) {
    std::uint64_t variant = 0;
    std::uint8_t session_flag = 0, has_photo = 0;
    std::string_view name = s.key;
    if (s.source == 0) {
      if (const User* u = maps_.person(s.key)) name = u->display;
    } else if (s.source == 1) {
      variant = 1;
      session_flag = 1;
      if (const SessionRecord* r = maps_.session(s.key); r && !r->name.empty()) name = r->name;
    } else if (const User* u = maps_.person(s.key)) {
      name = u->display;
      has_photo = u->photo == identity_core::PhotoState::Present ? 1 : 0;
    }
    // A slot that resolves to the author it holds keeps it (allocating
    // nothing, and its items compare equal by address); another author is a
    // new shared value, the items that held the old one keep theirs.
    const Author* held = s.resolved.get();
    if (held == nullptr || held->variant != variant || held->name != name || held->session_flag != session_flag ||
        held->has_photo != has_photo) {
      s.resolved = std::make_shared<const Author>(Author{variant, s.key, std::string(name), session_flag, has_photo});
    }
    s.resolved_for = generation_;
  }
  [[gnu::noinline]] void resolve_channel(RenderMemo::ChannelSlot& s) {
    build_sessions();
    std::string_view shown = s.text;
    if (auto it = rehome_.find(shown); it != rehome_.end()) shown = it->second;
    s.input = inputs_.contains(shown);
    if (s.resolved_for == 0 || s.shown != shown) s.shown.assign(shown);
    s.handle = handle_for(model_.channel_ids, s.shown, s.handle);
    s.resolved_for = generation_;
  }
  // The re-homing of session output channels and the input channels (a
  // handful of sessions), built at the first channel that needs them.
  void build_sessions() {
    if (sessions_built_) return;
    sessions_built_ = true;
    for (const auto& s : model_.sessions) {
      if (s.input_channel_id) inputs_.insert(*s.input_channel_id);
      if (s.output_channel_id && s.input_channel_id) rehome_[*s.output_channel_id] = *s.input_channel_id;
    }
  }

  HubModel& model_;
  RenderMemo& memo_;
  AuthorMaps maps_;
  const std::uint64_t generation_;
  bool sessions_built_ = false;
  std::unordered_map<std::string_view, std::string_view> rehome_;
  std::unordered_set<std::string_view> inputs_;
  RecentSlots recent_authors_{1024}, recent_channels_{256};
};

// A row's slot when the render did not look it up (the author carried over).
constexpr std::uint32_t kNoSlot = ~0u;

// ---- warming memory ahead of the walk ----
//
// A render that reads its events and items (a new list of copies, a change
// of people or sessions, the first render) is bound by memory latency, not
// work: each event, its item, the item's text and attachment and the event
// the attachment held sit in separate cold lines, and the walk would wait
// on each in turn. So the memory an event some places ahead will need is
// requested while the present one is rendered, in stages: first what the
// list and the last rows name directly, then, once those lines are in, what
// they point to. Prefetching never faults, so a stale address costs nothing
// but the request; nothing here is read through a pointer that may dangle.

inline void warm(const void* p) { __builtin_prefetch(p, 0, 3); }

// The lines of an event a render reads: the shared count before it, its id,
// channel and the text of its payload, the payload's index with the time
// and source.
struct EventOffsets {
  std::ptrdiff_t time = 0, source_end = 0;
  EventOffsets() {
    const TranscriptEvent probe;
    const char* base = reinterpret_cast<const char*>(&probe);
    time = reinterpret_cast<const char*>(&probe.timestamp) - base;
    source_end = reinterpret_cast<const char*>(&probe.source + 1) - base;
  }
};

void warm_event_lines(const TranscriptEvent* e, const EventOffsets& offsets) {
  const char* p = reinterpret_cast<const char*>(e);
  warm(p - 16);
  warm(p + 48);
  warm(p + offsets.time - 8);  // the variant's index sits just before the time
  warm(p + offsets.source_end - 8);
}

void warm_text(const std::string& s) {
  if (s.size() > 15) warm(s.data());
}

// The allocator's header of a text about to be freed.
void warm_block(const std::string& s) {
  if (s.size() > 15) warm(s.data() - 16);
}

void warm_text_blocks(const TranscriptEvent& e) {
  switch (e.payload.index()) {
    case 0: warm_block(std::get<tavrin::InputWire>(e.payload).text); break;
    case 1: warm_block(std::get<tavrin::EmailWire>(e.payload).subject); break;
    case 2: warm_block(std::get<tavrin::ScheduledWire>(e.payload).result); break;
    case 5: warm_block(std::get<tavrin::LlmCompleteWire>(e.payload).text); break;
    case 6: warm_block(std::get<tavrin::McpCompleteWire>(e.payload).text); break;
    default: break;
  }
  warm_block(e.source.id);
}

// What the event's lines point to: its payload's text and its source's id.
void warm_event_texts(const TranscriptEvent& e) {
  switch (e.payload.index()) {
    case 0: warm_text(std::get<tavrin::InputWire>(e.payload).text); break;
    case 1: warm_text(std::get<tavrin::EmailWire>(e.payload).subject); break;
    case 2: warm_text(std::get<tavrin::ScheduledWire>(e.payload).result); break;
    case 5: warm_text(std::get<tavrin::LlmCompleteWire>(e.payload).text); break;
    case 6: warm_text(std::get<tavrin::McpCompleteWire>(e.payload).text); break;
    default: break;
  }
  warm_text(e.source.id);
}

// Keeps a valid iterator some items past the walk's next stored item and
// warms what those items point to (their text and attachment); a few items
// later, what the attachments point to (the author's key, the shared count
// of the event the item held); a few more later, when the item holds that
// event last (the render will release it), the event's lines.
//
// Attachments are read only while their item is unchanged: an entry is
// dropped when the walk renders its id, and the iterator is given up when
// the walk is about to erase the item it stands on.
class ItemsAhead {
 public:
  static constexpr std::size_t kDepth = 12;
  explicit ItemsAhead(const hub::ItemStore& store) : store_(store) {}

  // `next` is the position of the walk's next stored item after it
  // rendered item `id`. Positions are only looked through after a bounds
  // check: an insertion shifts them, which costs a wasted warm at most.
  void follow(std::size_t next, std::uint64_t id) {
    erasing(id);
    const std::size_t size = store_.size();
    if (next >= size) return;
    const auto items = store_.begin();
    if (at_ >= size || items[at_].first < items[next].first) {
      at_ = next;
      ahead_ = 0;
    } else if (ahead_ > 0) {
      --ahead_;
    }
    while (ahead_ < kDepth && at_ < size) {
      step(items[at_].first, items[at_].second);
      ++at_;
      ++ahead_;
    }
  }
  // The walk is about to replace the attachment of item `id`.
  void erasing(std::uint64_t id) {
    if (count_ == 0) return;  // nothing warmed yet (a walk past every stored item, a first render)
    for (Entry& e : ring_) {
      if (e.id == id) e = {};
    }
  }

 private:
  struct Entry {
    std::uint64_t id = 0;
    const EventAttachment* attachment = nullptr;
  };
  // The later stages, in items after the first.
  static constexpr std::size_t kRing = 8, kSecond = 2, kThird = 4, kFourth = 6;

  void step(std::uint64_t id, const hub::TranscriptItem& item) {
    warm_text(item.body);
    const EventAttachment* a = item.extra_as<EventAttachment>();
    if (a != nullptr) warm(&a->author);
    const std::size_t slot = count_++ % kRing;
    if (const EventAttachment* b = ring_[(slot + kRing - kSecond) % kRing].attachment) {
      warm_text(b->author.key);
      if (b->event) warm(reinterpret_cast<const char*>(b->event.get()) - 16);
    }
    // An event released here is destroyed and freed: its lines, the
    // allocator's header before them and the next block's after them, and
    // (once those are in) the headers of its texts.
    if (const EventAttachment* c = ring_[(slot + kRing - kThird) % kRing].attachment) {
      if (c->event && c->event.use_count() == 1) {
        const char* p = reinterpret_cast<const char*>(c->event.get());
        warm(p - 32);
        for (std::size_t off = 48; off < sizeof(TranscriptEvent) + 64; off += 64) warm(p + off);
      }
    }
    if (const EventAttachment* d = ring_[(slot + kRing - kFourth) % kRing].attachment) {
      if (d->event && d->event.use_count() == 1) warm_text_blocks(*d->event);
    }
    ring_[slot] = {id, a};
  }

  const hub::ItemStore& store_;
  std::size_t at_ = ~std::size_t{0};
  std::size_t ahead_ = 0;
  std::size_t count_ = 0;
  Entry ring_[kRing];
};

}  // namespace

// The walk is built for the common case, a list that differs from the last
// one in a few events at most, most of them the same shared values:
// - An event whose handle is the one the last render saw at this place (or
//   one place on, after a removal), with the same people and sessions, the
//   same id order and no repeated id, already has the item it renders to:
//   it is passed over from the last render's row alone, neither the event
//   nor its item is read.
// - Any other event is rendered and compared with its stored item. Its
//   handle is tried as the last render's id at this place, its stored item
//   as the one after the previous event's, its author and channel slots as
//   the row's. Each guess is checked against the text it stands for, so a
//   wrong guess costs only the lookup it tried to spare.
void render(HubModel& model) {
  const std::pair stamp{model.events_generation, model.authors_generation};
  if (model.rendered_inputs == stamp) return;
  const auto& list = *model.events;
  RenderMemo& memo = model.render_memo;
  const std::vector<std::uint64_t>& last_ids = model.rendered_ids;
  const bool authors_kept = model.rendered_inputs && model.rendered_inputs->second == model.authors_generation;
  const bool rows_trusted = authors_kept && memo.unique;
  // The last rows move to the spare buffer; the new ones fill the old spare
  // (no allocation while the list does not grow).
  std::swap(memo.rows, memo.spare);
  const std::vector<RenderMemo::Row>& last_rows = memo.spare;
  memo.rows.clear();
  memo.rows.reserve(list.size());
  std::vector<std::uint64_t> produced;
  produced.reserve(list.size());
  // A list longer than the last one brings new ids and items: room for
  // them at once (a first render interns every id and makes every item)
  // rather than a rehash or a block per doubling.
  if (list.size() > last_ids.size()) {
    model.item_ids.reserve(list.size() - last_ids.size());
    model.items.reserve(list.size() - last_ids.size());
  }
  Slots slots(model, memo);

  const hub::ItemStore& stored = model.items;
  std::size_t next_stored = 0;  // the position after the last item found
  bool ascending = true;
  std::size_t at = 0;  // the next row of the last render not yet matched
  std::string brief;
  ItemsAhead ahead(stored);
  // How far ahead the list's events and the last rows' items are warmed.
  constexpr std::size_t kFar = 2 * ItemsAhead::kDepth, kNear = ItemsAhead::kDepth;
  // Whether the last event was read (not passed over on its row): a run of
  // read events is where warming pays; a pass over known rows needs none.
  bool reading = !rows_trusted;
  // Ids hashed ahead of the walk, by list index modulo the ring's length.
  struct IdAhead {
    std::size_t at = 0;
    HandleTable::Hashed name;
  };
  static_assert(std::is_trivially_destructible_v<HandleTable::Hashed>, "names are made over one another in place");
  constexpr std::size_t kIdsAhead = kNear + 1;
  IdAhead ids_ahead[kIdsAhead];
  const EventOffsets offsets;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const EventPtr& ev = list[i];
    if (reading) {
      if (const std::size_t j = i + kFar; j < list.size()) {
        warm_event_lines(list[j].get(), offsets);
        if (j < last_rows.size() && last_rows[j].item_hint != nullptr) {
          // The item's lines: its body's handle, kind, time and
          // conversation, and its attachment.
          const char* item = static_cast<const char*>(last_rows[j].item_hint);
          warm(item);
          warm(item + 64);
          warm(item + sizeof(hub::TranscriptItem) - 1);
        }
      }
      if (const std::size_t j = i + kNear; j < list.size()) {
        warm_event_texts(*list[j]);
        // Past the last render's rows no hint names the id: it is hashed
        // now and its slot in the id table warmed (the walk's worst miss
        // in a first render).
        if (j >= last_rows.size()) {
          IdAhead& a = ids_ahead[j % kIdsAhead];
          a.at = j;
          // Made in place (the name is a plain value): a copy of the
          // returned record read its fresh stores back whole and stalled.
          ::new (static_cast<void*>(&a.name)) HandleTable::Hashed(HandleTable::hashed(list[j]->event_id));
          model.item_ids.warm(a.name);
        }
      }
    }
    const RenderMemo::Row* guess = at < last_rows.size() ? &last_rows[at] : nullptr;
    if (guess && guess->event != ev.get() && at + 1 < last_rows.size() && last_rows[at + 1].event == ev.get())
      guess = &last_rows[++at];
    if (rows_trusted && guess && guess->event == ev.get() && ascending &&
        (produced.empty() || guess->id > produced.back())) {
      produced.push_back(guess->id);
      memo.rows.push_back(*guess);
      ++at;
      reading = false;
      continue;
    }
    reading = true;

    const TranscriptEvent& e = *ev;
    const std::uint64_t hint = guess ? guess->id : (i < last_ids.size() ? last_ids[i] : 0);
    const IdAhead& ahead_id = ids_ahead[i % kIdsAhead];
    const std::uint64_t id = ahead_id.at == i && !ahead_id.name.text().empty()
                                 ? handle_for(model.item_ids, e.event_id, hint, ahead_id.name)
                                 : handle_for(model.item_ids, e.event_id, hint);
    if (guess && id == guess->id) ++at;
    else guess = nullptr;
    if (!produced.empty() && id <= produced.back()) ascending = false;
    produced.push_back(id);

    // A handle past every stored one (a new event's, in a first render
    // every one) has no item: no search.
    const std::size_t stored_count = stored.size();
    const auto stored_items = stored.begin();
    std::size_t found = stored_count;
    if (next_stored < stored_count && stored_items[next_stored].first == id) found = next_stored;
    else if (stored_count != 0 && id <= stored_items[stored_count - 1].first) found = stored.find(id) - stored_items;
    const hub::TranscriptItem* existing = nullptr;
    if (found != stored_count) {
      existing = &stored_items[found].second;
      next_stored = found + 1;
    }
    ahead.follow(next_stored, id);
    const EventAttachment* old = existing ? existing->extra_as<EventAttachment>() : nullptr;

    const std::uint32_t channel_slot = slots.channel(e.channel_id, guess ? guess->channel : kNoSlot);
    const RenderMemo::ChannelSlot& ch = memo.channels[channel_slot];
    const std::uint64_t channel = ch.handle;
    const std::string_view channel_text = ch.shown;

    Label label{kind::event, "(unrenderable event)"};
    switch (e.payload.index()) {
      case 0: {
        const auto& in = std::get<tavrin::InputWire>(e.payload);
        label = {kind::message, in.text};
        if (ch.input && !e.target_id.empty() && e.target_id != channel_text) {
          const std::string excerpt = brief_excerpt(in.text);
          brief.assign(kBrief);
          if (!excerpt.empty()) brief.append(" \u2014 ").append(excerpt);
          brief.push_back('*');
          label = {kind::tool_call, brief};
        }
        break;
      }
      case 1: label = {kind::email, std::get<tavrin::EmailWire>(e.payload).subject}; break;
      case 2: label = {kind::scheduled, std::get<tavrin::ScheduledWire>(e.payload).result}; break;
      case 3: label = {kind::processing, {}}; break;
      case 4: label = {kind::file, std::get<tavrin::FileUploadedWire>(e.payload).filename}; break;
      case 5: {
        const auto& c = std::get<tavrin::LlmCompleteWire>(e.payload);
        if (c.mcp_call)
          label = {kind::tool_call, c.mcp_call->user_message.empty() ? std::string_view(c.text)
                                                                      : std::string_view(c.mcp_call->user_message)};
        else label = {kind::message, c.text};
        break;
      }
      case 6: label = {kind::tool_result, std::get<tavrin::McpCompleteWire>(e.payload).text}; break;
      default: break;
    }

    // With the same people and sessions an item's author is the resolution
    // of the input it was made from, which the item itself tells: the
    // author is carried over without its slot. Otherwise it is the slot's.
    const AuthorInput input = author_input(e);
    const bool carried = authors_kept && old != nullptr && author_input(*existing, old->author) == input;
    const std::uint32_t author_slot =
        carried ? (guess ? guess->author : kNoSlot) : slots.author(input, guess ? guess->author : kNoSlot);
    const AuthorPtr& shared_author = carried ? old->shared_author() : memo.authors[author_slot].resolved;
    const Author& author = *shared_author;
    memo.rows.push_back({ev.get(), id, author_slot, channel_slot, existing});
    const bool same_author =
        carried || (old != nullptr && (old->shared_author() == shared_author || old->author == author));

    if (same_author && existing->kind == label.kind && existing->body == label.body &&
        existing->time_ms == e.timestamp && existing->conversation == channel && !existing->resolves) {
      // The item already is what this event renders to. A new list holds new
      // shared copies of the same events: the attachment takes the new
      // handle in place (the item store indexes nothing of the attachment),
      // so the revision stays and nothing is allocated per item.
      if (old->event != ev) const_cast<EventAttachment*>(old)->event = ev;
      continue;
    }

    const bool author_changed = old != nullptr && !same_author;
    model.items.upsert_filled(id, [&](hub::TranscriptItem& item) {
      item.conversation = channel;
      item.time_ms = e.timestamp;
      item.kind = label.kind;
      item.body.assign(label.body);
      item.extra.emplace<EventAttachment>(shared_author, ev);
    });
    // A new item placed at or before the walk's next stored one moved that
    // one a place on (the row now there is the new one or one past it).
    if (existing == nullptr && next_stored < stored.size() && stored.begin()[next_stored].first >= id) ++next_stored;
    if (author_changed) {
      ahead.erasing(id);
      replace_attachment(model.items, id, EventAttachment{shared_author, ev});
    }
  }

  if (!ascending) {
    std::sort(produced.begin(), produced.end());
    produced.erase(std::unique(produced.begin(), produced.end()), produced.end());
  }
  memo.unique = produced.size() == list.size();
  // Both lists ascend: one walk finds the ids that left.
  auto kept = produced.begin();
  for (std::uint64_t old_id : last_ids) {
    while (kept != produced.end() && *kept < old_id) ++kept;
    if (kept == produced.end() || *kept != old_id) model.items.remove(old_id);
  }
  model.rendered_ids = std::move(produced);
  model.rendered_inputs = stamp;
}

}  // namespace transcript
}  // namespace tavrin_hub
