#pragma once
// The access panes' metrics record (`AccessMetrics`): eight sizes of its
// own, then the shared blocks (bar, text sizes, spacing), the closing triple
// and the type scale, with the three presets. The Teams & people window
// fills it from the user's size setting; the share dialog holds the normal
// preset.
//
// A plain value compared field by field in declaration order (floats by
// ordered equality, so a NaN never compares equal); a pane restyles only on
// a difference.
#include <cstdint>

#include "pane-metrics/pane_metrics.hpp"

namespace pane_metrics {

struct AccessMetrics {
  float row_height = 40;
  float row_avatar = 30;
  float member_avatar = 26;
  float page_avatar = 36;
  float list_width = 280;
  float control_height = 28;
  float dialog_width = 520;
  float chip_icon = 14;
  BarMetrics bar;     // bar_height is the section band
  TextSizes text;
  SpacingScale spacing;  // space2 is the small gap; space4..6 gap, pad_x, pad_y
  float scroll_gutter = 9;  // the closing triple
  float scroll_thumb = 3;
  float scroll_inset = 2;
  TypeScale type_scale;

  float section_band() const { return bar.bar_height; }
  float small_gap() const { return spacing.space2; }
  float gap() const { return spacing.space4; }
  float pad_x() const { return spacing.space5; }
  float pad_y() const { return spacing.space6; }

  // The record of size 0, 1 or 2 (an index above 2 reads as 2).
  static AccessMetrics preset(std::uint8_t size);
  friend bool operator==(const AccessMetrics& a, const AccessMetrics& b);
};

}  // namespace pane_metrics
