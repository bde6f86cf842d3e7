#pragma once
// The one result set of a data request: the rows of a tree or a pivot, or a
// failure, as every back end hands them over (the live service client, the
// replay source, the mock engine and a feed fire).
//
// A result is made once, by whoever decodes or evaluates the request, and
// then only read: the build turns its rows into the grid's tree and compares
// them with the previous build's rows on a "dataview-pipeline" worker, while
// the frame thread may still hold the previous ones. So rows travel as
// `SharedRows`, a shared handle to an immutable value, and nothing here ever
// mutates rows once they have been shared.
//
// Row nodes nest as deep as the server sends them. Every walk over them uses
// an explicit stack and stops at `kMaxReplyDepth` levels (the JSON layer
// refuses deeper documents anyway); nothing here recurses over server data.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dataview/sorted_map.hpp"

namespace dataview {

// The value of one field in one row or group: a number (64-bit float) or a
// text. Which alternative is held is meaningful: the number 3 and the text "3"
// are different values.
using FieldValue = std::variant<double, std::string>;
using DocCell = FieldValue;

// Field id -> value, ordered by the bytes of the id; an id occurs once. A
// missing id is a missing value, not an empty text. Looked up by any text
// without a copy of the key. One contiguous block per row (sorted_map.hpp):
// an insertion invalidates references into the map.
using ValueMap = SortedMap<FieldValue>;
using CellMap = ValueMap;

// Pivot column key -> the values of the pivot's measures under that column,
// ordered by the bytes of the key.
using PivotFan = SortedMap<ValueMap>;

// One row of a tree or a pivot. A group row's `cells` are its aggregates; a
// leaf row's are the leaf's values and its `key` the text of its first
// column. `fan` belongs to pivot rows only and is empty in every tree row.
struct RowNode {
  std::string key;
  std::vector<RowNode> children;  // grouping children first, then leaf rows
  CellMap cells;
  PivotFan fan;

  friend bool operator==(const RowNode&, const RowNode&) = default;
};
// A pivot row is a row whose `fan` may be filled.
using PivotRowNode = RowNode;

// The rows of a tree.
struct TreeRows {
  std::optional<CellMap> totals;  // aggregates over all rows
  std::vector<RowNode> rows;      // the top level

  friend bool operator==(const TreeRows&, const TreeRows&) = default;
};

// The rows of a pivot.
struct PivotRows {
  std::vector<std::string> column_keys;  // each key's levels joined by " / ", in display order
  std::vector<PivotRowNode> rows;        // the top level of the row tree
  std::optional<PivotRowNode> total;     // key "Total", no children

  friend bool operator==(const PivotRows&, const PivotRows&) = default;
};

// The rows a build is made from, and the shared read-only handle the build
// passes around. Index 0 tree, 1 pivot, as in `DataResult`.
using Rows = std::variant<TreeRows, PivotRows>;
using SharedRows = std::shared_ptr<const Rows>;

// The id a back end hands back for every request, from its own counter
// starting at 1; every result carries the id of its request.
using RequestId = std::uint64_t;

// A request that produced no rows: the errors and error messages the back end
// reported.
struct DataFailure {
  std::vector<std::string> errors;
  std::vector<std::string> error_messages;

  friend bool operator==(const DataFailure&, const DataFailure&) = default;
};

enum class DataKind : std::uint8_t { Tree = 0, Pivot = 1, Failed = 2 };

// The outcome of one data request. `warnings` travel with every outcome.
struct DataResult {
  std::variant<TreeRows, PivotRows, DataFailure> outcome;
  std::vector<std::string> warnings;
  RequestId request = 0;

  DataKind kind() const { return static_cast<DataKind>(outcome.index()); }
  const TreeRows* tree() const { return std::get_if<TreeRows>(&outcome); }
  const PivotRows* pivot() const { return std::get_if<PivotRows>(&outcome); }
  const DataFailure* failure() const { return std::get_if<DataFailure>(&outcome); }
  // Moves the rows out (none for a failure); the result keeps a valid but
  // unspecified rows value.
  std::optional<Rows> take_rows();

  friend bool operator==(const DataResult&, const DataResult&) = default;
};

inline std::optional<Rows> DataResult::take_rows() {
  if (auto* t = std::get_if<TreeRows>(&outcome)) return Rows(std::move(*t));
  if (auto* p = std::get_if<PivotRows>(&outcome)) return Rows(std::move(*p));
  return std::nullopt;
}

// Row nodes below this many levels are never visited.
inline constexpr std::size_t kMaxReplyDepth = 127;

}  // namespace dataview
