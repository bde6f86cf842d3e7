#pragma once
// The differences between two builds of a view: which rows were added,
// removed or changed, and for each changed cell its value before and after
// and the difference.
//
// A `ChangeSet` is a plain value made on a "dataview-pipeline" worker by the
// build comparison (dataview/diff.hpp) and handed on whole; it owns copies of
// every value it holds and refers to no reply.
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dataview/reply.hpp"

namespace dataview {

// The labels from a top-level node down to a node, the node's own label last.
// Ordered segment by segment, each segment bytewise, a path before the longer
// paths it begins (the vector's own ordering).
using RowPath = std::vector<std::string>;

enum class ChangeKind : std::uint8_t { Added = 0, Removed = 1, Changed = 2 };

// A cell of a row: the field id, and the pivot column key for a pivot cell.
// Ordered by pivot key (absent first, then bytewise), then by column bytewise.
struct CellKey {
  std::string column;
  std::optional<std::string> pivot;

  friend bool operator==(const CellKey&, const CellKey&) = default;
  friend std::strong_ordering operator<=>(const CellKey& a, const CellKey& b) {
    if (auto c = a.pivot <=> b.pivot; c != 0) return c;
    return a.column <=> b.column;
  }
};

struct CellChange {
  std::optional<double> delta;
  std::optional<FieldValue> before;  // absent when the cell is new
  std::optional<FieldValue> after;   // absent when the cell is gone

  friend bool operator==(const CellChange&, const CellChange&) = default;
};

struct RowChange {
  ChangeKind kind = ChangeKind::Changed;
  std::map<CellKey, CellChange> cells;

  friend bool operator==(const RowChange&, const RowChange&) = default;
};

struct ChangeSet {
  std::map<RowPath, RowChange> rows;
  bool shape_changed = false;  // one build a tree, the other a pivot

  friend bool operator==(const ChangeSet&, const ChangeSet&) = default;
};

}  // namespace dataview
