// Golden pictures of the Data pane at 1600 x 900 over the seeded mock store,
// drawn by a host in the Data section's call order: the light look with
// timelog.entry opened and run and a row selected with its history in the
// dock; and the dark look with a delete waiting for its confirmation.
#include <gtest/gtest.h>

#include "gpu/testing/gl_device_test.hpp"
#include "agentdata-pane/testing/pane_host.hpp"
#include "ui-paint/testing/golden.hpp"

namespace agentdata_pane {
namespace {

using testing::Host;

class DataPaneGolden : public gpu_testing::GlDeviceTest {};

ui_paint_testing::Frame render(gpu::Device& device, Host& h) {
  return ui_paint_testing::render_ui(device, {.width = 1600, .height = 900, .clear = h.palette.clear},
                                     {[&](ui_paint::UiPainter& u) { h.pane.draw(u, h.palette); },
                                      [&](ui_paint::UiPainter& u) { h.pane.paint_overlay(u, h.palette); }});
}

// Selects the result row with this page position and lets its history land.
void select_row(Host& h, std::size_t position) {
  const RowModel* m = h.pane.shown_model();
  ASSERT_TRUE(m && m->rows);
  for (const ResultRow& r : *m->rows) {
    if (r.position == position) h.pane.results_grid.view.select_row(r.key);
  }
  h.pane.sync_selection();
  h.pane.request_row_history();
  ASSERT_TRUE(h.settle());
}

TEST_F(DataPaneGolden, EntryRunWithARowInTheDock) {
  Host h;
  ASSERT_TRUE(h.settle());
  // A change to row 3 gives it a history to show.
  TabEditor* e = h.pane.active_editor();
  ASSERT_TRUE(e);
  const std::string query = e->editor->text();
  h.route(ask::Run{*h.pane.active_tab, "UPDATE entry SET note = 'checked with the client' WHERE id = 3"});
  ASSERT_TRUE(h.settle());
  h.pane.active_editor()->editor->set_text(query, h.fonts);
  h.frame();
  h.route(ask::Run{*h.pane.active_tab, query});
  ASSERT_TRUE(h.settle());
  select_row(h, 2);
  ASSERT_TRUE(h.pane.dock_row);
  for (int i = 0; i < 40; ++i) h.pane.tick(1.0f / 60);
  h.frame();
  ASSERT_EQ(h.pane.rows_handle->row_count(), 400u);
  const auto frame = render(*device_, h);
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("data-pane.png"));
  EXPECT_EQ(device_->error_count(), 0u);
}

TEST_F(DataPaneGolden, DarkWithADeleteWaitingForItsConfirmation) {
  Host h;
  h.palette = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  h.pane.apply_look(h.fonts);
  ASSERT_TRUE(h.settle());
  const std::string sql = "DELETE FROM entry WHERE id <= 51";
  h.pane.active_editor()->editor->set_text(sql, h.fonts);
  h.frame();
  h.route(ask::Run{*h.pane.active_tab, sql});
  ASSERT_TRUE(h.settle());
  ASSERT_TRUE(h.pane.pending_sql);
  for (int i = 0; i < 40; ++i) h.pane.tick(1.0f / 60);
  h.frame();
  const auto frame = render(*device_, h);
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("data-pane-confirm.png"));
  EXPECT_EQ(device_->error_count(), 0u);
}

}  // namespace
}  // namespace agentdata_pane
