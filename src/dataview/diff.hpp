#pragma once
// Build comparison: the differences between the previous and the new data of
// a view, at the precision the view shows.
//
// When a view is rebuilt, or a followed feed delivers a new frame, the two
// snapshots (the rows of two results, each a tree or a pivot) are compared row by row
// and cell by cell. Two numbers count as equal when they agree at the number
// of decimals their field's format shows, so changes invisible on screen are
// never reported.
//
// Everything here is pure and runs wherever the caller runs it (the build's
// diff stage on a "dataview-pipeline" worker, the wire client's frame job):
// it reads both snapshots and returns new values. A `RowIndex` borrows the
// labels and values of the rows it was made from and must not outlive them;
// the `ChangeSet` owns copies of what it holds.
//
// Never: recurse over row nodes, go deeper than `kMaxReplyDepth`, or copy a
// value that does not end up in the result.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dataview/change_set.hpp"
#include "dataview/reply.hpp"

namespace dataview {
struct DataViewSpec;
}

namespace dataview::diff {

// How many decimals each field compares at, derived from the view's fields.
struct Precisions {
  std::uint8_t default_decimals = 2;  // for fields in neither map
  std::map<std::string, std::uint8_t, std::less<>> columns;        // by id, from `columns`
  std::map<std::string, std::uint8_t, std::less<>> pivot_columns;  // by id, from `pivotColumns`

  friend bool operator==(const Precisions&, const Precisions&) = default;
};

// One cell of an indexed row, read in place.
struct IndexedCell {
  std::optional<std::string_view> pivot;  // the pivot column key of a pivot cell
  std::string_view column;                // the field id
  FieldRef value;                         // viewing the snapshot's store
};

// One row of a snapshot: where its path lies in the index, and the row node
// whose values are its cells.
struct IndexedRow {
  std::size_t path_start = 0;  // into `RowIndex::segments`
  std::size_t path_size = 0;
  const RowNode* node = nullptr;
  const RowsStore* rows = nullptr;  // the snapshot's rows, which hold the node's cells
  bool pivot_cells = false;         // the node's fan holds cells too

  // Replaces `out` with the row's cells in `CellKey` order (the node's
  // cells first, then each pivot key's values, in key order).
  void cells(std::vector<IndexedCell>& out) const;
};

// The rows of one snapshot, one per path, in path order. When two nodes have
// the same path, the later one in depth-first order is the row.
struct RowIndex {
  std::vector<IndexedRow> rows;
  std::vector<std::string_view> segments;  // the rows' paths, one after another

  std::span<const std::string_view> path(const IndexedRow& row) const {
    return std::span<const std::string_view>(segments).subspan(row.path_start, row.path_size);
  }
  const IndexedRow* find(const RowPath& path) const;
};

// The decimals a field's number format shows: "DP"n gives n, "PC"n gives
// n + 2 (a percentage shows two more decimals of the value), for n from 0 to 9
// with an optional leading "+"; anything else, and no format, gives 2.
std::uint8_t format_decimals(const std::optional<std::string>& format);

// The decimals of every field of the view's `columns` and `pivotColumns`;
// of two fields with one id in one list, the later one holds.
Precisions precisions(const DataViewSpec& spec);

// A depth-first walk over the snapshot's nodes. Nodes below `kMaxReplyDepth`
// levels are left out, with a logged warning.
RowIndex row_index(const Rows& snapshot);

// The changes from `before` to `after`. The shape changed when one is a tree
// and the other a pivot; rows are compared by path either way.
ChangeSet compare(const Rows& before, const Rows& after, const Precisions& precisions);

// The data view diff: `out` becomes the changes from `previous` to `next`.
// A missing handle (nothing to compare with) gives an empty set.
void diff_replies(ChangeSet& out, const SharedRows& previous, const SharedRows& next, const Precisions& key);

}  // namespace dataview::diff
