// The dialog's working copy of a view specification and its edits.
#include <algorithm>
#include <array>

#include "dataview/draft.hpp"

namespace dataview {

namespace {

// These arrays have static storage, so the spans placement_order returns stay valid. A tree leaves
// out column groupings and pivot columns, which in_use then refuses as targets.
constexpr std::array<Placement, 2> kTreeOrder{Placement::RowGroupings, Placement::Columns};
constexpr std::array<Placement, 4> kPivotOrder{Placement::RowGroupings, Placement::ColumnGroupings,
                                               Placement::PivotColumns, Placement::Columns};

bool is_value_placement(Placement p) { return p == Placement::Columns || p == Placement::PivotColumns; }

// Placement values can come from casts, so the number is checked. Without this, placement() would
// answer an out-of-range value with the pivot columns.
bool is_placement(Placement p) { return static_cast<std::uint8_t>(p) <= 3; }

// An aggregation already chosen is kept, and a field whose type has no default stays without one.
void give_default_aggregation(FieldSpec& f) {
  if (!f.aggregation_type) f.aggregation_type = default_aggregation(f);
}

}  // namespace

std::optional<AggregationType> default_aggregation(const FieldSpec& field) {
  if (!field.return_type) return std::nullopt;
  switch (field.return_type->kind()) {
    case ValueType::Int:
    case ValueType::Long:
    case ValueType::Double:
      return AggregationType(AggregationType::Sum);
    default:
      return std::nullopt;
  }
}

std::span<const Placement> Draft::placement_order(bool pivot) {
  if (pivot) return kPivotOrder;
  return kTreeOrder;
}

bool Draft::in_use(Placement p) const {
  const auto order = placement_order(pivot);
  return std::find(order.begin(), order.end(), p) != order.end();
}

const std::vector<FieldSpec>& Draft::placement(Placement p) const {
  switch (p) {
    case Placement::RowGroupings:
      return row_groupings;
    case Placement::ColumnGroupings:
      return column_groupings;
    case Placement::Columns:
      return columns;
    case Placement::PivotColumns:
      break;
  }
  return pivot_columns;
}

std::vector<FieldSpec>& Draft::placement(Placement p) {
  // Casting const away is valid because this overload runs only on a non-const draft.
  return const_cast<std::vector<FieldSpec>&>(std::as_const(*this).placement(p));
}

// Members are copied one by one here and in to_spec, so a new member shared by both types must be
// added to both.
Draft Draft::from_spec(const DataViewSpec& spec) {
  Draft d;
  d.name = spec.name;
  d.description = spec.description;
  d.category = spec.category;
  d.data_spec = spec.data_spec;
  d.row_groupings = spec.row_groupings;
  d.column_groupings = spec.column_groupings;
  d.columns = spec.columns;
  d.pivot_columns = spec.pivot_columns;
  d.chart_spec = spec.chart_spec;
  d.pivot = !spec.column_groupings.empty();
  d.include_leaves = spec.include_leaves;
  d.show_totals = spec.show_totals;
  return d;
}

DataViewSpec Draft::to_spec() const {
  DataViewSpec s;
  s.name = name;
  s.description = description;
  s.category = category;
  s.data_spec = data_spec;
  s.row_groupings = row_groupings;
  // The draft itself keeps these lists while pivot is off, so turning it on again brings the
  // fields back.
  if (pivot) {
    s.column_groupings = column_groupings;
    s.pivot_columns = pivot_columns;
  }
  s.columns = columns;
  s.chart_spec = chart_spec;
  s.include_leaves = include_leaves;
  s.show_totals = show_totals;
  return s;
}

FieldPosition Draft::find_field(std::string_view id) const {
  // Placements not in use are searched too, so add_field refuses an id held by a pivot list even
  // while the draft is a tree.
  for (std::uint8_t p = 0; p < 4; ++p) {
    const auto& list = placement(static_cast<Placement>(p));
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i].id == id) return FieldPosition{p, i};
    }
  }
  return FieldPosition{};
}

Draft Draft::place_field(Placement from, std::size_t from_index, Placement to, std::size_t to_index) const {
  // Only the target must be in use; a field may be moved out of a list the current mode does not
  // show.
  if (!is_placement(from) || !in_use(to)) return *this;
  if (from_index >= placement(from).size()) return *this;
  Draft d = *this;
  auto& source = d.placement(from);
  FieldSpec field = std::move(source[from_index]);
  source.erase(source.begin() + static_cast<std::ptrdiff_t>(from_index));
  if (to == from) {
    // The removal shifts later positions down by one. In [A, B, C], moving index 0 to 2 leaves [B,
    // C] and inserts at 1, giving [B, A, C].
    if (from_index < to_index) --to_index;
  } else if (is_value_placement(to)) {
    give_default_aggregation(field);
  }
  auto& target = d.placement(to);
  // The size is taken after the removal, so a large to_index appends.
  target.insert(target.begin() + static_cast<std::ptrdiff_t>(std::min(to_index, target.size())), std::move(field));
  return d;
}

Draft Draft::move_field(std::string_view id, std::optional<FieldSpec> field_if_absent, Placement to,
                        std::size_t to_index) const {
  if (const FieldPosition at = find_field(id); at.found()) {
    // A field already in the draft is moved as it is, and field_if_absent is ignored.
    return place_field(static_cast<Placement>(at.placement), at.index, to, to_index);
  }
  if (!field_if_absent) return *this;
  // add_field appends and sets any default aggregation, which the move below would skip because it
  // stays within one placement.
  Draft added = add_field(to, std::move(*field_if_absent));
  if (const FieldPosition at = added.find_field(id); at.found()) {
    return added.place_field(static_cast<Placement>(at.placement), at.index, to, to_index);
  }
  // Reached when the target is not in use, so nothing was added, or when the added field has a
  // different id from the one asked for.
  return added;
}

Draft Draft::add_field(Placement p, FieldSpec field) const {
  if (!in_use(p) || find_field(field.id).found()) return *this;
  Draft d = *this;
  if (is_value_placement(p)) give_default_aggregation(field);
  d.placement(p).push_back(std::move(field));
  return d;
}

Draft Draft::remove_at(Placement p, std::size_t index) const {
  // in_use is not asked, so fields in lists the current mode hides can be removed too.
  if (!is_placement(p) || index >= placement(p).size()) return *this;
  Draft d = *this;
  auto& list = d.placement(p);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  return d;
}

Draft Draft::replace_field(Placement p, std::size_t index, FieldSpec field) const {
  if (!is_placement(p) || index >= placement(p).size()) return *this;
  Draft d = *this;
  auto& slot = d.placement(p)[index];
  // The id must be taken before the slot is overwritten. No default aggregation is filled in here.
  field.id = slot.id;
  slot = std::move(field);
  return d;
}

Draft Draft::with_name(std::string new_name) const {
  Draft d = *this;
  d.name = std::move(new_name);
  return d;
}

Draft Draft::with_data_spec(DataSpec spec) const {
  Draft d = *this;
  d.data_spec = std::move(spec);
  return d;
}

// The pivot flag survives while the column groupings are emptied, so from_spec on this draft's
// spec would give a tree until a grouping is added.
Draft Draft::with_data_type(std::string type) const {
  Draft d = *this;
  d.data_spec.type = std::move(type);
  d.data_spec.user_id.reset();
  d.data_spec.properties.clear();
  d.row_groupings.clear();
  d.column_groupings.clear();
  d.columns.clear();
  d.pivot_columns.clear();
  return d;
}

Draft Draft::with_chart(std::optional<ChartCarry> chart) const {
  Draft d = *this;
  d.chart_spec = std::move(chart);
  return d;
}

}  // namespace dataview
