#pragma once
// The kind legend: the band under the card canvas naming every configured
// node kind with a swatch in its card colours (its icon inside) and its
// display name, flowing left to right and wrapping into rows. Labels are
// shaped only when the number of kinds changes or after a look change.
// Frame thread only.
#include <cstdint>
#include <vector>

#include "explorer-core/config.hpp"
#include "explorer/metrics.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/paint.hpp"

namespace explorer {

struct LegendItem {
  float x = 0, y = 0, swatch_w = 0, swatch_h = 0, text_x = 0, text_y = 0;
  friend bool operator==(const LegendItem&, const LegendItem&) = default;
};

struct LegendStyle {
  ui_paint::Rgba text;
  float radius = 6;
};

class KindLegend {
 public:
  void prepare(ui_core::FontSystem& fonts, float text_size, float line_height,
               const std::vector<explorer_core::KindSpec>& kinds);
  static std::vector<LegendItem> layout(const std::vector<float>& widths, float line_height, float swatch,
                                        float available);
  // The band's height for a width: 6 plus the bottom of the last row, or 6
  // with no kinds, and never below the metrics' minimum band height.
  float band_height(float width, const ExplorerMetrics& m) const;
  void paint(ui_paint::Paint& painter, const LegendStyle& style, const ExplorerMetrics& m,
             const std::vector<explorer_core::KindSpec>& kinds, bool dark) const;
  // After a look change: everything is shaped again at the next prepare.
  void drop_texts();

  std::vector<ui_core::Label> labels;
  std::vector<float> widths;
  std::uint64_t kind_count = 0;
  ui_paint::Rect rect;
  std::uint64_t builds = 0;  // label sets built so far
};

}  // namespace explorer
