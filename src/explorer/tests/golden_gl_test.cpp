// Golden pictures of the explorer at 1600 x 900 over the built-in
// catalogue, light look: navigator grouped by kind with
// "system/role/orchestrator" focused, its cards, links, legend, issues
// strip and inspector; the same with the issues list open; a node's
// context menu; and a skill's markdown in the inspector's preview.
#include <gtest/gtest.h>

#include "explorer/markdown_page.hpp"
#include "explorer_fixture.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "markdown/style.hpp"
#include "ui-paint/testing/golden.hpp"

namespace explorer {
namespace {

using explorer_testing::light;

class ExplorerGolden : public gpu_testing::GlDeviceTest {};

// Matches the frame size that render() hard-codes; change both together.
constexpr ui_paint::Rect kRect{0, 0, 1600, 900};

// Returns a settled, ready-to-paint explorer, since render() only paints. Focusing queues record
// requests, so they are answered before settling, and the second round answers whatever was queued
// meanwhile. The check on adopt is an EXPECT because ASSERT macros cannot be used in a function
// that returns a value.
std::unique_ptr<Explorer> orchestrator() {
  auto ex = std::make_unique<Explorer>(explorer_core::explorer_config(), test_fonts());
  ex->set_metrics(ExplorerMetrics::preset(1));
  ex->layout(kRect);
  EXPECT_TRUE(ex->adopt(explorer_testing::catalogue_prepared(ex->config)));
  ex->navigator.group_by_kind = true;
  ex->navigator.group_button.active = true;
  ex->focus("system/role/orchestrator");
  explorer_testing::answer_records(*ex);
  explorer_testing::settle(*ex);
  explorer_testing::answer_records(*ex);
  explorer_testing::settle(*ex);
  ex->layout(kRect);
  // settle() prepared the paint before the layout above, so it is prepared again here.
  ex->prepare_paint(test_fonts(), light());
  return ex;
}

// Paints four layers in order, later ones covering earlier ones: the explorer, the canvas cards,
// the markdown preview, then the overlay. The page is placed before painting because its layer
// needs the origin.
ui_paint_testing::Frame render(gpu::Device& device, Explorer& ex) {
  auto& fonts = test_fonts();
  auto style = std::make_shared<const markdown::MarkdownStyle>(
      markdown::hubcore::markdown_theme(ui_paint::Theme::light(), false, {1, 0}));
  MarkdownPage page(style);
  const auto preview = ex.payload_preview();
  std::pair<float, float> origin{0, 0};
  if (preview) origin = page.place(preview->text, preview->rect, fonts);
  return ui_paint_testing::render_ui(
      device, {.width = 1600, .height = 900, .clear = light().clear},
      {[&](ui_paint::UiPainter& u) { ex.paint(u, light()); },
       [&](ui_paint::UiPainter& u) {
         const ui_paint::Rect c = ex.canvas_rect();
         const ViewTransform v = ex.canvas.view();
         u.clip = c;
         // Pan is relative to the strip's content, so its corner is added: with the corner at 300
         // and a pan of 20, the card origin lands at 320. The clip stays in window coordinates.
         u.translation_x = ex.strip_content.x + v.pan_x;
         u.translation_y = ex.strip_content.y + v.pan_y;
         u.scale = std::max(v.scale, 0.01f);
         ex.paint_canvas(u, light());
       },
       [&](ui_paint::UiPainter& u) {
         // Without a preview this layer draws nothing and the origin stays unused at 0, 0.
         if (preview) {
           u.clip = preview->rect;
           page.paint(u, origin, preview->rect);
         }
       },
       [&](ui_paint::UiPainter& u) { ex.paint_overlay(u, light()); }});
}

TEST_F(ExplorerGolden, OrchestratorFocused) {
  auto ex = orchestrator();
  ASSERT_EQ(ex->focused, "system/role/orchestrator");
  ASSERT_EQ(ex->listing.kind, ListingState::Kind::Loaded);
  // Guards the two index reads below. The expected counts depend on the built-in catalogue, so
  // editing that can change them.
  ASSERT_GE(ex->issues.chips().size(), 2u);
  EXPECT_EQ(ex->issues.chips()[0].label.text, "1 error");
  EXPECT_EQ(ex->issues.chips()[1].label.text, "5 warnings");
  const auto frame = render(*device_, *ex);
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("explorer.png"));
  EXPECT_EQ(device_->error_count(), 0u);
}

TEST_F(ExplorerGolden, IssuesOpen) {
  auto ex = orchestrator();
  ex->issues_strip.set_collapsed(false);
  // Forty frames of 1/60 s advance the strip by about 0.67 s; the layout and paint are then
  // refreshed for the opened list.
  for (int i = 0; i < 40; ++i) ex->tick(1.0f / 60);
  ex->layout(kRect);
  ex->prepare_paint(test_fonts(), light());
  ASSERT_FALSE(ex->issues.laid_out().empty());
  const auto frame = render(*device_, *ex);
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("explorer-issues.png"));
}

TEST_F(ExplorerGolden, NodeContextMenu) {
  auto ex = orchestrator();
  const auto key = ex->navigator.tree.view.selected();
  ASSERT_TRUE(key);
  const auto row = ex->navigator.tree.row_rect(*key);
  ASSERT_TRUE(row);
  // Clicks inside the row: one at y 200 and 24 high is hit at y 212.
  ex->context_click(row->x + 60, row->y + row->height / 2);
  ASSERT_TRUE(ex->menu.open);
  ex->prepare_paint(test_fonts(), light());
  const auto frame = render(*device_, *ex);
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("explorer-menu.png"));
}

TEST_F(ExplorerGolden, MarkdownPreview) {
  auto ex = orchestrator();
  ex->focus("system/orchestration/knowledge");
  explorer_testing::answer_records(*ex);
  explorer_testing::settle(*ex);
  // Fails early if the node has no catalogue document, as answer_records() then sends a notice
  // instead of markdown.
  ASSERT_TRUE(ex->payload_preview());
  const auto frame = render(*device_, *ex);
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("explorer-markdown.png"));
}

}  // namespace
}  // namespace explorer
