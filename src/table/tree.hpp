#pragma once
// The row tree: every grid's rows as one arena of group and row nodes.
//
// A pane builds a `Tree<R>` over its own row type (insert_row, or
// group_child/push_row by hand), then calls `refresh_aggregates`. The grid
// reads it on its UI thread; a build may run on a worker and hand the finished
// tree over. Mutations need exclusive access; the two lazily built members
// (path index, sibling cache) are once-cells that concurrent readers may ask
// for together. Walks never recurse: depth can reach 65,535.
//
// Nodes are named outside the tree by path keys (labels joined with the byte
// 0x1F), never by index. Within a parent all group children precede all row
// children, and every operation here keeps that order.
//
// The older names of these types and operations are mapped in table.hpp.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/hash.hpp"
#include "table/cell_value.hpp"

namespace table {

using NodeId = std::uint64_t;
inline constexpr char kKeySeparator = '\x1f';

// Stops the program on a broken precondition (an id outside the arena, a
// position outside a child list): carrying on would corrupt the tree.
[[noreturn]] void index_error(const char* what, std::uint64_t index, std::uint64_t size);

namespace tree {
// parent + 0x1F + child; the child alone when the parent key is empty.
std::string join_key(std::string_view parent, std::string_view child);
}  // namespace tree

enum class Aggregate : std::uint8_t { None = 0, Sum = 1, Count = 2, Mean = 3, Min = 4, Max = 5, Same = 6 };

// The painter code of a change column (the difference to the previous build).
// Such a column is `derived` too, so re-aggregation leaves its cells to the
// change tracker, but it is no extreme of any column.
inline constexpr std::uint16_t kChangePainter = 4;

// What the grid reads of a column whatever the row type.
struct ColumnDef {
  std::string title;
  std::optional<std::string> bar_colour;  // "Red", "Amber", else default bars
  bool hidden = false;
  bool derived = false;      // a derived extreme of `derived_base`
  bool derived_min = false;  // minimum (true) or maximum (false)
  std::size_t derived_base = 0;
  float width = 110.0f;
  NumberFormat number_format;
  std::uint16_t painter = 0;
  std::uint8_t cell_align = 0;    // 0 auto, 1 left, 2 right, 3 centre
  std::uint8_t header_align = 1;
  std::uint8_t aggregate = 0;     // an `Aggregate`
  CellStyle style;                // carried for the painters

  // A hidden maximum or minimum column that a bar painter scales by.
  bool is_extreme() const { return derived && painter != kChangePainter; }
};

template <class R>
struct TreeColumn : ColumnDef {
  std::function<CellValue(const R&)> value_of;
  // Optional: the grouping key of `value_of`'s value read in place (a text
  // borrowed from the row, see the GroupKey::View::of_ helpers). A batch
  // build looks a level's groups up by it and makes a value only for each
  // new group; the aggregation reads a value column's numbers through it.
  // It must equal GroupKey::View::of(value_of(row)) on every row; without
  // `value_of` it is not used.
  std::function<GroupKey::View(const R&)> key_of;
};

struct DerivedKey {
  std::size_t base = 0;
  std::uint8_t min = 0;  // 0 maximum, 1 minimum
  friend bool operator==(const DerivedKey&, const DerivedKey&) = default;
};

struct DerivedKeyHash {
  std::size_t operator()(const DerivedKey& k) const;
};

using DerivedExtremes = std::unordered_map<DerivedKey, std::size_t, DerivedKeyHash>;

// A node as the arena stores it: 16 bytes, so that a million-row tree
// writes and reads a quarter of the memory it would with the child list
// inline (every node of a large build is fresh memory, and its first touch
// costs a page fault). A group's children live in its payload
// (`GroupData`); a row has none. Ids, sizes and slots fit 32 bits: the
// node store refuses to grow past `kMaxItems`, and a tree has no more group
// payloads or rows than nodes.
struct NodeRecord {
  std::uint32_t parent = 0;
  std::uint32_t subtree_size = 1;
  // Index into the tree's group payloads or row values, by `is_group`.
  std::uint32_t slot = 0;
  std::uint16_t depth = 0;
  bool marked = false;
  bool is_group = true;
};
static_assert(sizeof(NodeRecord) == 16);

// One node as `TreeBase::node` reads it: the stored fields and the child
// list (empty for a row), valid while the tree is not edited.
struct TreeNode {
  const std::vector<NodeId>& children;
  NodeId parent;
  std::uint64_t group_count;
  std::uint64_t subtree_size;
  std::uint16_t depth;
  bool marked;
  bool is_group;
  std::uint64_t slot;
};

namespace detail {
// The child list of every row node.
inline const std::vector<NodeId> kNoChildren{};

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Blocks of a huge page or more, mapped straight from the kernel at a
// huge-page boundary and, when `huge`, advised to use huge pages (advice
// only: without them the memory works as before). The build's arrays map
// ordinary pages: a fresh huge page is cleared whole at its first touch,
// and where the host has taken the memory back (a virtual machine that
// returns free memory to its host) that cost several times what the same
// bytes in 4 KiB pages did, and varied threefold from one process to the
// next (a million-row group-by: 100 to 230 ms of its time in the kernel,
// against a steady 40 to 60 in small pages). Freed blocks are kept (up to
// 64 MiB in all) for later blocks of their length or shorter.
void* map_block(std::size_t bytes, bool huge);
void unmap_block(void* p, std::size_t bytes, bool huge) noexcept;

// An allocator that maps blocks of a huge page or more with `map_block` and
// leaves smaller ones to the ordinary heap. Any instance frees what another
// allocated (the block's size says where it came from); `huge` only
// chooses the advice for the blocks it maps.
template <class T>
struct BlockAllocator {
  using value_type = T;
  using is_always_equal = std::true_type;
  bool huge = false;

  BlockAllocator() = default;
  explicit BlockAllocator(bool h) : huge(h) {}
  template <class U>
  BlockAllocator(const BlockAllocator<U>& o) noexcept : huge(o.huge) {}

  T* allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    if (n * sizeof(T) < kHugePage) return std::allocator<T>{}.allocate(n);
    return static_cast<T*>(map_block(n * sizeof(T), huge));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) < kHugePage) return std::allocator<T>{}.deallocate(p, n);
    unmap_block(p, n * sizeof(T), huge);
  }
  template <class U>
  friend bool operator==(const BlockAllocator&, const BlockAllocator<U>&) {
    return true;
  }
};

// The large working arrays of a build.
template <class T>
using BlockVector = std::vector<T, BlockAllocator<T>>;

// Chunk bits for items of `size` bytes: chunks of at least two huge pages
// (4,096 items at least).
constexpr std::size_t chunk_bits_for(std::size_t size) {
  std::size_t bits = 12;
  while ((std::size_t{1} << bits) * size < 2 * kHugePage) ++bits;
  return bits;
}
}  // namespace detail

// Items by index in fixed-size chunks: appending never moves the items
// already stored (a million-row build would otherwise copy every node and
// row again at each doubling and touch twice the memory). Every chunk is
// a mapped block.
template <class T, std::size_t Bits>
class ChunkStore {
 public:
  static constexpr std::size_t kChunkBits = Bits;
  static constexpr std::size_t kChunk = std::size_t{1} << kChunkBits;
  // Items a store holds at most: ids, sizes and slots below it fit 32 bits.
  static constexpr std::size_t kMaxItems = (std::size_t{1} << 32) - kChunk;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return chunks_[i >> kChunkBits][i & (kChunk - 1)]; }
  const T& operator[](std::size_t i) const { return chunks_[i >> kChunkBits][i & (kChunk - 1)]; }
  // The stored item (it stays where it is while the store lives).
  T& push_back(T&& item) {
    T& stored = chunk_for_next().emplace_back(std::move(item));
    ++size_;
    return stored;
  }
  T& push_back(const T& item) {
    T& stored = chunk_for_next().emplace_back(item);
    ++size_;
    return stored;
  }
  // A default item appended, to be filled in place.
  T& emplace_back() {
    T& stored = chunk_for_next().emplace_back();
    ++size_;
    return stored;
  }
  // Drops the items from index `n` on, whole chunks at a time.
  void truncate(std::size_t n) {
    while (size_ > n) {
      const std::size_t base = (chunks_.size() - 1) << kChunkBits;
      if (base >= n) {
        size_ = base;
        chunks_.pop_back();
      } else {
        chunks_.back().erase(chunks_.back().begin() + static_cast<std::ptrdiff_t>(n - base), chunks_.back().end());
        size_ = n;
      }
    }
  }

  template <class Store, class Item>
  class Iter {
   public:
    Iter(Store* s, std::size_t i) : s_(s), i_(i) {}
    Item& operator*() const { return (*s_)[i_]; }
    Item* operator->() const { return &(*s_)[i_]; }
    Iter& operator++() {
      ++i_;
      return *this;
    }
    friend bool operator==(const Iter& a, const Iter& b) { return a.i_ == b.i_; }

   private:
    Store* s_;
    std::size_t i_;
  };
  Iter<ChunkStore, T> begin() { return {this, 0}; }
  Iter<ChunkStore, T> end() { return {this, size_}; }
  Iter<const ChunkStore, const T> begin() const { return {this, 0}; }
  Iter<const ChunkStore, const T> end() const { return {this, size_}; }

 private:
  using Chunk = detail::BlockVector<T>;
  Chunk& chunk_for_next() {
    if ((size_ & (kChunk - 1)) == 0) {
      if (size_ >= kMaxItems) index_error("item past the store's limit", size_, kMaxItems);
      chunks_.emplace_back();
      chunks_.back().reserve(kChunk);
    }
    return chunks_.back();
  }

  std::vector<Chunk> chunks_;
  std::size_t size_ = 0;
};

// The nodes of a tree by id.
using NodeStore = ChunkStore<NodeRecord, detail::chunk_bits_for(sizeof(NodeRecord))>;

// One value column read for every stored row, by row slot or by node id
// (a group's place then holds a gap that nothing reads). Homogeneous
// columns stay as plain numbers (the common case: a column of doubles or of
// integers); anything else keeps the cells.
struct SlotColumn {
  enum class Kind : std::uint8_t { Float, Int, Cells };
  Kind kind = Kind::Float;
  bool valued = false;  // a value (not a gap) has been pushed
  detail::BlockVector<double> floats;
  detail::BlockVector<std::int64_t> ints;
  std::vector<CellValue> cells;

  void reserve(std::size_t n);
  // push(CellValue::floating(f)) and push(CellValue::integer(i)).
  void push_float(double f) {
    if (kind == Kind::Float) {
      valued = true;
      return floats.push_back(f);
    }
    push(CellValue::floating(f));
  }
  void push_int(std::int64_t i) {
    if (kind == Kind::Int) return ints.push_back(i);
    push(CellValue::integer(i));
  }
  // A place nobody reads (a group node's), of whatever kind the column is.
  void push_gap() {
    if (kind == Kind::Float) return floats.push_back(0.0);
    if (kind == Kind::Int) return ints.push_back(0);
    cells.emplace_back();
  }
  // Appends the next value (a mismatched kind turns every earlier number
  // into its cell first).
  void push(CellValue&& v) {
    if (kind == Kind::Float) {
      if (const double* f = v.as_float()) {
        valued = true;
        return floats.push_back(*f);
      }
      if (!valued) {
        if (const std::int64_t* i = v.as_int()) {
          // Only gaps so far: they become integer gaps.
          kind = Kind::Int;
          valued = true;
          ints.reserve(floats.capacity());
          ints.assign(floats.size(), 0);
          floats = {};
          return ints.push_back(*i);
        }
      }
    } else if (kind == Kind::Int) {
      if (const std::int64_t* i = v.as_int()) return ints.push_back(*i);
    } else {
      return cells.push_back(std::move(v));
    }
    to_cells();
    cells.push_back(std::move(v));
  }

 private:
  void to_cells();
};

// A group's payload: its value, its aggregates and its children in display
// order (the first `group_count` of them groups, the rest rows).
struct GroupData {
  CellValue value;
  std::vector<CellValue> aggregates;
  std::vector<NodeId> children;
  std::uint64_t group_count = 0;

  GroupData() = default;
  explicit GroupData(CellValue v) : value(std::move(v)) {}
};

struct SiblingCache {
  std::vector<std::uint32_t> child_position;
  std::vector<std::uint64_t> nodes_before;
};

// A lazily built member: the first reader builds it, concurrent readers wait
// for that build, and `reset` (under exclusive access) returns it unbuilt.
template <class T>
class OnceCell {
 public:
  OnceCell() = default;
  OnceCell(const OnceCell& o) { copy_from(o); }
  OnceCell& operator=(const OnceCell& o) {
    if (this != &o) copy_from(o);
    return *this;
  }
  OnceCell(OnceCell&& o) noexcept { move_from(o); }
  OnceCell& operator=(OnceCell&& o) noexcept {
    if (this != &o) move_from(o);
    return *this;
  }

  template <class F>
  const T& get_or_build(F&& build) const {
    if (ready_.load(std::memory_order_acquire)) return *value_;
    std::lock_guard lock(mutex_);
    if (!ready_.load(std::memory_order_relaxed)) {
      value_.emplace(build());
      ready_.store(true, std::memory_order_release);
    }
    return *value_;
  }
  bool is_built() const { return ready_.load(std::memory_order_acquire); }
  void reset() {
    ready_.store(false, std::memory_order_relaxed);
    value_.reset();
  }

 private:
  void copy_from(const OnceCell& o) {
    if (o.is_built()) {
      value_ = o.value_;
      ready_.store(true, std::memory_order_release);
    } else {
      reset();
    }
  }
  void move_from(OnceCell& o) {
    if (o.is_built()) {
      value_ = std::move(o.value_);
      ready_.store(true, std::memory_order_release);
    } else {
      reset();
    }
    o.reset();
  }
  mutable std::mutex mutex_;
  mutable std::optional<T> value_;
  mutable std::atomic<bool> ready_{false};
};

// Old node id -> new node id, none for a removed node: four bytes an
// entry (a filter over a million-row tree fills one entry per node, all of
// it fresh memory). Node ids fit 32 bits (see NodeRecord), so the one value
// no id takes marks a removed node.
class NodeRenumbering {
 public:
  static constexpr NodeId kRemoved = ~NodeId{0};

  std::size_t size() const { return ids_.size(); }
  std::optional<NodeId> operator[](std::size_t old) const {
    const std::uint32_t id = ids_[old];
    return id == kGone ? std::nullopt : std::optional<NodeId>(id);
  }
  // The new id, or kRemoved.
  NodeId raw(std::size_t old) const {
    const std::uint32_t id = ids_[old];
    return id == kGone ? kRemoved : NodeId{id};
  }
  void assign(std::size_t count, NodeId id) { ids_.assign(count, narrow(id)); }
  void set(std::size_t old, NodeId id) { ids_[old] = narrow(id); }

 private:
  static constexpr std::uint32_t kGone = 0xFFFFFFFFu;
  static std::uint32_t narrow(NodeId id) {
    if (id == kRemoved) return kGone;
    if (id >= kGone) index_error("renumbered node", id, kGone);
    return static_cast<std::uint32_t>(id);
  }
  detail::BlockVector<std::uint32_t> ids_;
};

struct RetainMap {
  bool identity = true;
  NodeRenumbering map;
};

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const;
};
using PathIndex = std::unordered_map<std::string, NodeId, StringHash, std::equal_to<>>;

// The structure and group payloads of a row tree, independent of the row
// type. `Tree<R>` adds the rows and the typed columns.
class TreeBase {
 public:
  TreeBase();
  virtual ~TreeBase() = default;
  TreeBase(const TreeBase&) = default;
  TreeBase& operator=(const TreeBase&) = default;
  TreeBase(TreeBase&&) noexcept = default;
  TreeBase& operator=(TreeBase&&) noexcept = default;

  // --- columns, supplied by the typed tree ---
  virtual std::size_t value_column_count() const = 0;
  virtual const ColumnDef& value_column_def(std::size_t column) const = 0;
  virtual std::size_t level_column_count() const = 0;
  virtual const ColumnDef& level_column_def(std::size_t column) const = 0;
  // `value_of` of value column `column` on the row of row node `node`
  // (Empty when the column index is not below the column count).
  virtual CellValue row_cell(NodeId node, std::size_t column) const = 0;
  // `value_of` of value column `column` on the row of every node, by node
  // id (Empty without a getter; a gap for a group node).
  virtual void column_by_node(std::size_t column, SlotColumn& out) const = 0;

  // --- node accessors ---
  std::size_t node_count() const { return nodes_.size(); }
  // Group nodes in the tree (the root included).
  std::size_t group_total() const { return groups_.size(); }
  // One bit per node by id, set for a group.
  std::vector<std::uint64_t> group_bits() const {
    std::vector<std::uint64_t> bits((nodes_.size() + 63) / 64, 0);
    std::size_t i = 0;
    for (const NodeRecord& n : nodes_) {
      if (n.is_group) bits[i >> 6] |= std::uint64_t{1} << (i & 63);
      ++i;
    }
    return bits;
  }
  TreeNode node(NodeId id) const {
    const NodeRecord& n = nodes_[check(id)];
    return TreeNode{kids(n), n.parent, n.is_group ? groups_[n.slot].group_count : 0,
                    n.subtree_size, n.depth, n.marked, n.is_group, n.slot};
  }
  // The node as the arena stores it (no child list), and a group's payload
  // by its slot (`stored(id).slot` of a group node).
  const NodeRecord& stored(NodeId id) const { return nodes_[check(id)]; }
  const GroupData& payload(std::uint64_t slot) const {
    if (slot >= groups_.size()) index_error("group payload", slot, groups_.size());
    return groups_[slot];
  }
  NodeId parent(NodeId id) const { return nodes_[check(id)].parent; }
  const std::vector<NodeId>& children(NodeId id) const { return kids(nodes_[check(id)]); }
  std::uint64_t group_count(NodeId id) const {
    const NodeRecord& n = nodes_[check(id)];
    return n.is_group ? groups_[n.slot].group_count : 0;
  }
  std::uint64_t subtree_size(NodeId id) const { return nodes_[check(id)].subtree_size; }
  std::uint16_t depth(NodeId id) const { return nodes_[check(id)].depth; }
  bool marked(NodeId id) const { return nodes_[check(id)].marked; }
  void set_marked(NodeId id, bool on) { nodes_[check(id)].marked = on; }
  bool is_group(NodeId id) const { return nodes_[check(id)].is_group; }
  // A group node's value and aggregates (precondition: a group).
  const CellValue& group_value(NodeId id) const;
  const std::vector<CellValue>& aggregates(NodeId id) const;

  // --- building ---
  // The group child of `parent` whose key equals the value's key, created
  // when missing. `parent` must be a group (not tested).
  NodeId group_child(NodeId parent, CellValue value);
  // As group_child, but refuses a row parent (the value is dropped).
  std::optional<NodeId> try_group_child(NodeId parent, CellValue value);
  // One group per key from the root down; the last group (root when empty).
  NodeId insert_path(std::span<const CellValue> keys);
  // Appends a new group after the parent's groups even when a sibling has
  // the same key (the grand-total row). Key lookups keep finding the
  // earlier group.
  NodeId append_group(NodeId parent, CellValue value);

  // Many groups created one after another (a data service's reply: groups
  // only, no rows), each `child` call exactly as `try_group_child` would
  // answer it: the same ids, child orders, values and sizes, the first of
  // equal keys under a parent kept and found again. A parent with few
  // groups is searched directly; one with more gets a small table of its
  // own (its existing groups entered once, in child order), so lookups stay
  // in cache and no key is interned. The child index is set aside at each
  // new group and built again by the next lookup that needs it. While a
  // load lives, the tree gains groups only through it.
  class GroupLoad {
   public:
    explicit GroupLoad(TreeBase& tree);
    std::optional<NodeId> child(NodeId parent, CellValue value);

   private:
    struct Slot {
      std::uint32_t hash = 0;   // low half of the key's hash
      std::uint32_t child = 0;  // 0: free (the root is nobody's child)
    };
    struct Table {
      std::vector<Slot> slots;
      std::size_t used = 0;
    };
    std::optional<NodeId> scan(const GroupData& parent, GroupKey::View key) const;
    Table& table_for(NodeId parent);
    std::optional<NodeId> find(const Table& table, GroupKey::View key, std::uint64_t hash) const;
    static void enter(Table& table, std::uint64_t hash, NodeId child);

    TreeBase& t_;
    bool sorted_ = false;
    std::vector<Table> tables_;
    std::vector<std::uint32_t> table_of_;  // node id -> its table + 1 (0: none)
  };

  // Moves a node with its subtree; false when refused (root, self, a row
  // parent, a descendant parent, or an equal-keyed group already under the
  // new parent).
  bool move_node(NodeId node, NodeId new_parent, std::uint64_t position);
  // Adds `delta` to the node and every ancestor; drops the sibling cache.
  void add_subtree_size(NodeId node, std::uint64_t delta);
  // Group: extends with Empty up to `column` and replaces that entry. Row:
  // nothing.
  void set_aggregate(NodeId node, std::size_t column, CellValue value);

  // --- aggregates ---
  void refresh_aggregates();
  // Over the row nodes among `rows`, by the column's aggregate kind.
  CellValue aggregate(std::span<const NodeId> rows, std::size_t column) const;
  std::vector<CellValue> aggregate_columns(std::span<const NodeId> rows) const;
  void apply_scales();
  void apply_scales_at(NodeId node);
  bool is_complete(NodeId node) const;
  void reaggregate(std::span<const NodeId> nodes, std::vector<std::size_t>& na_columns);
  void reaggregate_total(NodeId node, std::span<const NodeId> rows, std::vector<std::size_t>& na_columns);

  // --- reading ---
  void rows_under(NodeId node, std::vector<NodeId>& out) const;
  CellValue cell_value(NodeId node, std::size_t column) const;
  std::string node_label(NodeId node) const;
  std::string node_key(NodeId node) const;
  // (found, node); on a miss the deepest node matched so far.
  std::pair<bool, NodeId> find_by_path(std::string_view path) const;
  const PathIndex& path_index() const;
  std::string level_title() const;
  const SiblingCache& sibling_cache() const;
  std::uint64_t child_rank(NodeId parent, std::uint64_t position) const;
  // Position of a node among its parent's children (root: 0).
  std::uint32_t child_position(NodeId node) const { return sibling_cache().child_position[check(node)]; }

  bool child_index_present() const { return child_index_.has_value(); }
  bool path_index_built() const { return path_index_.is_built(); }
  bool sibling_cache_built() const { return sibling_cache_.is_built(); }

  // Removes the nodes a filter dropped (see Tree<R>::retain).
  virtual RetainMap retain(std::span<const std::uint8_t> mask) = 0;

  DerivedExtremes derived_extremes;
  bool sorted_groups = false;

 protected:
  // Appends a row node under `parent` with row slot `slot`.
  NodeId append_row_node(NodeId parent, std::uint64_t slot);
  std::uint64_t row_slot(NodeId id) const { return nodes_[check(id)].slot; }
  // A node's children (a row's: the shared empty list).
  const std::vector<NodeId>& kids(const NodeRecord& n) const {
    return n.is_group ? groups_[n.slot].children : detail::kNoChildren;
  }
  std::size_t check(NodeId id) const {
    if (id >= nodes_.size()) index_error("node", id, nodes_.size());
    return static_cast<std::size_t>(id);
  }
  // Drops everything derived from the structure.
  void invalidate_all();
  // Walks up from `node` adding (or subtracting) `delta` to subtree sizes.
  void adjust_sizes(NodeId node, std::uint64_t delta, bool subtract);

  // Group children by (parent, key). Each distinct key is interned once
  // (one salted hash of its payload per lookup); the (parent, key id) pairs
  // then live in an open-addressing table of plain integers, so a lookup
  // compares no text beyond the one interned entry it lands on.
  class ChildIndex {
   public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    ChildIndex(std::size_t expected, std::uint64_t salt);
    std::optional<NodeId> find(NodeId parent, GroupKey::View key) const;
    bool contains(NodeId parent, GroupKey::View key) const { return find(parent, key).has_value(); }
    // Keeps an existing entry (as a map's emplace does).
    void emplace(NodeId parent, GroupKey key, NodeId child);

    // By key id (a batch interns each row's keys first). The id of a value's
    // key, interned when new (a key without entries finds nothing).
    std::uint32_t key_id(const CellValue& value);
    std::uint32_t key_id(GroupKey::View key);
    std::optional<NodeId> find_id(NodeId parent, std::uint32_t key) const;
    void emplace_id(NodeId parent, std::uint32_t key, NodeId child);
    // Room for `more` entries beyond those held, made at once.
    void reserve(std::size_t more);

   private:
    // Twelve bytes: a million-row build probes this table once per level
    // and row, and the probes miss the cache, so a smaller table is faster.
    // Node ids fit 32 bits (a tree past 2^32 nodes would need hundreds of
    // gigabytes); `emplace` checks it.
    struct Entry {
      std::uint32_t parent = 0;
      std::uint32_t child = 0;
      std::uint32_t key = kNone;  // kNone: free slot
    };
    std::uint32_t find_key(GroupKey::View key, std::uint64_t hash) const;
    std::uint32_t intern(GroupKey&& key, std::uint64_t hash);
    std::size_t entry_slot(NodeId parent, std::uint32_t key) const;
    void grow_entries();
    void rehash_entries(std::size_t size);
    void grow_keys();

    std::uint64_t salt_ = 0;
    std::vector<GroupKey> keys_;
    std::vector<std::uint64_t> key_hashes_;
    std::vector<std::uint32_t> key_slots_;  // key id, or kNone
    detail::BlockVector<Entry> entries_;
    std::size_t entry_count_ = 0;
  };

  void rebuild_child_index();
  NodeId create_group(NodeId parent, CellValue value, GroupKey key);

  // Many rows placed at once, exactly as one `insert_row` after another
  // would place them (node ids, child orders, group values, sizes, index):
  // the typed tree walks each stored row's level values down through `ask`
  // and later `answer` (or by key: `key_id`, `find`, `add`) and ends the row
  // with `add_row`; `finish` then numbers the new nodes as that sequence would
  // and writes them in id order. Groups are found in a table by (parent,
  // key id) over the groups this batch touches, and each node is written
  // once with its final children, instead of every row reaching into its
  // group's node and child list and every ancestor's size in turn.
  class Batch {
   public:
    static constexpr std::uint32_t kRoot = 0;  // the root's batch group

    // A lookup asked ahead of its answer: the table entry it will read is
    // already on its way into the cache.
    struct Pending {
      std::uint32_t parent = 0;
      std::uint32_t key = 0;
      CellValue value;
    };

    // `levels`: the level columns each row goes down (the groups it can
    // make at most).
    Batch(TreeBase& tree, std::uint64_t first_slot, std::size_t rows, std::size_t levels);
    // The batch group under `parent` for a level value of batch row `row`
    // (created when new; a group belongs to the first row that reaches it,
    // whatever order the rows' levels are looked up in), asked ahead of its
    // answer.
    Pending ask(std::uint32_t parent, CellValue&& value);
    std::uint32_t answer(Pending&& pending, std::size_t row);
    // The same by key, for values read through a key getter: the key's id,
    // the table entry asked for ahead, the batch group found (kNone when
    // the pair is new), and a new group made with its value.
    std::uint32_t key_id(GroupKey::View key) {
      if (!t_.child_index_) t_.rebuild_child_index();
      return key_of(key);
    }
    // The pair's hash, its table entry asked for ahead; `find` takes the
    // hash back (the table may have grown in between: the hash still
    // places the pair).
    std::uint64_t probe(std::uint32_t parent, std::uint32_t key) const {
      const std::uint64_t hash = slot_of(parent, key);
      __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
      return hash;
    }
    void prefetch(std::uint32_t parent, std::uint32_t key) const { (void)probe(parent, key); }
    std::uint32_t find(std::uint64_t hash, std::uint32_t parent, std::uint32_t key) const {
      const std::size_t mask = slots_.size() - 1;
      for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.key == ChildIndex::kNone) return ChildIndex::kNone;
        if (s.key == key && s.parent == parent) return s.group;
      }
    }
    std::uint32_t add(std::uint32_t parent, std::uint32_t key, CellValue&& value, std::size_t row) {
      return find_or_add(parent, key, std::move(value), row);
    }
    // The next row (rows come in order), under batch group `leaf`.
    void add_row(std::uint32_t leaf);
    void finish();

   private:
    struct Group {
      NodeId node = 0;               // known at once for an existing group, at `finish` for a new one
      std::uint32_t parent = 0;
      std::uint32_t key = 0;
      std::uint32_t new_groups = 0;  // groups this batch adds under it
      std::uint32_t new_rows = 0;    // rows this batch adds under it
      std::uint64_t added = 0;       // new group: its subtree size; else the nodes added under it
      std::uint64_t row = 0;         // new group: the batch row that created it
      std::uint32_t value = 0;       // new group: its value in `values_`
      std::uint16_t depth = 0;
      bool fresh = false;
    };
    struct Slot {
      std::uint32_t parent = 0;
      std::uint32_t key = ChildIndex::kNone;  // kNone: free
      std::uint32_t group = 0;
    };
    // Key ids of recent level values by their exact payload (texts of up to
    // 16 bytes and scalars), so that a value met again skips the hash and
    // the key table. A miss (or a collision forced on purpose) only falls
    // back to the key table.
    struct Memo {
      std::uint64_t w0 = 0;
      std::uint64_t w1 = 0;
      std::uint32_t tag = ChildIndex::kNone;  // kind and length; kNone: empty
      std::uint32_t key = 0;
    };
    static constexpr unsigned kMemoBits = 10;
    static constexpr std::size_t kMemoSize = std::size_t{1} << kMemoBits;
    std::uint32_t key_of(GroupKey::View key) {
      std::uint64_t w[2] = {0, 0};
      std::uint32_t tag = 0;  // Empty (and n/a): one key
      if (key.kind == GroupKey::Kind::Text) {
        if (key.text.size() > 16) return t_.child_index_->key_id(key);
        short_text_words(key.text, w);
        tag = (1u << 8) | static_cast<std::uint32_t>(key.text.size());
      } else if (key.kind != GroupKey::Kind::Empty) {
        w[0] = key.bits;
        tag = static_cast<std::uint32_t>(key.kind) << 8;
      }
      const std::uint64_t mixed =
          (w[0] ^ (w[1] * 0x9E3779B97F4A7C15ull) ^ (tag * 0xC2B2AE3D27D4EB4Full)) * (t_.hash_salt_ | 1);
      // Two ways per set, the latest first: two values that share a set
      // (a few of a level's hundred values do) no longer push each other
      // out at every other row.
      Memo* set = &memo_[(mixed >> (64 - kMemoBits)) & ~std::size_t{1}];
      if (set[0].tag == tag && set[0].w0 == w[0] && set[0].w1 == w[1]) return set[0].key;
      if (set[1].tag == tag && set[1].w0 == w[0] && set[1].w1 == w[1]) return set[1].key;
      const std::uint32_t id = t_.child_index_->key_id(key);
      set[1] = set[0];
      set[0] = Memo{w[0], w[1], tag, id};
      return id;
    }

    std::size_t slot_of(std::uint32_t parent, std::uint32_t key) const {
      const std::uint64_t k = (static_cast<std::uint64_t>(parent) << 32) | key;
      return base::splitmix64_mix(k ^ t_.hash_salt_);
    }
    std::uint32_t find_or_add(std::uint32_t parent, std::uint32_t key, CellValue&& value, std::size_t row);
    void grow();

    TreeBase& t_;
    std::uint64_t first_slot_ = 0;
    detail::BlockVector<Group> groups_;
    std::vector<std::uint32_t> fresh_;        // new batch groups
    detail::BlockVector<CellValue> values_;   // their values, in creation order
    detail::BlockVector<std::uint32_t> leaves_;  // per row
    detail::BlockVector<Slot> slots_;
    std::size_t used_ = 0;
    std::vector<Memo> memo_;
  };

  NodeStore nodes_;
  detail::BlockVector<GroupData> groups_;
  std::optional<ChildIndex> child_index_;
  OnceCell<PathIndex> path_index_;
  OnceCell<SiblingCache> sibling_cache_;
  std::uint64_t hash_salt_ = 0;
};

// Compacts the arena by a keep mask (group payloads compacted too; row slots
// left to the caller). Shared by every row type.
RetainMap compact_tree_nodes(NodeStore& nodes, detail::BlockVector<GroupData>& groups,
                             std::span<const std::uint8_t> mask);

// The rows of a tree by slot: a vector taken over whole (the rows a caller
// hands in by value, kept where they are instead of copied), then chunks
// (see ChunkStore) for the rows added after it.
template <class R>
class RowStore {
 public:
  using Tail = ChunkStore<R, detail::chunk_bits_for(sizeof(R))>;
  static constexpr std::size_t kChunk = Tail::kChunk;

  std::size_t size() const { return head_.size() + tail_.size(); }
  bool empty() const { return size() == 0; }
  R& operator[](std::size_t i) { return i < head_.size() ? head_[i] : tail_[i - head_.size()]; }
  const R& operator[](std::size_t i) const { return i < head_.size() ? head_[i] : tail_[i - head_.size()]; }
  R& push_back(R&& row) { return tail_.push_back(std::move(row)); }
  R& push_back(const R& row) { return tail_.push_back(row); }
  // Takes the rows over as slots 0.. (the store must be empty).
  void adopt(std::vector<R>&& rows) {
    if (!empty()) index_error("rows adopted by a filled store", size(), 0);
    head_ = std::move(rows);
  }
  // Drops the rows from slot `n` on.
  void truncate(std::size_t n) {
    if (n >= head_.size()) {
      tail_.truncate(n - head_.size());
      return;
    }
    tail_.truncate(0);
    head_.erase(head_.begin() + static_cast<std::ptrdiff_t>(n), head_.end());
  }

 private:
  std::vector<R> head_;
  Tail tail_;
};

// A row tree over rows of type R.
template <class R>
class Tree final : public TreeBase {
 public:
  Tree() = default;

  std::vector<TreeColumn<R>> level_columns;
  std::vector<TreeColumn<R>> value_columns;

  std::size_t value_column_count() const override { return value_columns.size(); }
  const ColumnDef& value_column_def(std::size_t c) const override { return value_columns.at(c); }
  std::size_t level_column_count() const override { return level_columns.size(); }
  const ColumnDef& level_column_def(std::size_t c) const override { return level_columns.at(c); }
  CellValue row_cell(NodeId id, std::size_t column) const override {
    if (column >= value_columns.size()) return {};
    const auto& f = value_columns[column].value_of;
    return f ? f(rows_[row_slot(id)]) : CellValue{};
  }
  // The nodes are read in id order and their rows by slot (in id order too
  // after a batch or row by row, so the rows are read front to back). With
  // a key getter the numbers are read through it (a number's key holds it
  // exactly); only other kinds make a value.
  void column_by_node(std::size_t column, SlotColumn& out) const override {
    out = SlotColumn{};
    out.reserve(nodes_.size());
    const TreeColumn<R>* col = column < value_columns.size() ? &value_columns[column] : nullptr;
    const bool has_value = col && col->value_of;
    const bool keyed = has_value && col->key_of;
    const std::size_t stored = rows_.size();
    for (const NodeRecord& n : nodes_) {
      if (n.is_group) {
        out.push_gap();
        continue;
      }
      // A getter reads a field or two of each row, rows lie a row's size
      // apart and the getter's call keeps the loads from running ahead: the
      // row a few slots on is asked for meanwhile (both ends of it).
      if (n.slot + kRowAhead < stored) prefetch_row(rows_[n.slot + kRowAhead]);
      const R& row = rows_[n.slot];
      if (!keyed) {
        out.push(has_value ? col->value_of(row) : CellValue{});
        continue;
      }
      const GroupKey::View k = col->key_of(row);
      if (k.kind == GroupKey::Kind::Float) {
        out.push_float(std::bit_cast<double>(k.bits));
      } else if (k.kind == GroupKey::Kind::Int) {
        out.push_int(static_cast<std::int64_t>(k.bits));
      } else {
        out.push(col->value_of(row));
      }
    }
  }
  // `value_of` on every stored row, by row slot (Empty without a getter).
  void values_by_slot(const std::function<CellValue(const R&)>& value_of, SlotColumn& out) const {
    out = SlotColumn{};
    const std::size_t n = rows_.size();
    out.reserve(n);
    for (std::size_t s = 0; s < n; ++s) out.push(value_of ? value_of(rows_[s]) : CellValue{});
  }

  // Descends through the level columns' values, then appends the row. The
  // row is stored first and the getters read the stored copy (one copy of a
  // borrowed row, none of a moved one).
  NodeId insert_row(const R& row) { return insert_stored(rows_.push_back(row)); }
  NodeId insert_row(R&& row) { return insert_stored(rows_.push_back(std::move(row))); }
  // `insert_row` on each row in turn, with the same result (node ids
  // included), built in passes: a large load takes a fraction of the time.
  void insert_rows(std::span<const R> rows) {
    if (sorted_groups) {  // sorted placement compares values as it goes
      for (const R& r : rows) insert_row(r);
      return;
    }
    const std::uint64_t first = rows_.size();
    for (const R& r : rows) rows_.push_back(r);
    place_stored(first);
  }
  // The rows handed in by value: into an empty store they are taken over
  // as they lie, without moving one.
  void insert_rows(std::vector<R>&& rows) {
    if (sorted_groups) {
      for (R& r : rows) insert_row(std::move(r));
      return;
    }
    const std::uint64_t first = rows_.size();
    if (first == 0) {
      rows_.adopt(std::move(rows));
    } else {
      for (R& r : rows) rows_.push_back(std::move(r));
    }
    place_stored(first);
  }
  // Appends a row under `parent`; none (the row dropped) for a row parent.
  std::optional<NodeId> push_row(NodeId parent, R row) {
    if (!is_group(parent)) return std::nullopt;
    rows_.push_back(std::move(row));
    return append_row_node(parent, rows_.size() - 1);
  }
  const R& row(NodeId id) const {
    const NodeRecord& n = nodes_[check(id)];
    if (n.is_group) index_error("row of a group node", id, node_count());
    return rows_[n.slot];
  }

  // Removes the nodes the mask drops (byte 0; nodes beyond the mask and the
  // root are kept; nodes under a dropped node go with it) and renumbers the
  // rest in ascending old order. When every node is kept the tree, caches
  // included, is left untouched and the map is the identity.
  RetainMap retain(std::span<const std::uint8_t> mask) override {
    RetainMap m = compact_tree_nodes(nodes_, groups_, mask);
    if (m.identity) return m;
    invalidate_all();
    // When no kept row's slot lies below its new slot (slots ascend with the
    // node order after every build), the rows move down in place: a slot is
    // only overwritten once its row has moved or was dropped. Otherwise they
    // go into a new store.
    bool in_place = true;
    std::size_t kept = 0;
    for (const auto& n : nodes_) {
      if (n.is_group) continue;
      if (n.slot < kept) in_place = false;
      ++kept;
    }
    if (in_place) {
      std::size_t at = 0;
      const std::size_t stored = rows_.size();
      for (auto& n : nodes_) {
        if (n.is_group) continue;
        if (n.slot + kRowAhead < stored) prefetch_row(rows_[n.slot + kRowAhead]);
        if (n.slot != at) rows_[at] = std::move(rows_[n.slot]);
        n.slot = at++;
      }
      rows_.truncate(at);
      return m;
    }
    RowStore<R> rows;
    for (auto& n : nodes_) {
      if (!n.is_group) {
        rows.push_back(std::move(rows_[n.slot]));
        n.slot = rows.size() - 1;
      }
    }
    rows_ = std::move(rows);
    return m;
  }

 private:
  NodeId insert_stored(const R& row) {
    NodeId at = 0;
    for (const auto& col : level_columns) at = group_child(at, col.value_of ? col.value_of(row) : CellValue{});
    return append_row_node(at, rows_.size() - 1);
  }
  // Places the stored rows from slot `first` on in one batch.
  void place_stored(std::uint64_t first) {
    const std::size_t end = rows_.size();
    const std::size_t levels = level_columns.size();
    Batch batch(*this, first, end - first, levels);
    if (levels == 0) {
      for (std::size_t s = first; s < end; ++s) batch.add_row(Batch::kRoot);
      batch.finish();
      return;
    }
    const auto value_at = [&](std::size_t level, const R& row) {
      const auto& f = level_columns[level].value_of;
      return f ? f(row) : CellValue{};
    };
    // Without key getters each row goes down its levels in turn and only
    // the last level's lookup (the one that misses the cache: the levels
    // above have few groups) is asked for a block of rows ahead.
    bool any_keyed = false;
    for (const auto& col : level_columns) any_keyed = any_keyed || (col.key_of && col.value_of);
    if (!any_keyed) {
      constexpr std::size_t kRowBlock = 16;
      Batch::Pending ahead[kRowBlock];
      for (std::size_t block = first; block < end; block += kRowBlock) {
        const std::size_t count = std::min(kRowBlock, end - block);
        for (std::size_t j = 0; j < count; ++j) {
          const R& row = rows_[block + j];
          std::uint32_t g = Batch::kRoot;
          for (std::size_t l = 0; l + 1 < levels; ++l) g = batch.answer(batch.ask(g, value_at(l, row)), block + j - first);
          ahead[j] = batch.ask(g, value_at(levels - 1, row));
        }
        for (std::size_t j = 0; j < count; ++j) batch.add_row(batch.answer(std::move(ahead[j]), block + j - first));
      }
      batch.finish();
      return;
    }
    // With key getters a block of rows goes down one level at a time, all
    // its lookups of a level asked before any is answered: the rows' lookups
    // are independent of each other, so their hashing and table reads
    // overlap. Within a level the rows are answered in order, so a new group
    // still belongs to the first row that reaches it. A level with a key
    // getter is looked up by key, and a value is made only for a new group
    // (from the row that creates it, as one insert_row after another would).
    constexpr std::size_t kBlock = 128;
    Batch::Pending pending[kBlock];
    std::uint32_t keys[kBlock];
    std::uint64_t hashes[kBlock];
    std::uint32_t at[kBlock];
    for (std::size_t block = first; block < end; block += kBlock) {
      const std::size_t count = std::min(kBlock, end - block);
      std::fill(at, at + count, Batch::kRoot);
      for (std::size_t l = 0; l < levels; ++l) {
        const TreeColumn<R>& col = level_columns[l];
        if (col.key_of && col.value_of) {
          for (std::size_t j = 0; j < count; ++j) {
            // The first level meets each row of the block first: the rows
            // of the next block are asked for meanwhile, one per row.
            if (l == 0 && block + kBlock + j < end) prefetch_row(rows_[block + kBlock + j]);
            keys[j] = batch.key_id(col.key_of(rows_[block + j]));
            hashes[j] = batch.probe(at[j], keys[j]);
          }
          for (std::size_t j = 0; j < count; ++j) {
            const std::uint32_t g = batch.find(hashes[j], at[j], keys[j]);
            at[j] = g != ChildIndex::kNone ? g : batch.add(at[j], keys[j], col.value_of(rows_[block + j]), block + j - first);
          }
          continue;
        }
        for (std::size_t j = 0; j < count; ++j) pending[j] = batch.ask(at[j], value_at(l, rows_[block + j]));
        for (std::size_t j = 0; j < count; ++j) at[j] = batch.answer(std::move(pending[j]), block + j - first);
      }
      for (std::size_t j = 0; j < count; ++j) batch.add_row(at[j]);
    }
    batch.finish();
  }

  static constexpr std::size_t kRowAhead = 16;
  static void prefetch_row(const R& row) {
    const char* p = reinterpret_cast<const char*>(&row);
    __builtin_prefetch(p);
    if constexpr (sizeof(R) > 64) __builtin_prefetch(p + sizeof(R) - 1);
  }

  RowStore<R> rows_;
};



}  // namespace table
