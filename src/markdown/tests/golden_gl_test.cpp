// Golden pictures: one body under every size preset and font choice, light
// and dark; the markdown pane in split mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gpu/testing/gl_device_test.hpp"
#include "markdown/body.hpp"
#include "markdown/pane.hpp"
#include "markdown/style.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-paint/theme.hpp"

namespace markdown {
namespace {

// Adds nothing to the base, whose device_ both tests dereference to render.
class MarkdownGolden : public gpu_testing::GlDeviceTest {};

// Indexed by the same numbers that go into LookIndices, so a changed order would put the wrong
// caption on a cell.
constexpr const char* kSizeNames[3] = {"S", "M", "L"};
constexpr const char* kFontNames[3] = {"Plex", "Geist", "Arial"};

// The heading captions its cell in the picture: size 1, font 0, dark gives "## M · Plex dark".
// Both indices must stay below 3, as nothing checks them.
std::string sample(std::size_t size, std::size_t font, bool dark) {
  return std::string("## ") + kSizeNames[size] + " \u00b7 " + kFontNames[font] + (dark ? " dark" : " light") +
         "\n\nSome **bold**, *italic*, `code` and a [link](https://x.test).\n\n"
         "1. first\n2. second\n\n```py\nprint(\"hi\")\n```\n\n| k | v |\n|---|---:|\n| a | 12 |\n";
}

TEST_F(MarkdownGolden, ThemesAcrossSizesFontsAndDarkness) {
  const ui_paint::Theme light = ui_paint::Theme::light(), dark = ui_paint::Theme::dark();
  struct Cell {
    std::unique_ptr<MarkdownBody> body;
    Rect rect;
  };
  // Owns the bodies until the frame is rendered, since the paint callback borrows them by
  // reference.
  std::vector<Cell> cells;
  // Six columns hold three fonts, each light and dark, about 266.7 px wide; three rows of 300 px
  // hold the sizes.
  const float cw = 1600.0f / 6, ch = 300;
  for (std::size_t size = 0; size < 3; ++size) {
    for (std::size_t font = 0; font < 3; ++font) {
      for (int d = 0; d < 2; ++d) {
        // The theme and the dark flag are separate arguments, so both must come from the same d.
        auto style = std::make_shared<const MarkdownStyle>(
            hubcore::markdown_theme(d ? dark : light, d == 1, hubcore::LookIndices{size, font}));
        auto body = std::make_unique<MarkdownBody>(style);
        body->set_text(sample(size, font, d == 1));
        // The width is fixed here, before painting, because paint_at is given a position and a
        // rectangle but no fonts to lay out with.
        body->layout(cw, test_fonts());
        // Light and dark of one font sit side by side: font 1, dark is column 3 at x = 800, and
        // size 2 puts it at y = 600.
        const Rect r{float(font * 2 + d) * cw, float(size) * ch, cw, ch};
        cells.push_back(Cell{std::move(body), r});
      }
    }
  }
  ui_paint_testing::RenderOptions options;
  const auto frame = ui_paint_testing::render_ui(*device_, options, {[&](ui_paint::UiPainter& p) {
    for (const Cell& c : cells) {
      // Each cell fills its own background first, as light and dark share one frame and a later
      // fill would cover the text.
      p.fill_rect(c.rect, c.body->style().background);
      c.body->paint_at(c.rect.x, c.rect.y, c.rect, p);
    }
  }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("markdown-themes.png"));
}

// The order of blocks matters to the selection below: block 1 is the first paragraph and block 3
// the checklist. The blank line inside the fence must not start another block.
constexpr const char* kPaneSource =
    "# Release notes\n"
    "\n"
    "The **markdown pane** shows the source beside a *live* preview, with `inline code` and a "
    "[link](https://x.test/notes).\n"
    "\n"
    "## Checklist\n"
    "\n"
    "- [x] parse blocks\n"
    "- [ ] ship the pane\n"
    "- plain item\n"
    "\n"
    "> Quoted advice: keep blocks small,\n"
    "> so that typing re-renders one.\n"
    "\n"
    "```cpp\n"
    "int main() {\n"
    "\n"
    "  return 0;\n"
    "}\n"
    "```\n"
    "\n"
    "| Part | State | Size |\n"
    "|:-----|:-----:|-----:|\n"
    "| body | done | 12 |\n"
    "| view | done | 7 |\n"
    "\n"
    "![diagram](https://x.test/diagram.png)\n"
    "\n"
    "### After the image\n";

TEST_F(MarkdownGolden, PaneInSplitMode) {
  // Indices 1 and 0 are "M" and "Plex" in the name tables above.
  const auto style = std::make_shared<const MarkdownStyle>(
      hubcore::markdown_theme(ui_paint::Theme::light(), false, hubcore::LookIndices{1, 0}));
  text::EditorConfig config;
  config.font_size = 13;
  config.line_height = 20;
  MarkdownPane pane(style, config, test_fonts());
  pane.set_metrics(36, 24, 8, test_fonts());
  pane.set_rect(Rect{0, 0, 1600, 900}, test_fonts());
  pane.editor.set_text(kPaneSource, test_fonts());
  pane.editor.measure(test_fonts());
  const auto regions = pane.regions();
  // The three regions are optional and dereferenced below, so the test stops here if split mode
  // lacks one.
  ASSERT_TRUE(regions.editor && regions.preview && regions.divider);
  // The editor is measured and laid out at its region's size before sync, which takes the
  // preview's content and scroll position from it.
  pane.editor.layout_view(regions.editor->height, regions.editor->width);
  pane.sync();
  // Runs until tick reports no more work, so the picture doesn't catch a half-finished preview.
  while (pane.tick(0.016f, test_fonts())) {
  }
  // As a user first sees it: nothing selected, so the only filled spans
  // are the inline code's (docs/markdown-pane.png).
  const auto draw = [&] {
    ui_paint_testing::RenderOptions options;
    return ui_paint_testing::render_ui(*device_, options, {[&](ui_paint::UiPainter& p) {
      const MarkdownStyle& st = *style;
      p.fill_rect(Rect{0, 0, 1600, 900}, st.background);
      // Header with the three mode buttons, the active one filled.
      p.fill_rect(regions.bar, st.code_background);
      for (const ui_paint::IconButton* b :
           {&pane.toggle.edit_button, &pane.toggle.split_button, &pane.toggle.preview_button}) {
        if (b->active) p.fill_rounded_rect_uniform(b->rect, b->radius, st.code_span_background);
        // One inset, taken from the width, serves both axes, which centres the icon only in a
        // square button: 24 px with a 16 px icon gives 4.
        const float inset = (b->rect.width - b->icon_size) / 2;
        p.icon(b->icon, Rect{b->rect.x + inset, b->rect.y + inset, b->icon_size, b->icon_size}, b->rect,
               b->active ? st.text : st.muted);
      }
      // The editor: its text inside its padding, scrolled.
      const Rect ed = *regions.editor;
      p.fill_rect(ed, st.code_background);
      // Subtracting the scroll offset moves the text up as the editor scrolls down.
      p.text(pane.editor.buffer(), ed.x + pane.editor.padding(),
             ed.y + pane.editor.padding() - pane.editor.scroll_y().offset, ed, st.text);
      p.fill_rect(pane.toggle.splitter.divider_rect(), st.rule);
      pane.view.paint(p);
    }});
  };
  ASSERT_FALSE(pane.view.has_selection());
  ui_paint_testing::expect_golden(draw(), ui_paint_testing::docs_picture("markdown-pane.png"));

  // A selection from the middle of the first paragraph into the checklist.
  const auto& tops = pane.view.tops();
  const Rect pv = *regions.preview;
  // Adding tops to the pane's y works only while the preview is unscrolled, since tops are
  // measured in the scrolled content.
  pane.pointer_press(pv.x + 200, pv.y + tops[1] + 20);
  pane.pointer_drag(pv.x + 90, pv.y + tops[3] + 45);
  pane.pointer_release();
  ASSERT_TRUE(pane.view.has_selection());

  // The same lambda captures the pane by reference, so this second call draws the selection made
  // since the first.
  ui_paint_testing::expect_golden(draw(), std::string(TAVRIN_TEST_DATA_DIR) + "/pane-selection.png");
}

}  // namespace
}  // namespace markdown
