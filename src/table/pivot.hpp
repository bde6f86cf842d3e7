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

// The pivot parts that do not depend on the row type.
class PivotBase : public PivotScales {
 public:
  std::vector<PivotKey> pivot_keys;
  std::unordered_map<NodeId, std::size_t> pivot_of;                 // row node -> key index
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
    // The joined key is built in a reused buffer; the key itself is only
    // split into parts when it is new.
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
    NodeId n = tree.insert_row(std::move(row));
    pivot_of.emplace(n, k);
    return n;
  }

  // Plain aggregates, then the pivot matrix, then both scale passes.
  void refresh_aggregates() {
    tree.refresh_aggregates();
    refresh_matrix();
  }
};

}  // namespace table
