/*
 * Builds the agent pane's record for a size index and compares two records. The bar, text and
 * spacing blocks come from the shared presets, the rest from the member defaults, which the
 * compact and large cases overwrite. Equality lists the fields by hand, so a new one needs a place
 * there as well as in the presets.
 */
#include "pane-metrics/agent_pane_metrics.hpp"

#include <algorithm>

namespace pane_metrics {

AgentPaneMetrics AgentPaneMetrics::preset(std::uint8_t size) {
  // Values above kLarge are read as kLarge, which leaves only the large size for the default case.
  const std::uint8_t s = std::min<std::uint8_t>(size, kLarge);
  AgentPaneMetrics m;
  m.bar = bar_preset(s);
  m.text = text_preset(s);
  m.spacing = spacing_preset(s);
  switch (s) {
    case kCompact:
      m.control_height = 18, m.row_height = 22, m.tab_width = 22, m.chip_size = 16, m.event_row_height = 30;
      m.menu_icon = 12, m.menu_item_height = 24;
      // Sets the chart values by position, so reordering them in the struct means reordering this
      // list and the large one.
      m.chart = {11, 15, 10, 14, 6, 12, 1.0f};
      m.scrollbar_width = 9, m.thumb_thickness = 3, m.thumb_inset = 2;
      break;
    case kNormal: break;  // the member defaults are the normal preset
    default:
      m.control_height = 22, m.row_height = 27, m.tab_width = 26, m.chip_size = 20, m.event_row_height = 38;
      m.menu_icon = 16, m.menu_item_height = 28;
      m.chart = {15, 20, 12, 16, 10, 16, 1.4f};
      m.scrollbar_width = 12, m.thumb_thickness = 5, m.thumb_inset = 2;
      break;
  }
  return m;
}

bool operator==(const AgentPaneMetrics& a, const AgentPaneMetrics& b) {
  using metrics::same;
  // Compared element by element with `same`, so the chart floats follow the same rule as the
  // single fields. The result is joined to the others below.
  bool chart = true;
  for (std::size_t i = 0; i < a.chart.size(); ++i) chart = chart && same(a.chart[i], b.chart[i]);
  return same(a.control_height, b.control_height) && same(a.row_height, b.row_height) &&
         same(a.tab_width, b.tab_width) && same(a.chip_size, b.chip_size) &&
         same(a.event_row_height, b.event_row_height) && same(a.menu_icon, b.menu_icon) &&
         same(a.menu_item_height, b.menu_item_height) && metrics::eq_small(a.bar, b.bar) &&
         metrics::eq_text(a.text, b.text) && chart && metrics::eq_box(a.spacing, b.spacing) &&
         same(a.scrollbar_width, b.scrollbar_width) && same(a.thumb_thickness, b.thumb_thickness) &&
         same(a.thumb_inset, b.thumb_inset);
}

}  // namespace pane_metrics
