/*
 * Measures the kind names, flows pairs of swatch and name into rows, and paints them. prepare must
 * come first: band_height and paint both run layout over the widths it stored, with the same
 * swatch and padding, so the height asked for matches what is drawn at the same width.
 */
#include "explorer/legend.hpp"

#include <algorithm>
#include <cmath>

namespace explorer {

void KindLegend::prepare(ui_core::FontSystem& fonts, float text_size, float line_height,
                         const std::vector<explorer_core::KindSpec>& kinds) {
  // The count alone decides, so a changed name or text size needs drop_texts before it shows.
  if (kinds.size() == kind_count && !labels.empty()) return;
  labels.clear();
  widths.clear();
  for (const auto& k : kinds) {
    labels.push_back(ui_core::Label::make(k.display, text_size, line_height, fonts));
    labels.back().layout(fonts);
    widths.push_back(labels.back().width(fonts));
  }
  kind_count = kinds.size();
  ++builds;
}

std::vector<LegendItem> KindLegend::layout(const std::vector<float>& widths, float line_height, float s,
                                           float available) {
  std::vector<LegendItem> out;
  out.reserve(widths.size());
  const float e = s + 6;
  float x = 0, y = 0;
  for (const float w : widths) {
    const float f = e + w;
    // The x > 0 test keeps an item wider than the band from leaving an empty row above it. With s
    // = 18, widths 60 and 60 and 150 available, the second would reach 100 + 84 = 184, so it goes
    // to x = 0, y = 24.
    if (x + f > available && x > 0) {
      x = 0;
      y += e;
    }
    out.push_back(LegendItem{x, y, s, s, x + s + 6, y + (s - line_height) / 2});
    x += f + 16;
  }
  return out;
}

float KindLegend::band_height(float width, const ExplorerMetrics& m) const {
  const auto items = layout(widths, m.small_line_height(), m.legend_swatch(), width - 2 * m.pad());
  float bottom = 0;
  for (const auto& it : items) bottom = std::max(bottom, it.y + m.legend_swatch());
  // In the normal preset one row gives 6 + 18 = 24, raised to 30; two rows give 6 + 42 = 48.
  return std::max(6 + bottom, m.legend_min_height());
}

void KindLegend::paint(ui_paint::Paint& painter, const LegendStyle& style, const ExplorerMetrics& m,
                       const std::vector<explorer_core::KindSpec>& kinds, bool dark) const {
  const float s = m.legend_swatch();
  const auto items = layout(widths, m.small_line_height(), s, rect.width - 2 * m.pad());
  const float ox = rect.x + m.pad(), oy = rect.y + 6;
  const float product = 0.3f * s;
  const float r = std::isnan(product) ? style.radius : std::min(style.radius, product);
  // The stored widths may come from a kind list of another length, so the shorter one bounds the
  // loop.
  const std::size_t n = std::min(items.size(), kinds.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto& it = items[i];
    const auto& ink = dark ? kinds[i].ink.dark : kinds[i].ink.light;
    const ui_paint::Rect sq{ox + it.x, oy + it.y, it.swatch_w, it.swatch_h};
    const ui_paint::Rgba fill{ink.fill.r, ink.fill.g, ink.fill.b, ink.fill.a};
    const ui_paint::Rgba border{ink.ink.r, ink.ink.g, ink.ink.b, ink.ink.a};
    painter.bordered_rounded_rect(sq, 1, {r, r, r, r}, border, fill);
    if (kinds[i].icon) {
      const float in = 0.18f * s;
      const ui_paint::Rect ir{sq.x + in, sq.y + in, s - 2 * in, s - 2 * in};
      painter.icon(*kinds[i].icon, ir, ir, border);
    }
    if (i < labels.size()) painter.text(labels[i].buffer, ox + it.text_x, oy + it.text_y, rect, style.text);
  }
}

void KindLegend::drop_texts() {
  labels.clear();
  widths.clear();
  kind_count = 0;
}

}  // namespace explorer
