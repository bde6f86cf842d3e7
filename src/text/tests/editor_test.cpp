#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "text-engine/testing/fonts.hpp"
#include "text/editor.hpp"

namespace text {
namespace {

using text_engine::Cursor;

struct Fixture : ::testing::Test {
  text_engine::FontSystem& f = test_fonts();
  TextEditor make(EditorConfig c = {}) {
    TextEditor e(c, f);
    e.set_width(400, f);
    return e;
  }
  void type(TextEditor& e, std::string_view s) {
    for (char c : s) e.insert_text(std::string(1, c), f);
  }
};

using Editor = Fixture;

TEST_F(Editor, TypingGroupsAndClicksSplitThem) {
  TextEditor e = make();
  e.set_text("0123456789", f);
  e.goto_line(1, f);
  e.motion(EditorMotion::ParagraphEnd, false, f);
  type(e, "abc");
  EXPECT_EQ(e.history().undo_size(), 1u);
  EXPECT_EQ(e.revision(), 4u);  // set_text + three keystrokes
  ASSERT_TRUE(e.undo(f));
  EXPECT_EQ(e.text(), "0123456789");
  EXPECT_EQ(e.engine().cursor(), (Cursor{0, 10}));
  ASSERT_TRUE(e.redo(f));
  EXPECT_EQ(e.text(), "0123456789abc");
  EXPECT_FALSE(e.redo(f));

  // A click between two typed letters starts a new step.
  type(e, "x");
  e.measure(f);
  e.layout_view(200, 400);
  e.click(e.padding() + 1, e.padding() + 1, false, f);
  type(e, "y");
  EXPECT_EQ(e.history().undo_size(), 3u);
  EXPECT_EQ(e.text(), "y0123456789abcx");

  // Backspaces group; the text survives undo to the start.
  e.backspace(f);
  e.backspace(f);  // nothing before: records nothing
  EXPECT_EQ(e.history().undo_size(), 4u);
  while (e.undo(f)) {
  }
  EXPECT_EQ(e.text(), "0123456789");
}

TEST_F(Editor, InsertFilter) {
  struct Case {
    const char* name;
    std::string input;
    std::string text;
    std::size_t groups;
    std::optional<EditKind> last;
  };
  const Case cases[] = {
      {"CR LF paste", "x\r\ny", "x\ny", 1, std::nullopt},
      {"lone BEL", "\a", "", 0, std::nullopt},
      {"C1 and DEL dropped", "a\x7f\xc2\x85", "a", 1, EditKind::Typing},
      {"tab kept", "\t", "\t", 1, EditKind::Typing},
      {"one multi-byte letter is typing", "\xce\xb1", "\xce\xb1", 1, EditKind::Typing},
      {"a lone line feed is other", "\n", "\n", 1, std::nullopt},
  };
  for (const Case& c : cases) {
    TextEditor e = make();
    const auto rev = e.revision();
    e.insert_text(c.input, f);
    EXPECT_EQ(e.text(), c.text) << c.name;
    EXPECT_EQ(e.history().undo_size(), c.groups) << c.name;
    EXPECT_EQ(e.revision(), rev + c.groups) << c.name;
    EXPECT_EQ(e.history().last_kind(), c.last) << c.name;
  }
}

TEST_F(Editor, GotoLineAndLineColumn) {
  TextEditor e = make();
  EXPECT_EQ(e.cursor_line_col(), (std::pair<std::uint64_t, std::uint64_t>{1, 1}));
  e.insert_text("\xce\xb1", f);
  e.insert_text("\xce\xb2", f);
  EXPECT_EQ(e.cursor_line_col(), (std::pair<std::uint64_t, std::uint64_t>{1, 3}));
  e.set_text("one\ntwo\nthree", f);
  const std::pair<std::uint64_t, std::size_t> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {99, 2}};
  for (auto [line, want] : cases) {
    e.motion(EditorMotion::ParagraphEnd, false, f);
    e.goto_line(line, f);
    EXPECT_EQ(e.engine().cursor(), (Cursor{want, 0})) << line;
  }
  EXPECT_FALSE(e.undo(f)) << "set_text clears the history";
}

TEST_F(Editor, WrapWidthsAndMetrics) {
  TextEditor e(EditorConfig{.padding = 8}, f);
  e.set_width(300, f);
  EXPECT_EQ(e.buffer().width(), 300 - 16 - 6.0f);
  e.set_width(20, f);  // below 2·padding + 7
  EXPECT_EQ(e.buffer().width(), 1.0f);
  e.set_text(std::string(200, 'w'), f);
  const auto runs_before = e.buffer().layout_runs().size();
  e.set_width(20, f);  // unchanged: nothing re-applied
  EXPECT_EQ(e.buffer().layout_runs().size(), runs_before);
  e.set_metrics(14, 20, 4, f);
  EXPECT_EQ(e.applied_width(), std::numeric_limits<float>::lowest());
  e.set_width(20, f);
  EXPECT_EQ(e.buffer().width(), 20 - 8 - 6.0f);
}

TEST_F(Editor, ZeroSizesAreClampedToOne) {
  TextEditor e(EditorConfig{.font_size = 0, .line_height = 0}, f);
  EXPECT_EQ(e.font_size(), 1.0f);
  EXPECT_EQ(e.line_height(), 1.0f);
  e.set_metrics(0, 0, 2, f);
  EXPECT_EQ(e.buffer().metrics(), (text_engine::Metrics{1, 1}));
  e.set_text("abc\ndef", f);
  e.set_width(100, f);
  e.measure(f);
  e.layout_view(10, 100);
  EXPECT_TRUE(e.caret_visible());
}

TEST_F(Editor, NoWrapScrollsToTheCaretAndWrappingNeverScrollsSideways) {
  for (bool no_wrap : {true, false}) {
    TextEditor e(EditorConfig{.padding = 4, .no_wrap = no_wrap}, f);
    e.set_width(200, f);
    e.set_text(std::string(300, 'm') + "\nshort", f);
    e.motion(EditorMotion::ParagraphEnd, false, f);
    e.measure(f);
    e.layout_view(100, 200);
    const auto pos = e.engine().cursor_position();
    ASSERT_TRUE(pos);
    if (no_wrap) {
      EXPECT_GT(e.scroll_x().content, 200.0f);
      EXPECT_FLOAT_EQ(e.scroll_x().offset, pos->first + 2.0f - e.scroll_x().viewport);
      EXPECT_FLOAT_EQ(e.caret().first + 2.0f, e.scroll_x().viewport);
      // Sideways by hand, clamped to the content; kept until the caret moves.
      e.scroll_x_by(-1e6f);
      e.layout_view(100, 200);
      EXPECT_EQ(e.scroll_x().offset, 0.0f);
      e.scroll_x_by(1e6f);
      EXPECT_FLOAT_EQ(e.scroll_x().offset, e.scroll_x().max_offset());
    } else {
      EXPECT_EQ(e.scroll_x().offset, 0.0f);
      EXPECT_EQ(e.scroll_x().content, 0.0f);
      EXPECT_GT(e.buffer().layout_runs().size(), 3u);
    }
  }
}

TEST_F(Editor, VerticalScrollRevealsTheCaretAndListsVisibleLineStarts) {
  TextEditor e(EditorConfig{.line_height = 20, .padding = 0}, f);
  e.set_width(400, f);
  std::string text;
  for (int i = 0; i < 50; ++i) text += "line " + std::to_string(i) + "\n";
  e.set_text(text, f);
  e.goto_line(40, f);
  e.measure(f);
  e.layout_view(100, 400);
  EXPECT_FLOAT_EQ(e.scroll_y().offset, 39 * 20 + 20 - 100);
  ASSERT_FALSE(e.line_starts().empty());
  EXPECT_EQ(e.line_starts().front().line, 34u);  // y = -20: its bottom touches the top edge
  EXPECT_EQ(e.line_starts().back().line, 40u);  // y = 100: its top touches the bottom edge
  // Scrolling by hand is kept until the caret moves again.
  e.scroll_by(-100);
  e.layout_view(100, 400);
  EXPECT_FLOAT_EQ(e.scroll_y().offset, 600);
}

TEST_F(Editor, HighlightingPaletteAndUndoOfAMultiLinePaste) {
  TextEditor e = make();
  e.set_highlighter(&highlight::sql(), f);
  e.set_text("SELECT 1;\nSELECT 2;", f);
  EXPECT_FALSE(e.refresh(f, true, TextEditor::kFrameBudget));
  // No palette yet: spans stored, nothing coloured.
  ASSERT_FALSE(e.line_spans()[0].empty());
  for (const auto& r : e.buffer().layout_runs()) {
    for (const auto& g : r.glyphs) EXPECT_FALSE(g.color);
  }
  std::array<std::uint32_t, 8> palette{};
  for (std::uint32_t k = 0; k < 8; ++k) palette[k] = 0xFF000000u | (k + 1);
  e.set_palette(palette, f);
  EXPECT_EQ(e.buffer().layout_runs()[0].glyphs[0].color, palette[0]);  // SELECT: a keyword
  EXPECT_EQ(e.buffer().layout_runs()[1].glyphs[7].color, palette[2]);  // 2: a number

  // A paste of three lines in the middle of line 0.
  e.goto_line(1, f);
  e.motion(EditorMotion::ParagraphEnd, false, f);
  e.insert_text("\n/* a\nb */", f);
  EXPECT_EQ(e.line_spans().size(), 4u);
  EXPECT_TRUE(e.highlighter()->dirty());
  e.refresh(f, true, TextEditor::kFrameBudget);
  EXPECT_EQ(e.line_spans()[1][0].kind, SpanKind::Comment);
  ASSERT_TRUE(e.undo(f));
  EXPECT_EQ(e.text(), "SELECT 1;\nSELECT 2;");
  EXPECT_EQ(e.line_spans().size(), 2u);
  e.refresh(f, true, TextEditor::kFrameBudget);
  EXPECT_EQ(e.buffer().layout_runs()[1].glyphs[0].color, palette[0]);

  // Dropping the language drops every colour.
  e.set_highlighter(nullptr, f);
  EXPECT_FALSE(e.refresh(f, true, 10));
  for (const auto& r : e.buffer().layout_runs()) {
    for (const auto& g : r.glyphs) EXPECT_FALSE(g.color);
  }
}

TEST_F(Editor, SelectionCutAndRects) {
  TextEditor e(EditorConfig{.line_height = 20, .padding = 0}, f);
  e.set_width(400, f);
  e.set_text("alpha beta\ngamma", f);
  e.measure(f);
  e.layout_view(100, 400);
  e.double_click(1, 5, f);
  EXPECT_EQ(e.selected_text(), "alpha");
  e.triple_click(1, 25, f);
  EXPECT_EQ(e.selected_text(), "gamma");
  e.select_all(f);
  e.layout_view(100, 400);
  ASSERT_EQ(e.selection_rects().size(), 2u);
  EXPECT_EQ(e.selection_rects()[1].y, 20.0f);
  const auto rev = e.revision();
  EXPECT_EQ(e.cut(f), "alpha beta\ngamma");
  EXPECT_EQ(e.text(), "");
  EXPECT_EQ(e.revision(), rev + 1);
  EXPECT_FALSE(e.cut(f));
  EXPECT_EQ(e.revision(), rev + 1);
  ASSERT_TRUE(e.undo(f));
  EXPECT_EQ(e.text(), "alpha beta\ngamma");
  // Shift-click extends from the cursor; a drag continues it.
  e.goto_line(1, f);
  e.click(1000, 5, true, f);
  EXPECT_EQ(e.selected_text(), "alpha beta");
  // NaN and huge pointer coordinates stay inside the text.
  e.click(std::nanf(""), 1e30f, false, f);
  EXPECT_EQ(e.engine().cursor().line, 1u);
}

// A big text is shaped only near the view, and every line the view shows is
// laid out in the frame that shows it: after a jump (the reveal moves the
// view in the same frame) and after a scroll.
TEST_F(Editor, ABigTextIsShapedNearTheViewOnly) {
  TextEditor e(EditorConfig{.line_height = 20, .padding = 0}, f);
  e.set_width(400, f);
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "entry " + std::to_string(i) + ": value\n";
  e.set_text(text, f);
  auto frame = [&] {
    e.measure(f);
    e.layout_view(200, 400);
  };
  auto shown_lines_are_laid = [&] {
    ASSERT_FALSE(e.line_starts().empty());
    for (const LineStart& s : e.line_starts()) {
      const auto runs = e.buffer().line_runs(s.line);
      ASSERT_FALSE(runs.empty());
      EXPECT_FALSE(runs[0].estimated) << "line " << s.line << " is shown but not laid out";
    }
  };
  frame();
  shown_lines_are_laid();
  EXPECT_TRUE(e.buffer().line_runs(2000).empty());  // not laid out: no run at all
  EXPECT_FLOAT_EQ(e.scroll_y().content, 3001 * 20);

  e.goto_line(2500, f);
  e.motion(EditorMotion::ParagraphEnd, false, f);
  frame();
  EXPECT_FLOAT_EQ(e.scroll_y().offset, 2499 * 20 + 20 - 200);
  EXPECT_EQ(e.line_starts().back().line, 2500u);  // its top touches the bottom edge
  shown_lines_are_laid();
  // The caret sits at the end of "entry 2499: value", as in an editor
  // holding that line alone.
  TextEditor one(EditorConfig{.line_height = 20, .padding = 0}, f);
  one.set_width(400, f);
  one.set_text("entry 2499: value", f);
  one.motion(EditorMotion::ParagraphEnd, false, f);
  one.measure(f);
  one.layout_view(200, 400);
  EXPECT_GT(one.caret().first, 0.0f);
  EXPECT_FLOAT_EQ(e.caret().first, one.caret().first);
  EXPECT_FLOAT_EQ(e.caret().second, 180.0f);

  e.scroll_by(-1000);
  frame();
  ASSERT_FLOAT_EQ(e.scroll_y().offset, 48800);
  EXPECT_EQ(e.line_starts().front().line, 2439u);  // y = -20: its bottom touches the top edge
  EXPECT_EQ(e.line_starts().back().line, 2450u);
  shown_lines_are_laid();
}

// Spans are kept only for the lines the highlighter has reached, so a big
// text opens without a list per line, and a line takes its colours only
// once it is laid out. Whatever is edited (before, across or past the lines
// reached), once highlighting is done the spans, and the glyph colours of
// every line shown, are those of an editor given the final text at once; so
// are they after a switch of language, which must leave no colour of the
// old one.
TEST_F(Editor, HighlightSpansMatchAFreshEditorAfterEditsAroundTheLinesReached) {
  std::string text;
  for (int i = 0; i < 600; ++i) {
    text += "key_" + std::to_string(i) + ": " + std::to_string(i) + "  # note\n";
    if (i % 50 == 0) text += "body: |\n  plain wording kept\n";
  }
  std::array<std::uint32_t, 8> palette{};
  for (std::uint32_t k = 0; k < 8; ++k) palette[k] = 0xFF000000u | (k + 1);
  struct Case {
    const char* what;
    void (*change)(TextEditor&, text_engine::FontSystem&);
    const LineHighlighter* language;
  };
  const Case cases[] = {
      {"nothing", [](TextEditor&, text_engine::FontSystem&) {}, &highlight::yaml()},
      {"a line typed inside the lines reached",
       [](TextEditor& e, text_engine::FontSystem& fs) {
         e.goto_line(10, fs);
         e.insert_text("x: |\n  y: 1\n", fs);
       },
       &highlight::yaml()},
      {"a paste past them",
       [](TextEditor& e, text_engine::FontSystem& fs) {
         e.goto_line(600, fs);
         e.insert_text("# a\nb: 2\n", fs);
       },
       &highlight::yaml()},
      {"a cut across their end",
       [](TextEditor& e, text_engine::FontSystem& fs) {
         e.goto_line(95, fs);
         for (int k = 0; k < 10; ++k) e.motion(EditorMotion::Down, true, fs);
         e.backspace(fs);
       },
       &highlight::yaml()},
      {"the last line emptied",
       [](TextEditor& e, text_engine::FontSystem& fs) {
         e.motion(EditorMotion::BufferEnd, false, fs);
         e.motion(EditorMotion::Up, true, fs);
         e.backspace(fs);
       },
       &highlight::yaml()},
      // SQL leaves the block's plain words without a span, where YAML
      // coloured them as the block scalar's text.
      {"another language", [](TextEditor& e, text_engine::FontSystem& fs) { e.set_highlighter(&highlight::sql(), fs); },
       &highlight::sql()},
  };
  auto drain = [&](TextEditor& e) {
    for (int k = 0; k < 1000 && e.refresh(f, true, 100); ++k) {
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextEditor e = make(EditorConfig{.no_wrap = true});
    e.set_highlighter(&highlight::yaml(), f);
    e.set_palette(palette, f);
    e.set_text(text, f);
    ASSERT_TRUE(e.refresh(f, true, 100));  // the first hundred lines only
    EXPECT_EQ(e.line_spans().size(), e.buffer().line_count());
    EXPECT_TRUE(e.line_spans()[300].empty());
    c.change(e, f);
    drain(e);

    TextEditor fresh = make(EditorConfig{.no_wrap = true});
    fresh.set_highlighter(c.language, f);
    fresh.set_palette(palette, f);
    fresh.set_text(e.text(), f);
    drain(fresh);
    // Highlighted everywhere, coloured only where laid out.
    ASSERT_FALSE(fresh.line_spans()[400].empty());
    EXPECT_TRUE(fresh.buffer().line_colors(400).empty());
    ASSERT_EQ(e.line_spans().size(), fresh.line_spans().size());
    for (std::size_t i = 0; i < e.line_spans().size(); ++i) {
      ASSERT_EQ(e.line_spans()[i], fresh.line_spans()[i]) << "line " << i;
    }
    // Shown at the top, and far down.
    for (const std::size_t at : {1u, 420u}) {
      for (TextEditor* x : {&e, &fresh}) {
        x->goto_line(at, f);
        x->measure(f);
        x->layout_view(200, 400);
      }
      std::size_t coloured = 0;
      for (const LineStart& shown : fresh.line_starts()) {
        const auto runs = e.buffer().line_runs(shown.line);
        const auto want = fresh.buffer().line_runs(shown.line);
        ASSERT_EQ(runs.size(), 1u) << "line " << shown.line;
        ASSERT_EQ(want.size(), 1u) << "line " << shown.line;
        ASSERT_EQ(e.buffer().line_colors(shown.line), fresh.buffer().line_colors(shown.line)) << "line " << shown.line;
        const auto& a = runs[0].glyphs;
        const auto& b = want[0].glyphs;
        ASSERT_EQ(a.size(), b.size()) << "line " << shown.line;
        for (std::size_t g = 0; g < a.size(); ++g) {
          ASSERT_EQ(a[g].color, b[g].color) << "line " << shown.line << " glyph " << g;
          if (b[g].color) ++coloured;
        }
      }
      EXPECT_GT(coloured, 0u) << "line " << at;
    }
  }
}

}  // namespace
}  // namespace text
