// Golden picture of the Charts tab at the dialog's 1060 x 680, light look,
// with a bar preview of 12 categories by 3 series.
#include <gtest/gtest.h>

#include <cmath>

#include "dataview-config/charts.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-paint/theme.hpp"

namespace dataview_config {
namespace {

// Builds a charts panel from a draft, hands it a ready-made chart model in place of an executed
// preview, lets its motion run out and compares one rendered frame with the stored picture. The
// device comes from the fixture. The panel has to be synced, given its model and prepared before
// it is painted.
class ChartsGolden : public gpu_testing::GlDeviceTest {};

TEST_F(ChartsGolden, BarPreview) {
  auto& fonts = test_fonts();
  const Palette pal = Palette::from_theme(ui_paint::Theme::light());
  dataview::Draft d;
  d.row_groupings = {dataview::FieldSpec("month")};
  d.columns = {dataview::FieldSpec("credit"), dataview::FieldSpec("rates"), dataview::FieldSpec("fx")};
  dataview::ChartSpec spec;
  spec.title = "Monthly P&L by desk";
  d.chart_spec = dataview::ChartCarry{spec};
  ChartsPanel c = ChartsPanel::make(fonts);
  c.bounds = {20, 20, 1020, 640};
  c.sync(d, fonts);
  std::vector<std::string> cats{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  chart::Values values;
  for (int i = 0; i < 12; ++i) {
    // One inner list per category, one value per series: month 0 is {20, 21, 8}. The formulas use
    // only i, so each run draws the same bars.
    values.push_back({20 + 10 * std::sin(i * 0.5), 15 + 6 * std::cos(i * 0.7), 8 + 0.8 * i});
  }
  // The false in the mapping marks it as not defaulted, which keeps the "defaulted" remark out of
  // the summary line.
  c.adopt_preview(chart::ChartModel::make(cats, {"Credit", "Rates", "FX"}, values, false,
                                          {std::nullopt, std::nullopt, false, chart::ChartSource::RowGrouping,
                                           chart::ChartSource::Column}));
  c.prepare(fonts, pal, 1);
  // 120 steps of 1/60 s make 2 s, well past the 0.2 s axis glide, so the picture doesn't catch a
  // half-finished transition.
  for (int i = 0; i < 120; ++i) c.animate(1.0f / 60);
  c.prepare(fonts, pal, 1);
  const auto frame = ui_paint_testing::render_ui(
      *device_, {.width = 1060, .height = 680, .clear = pal.clear},
      {[&](ui_paint::UiPainter& u) {
        u.fill_rect({0, 0, 1060, 680}, paint_colour(body_colour(pal)));
        c.paint(u, pal);
        c.paint_preview(u, pal);
      }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("configure-charts-tab.png"));
  EXPECT_EQ(device_->error_count(), 0u);
}

}  // namespace
}  // namespace dataview_config
