#pragma once
// One prepare's working state, shared by the phases of `Chart::prepare`
// (chart.cpp, layout.cpp, marks.cpp). Internal to the chart component.
#include <chrono>
#include <cmath>
#include <vector>

#include "chart/chart.hpp"

namespace chart {

struct Chart::Frame {
  text_engine::FontSystem& fonts;
  const ChartStyle& style;
  float scale = 1;     // device pixels per layout unit, as given
  float scale_px = 1;  // max(scale, 0.01): for sizes and counts in device pixels
  bool profiling = false;

  bool legend = false;
  float legend_height = 0;  // L
  float plot_estimate = 1;  // h0

  // From the displayed axes.
  float plot_x = 0, plot_y = 0, plot_w = 1, plot_h = 1, slot = 1, band = 0;
  double low = 0, high = 1;
  std::vector<std::size_t> visible;  // categories drawn, ascending

  float px() const { return 1.0f / scale_px; }
  float snap(float a) const { return scale > 0 ? std::round(a * scale) / scale : a; }
  // D.high at the top of the plot.
  float y(double v) const {
    const double span = std::max(high - low, 2.220446049250313e-16);
    return static_cast<float>(plot_y + (high - v) / span * plot_h);
  }
};

}  // namespace chart
