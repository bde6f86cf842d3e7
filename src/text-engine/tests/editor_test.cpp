/*
 * Drives an Editor through cursor motion, editing, mouse hits and selection, and checks the
 * resulting text and cursor. Each test builds its own editor with editor_with, and calls that
 * depend on layout also take the FontSystem from test_fonts(). A Cursor is a line and a byte
 * offset within it, so expected indices count UTF-8 bytes, not characters. Steps within a test
 * build on one another: the cursor, the selection anchor and the column kept by vertical motion
 * carry over from one call to the next.
 */
#include "text-engine/editor.hpp"

#include <gtest/gtest.h>

#include "text-engine/testing/fonts.hpp"
#include "editor_fixture.hpp"

using namespace text_engine;

namespace {

using text_engine_testing::editor_with;

// Three emoji of four bytes and two joiners of three bytes make the 18.
const std::string kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // 18 bytes

}  // namespace

TEST(Editor, GraphemeMotionAndDeletionOverCombiningMarksAndEmoji) {
  const std::string text = "e\u0301" + kFamily + "\U0001F44D\U0001F3FDx";
  Editor e = editor_with(text);
  FontSystem& f = test_fonts();
  std::vector<std::size_t> stops;
  for (int i = 0; i < 5; ++i) {
    e.motion(f, Motion::Next);
    stops.push_back(e.cursor().index);
  }
  // The accented e takes 1 + 2 bytes, the family 18 and the thumb with its skin tone 4 + 4, giving
  // 3, 21 and 29; "x" ends at 30. The fifth step finds nothing further and stays there.
  EXPECT_EQ(stops, (std::vector<std::size_t>{3, 21, 29, 30, 30}));
  e.motion(f, Motion::Previous);
  e.motion(f, Motion::Previous);
  EXPECT_EQ(e.cursor().index, 21u);
  e.backspace();  // the whole family sequence
  EXPECT_EQ(e.buffer().line_text(0), "e\u0301\U0001F44D\U0001F3FDx");
  EXPECT_EQ(e.cursor().index, 3u);
  e.delete_forward();  // thumbs up with its skin tone
  EXPECT_EQ(e.buffer().line_text(0), "e\u0301x");
  e.backspace();  // e with its accent
  EXPECT_EQ(e.buffer().line_text(0), "x");
  EXPECT_EQ(e.cursor().index, 0u);
  e.backspace();  // nothing before
  EXPECT_EQ(e.buffer().line_text(0), "x");
}

TEST(Editor, LinesSplitAndJoin) {
  Editor e = editor_with("ab");
  e.set_cursor({0, 1});
  e.enter();
  EXPECT_EQ(e.buffer().text(), "a\nb");
  EXPECT_EQ(e.cursor(), (Cursor{1, 0}));
  e.backspace();
  EXPECT_EQ(e.buffer().text(), "ab");
  EXPECT_EQ(e.cursor(), (Cursor{0, 1}));
  // From {0, 1} in "ab" the "b" is carried behind the last inserted line, and the cursor stops
  // between "z" and "b".
  e.insert("x\ny\nz");
  EXPECT_EQ(e.buffer().text(), "ax\ny\nzb");
  EXPECT_EQ(e.cursor(), (Cursor{2, 1}));
  e.set_cursor({0, 2});
  // Index 2 is the end of "ax", so deleting forward removes the line break and pulls "y" up.
  e.delete_forward();
  EXPECT_EQ(e.buffer().text(), "axy\nzb");
}

TEST(Editor, WordMotions) {
  Editor e = editor_with("hello, big world");
  FontSystem& f = test_fonts();
  std::vector<std::size_t> fwd;
  for (int i = 0; i < 3; ++i) {
    e.motion(f, Motion::NextWord);
    fwd.push_back(e.cursor().index);
  }
  // Going forward stops at word ends, here before the comma at 5, while going back stops at word
  // starts, so the two lists share no offset.
  EXPECT_EQ(fwd, (std::vector<std::size_t>{5, 10, 16}));
  std::vector<std::size_t> back;
  for (int i = 0; i < 3; ++i) {
    e.motion(f, Motion::PreviousWord);
    back.push_back(e.cursor().index);
  }
  EXPECT_EQ(back, (std::vector<std::size_t>{11, 7, 0}));
  e.motion(f, Motion::RightWord);
  EXPECT_EQ(e.cursor().index, 5u);
}

TEST(Editor, HitTestingAndCaretAgree) {
  Editor e = editor_with("abc\ndef");
  FontSystem& f = test_fonts();
  e.click(f, 1000, 5);
  EXPECT_EQ(e.cursor(), (Cursor{0, 3}));
  e.click(f, 0, 25);
  EXPECT_EQ(e.cursor(), (Cursor{1, 0}));
  e.click(f, -50, 500);  // below everything: last line
  EXPECT_EQ(e.cursor(), (Cursor{1, 0}));
  // Every caret position hits back to itself.
  for (std::size_t i = 0; i <= 3; ++i) {
    e.set_cursor({0, i});
    auto pos = e.cursor_position(f);
    ASSERT_TRUE(pos);
    EXPECT_EQ(pos->second, 0.f);
    // The 0.4 added to the caret's x is small enough that the nearest caret position is still the
    // one it came from.
    EXPECT_EQ(e.hit(f, pos->first + 0.4f, 3), (Cursor{0, i}));
  }
  e.set_cursor({1, 0});
  e.drag(f, 1000, 5);
  // The first drag anchors the selection at {1, 0} and moves the cursor to {0, 3}, leaving just
  // the line break between them. The second keeps that anchor and moves the cursor to {0, 0}.
  EXPECT_EQ(e.selected_text(), "\n");
  e.drag(f, 0, 5);
  EXPECT_EQ(e.selected_text(), "abc\n");
}

TEST(Editor, RightToLeftTextMovesVisually) {
  Editor e = editor_with("\u0645\u0646\u0647");
  FontSystem& f = test_fonts();
  e.motion(f, Motion::Left);  // visually left is logically forward here
  EXPECT_EQ(e.cursor().index, 2u);
  auto at2 = e.cursor_position(f);
  e.set_cursor({0, 0});
  auto at0 = e.cursor_position(f);
  // Each letter is two bytes, and offset 0 sits at the right edge of the text, so the caret for
  // offset 2 lies further left.
  EXPECT_LT(at2->first, at0->first);
  e.motion(f, Motion::Right);
  EXPECT_EQ(e.cursor().index, 0u);
}

TEST(Editor, UpAndDownKeepTheColumnAndHomeEndFollowWrappedLines) {
  Editor e = editor_with("abcdef\nab\nabcdef");
  FontSystem& f = test_fonts();
  e.set_cursor({0, 5});
  e.motion(f, Motion::Down);
  // Column 5 does not exist in "ab", so the cursor stops at 2, but the wanted column survives and
  // the next Down returns to 5. Down on the last line goes to its end.
  EXPECT_EQ(e.cursor(), (Cursor{1, 2}));
  e.motion(f, Motion::Down);
  EXPECT_EQ(e.cursor(), (Cursor{2, 5}));
  e.motion(f, Motion::Down);
  EXPECT_EQ(e.cursor(), (Cursor{2, 6}));
  e.motion(f, Motion::BufferStart);
  EXPECT_EQ(e.cursor(), (Cursor{0, 0}));
  e.motion(f, Motion::Up);
  EXPECT_EQ(e.cursor(), (Cursor{0, 0}));

  Buffer probe(Metrics{16, 20});
  probe.set_text("alpha beta", Attrs{});
  probe.shape(f);
  Editor w = editor_with("alpha beta gamma", probe.layout_runs()[0].line_w + 1);
  w.set_cursor({0, 2});
  w.motion(f, Motion::End);
  EXPECT_EQ(w.cursor().index, 10u);  // before the hanging space
  w.motion(f, Motion::Down);
  EXPECT_EQ(w.cursor().line, 0u);
  EXPECT_GT(w.cursor().index, 11u);
  w.motion(f, Motion::Home);
  EXPECT_EQ(w.cursor().index, 11u);
  w.motion(f, Motion::End);
  EXPECT_EQ(w.cursor().index, 16u);
}

TEST(Editor, SelectionReplacesAndSpansLines) {
  Editor e = editor_with("one\ntwo\nthree");
  FontSystem& f = test_fonts();
  e.set_cursor({0, 1});
  e.set_selection_anchor(Cursor{0, 1});
  // Moving the cursor leaves the anchor in place, and that is what makes the selection grow from
  // {0, 1} to {2, 2}.
  e.set_cursor({2, 2});
  EXPECT_EQ(e.selected_text(), "ne\ntwo\nth");
  EXPECT_EQ(e.selection_spans(f).size(), 3u);
  e.insert("X");
  // What remains is "o" before the selection and "ree" after it, joined around the "X" on one
  // line.
  EXPECT_EQ(e.buffer().text(), "oXree");
  EXPECT_EQ(e.cursor(), (Cursor{0, 2}));
  EXPECT_FALSE(e.selection_bounds());
}
