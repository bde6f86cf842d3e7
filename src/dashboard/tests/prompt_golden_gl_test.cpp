// The viewer's modal prompt, a rename with its text field, in the light and
// the dark look (docs/dashboard-prompt.png).
#include <gtest/gtest.h>

#include "dashboard/dialog.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"

namespace {

class PromptGolden : public gpu_testing::GlDeviceTest {};

TEST_F(PromptGolden, RenameInBothLooks) {
  const ui_paint::Palette looks[] = {ui_paint::Palette::from_theme(ui_paint::Theme::light()),
                                     ui_paint::Palette::from_theme(ui_paint::Theme::dark())};
  // One prompt with its own labels for each look, so neither half can reuse what the other has
  // laid out or its button state.
  struct Half {
    ui_core::Prompt prompt = ui_core::Prompt::make();
    dashboard::dialog::PromptLabels labels;
  };
  Half halves[2];
  for (Half& h : halves) {
    ui_core::PromptSpec spec;
    spec.title = "Rename dashboard";
    spec.message = "Choose a new name for this dashboard.\nOther users see it at their next refresh.";
    spec.initial_text = "Desk P&L";
    spec.buttons = {ui_core::PromptButton::plain("Cancel"), ui_core::PromptButton::primary("Rename")};
    h.prompt.open_with(std::move(spec), test_fonts());
    h.prompt.tick(1);
  }
  // Only the dark half has its primary button hovered, so the one picture covers both the normal
  // and the hovered look.
  halves[1].prompt.buttons[1].hover = true;

  ui_paint_testing::RenderOptions o;
  o.width = 1120;
  o.height = 360;
  o.clear = looks[0].clear;
  std::vector<ui_paint_testing::PaintLayer> layers;
  for (int i = 0; i < 2; ++i) {
    // The layer runs later, inside render_ui, so i is captured by value; the arrays are captured
    // by reference and must outlive that call.
    layers.push_back([&, i](ui_paint::UiPainter& p) {
      // The halves cover 0..560 and 560..1120, which together fill the frame's width, and each
      // lays its own canvas over the light clear colour.
      const ui_paint::Rect area{float(i) * 560, 0, 560, 360};
      p.fill_rect(area, ui_paint::Rgba::from_linear(looks[i].canvas));
      dashboard::dialog::paint_prompt(p, halves[i].prompt, halves[i].labels, area, looks[i], test_fonts(), true);
    });
  }
  const auto frame = ui_paint_testing::render_ui(*device_, o, layers);
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("dashboard-prompt.png"));
}

}  // namespace
