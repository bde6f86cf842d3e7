#pragma once
// The row snapshot: how a page of query rows becomes the results grid's row
// tree. A first page builds a snapshot, a further page joins the shown rows
// (appended incrementally: the base's built rows are reused, never rebuilt,
// with output equal to a full rebuild over the joined rows), and a
// projection orders and filters a snapshot for a sort or a results filter.
//
// Everything here is a pure function of owned or shared read-only inputs:
// no state, no locks, safe on any thread. Snapshots are published as
// shared_ptr<const ...> and never change after they are built.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "agentdata-model/model.hpp"
#include "agentdata-model/service.hpp"
#include "agentdata/page.hpp"
#include "table/cell_value.hpp"
#include "table/filter.hpp"
#include "table/tree.hpp"

namespace agentdata_pane {

using agentdata::GridPage;  // the result grid: all pages joined
using agentdata::QueryPage;
using agentdata::Value;

// Cell texts longer than this many characters are cut and end in "…".
inline constexpr std::size_t kCellTextMax = 2048;
inline constexpr float kColumnWidth = 110.0f;

// One leaf of the results grid: its key (the row's identity in the grid),
// its position in the page and a copy of its values.
struct ResultRow {
  std::string key;
  std::size_t position = 0;
  std::vector<Value> values;
  friend bool operator==(const ResultRow&, const ResultRow&) = default;
};

struct ModelColumn {
  std::string title;
  float width = kColumnWidth;
  bool right_aligned = false;  // a Number column
  friend bool operator==(const ModelColumn&, const ModelColumn&) = default;
};

// The grid's row tree reads its leaves by index into the model's rows, which
// it shares, so a model is built once and never copied row by row.
using RowTree = table::Tree<std::uint32_t>;

// The row model: a leading "#" column (the key text), one column per page
// column, and one leaf per listed row position in the given order, under a
// single root. `tree` is the grid engine's row tree over `rows`.
struct RowModel {
  std::vector<ModelColumn> columns;
  std::shared_ptr<const std::vector<ResultRow>> rows;
  std::shared_ptr<const RowTree> tree;
  std::size_t row_count() const { return rows ? rows->size() : 0; }
};

// What the adapter keeps as a tab's shown rows.
struct RowsSnapshot {
  GridPage grid;
  std::optional<std::vector<std::string>> keys;  // usable key column names
  // The key columns the rows were asked to be keyed by, usable or not: the
  // adapter compares them with its tab's key columns to know whether the
  // shown rows must be keyed again.
  std::optional<std::vector<std::string>> asked_keys;
  RowModel model;                                // page order
  // The key texts of the rows when `keys` is set: lets a further page
  // check its keys against the shown ones without re-keying them.
  std::shared_ptr<const std::unordered_set<std::string>> key_set;
  std::size_t row_count() const { return grid.rows.size(); }
};

// A tab's sorted and filtered order of its rows.
struct Projection {
  RowModel model;
};

using SharedRows = std::shared_ptr<const RowsSnapshot>;
using SharedProjection = std::shared_ptr<const Projection>;

// A results grid's sort: the column name and its direction.
struct ResultSort {
  enum class Direction : std::uint8_t { Ascending = 0, Descending = 1 };
  std::string column;
  Direction direction = Direction::Ascending;
  friend bool operator==(const ResultSort&, const ResultSort&) = default;
};

namespace snapshot {

std::optional<std::vector<std::string>> usable_keys(const GridPage& page,
                                                    const std::optional<std::vector<std::string>>& keys);
RowModel build_in_order(const GridPage& page, const std::optional<std::vector<std::string>>& keys);
// Positions at or beyond the page's row count are skipped.
RowModel build(const GridPage& page, const std::optional<std::vector<std::string>>& keys,
               const std::vector<std::size_t>& order);
// The key text of a row: `row_label` of its key values, else "#{position+1}".
std::string row_key(const GridPage& page, std::size_t position, const std::optional<std::vector<std::string>>& keys);
table::CellValue cell(const Value& value);
// At most kCellTextMax Unicode scalar values; a longer text is cut there and
// "…" appended.
std::string cell_text(std::string_view text);
bool same_versions(const std::vector<agentdata::Migration>& a, const std::vector<agentdata::Migration>& b);

// The row tree over a model's rows (also what `build` ends with).
std::shared_ptr<const RowTree> build_tree(const std::vector<ModelColumn>& columns,
                                          std::shared_ptr<const std::vector<ResultRow>> rows);

}  // namespace snapshot

namespace rows {

SharedRows first_page(const QueryPage& page, const std::optional<std::vector<std::string>>& keys);
// None when the page's columns differ from the base's in number, names or
// types; the base is never changed.
std::optional<SharedRows> next_page(const RowsSnapshot& base, const QueryPage& page);
// The same result as `next_page`, built from scratch over the joined rows
// (the reference the incremental path must equal).
std::optional<SharedRows> next_page_rebuilt(const RowsSnapshot& base, const QueryPage& page);
// The snapshot's rows keyed afresh by other key columns, in page order; the
// snapshot is never changed. Equal to `first_page` of the same rows.
SharedRows keyed_again(const RowsSnapshot& snapshot, const std::optional<std::vector<std::string>>& keys);
SharedProjection project(const RowsSnapshot& snapshot, const std::optional<ResultSort>& sort,
                         const table::FilterSet& filter);
std::optional<std::vector<Value>> key_values(const RowsSnapshot& snapshot, std::size_t position);

}  // namespace rows

}  // namespace agentdata_pane
