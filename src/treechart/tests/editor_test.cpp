/*
 * Drives the combined editor and chart without a window: a test puts YAML into the editor, calls
 * refresh to rebuild the chart from it, then sends pointer coordinates and reads the state back.
 * Chart checks therefore come after a refresh. The fixture makes a new preview in split mode for
 * each test and gives it a 1000 by 500 rectangle, from which the expected heights follow.
 */
#include <gtest/gtest.h>

#include "text-engine/testing/fonts.hpp"
#include "treechart/editor.hpp"

namespace treechart {
namespace {

// Seven units per byte, whatever the two float arguments are, so a three-byte label measures 21
// with any font.
struct Width7 final : TextMeasure {
    float text_width(std::string_view text, float, float) override { return 7.0f * static_cast<float>(text.size()); }
};

class Preview : public testing::Test {
protected:
    void SetUp() override { preview.set_rect({0, 0, 1000, 500}, test_fonts()); }
    Width7 ui;
    TreeChartPreview preview{{}, text::EditorConfig{}, test_fonts()};
};

// The nodes come in the order Root, A, B, C, which gives the 4 cards and makes index 3 the deepest
// one.
const char* kGood =
    "name: x\n"
    "tree:\n"
    "  type: Root\n"
    "  children:\n"
    "    - type: A\n"
    "    - type: B\n"
    "      children:\n"
    "        - type: C\n";

TEST_F(Preview, ReadsOncePerRevisionAndKeepsTheLastGoodDocument) {
    preview.editor.set_text("tree: [", test_fonts());
    preview.refresh(ui);
    ASSERT_TRUE(preview.error.has_value());
    EXPECT_FALSE(preview.chart.document.has_value());
    preview.editor.set_text(kGood, test_fonts());
    preview.refresh(ui);
    EXPECT_FALSE(preview.error.has_value());
    ASSERT_EQ(preview.chart.cards.size(), 4u);
    EXPECT_EQ(preview.chart.progress, 1.0f);  // the first document shows at once
    const std::uint64_t seen = *preview.seen_revision;
    preview.refresh(ui);
    EXPECT_EQ(*preview.seen_revision, seen);
    preview.editor.set_text("tree:\n  type: [\n", test_fonts());
    preview.refresh(ui);
    EXPECT_TRUE(preview.error.has_value());
    EXPECT_EQ(preview.chart.cards.size(), 4u);  // frozen on the last good document
    preview.editor.set_text(kGood, test_fonts());
    preview.refresh(ui);
    EXPECT_FALSE(preview.error.has_value());
}

TEST_F(Preview, CardClickMovesTheCursorToTheNodesLine) {
    preview.editor.set_text(kGood, test_fonts());
    preview.refresh(ui);
    const auto panes = preview.regions();
    ASSERT_TRUE(panes.preview.has_value());
    const TreeCard& c = preview.chart.cards[3];  // "C", on line 8
    ASSERT_EQ(c.line, 8u);
    // Chart coordinates are scaled, then shifted by the chart's origin and the pane's corner. The
    // extra 2 puts the point inside the card instead of on its edge.
    const double x = panes.preview->x + preview.chart.origin.x + preview.chart.scale * (c.position.x + 2);
    const double y = panes.preview->y + preview.chart.origin.y + preview.chart.scale * (c.position.y + 2);
    preview.pointer_down(x, y);
    EXPECT_TRUE(preview.pointer_up(x, y, test_fonts()));
    EXPECT_EQ(preview.editor.cursor_line_col().first, 8u);
    // The first release used up the press, so another release without a new press is no click.
    EXPECT_FALSE(preview.pointer_up(x, y, test_fonts()));
    // In edit mode the chart gets nothing.
    preview.set_mode(ui_core::ViewToggle::kEdit, test_fonts());
    preview.pointer_down(x, y);
    EXPECT_FALSE(preview.pointer_up(x, y, test_fonts()));
}

TEST_F(Preview, PlaceToggleRightAlignsTheButtons) {
    // The buttons step by 30 and end at the right edge: 300 - 30 = 270, then 240 and 210.
    EXPECT_EQ(preview.place_toggle({0, 0, 300, 30}), (std::pair<float, float>{22, 30}));
    EXPECT_EQ(preview.toggle.edit_button.rect.x, 210);
    EXPECT_EQ(preview.toggle.split_button.rect.x, 240);
    EXPECT_EQ(preview.toggle.preview_button.rect.x, 270);
    EXPECT_EQ(preview.toggle.preview_button.rect.y, 4);
    // The result tells whether the hover state changed, not whether a button was hit: entering
    // gives true, moving inside the same button false, leaving it true.
    EXPECT_TRUE(preview.hover(275, 10));
    EXPECT_TRUE(preview.toggle.preview_button.hover);
    EXPECT_FALSE(preview.hover(276, 11));
    EXPECT_TRUE(preview.hover(0, 0));
}

TEST_F(Preview, EditingHidesTheButtonsAndGivesTheBodyTheWholeRectangle) {
    // Taken while the bar is laid out, because the same point is tried again once the buttons are
    // hidden.
    const float button_x = preview.toggle.edit_button.rect.x + 1;
    const float button_y = preview.toggle.edit_button.rect.y + 1;
    ASSERT_GT(preview.toggle.edit_button.rect.width, 0);
    EXPECT_EQ(preview.regions().preview->height, 470);
    // Leaves the button hovered, so the hover call made while editing has something to clear.
    EXPECT_TRUE(preview.hover(button_x, button_y));

    preview.set_editing(true, test_fonts());
    const auto panes = preview.regions();
    EXPECT_EQ(panes.bar.height, 0);
    ASSERT_TRUE(panes.editor && panes.preview);
    EXPECT_EQ(panes.editor->y, 0);
    EXPECT_EQ(panes.preview->height, 500);
    // The chart and the editor follow the new body.
    EXPECT_EQ(preview.chart.view.height, 500);
    EXPECT_EQ(preview.chart.view.width, panes.preview->width);
    // The hidden buttons lose their hover and take no press; the mode stays.
    EXPECT_TRUE(preview.hover(button_x, button_y));
    EXPECT_FALSE(preview.toggle.edit_button.hover);
    EXPECT_EQ(preview.press(button_x, button_y, test_fonts()), ui_core::ViewToggle::kNothing);
    EXPECT_EQ(preview.toggle.mode, ui_core::ViewToggle::kSplit);

    preview.set_editing(false, test_fonts());
    EXPECT_EQ(preview.regions().preview->height, 470);
    EXPECT_EQ(preview.chart.view.height, 470);
    // The same point works again once the bar is back, and edit mode then leaves no preview pane.
    EXPECT_EQ(preview.press(button_x, button_y, test_fonts()), ui_core::ViewToggle::kEdit);
    EXPECT_FALSE(preview.regions().preview.has_value());
}

}  // namespace
}  // namespace treechart
