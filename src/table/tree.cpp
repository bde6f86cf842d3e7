// Row tree: structure, group building, moves, aggregation, path keys and the
// two lazy indexes.
//
// Sections: errors and keys · construction and hashing · building · moves ·
// aggregation · scales and roll-ups · reading · compaction.
#include "table/tree.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <random>
#include <set>

#include "base/hash.hpp"
#include "base/num.hpp"
#include "table/fold.hpp"

namespace table {

// ---------------------------------------------------------------- errors, keys

void index_error(const char* what, std::uint64_t index, std::uint64_t size) {
  std::fprintf(stderr, "table: index out of bounds: %s %llu (size %llu)\n", what,
               static_cast<unsigned long long>(index), static_cast<unsigned long long>(size));
  std::abort();
}

std::string tree::join_key(std::string_view parent, std::string_view child) {
  if (parent.empty()) return std::string(child);
  std::string k;
  k.reserve(parent.size() + 1 + child.size());
  k.append(parent);
  k.push_back(kKeySeparator);
  k.append(child);
  return k;
}

// ------------------------------------------------------------ chunk memory

namespace {
// A block's mapped length: whole huge pages.
std::size_t block_length(std::size_t bytes) { return (bytes + detail::kHugePage - 1) & ~(detail::kHugePage - 1); }

// Freed blocks kept for the next blocks of their length or shorter: the
// next build (or the next stage of this one) maps the same sizes again, and
// a kept block's pages are already backed, so taking it again costs no page
// faults and no clearing (freeing every block to the kernel made every
// later build pay them again, where the heap used to hand its memory back
// for reuse). What is kept is counted by its backed pages, not its length:
// a batch reserves room for every group its rows could make (a hundred MB
// and more for a million rows) and backs only the few MB it writes, and
// counting the length threw that block away at every build, so the next
// build took its pages fresh again. At most kKeptBytes of backed memory and
// kKeptCount blocks stay kept, the oldest returned first.
constexpr std::size_t kKeptBytes = std::size_t{64} << 20;
constexpr std::size_t kKeptCount = 64;

// The backed bytes of a mapped block (its length when the kernel cannot
// say).
std::size_t backed_bytes(void* p, std::size_t length) {
  static const std::size_t page = [] {
    const long n = ::sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<std::size_t>(n) : std::size_t{4096};
  }();
  // A piece at a time through a buffer on the stack: no heap call while a
  // block is given back (a large one made the heap consolidate its bins).
  unsigned char in[4096];
  std::size_t pages = 0;
  for (std::size_t done = 0; done < length;) {
    const std::size_t piece = std::min(length - done, sizeof in * page);
    if (::mincore(static_cast<char*>(p) + done, piece, in) != 0) return length;
    const std::size_t n = (piece + page - 1) / page;
    for (std::size_t i = 0; i < n; ++i) pages += in[i] & 1u;
    done += piece;
  }
  return pages * page;
}

class KeptBlocks {
 public:
  // A kept block of `length` bytes (null when there is none): the smallest
  // kept block that holds it, the latest of equal ones. A longer block is
  // cut, its rest kept as a block of its own (a filter's renumbering map
  // then reuses the half of a column it replaces, where an exact match
  // found nothing and took fresh pages). A block backed for less than half
  // the length asked is not cut: its front would mostly be fresh pages all
  // the same, and the cut lost the block for the array of its own length
  // (a batch's room for its groups, cut for a column, made the next build
  // map that room again).
  void* take(std::size_t length, bool huge) {
    std::lock_guard lock(mutex_);
    std::size_t best = blocks_.size();
    for (std::size_t i = blocks_.size(); i-- > 0;) {
      if (blocks_[i].length < length) continue;
      if (blocks_[i].length > length && blocks_[i].backed < length / 2) continue;
      if (best == blocks_.size() || blocks_[i].length < blocks_[best].length) best = i;
      if (blocks_[i].length == length) break;
    }
    if (best == blocks_.size()) return nullptr;
    Block b = blocks_[best];
    bytes_ -= b.backed;
    if (b.length > length) {
      // The rest keeps its place (and its age) in the list.
      Block rest{static_cast<char*>(b.p) + length, b.length - length, 0, b.huge};
      rest.backed = backed_bytes(rest.p, rest.length);
      blocks_[best] = rest;
      bytes_ += rest.backed;
      b.length = length;
    } else {
      blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(best));
    }
    if (huge && !b.huge) (void)::madvise(b.p, b.length, MADV_HUGEPAGE);
    return b.p;
  }
  // Keeps the block, or unmaps it when its backed pages are more than the
  // whole budget.
  void give(void* p, std::size_t length, bool huge) {
    const std::size_t backed = backed_bytes(p, length);
    if (backed > kKeptBytes) {
      (void)::munmap(p, length);
      return;
    }
    std::vector<Block> out;
    {
      std::lock_guard lock(mutex_);
      // Room first, so that a failure changes nothing.
      out.reserve(blocks_.size());
      blocks_.reserve(blocks_.size() + 1);
      while ((bytes_ + backed > kKeptBytes || blocks_.size() >= kKeptCount) && !blocks_.empty()) {
        out.push_back(blocks_.front());
        bytes_ -= blocks_.front().backed;
        blocks_.erase(blocks_.begin());
      }
      blocks_.push_back(Block{p, length, backed, huge});
      bytes_ += backed;
    }
    for (const Block& b : out) (void)::munmap(b.p, b.length);
  }

 private:
  struct Block {
    void* p;
    std::size_t length;
    std::size_t backed;  // bytes of it the kernel has backed
    bool huge;
  };
  std::mutex mutex_;
  std::vector<Block> blocks_;  // oldest first
  std::size_t bytes_ = 0;      // backed bytes of all kept blocks
};

// Never destroyed: trees freed during the program's exit still give their
// blocks back.
KeptBlocks& kept_blocks() {
  static KeptBlocks* kept = new KeptBlocks;
  return *kept;
}
}  // namespace

void* detail::map_block(std::size_t bytes, bool huge) {
  const std::size_t length = block_length(bytes);
  if (length < bytes) throw std::bad_alloc();
  if (void* p = kept_blocks().take(length, huge)) return p;
  // One huge page more than needed, then the ends cut off so that the block
  // starts at a huge-page boundary.
  void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto begin = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t start = (begin + kHugePage - 1) & ~(kHugePage - 1);
  if (start > begin) (void)::munmap(raw, start - begin);
  if (const std::uintptr_t tail = begin + kHugePage - start; tail > 0) {
    (void)::munmap(reinterpret_cast<void*>(start + length), tail);
  }
  if (huge) (void)::madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(start);
}

void detail::unmap_block(void* p, std::size_t bytes, bool huge) noexcept {
  if (!p) return;
  try {
    kept_blocks().give(p, block_length(bytes), huge);
  } catch (...) {  // no room to note it: straight back to the kernel
    (void)::munmap(p, block_length(bytes));
  }
}

// ----------------------------------------------------- construction, hashing

namespace {

std::uint64_t fresh_salt() {
  static std::atomic<std::uint64_t> counter{[] {
    std::random_device rd;
    return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  }()};
  return base::splitmix64_mix(counter.fetch_add(base::kSplitMixIncrement, std::memory_order_relaxed));
}

}  // namespace

std::size_t DerivedKeyHash::operator()(const DerivedKey& k) const {
  return base::splitmix64_mix(static_cast<std::uint64_t>(k.base) * 2 + k.min);
}

std::size_t StringHash::operator()(std::string_view s) const {
  static const std::uint64_t salt = fresh_salt();
  base::SipHasher13 h(salt, 3);
  h.write_str(s);
  return h.finish();
}

namespace {

std::size_t table_size_for(std::size_t count) {
  std::size_t n = 16;
  while (n < count * 2) n *= 2;  // at most half full
  return n;
}

}  // namespace

TreeBase::ChildIndex::ChildIndex(std::size_t expected, std::uint64_t salt) : salt_(salt) {
  key_slots_.assign(64, kNone);
  entries_.resize(table_size_for(expected));
}

std::uint32_t TreeBase::ChildIndex::find_key(GroupKey::View key, std::uint64_t hash) const {
  const std::size_t mask = key_slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint32_t id = key_slots_[i];
    if (id == kNone) return kNone;
    if (key_hashes_[id] == hash && keys_[id].view() == key) return id;
  }
}

void TreeBase::ChildIndex::grow_keys() {
  key_slots_.assign(key_slots_.size() * 2, kNone);
  const std::size_t mask = key_slots_.size() - 1;
  for (std::uint32_t id = 0; id < keys_.size(); ++id) {
    std::size_t i = key_hashes_[id] & mask;
    while (key_slots_[i] != kNone) i = (i + 1) & mask;
    key_slots_[i] = id;
  }
}

std::uint32_t TreeBase::ChildIndex::intern(GroupKey&& key, std::uint64_t hash) {
  if (std::uint32_t id = find_key(key.view(), hash); id != kNone) return id;
  if ((keys_.size() + 1) * 2 > key_slots_.size()) grow_keys();
  const auto id = static_cast<std::uint32_t>(keys_.size());
  keys_.push_back(std::move(key));
  key_hashes_.push_back(hash);
  const std::size_t mask = key_slots_.size() - 1;
  std::size_t i = hash & mask;
  while (key_slots_[i] != kNone) i = (i + 1) & mask;
  key_slots_[i] = id;
  return id;
}

std::size_t TreeBase::ChildIndex::entry_slot(NodeId parent, std::uint32_t key) const {
  return base::splitmix64_mix((parent * base::kSplitMixIncrement) ^ key ^ salt_);
}

void TreeBase::ChildIndex::reserve(std::size_t more) {
  const std::size_t size = table_size_for(entry_count_ + more);
  if (size > entries_.size()) rehash_entries(size);
}

void TreeBase::ChildIndex::grow_entries() { rehash_entries(entries_.size() * 2); }

void TreeBase::ChildIndex::rehash_entries(std::size_t size) {
  auto old = std::move(entries_);
  entries_.assign(size, Entry{});
  const std::size_t mask = entries_.size() - 1;
  for (const Entry& e : old) {
    if (e.key == kNone) continue;
    std::size_t i = entry_slot(e.parent, e.key) & mask;
    while (entries_[i].key != kNone) i = (i + 1) & mask;
    entries_[i] = e;
  }
}

std::optional<NodeId> TreeBase::ChildIndex::find(NodeId parent, GroupKey::View key) const {
  const std::uint32_t id = find_key(key, hash_group_key(key, salt_));
  if (id == kNone) return std::nullopt;
  return find_id(parent, id);
}

std::optional<NodeId> TreeBase::ChildIndex::find_id(NodeId parent, std::uint32_t id) const {
  const std::size_t mask = entries_.size() - 1;
  for (std::size_t i = entry_slot(parent, id) & mask;; i = (i + 1) & mask) {
    const Entry& e = entries_[i];
    if (e.key == kNone) return std::nullopt;
    if (e.key == id && e.parent == parent) return e.child;
  }
}

std::uint32_t TreeBase::ChildIndex::key_id(const CellValue& value) { return key_id(GroupKey::View::of(value)); }

std::uint32_t TreeBase::ChildIndex::key_id(GroupKey::View key) {
  const std::uint64_t hash = hash_group_key(key, salt_);
  if (const std::uint32_t id = find_key(key, hash); id != kNone) return id;
  return intern(GroupKey::from_view(key), hash);
}

void TreeBase::ChildIndex::emplace(NodeId parent, GroupKey key, NodeId child) {
  const std::uint64_t hash = hash_group_key(key.view(), salt_);
  emplace_id(parent, intern(std::move(key), hash), child);
}

void TreeBase::ChildIndex::emplace_id(NodeId parent, std::uint32_t id, NodeId child) {
  constexpr NodeId kMax = std::numeric_limits<std::uint32_t>::max();
  if (parent > kMax) index_error("indexed parent", parent, kMax);
  if (child > kMax) index_error("indexed child", child, kMax);
  if ((entry_count_ + 1) * 2 > entries_.size()) grow_entries();
  const std::size_t mask = entries_.size() - 1;
  std::size_t i = entry_slot(parent, id) & mask;
  for (;; i = (i + 1) & mask) {
    Entry& e = entries_[i];
    if (e.key == kNone) break;
    if (e.key == id && e.parent == parent) return;
  }
  entries_[i] = Entry{static_cast<std::uint32_t>(parent), static_cast<std::uint32_t>(child), id};
  ++entry_count_;
}

TreeBase::TreeBase() : hash_salt_(fresh_salt()) {
  nodes_.push_back(NodeRecord{});
  groups_.emplace_back();
  child_index_.emplace(0, hash_salt_);
}

const CellValue& TreeBase::group_value(NodeId id) const {
  const NodeRecord& n = nodes_[check(id)];
  if (!n.is_group) index_error("group value of a row node", id, nodes_.size());
  return groups_[n.slot].value;
}

const std::vector<CellValue>& TreeBase::aggregates(NodeId id) const {
  const NodeRecord& n = nodes_[check(id)];
  if (!n.is_group) index_error("aggregates of a row node", id, nodes_.size());
  return groups_[n.slot].aggregates;
}

void TreeBase::invalidate_all() {
  child_index_.reset();
  path_index_.reset();
  sibling_cache_.reset();
}

void TreeBase::adjust_sizes(NodeId at, std::uint64_t delta, bool subtract) {
  for (;;) {
    NodeRecord& n = nodes_[check(at)];
    n.subtree_size = subtract ? n.subtree_size - delta : n.subtree_size + delta;
    if (at == 0) break;
    at = n.parent;
  }
}

// ------------------------------------------------------------------ building

void TreeBase::rebuild_child_index() {
  ChildIndex index(groups_.size(), hash_salt_);
  std::vector<NodeId> stack{0};
  while (!stack.empty()) {
    NodeId id = stack.back();
    stack.pop_back();
    const GroupData& g = groups_[nodes_[id].slot];
    for (std::uint64_t i = 0; i < g.group_count && i < g.children.size(); ++i) {
      NodeId c = g.children[i];
      if (!nodes_[c].is_group) continue;
      index.emplace(id, GroupKey::from_value(groups_[nodes_[c].slot].value), c);
      stack.push_back(c);
    }
  }
  child_index_ = std::move(index);
}

NodeId TreeBase::create_group(NodeId parent, CellValue value, GroupKey key) {
  const std::uint64_t parent_slot = nodes_[check(parent)].slot;
  const GroupData& p = groups_[parent_slot];
  std::uint64_t pos = p.group_count;
  if (sorted_groups) {
    for (std::uint64_t i = 0; i < p.group_count; ++i) {
      const NodeRecord& c = nodes_[p.children[i]];
      if (c.is_group && CellValue::compare(value, groups_[c.slot].value) == Ordering::Less) {
        pos = i;
        break;
      }
    }
  }
  path_index_.reset();
  NodeId id = nodes_.size();
  NodeRecord n;
  n.parent = parent;
  n.depth = static_cast<std::uint16_t>(nodes_[parent].depth + 1);
  n.is_group = true;
  n.slot = groups_.size();
  groups_.emplace_back(std::move(value));
  nodes_.push_back(n);
  GroupData& pp = groups_[parent_slot];
  pp.children.insert(pp.children.begin() + static_cast<std::ptrdiff_t>(pos), id);
  pp.group_count += 1;
  sibling_cache_.reset();
  adjust_sizes(parent, 1, false);
  if (child_index_) child_index_->emplace(parent, std::move(key), id);
  return id;
}

NodeId TreeBase::group_child(NodeId parent, CellValue value) {
  check(parent);
  if (!child_index_) rebuild_child_index();
  if (auto hit = child_index_->find(parent, GroupKey::View::of(value))) return *hit;
  GroupKey key = GroupKey::from_value(value);
  return create_group(parent, std::move(value), std::move(key));
}

std::optional<NodeId> TreeBase::try_group_child(NodeId parent, CellValue value) {
  if (!is_group(parent)) return std::nullopt;
  return group_child(parent, std::move(value));
}

NodeId TreeBase::append_group(NodeId parent, CellValue value) {
  check(parent);
  // Without an index (set aside by a load) there is nothing to keep the new
  // group out of: the index built again later keeps the earlier of equal
  // keys by itself.
  const bool taken = child_index_ && child_index_->contains(parent, GroupKey::View::of(value));
  const bool sorted = sorted_groups;
  sorted_groups = false;  // always after the existing groups
  GroupKey key = GroupKey::from_value(value);
  NodeId id;
  if (taken) {
    // Created outside the index so that lookups keep the earlier group.
    auto index = std::move(child_index_);
    child_index_.reset();
    id = create_group(parent, std::move(value), std::move(key));
    child_index_ = std::move(index);
  } else {
    id = create_group(parent, std::move(value), std::move(key));
  }
  sorted_groups = sorted;
  return id;
}

NodeId TreeBase::insert_path(std::span<const CellValue> keys) {
  NodeId at = 0;
  for (const CellValue& k : keys) at = group_child(at, k);
  return at;
}

NodeId TreeBase::append_row_node(NodeId parent, std::uint64_t slot) {
  // Stored nodes never move, so the parent is looked up once.
  const NodeRecord& p = nodes_[check(parent)];
  const NodeId id = nodes_.size();
  NodeRecord n;
  n.parent = parent;
  n.depth = static_cast<std::uint16_t>(p.depth + 1);
  n.is_group = false;
  n.slot = slot;
  groups_[p.slot].children.push_back(id);
  nodes_.push_back(n);
  sibling_cache_.reset();
  adjust_sizes(parent, 1, false);
  return id;
}

void TreeBase::add_subtree_size(NodeId node, std::uint64_t delta) {
  check(node);
  sibling_cache_.reset();
  adjust_sizes(node, delta, false);
}

void TreeBase::set_aggregate(NodeId node, std::size_t column, CellValue value) {
  const NodeRecord& n = nodes_[check(node)];
  if (!n.is_group) return;
  auto& aggs = groups_[n.slot].aggregates;
  if (aggs.size() <= column) aggs.resize(column + 1);
  aggs[column] = std::move(value);
}

// --------------------------------------------------------------------- moves

bool TreeBase::move_node(NodeId node, NodeId new_parent, std::uint64_t position) {
  check(node);
  check(new_parent);
  if (node == 0 || node == new_parent || !nodes_[new_parent].is_group) return false;
  for (NodeId a = new_parent; a != 0;) {
    a = nodes_[a].parent;
    if (a == node) return false;
  }
  const bool group = nodes_[node].is_group;
  const NodeId old_parent = nodes_[node].parent;
  // A group may not join a parent that already has a group with its key:
  // the child index and every path-keyed state rely on unique sibling keys.
  if (group && new_parent != old_parent) {
    GroupKey::View key = GroupKey::View::of(groups_[nodes_[node].slot].value);
    const GroupData& np = groups_[nodes_[new_parent].slot];
    for (std::uint64_t i = 0; i < np.group_count; ++i) {
      const NodeRecord& c = nodes_[np.children[i]];
      if (c.is_group && GroupKey::View::of(groups_[c.slot].value) == key) return false;
    }
  }
  child_index_.reset();
  path_index_.reset();
  GroupData& old_group = groups_[nodes_[old_parent].slot];
  auto& siblings = old_group.children;
  auto it = std::find(siblings.begin(), siblings.end(), node);
  if (it == siblings.end()) return false;
  const auto old_pos = static_cast<std::uint64_t>(it - siblings.begin());
  siblings.erase(it);
  if (group) old_group.group_count -= 1;
  sibling_cache_.reset();
  const std::uint64_t size = nodes_[node].subtree_size;
  adjust_sizes(old_parent, size, true);

  std::uint64_t p = (new_parent == old_parent && old_pos < position) ? position - 1 : position;
  GroupData& np = groups_[nodes_[new_parent].slot];
  if (group) {
    p = std::min(p, np.group_count);
  } else {
    p = std::clamp<std::uint64_t>(p, np.group_count, np.children.size());
  }
  np.children.insert(np.children.begin() + static_cast<std::ptrdiff_t>(p), node);
  if (group) np.group_count += 1;
  nodes_[node].parent = new_parent;
  adjust_sizes(new_parent, size, false);

  const auto want = static_cast<std::uint16_t>(nodes_[new_parent].depth + 1);
  if (want != nodes_[node].depth) {
    const auto diff = static_cast<std::uint16_t>(want - nodes_[node].depth);
    std::vector<NodeId> stack{node};
    while (!stack.empty()) {
      NodeId id = stack.back();
      stack.pop_back();
      NodeRecord& n = nodes_[id];
      n.depth = static_cast<std::uint16_t>(n.depth + diff);
      const auto& children = kids(n);
      stack.insert(stack.end(), children.begin(), children.end());
    }
  }
  return true;
}

// --------------------------------------------------------------- aggregation

using detail::aggregate_kind;
using detail::displays_empty;
using detail::NumericFold;
using detail::SameFold;

namespace {

Aggregate kind_of(std::uint8_t a) { return aggregate_kind(a); }

}  // namespace

CellValue TreeBase::aggregate(std::span<const NodeId> rows, std::size_t column) const {
  const Aggregate kind = kind_of(value_column_def(column).aggregate);
  switch (kind) {
    case Aggregate::None: return {};
    case Aggregate::Count: {
      // Counts row nodes; their cells are not read.
      std::int64_t n = 0;
      for (NodeId r : rows) n += is_group(r) ? 0 : 1;
      return CellValue::integer(n);
    }
    case Aggregate::Same: {
      SameFold f;
      for (NodeId r : rows)
        if (!is_group(r)) f.add(row_cell(r, column));
      return f.result();
    }
    default: {
      NumericFold f;
      for (NodeId r : rows)
        if (!is_group(r)) f.add(row_cell(r, column));
      return f.result(kind);
    }
  }
}

std::vector<CellValue> TreeBase::aggregate_columns(std::span<const NodeId> rows) const {
  std::vector<CellValue> out;
  const std::size_t columns = value_column_count();
  out.reserve(columns);
  for (std::size_t c = 0; c < columns; ++c) out.push_back(aggregate(rows, c));
  return out;
}

void SlotColumn::reserve(std::size_t n) {
  if (kind == Kind::Float) floats.reserve(n);
}

void SlotColumn::to_cells() {
  std::vector<CellValue> out;
  out.reserve(std::max(floats.capacity(), ints.capacity()));
  for (double f : floats) out.push_back(CellValue::floating(f));
  for (std::int64_t i : ints) out.push_back(CellValue::integer(i));
  floats = {};
  ints = {};
  cells = std::move(out);
  kind = Kind::Cells;
}

void TreeBase::refresh_aggregates() {
  const std::size_t columns = value_column_count();
  std::vector<Aggregate> kinds(columns);
  for (std::size_t c = 0; c < columns; ++c) kinds[c] = kind_of(value_column_def(c).aggregate);
  // Each column a fold needs is read once, node by node in storage order,
  // into an array by node id. A count needs no value at all.
  std::vector<SlotColumn> data(columns);
  for (std::size_t c = 0; c < columns; ++c)
    if (kinds[c] != Aggregate::None && kinds[c] != Aggregate::Count) column_by_node(c, data[c]);

  // One walk, depth first from the root with children in display order,
  // lists the row nodes in the order `rows_under` gives, in segments of a
  // few thousand rows: every group's rows are one run of that listing (its
  // groups' rows first, then its own), cut where a segment ends. Each
  // segment's values are copied out of the columns in listing order (the
  // ids lie anywhere: independent loads, many misses in flight), and every
  // run then folds its part front to back into its group's folds, which
  // carry over to the next segment while the group is open: the same values
  // in the same order as one fold over the whole listing, without a listing
  // or a copy of the columns the size of the tree (fresh memory, each page
  // of it a fault).
  const std::vector<std::uint64_t> bits = group_bits();
  const auto is_group_id = [&](NodeId id) { return ((bits[id >> 6] >> (id & 63)) & 1) != 0; };
  struct Open {
    std::uint64_t slot;
    std::size_t next;   // the next child to visit
    std::size_t begin;  // where the group's rows start in this segment
  };
  // A group's rows in this segment, [begin, end); `closes` when the group
  // ends there.
  struct Run {
    std::uint64_t slot;
    std::uint32_t level;
    std::uint32_t begin;
    std::uint32_t end;
    bool closes;
  };
  constexpr std::size_t kSegment = 4096;
  constexpr std::size_t kAhead = 64;
  std::vector<NodeId> ids;
  ids.reserve(kSegment);
  std::vector<Run> runs;
  std::vector<std::vector<double>> floats(columns);
  std::vector<std::vector<std::int64_t>> ints(columns);
  std::vector<std::vector<std::string>> texts(columns);
  std::vector<detail::Fold> folds;  // `columns` per level, the root's first
  // A level's folds made empty for the next group at that level (after the
  // closing run of the one before it has been folded).
  const auto reset = [&](std::size_t level) {
    if (folds.size() < (level + 1) * columns) folds.resize((level + 1) * columns);
    for (std::size_t c = 0; c < columns; ++c) {
      folds[level * columns + c] = detail::Fold{};
      folds[level * columns + c].kind = kinds[c];
    }
  };

  std::vector<Open> stack{{nodes_[0].slot, 0, 0}};
  reset(0);
  while (!stack.empty()) {
    // Walk until the segment is full or the tree is done.
    ids.clear();
    runs.clear();
    while (!stack.empty() && ids.size() < kSegment) {
      Open& at = stack.back();
      const std::vector<NodeId>& kids = groups_[at.slot].children;
      std::size_t rows_end = at.next;
      while (rows_end < kids.size() && rows_end - at.next < kSegment - ids.size() && !is_group_id(kids[rows_end]))
        ++rows_end;
      ids.insert(ids.end(), kids.begin() + static_cast<std::ptrdiff_t>(at.next),
                 kids.begin() + static_cast<std::ptrdiff_t>(rows_end));
      at.next = rows_end;
      if (ids.size() == kSegment) break;
      if (at.next < kids.size()) {
        // Later sibling groups' nodes, payloads and child lists lie
        // anywhere: each is asked for a few siblings ahead of its visit,
        // one step of the chain at a time.
        const std::size_t more = kids.size() - at.next;
        if (more > 16 && is_group_id(kids[at.next + 16])) __builtin_prefetch(&nodes_[kids[at.next + 16]]);
        if (more > 8 && is_group_id(kids[at.next + 8])) __builtin_prefetch(&groups_[nodes_[kids[at.next + 8]].slot]);
        if (more > 4 && is_group_id(kids[at.next + 4]))
          __builtin_prefetch(groups_[nodes_[kids[at.next + 4]].slot].children.data());
        const NodeId child = kids[at.next++];
        stack.push_back(Open{nodes_[child].slot, 0, ids.size()});
        if (folds.size() < stack.size() * columns) reset(stack.size() - 1);
        continue;
      }
      runs.push_back(Run{at.slot, static_cast<std::uint32_t>(stack.size() - 1), static_cast<std::uint32_t>(at.begin),
                         static_cast<std::uint32_t>(ids.size()), true});
      stack.pop_back();
    }
    // The groups still open take their rows so far and go on from the
    // start of the next segment.
    for (std::size_t level = 0; level < stack.size(); ++level) {
      runs.push_back(Run{stack[level].slot, static_cast<std::uint32_t>(level),
                         static_cast<std::uint32_t>(stack[level].begin), static_cast<std::uint32_t>(ids.size()), false});
      stack[level].begin = 0;
    }

    const std::size_t n = ids.size();
    // A number column's values of the segment, in listing order.
    const auto gather = [&](auto& out, const auto& values) {
      out.resize(n);
      for (std::size_t k = 0; k < n; ++k) {
        if (k + kAhead < n) __builtin_prefetch(&values[ids[k + kAhead]]);
        out[k] = values[ids[k]];
      }
    };
    for (std::size_t c = 0; c < columns; ++c) {
      const SlotColumn& d = data[c];
      if (kinds[c] == Aggregate::None || kinds[c] == Aggregate::Count) continue;
      if (kinds[c] == Aggregate::Same) {
        texts[c].resize(n);
        for (std::size_t k = 0; k < n; ++k) texts[c][k] = detail::slot_cell(d, ids[k]).to_text();
      } else if (d.kind == SlotColumn::Kind::Float) {
        gather(floats[c], d.floats);
      } else if (d.kind == SlotColumn::Kind::Int) {
        gather(ints[c], d.ints);
      }
    }

    // Runs come children before parents, and a level's closing run before
    // the next group at that level starts folding.
    for (std::size_t r = 0; r < runs.size(); ++r) {
      const Run& run = runs[r];
      const std::size_t count = run.end - run.begin;
      for (std::size_t c = 0; c < columns; ++c) {
        detail::Fold& f = folds[run.level * columns + c];
        const SlotColumn& d = data[c];
        switch (kinds[c]) {
          case Aggregate::None: break;
          case Aggregate::Count: f.count += static_cast<std::int64_t>(count); break;
          case Aggregate::Same:
            for (std::size_t k = run.begin; k < run.end; ++k)
              if (!texts[c][k].empty()) f.same.texts.insert(texts[c][k]);
            break;
          default:
            if (d.kind == SlotColumn::Kind::Float) {
              f.numbers.add_floats(floats[c].data() + run.begin, count);
            } else if (d.kind == SlotColumn::Kind::Int) {
              f.numbers.add_ints(ints[c].data() + run.begin, count);
            } else {
              for (std::size_t k = run.begin; k < run.end; ++k) f.numbers.add(d.cells[ids[k]]);
            }
        }
      }
      if (!run.closes) continue;
      std::vector<CellValue>& out = groups_[run.slot].aggregates;
      out.clear();
      out.reserve(columns);
      for (std::size_t c = 0; c < columns; ++c) out.push_back(folds[run.level * columns + c].result());
      reset(run.level);
    }
  }
  if (!derived_extremes.empty()) apply_scales();
}

// ---------------------------------------------------- scales and roll-ups

void TreeBase::apply_scales_at(NodeId id) {
  if (!is_group(id) || derived_extremes.empty()) return;
  const std::size_t columns = value_column_count();
  for (const auto& [key, target] : derived_extremes) {
    double h = 0.0;
    for (NodeId c : kids(nodes_[id])) {
      CellValue v;
      if (nodes_[c].is_group) {
        const auto& aggs = groups_[nodes_[c].slot].aggregates;
        if (key.base >= aggs.size()) continue;
        v = aggs[key.base];
      } else {
        if (key.base >= columns) continue;
        v = row_cell(c, key.base);
      }
      if (!v.is_numeric()) continue;
      double x = v.number();
      double next = key.min ? std::min(h, x) : std::max(h, x);
      if (!std::isnan(next) && !std::isnan(x)) h = next;
    }
    set_aggregate(id, target, CellValue::floating(h));
  }
}

void TreeBase::apply_scales() {
  if (derived_extremes.empty()) return;
  for (NodeId id = 0; id < nodes_.size(); ++id)
    if (nodes_[id].is_group) apply_scales_at(id);
}

bool TreeBase::is_complete(NodeId id) const {
  // A row is complete: asked once per child of every re-aggregated group,
  // so it takes no stack.
  if (!nodes_[check(id)].is_group) return true;
  // Iterative: a group is complete when it has children and all are.
  std::vector<NodeId> stack{id};
  while (!stack.empty()) {
    const NodeRecord& n = nodes_[check(stack.back())];
    stack.pop_back();
    if (!n.is_group) continue;
    const auto& children = groups_[n.slot].children;
    if (children.empty()) return false;
    stack.insert(stack.end(), children.begin(), children.end());
  }
  return true;
}

// The value of one column at `node` rebuilt from `rows` (direct children or
// the explicit rows of a total): group rows contribute their stored cells.
static CellValue roll_up(const TreeBase& t, NodeId node, std::span<const NodeId> rows, std::size_t column) {
  const Aggregate kind = kind_of(t.value_column_def(column).aggregate);
  switch (kind) {
    case Aggregate::None:
      return displays_empty(t.cell_value(node, column)) ? t.cell_value(node, column) : CellValue::not_available();
    case Aggregate::Count: {
      std::int64_t total = 0;
      for (NodeId r : rows) {
        if (!t.is_group(r)) {
          total = base::saturating_add<std::int64_t>(total, 1);
          continue;
        }
        CellValue v = t.cell_value(r, column);
        if (v.is_numeric()) total = base::saturating_add(total, base::saturating_cast<std::int64_t>(v.number()));
      }
      return CellValue::integer(total);
    }
    case Aggregate::Mean: return CellValue::not_available();
    case Aggregate::Same: {
      SameFold f;
      for (NodeId r : rows) {
        CellValue v = t.cell_value(r, column);
        if (t.is_group(r) && displays_empty(v)) return CellValue::not_available();
        f.add(v);
      }
      return f.result();
    }
    default: {
      NumericFold f;
      for (NodeId r : rows) f.add(t.cell_value(r, column));
      return f.result(kind);
    }
  }
}

static void note_na(std::vector<std::size_t>& na, std::size_t column) {
  if (std::find(na.begin(), na.end(), column) == na.end()) na.push_back(column);
}

void TreeBase::reaggregate(std::span<const NodeId> list, std::vector<std::size_t>& na_columns) {
  const std::size_t columns = value_column_count();
  std::vector<NodeId> rows;
  for (NodeId id : list) {
    const NodeRecord& n = nodes_[check(id)];
    const std::vector<NodeId>& kids_of_n = kids(n);
    // A group whose children are all rows (no group among them: groups come
    // first) is exact, and its rows are its children in order: the flat
    // tree's root after a filter, with half a million rows, is neither
    // walked for completeness nor listed again.
    if (n.is_group && !kids_of_n.empty() && groups_[n.slot].group_count == 0) {
      for (std::size_t c = 0; c < columns; ++c) {
        if (value_column_def(c).derived) continue;
        set_aggregate(id, c, aggregate(kids_of_n, c));
      }
      continue;
    }
    bool exact = !n.is_group;
    if (n.is_group && !kids_of_n.empty()) {
      exact = std::all_of(kids_of_n.begin(), kids_of_n.end(), [&](NodeId c) { return is_complete(c); });
    }
    if (exact) {
      if (!n.is_group) continue;
      rows.clear();
      rows.reserve(n.subtree_size);
      rows_under(id, rows);
      for (std::size_t c = 0; c < columns; ++c) {
        if (value_column_def(c).derived) continue;
        set_aggregate(id, c, aggregate(rows, c));
      }
      continue;
    }
    const std::vector<NodeId> children = kids_of_n;
    for (std::size_t c = 0; c < columns; ++c) {
      if (value_column_def(c).derived) continue;
      CellValue v = roll_up(*this, id, children, c);
      if (v.kind() == CellValue::Kind::NotAvailable && id != 0) note_na(na_columns, c);
      set_aggregate(id, c, std::move(v));
    }
  }
}

void TreeBase::reaggregate_total(NodeId id, std::span<const NodeId> rows, std::vector<std::size_t>& na_columns) {
  const std::size_t columns = value_column_count();
  for (std::size_t c = 0; c < columns; ++c) {
    if (value_column_def(c).derived) continue;
    CellValue v = roll_up(*this, id, rows, c);
    if (v.kind() == CellValue::Kind::NotAvailable) note_na(na_columns, c);
    set_aggregate(id, c, std::move(v));
  }
  apply_scales_at(id);
}

// ------------------------------------------------------------------- reading

void TreeBase::rows_under(NodeId id, std::vector<NodeId>& out) const {
  // Room for every node below at once (more than the rows when there are
  // groups): a large listing grown by doubling copies itself and touches
  // twice the fresh memory.
  out.reserve(out.size() + nodes_[check(id)].subtree_size);
  // Pre-order with an explicit stack of (node, next child position).
  std::vector<std::pair<NodeId, std::size_t>> stack{{id, 0}};
  while (!stack.empty()) {
    auto& [at, pos] = stack.back();
    const auto& kids_at = kids(nodes_[at]);
    if (pos == kids_at.size()) {
      stack.pop_back();
      continue;
    }
    NodeId c = kids_at[pos++];
    if (nodes_[c].is_group) {
      stack.emplace_back(c, 0);
    } else {
      out.push_back(c);
    }
  }
}

CellValue TreeBase::cell_value(NodeId id, std::size_t column) const {
  const NodeRecord& n = nodes_[check(id)];
  if (n.is_group) {
    const auto& aggs = groups_[n.slot].aggregates;
    return column < aggs.size() ? aggs[column] : CellValue{};
  }
  return row_cell(id, column);
}

std::string TreeBase::node_label(NodeId id) const {
  const NodeRecord& n = nodes_[check(id)];
  if (n.is_group) return groups_[n.slot].value.to_text();
  if (value_column_count() > 0) return row_cell(id, 0).to_text();
  const auto& sib = kids(nodes_[n.parent]);
  auto it = std::find(sib.begin(), sib.end(), id);
  return std::to_string(it == sib.end() ? 0 : it - sib.begin());
}

std::string TreeBase::node_key(NodeId id) const {
  check(id);
  std::vector<NodeId> chain;
  for (NodeId at = id; at != 0; at = nodes_[at].parent) chain.push_back(at);
  std::string key;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it != chain.rbegin()) key.push_back(kKeySeparator);
    key += node_label(*it);
  }
  return key;
}

std::pair<bool, NodeId> TreeBase::find_by_path(std::string_view path) const {
  if (path.empty()) return {true, 0};
  NodeId at = 0;
  const bool has_columns = value_column_count() > 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = path.find(kKeySeparator, start);
    std::string_view piece = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const auto& kids_at = kids(nodes_[at]);
    if (kids_at.empty()) return {false, at};
    std::optional<NodeId> hit;
    for (std::size_t j = 0; j < kids_at.size() && !hit; ++j) {
      const NodeRecord& c = nodes_[kids_at[j]];
      bool match;
      if (c.is_group) {
        match = groups_[c.slot].value.text_eq(piece);
      } else if (has_columns) {
        match = row_cell(kids_at[j], 0).text_eq(piece);
      } else {
        match = std::to_string(j) == piece;
      }
      if (match) hit = kids_at[j];
    }
    if (!hit) return {false, at};
    at = *hit;
    if (end == std::string_view::npos) return {true, at};
    start = end + 1;
  }
}

const PathIndex& TreeBase::path_index() const {
  return path_index_.get_or_build([this] {
    PathIndex index;
    index.reserve(groups_.size());
    // Each key is built once, straight into the string the index keeps; a
    // group's children read their parent's key there (the index's entries
    // never move). Equal keys: the last group reached wins.
    auto root = index.emplace(std::string(), 0).first;
    std::vector<std::pair<NodeId, const std::string*>> stack;
    stack.emplace_back(0, &root->first);
    while (!stack.empty()) {
      const auto [id, key] = stack.back();
      stack.pop_back();
      for (NodeId c : kids(nodes_[id])) {
        if (!nodes_[c].is_group) continue;
        std::string k;
        if (!key->empty()) {
          // Past the string's own buffer anyway: room for the label at once.
          if (key->size() + 1 > 15) k.reserve(key->size() + 24);
          k.append(*key);
          k.push_back(kKeySeparator);
        }
        groups_[nodes_[c].slot].value.append_text(k);
        auto at = index.insert_or_assign(std::move(k), c).first;
        stack.emplace_back(c, &at->first);
      }
    }
    return index;
  });
}

std::string TreeBase::level_title() const {
  std::string t;
  for (std::size_t i = 0; i < level_column_count(); ++i) {
    if (i) t += " / ";
    t += level_column_def(i).title;
  }
  return t;
}

const SiblingCache& TreeBase::sibling_cache() const {
  return sibling_cache_.get_or_build([this] {
    SiblingCache cache;
    cache.child_position.assign(nodes_.size(), 0);
    cache.nodes_before.assign(nodes_.size(), 0);
    for (const GroupData& g : groups_) {
      std::uint64_t before = 0;
      for (std::size_t j = 0; j < g.children.size(); ++j) {
        NodeId c = g.children[j];
        cache.child_position[c] = static_cast<std::uint32_t>(j);
        cache.nodes_before[c] = before;
        before += nodes_[c].subtree_size;
      }
    }
    return cache;
  });
}

std::uint64_t TreeBase::child_rank(NodeId parent, std::uint64_t p) const {
  const std::vector<NodeId>& children = kids(nodes_[check(parent)]);
  if (p == 0) return 0;
  if (p > children.size()) index_error("child position", p, children.size());
  const SiblingCache& cache = sibling_cache();
  if (p < children.size()) return cache.nodes_before[children[p]];
  NodeId last = children.back();
  return cache.nodes_before[last] + nodes_[last].subtree_size;
}

// --------------------------------------------------------------- compaction

RetainMap compact_tree_nodes(NodeStore& nodes, detail::BlockVector<GroupData>& groups,
                             std::span<const std::uint8_t> mask) {
  const std::size_t count = nodes.size();
  auto kept_byte = [&](NodeId id) { return id == 0 || id >= mask.size() || mask[id] != 0; };
  // 0: dropped; 1: a kept row; 2: a kept group. Read after the nodes start
  // moving, so it must not come from the nodes themselves.
  std::vector<std::uint8_t> taken(count, 0);
  RetainMap m;
  m.map.assign(count, NodeRenumbering::kRemoved);
  NodeId next = 0;
  // While every node comes after its parent (true of every tree built by
  // inserting; a move can break it), one pass in id order decides
  // reachability (a node is taken when it is kept and its parent was) and
  // numbers the taken nodes, and one pass backwards sums the sizes, instead
  // of two walks with stacks and more passes over the nodes: a filter over
  // a million rows spends its time reading nodes. A node before its parent
  // sends the rest to the walks.
  bool parents_first = true;
  for (NodeId i = 0; i < count; ++i) {
    const NodeRecord& n = nodes[i];
    if (i != 0 && n.parent >= i) {
      parents_first = false;
      break;
    }
    if (i != 0 && (!kept_byte(i) || taken[n.parent] == 0)) continue;
    taken[i] = n.is_group ? 2 : 1;
    m.map.set(i, next++);
  }
  if (!parents_first) {
    std::fill(taken.begin(), taken.end(), std::uint8_t{0});
    std::vector<NodeId> stack{0};
    while (!stack.empty()) {
      NodeId id = stack.back();
      stack.pop_back();
      const NodeRecord& n = nodes[id];
      taken[id] = n.is_group ? 2 : 1;
      if (!n.is_group) continue;
      for (NodeId c : groups[n.slot].children)
        if (kept_byte(c)) stack.push_back(c);
    }
    next = 0;
    for (NodeId i = 0; i < count; ++i) m.map.set(i, taken[i] ? next++ : NodeRenumbering::kRemoved);
  }
  const std::size_t taken_count = next;
  if (taken_count == count) return m;  // every id maps to itself
  m.identity = false;

  // Compacted in place: new ids keep the old order, so a node only ever
  // moves down over a slot whose node has already moved (or was dropped).
  detail::BlockVector<GroupData> out_groups;
  for (NodeId i = 0; i < count; ++i) {
    if (!taken[i]) continue;
    const NodeId to = m.map.raw(i);
    if (to != i) nodes[to] = nodes[i];
    NodeRecord& n = nodes[to];
    n.parent = i == 0 ? 0 : m.map.raw(n.parent);
    n.subtree_size = 1;
    if (!n.is_group) continue;
    GroupData& g = out_groups.emplace_back(std::move(groups[n.slot]));
    n.slot = out_groups.size() - 1;
    std::size_t w = 0;
    g.group_count = 0;
    for (NodeId c : g.children) {
      if (!taken[c]) continue;
      g.children[w++] = m.map.raw(c);
      if (taken[c] == 2) ++g.group_count;
    }
    g.children.resize(w);
  }
  nodes.truncate(taken_count);
  groups = std::move(out_groups);
  if (parents_first) {
    // Renumbering keeps the order, so parents still come first.
    for (NodeId i = taken_count; i-- > 1;) nodes[nodes[i].parent].subtree_size += nodes[i].subtree_size;
    return m;
  }
  const auto children_of = [&](const NodeRecord& n) -> const std::vector<NodeId>& {
    return n.is_group ? groups[n.slot].children : detail::kNoChildren;
  };
  // Sizes bottom-up: a pre-order list processed in reverse.
  std::vector<NodeId> order;
  order.reserve(nodes.size());
  std::vector<NodeId> stack{0};
  while (!stack.empty()) {
    NodeId id = stack.back();
    stack.pop_back();
    order.push_back(id);
    const auto& children = children_of(nodes[id]);
    stack.insert(stack.end(), children.begin(), children.end());
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    NodeRecord& n = nodes[*it];
    n.subtree_size = 1;
    for (NodeId c : children_of(n)) n.subtree_size += nodes[c].subtree_size;
  }
  return m;
}

}  // namespace table
