/*
 * Builds the metrics record for a size index and compares two records. A preset starts from the
 * member defaults, takes the shared blocks for that size, then overwrites the sizes that differ. A
 * default edited in the struct therefore changes the normal preset, and also any preset that
 * doesn't set that field.
 */
#include "pane-metrics/access_metrics.hpp"

#include <algorithm>

namespace pane_metrics {

AccessMetrics AccessMetrics::preset(std::uint8_t size) {
  // Clamped once here, so an index such as 7 gets the large shared blocks as well as the large
  // sizes below.
  const std::uint8_t s = std::min<std::uint8_t>(size, kLarge);
  AccessMetrics m;
  m.bar = bar_preset(s);
  m.text = text_preset(s);
  m.spacing = spacing_preset(s);
  m.type_scale = type_preset(s);
  switch (s) {
    case kCompact:
      // The scroll fields are not set here, so compact keeps the defaults 9, 3 and 2.
      m.row_height = 34, m.row_avatar = 26, m.member_avatar = 22, m.page_avatar = 32, m.list_width = 240;
      m.control_height = 26, m.dialog_width = 460, m.chip_icon = 12;
      break;
    case kNormal: break;  // the member defaults are the normal preset
    default:
      m.row_height = 46, m.row_avatar = 34, m.member_avatar = 30, m.page_avatar = 40, m.list_width = 320;
      m.control_height = 30, m.dialog_width = 580, m.chip_icon = 16;
      m.scroll_gutter = 10, m.scroll_thumb = 4, m.scroll_inset = 2;
      break;
  }
  return m;
}

bool operator==(const AccessMetrics& a, const AccessMetrics& b) {
  using metrics::same;
  // A field added to the struct must be added here too, or a change in it alone would compare
  // equal and cause no restyle.
  return same(a.row_height, b.row_height) && same(a.row_avatar, b.row_avatar) &&
         same(a.member_avatar, b.member_avatar) && same(a.page_avatar, b.page_avatar) &&
         same(a.list_width, b.list_width) && same(a.control_height, b.control_height) &&
         same(a.dialog_width, b.dialog_width) && same(a.chip_icon, b.chip_icon) && metrics::eq_small(a.bar, b.bar) &&
         metrics::eq_text(a.text, b.text) && metrics::eq_box(a.spacing, b.spacing) &&
         same(a.scroll_gutter, b.scroll_gutter) && same(a.scroll_thumb, b.scroll_thumb) &&
         same(a.scroll_inset, b.scroll_inset) && metrics::eq_large(a.type_scale, b.type_scale);
}

}  // namespace pane_metrics
