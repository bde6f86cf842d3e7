#pragma once
// The explorer's 22 sizes, in three presets chosen by the look's size
// setting (text size 12, 13 or 15). Fields are read by index (the
// layout code numbers them) or by the names below; the whole record is handed to
// the navigator, the canvas, the toolbar, the legend and the issues panel.
#include <array>
#include <cstddef>
#include <cstdint>

namespace explorer {

struct ExplorerMetrics {
  static constexpr std::size_t kCount = 22;
  std::array<float, kCount> v{};

  float operator[](std::size_t i) const { return v[i]; }
  float& operator[](std::size_t i) { return v[i]; }

  float tree_row_height() const { return v[0]; }
  float text_size() const { return v[1]; }
  float line_height() const { return v[2]; }
  float small_size() const { return v[3]; }
  float small_line_height() const { return v[4]; }
  float title_size() const { return v[5]; }
  float title_line_height() const { return v[6]; }
  float card_title_size() const { return v[7]; }
  float card_body_size() const { return v[8]; }
  float card_margin() const { return v[9]; }
  float tree_icon_size() const { return v[10]; }
  float card_corner_max() const { return v[11]; }
  float card_min_width() const { return v[12]; }
  float card_max_width() const { return v[13]; }
  float toolbar_height() const { return v[14]; }
  float legend_min_height() const { return v[15]; }
  float legend_swatch() const { return v[16]; }
  float strip_height() const { return v[17]; }
  float control_height() const { return v[18]; }
  float pad() const { return v[19]; }
  float marker_radius() const { return v[20]; }
  float menu_row_height() const { return v[21]; }

  // Size 0 compact, 1 normal (also the value at construction), 2 large;
  // anything above 2 is the large preset.
  static ExplorerMetrics preset(std::uint8_t size);

  // Every value equal under float comparison: a NaN anywhere makes two
  // records unequal, even when both hold it in the same place.
  static bool eq(const ExplorerMetrics& a, const ExplorerMetrics& b);

  // The card widths are usable: neither is NaN and the smallest is not
  // above the largest. A record failing this is refused by the canvas.
  bool card_widths_valid() const;
};

}  // namespace explorer
