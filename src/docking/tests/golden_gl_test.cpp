// Golden pictures of the docking pane (tests/data/docking-layout.png,
// tests/data/docking-drag.png).
#include <gtest/gtest.h>

#include "../../../bench/docking/scene.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"

namespace {

// Adds nothing to the GL device fixture; both tests draw through the device_ it inherits.
class DockingGolden : public gpu_testing::GlDeviceTest {};

// Clears to the default look's content colour with alpha forced to 1, so pixels that nothing
// paints on are still opaque in the pictures.
ui_paint_testing::RenderOptions options() {
  ui_paint_testing::RenderOptions o;
  const docking::DockLook look;
  o.clear = {look.content_colour[0], look.content_colour[1], look.content_colour[2], 1};
  return o;
}

TEST_F(DockingGolden, LayoutWithASpotlitPanel) {
  docking_scene::Scene scene(test_fonts());
  scene.build();
  const auto ids = scene.pane->panel_ids();
  ASSERT_EQ(ids.size(), 5u);
  scene.pane->set_spotlight(ids[2]);  // the query panel
  scene.run(0.6f);
  // The crowded panel shows its overflow menu button; the legacy tab is in front.
  const auto* crowded = std::any_cast<tabpane::TabBox*>(scene.pane->content_of_mut(ids[3])->as_any());
  ASSERT_NE(crowded, nullptr);
  const auto frame = ui_paint_testing::render_ui(*device_, options(),
                                                 {[&](ui_paint::UiPainter& p) { scene.paint(p); },
                                                  [&](ui_paint::UiPainter& p) { scene.paint_overlay(p); }});
  // Looked at after the render, so it speaks for the state that went into the picture.
  EXPECT_FALSE(crowded->state.overflow.empty());
  ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/docking-layout.png");
}

TEST_F(DockingGolden, DragWithItsPreview) {
  docking_scene::Scene scene(test_fonts());
  scene.build();
  scene.run(0.6f);
  {
    // The picture is dropped: this render matters only for what painting does to the scene before
    // the panel rects are read and the carry starts.
    ui_paint_testing::RenderOptions o = options();
    ui_paint_testing::render_ui(*device_, o, {[&](ui_paint::UiPainter& p) { scene.paint(p); }});
  }
  // Carry a new panel over the right half of the query panel.
  const auto ids = scene.pane->panel_ids();
  docking::Rect target;
  for (const auto& r : scene.pane->panel_rects()) {
    if (r.id == ids[2]) target = r.rect;
  }
  scene.pane->begin_new_carry(target.x + 10, target.y + 10);
  scene.pane->pointer_move(target.x + target.width - 60, target.y + target.height / 2, scene.ctx);
  ASSERT_TRUE(scene.pane->is_dragging());
  // Sixty steps of 1/60 s make one second, so the picture shows the preview at rest and not part
  // way through its fade.
  for (int i = 0; i < 60; ++i) {
    scene.pane->tick(1.0f / 60.0f);
  }
  std::vector<docking::MinimapItem> items;
  // The minimap needs rects, but a preview entry names only a panel, a level and a side. The kind
  // 0 zone of the same panel supplies the rect: level 0 takes levels[0], and a level past the end
  // of the list adds no item.
  for (const auto& e : scene.pane->drop_preview()) {
    for (const auto& z : scene.pane->drop_zones()) {
      if (z.kind == 0 && z.panel == e.target.panel && e.target.level < z.levels.size()) {
        items.push_back({z.levels[e.target.level], e.value, e.target.side});
      }
    }
  }
  const auto frame = ui_paint_testing::render_ui(
      *device_, options(),
      {[&](ui_paint::UiPainter& p) { scene.paint(p); },
       [&](ui_paint::UiPainter& p) {
         // Anchored at the point the pointer was last moved to.
         docking::paint_minimap(p, 1.0f, scene.pane->look(), target.x + target.width - 60, target.y + target.height / 2,
                                1600, 900, scene.pane->layout_bounds(), scene.pane->panel_rects(), items);
       }});
  ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/docking-drag.png");
}

}  // namespace
