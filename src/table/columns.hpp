#pragma once
// Grid columns from field specifications: a data view's fields become
// `ColumnSpec`s and then typed tree columns, with the hidden derived-extreme
// columns that bar renderers need, and two small readers of a view's fields
// (field by label, renamed fields; the view's sort key is the data view
// build's). Pure functions.
//
// The fields are the data view model's own records (`dataview::FieldSpec`,
// `dataview::DataViewSpec`); the grid reads only their ids, names, formats,
// cell styles, aggregation, sort and hidden members.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dataview/spec.hpp"
#include "table/cell_value.hpp"
#include "table/tree.hpp"

namespace table {

using dataview::AggregationType;
using dataview::DataViewSpec;
using dataview::FieldSpec;
using dataview::SortOrder;
using dataview::WireCellType;

// What the grid shows a field as: its name when present, else its id. An
// empty name stays the label here (titles, sort keys, change columns and
// renames all follow the column title, which takes any present name), unlike
// `FieldSpec::label`, which falls back to the id for an empty name as the
// configuration dialog shows fields.
inline const std::string& grid_label(const FieldSpec& field) { return field.name ? *field.name : field.id; }

// SUM/SUM_ABS -> Sum, AVG -> Mean, MIN, MAX, COUNT, CONCAT/DISTINCT -> Same;
// absent, NONE, CUM_SUM, CUSTOM, CODE, CALCULATE and other texts None.
Aggregate aggregate_of(const std::optional<AggregationType>& aggregation_type);

// (field id, column index) per field, pointing at the field's own column.
using NameIndex = std::vector<std::pair<std::string, std::size_t>>;

namespace build {

ColumnSpec column_spec_from_field(const FieldSpec& field);
std::optional<std::string> field_id_for_label(const DataViewSpec& spec, std::string_view label);

}  // namespace build

std::vector<std::pair<std::string, std::string>> renamed_fields(const DataViewSpec& old_spec,
                                                                const DataViewSpec& new_spec);

// The attributes of a spec as a column definition (title, width, hidden,
// alignment, aggregate, number format, style; header alignment 1).
ColumnDef column_def_from_spec(const ColumnSpec& spec);

// A derived extreme column of `base` (code 0 maximum, 1 minimum): titled
// "{title}#{code}", width 110, hidden.
ColumnDef derived_column_def(const std::string& base_title, std::size_t base, std::uint8_t code);

// Enters every derived column of `columns` into the tree's derived extremes.
template <class R>
void register_derived(Tree<R>& tree) {
  for (std::size_t i = 0; i < tree.value_columns.size(); ++i) {
    const auto& c = tree.value_columns[i];
    if (c.is_extreme()) tree.derived_extremes[DerivedKey{c.derived_base, c.derived_min ? std::uint8_t{1} : std::uint8_t{0}}] = i;
  }
}

template <class R>
using Accessors = std::unordered_map<std::string, std::function<CellValue(const R&)>>;

// Typed columns for specs whose id names an accessor, each followed by the
// derived extreme columns its renderer needs. Specs without an accessor are
// skipped.
template <class R>
std::vector<TreeColumn<R>> build_columns(const std::vector<ColumnSpec>& specs, const Accessors<R>& accessors,
                                         const RendererTable& renderers) {
  std::vector<TreeColumn<R>> out;
  for (const ColumnSpec& spec : specs) {
    auto it = accessors.find(spec.id);
    if (it == accessors.end()) continue;
    TreeColumn<R> c;
    static_cast<ColumnDef&>(c) = column_def_from_spec(spec);
    c.value_of = it->second;
    const RendererInfo* info = spec.style.renderer.empty() ? nullptr : renderers.get(spec.style.renderer);
    if (info) c.painter = info->painter;
    const std::size_t base = out.size();
    out.push_back(std::move(c));
    if (!info) continue;
    for (std::uint8_t code : info->extremes) {
      TreeColumn<R> d;
      static_cast<ColumnDef&>(d) = derived_column_def(spec.title, base, code);
      d.value_of = [](const R&) { return CellValue{}; };
      out.push_back(std::move(d));
    }
  }
  return out;
}

// Columns for a list of fields whose rows carry no values (reply trees):
// every getter yields Empty. Returns the columns and the name index.
template <class R>
std::pair<std::vector<TreeColumn<R>>, NameIndex> columns_from_fields(const std::vector<FieldSpec>& fields) {
  std::vector<ColumnSpec> specs;
  Accessors<R> accessors;
  for (const FieldSpec& f : fields) {
    specs.push_back(build::column_spec_from_field(f));
    accessors[f.id] = [](const R&) { return CellValue{}; };
  }
  auto columns = build_columns<R>(specs, accessors, cell_renderer_table());
  NameIndex index;
  std::size_t field = 0;
  for (std::size_t i = 0; i < columns.size() && field < fields.size(); ++i) {
    if (columns[i].derived) continue;
    index.emplace_back(fields[field++].id, i);
  }
  return {std::move(columns), std::move(index)};
}

}  // namespace table
