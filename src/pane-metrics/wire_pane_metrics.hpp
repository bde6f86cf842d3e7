#pragma once
// The signals and subscriptions pane's metrics record (`PaneMetrics`): the
// shared blocks, the size index the record was built for, and the pane's own
// twelve sizes, with the three presets.
//
// A plain value the Wire section builds from its size setting and hands to
// the pane, which compares it field by field (floats by ordered equality, so
// a NaN never compares equal) and restyles only on a difference.
#include <cstdint>

#include "pane-metrics/pane_metrics.hpp"

namespace pane_metrics {

struct PaneMetrics {
  BarMetrics bar;
  float body_size = 13;
  float body_line = 18;
  float small_size = 11;
  float small_line = 14;
  SpacingScale spacing;
  TypeScale type_scale;
  std::uint64_t size = kNormal;  // 0, 1 or 2; picks the detail card's picker preset
  float row_height = 32;
  float badge_size = 22;
  float card_header = 36;
  float list_width = 620;
  float control_height = 28;
  float scroll_gutter = 9;
  float scroll_thumb = 3;
  float scroll_inset = 2;
  float form_width = 520;
  float icon_size = 14;
  float menu_row = 26;
  float label_column = 110;

  // The record of size 0, 1 or 2 (an index above 2 reads as 2).
  static PaneMetrics preset(std::uint8_t size);

  // Every own float and text size exactly, the blocks through the shared
  // equalities, the size index as an integer.
  friend bool operator==(const PaneMetrics& a, const PaneMetrics& b);
};

}  // namespace pane_metrics
