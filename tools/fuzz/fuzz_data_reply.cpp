// libFuzzer target: the data service's replies: a data response (rows,
// errors, warnings), a stored document, and the catalogue replies (data
// types, roles, properties, fields, default views).
//
// A data response is decoded both ways, straight into rows and through the
// records, and the two results must be the same (numbers compared by their
// bits, so NaN cells compare too): a difference aborts.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tavrin-dataview/catalogue_records.hpp"
#include "tavrin-dataview/records.hpp"
#include "tavrin-dataview/rows.hpp"

namespace {

bool same_cells(const dataview::CellMap& a, const dataview::CellMap& b) {
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i->first != j->first || i->second.index() != j->second.index()) return false;
    if (const double* d = std::get_if<double>(&i->second)) {
      if (std::bit_cast<std::uint64_t>(*d) != std::bit_cast<std::uint64_t>(std::get<double>(j->second))) return false;
    } else if (std::get<std::string>(i->second) != std::get<std::string>(j->second)) {
      return false;
    }
  }
  return true;
}

bool same_fan(const dataview::PivotFan& a, const dataview::PivotFan& b) {
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i->first != j->first || !same_cells(i->second, j->second)) return false;
  }
  return true;
}

// Rows nest no deeper than the reader's level limit allows.
template <class Node>
bool same_nodes(const std::vector<Node>& a, const std::vector<Node>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].key != b[i].key || !same_cells(a[i].cells, b[i].cells) || !same_fan(a[i].fan, b[i].fan) ||
        !same_nodes(a[i].children, b[i].children)) {
      return false;
    }
  }
  return true;
}

bool same_result(const dataview::DataResult& a, const dataview::DataResult& b) {
  if (a.request != b.request || a.warnings != b.warnings || a.outcome.index() != b.outcome.index()) return false;
  if (const auto* t = a.tree()) {
    const auto* u = b.tree();
    if (t->totals.has_value() != u->totals.has_value()) return false;
    if (t->totals && !same_cells(t->totals_cells().to_map(), u->totals_cells().to_map())) return false;
    return same_nodes(t->drafts(t->rows), u->drafts(u->rows));
  }
  if (const auto* p = a.pivot()) {
    const auto* q = b.pivot();
    if (p->column_keys != q->column_keys || p->total.has_value() != q->total.has_value()) return false;
    if (p->total && !same_nodes(std::vector{p->draft(*p->total)}, std::vector{q->draft(*q->total)})) return false;
    return same_nodes(p->drafts(p->rows), q->drafts(q->rows));
  }
  return *a.failure() == *b.failure();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  namespace w = tavrin_dataview::wire;
  const auto direct = w::decode_data_response(text, 7);
  const auto records = w::decode_records_response(text, 7);
  if (!same_result(direct, records)) std::abort();
  (void)w::decode_document(text);
  (void)w::read_data_response(text);
  (void)w::decode_types(text);
  (void)w::decode_roles(text);
  (void)w::decode_properties(text);
  (void)w::decode_fields(text);
  (void)w::decode_defaults(text);
  return 0;
}
