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
// Cells are held once per result set (cell_store.hpp): the column ids once,
// each row's values as one run of 8-byte cells beside them.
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

#include "dataview/cell_store.hpp"
#include "dataview/sorted_map.hpp"

namespace dataview {

// One row of a tree or a pivot as a result set holds it: its key, its
// children, and where its cells (and a pivot row's fan) lie in the result
// set's `CellStore`. A group row's cells are its aggregates; a leaf row's
// are the leaf's values and its `key` the text of its first column. `fan`
// belongs to pivot rows only and is `kNone` in every tree row. Read the
// cells through the rows that hold the row: `rows.cells(row)`.
struct RowNode {
  std::string key;
  std::vector<RowNode> children;  // grouping children first, then leaf rows
  CellStore::Ref cells = CellStore::kNone;
  CellStore::Ref fan = CellStore::kNone;
};
using PivotRowNode = RowNode;

// A row built by hand, owning its values: what the mock engine, tools and
// tests write, turned into rows by `TreeRows::from` / `PivotRows::from`.
struct RowDraft {
  std::string key;
  std::vector<RowDraft> children;
  ValueMap cells;
  PivotFan fan;

  friend bool operator==(const RowDraft&, const RowDraft&) = default;
};

// What both kinds of rows share: the store of their cells and its readers.
struct RowsStore {
  CellStore store;

  CellsView cells(const RowNode& row) const { return store.cells(row.cells); }
  FanView fan(const RowNode& row) const { return store.fan(row.fan); }
  // The row as a draft, its children included (for tests and tools).
  RowDraft draft(const RowNode& row) const;
  std::vector<RowDraft> drafts(const std::vector<RowNode>& rows) const;
};

// The rows of a tree.
struct TreeRows : RowsStore {
  // The slab of the aggregates over all rows, when the reply has a totals
  // row (present with `kNone` for a totals row without cells).
  std::optional<CellStore::Ref> totals;
  std::vector<RowNode> rows;  // the top level

  bool has_totals() const { return totals.has_value(); }
  CellsView totals_cells() const { return store.cells(totals.value_or(CellStore::kNone)); }

  static TreeRows from(std::vector<RowDraft> rows, std::optional<ValueMap> totals = std::nullopt);
  friend bool operator==(const TreeRows&, const TreeRows&);
};

// The rows of a pivot.
struct PivotRows : RowsStore {
  std::vector<std::string> column_keys;  // each key's levels joined by " / ", in display order
  std::vector<PivotRowNode> rows;        // the top level of the row tree
  std::optional<PivotRowNode> total;     // key "Total", no children

  static PivotRows from(std::vector<std::string> column_keys, std::vector<RowDraft> rows,
                        std::optional<RowDraft> total = std::nullopt);
  friend bool operator==(const PivotRows&, const PivotRows&);
};

// Drafts into rows of `into`'s store, by loop (drafts nest as deep as given).
std::vector<RowNode> add_drafts(CellStore& into, std::vector<RowDraft>&& drafts);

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
