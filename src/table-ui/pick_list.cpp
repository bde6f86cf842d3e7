// Value pick list and density-to-metrics conversion.
#include "table-ui/pick_list.hpp"

#include <utility>

namespace table {

ui_core::SearchMetrics search_metrics(const GridDensity& d) {
  // The values are positional, so their order must follow the members of `SearchMetrics`; a swap
  // between two of the same type would still compile.
  return {d.text_size,           d.line_height,           d.control_height,  d.inset,
          d.secondary_text_size, d.secondary_line_height, d.small_text_size, d.small_line_height};
}

PickList PickList::make(std::string label, Change on_change, const TableStyle& style, const GridDensity& metrics,
                        FontSystem& fonts) {
  // Members not named here keep their defaults: no values or flags, an empty rect and a row height
  // of 28. The density is used just for the filter field and is not stored.
  PickList list{
      .label = std::move(label),
      .filter = ui_core::SearchField<std::size_t>::with_text("", "", nullptr, search_metrics(metrics), fonts),
      .on_change = std::move(on_change),
      .style = style,
  };
  return list;
}

}  // namespace table
