// Golden picture of a data view pane at 1600 x 900: the mock engine's
// Position view as a tree beside its chart with the divider between them,
// the filter strip open with a typed filter, the banner of an ended feed and
// the messages drawer open on its warnings; the same view zoomed with its
// zoom popover; and the retry line while the view's first answer is asked
// for again (docs/dataview-retrying.png).
#include <gtest/gtest.h>

#include "dataview-pane/pane.hpp"
#include "dataview/mock.hpp"
#include "dataview/mock_fixtures.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "table-ui/palette_style.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"

namespace dataview_pane {
namespace {

class PaneGolden : public gpu_testing::GlDeviceTest {};

dataview::DataViewSpec position_view() {
  dataview::mock::Fixtures f;
  for (const auto& r : f.roles("Position")) {
    auto views = f.default_views("Position", r.id, "20260105");
    if (!views.empty()) return views.front();
  }
  return {};
}

TEST_F(PaneGolden, SplitWithFilterStripBannerAndDrawer) {
  text_engine::FontSystem& fonts = test_fonts();
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  const table::TableStyle style = table_ui::palette_grid_style(palette, palette.panel, palette.panel);

  DataViewPane p = DataViewPane::make(fonts);
  p.bounds = {0, 0, 1600, 900};
  p.fronted = true;
  p.clock_injected = true;
  p.now_ms = 5'000;

  const dataview::DataViewSpec spec = position_view();
  ASSERT_FALSE(spec.columns.empty());
  dataview::mock::MockEngine engine("20260105");
  auto reply = engine.run_request(spec);
  RequestState request;
  request.spec_in_effect = spec;
  request.data = std::make_shared<const dataview::Rows>(*reply.take_rows());
  request.model_serial = 1;
  request.title = spec.name;

  // A followed feed that has ended: the banner carries the tab's note.
  request.feed_status = FeedStatus{};
  request.feed_status->last_run_ms = 1'767'600'000'000;
  request.feed_status->kind = 3;
  request.feed_status->detail = "engine timeout";
  request.source_texts = {"desk-risk", "positions"};
  request.following = true;
  request.warnings = {"Column \"Delta\" has no values for 3 rows",
                      "The sort override on \"Book\" was dropped: the field left the view"};
  request.notice = "Served from the cache of 09:14";
  p.set_identity({std::string("Desk risk"), std::nullopt, std::string("positions"),
                  std::string("This feed has ended \xe2\x80\x94 its last run failed: engine timeout")});

  p.set_view_mode(ViewMode::Split);
  p.rebuild_inline(request, {});
  ASSERT_EQ(p.grid_kind, GridKind::Tree);
  p.prepare(fonts, style, 1);
  ASSERT_TRUE(p.text_input("e"));  // typing opens the filter strip on the tree column
  p.rebuild_inline(request, {});   // the tab rebuilds under the new filter
  p.open_drawer(MessageKind::Warning);
  for (int i = 0; i < 3; ++i) {
    p.tick(0.5f);
    p.prepare(fonts, style, 1);
  }
  ASSERT_TRUE(p.has_chart_model);
  EXPECT_GE(p.band_height(), 1.0f);
  EXPECT_TRUE(p.drawer_expanded());
  EXPECT_EQ(p.filter_strip.open, 1.0f);

  // The floating layer above the pane, as the window paints it.
  const auto frame = ui_paint_testing::render_ui(
      *device_, {},
      {[&](ui_paint::UiPainter& painter) { p.paint(painter, fonts, palette, 0, 0); },
       [&](ui_paint::UiPainter& painter) { p.paint_overlay(painter, fonts, palette, 0, 0); }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("dataview-pane.png"));
  EXPECT_EQ(device_->error_count(), 0u);
}

// The table alone at 150 % with its zoom popover open over the status bar:
// the grid's rows, texts included, grow with the zoom; the header, status
// bar and popover stay at their own size.
TEST_F(PaneGolden, ZoomedTableWithTheZoomPopover) {
  text_engine::FontSystem& fonts = test_fonts();
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  const table::TableStyle style = table_ui::palette_grid_style(palette, palette.panel, palette.panel);
  DataViewPane p = DataViewPane::make(fonts);
  p.bounds = {0, 0, 1600, 900};
  p.fronted = true;
  const dataview::DataViewSpec spec = position_view();
  dataview::mock::MockEngine engine("20260105");
  auto reply = engine.run_request(spec);
  RequestState request;
  request.spec_in_effect = spec;
  request.data = std::make_shared<const dataview::Rows>(*reply.take_rows());
  request.model_serial = 1;
  request.title = spec.name;
  p.rebuild_inline(request, {});
  p.set_zoom(1.5f);
  p.prepare(fonts, style, 1);
  const Rect z = p.zoom_button.rect;
  p.pointer_down(z.x + 2, z.y + 2, false);
  p.pointer_up(z.x + 2, z.y + 2);
  ASSERT_TRUE(p.zoom_open);
  p.tick(0.1f);
  p.prepare(fonts, style, 1);
  // The floating layer above the pane, as the window paints it.
  const auto frame = ui_paint_testing::render_ui(
      *device_, {},
      {[&](ui_paint::UiPainter& painter) { p.paint(painter, fonts, palette, 0, 0); },
       [&](ui_paint::UiPainter& painter) { p.paint_overlay(painter, fonts, palette, 0, 0); }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("dataview-pane-zoom.png"));
}

// The view's first answer failed and is asked for again: the table still
// says it waits, and the band along the foot says what is missing and that
// it is retried.
TEST_F(PaneGolden, TheRetryLineWhileTheFirstAnswerIsAskedForAgain) {
  text_engine::FontSystem& fonts = test_fonts();
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  const table::TableStyle style = table_ui::palette_grid_style(palette, palette.panel, palette.panel);
  DataViewPane p = DataViewPane::make(fonts);
  p.bounds = {0, 0, 1600, 900};
  p.fronted = true;
  p.reduced_motion = true;  // the spinner's pulse held still
  RequestState request;
  request.title = position_view().name;
  request.in_flight = true;
  request.data_retrying = true;
  p.rebuild_inline(request, {});
  p.tick(0.1f);
  p.prepare(fonts, style, 1);
  ASSERT_TRUE(p.has_retry_label);
  EXPECT_EQ(p.retry_label.text, "The view's data could not be loaded \xe2\x80\x94 retrying\xe2\x80\xa6");
  const auto frame = ui_paint_testing::render_ui(
      *device_, {},
      {[&](ui_paint::UiPainter& painter) { p.paint(painter, fonts, palette, 0, 0); },
       [&](ui_paint::UiPainter& painter) { p.paint_overlay(painter, fonts, palette, 0, 0); }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("dataview-retrying.png"));
  EXPECT_EQ(device_->error_count(), 0u);
}

}  // namespace
}  // namespace dataview_pane
