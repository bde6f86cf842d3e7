/*
 * Flattens a change set into display rows: a row change with cells gives one line per cell, and
 * one without cells gives a single line with just its kind and path. Each value goes through
 * `value_text` with the view's own field, so the inspector shows the decimals that field's format
 * asks for. The ordinary lines are added first, then the notice for an empty table, and last the
 * shape notice at the front, an order the keys and the emptiness test rely on.
 */
#include "dataview/inspection.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/float_text.hpp"
#include "json/writer.hpp"

namespace dataview::inspection {

namespace {

constexpr std::string_view kNoValue = "\u2014";
constexpr std::string_view kMinus = "\u2212";

// The decimals and the percent flag of a "DP"n or "PC"n format.
struct Fixed {
  int decimals = 0;
  bool percent = false;
};

// Accepts two letters, an optional plus and digits with a value up to 9: "DP2" gives 2 decimals,
// "PC+1" gives 1 with the percent flag. "DP+", "DP12" and "DPx" give none, and the caller falls
// back to the plain form.
std::optional<Fixed> fixed_of(const FieldSpec* field) {
  if (!field || !field->format || field->format->size() < 3) return std::nullopt;
  const std::string_view f = *field->format;
  const std::string_view prefix = f.substr(0, 2);
  if (prefix != "DP" && prefix != "PC") return std::nullopt;
  std::string_view rest = f.substr(2);
  // The size check above leaves at least one character here, so `front` is valid; only the plus
  // can empty the rest.
  if (rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  unsigned n = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
    // Testing after each digit also keeps `n` from overflowing on a long run of digits. Leading
    // zeros pass, so "DP02" means 2.
    if (n > 9) return std::nullopt;
  }
  return Fixed{static_cast<int>(n), prefix == "PC"};
}

// Exactly `decimals` decimals, rounded to nearest on the exact value with
// ties to even, no grouping.
std::string fixed_text(double v, int decimals) {
  if (!std::isfinite(v)) return base::plain_float_text(v);
  // The largest double has 309 digits before the point; with a sign, the point and at most 9
  // decimals that is 320 characters, so the conversion fits as long as `decimals` comes from
  // `fixed_of`.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

// A JSON array keeps the path's steps apart whatever characters they hold: the steps "Macro" and
// "a, b" give ["Macro","a, b"].
std::string path_text(const RowPath& path) {
  std::string out;
  json::Writer w(out);
  w.begin_array();
  for (const std::string& s : path) w.string(s);
  w.end_array();
  return out;
}

std::string_view kind_text(ChangeKind k) {
  switch (k) {
    case ChangeKind::Added:
      return "Added";
    case ChangeKind::Removed:
      return "Removed";
    case ChangeKind::Changed:
      break;
  }
  return "Changed";
}

const FieldSpec* field_of(const DataViewSpec& view, const CellKey& key) {
  // A key with a pivot belongs to the pivot columns, even if a plain column has the same id. An id
  // found in neither case gives null, which `value_text` takes as no format.
  const auto& list = key.pivot ? view.pivot_columns : view.columns;
  for (const FieldSpec& f : list) {
    if (f.id == key.column) return &f;
  }
  return nullptr;
}

FieldSpec column(std::string id, std::string name) {
  FieldSpec f(std::move(id));
  f.name = std::move(name);
  return f;
}

}  // namespace

std::string value_text(const std::optional<FieldValue>& value, const FieldSpec* field) {
  if (!value) return std::string(kNoValue);
  if (const auto* s = std::get_if<std::string>(&*value)) return *s;
  const double d = std::get<double>(*value);
  if (const auto fixed = fixed_of(field)) {
    // The value is a fraction, so 0.1234 under "PC1" becomes 12.34 and then "12.3%". A product
    // that overflows to infinity is caught by the finite check in `fixed_text`.
    if (fixed->percent) return fixed_text(d * 100, fixed->decimals) + "%";
    return fixed_text(d, fixed->decimals);
  }
  return base::plain_float_text(d);
}

ValueMap base_cells(std::string_view kind, std::string_view path) {
  return ValueMap{{"change", std::string(kind)}, {"path", std::string(path)}};
}

TableDocument changes(const ChangeSet& set, const DataViewSpec& view) {
  TableDocument doc;
  doc.spec.name = "Changes \u00b7 " + view.name;
  doc.spec.columns = {column("column", "Column"), column("before", "Previous"), column("after", "Current"),
                      column("delta", "\u0394 prev"), column("path", "Row path"), column("change", "Change"),
                      column("pivot", "Pivot")};
  doc.spec.include_leaves = true;
  std::size_t lines = 1;
  // The minimum of 1 matches the loop below, where a change without cells still takes a line; the
  // starting 1 leaves room for a notice row.
  for (const auto& [path, change] : set.rows) lines += std::max<std::size_t>(change.cells.size(), 1);
  doc.rows.reserve(lines);

  auto add = [&](ValueMap values) {
    RowDraft row;
    row.key = std::to_string(doc.rows.size());
    row.cells = std::move(values);
    doc.rows.push_back(std::move(row));
  };
  for (const auto& [path, change] : set.rows) {
    const std::string text = path_text(path);
    const std::string_view kind = kind_text(change.kind);
    if (change.cells.empty()) {
      add(base_cells(kind, text));
      continue;
    }
    for (const auto& [key, cell] : change.cells) {
      const FieldSpec* field = field_of(view, key);
      ValueMap values = base_cells(kind, text);
      values.emplace("pivot", key.pivot.value_or(""));
      values.emplace("column", key.column);
      values.emplace("before", value_text(cell.before, field));
      values.emplace("after", value_text(cell.after, field));
      // Without a delta the line has no "delta" entry at all, unlike "before" and "after", which
      // show a dash for a missing value.
      if (cell.delta) {
        const double d = *cell.delta;
        const std::string_view sign = d < 0 ? kMinus : d > 0 ? std::string_view("+") : std::string_view();
        values.emplace("delta", std::string(sign) + value_text(FieldValue(std::fabs(d)), field));
      }
      add(std::move(values));
    }
  }
  // This runs before the shape row goes in, so a change of shape alone shows both notices.
  if (doc.rows.empty()) {
    RowDraft none;
    none.key = "none";
    none.cells = ValueMap{{"change", std::string("No changes at the displayed precision")}};
    doc.rows.push_back(std::move(none));
  }
  if (set.shape_changed) {
    RowDraft shape;
    shape.key = "shape";
    shape.cells = ValueMap{{"change", std::string("Tree / pivot shape changed")}};
    doc.rows.insert(doc.rows.begin(), std::move(shape));
  }
  return doc;
}

}  // namespace dataview::inspection
