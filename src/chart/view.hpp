#pragma once
// `ChartView`: a chart with an optional title above it, as a data view pane
// and the Configure view dialog's Charts tab hold it. The owner installs a
// configuration, metrics and models between frames and, each frame, sets
// the rectangle and calls `prepare`, `paint` and `tick` in that order.
//
// Frame thread only; models are moved in by `swap_model`, nothing is shared.
#include <optional>

#include "chart/chart.hpp"
#include "chart/model.hpp"
#include "ui-core/label.hpp"

namespace chart {

class ChartView {
 public:
  ui_core::Label title;
  ChartConfig config;
  Chart chart;
  std::optional<ChartResolution> resolution;
  Rect rect;

  ChartView(ChartConfig config, text_engine::FontSystem& fonts);

  void set_config(ChartConfig config);
  void set_metrics(const ChartMetrics& metrics, text_engine::FontSystem& fonts);
  void set_visible(bool visible);
  void restyle_labels(text_engine::FontSystem& fonts);
  // Installs the model under a new generation and gives back the previous
  // content and statistics.
  ChartModel swap_model(ChartModel model);

  void prepare(text_engine::FontSystem& fonts, const ChartStyle& style, float scale);
  void paint(ui_paint::Paint& painter, const ChartStyle& style) const;
  bool tick(float dt);
};

}  // namespace chart
