// The floating layer: the dialog's scrim follows the prompt's eased fade,
// disabled menu items dim and never show the hover fill, the tooltip sits
// beside its anchor inside the pane.
#include "pane_fixture.hpp"

namespace agent_pane_test {
namespace {

using ui_core_test::Recorder;

struct Overlay : ::testing::Test {
  AgentPane p = laid_out_pane();
  AgentLook look = AgentLook::light();
};

TEST_F(Overlay, ScrimFollowsTheEasedFade) {
  p.open_dialog(AgentPane::confirm_delete("a"), test_fonts());
  p.paint(test_fonts(), look, 1);
  const struct {
    float fade, scrim;
  } cases[] = {{0.0f, 0.0f}, {0.5f, 0.19f}, {1.0f, 0.38f}};
  for (const auto& c : cases) {
    p.prompt.frame.fade = c.fade;
    Recorder r;
    p.paint_overlay(r, look);
    ASSERT_FALSE(r.ops.empty());
    EXPECT_EQ(r.ops.front().rect, p.bounds);
    EXPECT_NEAR(r.ops.front().colour.a, c.scrim, 1e-5) << c.fade;
  }
  Recorder r;
  p.paint_overlay(r, look);
  const auto drawn = r.texts();
  EXPECT_EQ(drawn.front(), "Delete Agent");
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "This action cannot be undone."), drawn.end());
}

TEST_F(Overlay, DisabledMenuItemsDimAndShowNoHover) {
  p.menu = ui_core::Menu::single(100, 100, {{"a", "On", "pause", true}, {"b", "Off", "trash", false}, {"c", "Plain", {}, true}});
  p.menu.open = true;
  p.menu.hovered = 1;
  p.paint(test_fonts(), look, 1);
  Recorder r;
  p.paint_overlay(r, look);
  const float a = float(look.palette.text >> 24) / 255.0f;
  EXPECT_TRUE(r.of("round").empty());  // the hovered item is disabled: no fill
  for (const auto& op : r.of("icon")) EXPECT_NEAR(op.colour.a, op.name == "trash" ? 0.4f * a : a, 1e-5);
  // An item without an icon starts its text at the item's padding.
  const Rect plain = p.menu.item_rect(2, p.menu_style.metrics(), p.bounds);
  bool found = false;
  for (const auto& op : r.of("text"))
    if (op.name == "Plain") found = op.rect.x == plain.x + p.menu_style.padding;
  EXPECT_TRUE(found);
}

TEST_F(Overlay, TooltipGoesRightLeftAndStaysInsideThePane) {
  p.tooltip.text = "Vertical layout";
  p.tooltip.state = 1;
  p.paint(test_fonts(), look, 1);
  ASSERT_TRUE(p.tooltip_label);
  const float w = 2 * p.metrics.content_inset() + p.tooltip_label->natural_width;
  const float h = 2 * p.metrics.small_gap() + p.metrics.small_line();
  struct Case {
    Rect anchor;
    float x, y;
  };
  const Case cases[] = {
      {{100, 100, 20, 20}, 128, 100 + (20 - h) / 2},           // right of the anchor
      {{1580, 100, 20, 20}, 1580 - 8 - w, 100 + (20 - h) / 2},  // at the right edge: left of it
      {{2, 100, 20, 20}, 30, 100 + (20 - h) / 2},
      {{100, -50, 20, 10}, 128, 0},                               // sticks to the pane's top
  };
  for (const Case& c : cases) {
    p.tooltip.anchor = c.anchor;
    Recorder r;
    p.paint_overlay(r, look);
    const auto boxes = r.of("bordered");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FLOAT_EQ(boxes[0].rect.x, c.x);
    EXPECT_FLOAT_EQ(boxes[0].rect.y, c.y);
  }
  p.tooltip.state = 0;  // counting: nothing drawn yet
  Recorder r;
  p.paint_overlay(r, look);
  EXPECT_TRUE(r.ops.empty());
}

}  // namespace
}  // namespace agent_pane_test
