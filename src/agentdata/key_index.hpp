#pragma once
// Primary-key indexes of the mock store's stored tables, so that key
// equality, key ranges and ORDER BY key with a LIMIT read a few rows
// instead of scanning and sorting the table; and indexes of other columns,
// so that an equality or a range on such a column among a condition's AND
// terms reads only the rows it can match.
//
// An index is built lazily, the first time a statement reads a table (a
// column's, the first time a statement compares the column), and
// lives until the owner calls `invalidate` (the store does after every write
// it applies). Only tables with a one-column primary key whose non-null
// values all have one kind get an index; everything else takes the plain
// scan. The index only narrows the candidate rows: the statement still
// evaluates its whole condition on each of them, so the answer is exactly
// the scan's. The same owner keeps copies of the columns a scan's
// condition reads (`cells`), dropped with the indexes. Not thread-safe: used
// on the thread that owns the tables.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agentdata-model/model.hpp"

namespace agentdata {

class KeyIndex {
 public:
  // The rows' key values with their positions, ordered by value (the store's
  // total order), ties by position.
  std::vector<std::pair<Value, std::size_t>> entries;
  std::string column;
  std::size_t position = SIZE_MAX;  // the key column's place in the table's columns
  bool complete = false;            // every row has a non-null key
  // Complete, and the rows stored in key order (ties included), so that a
  // scan reads them as ORDER BY key does.
  bool stored_in_order = false;

  // A run [first, second) of `entries`.
  using Span = std::pair<std::size_t, std::size_t>;

  static std::optional<KeyIndex> build(const TableDescription& table, const std::vector<Row>& rows);
  // The same over any column of the table (none when the table has no such
  // column, or its non-null values have more than one kind or a kind other
  // than integers and texts).
  static std::optional<KeyIndex> build_column(const TableDescription& table, const std::vector<Row>& rows,
                                              std::string_view column);
  // The entries whose key compares with `literal` as `op` (one of = < > <=
  // >=) says; none for an operator it cannot serve. NULL matches nothing.
  std::optional<Span> span(std::string_view op, const Value& literal) const;
  // The row positions of the entries in `spans`, ascending.
  std::vector<std::size_t> positions(const std::vector<Span>& spans) const;
  // The same for one run.
  std::vector<std::size_t> positions(Span span) const;
  // Row positions in the stable order of ORDER BY key (ASC or DESC):
  // `visit` is called for each until it returns false. Needs `complete`.
  template <class F>
  void in_order(bool ascending, F&& visit) const;
};

// One column's cells of a stored table copied out in row order, so that a
// scan's condition reads them side by side instead of in each record's own
// block: values[i] is record i's cell (record_cell's answer), a null Value
// where `missing[i]` says the record has no cell of that name.
struct ColumnCells {
  std::vector<Value> values;
  std::vector<bool> missing;  // empty when every record has the cell
  const Value* at(std::size_t row) const { return !missing.empty() && missing[row] ? nullptr : &values[row]; }
};

class KeyIndexes {
 public:
  // The index of `table` over `rows`, built on first use; null when the
  // table has no usable index.
  const KeyIndex* find(const TableDescription& table, const std::vector<Row>& rows);
  // The index of one column of `table` over `rows` (the primary key's is
  // `find`'s), built on first use; null when the column has no usable index.
  const KeyIndex* column(const TableDescription& table, const std::vector<Row>& rows, std::string_view column);
  // The cells of the column at `position` of `table` (its `column`) over
  // `rows`, copied on first use.
  const ColumnCells& cells(const TableDescription& table, const std::vector<Row>& rows, std::size_t position);
  void invalidate() {
    cache_.clear();
    columns_.clear();
    cells_.clear();
  }

 private:
  std::map<std::string, std::optional<KeyIndex>, std::less<>> cache_;
  // By table, then column.
  std::map<std::string, std::map<std::string, std::optional<KeyIndex>, std::less<>>, std::less<>> columns_;
  // By table, then column position.
  std::map<std::string, std::map<std::size_t, ColumnCells>, std::less<>> cells_;
};

template <class F>
void KeyIndex::in_order(bool ascending, F&& visit) const {
  if (ascending) {
    for (const auto& e : entries)
      if (!visit(e.second)) return;
    return;
  }
  // Descending keys; equal keys keep their scan order, as a stable sort does.
  std::size_t hi = entries.size();
  while (hi > 0) {
    std::size_t lo = hi - 1;
    while (lo > 0 && Value::compare(entries[lo - 1].first, entries[hi - 1].first) == 0) --lo;
    for (std::size_t i = lo; i < hi; ++i)
      if (!visit(entries[i].second)) return;
    hi = lo;
  }
}

}  // namespace agentdata
