#pragma once
// The hub state and its changes, the transcript items and their store.
//
// `HubState` is what the user arranges or marks about the conversations:
// folder paths and orders, explicit and collapsed folders, read markers,
// disclosed items, drafts, muted conversations and the rail filter. After
// its initial filling it changes only through `HubState::apply`, one
// `HubChange` at a time, and every application answers whether anything
// changed, so that hosts rebuild the view only then. Every path that enters
// through a change is normalised first (`state::normalize_path`).
//
// `ItemStore` holds the transcript items of every conversation in id order,
// with an index by conversation (in id order and in time order) and the set
// of resolved ids kept beside it so that the scans need not walk the whole
// store per conversation, nor a view sort it.
//
// Both are owned by one hub hosting on the frame thread; no locking.
#include <any>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace hub {

// The (time, item id) of the last item the user has seen in a conversation.
// Pairs compare by the signed time first, then by the unsigned id.
struct ReadMarker {
  std::int64_t time_ms = 0;
  std::uint64_t item_id = 0;
  friend constexpr auto operator<=>(const ReadMarker&, const ReadMarker&) = default;
};

// One entry of a folder's order list: a sub-folder by its whole path, or a
// conversation by id. Equal when the variant and its payload are equal.
struct OrderEntry {
  enum class Kind : std::uint8_t { Folder = 0, Conversation = 1 };
  Kind kind = Kind::Conversation;
  std::string path;     // Folder
  std::uint64_t id = 0;  // Conversation

  static OrderEntry folder(std::string path) { return {Kind::Folder, std::move(path), 0}; }
  static OrderEntry conversation(std::uint64_t id) { return {Kind::Conversation, {}, id}; }
  bool is_folder() const { return kind == Kind::Folder; }
  friend bool operator==(const OrderEntry& a, const OrderEntry& b) {
    return a.kind == b.kind && (a.kind == Kind::Folder ? a.path == b.path : a.id == b.id);
  }
};

// Ordered by bytes: the order in which the rail lists explicit folders.
using FolderSet = std::set<std::string, std::less<>>;

// Hash of texts that also takes views, for lookups without a copy.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using OrderMap = std::unordered_map<std::string, std::vector<OrderEntry>, TextHash, std::equal_to<>>;

// The change records, in kind order: the variant index of `HubChange` is
// the kind number that the pane, the rail and the hosts share.
namespace change {
struct MarkRead {  // 0
  std::uint64_t conversation = 0;
  std::int64_t time_ms = 0;
  std::uint64_t item_id = 0;
  friend bool operator==(const MarkRead&, const MarkRead&) = default;
};
struct SetRailFilter {  // 1
  bool on = false;
  friend bool operator==(const SetRailFilter&, const SetRailFilter&) = default;
};
struct AddFolder {  // 2
  std::string path;
  friend bool operator==(const AddFolder&, const AddFolder&) = default;
};
struct RemoveFolder {  // 3
  std::string path;
  friend bool operator==(const RemoveFolder&, const RemoveFolder&) = default;
};
struct SetPath {  // 4
  std::string path;
  std::uint64_t conversation = 0;
  friend bool operator==(const SetPath&, const SetPath&) = default;
};
struct SetOrder {  // 5
  std::string folder;
  std::vector<OrderEntry> entries;
  friend bool operator==(const SetOrder&, const SetOrder&) = default;
};
struct SetCollapsed {  // 6
  std::string path;
  bool collapsed = false;
  friend bool operator==(const SetCollapsed&, const SetCollapsed&) = default;
};
struct SetDisclosed {  // 7
  std::uint64_t item_id = 0;
  bool open = false;
  friend bool operator==(const SetDisclosed&, const SetDisclosed&) = default;
};
struct SetDraft {  // 8
  std::string text;
  std::uint64_t conversation = 0;
  friend bool operator==(const SetDraft&, const SetDraft&) = default;
};
}  // namespace change

using HubChange = std::variant<change::MarkRead, change::SetRailFilter, change::AddFolder, change::RemoveFolder,
                               change::SetPath, change::SetOrder, change::SetCollapsed, change::SetDisclosed,
                               change::SetDraft>;

// "MarkRead { conversation: 4, ... }": the change with texts escaped, for
// log lines and test failures.
std::string debug_text(const HubChange& change);

struct HubState {
  std::unordered_map<std::uint64_t, ReadMarker> read_markers;
  std::unordered_set<std::uint64_t> disclosed;
  std::unordered_map<std::uint64_t, std::string> drafts;
  std::unordered_map<std::uint64_t, std::string> paths;
  OrderMap orders;  // the empty key is the top level
  std::unordered_set<std::uint64_t> muted;  // only the initial state fills it
  FolderSet folders;
  FolderSet collapsed;
  bool rail_filter = false;

  // Applies one change; true when the state changed. Never fails: texts that
  // normalise to nothing mean removal or nothing.
  bool apply(HubChange change);
  // The `MarkRead` rule: stores (time, item) when there is no marker or the
  // pair is greater than the stored one.
  bool mark_read(std::uint64_t conversation, std::int64_t time_ms, std::uint64_t item_id);
  // Dissolves a folder, moving everything in it up one level.
  bool remove_folder(std::string_view path);
};

namespace state {

// Splits at "/", trims Unicode white space from each piece, then removes
// control characters (U+0000..U+001F, U+007F..U+009F), drops empty pieces
// and joins with "/". " a // b\t/" gives "a/b".
std::string normalize_path(std::string_view text);
// True when `normalize_path` would return the text unchanged.
bool is_normalized(std::string_view text);

// The re-homing of one path when `removed` is dissolved into `parent`:
// `removed` itself gives `parent`, a path under it moves up one level, any
// other path gives none.
std::optional<std::string> reparent_path(std::string_view path, std::string_view removed, std::string_view parent);
// `reparent_path` applied in place to every `Folder` entry; true when any
// moved.
bool reparent_entries(std::vector<OrderEntry>& entries, std::string_view removed, std::string_view parent);

// "HH:MM" of a time in ms (the UTC time of day of an epoch time): Euclidean
// remainders, so -1 gives "23:59".
std::string time_of_day(std::int64_t time_ms);

}  // namespace state

// One transcript item. `kind` must name text that outlives the store (a
// literal, or an interned name of the live client's kind table).
struct TranscriptItem {
  std::optional<std::uint64_t> resolves;
  std::string body;
  std::string_view kind;
  std::uint64_t id = 0;
  std::uint64_t conversation = 0;
  std::int64_t time_ms = 0;
  // Kind-specific details (a message's author `Person`, a run's
  // `RunDetails`); readers test the type with `extra_as`.
  std::any extra;
  std::uint32_t revision = 0;

  static TranscriptItem make(std::uint64_t id, std::uint64_t conversation, std::int64_t time_ms,
                             std::string_view kind, std::string_view body);
  template <class T>
  const T* extra_as() const {
    return std::any_cast<T>(&extra);
  }
};

class ItemStore {
 public:
  using Map = std::map<std::uint64_t, TranscriptItem>;

  ItemStore() = default;
  // The index points into the map's nodes: a copy builds its own, a move
  // keeps the nodes and with them the index.
  ItemStore(const ItemStore& other);
  ItemStore& operator=(const ItemStore& other);
  ItemStore(ItemStore&&) noexcept = default;
  ItemStore& operator=(ItemStore&&) noexcept = default;

  const TranscriptItem* get(std::uint64_t id) const;
  // Inserts or replaces the item under its id. A replaced item keeps its
  // revision when kind, body, time and `resolves` are all equal, else takes
  // the stored revision plus one; a new id keeps the revision it carries.
  void upsert(TranscriptItem item);
  // Removes the item; true when there was one.
  bool remove(std::uint64_t id);
  // Appends to the item's body in place, keeping its id and revision (the
  // transcript appends the tail); false when there is no such item.
  bool append_body(std::uint64_t id, std::string_view text);

  // Every item in ascending id order.
  const Map& items() const { return items_; }
  Map::const_iterator begin() const { return items_.begin(); }
  Map::const_iterator end() const { return items_.end(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }

  // The items of one conversation in ascending id order (empty when none).
  const std::vector<const TranscriptItem*>& conversation_items(std::uint64_t conversation) const;
  // The same items as compact rows, what the scans read on every rebuild
  // without touching the items themselves.
  struct IndexRow {
    std::int64_t time_ms = 0;
    std::uint64_t id = 0;
    std::string_view kind;
    bool has_at_sign = false;  // the body holds an '@' (a mention can only start there)
    const TranscriptItem* item = nullptr;
  };
  const std::vector<IndexRow>& conversation_rows(std::uint64_t conversation) const;
  // The same items in (time signed, id unsigned) order, the order a
  // transcript shows, kept as items come and go so that nothing sorts the
  // conversation again per view.
  struct TimeRow {
    std::int64_t time_ms = 0;
    std::uint64_t id = 0;
    std::string_view kind;
    const TranscriptItem* item = nullptr;
  };
  const std::vector<TimeRow>& conversation_timeline(std::uint64_t conversation) const;
  // Whether a stored item names this id in `resolves`.
  bool is_resolved(std::uint64_t id) const { return resolved_.contains(id); }
  // The greatest item id, or none in an empty store.
  std::optional<std::uint64_t> max_id() const;

 private:
  void index_add(const TranscriptItem& item);
  void index_remove(const TranscriptItem& item);
  static bool time_order(const TimeRow& a, const TimeRow& b);

  struct ConversationIndex {
    std::vector<const TranscriptItem*> items;
    std::vector<IndexRow> rows;  // parallel to `items`
    std::vector<TimeRow> timeline;
  };

  Map items_;
  std::unordered_map<std::uint64_t, ConversationIndex> by_conversation_;
  std::unordered_map<std::uint64_t, std::uint32_t> resolved_;  // id -> how many items name it
};

}  // namespace hub
