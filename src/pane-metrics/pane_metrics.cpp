/*
 * Holds the preset tables of the shared blocks, the equalities over those blocks, and the data
 * view pane's record built from both. Each preset function clamps its own argument, so callers may
 * pass a raw index. The equalities all come down to `metrics::same` for floats, which is how one
 * NaN anywhere makes a whole record unequal. The normal size exists twice, in the tables here and
 * in the header's member defaults, and the two must be changed together.
 */
#include "pane-metrics/pane_metrics.hpp"

#include <algorithm>

namespace pane_metrics {

namespace {

// Any index above 2 becomes 2, so the `default` branch of the switches below means large.
std::uint8_t clamp_size(std::uint8_t size) { return std::min<std::uint8_t>(size, kLarge); }

// Stops at the first pair that differs; a NaN on either side counts as a difference.
template <std::size_t N>
bool same_all(const std::array<float, N>& a, const std::array<float, N>& b) {
  for (std::size_t i = 0; i < N; ++i)
    if (!metrics::same(a[i], b[i])) return false;
  return true;
}

}  // namespace

// Values are positional, in the field order of `BarMetrics`, so reordering that struct would
// silently shift them. The last one is the integer weight, the same in all three sizes.
BarMetrics bar_preset(std::uint8_t size) {
  switch (clamp_size(size)) {
    case kCompact: return {24, 11, 14, 8, 11, 18, 4, 600};
    case kNormal: return {28, 12, 16, 10, 12, 20, 5, 600};
    default: return {32, 13, 18, 12, 13, 22, 6, 600};
  }
}

TextSizes text_preset(std::uint8_t size) {
  switch (clamp_size(size)) {
    case kCompact: return {12, 16, 10, 13};
    case kNormal: return {13, 18, 11, 14};
    default: return {14, 20, 12, 16};
  }
}

SpacingScale spacing_preset(std::uint8_t size) {
  switch (clamp_size(size)) {
    case kCompact: return {2, 3, 5, 7, 11, 14};
    case kNormal: return {2, 4, 6, 8, 12, 16};
    default: return {2, 5, 7, 9, 14, 18};
  }
}

TypeScale type_preset(std::uint8_t size) {
  switch (clamp_size(size)) {
    case kCompact:
      // Flat (size, line) pairs: pair 7 sits at indexes 14 and 15, here 11.5 and 16.
      return {{20.5f, 26, 18.5f, 24, 16.5f, 21, 14.5f, 19, 13.5f, 19, 12.5f, 17, 12.5f, 18, 11.5f, 16, 11, 15}};
    // Empty braces take the default pairs of `TypeScale`, so the normal scale is written only in
    // the header.
    case kNormal: return {};
    default: return {{24, 30, 22, 28, 20, 26, 18, 23, 17, 23, 16, 21, 16, 23, 15, 21, 13.5f, 19}};
  }
}

namespace metrics {

bool eq_small(const BarMetrics& a, const BarMetrics& b) {
  return same(a.bar_height, b.bar_height) && same(a.heading_size, b.heading_size) &&
         same(a.heading_line, b.heading_line) && same(a.bar_padding, b.bar_padding) &&
         same(a.bar_text_size, b.bar_text_size) && same(a.bar_button, b.bar_button) &&
         same(a.bar_button_gap, b.bar_button_gap) && a.heading_weight == b.heading_weight;
}

bool eq_text(const TextSizes& a, const TextSizes& b) {
  return same(a.body_size, b.body_size) && same(a.body_line, b.body_line) && same(a.small_size, b.small_size) &&
         same(a.small_line, b.small_line);
}

bool eq_box(const SpacingScale& a, const SpacingScale& b) {
  return same(a.space1, b.space1) && same(a.space2, b.space2) && same(a.space3, b.space3) &&
         same(a.space4, b.space4) && same(a.space5, b.space5) && same(a.space6, b.space6);
}

bool eq_large(const TypeScale& a, const TypeScale& b) { return same_all(a.pairs, b.pairs); }

}  // namespace metrics

// The raw `size` goes to each block function and is clamped again for the switch, so 7 gives the
// large values throughout.
DataViewPaneMetrics DataViewPaneMetrics::preset(std::uint8_t size) {
  DataViewPaneMetrics m;
  m.bar = bar_preset(size);
  m.text = text_preset(size);
  m.spacing = spacing_preset(size);
  switch (clamp_size(size)) {
    case kCompact:
      m.grid_gutter = 9;
      m.strip = {14, 9.5f, 14, 1};
      m.wide_gap = 18;
      m.toggle_row_height = 22;
      m.bands = {22, 18, 18, 18};
      m.drawer = {6, 10, 140, 4};
      m.menu_icon_size = 14;
      m.menu_icon_gap = 12;
      m.drawer_close_size = 11;
      break;
    case kNormal:
      break;  // the member defaults are the normal preset
    default:
      m.grid_gutter = 9;
      m.strip = {16, 10.5f, 16, 1};
      m.wide_gap = 22;
      m.toggle_row_height = 26;
      m.bands = {30, 22, 22, 22};
      m.drawer = {9, 12.5f, 220, 6};
      m.menu_icon_size = 18;
      m.menu_icon_gap = 16;
      m.drawer_close_size = 13;
      break;
  }
  return m;
}

// Kept outside the record, so `operator==` does not see these two values; a caller has to fetch
// them by the same size index.
std::array<float, 2> DataViewPaneMetrics::grid_text(std::uint8_t size) {
  switch (clamp_size(size)) {
    case kCompact: return {11.5f, 16};
    case kNormal: return {13, 18};
    default: return {15, 21};
  }
}

// Each field has to be listed by hand. One left out could change without the records comparing
// unequal, and the pane would not restyle.
bool operator==(const DataViewPaneMetrics& a, const DataViewPaneMetrics& b) {
  using metrics::same;
  return metrics::eq_small(a.bar, b.bar) && metrics::eq_text(a.text, b.text) && same(a.grid_gutter, b.grid_gutter) &&
         same_all(a.strip, b.strip) && metrics::eq_box(a.spacing, b.spacing) && same(a.wide_gap, b.wide_gap) &&
         same(a.toggle_row_height, b.toggle_row_height) && same_all(a.bands, b.bands) &&
         same_all(a.drawer, b.drawer) && same(a.menu_icon_size, b.menu_icon_size) &&
         same(a.menu_icon_gap, b.menu_icon_gap) && same(a.drawer_close_size, b.drawer_close_size);
}

}  // namespace pane_metrics
