// Field lists and chips of a draft: display names, filter chips and their
// removal, the filter summary, the shaping strip and the selected fields.
#include <algorithm>

#include "dataview/draft.hpp"

namespace dataview {

namespace {

constexpr std::string_view kMiddleDot = " \u00b7 ";

std::uint8_t number(Placement p) { return static_cast<std::uint8_t>(p); }

// Tests whether each part is present, not what it says: a filter with only `logical` set is not
// bare.
bool filter_is_bare(const WireFilter& f) {
  return !f.wildcards && !f.values_boundary && !f.logical && !f.limit && f.values.empty();
}

}  // namespace

// PivotColumns shares the final return with any value outside the enumerators.
std::string_view placement_heading(Placement p) {
  switch (p) {
    case Placement::RowGroupings:
      return "Row groupings";
    case Placement::ColumnGroupings:
      return "Column groupings";
    case Placement::Columns:
      return "Columns";
    case Placement::PivotColumns:
      break;
  }
  return "Pivot columns";
}

std::string display_name(const FieldSpec& field) { return field.label(); }

// Chips come in a fixed order: wildcards, values, limit. The placement changes only the wording of
// the limit, so 10 reads "Top 10" on a grouping and "cap 10" elsewhere.
std::vector<FilterChip> filter_chips(const FieldSpec& field, Placement placement) {
  std::vector<FilterChip> chips;
  if (!field.filter_spec) return chips;
  const WireFilter& f = *field.filter_spec;
  if (f.wildcards) {
    chips.push_back({ChipGroup::Filter, ChipKind::Wildcards, "filter: " + WireFilter::wildcards_text(*f.wildcards)});
  }
  if (!f.values.empty()) {
    // An unset boundary reads as keep; three values marked Exclusive give "drop 3 values".
    const bool drop = f.values_boundary == ValuesBoundary::Exclusive;
    chips.push_back({ChipGroup::Filter, ChipKind::Values,
                     std::string(drop ? "drop " : "keep ") + std::to_string(f.values.size()) + " values"});
  }
  // A negative limit gets no chip, while 0 does.
  if (f.limit && *f.limit >= 0) {
    const bool grouping = placement == Placement::RowGroupings || placement == Placement::ColumnGroupings;
    chips.push_back({ChipGroup::Limit, ChipKind::Limit, (grouping ? "Top " : "cap ") + std::to_string(*f.limit)});
  }
  return chips;
}

// Undoes on a copy what one chip stands for. Hidden is dealt with before the filter is looked at,
// since a hidden field may have no filter at all.
FieldSpec without_chip(const FieldSpec& field, ChipKind kind) {
  FieldSpec out = field;
  if (kind == ChipKind::Hidden) {
    out.hidden = false;
    return out;
  }
  if (!out.filter_spec) return out;
  WireFilter& f = *out.filter_spec;
  switch (kind) {
    case ChipKind::Wildcards:
      f.wildcards.reset();
      break;
    case ChipKind::Values:
      f.values.clear();
      // The boundary goes with the values it qualifies; left behind, it would keep the filter from
      // counting as bare below.
      f.values_boundary.reset();
      break;
    case ChipKind::Limit:
      f.limit.reset();
      break;
    case ChipKind::Hidden:
      break;
  }
  // Dropping the emptied filter makes the field equal to one that never had a filter.
  if (filter_is_bare(f)) out.filter_spec.reset();
  return out;
}

std::string filter_summary(const FieldSpec& field) {
  std::string out;
  // The placement passed here has no effect on the result, because it only words the limit chip
  // and that chip is skipped. A field with both other chips gives, for example, "filter: ab · keep
  // 3 values".
  for (const FilterChip& chip : filter_chips(field, Placement::Columns)) {
    if (chip.group != ChipGroup::Filter) continue;
    if (!out.empty()) out += kMiddleDot;
    out += chip.text;
  }
  return out.empty() ? std::string("None") : out;
}

// Each chip carries its field's position within its own list and that list's number, so the two
// together lead back to the field. The position is valid only until that list is edited.
std::vector<ShapingChip> Draft::shaping_chips() const {
  std::vector<ShapingChip> out;
  for (Placement p : placement_order(pivot)) {
    const auto& list = placement(p);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const FieldSpec& f = list[i];
      auto add = [&](std::string text, ChipGroup group, ChipKind kind) {
        out.push_back(ShapingChip{f.id, display_name(f), std::move(text), i, static_cast<std::uint8_t>(group),
                                  number(p), static_cast<std::uint8_t>(kind)});
      };
      for (FilterChip& chip : filter_chips(f, p)) add(std::move(chip.text), chip.group, chip.kind);
      // `filter_chips` does not report hiding, so it is added here, after the field's filter
      // chips.
      if (f.hidden) add("hidden", ChipGroup::Hidden, ChipKind::Hidden);
    }
  }
  return out;
}

SelectedFieldRow SelectedFieldRow::from_field(const FieldSpec& field, Placement placement) {
  SelectedFieldRow row;
  row.id = field.id;
  row.label = display_name(field);
  if (field.aggregation_type) row.aggregation = std::string(field.aggregation_type->wire());
  row.format = field.format.value_or("");
  // NONE and orders this build does not name show no arrow, and their index is not shown either.
  // An ascending field with index 0 reads "↑0".
  if (field.sort_order && (field.sort_order->kind() == SortOrder::Ascending ||
                           field.sort_order->kind() == SortOrder::Descending)) {
    row.sort = field.sort_order->kind() == SortOrder::Ascending ? "\u2191" : "\u2193";
    if (field.sort_idx) row.sort += std::to_string(*field.sort_idx);
  }
  for (FilterChip& chip : filter_chips(field, placement)) {
    row.chips.emplace_back(std::move(chip.text), static_cast<std::uint8_t>(chip.group));
  }
  row.hidden = field.hidden;
  // Placement numbers 2 and 3 share section 2.
  row.section = std::min<std::uint8_t>(number(placement), 2);
  return row;
}

// Every placement in the order gets a group, even one with no fields.
std::vector<SelectedFieldGroup> Draft::selected_field_groups(std::span<const std::string> sort_deviation_ids) const {
  std::vector<SelectedFieldGroup> out;
  for (Placement p : placement_order(pivot)) {
    SelectedFieldGroup group{placement_heading(p), {}, number(p)};
    for (const FieldSpec& f : placement(p)) {
      SelectedFieldRow row = SelectedFieldRow::from_field(f, p);
      if (std::find(sort_deviation_ids.begin(), sort_deviation_ids.end(), row.id) != sort_deviation_ids.end()) {
        // The mark goes after the arrow and index. A listed field with no sort shows the mark
        // alone.
        row.sort += "\u00b0";
      }
      group.rows.push_back(std::move(row));
    }
    out.push_back(std::move(group));
  }
  return out;
}

}  // namespace dataview
