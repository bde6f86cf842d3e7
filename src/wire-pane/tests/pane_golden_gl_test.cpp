// Golden pictures of the signals pane at 1600 x 900 over the mock wire,
// light look: the mock world's subscriptions with "positions" selected and
// its detail card; and the create form for a subscription on a schedule,
// its overlap warning showing, with its data view list open.
#include <gtest/gtest.h>

#include "gpu/testing/gl_device_test.hpp"
#include "ui-paint/testing/golden.hpp"
#include "wire-pane/testing/world.hpp"

namespace wire_pane {
namespace {

using testing::light;
using testing::World;

class WirePaneGolden : public gpu_testing::GlDeviceTest {};

constexpr Rect kRect{0, 0, 1600, 900};

WirePane world_pane(World& w) {
  auto& fonts = test_fonts();
  WirePane p = WirePane::make(fonts);
  p.layout(kRect, fonts);
  p.sync(w.model, &w.directory, 1, fonts);
  p.select_pending(std::string("11111111-0000-0000-0000-000000000001"));
  p.sync(w.model, &w.directory, 1, fonts);
  p.layout(kRect, fonts);
  p.prepare(light(), 1, fonts);
  p.card.picker.clock = [] { return 10.0; };
  for (int i = 0; i < 60; ++i) p.card.picker.animate(1.0f / 60);
  p.prepare(light(), 1, fonts);
  return p;
}

ui_paint_testing::Frame render(gpu::Device& device, WirePane& p) {
  auto& fonts = test_fonts();
  return ui_paint_testing::render_ui(device, {.width = 1600, .height = 900, .clear = light().clear},
                                     {[&](ui_paint::UiPainter& u) { p.paint(u, light(), fonts); },
                                      // The form and its open list share one painter, as in the Studio.
                                      [&](ui_paint::UiPainter& u) {
                                        p.paint_overlay(u, light(), fonts);
                                        p.paint_lists(u, light());
                                      }});
}

TEST_F(WirePaneGolden, ListWithDetailCard) {
  World w;
  WirePane p = world_pane(w);
  ASSERT_TRUE(p.card.picker_shown);
  const auto frame = render(*device_, p);
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("wire-pane.png"));
  EXPECT_EQ(device_->error_count(), 0u);
}

TEST_F(WirePaneGolden, CreateFormWithItsListOpen) {
  World w;
  WirePane p = world_pane(w);
  auto& fonts = test_fonts();
  p.form.open_with(FormMode::Subscription, p.channels, p.views, p.rows, fonts);
  p.form.choose_channel(0, fonts);
  p.form.choose_view(0, fonts);
  p.form.choose_publish(kPublishScheduled, fonts);
  p.form.key(PaneKey::typed("positions"), fonts);  // overlaps the seeded live feed
  p.form.tick(1);
  p.layout(kRect, fonts);
  const Rect f = p.form.view_field.rect;
  p.form.pointer_down(f.x + 4, f.y + 4, fonts);
  p.form.pointer_up(f.x + 4, f.y + 4, fonts);
  ASSERT_TRUE(p.form.view.is_open());
  p.prepare(light(), 1, fonts);
  const auto frame = render(*device_, p);
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("wire-form.png"));
  EXPECT_EQ(device_->error_count(), 0u);
}

}  // namespace
}  // namespace wire_pane
