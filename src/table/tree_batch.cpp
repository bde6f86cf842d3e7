// Row tree: many rows placed in one batch (see TreeBase::Batch), and many
// groups created in one load (see TreeBase::GroupLoad).
//
// The result must equal one insert_row after another, so the batch keeps
// that sequence's numbering: walking the rows in order, each row's new
// groups take the next ids (top level first), then the row itself. Group
// children precede row children under every parent; an existing parent gets
// its new groups after its existing groups and its new rows after its
// existing rows, each in creation order.
#include <algorithm>
#include <bit>
#include <limits>

#include "base/hash.hpp"
#include "table/tree.hpp"

namespace table {

TreeBase::Batch::Batch(TreeBase& tree, std::uint64_t first_slot, std::size_t rows, std::size_t levels)
    : t_(tree), first_slot_(first_slot) {
  // Room for every group the rows can make, up to a bound: a large block is
  // mapped but only the part written is ever backed, so the group list
  // never grows by copying itself (which touched twice its memory).
  constexpr std::size_t kGroupRoom = std::size_t{1} << 22;
  const std::size_t most = rows > kGroupRoom ? kGroupRoom : std::min(kGroupRoom, rows * levels + 1);
  if (most * sizeof(Group) >= detail::kHugePage) {
    groups_.reserve(most);
    values_.reserve(most);
  }
  Group root;
  root.node = 0;
  root.depth = t_.nodes_[0].depth;
  groups_.push_back(root);
  leaves_.reserve(rows);
  slots_.assign(1024, Slot{});
  memo_.assign(kMemoSize, Memo{});
}

void TreeBase::Batch::grow() {
  auto old = std::move(slots_);
  slots_.assign(old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.key == ChildIndex::kNone) continue;
    std::size_t i = slot_of(s.parent, s.key) & mask;
    while (slots_[i].key != ChildIndex::kNone) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

TreeBase::Batch::Pending TreeBase::Batch::ask(std::uint32_t parent, CellValue&& value) {
  // As group_child: the index is rebuilt only once a level asks for it.
  if (!t_.child_index_) t_.rebuild_child_index();
  Pending p;
  p.parent = parent;
  p.key = key_of(GroupKey::View::of(value));
  p.value = std::move(value);
  prefetch(parent, p.key);
  return p;
}

std::uint32_t TreeBase::Batch::answer(Pending&& p, std::size_t row) {
  return find_or_add(p.parent, p.key, std::move(p.value), row);
}

std::uint32_t TreeBase::Batch::find_or_add(std::uint32_t parent, std::uint32_t key, CellValue&& value,
                                           std::size_t row) {
  std::size_t mask = slots_.size() - 1;
  std::size_t i = slot_of(parent, key) & mask;
  for (;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.key == ChildIndex::kNone) break;
    if (s.key == key && s.parent == parent) return s.group;
  }
  // First time this batch meets the pair: an existing group (only under an
  // existing parent) or a new one.
  Group g;
  g.parent = parent;
  g.key = key;
  g.depth = static_cast<std::uint16_t>(groups_[parent].depth + 1);
  std::optional<NodeId> existing;
  if (!groups_[parent].fresh) existing = t_.child_index_->find_id(groups_[parent].node, key);
  if (existing) {
    g.node = *existing;
    g.depth = t_.nodes_[*existing].depth;
  } else {
    g.fresh = true;
    g.row = row;
    g.value = static_cast<std::uint32_t>(values_.size());
    fresh_.push_back(static_cast<std::uint32_t>(groups_.size()));
    values_.push_back(std::move(value));
  }
  if (groups_.size() >= ChildIndex::kNone) index_error("batch group", groups_.size(), ChildIndex::kNone);
  const auto id = static_cast<std::uint32_t>(groups_.size());
  groups_.push_back(g);
  if ((used_ + 1) * 2 > slots_.size()) {
    grow();
    mask = slots_.size() - 1;
    i = slot_of(parent, key) & mask;
    while (slots_[i].key != ChildIndex::kNone) i = (i + 1) & mask;
  }
  slots_[i] = Slot{parent, key, id};
  ++used_;
  return id;
}

void TreeBase::Batch::add_row(std::uint32_t leaf) { leaves_.push_back(leaf); }

void TreeBase::Batch::finish() {
  const std::size_t rows = leaves_.size();
  if (rows == 0) return;
  const std::size_t fresh = fresh_.size();

  // The numbering of one row after another: each row's new groups (top
  // level first), then the row. A group may have been met first through a
  // later row's upper level while an earlier row's last level was still
  // asked for, so the creation order is put back by (row, depth).
  std::stable_sort(fresh_.begin(), fresh_.end(), [&](std::uint32_t a, std::uint32_t b) {
    const Group& x = groups_[a];
    const Group& y = groups_[b];
    return x.row != y.row ? x.row < y.row : x.depth < y.depth;
  });

  // Counts, then every batch group's new children in a list of its own
  // (the child list its node will own): groups first (creation order), then
  // rows (row order), numbered on the way.
  for (std::uint32_t f : fresh_) ++groups_[groups_[f].parent].new_groups;
  for (std::uint32_t leaf : leaves_) ++groups_[leaf].new_rows;
  std::vector<std::vector<NodeId>> lists(groups_.size());
  {
    std::vector<std::uint32_t> at(groups_.size());
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      lists[g].resize(std::size_t{groups_[g].new_groups} + groups_[g].new_rows);
      at[g] = groups_[g].new_groups;
    }
    NodeId id = t_.nodes_.size();
    std::size_t next_fresh = 0;
    for (std::size_t r = 0; r < rows; ++r) {
      for (; next_fresh < fresh && groups_[fresh_[next_fresh]].row == r; ++next_fresh) groups_[fresh_[next_fresh]].node = id++;
      const std::uint32_t leaf = leaves_[r];
      lists[leaf][at[leaf]++] = id++;
    }
    std::fill(at.begin(), at.end(), 0);
    for (std::uint32_t f : fresh_) {
      const std::uint32_t parent = groups_[f].parent;
      lists[parent][at[parent]++] = groups_[f].node;
    }
  }

  // Sizes bottom-up: a new group comes after its parent, so the reverse
  // creation order finishes every child before its parent. An existing
  // group collects what was added directly under it.
  for (Group& g : groups_) g.added = g.new_rows + (g.fresh ? 1 : 0);
  for (std::size_t k = fresh; k-- > 0;) {
    const Group& g = groups_[fresh_[k]];
    groups_[g.parent].added += g.added;
  }

  // The new nodes, in id order.
  t_.groups_.reserve(t_.groups_.size() + fresh);
  std::size_t next_fresh = 0;
  std::size_t row = 0;
  while (row < rows || next_fresh < fresh) {
    if (next_fresh < fresh && groups_[fresh_[next_fresh]].row == row) {
      const std::uint32_t gi = fresh_[next_fresh];
      const Group& g = groups_[gi];
      NodeRecord& n = t_.nodes_.emplace_back();
      n.parent = groups_[g.parent].node;
      n.subtree_size = g.added;
      n.depth = g.depth;
      n.is_group = true;
      n.slot = t_.groups_.size();
      GroupData& payload = t_.groups_.emplace_back(std::move(values_[g.value]));
      payload.children = std::move(lists[gi]);
      payload.group_count = g.new_groups;
      ++next_fresh;
      continue;
    }
    const Group& leaf = groups_[leaves_[row]];
    NodeRecord& n = t_.nodes_.emplace_back();
    n.parent = leaf.node;
    n.depth = static_cast<std::uint16_t>(leaf.depth + 1);
    n.is_group = false;
    n.slot = first_slot_ + row;
    ++row;
  }

  // Existing groups: new groups after their groups, new rows after their
  // rows; sizes up to the root.
  for (std::uint32_t gi = 0; gi < groups_.size(); ++gi) {
    const Group& g = groups_[gi];
    if (g.fresh || g.added == 0) continue;
    GroupData& n = t_.groups_[t_.nodes_[g.node].slot];
    const std::vector<NodeId>& added = lists[gi];
    const auto rows_from = added.begin() + g.new_groups;
    if (g.new_groups > 0) {
      n.children.insert(n.children.begin() + static_cast<std::ptrdiff_t>(n.group_count), added.begin(), rows_from);
      n.group_count += g.new_groups;
    }
    n.children.insert(n.children.end(), rows_from, added.end());
    t_.adjust_sizes(g.node, g.added, false);
  }

  t_.child_index_->reserve(fresh);
  for (std::uint32_t f : fresh_) t_.child_index_->emplace_id(groups_[groups_[f].parent].node, groups_[f].key, groups_[f].node);
  if (fresh > 0) t_.path_index_.reset();
  t_.sibling_cache_.reset();
  leaves_.clear();
}

// ------------------------------------------------------------- group loads

namespace {
// A parent with fewer groups than this is searched child by child.
constexpr std::uint64_t kGroupLoadScan = 8;
}  // namespace

TreeBase::GroupLoad::GroupLoad(TreeBase& tree) : t_(tree), sorted_(tree.sorted_groups) {}

// The first group child with the key (child order: as the index keeps it).
std::optional<NodeId> TreeBase::GroupLoad::scan(const GroupData& p, GroupKey::View key) const {
  for (std::uint64_t i = 0; i < p.group_count && i < p.children.size(); ++i) {
    const NodeRecord& c = t_.nodes_[p.children[i]];
    if (c.is_group && GroupKey::View::of(t_.groups_[c.slot].value) == key) return p.children[i];
  }
  return std::nullopt;
}

std::optional<NodeId> TreeBase::GroupLoad::find(const Table& table, GroupKey::View key, std::uint64_t hash) const {
  const std::size_t mask = table.slots.size() - 1;
  const auto h = static_cast<std::uint32_t>(hash);
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot& s = table.slots[i];
    if (s.child == 0) return std::nullopt;
    if (s.hash == h && GroupKey::View::of(t_.groups_[t_.nodes_[s.child].slot].value) == key) return s.child;
  }
}

void TreeBase::GroupLoad::enter(Table& table, std::uint64_t hash, NodeId child) {
  constexpr NodeId kMax = std::numeric_limits<std::uint32_t>::max();
  if (child > kMax) index_error("loaded group", child, kMax);
  if ((table.used + 1) * 2 > table.slots.size()) {
    std::vector<Slot> old = std::move(table.slots);
    table.slots.assign(old.size() * 2, Slot{});
    const std::size_t mask = table.slots.size() - 1;
    for (const Slot& s : old) {
      if (s.child == 0) continue;
      std::size_t i = s.hash & mask;
      while (table.slots[i].child != 0) i = (i + 1) & mask;
      table.slots[i] = s;
    }
  }
  const std::size_t mask = table.slots.size() - 1;
  const auto h = static_cast<std::uint32_t>(hash);
  std::size_t i = h & mask;
  while (table.slots[i].child != 0) i = (i + 1) & mask;
  table.slots[i] = Slot{h, static_cast<std::uint32_t>(child)};
  ++table.used;
}

// The parent's table, made from its groups (in child order, the first of
// equal keys entered) when it has none yet.
TreeBase::GroupLoad::Table& TreeBase::GroupLoad::table_for(NodeId parent) {
  if (parent >= table_of_.size()) table_of_.resize(t_.nodes_.size(), 0);
  if (table_of_[parent] != 0) return tables_[table_of_[parent] - 1];
  tables_.emplace_back();
  table_of_[parent] = static_cast<std::uint32_t>(tables_.size());
  Table& table = tables_.back();
  const GroupData& p = t_.groups_[t_.nodes_[parent].slot];
  table.slots.assign(std::bit_ceil(std::max<std::size_t>(32, 4 * p.group_count)), Slot{});
  for (std::uint64_t i = 0; i < p.group_count && i < p.children.size(); ++i) {
    const NodeId c = p.children[i];
    if (!t_.nodes_[c].is_group) continue;
    const GroupKey::View key = GroupKey::View::of(t_.groups_[t_.nodes_[c].slot].value);
    const std::uint64_t hash = hash_group_key(key, t_.hash_salt_);
    if (!find(table, key, hash)) enter(table, hash, c);
  }
  return table;
}

std::optional<NodeId> TreeBase::GroupLoad::child(NodeId parent, CellValue value) {
  if (!t_.is_group(parent)) return std::nullopt;
  if (sorted_) return t_.group_child(parent, std::move(value));  // placed by comparing values
  const GroupKey::View key = GroupKey::View::of(value);
  Table* table = nullptr;
  std::uint64_t hash = 0;
  const std::uint64_t parent_slot = t_.nodes_[parent].slot;
  if (t_.groups_[parent_slot].group_count < kGroupLoadScan) {
    if (auto hit = scan(t_.groups_[parent_slot], key)) return hit;
  } else {
    table = &table_for(parent);
    hash = hash_group_key(key, t_.hash_salt_);
    if (auto hit = find(*table, key, hash)) return hit;
  }

  // As create_group after the parent's groups; the index is set aside
  // rather than given a key per group.
  t_.child_index_.reset();
  t_.path_index_.reset();
  t_.sibling_cache_.reset();
  const NodeId id = t_.nodes_.size();
  NodeRecord n;
  n.parent = parent;
  n.depth = static_cast<std::uint16_t>(t_.nodes_[parent].depth + 1);
  n.is_group = true;
  n.slot = t_.groups_.size();
  t_.groups_.emplace_back(std::move(value));
  t_.nodes_.push_back(n);
  GroupData& p = t_.groups_[parent_slot];
  if (p.group_count == p.children.size()) {
    p.children.push_back(id);
  } else {
    p.children.insert(p.children.begin() + static_cast<std::ptrdiff_t>(p.group_count), id);
  }
  p.group_count += 1;
  t_.adjust_sizes(parent, 1, false);
  if (table) enter(*table, hash, id);
  return id;
}

}  // namespace table
