// Golden pictures at 1600 x 900 in mock mode: the Configure view dialog on
// its Charts tab with the chart preview, over the data view it configures;
// and a data view tab after a Submit that changed its grouping.
#include <gtest/gtest.h>

#include "dataview-tab/config_dialog.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "mock_hub.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"

namespace dataview_tab::dialog_golden {
namespace {

class DialogGolden : public gpu_testing::GlDeviceTest {};

constexpr ui_core::Rect kWindow{0, 0, 1600, 900};

TEST_F(DialogGolden, ConfigureViewOverADataView) {
  testing::MockHub hub;
  const auto spec = testing::default_view("Position");
  auto tab = DvTab::with_spec({"dataview.v1", "t-dialog"}, test_fonts(), spec);
  tab->set_bounds(kWindow);
  tab->set_fronted(true);
  ASSERT_TRUE(tab->deliver_hub(hub));

  ConfigDialog d = ConfigDialog::make(ui_core::Date{2026, 1, 5}, test_fonts());
  d.set_columns(tab->pane.leading_column_names());
  d.begin(*tab->adapter.spec);
  d.take_outbox();
  d.select_tab(ConfigDialog::kCharts);
  // The preview's rows, as the adapter's preview lane would answer them.
  auto out = d.take_outbox();
  ASSERT_EQ(out.size(), 1u);
  auto& fetch = std::get<DialogEvent::FetchPreview>(out[0].v);
  dataview::mock::MockEngine engine("20260105");
  auto rows = engine.run_request(fetch.spec);
  d.adopt_input({DialogInput::PreviewData{fetch.spec, dataview_pane::BuildKind::Tree,
                                          std::make_shared<const dataview::Rows>(*rows.take_rows())}});
  auto request = d.take_pending_preview();
  ASSERT_TRUE(request);
  d.adopt_input({DialogInput::PreviewBuilt{build::run_from_job(*request)}});
  ASSERT_TRUE(d.charts.mapping);
  while (d.animate(0.05f)) {
  }
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  d.prepare(kWindow, palette);
  d.prepare(kWindow, palette);  // the strip and source settle on their measured heights
  // The dialog is a layer above the tab, as the window's modal set paints it.
  const auto frame = ui_paint_testing::render_ui(
      *device_, {.width = 1600, .height = 900},
      {[&](ui_paint::UiPainter& p) {
         ui_core::PaintContext ctx{p, test_fonts(), palette, nullptr, 1};
         tab->paint(ctx, kWindow);
       },
       [&](ui_paint::UiPainter& p) {
         d.paint(p, palette);
         d.paint_chart_preview(p, palette);
       },
       [&](ui_paint::UiPainter& p) { d.paint_overlay(p, palette); }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("configure-view-dialog.png"));
  EXPECT_EQ(device_->error_count(), 0u);
}

TEST_F(DialogGolden, TabAfterSubmitWithItsNewGrouping) {
  testing::MockHub hub;
  auto spec = testing::default_view("Position");
  auto tab = DvTab::with_spec({"dataview.v1", "t-submitted"}, test_fonts(), spec);
  tab->set_bounds(kWindow);
  tab->set_fronted(true);
  ASSERT_TRUE(tab->deliver_hub(hub));
  // Regrouped: asset class first, then the strategy it was grouped by.
  ASSERT_FALSE(spec.row_groupings.empty());
  auto asset = spec.row_groupings[0];
  asset.id = "Position.assetClass";
  asset.name = "Asset Class";
  spec.row_groupings.insert(spec.row_groupings.begin(), asset);
  spec.name = "Positions by asset class";
  EXPECT_EQ(tab->apply_proposal(spec), dataview_pane::SubmitOutcome::Resubmitted);
  ASSERT_TRUE(tab->deliver_hub(hub));
  tab->request_build();
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  const auto frame = ui_paint_testing::render_ui(*device_, {}, {[&](ui_paint::UiPainter& p) {
                                                   ui_core::PaintContext ctx{p, test_fonts(), palette, nullptr, 1};
                                                   tab->paint(ctx, kWindow);
                                                 }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("dataview-submitted.png"));
  EXPECT_EQ(device_->error_count(), 0u);
}

}  // namespace
}  // namespace dataview_tab::dialog_golden
