#pragma once
// The agent monitor pane's metrics record (`AgentPaneMetrics`): 35 sizes in
// the Run section's order -- seven of the pane's own, the bar block, the
// text sizes, the tree chart's seven-value block, the spacing block and the
// scrollbar triple -- with the three presets.
//
// A plain value the Run section builds from the size setting and hands to
// the pane, which compares it as a whole (floats by ordered equality, so a
// NaN never compares equal, the title weight as an integer) and restyles
// only on a difference. The accessors give each size the name the pane's
// layout and painting use.
#include <array>
#include <cstdint>

#include "pane-metrics/pane_metrics.hpp"

namespace pane_metrics {

struct AgentPaneMetrics {
  // The pane's own values.
  float control_height = 20;    // filter row, tab strip, notice close button
  float row_height = 24;        // both grids; the Memory band threshold
  float tab_width = 24;         // each tab segment
  float chip_size = 18;         // the agent chip of the agents grid
  float event_row_height = 34;  // the events list
  float menu_icon = 14;         // menu items and the grids' name cells
  float menu_item_height = 26;
  // bar_height: header height and notice strip; heading_*: panel titles;
  // bar_padding: header inset; bar_text_size: carried only (spare a);
  // bar_button(_gap): the state panel's icon buttons.
  BarMetrics bar;
  TextSizes text;
  // The tree chart's metrics block, passed through: title size and line,
  // small size and line, card padding, icon size, link width.
  std::array<float, 7> chart = {13, 18, 11, 15, 8, 14, 1.2f};
  // space1: carried only (spare b); space2 small gap; space3 content inset;
  // space4 filter gap; space5 panel padding; space6 panel extra.
  SpacingScale spacing;
  float scrollbar_width = 10;
  float thumb_thickness = 4;
  float thumb_inset = 2;

  float header_height() const { return bar.bar_height; }
  float title_size() const { return bar.heading_size; }
  float title_line() const { return bar.heading_line; }
  float header_inset() const { return bar.bar_padding; }
  float spare_a() const { return bar.bar_text_size; }
  float header_button() const { return bar.bar_button; }
  float header_button_gap() const { return bar.bar_button_gap; }
  std::uint16_t title_weight() const { return bar.heading_weight; }
  float body_size() const { return text.body_size; }
  float body_line() const { return text.body_line; }
  float small_size() const { return text.small_size; }
  float small_line() const { return text.small_line; }
  float spare_b() const { return spacing.space1; }
  float small_gap() const { return spacing.space2; }
  float content_inset() const { return spacing.space3; }
  float filter_gap() const { return spacing.space4; }
  float panel_padding() const { return spacing.space5; }
  float panel_extra() const { return spacing.space6; }

  // The record of size 0, 1 or 2 (an index above 2 reads as 2).
  static AgentPaneMetrics preset(std::uint8_t size);
  // Every float exactly, the bar block through `eq_small`, the spacing
  // block through `eq_box`, the chart block as one block by the same rule.
  friend bool operator==(const AgentPaneMetrics& a, const AgentPaneMetrics& b);
};

}  // namespace pane_metrics
