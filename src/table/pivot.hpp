#pragma once
// The pivot table model: a row tree whose values spread over pivot columns.
// Every combination of the pivot fields' values (a pivot key) gets one block
// of value-field columns; a group keeps its cells key-major in one vector.
//
// Built once per build on a worker (from a reply, or from source rows),
// filtered in place, then shared read-only with the frame thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "table/header.hpp"
#include "table/scale_lookup.hpp"
#include "table/tree.hpp"

namespace table {

// What a filter pass did: the columns and value fields that fell back to
// n/a, and how many nodes it removed.
struct FilterOutcome {
  std::vector<std::size_t> na_columns;
  std::vector<std::size_t> na_value_fields;
  std::uint64_t dropped = 0;
  friend bool operator==(const FilterOutcome&, const FilterOutcome&) = default;
};

using PivotKey = std::vector<std::string>;

// Row node -> pivot key index, one slot per node id up to the highest
// entered. Most nodes of a pivot are rows with a key, so a slot array is
// both smaller than a node-based hash map (4 bytes an entry, no allocation
// per row) and read without a miss per lookup: a million-row pivot looked
// every row up in a hash map while folding, which cost more than the folds.
class PivotKeyMap {
 public:
  // No key: the node is absent.
  static constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;

  // Enters (node, key) unless the node already has a key (which is kept);
  // true when entered.
  bool emplace(NodeId node, std::size_t key);
  // The node's key index (std::out_of_range when absent).
  std::size_t at(NodeId node) const;
  // The node's key index, or kAbsent.
  std::uint32_t key_of(NodeId node) const { return node < slots_.size() ? slots_[node] : kAbsent; }
  bool contains(NodeId node) const { return key_of(node) != kAbsent; }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  void clear() {
    slots_.clear();
    count_ = 0;
  }
  // Room for nodes below `nodes` without growing.
  void reserve(std::size_t nodes) { slots_.reserve(nodes); }
  // The slots by node id (kAbsent where there is no entry).
  std::span<const std::uint32_t> slots() const { return slots_; }

 private:
  std::vector<std::uint32_t> slots_;
  std::size_t count_ = 0;
};

// The pivot parts that do not depend on the row type.
class PivotBase : public PivotScales {
 public:
  std::vector<PivotKey> pivot_keys;
  PivotKeyMap pivot_of;                                             // row node -> key index
  std::unordered_map<NodeId, std::vector<CellValue>> group_matrix;  // group -> key-major cells
  DerivedExtremes pivot_scales;  // (source field, min) -> target field

  virtual TreeBase& base_tree() = 0;
  virtual const TreeBase& base_tree() const = 0;
  virtual std::size_t value_field_count() const = 0;
  virtual const ColumnDef& value_field_def(std::size_t field) const = 0;
  // The value field's getter on a row node's row.
  virtual CellValue field_value(NodeId row, std::size_t field) const = 0;
  // The value field's getter on every stored row, by row slot.
  virtual void field_by_slot(std::size_t field, SlotColumn& out) const = 0;

  CellValue cell(NodeId node, std::size_t key, std::size_t field) const;
  void set_cell(NodeId node, std::size_t key, std::size_t field, CellValue value);
  void apply_scales();
  HeaderTree header_tree() const;
  void reaggregate(std::span<const NodeId> nodes, std::vector<std::size_t>& na_value_fields);
  void reaggregate_total(NodeId node, std::span<const NodeId> rows, FilterOutcome& outcome);
  // The index of `key`, appended when new.
  std::size_t key_index(const PivotKey& key);
  // Every group's cells recomputed exactly from the rows below it, then the
  // scales (the pivot build over source rows).
  void refresh_matrix();
  // Renumbers the maps after the tree dropped nodes.
  void remap(const RetainMap& map);

  std::optional<std::size_t> pivot_scale(std::size_t value_field, bool use_min) const override;
  std::optional<CellValue> pivot_cell(NodeId node, std::size_t key, std::size_t value_field) const override;

 protected:
  static constexpr std::size_t kNoKey = static_cast<std::size_t>(-1);
  // The index of a key already known, given joined (each part followed by
  // the separator); kNoKey when it is new or keys were filled directly.
  std::size_t find_joined_key(std::string_view joined) const {
    if (key_lookup_.size() != pivot_keys.size()) return kNoKey;
    auto it = key_lookup_.find(joined);
    return it == key_lookup_.end() ? kNoKey : it->second;
  }

  std::unordered_map<std::string, std::size_t, StringHash, std::equal_to<>> key_lookup_;  // joined key -> index
  std::string key_buffer_;
};

template <class R>
class PivotTree final : public PivotBase {
 public:
  Tree<R> tree;
  std::vector<TreeColumn<R>> pivot_fields;
  std::vector<TreeColumn<R>> value_fields;

  TreeBase& base_tree() override { return tree; }
  const TreeBase& base_tree() const override { return tree; }
  std::size_t value_field_count() const override { return value_fields.size(); }
  const ColumnDef& value_field_def(std::size_t f) const override { return value_fields.at(f); }
  CellValue field_value(NodeId row, std::size_t f) const override {
    if (f >= value_fields.size() || !value_fields[f].value_of) return {};
    return value_fields[f].value_of(tree.row(row));
  }
  void field_by_slot(std::size_t f, SlotColumn& out) const override {
    tree.values_by_slot(f < value_fields.size() ? value_fields[f].value_of : nullptr, out);
  }

  // Inserts a source row under its level groups and files it under the
  // pivot key made of its pivot fields' display texts.
  NodeId insert_row(R row) {
    const std::size_t k = key_for(row);
    NodeId n = tree.insert_row(std::move(row));
    pivot_of.emplace(n, k);
    return n;
  }
  // `insert_row` on each row in turn, with the same result (node ids, keys
  // and their order, maps), the rows placed in the tree as one batch
  // (`Tree::insert_rows`, which takes the rows over as they lie).
  void insert_rows(std::vector<R>&& rows) {
    // Keys first, in row order: a key's index is the order of first sight.
    detail::BlockVector<std::uint32_t> keys(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::size_t k = key_for(rows[i]);
      if (k >= PivotKeyMap::kAbsent) index_error("pivot key", k, PivotKeyMap::kAbsent);
      keys[i] = static_cast<std::uint32_t>(k);
    }
    const NodeId first = tree.node_count();
    tree.insert_rows(std::move(rows));
    // One row after another gets ascending node ids, whatever groups it
    // makes on its way down: the new row nodes in id order are the rows in
    // order.
    pivot_of.reserve(tree.node_count());
    std::size_t at = 0;
    for (NodeId id = first; id < tree.node_count(); ++id)
      if (!tree.stored(id).is_group) pivot_of.emplace(id, keys[at++]);
  }
  // Plain aggregates, then the pivot matrix, then both scale passes.
  void refresh_aggregates() {
    tree.refresh_aggregates();
    refresh_matrix();
  }

 private:
  // The index of the row's pivot key, the key appended when new. The
  // joined key is built in a reused buffer; the key itself is only split
  // into parts when it is new.
  std::size_t key_for(const R& row) {
    key_buffer_.clear();
    for (const auto& f : pivot_fields) {
      if (f.value_of) f.value_of(row).append_text(key_buffer_);
      key_buffer_.push_back(kKeySeparator);
    }
    std::size_t k = find_joined_key(key_buffer_);
    if (k == kNoKey) {
      PivotKey key;
      key.reserve(pivot_fields.size());
      for (const auto& f : pivot_fields) key.push_back(f.value_of ? f.value_of(row).to_text() : std::string());
      k = key_index(key);
    }
    return k;
  }
};

}  // namespace table
