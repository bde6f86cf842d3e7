/*
 * Finds the extreme for a painted header leaf, from the tree's aggregates for a plain column or
 * through the pivot interface for a pivot cell, with an empty value for any miss.
 */
#include "table/scale_lookup.hpp"

namespace table {

CellValue ScaleLookup::cell(bool use_min, NodeId node) const {
  switch (leaf.kind) {
    case HeaderValue::Kind::Label: return {};
    case HeaderValue::Kind::Column: {
      if (!tree) return {};
      auto it = tree->derived_extremes.find(DerivedKey{static_cast<std::size_t>(leaf.a), use_min ? std::uint8_t{1} : std::uint8_t{0}});
      if (it == tree->derived_extremes.end() || !tree->is_group(node)) return {};
      const auto& aggs = tree->aggregates(node);
      // A group's aggregates can be shorter than the column position, which counts as a miss.
      return it->second < aggs.size() ? aggs[it->second] : CellValue{};
    }
    case HeaderValue::Kind::PivotCell: {
      if (!pivot) return {};
      auto s = pivot->pivot_scale(static_cast<std::size_t>(leaf.b), use_min);
      if (!s) return {};
      auto v = pivot->pivot_cell(node, static_cast<std::size_t>(leaf.a), *s);
      return v ? std::move(*v) : CellValue{};
    }
  }
  return {};
}

}  // namespace table
