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
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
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

// The kind-specific details of an item (a message's author `Person`, a
// run's `RunDetails`, the live hub's attachments): any copyable value, read
// back by its exact type. A value of up to `kInline` bytes whose move cannot
// throw is kept inside the item, so the details a renderer gives every item
// (a handle or two) cost no heap block of their own; a larger one is boxed.
// The type test compares one address per type (`Handler<T>::kOps`), which
// holds while every component is linked statically into one program.
class ItemExtra {
 public:
  static constexpr std::size_t kInline = 40;

  ItemExtra() noexcept = default;
  // A `std::any` is refused: held inside, its value would never be found
  // by its own type.
  template <class T, class V = std::remove_cvref_t<T>>
    requires(!std::is_same_v<V, ItemExtra> && !std::is_same_v<V, std::any> && std::is_copy_constructible_v<V>)
  ItemExtra(T&& value) {  // NOLINT: implicit, as `item.extra = details` reads
    construct<V>(std::forward<T>(value));
  }
  ItemExtra(const ItemExtra& other) {
    if (other.ops_ != nullptr) other.ops_->copy(other, *this);
  }
  ItemExtra(ItemExtra&& other) noexcept {
    if (other.ops_ != nullptr) other.ops_->move(other, *this);
  }
  ItemExtra& operator=(const ItemExtra& other) {
    if (this != &other) *this = ItemExtra(other);
    return *this;
  }
  ItemExtra& operator=(ItemExtra&& other) noexcept {
    if (this != &other) {
      reset();
      if (other.ops_ != nullptr) other.ops_->move(other, *this);
    }
    return *this;
  }
  // Built aside first: the value may be read out of this very extra.
  template <class T, class V = std::remove_cvref_t<T>>
    requires(!std::is_same_v<V, ItemExtra> && !std::is_same_v<V, std::any> && std::is_copy_constructible_v<V>)
  ItemExtra& operator=(T&& value) {
    return *this = ItemExtra(std::forward<T>(value));
  }
  ~ItemExtra() { reset(); }

  // Replaces the value with a `T` made from the arguments (which must not
  // refer into this extra, as with `std::any::emplace`).
  template <class T, class... Args>
  T& emplace(Args&&... args) {
    reset();
    construct<T>(std::forward<Args>(args)...);
    return *get<T>();
  }
  void reset() noexcept {
    if (ops_ != nullptr) ops_->destroy(*this);
  }
  bool has_value() const noexcept { return ops_ != nullptr; }

  // The value when it is exactly a `T`, else null.
  template <class T>
  const T* get() const noexcept {
    using V = std::remove_cv_t<T>;
    return ops_ == &Handler<V>::kOps ? Handler<V>::ptr(*this) : nullptr;
  }
  template <class T>
  T* get() noexcept {
    using V = std::remove_cv_t<T>;
    return ops_ == &Handler<V>::kOps ? const_cast<V*>(Handler<V>::ptr(*this)) : nullptr;
  }

 private:
  struct Ops {
    void (*copy)(const ItemExtra& from, ItemExtra& to);
    void (*move)(ItemExtra& from, ItemExtra& to) noexcept;  // leaves `from` empty
    void (*destroy)(ItemExtra& self) noexcept;
  };
  template <class T>
  static constexpr bool kFits =
      sizeof(T) <= kInline && alignof(T) <= alignof(void*) && std::is_nothrow_move_constructible_v<T>;

  template <class T>
  struct Handler {
    static const T* ptr(const ItemExtra& e) noexcept {
      if constexpr (kFits<T>) return std::launder(reinterpret_cast<const T*>(e.buf_));
      else return *std::launder(reinterpret_cast<T* const*>(e.buf_));
    }
    static void copy(const ItemExtra& from, ItemExtra& to) { to.construct<T>(*ptr(from)); }
    static void move(ItemExtra& from, ItemExtra& to) noexcept {
      if constexpr (kFits<T>) {
        T* value = const_cast<T*>(ptr(from));
        ::new (static_cast<void*>(to.buf_)) T(std::move(*value));
        value->~T();
      } else {
        ::new (static_cast<void*>(to.buf_)) T*(const_cast<T*>(ptr(from)));
      }
      to.ops_ = from.ops_;
      from.ops_ = nullptr;
    }
    static void destroy(ItemExtra& self) noexcept {
      if constexpr (kFits<T>) ptr(self)->~T();
      else delete ptr(self);
      self.ops_ = nullptr;
    }
    static constexpr Ops kOps{&copy, &move, &destroy};
  };

  // Leaves the extra empty when the value's construction throws.
  template <class T, class... Args>
  void construct(Args&&... args) {
    if constexpr (kFits<T>) {
      ::new (static_cast<void*>(buf_)) T(std::forward<Args>(args)...);
    } else {
      T* boxed = new T(std::forward<Args>(args)...);
      ::new (static_cast<void*>(buf_)) T*(boxed);
    }
    ops_ = &Handler<T>::kOps;
  }

  alignas(void*) unsigned char buf_[kInline];
  const Ops* ops_ = nullptr;
};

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
  ItemExtra extra;
  std::uint32_t revision = 0;

  static TranscriptItem make(std::uint64_t id, std::uint64_t conversation, std::int64_t time_ms,
                             std::string_view kind, std::string_view body);
  template <class T>
  const T* extra_as() const {
    return extra.get<T>();
  }
};

// The items are kept in blocks of slots that never move (a stored item's
// address holds until it is removed, as the indexes and the views' item
// lists need), with one vector of (id, item) rows in ascending id order
// beside them for lookups and the walk in id order: an item costs no node
// of its own, and a transcript that grows at its end appends a row.
class ItemStore {
 public:
  using value_type = std::pair<const std::uint64_t, TranscriptItem>;

  // The items in ascending id order, as (id, item) pairs.
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = ItemStore::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    const_iterator() = default;
    reference operator*() const { return *at_->entry; }
    pointer operator->() const { return at_->entry; }
    reference operator[](difference_type n) const { return *at_[n].entry; }
    const_iterator& operator++() { ++at_; return *this; }
    const_iterator operator++(int) { const_iterator old = *this; ++at_; return old; }
    const_iterator& operator--() { --at_; return *this; }
    const_iterator operator--(int) { const_iterator old = *this; --at_; return old; }
    const_iterator& operator+=(difference_type n) { at_ += n; return *this; }
    const_iterator& operator-=(difference_type n) { at_ -= n; return *this; }
    friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
    friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
    friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at_ - b.at_; }
    friend bool operator==(const const_iterator&, const const_iterator&) = default;
    friend auto operator<=>(const const_iterator&, const const_iterator&) = default;

   private:
    friend class ItemStore;
    struct RowView {
      std::uint64_t id;
      value_type* entry;
    };
    explicit const_iterator(const RowView* at) : at_(at) {}
    const RowView* at_ = nullptr;
  };

  ItemStore() = default;
  // The index points into the slots: a copy builds its own, a move keeps
  // the slots and with them the index.
  ItemStore(const ItemStore& other);
  ItemStore& operator=(const ItemStore& other);
  ItemStore(ItemStore&& other) noexcept;
  ItemStore& operator=(ItemStore&& other) noexcept;
  ~ItemStore();

  const TranscriptItem* get(std::uint64_t id) const;
  // Inserts or replaces the item under its id. A replaced item keeps its
  // revision when kind, body, time and `resolves` are all equal, else takes
  // the stored revision plus one; a new id keeps the revision it carries.
  // Taken by reference: the item is moved once, into its slot.
  void upsert(TranscriptItem&& item);
  void upsert(const TranscriptItem& item) { upsert(TranscriptItem(item)); }
  // `upsert` of the item that `fill(TranscriptItem&)` writes into a default
  // one, stored under `id` (whatever id the fill gives it). A new id's item
  // is written straight into its slot, so a fill of new items moves none.
  // When `fill` throws, the store is left as it was.
  template <class Fill>
  void upsert_filled(std::uint64_t id, Fill&& fill) {
    using F = std::remove_reference_t<Fill>;
    upsert_filled_with(
        id, [](TranscriptItem& item, void* f) { (*static_cast<F*>(f))(item); },
        const_cast<void*>(static_cast<const void*>(std::addressof(fill))));
  }
  // Replaces the item's extra and raises its revision by one; false when
  // there is no such item. Nothing the indexes hold changes.
  bool replace_extra(std::uint64_t id, ItemExtra extra);
  // Removes the item; true when there was one.
  bool remove(std::uint64_t id);
  // Appends to the item's body in place, keeping its id and revision (the
  // transcript appends the tail); false when there is no such item.
  bool append_body(std::uint64_t id, std::string_view text);
  // Room for `count` more items without allocating per item.
  void reserve(std::size_t count);

  // Every item in ascending id order.
  const_iterator begin() const { return const_iterator(order_.data()); }
  const_iterator end() const { return const_iterator(order_.data() + order_.size()); }
  // The item under the id, or `end()`.
  const_iterator find(std::uint64_t id) const;
  std::size_t size() const { return order_.size(); }
  bool empty() const { return order_.empty(); }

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
  using Row = const_iterator::RowView;
  // Slots of one block: raw storage, an entry lives in a slot from its
  // insertion to its removal.
  struct Slot {
    alignas(value_type) unsigned char bytes[sizeof(value_type)];
  };
  struct Block {
    std::unique_ptr<Slot[]> slots;
    std::size_t capacity = 0;
    std::size_t used = 0;
  };

  void index_add(const TranscriptItem& item);
  void index_remove(const TranscriptItem& item);
  static bool time_order(const TimeRow& a, const TimeRow& b);
  // The first row whose id is not below `id`.
  std::vector<Row>::iterator lower_row(std::uint64_t id);
  std::vector<Row>::const_iterator lower_row(std::uint64_t id) const;
  value_type* take_slot(TranscriptItem&& item);
  // The row of `id`, or where a new one goes, with room made for it
  // (defined inline where the upserts are).
  inline std::vector<Row>::iterator row_for(std::uint64_t id);
  // Names a new item's slot in the rows at `row` and indexes the item.
  inline void add_row(std::vector<Row>::iterator row, value_type* entry);
  // A slot for a new item; `recycled` when it came from `free_`.
  struct Taken {
    Slot* slot;
    bool recycled;
  };
  Taken next_slot();
  // Returns a slot `next_slot` just gave, unused.
  void give_back(Taken taken) noexcept;
  void upsert_filled_with(std::uint64_t id, void (*fill)(TranscriptItem&, void*), void* context);
  // Replaces a stored item by `item`, with the revision rule of `upsert`.
  void replace(TranscriptItem& stored, TranscriptItem&& item);
  void add_block(std::size_t capacity);
  void destroy_all() noexcept;
  // Takes every item and index of `other` into this empty store; `other` is
  // left empty and usable.
  void take_from(ItemStore& other) noexcept;

  struct ConversationIndex {
    std::vector<const TranscriptItem*> items;
    std::vector<IndexRow> rows;  // parallel to `items`
    std::vector<TimeRow> timeline;
  };
  // The conversation's index, made when missing.
  ConversationIndex& index_of(std::uint64_t conversation);
  void forget_index(std::uint64_t conversation);

  // The indexes last used, by conversation modulo the length: a fill that
  // moves between a few dozen conversations finds each without a search of
  // the map (whose nodes never move, so the pointers hold until the entry
  // is erased, which clears it here). Never copied: a copy starts empty.
  struct RecentIndex {
    std::uint64_t conversation = 0;
    ConversationIndex* index = nullptr;
  };
  static constexpr std::size_t kRecent = 64;
  struct RecentIndexes {
    RecentIndexes() = default;
    RecentIndexes(const RecentIndexes&) {}
    RecentIndexes& operator=(const RecentIndexes&) {
      clear();
      return *this;
    }
    void clear() {
      for (RecentIndex& r : entries) r = {};
    }
    RecentIndex entries[kRecent];
  };

  std::vector<Row> order_;         // ascending id
  std::vector<Block> blocks_;      // slots are handed out in block order
  std::vector<Slot*> free_;        // slots of removed items
  std::size_t spare_ = 0;          // slots never used, in the blocks from `fill_` on
  std::size_t fill_ = 0;           // the first block with a never-used slot
  std::unordered_map<std::uint64_t, ConversationIndex> by_conversation_;
  RecentIndexes recent_;
  std::unordered_map<std::uint64_t, std::uint32_t> resolved_;  // id -> how many items name it
};

}  // namespace hub
