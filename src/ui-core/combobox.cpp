// The form metrics table of the signals pane.
#include "ui-core/combobox.hpp"

namespace ui_core {

// Columns are matched by position, so a new metric must be added at the same place in all three
// rows; a row left short would be filled with zeros without an error.
FormMetrics form_metrics(std::uint32_t size) {
  static constexpr std::array<std::array<float, 31>, 3> kPresets{{
      {2, 3, 5, 7, 11, 14, 11.5f, 16, 10, 13, 26, 220, 225, 23, 34, 20,
       16, 6, 10, 140, 4, 18, 11, 2, 264, 228, 174, 88, 9, 3, 2},
      {2, 4, 6, 8, 12, 16, 13, 18, 11, 14, 30, 250, 250, 26, 36, 22,
       18, 7, 11, 180, 4, 18, 11, 2, 300, 260, 200, 100, 9, 3, 2},
      {2, 5, 7, 9, 14, 18, 15, 21, 12.5f, 16, 34, 280, 280, 30, 40, 25,
       22, 9, 12.5f, 220, 6, 20, 12, 2, 336, 296, 230, 115, 10, 4, 2},
  }};
  // Larger sizes use the last preset, so 7 becomes 2.
  const std::uint32_t preset = size > 2 ? 2 : size;
  return {preset, kPresets[preset]};
}

}  // namespace ui_core
