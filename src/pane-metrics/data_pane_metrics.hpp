#pragma once
// The agent data pane's metrics record (`DataPaneMetrics`): the shared
// blocks, the editor's text pair, the size index the record was built for
// and the pane's own twelve sizes, with the three presets.
//
// A plain value the Data section builds from its size setting and hands to
// the pane, which compares it field by field (floats by ordered equality, so
// a NaN never compares equal) and restyles only on a difference. The pane
// reads the blocks under the names of its layout (`band`, `pad`, `inset`,
// ...), which the accessors below give.
#include <cstdint>

#include "pane-metrics/pane_metrics.hpp"

namespace pane_metrics {

struct DataPaneMetrics {
  BarMetrics bar;
  float body_size = 13;
  float body_line = 18;
  float small_size = 11;
  float small_line = 14;
  float editor_text = 12;  // the query editors' text size
  float editor_line = 18;  // and line height; the editor's wheel step
  SpacingScale spacing;
  TypeScale type_scale;
  std::uint64_t size = kNormal;  // 0, 1 or 2; picks the query tab row's preset
  float square = 20;             // Confirm, Cancel, Dismiss; the filter strip's height
  float row_height = 24;         // every grid's row; the grids' wheel step
  float menu_icon = 14;
  float results_col = 64;
  float dock_col = 110;
  float count_width = 48;        // the catalogue rail's count column
  float menu_width = 220;
  float grid_gutter = 9;         // the grids' scrollbar gutter, thumb and inset
  float grid_thumb = 3;
  float grid_inset = 2;
  float menu_row = 26;
  float button_height = 24;

  // The layout's names for the blocks' fields.
  float band() const { return bar.bar_height; }
  float pad() const { return bar.bar_padding; }
  float icon_button() const { return bar.bar_button; }
  float icon_gap() const { return bar.bar_button_gap; }
  float title_size() const { return bar.heading_size; }
  float title_line() const { return bar.heading_line; }
  std::uint16_t title_weight() const { return bar.heading_weight; }
  float text_size() const { return body_size; }
  float text_line() const { return body_line; }
  float small_text() const { return small_size; }
  float gap_xs() const { return spacing.space2; }
  float inset() const { return spacing.space3; }
  float gap() const { return spacing.space4; }
  float card_margin() const { return spacing.space5; }
  float button_text() const { return type_scale.size(7); }
  float button_line() const { return type_scale.line(7); }

  // The record of size 0, 1 or 2 (an index above 2 reads as 2).
  static DataPaneMetrics preset(std::uint8_t size);

  // Every own float and text size exactly, the blocks through the shared
  // equalities, the size index as an integer.
  friend bool operator==(const DataPaneMetrics& a, const DataPaneMetrics& b);
};

}  // namespace pane_metrics
