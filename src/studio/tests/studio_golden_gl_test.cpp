// Golden picture of the Studio body alone over the mock wire slot: the Wire
// section shown, the mock's "trades" selected with its detail card, and the
// row menu open over it (tests/data/studio-wire-menu.png).
#include <gtest/gtest.h>

#include "gpu/testing/gl_device_test.hpp"
#include "studio/studio.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"
#include "wire-slot/wire_slot.hpp"

namespace studio {
namespace {

class StudioGolden : public gpu_testing::GlDeviceTest {};

// The picture is taken only after the asserts on section, selection and menu pass, so a routing
// failure is reported as such and not as a picture difference.
TEST_F(StudioGolden, WireSectionWithARowMenu) {
  auto& fonts = test_fonts();
  auto slot = wire_slot::WireSlot::start_mock();
  auto inbox = make_inbox();
  const ui_paint::Theme theme = ui_paint::Theme::light();
  Studio body([theme] { return theme; }, [] { return LookCell{1, 0, 0, 0}; }, slot, make_outbox(), inbox,
              hub_slot::make_directory_cell(), fonts);
  body.set_bounds(1600, 900, {48, 28, 16, 22, 120}, fonts);
  // A constant goes in rather than a clock reading, so whatever the mock derives from it is the
  // same on every run.
  slot->pump(1789257600000);
  const wire::WireSchedule trades = slot->model().rows.at(1);
  // This only queues the request. The frames below drain the inbox, so the section and the
  // selection cannot be checked before they run.
  inbox->hold()->push_back({StudioInboxRequest::OpenInWire{trades.feed}});
  const auto frame_once = [&] {
    ui_paint::Mesh mesh;
    ui_paint::DrawLists lists;
    ui_paint::UiPainter p(mesh, lists, ui_paint_testing::test_icons(), {0, 0, 1600, 900}, {}, 1);
    body.tick(1.0f / 60);
    body.paint(p, {0, 0, 1600, 900}, 1, fonts);
  };
  // Sixty steps of 1/60 add up to one second of animation, time for the rows to finish fading in.
  for (int i = 0; i < 60; ++i) frame_once();
  ASSERT_EQ(body.section(), StudioSection::Wire);
  ASSERT_EQ(body.wire().pane.selected_id, trades.id);
  const auto row = body.wire().pane.grid.row_rect(trades.id);
  ASSERT_TRUE(row);
  body.context_click(row->x + 80, row->y + row->height / 2, fonts);
  for (int i = 0; i < 30; ++i) frame_once();
  ASSERT_TRUE(body.wire().pane.menu.open);
  ui_paint_testing::RenderOptions options;
  options.clear = ui_paint::Palette::from_theme(theme).clear;
  // The overlay is painted second, so the menu lies over the body; frame_once never paints it.
  const auto frame = ui_paint_testing::render_ui(
      *device_, options,
      {[&](ui_paint::UiPainter& p) { body.paint(p, {0, 0, 1600, 900}, 1, fonts); },
       [&](ui_paint::UiPainter& p) { body.paint_overlay(p, {0, 0, 1600, 900}, fonts); }});
  ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/studio-wire-menu.png");
}

}  // namespace
}  // namespace studio
