// Change records, replay, indentation, word and line selection, and the
// per-range colours of the editor buffer.
#include <gtest/gtest.h>

#include <functional>

#include "text-engine/editor.hpp"
#include "text-engine/testing/fonts.hpp"
#include "editor_fixture.hpp"

using namespace text_engine;

namespace {

using text_engine_testing::editor_with;

// Runs an edit inside a record and answers its items.
template <class F>
std::vector<ChangeItem> recorded(Editor& e, F&& edit) {
  e.start_change();
  edit();
  auto c = e.finish_change();
  // A missing record becomes an empty list here, so a caller can compare item counts without
  // testing for one first.
  return c ? c->items : std::vector<ChangeItem>{};
}

// Items are undone last first, because the positions in a later item refer to the text the earlier
// ones left behind. Items A, B become B, A with each insert flag flipped; text and positions stay
// as recorded.
Change inverse(std::vector<ChangeItem> items) {
  Change c;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    ChangeItem i = *it;
    i.insert = !i.insert;
    c.items.push_back(i);
  }
  return c;
}

}  // namespace

TEST(EditorChange, EditsRecordItemsThatUndoAndRedoExactly) {
  struct Case {
    const char* name;
    const char* text;
    Cursor cursor;
    std::optional<Cursor> anchor;
    std::function<void(Editor&)> edit;
    const char* after;
    std::size_t items;
  };
  // The item counts follow the lines touched. Indenting from {0, 0} to {1, 1} adds four spaces to
  // "a" but two to "  b", which already has two, and leaves "c" alone, so two items are expected.
  // A count of 0 means the edit must leave both text and record unchanged.
  const Case cases[] = {
      {"insert over a selection", "hello world", {0, 5}, Cursor{0, 0}, [](Editor& e) { e.insert("a\nb"); },
       "a\nb world", 2},
      {"backspace joins lines", "ab\ncd", {1, 0}, std::nullopt, [](Editor& e) { e.backspace(); }, "abcd", 1},
      {"delete forward joins lines", "ab\ncd", {0, 2}, std::nullopt, [](Editor& e) { e.delete_forward(); },
       "abcd", 1},
      {"enter splits", "abcd", {0, 2}, std::nullopt, [](Editor& e) { e.enter(); }, "ab\ncd", 1},
      {"indent a selection", "a\n  b\nc", {1, 1}, Cursor{0, 0}, [](Editor& e) { e.indent(4); },
       "    a\n    b\nc", 2},
      {"unindent", "      a", {0, 7}, std::nullopt, [](Editor& e) { e.unindent(4); }, "    a", 1},
      {"backspace at the start", "ab", {0, 0}, std::nullopt, [](Editor& e) { e.backspace(); }, "ab", 0},
  };
  for (const Case& c : cases) {
    Editor e = editor_with(c.text);
    e.set_cursor(c.cursor);
    e.set_selection_anchor(c.anchor);
    auto items = recorded(e, [&] { c.edit(e); });
    EXPECT_EQ(e.buffer().text(), c.after) << c.name;
    // This has to stop the case on a mismatch, because items[0] is read below on the strength of
    // the expected count.
    ASSERT_EQ(items.size(), c.items) << c.name;
    const Cursor after = e.cursor();
    e.apply_change(inverse(items));
    EXPECT_EQ(e.buffer().text(), c.text) << c.name << " undone";
    e.apply_change(Change{items});
    EXPECT_EQ(e.buffer().text(), c.after) << c.name << " redone";
    // The cursor is compared after a redo just for a lone insertion, which among these cases is
    // what splitting a line with enter should record.
    if (c.items == 1 && items[0].insert) {
      EXPECT_EQ(e.cursor(), after) << c.name;
    }
  }
}

TEST(EditorChange, NothingIsRecordedWithoutAnOpenRecordOrDuringReplay) {
  Editor e = editor_with("ab");
  e.insert("x");
  // With no record open the result is false, whereas a record that was opened but caught nothing
  // is still returned, with an empty item list, as the second half shows.
  EXPECT_FALSE(e.finish_change());
  e.start_change();
  e.apply_change(Change{{ChangeItem{"y", {0, 0}, {0, 1}, true}}});
  auto c = e.finish_change();
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->items.empty());
  EXPECT_EQ(e.buffer().text(), "yxab");
}

TEST(EditorChange, WordAndLineSelection) {
  FontSystem& f = test_fonts();
  Editor e = editor_with("alpha beta, gamma\nsecond");
  e.buffer().shape(f);
  const auto runs = e.buffer().layout_runs();
  // A point inside "beta".
  float x = 0;
  for (const auto& g : runs[0].glyphs) {
    // Byte 7 is the "e" of "beta", as "alpha " fills bytes 0 to 5; one pixel past its left edge
    // lies inside the word.
    if (g.start == 7) x = g.x + 1;
  }
  e.select_word(f, static_cast<int>(x), 5);
  EXPECT_EQ(e.selected_text(), "beta");
  e.select_line(f, 3, 25);
  EXPECT_EQ(e.selected_text(), "second");
}

TEST(BufferColors, RangesColourGlyphsAndATextChangeDropsThem) {
  FontSystem& f = test_fonts();
  Buffer b(Metrics{16, 20});
  b.set_text("SELECT 1", Attrs{});
  b.set_line_colors(0, {ColorSpan{0, 6, 0xFF0000FFu}, ColorSpan{7, 8, 0xFF00FF00u}});
  b.shape(f);
  for (const auto& g : b.layout_runs()[0].glyphs) {
    if (g.start < 6) {
      EXPECT_EQ(g.color, 0xFF0000FFu);
    } else if (g.start == 6) {
      EXPECT_FALSE(g.color);
    } else {
      EXPECT_EQ(g.color, 0xFF00FF00u);
    }
  }
  // The new text has the same length, so the old ranges would still fit; the colours must go
  // because the text was set, not because they fall out of range.
  b.set_line_text(0, "SELECT 2");
  b.shape(f);
  for (const auto& g : b.layout_runs()[0].glyphs) EXPECT_FALSE(g.color);
}
