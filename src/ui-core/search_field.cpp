// Search field: the size setting's entry style and the suggestion list's
// geometry (the item-typed rules live in the header).
#include "ui-core/search_field.hpp"

#include <algorithm>
#include <cmath>

#include "base/num.hpp"
#include "ui-core/popup.hpp"

namespace ui_core {

FieldStyle search_field_style(const SearchSize& size) {
  if (const auto* style = std::get_if<FieldStyle>(&size)) return *style;
  const auto& m = std::get<SearchMetrics>(size);
  FieldStyle s;
  s.font_size = m.text_size;
  s.line_height = m.line_height;
  s.height = m.control_height;
  s.inset = m.inset;
  s.extra = {m.secondary_text_size, m.secondary_line_height, m.small_text_size, m.small_line_height};
  return s;
}

SearchListGeometry search_list_geometry(const SearchListSpec& spec) {
  SearchListGeometry g;
  g.row_height = spec.row_height;
  g.padding = spec.padding;
  const RowCap cap = RowCap::make(spec.count, spec.max_rows, spec.row_height, spec.padding, spec.gap, spec.more_height);
  g.shown = static_cast<std::size_t>(cap.shown);
  g.more = cap.capped;
  g.action_width = spec.action_width;
  g.action_inset = spec.action_inset;
  g.action_height = std::min(spec.row_height, spec.entry_height);
  const float content = g.shown == 0 ? spec.empty_height
                                     : static_cast<float>(g.shown) * spec.row_height +
                                           (g.more ? spec.more_height : 0.f);
  g.box = Rect{spec.entry.x, spec.entry.bottom() + spec.gap, spec.entry.width, 2 * spec.padding + content};
  return g;
}

std::optional<Rect> SearchListGeometry::row(std::size_t i) const {
  if (i >= shown) return std::nullopt;
  return Rect{box.x + padding, rows_top() + static_cast<float>(i) * row_height, box.width - 2 * padding, row_height};
}

Rect SearchListGeometry::action(std::size_t i) const {
  const float row_y = rows_top() + static_cast<float>(i) * row_height;
  const float row_right = box.x + padding + (box.width - 2 * padding);
  return Rect{row_right - action_width + action_inset, row_y + (row_height - action_height) * 0.5f,
              std::max(action_width - 2 * action_inset, 0.f), action_height};
}

std::optional<std::size_t> SearchListGeometry::row_at(float py) const {
  // A zero or NaN row height has no rows to find.
  if (!(row_height > 0) || !(py >= rows_top())) return std::nullopt;
  const auto i = base::saturating_cast<std::size_t>(std::floor((py - rows_top()) / row_height));
  if (i >= shown) return std::nullopt;
  return i;
}

std::optional<std::size_t> SearchListGeometry::action_at(float px, float py) const {
  // A button lies inside its row's band, so only the row at py can hold the
  // point, or the one above it when py sits exactly on their shared edge.
  if (!(row_height > 0) || !(py >= rows_top())) return std::nullopt;
  const auto i = base::saturating_cast<std::size_t>(std::floor((py - rows_top()) / row_height));
  if (i > 0 && i - 1 < shown && action(i - 1).contains(px, py)) return i - 1;
  if (i < shown && action(i).contains(px, py)) return i;
  return std::nullopt;
}

}  // namespace ui_core
