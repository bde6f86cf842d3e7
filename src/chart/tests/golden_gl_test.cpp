// The golden picture docs/charts.png: the five kinds over one fixture pivot,
// with legends and axes, in the dark look (top) and the light look (bottom).
#include <gtest/gtest.h>

#include <memory>

#include "chart/adapt.hpp"
#include "chart/view.hpp"
#include "fixture.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-paint/theme.hpp"

namespace {

using namespace chart;

class ChartsGolden : public gpu_testing::GlDeviceTest {};

// One theme's colours with the charts drawn in them. It owns the views, which must outlive the
// rendered frame because they are ticked afterwards.
struct Look {
  ui_paint::Palette palette;
  ChartStyle style;
  std::vector<std::unique_ptr<ChartView>> views;
};

// Paints one band of 1600 by 450 starting at top, split into five cells 320 wide. Each cell holds
// a raised card of 308 by 438, and the chart inside it gets 280 by 414, leaving margins of 14 at
// the sides and 12 above and below.
void paint_look(ui_paint::UiPainter& p, Look& look, float top) {
  const float W = 1600, H = 450, pad = 12;
  p.fill_rect({0, top, W, H}, ui_paint::Rgba::from_linear(look.palette.panel));
  const float cell = W / 5;
  for (std::size_t i = 0; i < look.views.size(); ++i) {
    ChartView& v = *look.views[i];
    const float x = cell * static_cast<float>(i);
    p.fill_rect({x + pad / 2, top + pad / 2, cell - pad, H - pad}, ui_paint::Rgba::from_linear(look.palette.raised));
    v.rect = {x + pad + 8, top + pad + 6, cell - 2 * pad - 16, H - 2 * pad - 12};
    // The rectangle is set first and painting comes last, so the chart is prepared for the area it
    // is drawn in.
    v.prepare(test_fonts(), look.style, 1);
    v.paint(p, look.style);
  }
}

// Builds the five views from one pivot and one default configuration, so that they differ only in
// kind, title and point markers.
Look make_look(const ui_paint::Theme& theme) {
  Look look;
  look.palette = ui_paint::Palette::from_theme(theme);
  look.style = ChartStyle::from_theme(look.palette);
  const auto pivot = chart_fixture::monthly_pivot();
  const std::pair<ChartKind, const char*> kinds[] = {{ChartKind::Bar, "Revenue by month (bars)"},
                                                     {ChartKind::Line, "Revenue by month (lines)"},
                                                     {ChartKind::Area, "Revenue by month (areas)"},
                                                     {ChartKind::Heatmap, "Revenue heatmap"},
                                                     {ChartKind::Pie, "Revenue share by month"}};
  for (const auto& [kind, title] : kinds) {
    ChartConfig config = ChartConfig::defaults(true);  // months as categories, regions as series
    config.kind = kind;
    config.title = title;
    // Only the line chart shows its points.
    config.show_points = kind == ChartKind::Line;
    auto view = std::make_unique<ChartView>(config, test_fonts());
    view->set_visible(true);
    view->swap_model(adapt::pivot_series(pivot, config));
    look.views.push_back(std::move(view));
  }
  return look;
}

TEST_F(ChartsGolden, FiveKindsDarkAndLight) {
  Look dark = make_look(ui_paint::Theme::dark());
  Look light = make_look(ui_paint::Theme::light());
  ui_paint_testing::RenderOptions options;
  // One clear colour serves both looks, because each band fills its own background with its panel
  // colour.
  options.clear = dark.palette.clear;
  // The callback captures both looks by reference and changes their views while painting; the
  // second band starts at 450, right below the first.
  const auto frame = ui_paint_testing::render_ui(*device_, options, {[&](ui_paint::UiPainter& p) {
                                                   paint_look(p, dark, 0);
                                                   paint_look(p, light, 450);
                                                 }});
  // Nothing animates: the first prepare of a chart starts no transition.
  for (Look* look : {&dark, &light})
    for (auto& v : look->views) EXPECT_FALSE(v->tick(0.016f));
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("charts.png"));
}

}  // namespace
