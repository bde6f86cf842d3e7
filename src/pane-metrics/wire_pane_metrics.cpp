/*
 * Builds the wire pane's record for a chosen size and compares two of them. The shared blocks and
 * the index come from `fill_shared_blocks`, and the switch then sets the pane's own sizes. The two
 * steps write different fields, and normal keeps the member defaults for its own sizes.
 */
#include "pane-metrics/wire_pane_metrics.hpp"

#include <algorithm>

namespace pane_metrics {

PaneMetrics PaneMetrics::preset(std::uint8_t size) {
  // The clamped value is also what `m.size` stores, so `preset(7)` equals `preset(2)`.
  const std::uint8_t s = std::min<std::uint8_t>(size, kLarge);
  PaneMetrics m;
  fill_shared_blocks(m, s);
  switch (s) {
    case kCompact:
      m.row_height = 28, m.badge_size = 18, m.card_header = 32, m.list_width = 560, m.control_height = 26;
      m.scroll_gutter = 9, m.scroll_thumb = 3, m.scroll_inset = 2, m.form_width = 460, m.icon_size = 12;
      m.menu_row = 24, m.label_column = 96;
      break;
    case kNormal: break;  // the member defaults are the normal preset
    // Reached only by 2, since `s` is already clamped.
    default:
      m.row_height = 36, m.badge_size = 26, m.card_header = 40, m.list_width = 680, m.control_height = 30;
      m.scroll_gutter = 10, m.scroll_thumb = 4, m.scroll_inset = 2, m.form_width = 580, m.icon_size = 16;
      m.menu_row = 28, m.label_column = 124;
      break;
  }
  return m;
}

// Field by field, with the index as an integer. A new member needs its own term here, or a change
// to it would go unnoticed.
bool operator==(const PaneMetrics& a, const PaneMetrics& b) {
  using metrics::same;
  return metrics::eq_small(a.bar, b.bar) && same(a.body_size, b.body_size) && same(a.body_line, b.body_line) &&
         same(a.small_size, b.small_size) && same(a.small_line, b.small_line) &&
         metrics::eq_box(a.spacing, b.spacing) && metrics::eq_large(a.type_scale, b.type_scale) && a.size == b.size &&
         same(a.row_height, b.row_height) && same(a.badge_size, b.badge_size) && same(a.card_header, b.card_header) &&
         same(a.list_width, b.list_width) && same(a.control_height, b.control_height) &&
         same(a.scroll_gutter, b.scroll_gutter) && same(a.scroll_thumb, b.scroll_thumb) &&
         same(a.scroll_inset, b.scroll_inset) && same(a.form_width, b.form_width) &&
         same(a.icon_size, b.icon_size) && same(a.menu_row, b.menu_row) && same(a.label_column, b.label_column);
}

}  // namespace pane_metrics
