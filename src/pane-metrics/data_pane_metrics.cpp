/*
 * Builds the data pane's record for a chosen size and decides whether two such records are the
 * same. A preset starts from the member defaults, takes the shared blocks and the size index from
 * `fill_shared_blocks`, then sets the pane's own sizes for compact and large. The equality reads
 * every field of the struct, so a new field needs a term there as well as its values in both
 * cases.
 */
#include "pane-metrics/data_pane_metrics.hpp"

#include <algorithm>

namespace pane_metrics {

DataPaneMetrics DataPaneMetrics::preset(std::uint8_t size) {
  // Clamped before use because `s` is also stored in `m.size`: a size of 9 gives a record that
  // says 2 and equals `preset(2)`.
  const std::uint8_t s = std::min<std::uint8_t>(size, kLarge);
  DataPaneMetrics m;
  fill_shared_blocks(m, s);
  switch (s) {
    case kCompact:
      m.editor_text = 11, m.editor_line = 16;
      m.square = 18, m.row_height = 22, m.menu_icon = 12, m.results_col = 56, m.dock_col = 98, m.count_width = 42;
      m.menu_width = 200, m.grid_gutter = 9, m.grid_thumb = 3, m.grid_inset = 2, m.menu_row = 24;
      m.button_height = 22;
      break;
    case kNormal: break;  // the member defaults are the normal preset
    default:
      m.editor_text = 13, m.editor_line = 20;
      m.square = 22, m.row_height = 27, m.menu_icon = 16, m.results_col = 72, m.dock_col = 124, m.count_width = 54;
      m.menu_width = 240, m.grid_gutter = 10, m.grid_thumb = 4, m.grid_inset = 2, m.menu_row = 28;
      m.button_height = 26;
      break;
  }
  return m;
}

bool operator==(const DataPaneMetrics& a, const DataPaneMetrics& b) {
  using metrics::same;
  // `size` counts too, so records with equal floats but different indexes are unequal.
  return metrics::eq_small(a.bar, b.bar) && same(a.body_size, b.body_size) && same(a.body_line, b.body_line) &&
         same(a.small_size, b.small_size) && same(a.small_line, b.small_line) &&
         same(a.editor_text, b.editor_text) && same(a.editor_line, b.editor_line) &&
         metrics::eq_box(a.spacing, b.spacing) && metrics::eq_large(a.type_scale, b.type_scale) && a.size == b.size &&
         same(a.square, b.square) && same(a.row_height, b.row_height) && same(a.menu_icon, b.menu_icon) &&
         same(a.results_col, b.results_col) && same(a.dock_col, b.dock_col) &&
         same(a.count_width, b.count_width) && same(a.menu_width, b.menu_width) &&
         same(a.grid_gutter, b.grid_gutter) && same(a.grid_thumb, b.grid_thumb) &&
         same(a.grid_inset, b.grid_inset) && same(a.menu_row, b.menu_row) &&
         same(a.button_height, b.button_height);
}

}  // namespace pane_metrics
