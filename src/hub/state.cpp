// Hub state changes, path normalisation and re-homing, the item store and
// the item clock.
//
//   1. Paths: normalize_path, is_normalized, reparent_path, reparent_entries
//   2. HubState::apply and the simple changes
//   3. HubState::remove_folder
//   4. time_of_day, TranscriptItem, ItemStore
//   5. debug_text
#include "hub/state.hpp"

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "text-engine/unicode.hpp"

namespace hub {

namespace state_detail {

// Both the cleaning and the checking of a piece ask this one test, so they cannot disagree about
// which characters count as control characters.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Appends the piece trimmed and without control characters (the bytes of
// every other character copied as they stand).
void append_clean_piece(std::string& out, std::string_view piece) {
  // Trimming yields a view into the same text, so the loop below copies straight from the caller's
  // bytes.
  piece = text_engine::trim(piece);
  std::size_t at = 0;
  while (at < piece.size()) {
    const std::size_t start = at;
    // `decode_utf8` moves `at` past the character it read. The loop relies on that to end, and `at
    // - start` is then the character's length in bytes.
    const char32_t c = text_engine::decode_utf8(piece, at);
    if (!is_control(c)) out.append(piece.substr(start, at - start));
  }
}

bool piece_is_clean(std::string_view piece) {
  // A trimmed view of equal size means that nothing was cut off, so comparing sizes is enough. An
  // empty piece is refused because normalising would drop it.
  if (piece.empty() || text_engine::trim(piece).size() != piece.size()) return false;
  std::size_t at = 0;
  while (at < piece.size()) {
    if (is_control(text_engine::decode_utf8(piece, at))) return false;
  }
  return true;
}

// The normalised path, without a copy when the text already is one.
std::string normalized(std::string&& text) {
  // The text is moved out only when it passes the check. Otherwise it is still intact for
  // `normalize_path` to read.
  if (state::is_normalized(text)) return std::move(text);
  return state::normalize_path(text);
}

// The parent of a normalised path: the text before its last "/".
std::string_view parent_of(std::string_view path) {
  // "a/b/c" gives "a/b". A path without a slash, such as "a", gives the empty text, which stands
  // for the top level.
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

bool is_under(std::string_view path, std::string_view folder) {
  // Strictly below: the folder itself does not count, nor does "AB/x" for folder "A", since the
  // character after the prefix must be "/". The size test comes first, so the index is in range
  // and at least one character follows the slash.
  return path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/';
}

}  // namespace state_detail

// ---------------------------------------------------------------------------
// 1. Paths

namespace state {

std::string normalize_path(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  // `<=` lets the loop see the empty piece after a trailing slash. The last piece sets `slash` to
  // the size, so `start` becomes size + 1 and the loop ends.
  while (start <= text.size()) {
    std::size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) slash = text.size();
    // `mark` is the length before the separator, `before` the length after it. For "a//b" the
    // empty middle piece finds mark 1 and before 2, adds nothing, and the text shrinks back to
    // "a".
    const std::size_t mark = out.size();
    if (!out.empty()) out.push_back('/');
    const std::size_t before = out.size();
    state_detail::append_clean_piece(out, text.substr(start, slash - start));
    if (out.size() == before) out.resize(mark);  // an empty piece is dropped with its separator
    start = slash + 1;
  }
  return out;
}

bool is_normalized(std::string_view text) {
  // The empty text is the top level and counts as normalised, although `piece_is_clean` would
  // refuse it as a piece.
  if (text.empty()) return true;
  std::size_t start = 0;
  // As in `normalize_path`, `<=` includes the piece after a trailing slash, so "a/" is refused for
  // its empty last piece.
  while (start <= text.size()) {
    std::size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) slash = text.size();
    if (!state_detail::piece_is_clean(text.substr(start, slash - start))) return false;
    start = slash + 1;
  }
  return true;
}

// Dissolving "A/B" into "A" turns "A/B/c" into "A/c" and "A/B" into "A". Dissolving "A" into the
// top level turns "A/c" into "c" and "A" into the empty text. "A/Bx" gives none.
std::optional<std::string> reparent_path(std::string_view path, std::string_view removed, std::string_view parent) {
  if (path == removed) return std::string(parent);
  if (!state_detail::is_under(path, removed)) return std::nullopt;
  const std::string_view rest = path.substr(removed.size() + 1);
  // Without this case a move to the top level would produce a leading slash, which no normalised
  // path has.
  if (parent.empty()) return std::string(rest);
  return fmt::format("{}/{}", parent, rest);
}

bool reparent_entries(std::vector<OrderEntry>& entries, std::string_view removed, std::string_view parent) {
  bool changed = false;
  for (OrderEntry& e : entries) {
    if (!e.is_folder()) continue;
    if (auto moved = reparent_path(e.path, removed, parent)) {
      // A moved path equals the old one only when `parent` equals `removed`; that is not reported
      // as a change.
      if (*moved != e.path) changed = true;
      e.path = std::move(*moved);
    }
  }
  return changed;
}

}  // namespace state

// ---------------------------------------------------------------------------
// 2. Changes

namespace state_detail {

// The visitor behind `HubState::apply`, with one overload per change. The overloads take the
// change by mutable reference so they can move its texts into the state, and each returns whether
// the state differs afterwards.
struct Applier {
  HubState& s;

  bool operator()(change::MarkRead& c) const { return s.mark_read(c.conversation, c.time_ms, c.item_id); }

  bool operator()(change::SetRailFilter& c) const {
    if (s.rail_filter == c.on) return false;
    s.rail_filter = c.on;
    return true;
  }

  bool operator()(change::AddFolder& c) const {
    std::string path = normalized(std::move(c.path));
    // The top level always exists and is never stored as an explicit folder.
    if (path.empty()) return false;
    return s.folders.insert(std::move(path)).second;
  }

  bool operator()(change::RemoveFolder& c) const { return s.remove_folder(c.path); }

  bool operator()(change::SetPath& c) const {
    std::string path = normalized(std::move(c.path));
    // A conversation at the top level has no entry in `paths`, so an empty path erases the entry
    // instead of storing an empty text. `remove_folder` keeps the same rule.
    if (path.empty()) return s.paths.erase(c.conversation) > 0;
    // One lookup serves both cases: a new entry starts as an empty text and is filled below, while
    // an existing one is compared first so that an equal path reports no change.
    auto [it, inserted] = s.paths.try_emplace(c.conversation);
    if (!inserted && it->second == path) return false;
    it->second = std::move(path);
    return true;
  }

  bool operator()(change::SetOrder& c) const {
    std::string folder = normalized(std::move(c.folder));
    // An empty list means that the folder has no order of its own. The folder may be empty here,
    // unlike the path in `AddFolder`, because the empty key holds the top level's order.
    if (c.entries.empty()) return s.orders.erase(folder) > 0;
    for (OrderEntry& e : c.entries) {
      // `remove_folder` compares and re-homes these paths as plain text, which works only when
      // they have the same normalised form as the folder keys.
      if (e.is_folder()) e.path = normalized(std::move(e.path));
    }
    auto it = s.orders.find(folder);
    if (it == s.orders.end()) {
      s.orders.emplace(std::move(folder), std::move(c.entries));
      return true;
    }
    // The comparison is by position too, so the same entries in another sequence count as a
    // change.
    if (it->second == c.entries) return false;
    it->second = std::move(c.entries);
    return true;
  }

  bool operator()(change::SetCollapsed& c) const {
    if (c.collapsed) {
      std::string path = normalized(std::move(c.path));
      if (path.empty()) return false;
      return s.collapsed.insert(std::move(path)).second;
    }
    const std::string path = normalized(std::move(c.path));
    if (path.empty()) return false;
    return s.collapsed.erase(path) > 0;
  }

  bool operator()(change::SetDisclosed& c) const {
    if (c.open) return s.disclosed.insert(c.item_id).second;
    return s.disclosed.erase(c.item_id) > 0;
  }

  bool operator()(change::SetDraft& c) const {
    // Trimming only decides whether there is a draft at all: white space alone removes it. Any
    // other text is stored as typed, with its outer spaces.
    if (text_engine::trim(c.text).empty()) return s.drafts.erase(c.conversation) > 0;
    auto [it, inserted] = s.drafts.try_emplace(c.conversation);
    if (!inserted && it->second == c.text) return false;
    it->second = std::move(c.text);
    return true;
  }
};

}  // namespace state_detail

// The change is taken by value and visited as an lvalue, so the overloads may empty its texts
// without touching the caller's copy.
bool HubState::apply(HubChange change) { return std::visit(state_detail::Applier{*this}, change); }

bool HubState::mark_read(std::uint64_t conversation, std::int64_t time_ms, std::uint64_t item_id) {
  const ReadMarker next{time_ms, item_id};
  auto [it, inserted] = read_markers.try_emplace(conversation, next);
  if (inserted) return true;
  // A marker only moves forward. With (100, 5) stored, (100, 7) replaces it, while (99, 9) and a
  // repeated (100, 5) leave it and return false.
  if (!(next > it->second)) return false;
  it->second = next;
  return true;
}

// ---------------------------------------------------------------------------
// 3. RemoveFolder
//
// Every step that re-homes keys first takes the affected keys as a snapshot
// and only then moves them: a re-homed key can itself lie under the target
// (dissolving "A/A" moves "A/A/A/A" to "A/A/A"), and moving while walking
// would make the result depend on the containers' iteration order.

namespace state_detail {

// Re-homes every path of the set under target + "/"; true when any moved.
bool rehome_set(FolderSet& set, std::string_view target, std::string_view parent) {
  std::vector<std::string> moved_from;
  // The set is sorted by bytes, so all texts that begin with `target` stand together from
  // `lower_bound(target)` on and the walk can stop at the first that does not.
  for (auto it = set.lower_bound(target); it != set.end() && it->starts_with(target); ++it) {
    // The prefix range also holds siblings: "A-b" sorts between "A" and "A/x" because "-" is below
    // "/". They must be passed over, not taken as the end of the range.
    if (is_under(*it, target)) moved_from.push_back(*it);
  }
  if (moved_from.empty()) return false;
  std::vector<std::string> moved_to;
  moved_to.reserve(moved_from.size());
  for (const std::string& p : moved_from) {
    // Dereferencing is valid because only paths that passed `is_under` were collected, and
    // `reparent_path` gives a value for each of those.
    moved_to.push_back(*state::reparent_path(p, target, parent));
    set.erase(p);
  }
  // Insertion waits until all old paths are erased, so no erase can hit a path that was just
  // re-homed. A path that lands on one already in the set merges with it.
  for (std::string& p : moved_to) set.insert(std::move(p));
  return true;
}

// Keeps the first of equal entries and the sequence of the rest, so [a, b, a] becomes [a, b]. The
// search runs over `kept` alone, since entries already moved out of the old list no longer hold
// their text. The cost is quadratic in the list's length.
bool remove_duplicates(std::vector<OrderEntry>& entries) {
  std::vector<OrderEntry> kept;
  kept.reserve(entries.size());
  for (OrderEntry& e : entries) {
    if (std::find(kept.begin(), kept.end(), e) == kept.end()) kept.push_back(std::move(e));
  }
  const bool changed = kept.size() != entries.size();
  entries = std::move(kept);
  return changed;
}

}  // namespace state_detail

// The numbered steps depend on their sequence. The target's own keys are taken out before deeper
// ones are re-homed, because a deeper key may land on the target's name, and the existence test in
// step 7 must see the folders and conversations after their move. `changed` collects the result of
// every step.
bool HubState::remove_folder(std::string_view path) {
  using state_detail::is_under;
  const std::string target = state::normalize_path(path);
  // The top level cannot be dissolved: taken literally, the steps below
  // would discard the top-level order and change nothing else.
  if (target.empty()) return false;
  const std::string parent(state_detail::parent_of(target));
  bool changed = false;

  // 2. The explicit folder itself.
  changed |= folders.erase(target) > 0;

  // 3. Conversations in the folder or below it.
  for (auto it = paths.begin(); it != paths.end();) {
    // Only the mapped values change here, never the keys, so the result does not depend on the
    // map's iteration order.
    auto moved = state::reparent_path(it->second, target, parent);
    if (!moved) {
      ++it;
      continue;
    }
    changed = true;
    // The conversation was directly in a top-level folder and now sits at the top level, which is
    // recorded by having no entry. `erase` returns the next iterator, so this branch does not
    // advance by itself.
    if (moved->empty()) {
      it = paths.erase(it);
    } else {
      it->second = std::move(*moved);
      ++it;
    }
  }

  // 4. Explicit folders below it.
  changed |= state_detail::rehome_set(folders, target, parent);

  // 5. The folder's own order takes its place in the parent's order.
  if (auto node = orders.extract(target)) {
    // Losing the folder's own order is a change in itself, even when the parent has no list that
    // names the folder and the taken entries therefore have nowhere to go.
    changed = true;
    std::vector<OrderEntry> taken = std::move(node.mapped());
    state::reparent_entries(taken, target, parent);
    if (auto p = orders.find(parent); p != orders.end()) {
      auto& list = p->second;
      auto at = std::find(list.begin(), list.end(), OrderEntry::folder(target));
      if (at != list.end()) {
        // The position is kept as a number because the erase and the insert invalidate iterators.
        // With parent list [x, A/B, y] and taken entries [p, q], index 1 gives [x, p, q, y].
        const auto index = at - list.begin();
        list.erase(at);
        list.insert(list.begin() + index, std::make_move_iterator(taken.begin()),
                    std::make_move_iterator(taken.end()));
      }
    }
  }

  // 6. Orders of folders below it move up one level, appended to a list
  // already stored under the re-homed key.
  {
    std::vector<std::string> keys;
    for (const auto& [key, list] : orders) {
      if (is_under(key, target)) keys.push_back(key);
    }
    // Sorted so that the lists move in byte order of their keys and not in the hash map's order.
    std::sort(keys.begin(), keys.end());
    // All affected lists leave the map before any goes back. A re-homed key can then meet only an
    // order that stays, never one still waiting to move.
    std::vector<std::pair<std::string, std::vector<OrderEntry>>> moving;
    moving.reserve(keys.size());
    for (const std::string& key : keys) {
      auto node = orders.extract(key);
      moving.emplace_back(*state::reparent_path(key, target, parent), std::move(node.mapped()));
    }
    for (auto& [key, list] : moving) {
      changed = true;
      // Dissolving "A/B" moves the order of "A/B/c" to "A/c". If "A/c" already has an order, its
      // entries stay in front and the moved ones follow; step 8 drops the repeats.
      auto [it, inserted] = orders.try_emplace(std::move(key));
      if (inserted) {
        it->second = std::move(list);
      } else {
        it->second.insert(it->second.end(), std::make_move_iterator(list.begin()),
                          std::make_move_iterator(list.end()));
      }
    }
  }

  // 7. Whether the target still exists.
  bool exists = folders.contains(target);
  // The old folder entry is gone by now, so a match means that something moved onto the name.
  // Dissolving "A/A" with a conversation in "A/A/A" puts that conversation in "A/A", and the
  // target lives on.
  for (const auto& [id, p] : paths) {
    if (exists) break;
    exists = p == target || is_under(p, target);
  }

  // 8. Folder entries of every order.
  for (auto& [key, list] : orders) {
    for (OrderEntry& e : list) {
      // An entry for the target itself must not be re-homed, since that would turn it into an
      // entry for the parent. It stays when the target still exists and is erased below when it
      // does not.
      if (!e.is_folder() || e.path == target) continue;
      if (auto moved = state::reparent_path(e.path, target, parent)) {
        e.path = std::move(*moved);
        changed = true;
      }
    }
    if (!exists) {
      const auto before = list.size();
      std::erase(list, OrderEntry::folder(target));
      changed |= list.size() != before;
    }
    // Re-homing can make two entries equal, as when "A/B/c" becomes "A/c" beside an existing
    // "A/c". This runs on every order, so a repeat stored earlier through `SetOrder` goes too and
    // counts as a change.
    changed |= state_detail::remove_duplicates(list);
  }

  // 9. Collapsed folders.
  changed |= collapsed.erase(target) > 0;
  // This must follow the erase above: a collapsed "A/A/A" becomes "A/A" when "A/A" is dissolved,
  // and erasing afterwards would lose it.
  changed |= state_detail::rehome_set(collapsed, target, parent);
  return changed;
}

// ---------------------------------------------------------------------------
// 4. Clock label, items, store

namespace state {

std::string time_of_day(std::int64_t time_ms) {
  // Division in C++ cuts toward zero, so -1 / 60000 is 0. The remainder is not zero and the signs
  // differ, so the quotient is lowered to -1, the minute before midnight.
  auto floor_div = [](std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
  };
  auto euclid = [](std::int64_t a, std::int64_t m) {
    const std::int64_t r = a % m;
    return r < 0 ? r + m : r;
  };
  // For 90'061'000 ms there are 1501 whole minutes, thus 25 hours, and the result is "01:01". For
  // -1 ms both quotients are -1, and the remainders by 24 and 60 are 23 and 59.
  const std::int64_t minutes = floor_div(time_ms, 60'000);
  const std::int64_t hours = euclid(floor_div(minutes, 60), 24);
  return fmt::format("{:02}:{:02}", hours, euclid(minutes, 60));
}

}  // namespace state

TranscriptItem TranscriptItem::make(std::uint64_t id, std::uint64_t conversation, std::int64_t time_ms,
                                    std::string_view kind, std::string_view body) {
  TranscriptItem item;
  item.body.assign(body);
  // Only the view is stored, so the caller's `kind` text must outlive the item, whereas the body
  // is copied. `resolves`, `extra` and `revision` keep their defaults.
  item.kind = kind;
  item.id = id;
  item.conversation = conversation;
  item.time_ms = time_ms;
  return item;
}

// ---- the slots ----
//
// Blocks grow with the store up to `kMaxBlock` slots, which keeps each one
// below the allocator's mapping threshold: a block comes from the heap's
// recycled memory, not from fresh pages that fault on first touch.

namespace {
constexpr std::size_t kMinBlock = 16, kMaxBlock = 512;
}

void ItemStore::add_block(std::size_t capacity) {
  Block b;
  // The slots are left uninitialised, as an entry is constructed in one only when it is handed
  // out.
  b.slots = std::make_unique_for_overwrite<Slot[]>(capacity);
  b.capacity = capacity;
  // The vector may reallocate its `Block` records, but each slot array stays where it is, so
  // pointers to stored items hold.
  blocks_.push_back(std::move(b));
  spare_ += capacity;
}

ItemStore::Taken ItemStore::next_slot() {
  // Slots of removed items are reused first, so a store that removes and adds in equal measure
  // does not grow.
  if (!free_.empty()) {
    Slot* slot = free_.back();
    free_.pop_back();
    return {slot, true};
  }
  while (fill_ < blocks_.size() && blocks_[fill_].used == blocks_[fill_].capacity) ++fill_;
  // A new block is about as large as the store, within the limits: 16 slots for an empty store,
  // 100 at 100 items, 512 at 5000.
  if (fill_ == blocks_.size()) add_block(std::clamp(order_.size(), kMinBlock, kMaxBlock));
  Block& b = blocks_[fill_];
  Slot* slot = &b.slots[b.used++];
  // `spare_` falls with each rise of `used`. `reserve` trusts it as the count of untouched slots,
  // and `give_back` reverses both together.
  --spare_;
  // A fill writes the slots in turn into memory that is seldom in cache:
  // the lines of the slot after next are asked for now.
  if (b.used + 1 < b.capacity) {
    const auto* ahead = reinterpret_cast<const char*>(&b.slots[b.used + 1]);
    for (std::size_t off = 0; off < sizeof(Slot); off += 64) __builtin_prefetch(ahead + off, 1, 3);
  }
  return {slot, false};
}

// The slot was the last one handed out: from `free_`, whose room it left
// (so the push allocates nothing), or from the block `fill_` stands on.
void ItemStore::give_back(Taken taken) noexcept {
  if (taken.recycled) {
    free_.push_back(taken.slot);
    return;
  }
  // Undoing by a decrement is right only for the latest slot, while `fill_` still stands on the
  // block it came from.
  --blocks_[fill_].used;
  ++spare_;
}

ItemStore::value_type* ItemStore::take_slot(TranscriptItem&& item) {
  const Taken taken = next_slot();
  const std::uint64_t id = item.id;
  // The entry has no row yet. The caller must add one, because `destroy_all` finds the entries to
  // destroy through the rows alone.
  return ::new (static_cast<void*>(taken.slot->bytes)) value_type(id, std::move(item));
}

void ItemStore::reserve(std::size_t count) {
  order_.reserve(order_.size() + count);
  // Recycled and untouched slots both count as room. For 1000 items and no room, the loop adds a
  // block of 512 and then one of 488.
  std::size_t room = free_.size() + spare_;
  while (room < count) {
    const std::size_t capacity = std::clamp(count - room, kMinBlock, kMaxBlock);
    add_block(capacity);
    room += capacity;
  }
}

void ItemStore::destroy_all() noexcept {
  // Slots are raw bytes, so freeing a block runs no item destructor. The entries must be destroyed
  // through their rows before the rows and blocks go.
  for (Row& r : order_) r.entry->~value_type();
  order_.clear();
  blocks_.clear();
  free_.clear();
  spare_ = 0;
  fill_ = 0;
  by_conversation_.clear();
  recent_.clear();
  resolved_.clear();
}

ItemStore::~ItemStore() { destroy_all(); }

ItemStore::ItemStore(const ItemStore& other) {
  reserve(other.size());
  for (const Row& r : other.order_) {
    TranscriptItem copy = r.entry->second;
    // The rows are copied in ascending id order into reserved room, so a plain push keeps `order_`
    // sorted. Revisions are copied unchanged, as `replace` is not involved.
    order_.push_back({r.id, take_slot(std::move(copy))});
  }
  // The indexes store item addresses, so they are built from the new slots and not copied from
  // `other`.
  for (const Row& r : order_) index_add(r.entry->second);
}

// The recent-index entries are not taken over (they start empty here) but
// cleared there.
void ItemStore::take_from(ItemStore& other) noexcept {
  // Moving these containers hands over their buffers and map nodes without relocating an item, so
  // the pointers inside the indexes stay valid. This store must be empty beforehand, or its items
  // would never be destroyed.
  order_ = std::move(other.order_);
  blocks_ = std::move(other.blocks_);
  free_ = std::move(other.free_);
  spare_ = std::exchange(other.spare_, 0);
  fill_ = std::exchange(other.fill_, 0);
  by_conversation_ = std::move(other.by_conversation_);
  resolved_ = std::move(other.resolved_);
  // These entries point at conversation indexes that this store now owns. If they stayed, a later
  // insertion into `other` could write into them.
  other.recent_.clear();
  // The standard leaves a moved-from container in an unspecified state. Clearing makes `other`
  // certainly empty and ready for use.
  other.order_.clear();
  other.blocks_.clear();
  other.free_.clear();
  other.by_conversation_.clear();
  other.resolved_.clear();
}

ItemStore::ItemStore(ItemStore&& other) noexcept { take_from(other); }

ItemStore& ItemStore::operator=(ItemStore&& other) noexcept {
  if (this != &other) {
    destroy_all();
    take_from(other);
  }
  return *this;
}

ItemStore& ItemStore::operator=(const ItemStore& other) {
  if (this != &other) {
    // The copy is completed aside, so a failed allocation leaves this store as it was.
    ItemStore copy(other);
    *this = std::move(copy);
  }
  return *this;
}

std::vector<ItemStore::Row>::iterator ItemStore::lower_row(std::uint64_t id) {
  return std::lower_bound(order_.begin(), order_.end(), id, [](const Row& r, std::uint64_t v) { return r.id < v; });
}

std::vector<ItemStore::Row>::const_iterator ItemStore::lower_row(std::uint64_t id) const {
  return std::lower_bound(order_.begin(), order_.end(), id, [](const Row& r, std::uint64_t v) { return r.id < v; });
}

ItemStore::const_iterator ItemStore::find(std::uint64_t id) const {
  auto r = lower_row(id);
  if (r == order_.end() || r->id != id) return end();
  // The iterator points at a row, not at the item's slot. A later insertion or removal can shift
  // or reallocate the rows and invalidate it, while the item's address would still hold.
  return const_iterator(order_.data() + (r - order_.begin()));
}

const TranscriptItem* ItemStore::get(std::uint64_t id) const {
  auto r = lower_row(id);
  return r == order_.end() || r->id != id ? nullptr : &r->entry->second;
}

// Ids are unique within the store, so no two rows tie and a search by (time, id) can find one
// exact row.
bool ItemStore::time_order(const TimeRow& a, const TimeRow& b) {
  if (a.time_ms != b.time_ms) return a.time_ms < b.time_ms;
  return a.id < b.id;
}

const std::vector<ItemStore::TimeRow>& ItemStore::conversation_timeline(std::uint64_t conversation) const {
  static const std::vector<TimeRow> kNone;
  auto it = by_conversation_.find(conversation);
  // An unknown conversation gets a shared empty list, and reading creates no index. The reference
  // is good only while the index exists: removing the conversation's last item ends it, and so
  // does replacing its only item, which erases the index and builds it anew.
  return it == by_conversation_.end() ? kNone : it->second.timeline;
}

namespace {

// Asks for the line the vector's next element goes to, when it has room.
template <class T>
void warm_tail(const std::vector<T>& v) {
  // A full vector is skipped, since its next push moves to a new buffer.
  if (v.size() < v.capacity()) __builtin_prefetch(v.data() + v.size() + 1, 1, 3);
}

}  // namespace

ItemStore::ConversationIndex& ItemStore::index_of(std::uint64_t conversation) {
  // Conversations 3 and 67 both use entry 3 and displace each other; the map remains the full
  // record.
  RecentIndex& recent = recent_.entries[conversation % kRecent];
  // The null test is needed because an unused entry carries conversation 0 and would otherwise
  // match a real conversation 0.
  if (recent.index != nullptr && recent.conversation == conversation) return *recent.index;
  ConversationIndex& index = by_conversation_[conversation];
  recent = {conversation, &index};
  return index;
}

void ItemStore::forget_index(std::uint64_t conversation) {
  RecentIndex& recent = recent_.entries[conversation % kRecent];
  // The cached pointer must go before the map entry it names. An entry that by now belongs to
  // another conversation of the same remainder is left alone.
  if (recent.conversation == conversation) recent = {};
  by_conversation_.erase(conversation);
}

// Items usually come in id and time order (a transcript grows at its end):
// each index takes such an item with a push at its end, and searches only
// otherwise. The searches run over the rows, which hold the ids, so they
// never read the items themselves.
void ItemStore::index_add(const TranscriptItem& item) {
  ConversationIndex& index = index_of(item.conversation);
  // The row copies time, kind and the "@" finding and keeps the item's address. The item must
  // therefore already be in its final slot, and later edits must go through the store to keep the
  // row true.
  const IndexRow entry{item.time_ms, item.id, item.kind, item.body.find('@') != std::string::npos, &item};
  if (index.rows.empty() || index.rows.back().id < item.id) {
    index.items.push_back(&item);
    index.rows.push_back(entry);
  } else {
    auto at = std::upper_bound(index.rows.begin(), index.rows.end(), item.id,
                               [](std::uint64_t id, const IndexRow& r) { return id < r.id; });
    // The offset is taken before the insert, which invalidates `at`, and it places the item at the
    // same position in the parallel `items`.
    const auto offset = at - index.rows.begin();
    index.rows.insert(at, entry);
    index.items.insert(index.items.begin() + offset, &item);
  }
  const TimeRow row{item.time_ms, item.id, item.kind, &item};
  // Id order and time order are judged separately. With ids 1, 2, 3 at times 10, 30, 20, item 3 is
  // pushed at the end of the rows but inserted between the other two in the timeline.
  if (index.timeline.empty() || !time_order(row, index.timeline.back())) {
    index.timeline.push_back(row);
  } else {
    index.timeline.insert(std::upper_bound(index.timeline.begin(), index.timeline.end(), row, time_order), row);
  }
  // A count and not a flag, because several items may name the same id.
  if (item.resolves) ++resolved_[*item.resolves];
  // A fill moves between conversations, so the tails of their indexes are
  // seldom in cache when the next item comes: the lines the next row of each
  // will be written to are asked for now.
  warm_tail(index.items);
  warm_tail(index.rows);
  warm_tail(index.timeline);
}

// Finds the rows by the item's present conversation, id and time, so it must run before the item
// is changed or destroyed.
void ItemStore::index_remove(const TranscriptItem& item) {
  if (auto c = by_conversation_.find(item.conversation); c != by_conversation_.end()) {
    ConversationIndex& index = c->second;
    auto at = std::lower_bound(index.rows.begin(), index.rows.end(), item.id,
                               [](const IndexRow& r, std::uint64_t id) { return r.id < id; });
    if (at != index.rows.end() && at->item == &item) {
      const auto offset = at - index.rows.begin();
      index.rows.erase(at);
      index.items.erase(index.items.begin() + offset);
      // The probe carries only time and id, as `time_order` reads nothing else.
      auto row = std::lower_bound(index.timeline.begin(), index.timeline.end(),
                                  TimeRow{item.time_ms, item.id, {}, nullptr}, time_order);
      if (row != index.timeline.end() && row->item == &item) index.timeline.erase(row);
    }
    // A conversation without items keeps no index, and `index` must not be used after this line.
    if (index.items.empty()) forget_index(item.conversation);
  }
  if (item.resolves) {
    // With two items naming the same id, removing one lowers the count to 1 and the id stays
    // resolved; removing the other reaches 0 and erases it.
    if (auto r = resolved_.find(*item.resolves); r != resolved_.end() && --r->second == 0) resolved_.erase(r);
  }
}

// Inline in both upserts: they run once per new item of a fill.
[[gnu::always_inline]] inline std::vector<ItemStore::Row>::iterator ItemStore::row_for(std::uint64_t id) {
  // An id past every stored one (a growing transcript's, a first fill's)
  // appends a row without a search.
  auto row = order_.empty() || order_.back().id < id ? order_.end() : lower_row(id);
  if (row != order_.end() && row->id == id) return row;
  // The row's room first, so that a failed allocation leaves no slot taken
  // that no row names.
  if (order_.size() == order_.capacity()) {
    // Reserving invalidates `row`, so it is kept as an offset and rebuilt. Doubling from at least
    // 16 keeps the cost per new row small over a long fill.
    const auto at = row - order_.begin();
    order_.reserve(std::max<std::size_t>(kMinBlock, 2 * order_.capacity()));
    row = order_.begin() + at;
  }
  // The result may be the end or the row of a greater id, so callers must compare ids to tell a
  // found row from a place to insert.
  return row;
}

[[gnu::always_inline]] inline void ItemStore::add_row(std::vector<Row>::iterator row, value_type* entry) {
  // `row_for` has made room already, so this insertion does not reallocate. Nothing may alter
  // `order_` between the two calls.
  order_.insert(row, Row{entry->first, entry});
  index_add(entry->second);
}

void ItemStore::upsert(TranscriptItem&& item) {
  const auto row = row_for(item.id);
  if (row != order_.end() && row->id == item.id) return replace(row->entry->second, std::move(item));
  add_row(row, take_slot(std::move(item)));
}

void ItemStore::replace(TranscriptItem& stored, TranscriptItem&& item) {
  // `extra` is not compared: an upsert that differs only there keeps the revision, whereas
  // `replace_extra` raises it.
  const bool same = stored.kind == item.kind && stored.body == item.body && stored.time_ms == item.time_ms &&
                    stored.resolves == item.resolves;
  // The revision carried by the incoming item is overwritten: a stored 4 stays 4 for equal content
  // and becomes 5 otherwise. It must be read before `stored` is assigned.
  item.revision = same ? stored.revision : stored.revision + 1;
  // The old rows can be found only by the old values, so removal comes before the assignment and
  // indexing after it. This also carries an item over to another conversation, while its address
  // stays the same.
  index_remove(stored);
  stored = std::move(item);
  index_add(stored);
}

void ItemStore::upsert_filled_with(std::uint64_t id, void (*fill)(TranscriptItem&, void*), void* context) {
  const auto row = row_for(id);
  if (row != order_.end() && row->id == id) {
    // An existing item is not filled in place: a fill that throws halfway would leave it damaged
    // and its index rows out of step.
    TranscriptItem item;
    fill(item, context);
    item.id = id;
    replace(row->entry->second, std::move(item));
    return;
  }
  // `row` is held across the call to `fill`, so the fill must not add items to this store or
  // remove any.
  const Taken taken = next_slot();
  value_type* entry = ::new (static_cast<void*>(taken.slot->bytes))
      value_type(std::piecewise_construct, std::forward_as_tuple(id), std::forward_as_tuple());
  try {
    fill(entry->second, context);
  } catch (...) {
    // No row or index names the entry yet, so destroying it and returning its slot undoes
    // everything. The destructor comes first, as the slot may be handed out again once returned.
    entry->~value_type();
    give_back(taken);
    throw;
  }
  // Set after the fill, which may have written another id; the item's id must match the key in its
  // row.
  entry->second.id = id;
  add_row(row, entry);
}

bool ItemStore::replace_extra(std::uint64_t id, ItemExtra extra) {
  auto row = lower_row(id);
  if (row == order_.end() || row->id != id) return false;
  TranscriptItem& stored = row->entry->second;
  stored.extra = std::move(extra);
  ++stored.revision;
  return true;
}

bool ItemStore::remove(std::uint64_t id) {
  auto row = lower_row(id);
  if (row == order_.end() || row->id != id) return false;
  value_type* entry = row->entry;
  // The indexes read the item's fields, so they are cleaned while it still exists.
  index_remove(entry->second);
  order_.erase(row);
  entry->~value_type();
  // The entry begins at the slot's first byte, so its address is the slot's. The next new item
  // reuses the slot, and a pointer kept to the removed item would then show a different one.
  free_.push_back(reinterpret_cast<Slot*>(entry));
  return true;
}

bool ItemStore::append_body(std::uint64_t id, std::string_view text) {
  auto found = lower_row(id);
  if (found == order_.end() || found->id != id) return false;
  TranscriptItem& item = found->entry->second;
  item.body.append(text);
  // Only the new text is searched. A body that grows cannot lose an "@", so the flag only ever
  // turns true, and neither order changes because id and time stay the same.
  if (text.find('@') != std::string_view::npos) {
    ConversationIndex& index = index_of(item.conversation);
    auto row = std::lower_bound(index.rows.begin(), index.rows.end(), item.id,
                                [](const IndexRow& r, std::uint64_t id) { return r.id < id; });
    if (row != index.rows.end() && row->item == &item) row->has_at_sign = true;
  }
  return true;
}

const std::vector<const TranscriptItem*>& ItemStore::conversation_items(std::uint64_t conversation) const {
  static const std::vector<const TranscriptItem*> kNone;
  auto it = by_conversation_.find(conversation);
  return it == by_conversation_.end() ? kNone : it->second.items;
}

const std::vector<ItemStore::IndexRow>& ItemStore::conversation_rows(std::uint64_t conversation) const {
  static const std::vector<IndexRow> kNone;
  auto it = by_conversation_.find(conversation);
  return it == by_conversation_.end() ? kNone : it->second.rows;
}

std::optional<std::uint64_t> ItemStore::max_id() const {
  if (order_.empty()) return std::nullopt;
  // The rows ascend by id, so the last holds the greatest.
  return order_.back().id;
}

// ---------------------------------------------------------------------------
// 5. Debug text

namespace state_detail {

std::string entries_text(const std::vector<OrderEntry>& entries) {
  std::vector<std::string> parts;
  parts.reserve(entries.size());
  for (const OrderEntry& e : entries) {
    parts.push_back(e.is_folder() ? base::debug_tuple("Folder", {base::debug_quote(e.path)})
                                  : base::debug_tuple("Conversation", {std::to_string(e.id)}));
  }
  return base::debug_list(parts);
}

// The counterpart of `Applier` for text. Changes with one field print as a tuple and the others as
// a record, with fields in the order their struct declares them. `std::visit` needs an overload
// for each alternative, so a new change does not compile until both visitors handle it.
struct DebugText {
  std::string operator()(const change::MarkRead& c) const {
    return base::debug_record("MarkRead", {{"conversation", std::to_string(c.conversation)},
                                           {"time_ms", std::to_string(c.time_ms)},
                                           {"item_id", std::to_string(c.item_id)}});
  }
  std::string operator()(const change::SetRailFilter& c) const {
    return base::debug_tuple("SetRailFilter", {base::debug_bool(c.on)});
  }
  std::string operator()(const change::AddFolder& c) const {
    return base::debug_tuple("AddFolder", {base::debug_quote(c.path)});
  }
  std::string operator()(const change::RemoveFolder& c) const {
    return base::debug_tuple("RemoveFolder", {base::debug_quote(c.path)});
  }
  std::string operator()(const change::SetPath& c) const {
    return base::debug_record("SetPath", {{"path", base::debug_quote(c.path)},
                                          {"conversation", std::to_string(c.conversation)}});
  }
  std::string operator()(const change::SetOrder& c) const {
    return base::debug_record("SetOrder", {{"folder", base::debug_quote(c.folder)}, {"entries", entries_text(c.entries)}});
  }
  std::string operator()(const change::SetCollapsed& c) const {
    return base::debug_record("SetCollapsed", {{"path", base::debug_quote(c.path)},
                                               {"collapsed", base::debug_bool(c.collapsed)}});
  }
  std::string operator()(const change::SetDisclosed& c) const {
    return base::debug_record("SetDisclosed", {{"item_id", std::to_string(c.item_id)},
                                               {"open", base::debug_bool(c.open)}});
  }
  std::string operator()(const change::SetDraft& c) const {
    return base::debug_record("SetDraft", {{"text", base::debug_quote(c.text)},
                                           {"conversation", std::to_string(c.conversation)}});
  }
};

}  // namespace state_detail

// Reads the change without moving from it, so the same change can still be applied afterwards.
std::string debug_text(const HubChange& change) { return std::visit(state_detail::DebugText{}, change); }

}  // namespace hub
