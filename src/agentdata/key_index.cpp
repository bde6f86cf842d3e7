/*
 * Sorts one column's values together with their row positions, so that a comparison becomes a
 * binary search for a run of entries, and the run is then turned back into ascending row
 * positions. The owner of the tables goes through a per-table cache that builds each index, or
 * copy of a column, on first request and then returns the same object. The cache goes by table
 * name and column alone and never compares the rows with those it was built from, so it must be
 * invalidated after every change to them. A column that cannot be indexed is cached as well, as an
 * empty optional, and is not tried again.
 */
#include "agentdata/key_index.hpp"

#include <algorithm>

#include "agentdata/sqlish.hpp"

namespace agentdata {

std::optional<KeyIndex> KeyIndex::build(const TableDescription& table, const std::vector<Row>& rows) {
  if (table.primary_key.size() != 1) return std::nullopt;
  return build_column(table, rows, table.primary_key.front());
}

std::optional<KeyIndex> KeyIndex::build_column(const TableDescription& table, const std::vector<Row>& rows,
                                               std::string_view column) {
  KeyIndex ix;
  ix.column = std::string(column);
  // Stays SIZE_MAX when no described column has the name; the check below relies on that to tell
  // an unknown column.
  for (std::size_t i = 0; i < table.columns.size(); ++i)
    if (table.columns[i].name == ix.column) ix.position = i;
  // The primary key is always a column of its table; any other column is
  // only indexed when the table has it.
  if (ix.position == SIZE_MAX && (table.primary_key.size() != 1 || table.primary_key.front() != column)) {
    return std::nullopt;
  }
  ix.entries.reserve(rows.size());
  std::optional<Value::Kind> kind;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Value* v = record_cell(rows[i], ix.column, ix.position);
    // Rows skipped here leave `entries` shorter than `rows`, which is what makes `complete` false.
    if (v == nullptr || v->is_null()) continue;
    if (!kind) kind = v->kind();
    if (v->kind() != *kind) return std::nullopt;  // mixed kinds: the scan serves them
    ix.entries.emplace_back(*v, i);
  }
  // With no non-null value there is no kind to refuse: the result is a usable index without
  // entries, not nullopt.
  if (kind && *kind != Value::Kind::Int && *kind != Value::Kind::Text) return std::nullopt;
  ix.complete = ix.entries.size() == rows.size();
  // Entries were appended in row order, so a stable sort leaves equal keys by ascending position:
  // keys 5, 3, 5 become (3, 1), (5, 0), (5, 2).
  std::stable_sort(ix.entries.begin(), ix.entries.end(),
                   [](const auto& a, const auto& b) { return Value::compare(a.first, b.first) < 0; });
  if (ix.complete) {
    ix.stored_in_order = true;
    for (std::size_t i = 0; i < ix.entries.size() && ix.stored_in_order; ++i) {
      ix.stored_in_order = ix.entries[i].second == i;
    }
  }
  return ix;
}

// Over keys 1, 3, 3, 7 and the literal 3: "=" gives {1, 3}, "<" {0, 1}, "<=" {0, 3}, ">" {3, 4}
// and ">=" {1, 4}. A literal that matches nothing gives an empty run, while nullopt tells the
// caller to find the rows another way.
std::optional<KeyIndex::Span> KeyIndex::span(std::string_view op, const Value& literal) const {
  if (literal.is_null()) return Span{0, 0};  // a comparison with NULL holds for no row
  // The store's order through the per-record fast compare: the keys of an
  // index have one kind, a literal may have any.
  const auto below = [](const auto& e, const Value& v) { return sqlish::compare_values(e.first, v) < 0; };
  const auto above = [](const Value& v, const auto& e) { return sqlish::compare_values(v, e.first) < 0; };
  // Only the bounds the operator needs are searched: each search reads
  // entries far apart in memory.
  const auto begin = entries.begin();
  const auto lower = [&] {
    return static_cast<std::size_t>(std::lower_bound(begin, entries.end(), literal, below) - begin);
  };
  // Equality passes its lower bound as `from`, since no entry before it can be equal; the other
  // operators search from 0.
  const auto upper = [&](std::size_t from) {
    return static_cast<std::size_t>(
        std::upper_bound(begin + static_cast<std::ptrdiff_t>(from), entries.end(), literal, above) - begin);
  };
  const char a = op.empty() ? '\0' : op[0];
  const bool eq = op.size() == 2 && op[1] == '=';
  if (op.size() == 1 && a == '=') {
    const std::size_t lo = lower();
    return Span{lo, upper(lo)};
  }
  // Without this "<>" would pass for "<" below, where only the first character is looked at.
  if (op.size() > 2 || (op.size() == 2 && !eq)) return std::nullopt;
  if (a == '<') return eq ? Span{0, upper(0)} : Span{0, lower()};
  if (a == '>') return eq ? Span{lower(), entries.size()} : Span{upper(0), entries.size()};
  return std::nullopt;
}

// Spans are joined without removing repeats, so they must not overlap if each row is to appear
// once.
std::vector<std::size_t> KeyIndex::positions(const std::vector<Span>& spans) const {
  std::vector<std::size_t> out;
  std::size_t named = 0;
  for (const auto& [lo, hi] : spans) named += hi - lo;
  out.reserve(named);
  for (const auto& [lo, hi] : spans)
    for (std::size_t i = lo; i < hi; ++i) out.push_back(entries[i].second);
  // Runs from a table stored in key order are often ascending already, and the check spares them
  // the sort.
  if (!std::is_sorted(out.begin(), out.end())) std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::size_t> KeyIndex::positions(Span span) const {
  std::vector<std::size_t> out;
  out.reserve(span.second > span.first ? span.second - span.first : 0);
  for (std::size_t i = span.first; i < span.second; ++i) out.push_back(entries[i].second);
  if (!std::is_sorted(out.begin(), out.end())) std::sort(out.begin(), out.end());
  return out;
}

// The pointer stays good while other tables are added, because map nodes do not move; `invalidate`
// ends its life.
const KeyIndex* KeyIndexes::find(const TableDescription& table, const std::vector<Row>& rows) {
  auto it = cache_.find(table.name);
  if (it == cache_.end()) it = cache_.emplace(table.name, KeyIndex::build(table, rows)).first;
  return it->second ? &*it->second : nullptr;
}

const ColumnCells& KeyIndexes::cells(const TableDescription& table, const std::vector<Row>& rows,
                                     std::size_t position) {
  auto t = cells_.find(table.name);
  if (t == cells_.end()) t = cells_.emplace(table.name, std::map<std::size_t, ColumnCells>{}).first;
  auto it = t->second.find(position);
  if (it != t->second.end()) return it->second;
  ColumnCells out;
  const std::string_view name = position < table.columns.size() ? std::string_view(table.columns[position].name) : "";
  out.values.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Value* v = record_cell(rows[i], name, position);
    // The flags are allocated at the first record without the cell. With three rows and only row 1
    // lacking it, `missing` becomes false, true, false.
    if (v == nullptr && out.missing.empty()) out.missing.assign(rows.size(), false);
    if (v == nullptr) out.missing[i] = true;
    // A null is pushed even for a missing cell, so that values[i] keeps belonging to row i.
    out.values.push_back(v != nullptr ? *v : Value{});
  }
  return t->second.emplace(position, std::move(out)).first->second;
}

const KeyIndex* KeyIndexes::column(const TableDescription& table, const std::vector<Row>& rows,
                                   std::string_view column) {
  // Sent to `find` so that the primary key has one index, not a second copy under `columns_`.
  if (table.primary_key.size() == 1 && table.primary_key.front() == column) return find(table, rows);
  auto t = columns_.find(table.name);
  if (t == columns_.end()) t = columns_.emplace(table.name, std::map<std::string, std::optional<KeyIndex>, std::less<>>{}).first;
  auto it = t->second.find(column);
  if (it == t->second.end()) it = t->second.emplace(std::string(column), KeyIndex::build_column(table, rows, column)).first;
  return it->second ? &*it->second : nullptr;
}

}  // namespace agentdata
