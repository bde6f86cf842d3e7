#pragma once
// Scale lookup for cell painters: a bar column's per-group extreme, read
// through the painted header leaf without knowing how columns are stored.
// Frame thread only; reads the tree.
#include "table/cell_value.hpp"
#include "table/header.hpp"
#include "table/tree.hpp"

namespace table {

// What a pivot row source offers the lookup: its scale map by (value field,
// use_min) and its cells by (node, pivot key, value field).
class PivotScales {
 public:
  virtual ~PivotScales() = default;
  virtual std::optional<std::size_t> pivot_scale(std::size_t value_field, bool use_min) const = 0;
  virtual std::optional<CellValue> pivot_cell(NodeId node, std::size_t key, std::size_t value_field) const = 0;
};

struct ScaleLookup {
  HeaderValue leaf;                     // the painted header leaf's value
  const TreeBase* tree = nullptr;       // the row source's tree
  const PivotScales* pivot = nullptr;   // set when the source is a pivot

  // The node's maximum (use_min false) or minimum; Empty on every miss.
  CellValue cell(bool use_min, NodeId node) const;
};

}  // namespace table
