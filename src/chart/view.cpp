/*
 * Places an optional title line above a chart and gives the chart the rest of the rectangle. The
 * constructor and the setters pass configuration and metrics on to `chart`, and prepare() reads
 * `rect` to place both parts, so `rect` has to be set first. swap_model() exchanges the content
 * and hands the old one back to the caller. Hiding the view or restyling its labels drops the
 * stored axes, so the next layout is taken without a glide.
 */
#include "chart/view.hpp"

#include <algorithm>
#include <utility>

namespace chart {

namespace {
constexpr float kTitleSize = 14, kTitleLine = 26;
constexpr std::uint16_t kTitleWeight = 600;
}  // namespace

ChartView::ChartView(ChartConfig c, text_engine::FontSystem& fonts)
    : title(ui_core::Label::make(c.title, kTitleSize, kTitleLine, fonts)), config(std::move(c)) {
  title.set_weight(kTitleWeight, fonts);
  chart.show_points = config.show_points;
  chart.kind = config.kind;
}

void ChartView::set_config(ChartConfig c) {
  chart.show_points = c.show_points;
  chart.kind = c.kind;
  title.set_text(c.title);
  // Moved last, because the lines above still read `c`.
  config = std::move(c);
}

void ChartView::set_metrics(const ChartMetrics& m, text_engine::FontSystem& fonts) {
  chart.metrics = m;
  if (m.title_font_size != title.font_size || m.title_line_height != title.line_height)
    title.set_size(m.title_font_size, m.title_line_height, fonts);
}

void ChartView::set_visible(bool visible) {
  chart.visible = visible;
  if (!visible) chart.drop_axes();
}

void ChartView::restyle_labels(text_engine::FontSystem& fonts) {
  title.refresh_ellipsis(fonts);
  for (ui_core::Label& l : chart.labels.labels) l.refresh_ellipsis(fonts);
  chart.width_cache.reset();
  chart.drop_axes();
}

ChartModel ChartView::swap_model(ChartModel model) {
  // The generation is part of the axis cache key, so axes do not glide from one model's data to
  // the next.
  ++chart.generation;
  std::swap(chart.categories, model.categories);
  std::swap(chart.series, model.series);
  std::swap(chart.values, model.values);
  std::swap(chart.percent, model.percent);
  model.stats.generation = chart.generation;
  std::optional<ChartStats> previous = std::exchange(chart.stats, std::move(model.stats));
  model.stats = previous ? std::move(*previous) : ChartStats{};
  resolution = model.resolution;
  return model;
}

void ChartView::prepare(text_engine::FontSystem& fonts, const ChartStyle& style, float scale) {
  float band = 0;
  if (!config.title.empty()) {
    band = chart.metrics.title_line_height;
    title.truncate = true;
    title.max_width = rect.width;
    title.layout(fonts);
  }
  // A rectangle 20 high under a title band of 26 would leave -6; the chart gets a height of 1
  // instead.
  chart.rect = Rect{rect.x, rect.y + band, rect.width, std::max(rect.height - band, 1.0f)};
  chart.prepare(fonts, style, scale);
}

void ChartView::paint(ui_paint::Paint& painter, const ChartStyle& style) const {
  if (!config.title.empty()) painter.text(title.buffer, rect.x, rect.y, rect, style.text);
  chart.paint(painter);
}

bool ChartView::tick(float dt) { return chart.tick(dt); }

}  // namespace chart
