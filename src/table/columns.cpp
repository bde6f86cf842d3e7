/*
 * Turns a field of a data view into a grid column in two steps: the field becomes a ColumnSpec
 * that still holds its format as text, then the spec becomes a ColumnDef with that format parsed.
 * The readers in between find and compare fields by grid_label, so they work on the labels the
 * grid shows.
 */
#include "table/columns.hpp"

#include <algorithm>

namespace table {

Aggregate aggregate_of(const std::optional<AggregationType>& t) {
  if (!t) return Aggregate::None;
  switch (t->kind()) {
    // The returned value no longer tells SumAbs from Sum.
    case AggregationType::Sum:
    case AggregationType::SumAbs:
      return Aggregate::Sum;
    case AggregationType::Avg:
      return Aggregate::Mean;
    case AggregationType::Min:
      return Aggregate::Min;
    case AggregationType::Max:
      return Aggregate::Max;
    case AggregationType::Count:
      return Aggregate::Count;
    case AggregationType::Concat:
    case AggregationType::Distinct:
      return Aggregate::Same;
    case AggregationType::None:
    case AggregationType::CumSum:
    case AggregationType::Custom:
    case AggregationType::Code:
    case AggregationType::Calculate:
    case AggregationType::Other:
      return Aggregate::None;
  }
  return Aggregate::None;
}

ColumnSpec build::column_spec_from_field(const FieldSpec& field) {
  ColumnSpec s = ColumnSpec::make(field.id);
  if (field.name) s = ColumnSpec::with_title(std::move(s), *field.name);
  s.hidden = field.hidden;
  if (field.format) s = ColumnSpec::with_format(std::move(s), *field.format);
  s.aggregate = static_cast<std::uint8_t>(aggregate_of(field.aggregation_type));
  if (field.cell_type) {
    const WireCellType& c = *field.cell_type;
    CellStyle style;
    // Without a type the renderer stays empty, and column_def_from_spec then leaves out the whole
    // style, colours and aliases included.
    style.renderer = c.type.value_or(std::string());
    if (c.color) style.colour = *c.color;
    if (c.background_color) style.background_colour = *c.background_color;
    if (c.text_color) style.text_colour = *c.text_color;
    style.options = c.value_color_aliases;
    s = ColumnSpec::with_style(std::move(s), std::move(style));
  }
  return s;
}

std::optional<std::string> build::field_id_for_label(const DataViewSpec& spec, std::string_view label) {
  // Among duplicate labels the first visible field wins.
  for (const FieldSpec& f : spec.columns)
    if (!f.hidden && grid_label(f) == label) return f.id;
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> renamed_fields(const DataViewSpec& old_spec,
                                                                const DataViewSpec& new_spec) {
  std::vector<std::pair<std::string, std::string>> out;
  const std::vector<FieldSpec> DataViewSpec::*lists[] = {&DataViewSpec::row_groupings, &DataViewSpec::column_groupings,
                                                        &DataViewSpec::columns, &DataViewSpec::pivot_columns};
  // Each list is compared only with its counterpart, so a field that moved to another list yields
  // no pair.
  for (auto list : lists) {
    for (const FieldSpec& f : old_spec.*list) {
      const auto& candidates = new_spec.*list;
      auto it = std::find_if(candidates.begin(), candidates.end(), [&](const FieldSpec& g) { return g.id == f.id; });
      if (it != candidates.end() && grid_label(*it) != grid_label(f)) out.emplace_back(grid_label(f), grid_label(*it));
    }
  }
  // A field renamed from Price to Cost in two lists gives the same pair twice; unique drops only
  // neighbours, hence the sort.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

ColumnDef column_def_from_spec(const ColumnSpec& spec) {
  ColumnDef c;
  c.title = spec.title;
  c.width = spec.width;
  c.hidden = spec.hidden;
  c.cell_align = spec.align;
  c.aggregate = spec.aggregate;
  c.number_format = parse_number_format(spec.format);
  c.header_align = 1;
  if (!spec.style.renderer.empty()) c.style = spec.style;
  return c;
}

// `base` is an index into the finished column list and register_derived keys on it, so a column
// inserted ahead of the base would break the link. Title Price with code 1 gives Price#1, marked
// as a minimum.
ColumnDef derived_column_def(const std::string& base_title, std::size_t base, std::uint8_t code) {
  ColumnDef d;
  d.title = base_title + "#" + std::to_string(code);
  d.width = 110.0f;
  d.hidden = true;
  d.derived = true;
  d.derived_min = code == 1;
  d.derived_base = base;
  return d;
}

}  // namespace table
