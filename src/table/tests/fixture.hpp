#pragma once
// Shared test rows: a row is a list of cells; columns read one cell each.
#include <string>
#include <vector>

#include "table/tree.hpp"

namespace table::testing {

using Row = std::vector<CellValue>;

inline CellValue T(const char* s) { return CellValue::text(s); }
inline CellValue I(std::int64_t v) { return CellValue::integer(v); }
inline CellValue F(double v) { return CellValue::floating(v); }

inline TreeColumn<Row> col(std::string title, std::size_t index, Aggregate agg = Aggregate::None) {
  TreeColumn<Row> c;
  c.title = std::move(title);
  c.aggregate = static_cast<std::uint8_t>(agg);
  c.value_of = [index](const Row& r) { return index < r.size() ? r[index] : CellValue{}; };
  return c;
}

inline std::string key(std::initializer_list<const char*> parts) {
  std::string k;
  for (const char* p : parts) k = tree::join_key(k, p);
  return k;
}

}  // namespace table::testing
