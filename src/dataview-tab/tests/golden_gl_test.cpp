// Golden pictures of a data view tab at 1600 x 900 in mock mode: the mock
// engine's default Position view as a tree.
#include <gtest/gtest.h>

#include "gpu/testing/gl_device_test.hpp"
#include "mock_hub.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"

#include <cmath>

namespace dataview_tab {
namespace {

class DvTabGolden : public gpu_testing::GlDeviceTest {};

// Paints at the same 1600 by 900 rectangle that the tests pass to set_bounds, so the layout and
// the picture cover the same area. The dark palette is fixed here because the golden pictures are
// compared against one theme.
ui_paint_testing::Frame render_tab(gpu::Device& device, DvTab& tab) {
  const auto palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  return ui_paint_testing::render_ui(device, {}, {[&](ui_paint::UiPainter& p) {
                                       ui_core::PaintContext ctx{p, test_fonts(), palette, nullptr, 1};
                                       tab.paint(ctx, {0, 0, 1600, 900});
                                     }});
}

TEST_F(DvTabGolden, TreeInMockMode) {
  testing::MockHub hub;
  auto tab = DvTab::with_spec({"dataview.v1", "t-golden"}, test_fonts(), testing::default_view("Position"));
  tab->set_bounds({0, 0, 1600, 900});
  tab->set_fronted(true);
  // The mock hub submits the tab's requests, pumps the engine and applies the replies in one
  // deliver call, so the rows are in place before the paint and no polling loop is needed. The
  // assertion stops the test before an unfilled tab is compared.
  ASSERT_TRUE(tab->deliver_hub(hub));
  const auto frame = render_tab(*device_, *tab);
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("dataview-tree.png"));
  // Checked apart from the picture, since a GL error can leave the pixels unchanged.
  EXPECT_EQ(device_->error_count(), 0u);
}

TEST_F(DvTabGolden, PivotInMockMode) {
  testing::MockHub hub;
  auto spec = testing::default_view("DailyPnl", "PM");
  auto tab = DvTab::with_spec({"dataview.v1", "t-pivot"}, test_fonts(), spec);
  tab->set_bounds({0, 0, 1600, 900});
  ASSERT_TRUE(tab->deliver_hub(hub));
  // A view answered as a tree fails here with a clear reason instead of as a picture difference.
  ASSERT_EQ(tab->pane.grid_kind, dataview_pane::GridKind::Pivot);
  const auto frame = render_tab(*device_, *tab);
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("dataview-pivot.png"));
}

TEST_F(DvTabGolden, SplitWithABarChart) {
  testing::MockHub hub;
  auto tab = DvTab::with_spec({"dataview.v1", "t-split"}, test_fonts(), testing::default_view("Position"));
  tab->set_bounds({0, 0, 1600, 900});
  tab->pane.set_view_mode(dataview_pane::ViewMode::Split);
  tab->pane.tick(1.0f);  // the split transition at rest
  ASSERT_TRUE(tab->deliver_hub(hub));
  // Without a chart model the picture would show only the table's half with data.
  ASSERT_TRUE(tab->pane.has_chart_model);
  const auto frame = render_tab(*device_, *tab);
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("dataview-split.png"));
}

TEST_F(DvTabGolden, ChangesAfterAFeedUpdate) {
  // A feed tab showing changes: the second frame is decorated against the first.
  auto tab = DvTab::following({"dataview.v1", "t-changes"}, test_fonts(), {"desk-risk", "positions"}, {});
  tab->set_bounds({0, 0, 1600, 900});
  tab->adapter.set_show_changes(true);
  const auto spec = testing::default_view("Position");
  dataview::mock::MockEngine engine("20260105");
  auto first = engine.run_request(spec);
  auto second_spec = spec;
  second_spec.data_spec.properties.erase(second_spec.data_spec.properties.begin());
  auto& a = tab->adapter;
  a.feed->spec = spec;
  a.feed->outcome = dataview_pane::FeedAttachment::Outcome::Fired;
  a.feed->events_landed = 2;
  a.set_data(std::make_shared<const dataview::Rows>(*first.take_rows()), spec);
  // The next frame: every exposure moved by a tenth.
  dataview::TreeRows moved = std::get<dataview::TreeRows>(*a.data->first);
  // The walk edits a copy of the first frame's rows, so that frame keeps its old values to be
  // compared with. Pointers to nodes stay good on the stack because the loop changes cells and
  // never adds or removes a row.
  std::vector<dataview::RowNode*> stack;
  for (auto& n : moved.rows) stack.push_back(&n);
  while (!stack.empty()) {
    auto* n = stack.back();
    stack.pop_back();
    // New values are gathered first and written after the loop, because set may add a slab to the
    // store whose cells are being iterated. Only doubles are scaled: 1234 becomes 1357.4 and is
    // rounded to 1357.
    std::vector<std::pair<std::string, double>> scaled;
    for (const auto& [k, v] : moved.cells(*n))
      if (const auto* d = std::get_if<double>(&v)) scaled.emplace_back(k, std::round(*d * 1.1));
    for (const auto& [k, d] : scaled) moved.store.set(n->cells, k, dataview::FieldRef(d));
    for (auto& c : n->children) stack.push_back(&c);
  }
  // Holds the first frame's rows before set_data puts the moved ones in their place.
  const auto previous = a.data->first;
  a.set_data(std::make_shared<const dataview::Rows>(dataview::Rows(moved)), spec);
  a.previous_data = previous;
  ++a.live_updates;
  a.refresh_status();
  // No hub delivers to this tab, so the test asks for the build itself once data, previous data
  // and status are set.
  tab->request_build();
  ASSERT_NE(tab->pane.grid_kind, dataview_pane::GridKind::None);
  const auto frame = render_tab(*device_, *tab);
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("dataview-changes.png"));
}

}  // namespace
}  // namespace dataview_tab
