/*
 * Exercises placeholder dashboard entries, the splitting of a prompt message into lines, and the
 * painting of a prompt. The painting tests share a fixture that opens one prompt and paints it
 * into a recorder, so expectations read an ordered list of draw operations instead of pixels.
 * Prompt state carries over between paints within a test, which lets a test change a flag or
 * advance the fade and compare the recordings.
 */
#include <gtest/gtest.h>

#include "dashboard/dialog.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/tests/recorder.hpp"

namespace dashboard {
namespace {

docking::PanelFactory no_panels() {
  return std::make_shared<const std::function<std::unique_ptr<docking::PanelContent>(std::uint64_t, const docking::DockLook&,
                                                                                       const docking::PanelCtx&)>>(
      [](std::uint64_t, const docking::DockLook&, const docking::PanelCtx&) { return nullptr; });
}

TEST(Placeholder, EntriesAreEmptyDirtyAndUniquelyNumbered) {
  DashboardEntry a = dialog::placeholder_content("Dashboard 1", no_panels());
  DashboardEntry b = dialog::placeholder_content("Unavailable", no_panels());
  // Holds only while no other entry is made between the two calls above. The first id gets just a
  // lower bound, so the test does not depend on being the first to draw one.
  EXPECT_EQ(b.id, a.id + 1);
  EXPECT_GE(a.id, 1u);
  EXPECT_EQ(a.name, "Dashboard 1");
  EXPECT_TRUE(a.dirty);
  EXPECT_FALSE(a.animating);
  ASSERT_NE(a.content, nullptr);
  EXPECT_TRUE(a.content->is_empty());
}


TEST(PromptMessage, LinesSplitAtLineFeeds) {
  using V = std::vector<std::string_view>;
  // A line feed ends a line instead of separating two, so "one line\n" gives one line, while the
  // inner empty line of "a\n\nb" is kept and gives three.
  const std::pair<std::string_view, V> cases[] = {
      {"a\r\nb", V{"a", "b"}},
      {"one line\n", V{"one line"}},
      {"a\n\nb", V{"a", "", "b"}},
      {"keep\r", V{"keep\r"}},  // a carriage return alone stays
      {"", V{}},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(dialog::message_lines(text), want) << text;
}

struct PromptPaint : ::testing::Test {
  ui_core::Prompt prompt = ui_core::Prompt::make();
  dialog::PromptLabels labels;
  const ui_paint::Rect bounds{0, 0, 900, 600};
  ui_paint::Palette light = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  ui_paint::Palette dark = ui_paint::Palette::from_theme(ui_paint::Theme::dark());

  void SetUp() override {
    ui_core::PromptSpec spec;
    spec.title = "Rename dashboard";
    spec.message = "Choose a new name.\n";
    spec.initial_text = "Risk";
    spec.buttons = {ui_core::PromptButton::plain("Cancel"), ui_core::PromptButton::primary("Rename")};
    prompt.open_with(std::move(spec), test_fonts());
  }
  // Each call starts a fresh recorder, so index 0 is the first operation of that paint alone.
  std::vector<ui_core_test::Op> paint(const ui_paint::Palette& palette) {
    ui_core_test::Recorder r;
    dialog::paint_prompt(r, prompt, labels, bounds, palette, test_fonts(), true);
    return r.ops;
  }
};

TEST_F(PromptPaint, BackdropShadowCardTextsAndButtonRects) {
  const auto ops = paint(light);
  ASSERT_GE(ops.size(), 8u);
  EXPECT_EQ(ops[0].kind, "fill");
  EXPECT_EQ(ops[0].rect, bounds);
  EXPECT_FLOAT_EQ(ops[0].colour.a, 0.45f);
  const ui_core::PromptLayout L = prompt.layout(bounds);
  // Four shadow layers, the border, then the card: white on a light window.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(ops[i].colour.r, 0) << i;
  // Index 6 follows from the paint order: backdrop 0, shadows 1 to 4, border 5, card 6. An
  // operation added before the card shifts it.
  EXPECT_EQ(ops[6].rect, L.frame);
  EXPECT_EQ(ops[6].colour.argb(), 0xFFFFFFFFu);
  std::vector<std::string> texts;
  for (const auto& op : ops)
    if (op.kind == "text") texts.push_back(op.name);
  // No empty last line for the final line feed.
  EXPECT_EQ(texts, (std::vector<std::string>{"Rename dashboard", "Choose a new name.", "Risk", "Cancel", "Rename"}));
  ASSERT_EQ(prompt.buttons.size(), 2u);
  EXPECT_EQ(prompt.buttons[1].rect, L.buttons[1]);
  // On a dark window the card takes the drawer background.
  const auto dark_ops = paint(dark);
  EXPECT_EQ(dark_ops[6].colour.argb(), ui_paint::Rgba::from_linear(dark.raised).argb());
}

TEST_F(PromptPaint, ClosingKeepsDrawingUntilTheFadeEnds) {
  prompt.tick(1);
  EXPECT_FALSE(paint(light).empty());
  prompt.close();
  prompt.tick(0.01f);
  // Proves the prompt is still mid-fade; at zero the next expectation would test the wrong state.
  ASSERT_GT(prompt.frame.fade, 0.0f);
  EXPECT_FALSE(paint(light).empty());
  prompt.tick(5);
  EXPECT_TRUE(paint(light).empty());
}

// A disabled button reads disabled (a plain plate, its label faded), not as
// the enabled button, and hover and press leave it as it is.
TEST_F(PromptPaint, ADisabledButtonReadsDisabledWhileHoveredAndPressed) {
  // Keeps kind and colour but drops rects, so only a change in appearance makes two recordings
  // differ.
  auto look = [](const std::vector<ui_core_test::Op>& ops) {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    for (const auto& op : ops)
      if (op.kind == "round" || op.kind == "bordered" || op.kind == "text") out.emplace_back(op.kind, op.colour.argb());
    return out;
  };
  auto fills = [](const std::vector<ui_core_test::Op>& ops) {
    std::vector<std::uint32_t> out;
    for (const auto& op : ops)
      if (op.kind == "round") out.push_back(op.colour.argb());
    return out;
  };
  // The baseline must be painted before any flag changes, as later paints use the same prompt.
  const auto normal = paint(light);
  prompt.buttons[0].enabled = 0;
  const auto disabled = paint(light);
  EXPECT_NE(look(disabled), look(normal));
  prompt.buttons[0].hover = prompt.buttons[0].pressed = true;
  EXPECT_EQ(look(paint(light)), look(disabled));
  prompt.buttons[0].enabled = 1;
  // Compares plates only, so a changed label colour alone could not satisfy it.
  EXPECT_NE(fills(paint(light)), fills(normal));  // enabled, the same flags draw pressed
}

}  // namespace
}  // namespace dashboard
