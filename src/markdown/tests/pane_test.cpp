/*
 * Drives a whole MarkdownPane without a GPU: text goes into the editor, sync carries it to the
 * preview's blocks, and tick lays those blocks out. The tests then check which blocks survive an
 * edit, how the preview's scroll follows the editor, and what the header buttons do to the
 * regions. Steps that depend on layout need a tick of the view or a layout_view of the editor
 * first.
 */
#include "markdown/pane.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "markdown/style.hpp"
#include "text-engine/testing/fonts.hpp"

namespace markdown {
namespace {

// A pane of 1000 by 400 px; ModesAndHeader relies on that width.
struct PaneFixture {
  MarkdownPane pane{std::make_shared<const MarkdownStyle>(MarkdownStyle::light()), text::EditorConfig{},
                    test_fonts()};
  PaneFixture() { pane.set_rect(Rect{0, 0, 1000, 400}, test_fonts()); }
  void set(std::string_view text) {
    pane.editor.set_text(text, test_fonts());
    // Setting the editor's text alone is not enough here: the blocks are read from the preview
    // right after this sync.
    pane.sync();
  }
  std::vector<std::uint64_t> keys() const {
    std::vector<std::uint64_t> out;
    // The key is dereferenced unchecked, so each block in the view must carry one.
    for (const ViewBlock& b : pane.view.blocks()) out.push_back(*b.spec.key);
    return out;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const ViewBlock& b : pane.view.blocks()) out.push_back(b.spec.text);
    return out;
  }
};

TEST(MarkdownPane, BlocksFollowTheChunksByKey) {
  PaneFixture f;
  f.set("one\n\ntwo\n\nthree");
  EXPECT_EQ(f.keys(), (std::vector<std::uint64_t>{1, 2, 3}));
  f.pane.view.tick(0, test_fonts());
  // Kept only to compare addresses: an equal pointer after the next edit shows that the block was
  // not rebuilt.
  const auto* first = f.pane.view.blocks()[0].content.get();

  // Typing in the middle paragraph replaces only its block, under its key.
  f.set("one\n\ntwo!\n\nthree");
  EXPECT_EQ(f.keys(), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(f.texts(), (std::vector<std::string>{"one", "two!", "three"}));
  EXPECT_EQ(f.pane.view.blocks()[0].content.get(), first);  // kept with its layout

  // A blank line inside a paragraph splits it: a new block with the next key.
  f.set("one\n\ntw\n\no!\n\nthree");
  // Keys give identity, not position, so the new 4 stands before the older 3.
  EXPECT_EQ(f.keys(), (std::vector<std::uint64_t>{1, 2, 4, 3}));
  EXPECT_EQ(f.texts(), (std::vector<std::string>{"one", "tw", "o!", "three"}));

  // Deleting a paragraph removes exactly its block.
  f.set("one\n\ntw\n\nthree");
  EXPECT_EQ(f.keys(), (std::vector<std::uint64_t>{1, 2, 3}));

  // A source without any non-blank line: no blocks.
  f.set("\n  \n\n");
  EXPECT_TRUE(f.keys().empty());
  EXPECT_TRUE(f.pane.chunks().empty());
}

TEST(MarkdownPane, FencesKeepBlankLinesInOneBlock) {
  PaneFixture f;
  f.set("```js\na\n\n```js\n\nb\n~~~\n\nstill\n```\n\nafter");
  ASSERT_EQ(f.texts().size(), 2u);
  EXPECT_EQ(f.texts()[1], "after");
  // All ten lines from the opening fence to the bare ``` count: "```js" has an info string and
  // "~~~" another fence character, so neither closes it.
  EXPECT_EQ(f.pane.chunks()[0].line_count, 10u);
}

TEST(MarkdownPane, SplitModeScrollFollowsTheEditor) {
  PaneFixture f;
  std::string src = "intro\n\n";
  for (int i = 0; i < 10; ++i) src += "line " + std::to_string(i) + "\n";
  src += "\nend\n";
  for (int i = 0; i < 60; ++i) src += "\npad " + std::to_string(i) + "\n";
  f.set(src);
  f.pane.view.tick(0, test_fonts());
  // Stops as soon as tick reports no work; the cap of 50 keeps a view that never settles from
  // hanging the test.
  for (int i = 0; i < 50 && f.pane.view.tick(0, test_fonts());) ++i;
  text::TextEditor& ed = f.pane.editor;
  ed.measure(test_fonts());
  ed.layout_view(400, 500);
  // Line 7 is half-way through the 10-line chunk that starts at line 2; 20 px lines.
  ed.scroll_by(7 * 20 + 1);  // line 6 just above the top, line 7 cut by it
  // Lays out again after the scroll so that line_starts begins at the new top line before sync
  // runs.
  ed.layout_view(400, 500);
  ASSERT_FALSE(ed.line_starts().empty());
  ASSERT_EQ(ed.line_starts().front().line, 7u);
  f.pane.sync();
  const auto& tops = f.pane.view.tops();
  // The fraction comes from whole lines, (7 - 2) / 10 = 0.5; the one extra pixel of scroll does
  // not count.
  EXPECT_FLOAT_EQ(f.pane.view.scroll.offset, tops[1] + (tops[2] - tops[1]) * 0.5f);

  // In preview mode the preview does not follow.
  f.pane.press_header(f.pane.toggle.preview_button.rect.x + 2, f.pane.toggle.preview_button.rect.y + 2,
                      test_fonts());
  EXPECT_EQ(f.pane.toggle.mode, ui_core::ViewToggle::kPreview);
  const float before = f.pane.view.scroll.offset;
  // Repeats the scroll, layout and sync steps from above, so the mode is what keeps the offset
  // still.
  ed.scroll_by(-60);
  ed.layout_view(400, 500);
  f.pane.sync();
  EXPECT_EQ(f.pane.view.scroll.offset, before);
}

TEST(MarkdownPane, ModesAndHeader) {
  PaneFixture f;
  const auto split = f.pane.regions();
  ASSERT_TRUE(split.editor && split.preview && split.divider);
  EXPECT_EQ(f.pane.view.rect(), *split.preview);
  const float width_before = f.pane.editor.applied_width();
  const Rect eye = f.pane.toggle.preview_button.rect;
  EXPECT_TRUE(f.pane.hover_header(eye.x, eye.y));  // edges included
  EXPECT_TRUE(f.pane.toggle.preview_button.hover);
  // The result tells whether the hover changed, not whether the point hits a button, so the same
  // point gives false the second time.
  EXPECT_FALSE(f.pane.hover_header(eye.x, eye.y));
  EXPECT_EQ(f.pane.press_header(eye.x + 1, eye.y + 1, test_fonts()), 2);
  const auto preview = f.pane.regions();
  EXPECT_FALSE(preview.editor);
  ASSERT_TRUE(preview.preview);
  EXPECT_EQ(f.pane.view.rect(), *preview.preview);
  EXPECT_EQ(preview.preview->width, 1000.0f);
  // The editor has no region in preview mode and keeps its split-mode width.
  EXPECT_EQ(f.pane.editor.applied_width(), width_before);  // not applied
  EXPECT_EQ(f.pane.press_header(5, 200, test_fonts()), 4);

  const auto [size, pitch] = f.pane.place_mode_buttons(Rect{100, 0, 300, 40});
  // The last button ends 8 px before the bar's right edge at 400 and is centred in its height of
  // 40: a size of 24 would give x = 368 and y = 8. The edit button lies two pitches to the left,
  // with the split button's place between.
  EXPECT_EQ(f.pane.toggle.preview_button.rect, (Rect{400 - 8 - size, (40 - size) / 2, size, size}));
  EXPECT_EQ(f.pane.toggle.edit_button.rect.x, f.pane.toggle.preview_button.rect.x - 2 * pitch);
}

}  // namespace
}  // namespace markdown
