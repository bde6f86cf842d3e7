// Golden picture of the asset editor on its own, 900 x 640, light look: a
// markdown asset open for editing over v3 with one edit made, its source
// beside the live preview and the view toggle in the header
// (docs/asset-editor-panel.png).
#include <gtest/gtest.h>

#include "explorer/asset_editor.hpp"
#include "explorer/paint_util.hpp"
#include "explorer_fixture.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "markdown/style.hpp"
#include "markdown/view.hpp"
#include "ui-paint/testing/golden.hpp"

namespace explorer {
namespace {

using explorer_testing::light;

class AssetEditorGolden : public gpu_testing::GlDeviceTest {};

TEST_F(AssetEditorGolden, AMarkdownAssetInEditMode) {
  constexpr float W = 900, H = 640;
  auto& fonts = test_fonts();
  const ExplorerMetrics m = ExplorerMetrics::preset(1);
  AssetEditor editor(m, fonts);
  editor.set_markdown_style(std::make_shared<const markdown::MarkdownStyle>(
      markdown::hubcore::markdown_theme(ui_paint::Theme::light(), false, {1, 0})));
  editor.open("Edit Skill \u2014 Handover notes", "Based on v3 \u00b7 commits as v4",
              "# Handover notes\n\nWhen a run ends, write **what changed** and *why*.\n\n"
              "- name the owner\n- link the run\n- keep it short\n",
              3, 1, m, fonts);
  editor.motion(text::EditorMotion::BufferEnd, false, fonts);
  editor.insert_text("- say what is left\n", fonts);
  for (int i = 0; i < 20; ++i) {  // faded in, the caret in its shown half
    editor.tick(1.0f / 60);
    editor.prepare(W, H, m, light(), fonts);
  }
  ASSERT_TRUE(editor.can_commit());
  const auto frame = ui_paint_testing::render_ui(
      *device_, {.width = 900, .height = 640, .clear = light().clear},
      {[&](ui_paint::UiPainter& p) {
         editor.paint(p, W, H, m, light());
         if (const auto layer = editor.text_layer(W, H, m, light())) {
           ui_paint::Rgba c = explorer::from_argb(layer->colour);
           c.a *= layer->alpha;
           p.text(editor.source().buffer(), layer->origin_x, layer->origin_y, layer->clip, c);
         }
         if (const markdown::MarkdownView* view = editor.markdown_view()) view->paint(p);
       },
       [&](ui_paint::UiPainter& p) { editor.paint_overlay(p, W, H, m, light()); }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("asset-editor-panel.png"));
}

}  // namespace
}  // namespace explorer
