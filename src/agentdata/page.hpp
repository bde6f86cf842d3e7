#pragma once
// Query paging and result pages: the page record a reply carries, the paging
// wrapper that asks the engine for one page plus one row, and the results
// grid's model (pages appended, column classes, row order, row texts, CSV).
// Plain computation on owned values; the grid lives on the frame thread and
// its sorts may run on a worker over a copy.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agentdata-model/model.hpp"
#include "agentdata-model/records.hpp"

namespace agentdata {

// The display class of a result column.
enum class CellClass : std::uint8_t { Text = 0, Number = 1, Bool = 2, Uuid = 3, Json = 4 };
CellClass cell_class_of(const ColumnType& type);

struct GridColumn {
  std::string name;
  ColumnType type;
  CellClass cell_class = CellClass::Text;
  friend bool operator==(const GridColumn&, const GridColumn&) = default;
};

// The results grid's model of one query: the first page with every further
// page appended.
struct GridPage {
  std::vector<GridColumn> columns;
  std::vector<std::vector<Value>> rows;
  bool truncated = false;

  static GridPage from_page(const ResultPage& page);
  // Appends a further page whose columns equal the first page's (names byte
  // for byte, types); false and no change otherwise.
  bool append(const ResultPage& page);
  // Row positions ordered by one column: missing and Null cells last in both
  // directions, the rest by Value::compare, stable.
  std::vector<std::size_t> sorted_rows(std::size_t column, bool ascending) const;
  std::vector<std::string> row_texts(std::size_t row) const;
};

namespace grid {
GridColumn column_kind(const std::string& name, const ColumnType& type);
// The CSV text of a page: header line, one line per row, each ended by LF.
std::string to_csv(const GridPage& page);
}  // namespace grid

// A field quoted when it holds a comma, a double quote, CR or LF.
std::string csv_field(std::string_view text);

// The paging wrapper: a pageable statement without a top-level LIMIT becomes
// "SELECT * FROM (\n{stmt}\n) q LIMIT {limit+1} OFFSET {offset}"; any other
// statement, and any whose parenthesis depth goes negative, runs unchanged.
std::string page_sql(std::string_view statement, std::uint64_t offset, std::uint64_t limit);
std::string_view strip_statement_end(std::string_view statement);
bool has_top_level_limit(std::string_view statement);
bool is_pageable(std::string_view statement);
// True when a ")" without a matching "(" occurs anywhere in the tokens.
bool depth_goes_negative(std::string_view statement);

}  // namespace agentdata
