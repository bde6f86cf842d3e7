/*
 * Shapes query results for a grid and rewrites statements so that one page is fetched at a time.
 * page_sql asks for one row more than a page holds; GridPage::from_page takes over the first
 * result, and append adds later ones as long as their columns agree. Sorting hands back row
 * positions and leaves the rows in place, so further pages can still be appended. The statement
 * checks work on tokens from statement::tokens, not on raw text.
 */
#include "agentdata/page.hpp"

#include <algorithm>
#include <numeric>

#include "agentdata/statement.hpp"
#include "base/white_space.hpp"

namespace agentdata {

CellClass cell_class_of(const ColumnType& type) {
  using K = ColumnType::Kind;
  switch (type.kind) {
    case K::Int: case K::BigInt: case K::Float: case K::Numeric: return CellClass::Number;
    case K::Bool: return CellClass::Bool;
    case K::Uuid: return CellClass::Uuid;
    case K::Json: return CellClass::Json;
    default: return CellClass::Text;
  }
}

GridColumn grid::column_kind(const std::string& name, const ColumnType& type) {
  return GridColumn{name, type, cell_class_of(type)};
}

GridPage GridPage::from_page(const ResultPage& page) {
  GridPage g;
  g.columns.reserve(page.columns.size());
  for (const auto& [name, type] : page.columns) g.columns.push_back(grid::column_kind(name, type));
  g.rows = page.rows;
  g.truncated = page.truncated;
  return g;
}

bool GridPage::append(const ResultPage& page) {
  if (page.columns.size() != columns.size()) return false;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (page.columns[i].first != columns[i].name || !(page.columns[i].second == columns[i].type)) return false;
  }
  rows.insert(rows.end(), page.rows.begin(), page.rows.end());
  // The flag describes the end of the grid, which is now the new page, so it is replaced and not
  // combined with the old one.
  truncated = page.truncated;
  return true;
}

// The result indexes into rows as they are now; an order taken before an append lacks the new
// rows. An unknown column gives the stored order.
std::vector<std::size_t> GridPage::sorted_rows(std::size_t column, bool ascending) const {
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (column >= columns.size()) return order;
  auto cell = [&](std::size_t r) -> const Value* {
    const auto& row = rows[r];
    if (column >= row.size() || row[column].is_null()) return nullptr;
    return &row[column];
  };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const Value* x = cell(a);
    const Value* y = cell(b);
    // An empty x never goes before y, not even when both are empty, which keeps this a valid
    // strict ordering for stable_sort.
    if (x == nullptr) return false;
    if (y == nullptr) return true;
    auto o = Value::compare(*x, *y);
    // Descending flips the test instead of reversing the finished order, so ties keep their row
    // order and empty cells stay last.
    return ascending ? o < 0 : o > 0;
  });
  return order;
}

std::vector<std::string> GridPage::row_texts(std::size_t row) const {
  std::vector<std::string> out;
  if (row >= rows.size()) return out;
  out.reserve(rows[row].size());
  for (const auto& v : rows[row]) out.push_back(v.to_text());
  return out;
}

std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string grid::to_csv(const GridPage& page) {
  std::string out;
  for (std::size_t i = 0; i < page.columns.size(); ++i) {
    if (i) out.push_back(',');
    out += csv_field(page.columns[i].name);
  }
  out.push_back('\n');
  for (const auto& row : page.rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i) out.push_back(',');
      out += csv_field(row[i].to_text());
    }
    out.push_back('\n');
  }
  return out;
}

std::string_view strip_statement_end(std::string_view statement) {
  const auto toks = statement::tokens(statement);
  std::string_view out = statement;
  if (!toks.empty() && toks.back().text == ";") out = statement.substr(0, toks.back().offset);
  // Trailing Unicode white space only; leading text stays as written.
  const std::string_view trimmed = base::trim_white_space(out);
  // The pointer difference is the width of the leading white space the trim took off; adding it
  // back keeps the start, so "  a  " gives "  a".
  return out.substr(0, static_cast<std::size_t>(trimmed.data() - out.data()) + trimmed.size());
}

bool has_top_level_limit(std::string_view statement) {
  // A LIMIT in parentheses belongs to a subquery: in "SELECT * FROM (SELECT 1 LIMIT 5) x" it sits
  // at depth 1 and does not count.
  long long depth = 0;
  for (const Token& t : statement::tokens(statement)) {
    if (t.text == ")") {
      --depth;
    } else if (t.text == "(") {
      ++depth;
    } else if (depth == 0 && t.text.size() == 5 && statement::is_word(t.text, "LIMIT")) {
      return true;
    }
  }
  return false;
}

bool is_pageable(std::string_view statement) {
  const auto toks = statement::tokens(statement);
  if (toks.empty()) return false;
  const auto head = toks.front().text;
  return head == "(" || statement::is_word(head, "WITH") || statement::is_word(head, "VALUES") ||
         statement::is_word(head, "SELECT");
}

bool depth_goes_negative(std::string_view statement) {
  // The running depth decides, not the final one: "1 ) ( 2" ends at 0 but passes through -1, so
  // the answer is true.
  long long depth = 0;
  for (const Token& t : statement::tokens(statement)) {
    if (t.text == "(") ++depth;
    if (t.text == ")" && --depth < 0) return true;
  }
  return false;
}

std::string page_sql(std::string_view statement, std::uint64_t offset, std::uint64_t limit) {
  // A surplus ")" could close the wrapper's own parenthesis and let the rest
  // of the text run as a statement of its own: such text is never wrapped.
  if (has_top_level_limit(statement) || !is_pageable(statement) || depth_goes_negative(statement)) {
    return std::string(statement);
  }
  // A page of 100 asks for 101 rows, the extra one telling whether more follow. The largest limit
  // stays as it is, since adding one would wrap to 0.
  const std::uint64_t asked = limit == UINT64_MAX ? limit : limit + 1;
  std::string out = "SELECT * FROM (\n";
  // A ";" left in place would end the statement inside the wrapper. The line break added after the
  // text keeps a trailing "--" comment from swallowing the closing parenthesis.
  out += strip_statement_end(statement);
  out += "\n) q LIMIT ";
  out += std::to_string(asked);
  out += " OFFSET ";
  out += std::to_string(offset);
  return out;
}

}  // namespace agentdata
