/*
 * Exercises the text inputs by editing them and reading back what layout leaves behind: text,
 * caret, scroll offset, and selection and underline rectangles. Most checks on a multi-line input
 * follow one order: set a width, edit, refresh the height, lay out, then look at the caret and
 * scroll. The one-line box and field scroll sideways instead, and the pop-up entry box adds
 * geometry and press outcomes on top of a text box. The tests share one font system, so a test
 * that changes it has to put it back.
 */
#include "ui-core/editor.hpp"

#include <gtest/gtest.h>

#include "text-engine/testing/fonts.hpp"

using namespace ui_core;
using K = InputBoxPress::Kind;

namespace {

// The second number is the line height and the third the inset, which the expected positions below
// build on: ten lines come to 10 x 20 = 200 px.
TextInput input() { return TextInput::make(14, 20, 4, text_engine::Family::sans_serif(), test_fonts()); }

// Rejects exactly the listed words.
struct Rejects : SpellCheck {
  std::vector<std::string> bad;
  // Matches the whole word exactly, case included, so "Teh" would pass when only "teh" is listed.
  bool accepts(std::string_view w) const override { return std::find(bad.begin(), bad.end(), w) == bad.end(); }
};

}  // namespace

TEST(TextInput, TypingFiltersControlCharacters) {
  TextInput a = input();
  // insert_str keeps the line feed but drops the tab, the carriage return, DEL and the two-byte
  // control U+0085.
  a.insert_str("a\tb\r\nc\x7f\u0085d");
  EXPECT_EQ(a.text(), "ab\ncd");
  TextInput b = input();
  // insert_text drops the line feed as well, so its result stays on one line.
  b.insert_text("a\tb\r\nc");
  EXPECT_EQ(b.text(), "abc");
  b.select_all();
  b.insert_str("\t");  // nothing typed: the selection stays
  EXPECT_EQ(b.copy(), "abc");
  b.insert_str("x");
  EXPECT_EQ(b.text(), "x");
}

// A family reapplied after a change of the family or of the font set
// behind it (a look change) shapes the unchanged text again.
TEST(TextInput, ReapplyingTheFamilyShapesTheTextInTheFontsTheFamilyNamesNow) {
  FontSystem& f = test_fonts();
  // The shared font system gets its own family back however the test ends.
  struct Restore {
    FontSystem& f;
    std::string family;
    ~Restore() { f.set_sans_serif_family(family); }
  } restore{f, f.sans_serif_family()};
  // Shapes before reading, because the glyph runs come from shaping. Runs without glyphs are
  // skipped, and a text with no glyphs gives nullopt.
  auto first_font = [&](TextInput& t) -> std::optional<text_engine::FontId> {
    t.editor.buffer().shape(f);
    for (const auto& run : t.editor.buffer().layout_runs())
      if (!run.glyphs.empty()) return run.glyphs.front().font_id;
    return std::nullopt;
  };
  TextInput t = input();
  t.insert_str("Paris\nLondon");
  const auto old_font = first_font(t);
  ASSERT_TRUE(old_font);
  f.set_sans_serif_family("Geist");  // the font set changes under the generic family
  const auto geist = f.query(text_engine::Family::sans_serif(), 400, false);
  ASSERT_TRUE(geist);
  // If both names resolved to the same face, the comparison after reapplying would hold without
  // any reshaping.
  ASSERT_NE(*geist, *old_font);
  t.editor.set_cursor({1, 3});
  // Cleared because the typing above is an edit too; the last check must see the flag set by
  // reapply_family itself.
  t.text_changed = false;
  t.reapply_family(f);
  EXPECT_EQ(first_font(t), geist);
  EXPECT_EQ(t.text(), "Paris\nLondon");
  EXPECT_EQ(t.editor.cursor().line, 1u);
  EXPECT_EQ(t.editor.cursor().index, 3u);
  EXPECT_TRUE(t.text_changed);
}

TEST(TextInput, EditingSelectionAndClipboard) {
  FontSystem& f = test_fonts();
  TextInput t = input();
  t.set_width(400, f);
  t.insert_str("hello world");
  // The true argument extends the selection: from the end, offset 11, back to 6, which covers
  // "world".
  t.motion(Motion::PreviousWord, true, f);
  EXPECT_EQ(t.copy(), "world");
  EXPECT_EQ(t.cut(), "world");
  EXPECT_EQ(t.text(), "hello ");
  // With nothing selected, copy gives an empty optional rather than an empty string.
  EXPECT_FALSE(t.copy());
  t.insert_str("there");
  t.motion(Motion::Home, false, f);
  t.motion(Motion::Right, true, f);
  t.motion(Motion::Right, true, f);
  EXPECT_EQ(t.copy(), "he");
  t.backspace_n(1);  // drops the selection first, then one backspace
  // The cursor stood at 2 with "he" selected. The selection is dropped without deleting it, then
  // only the "e" before the cursor goes.
  EXPECT_EQ(t.text(), "hllo there");
  EXPECT_EQ(t.text_before_cursor(), "h");
  t.delete_forward();
  EXPECT_EQ(t.text(), "hlo there");
}

TEST(TextInput, TakeTrimmedAlwaysEmptiesTheInput) {
  FontSystem& f = test_fonts();
  TextInput t = input();
  t.insert_str("   ");
  EXPECT_TRUE(t.is_blank());
  // A blank input returns nothing, yet its spaces are still removed.
  EXPECT_FALSE(t.take_trimmed(f));
  EXPECT_EQ(t.text(), "");
  t.insert_str("  two\nlines \n");
  // take_line trims both ends and turns the inner line break into a space.
  EXPECT_EQ(t.take_line(f), "two lines");
  EXPECT_EQ(t.text(), "");
  EXPECT_EQ(t.editor.cursor(), (text_engine::Cursor{0, 0}));
  // Here the line break vanishes instead of becoming a space, and the whole text ends up selected.
  t.set_text_selected("a\nb", f);
  EXPECT_EQ(t.copy(), "ab");
}

TEST(TextInput, CaretOnTheLastLineScrollsIntoAThreeLineViewport) {
  FontSystem& f = test_fonts();
  TextInput t = input();
  t.set_width(300, f);
  t.insert_str("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
  t.refresh_height(f);
  EXPECT_FLOAT_EQ(t.content_height, 200.f);
  t.layout_and_scroll(nullptr, 60);
  // The largest offset is content less viewport: 200 - 60 = 140.
  EXPECT_FLOAT_EQ(t.scroll, 140.f);  // line 10 (top 180) is the bottom visible line
  ASSERT_TRUE(t.caret);
  // The caret is measured from the top of the viewport: 180 - 140 = 40.
  EXPECT_FLOAT_EQ(t.caret->second, 40.f);

  // Scrolling never reveals the caret; the next edit does.
  t.scroll_by(-1000);
  t.layout_and_scroll(nullptr, 60);
  EXPECT_FLOAT_EQ(t.scroll, 0.f);
  // With the scroll at 0 the caret sits at its full 180, well below the 60 px viewport, and layout
  // leaves it there.
  EXPECT_FLOAT_EQ(t.caret->second, 180.f);
  t.scroll_by(1000);
  // The offset is clamped at once, without a new layout, so scroll_by relies on the viewport
  // height of the last one.
  EXPECT_FLOAT_EQ(t.scroll, 140.f);
  // Scrolls to 40, which shows 40 to 100 and hides the caret line at 180, so the insertion has
  // something to reveal.
  t.scroll_by(-100);
  t.insert_str("!");
  t.refresh_height(f);
  t.layout_and_scroll(nullptr, 60);
  EXPECT_FLOAT_EQ(t.scroll, 140.f);
}

TEST(TextInput, MisspellingsAreUnderlinedExceptTheWordBeingTyped) {
  FontSystem& f = test_fonts();
  Rejects check;
  check.bad = {"teh", "wrod"};
  TextInput t = input();
  t.set_width(400, f);
  t.insert_str("teh good wrod");
  t.refresh_height(f);
  t.layout_and_scroll(&check, 100);
  // Each entry is line, start and end, with the end exclusive: "wrod" covers 9 to 13. The word
  // being typed is still listed; only its underline is held back.
  EXPECT_EQ(t.misspellings, (std::vector<Misspelling>{{0, 0, 3}, {0, 9, 13}}));
  ASSERT_EQ(t.underline_rects.size(), 1u);  // "wrod" holds the cursor
  EXPECT_FLOAT_EQ(t.underline_rects[0].y, 20 - 2.5f);
  EXPECT_FLOAT_EQ(t.underline_rects[0].height, 2.f);
  t.motion(Motion::Home, false, f);
  t.refresh_height(f);
  t.layout_and_scroll(&check, 100);
  EXPECT_EQ(t.underline_rects.size(), 1u);  // now "teh" holds it
  t.motion(Motion::NextWord, false, f);
  t.motion(Motion::Next, false, f);
  t.layout_and_scroll(&check, 100);
  // The cursor has now moved past "teh" and is not in "wrod", so neither underline is held back.
  EXPECT_EQ(t.underline_rects.size(), 2u);
}

TEST(TextInput, ClicksAccountForInsetAndScroll) {
  FontSystem& f = test_fonts();
  TextInput t = input();
  t.set_width(300, f);
  t.insert_str("abc\ndef");
  t.refresh_height(f);
  // 25 px below the inset falls in the second line, which spans 20 to 40. An x past the text lands
  // at the line's end, index 3.
  t.click(1000, 4 + 25, f);
  EXPECT_EQ(t.editor.cursor(), (text_engine::Cursor{1, 3}));
  t.drag_at(0, 0, f);
  EXPECT_EQ(t.copy(), "abc\ndef");
  t.layout_and_scroll(nullptr, 100);
  EXPECT_EQ(t.selection_rects.size(), 2u);
}

TEST(TextBox, PressesInsideStartASelectionDrag) {
  FontSystem& f = test_fonts();
  TextBox b = TextBox::make(14, 20, 4, text_engine::Family::sans_serif(), f);
  const Rect r{10, 10, 200, 28};
  b.set_width(r.width, f);
  b.insert_str("hello");
  EXPECT_FALSE(b.press_at(r, 5, 5, f));
  EXPECT_FALSE(b.selecting);
  EXPECT_TRUE(b.press_at(r, 10, 10, f));  // bounds are inclusive
  EXPECT_TRUE(b.selecting);
  // x = 400 is far right of the box, which ends at 210; a running drag still follows the pointer
  // outside and reaches the end of the text.
  b.drag_select(r, 400, 15, f);
  EXPECT_EQ(b.copy(), "hello");
  b.clear(f);
  EXPECT_FALSE(b.selecting);
  EXPECT_EQ(b.text(), "");
}

TEST(TextField, FilterAndHorizontalScrollKeepTheCaretInView) {
  FontSystem& f = test_fonts();
  FieldStyle style;
  TextField field = TextField::make("Amount", "12", [](char32_t c) { return c >= U'0' && c <= U'9'; }, style, f);
  field.insert_text("3a4\nb5");
  EXPECT_EQ(field.input.text(), "12345");
  field.rect = Rect{0, 0, 60, style.height};
  // Typed straight into the inner input, not through the field's insert_text; the text holds
  // digits only, so the filter has no bearing.
  field.input.insert_str("6789012345678901234567890");
  field.layout(f);
  const float v = 60 - 2 * style.inset;
  EXPECT_GT(field.hscroll, 0.f);
  // The scroll goes just far enough to put the caret on the right edge of the visible width, which
  // is the field less an inset on both sides.
  EXPECT_FLOAT_EQ(field.caret_x, v);
  field.input.motion(Motion::BufferStart, false, f);
  // False although the scroll has just moved back to 0; the call below answers true once there is
  // a selection.
  EXPECT_FALSE(field.layout(f));
  EXPECT_FLOAT_EQ(field.hscroll, 0.f);
  EXPECT_FLOAT_EQ(field.caret_x, 0.f);
  field.input.motion(Motion::Next, true, f);
  EXPECT_TRUE(field.layout(f));
  ASSERT_TRUE(field.selection_span);
  EXPECT_FLOAT_EQ(field.selection_span->first, 0.f);
  EXPECT_GT(field.selection_span->second, 0.f);
  field.click_at(1000, 5, f);
  EXPECT_EQ(field.input.editor.cursor().index, field.input.text().size());
}

TEST(TextField, StyleChangesApplyMetricsAndFamily) {
  FontSystem& f = test_fonts();
  FieldStyle style;
  TextField field = TextField::make("", "iiii", nullptr, style, f);
  field.layout(f);
  const float sans = field.input.caret->first;
  FieldStyle mono = style;
  mono.family = text_engine::Family::monospace();
  mono.height = 32;
  field.apply_style(mono, f);
  EXPECT_FLOAT_EQ(field.rect.height, 32.f);
  // Puts the caret after the fourth letter again, so both measurements span the same text. An "i"
  // is wider in the monospace family.
  field.input.motion(Motion::BufferEnd, false, f);
  field.layout(f);
  EXPECT_GT(field.input.caret->first, sans);
}

TEST(InputBox, GeometryClampsIntoTheWindow) {
  FontSystem& f = test_fonts();
  InputBox box = InputBox::make(14, 20, 4, text_engine::Family::sans_serif(), f);
  const Rect window{0, 0, 250, 600};
  auto g = box.geometry(Rect{200, 10, 40, 20}, window);
  // Top is anchor bottom plus 4: 10 + 20 + 4 = 34. The box starts at 0 because its 250 px fill the
  // window's whole width.
  EXPECT_EQ(g.box, (Rect{0, 34, 250, 118}));
  EXPECT_EQ(g.entry, (Rect{12, 74, 226, 30}));
  EXPECT_EQ(g.confirm, (Rect{250 - 80, 114, 68, 26}));
  EXPECT_EQ(g.cancel, (Rect{250 - 80 - 76, 114, 68, 26}));
  box.label = "Name";
  g = box.geometry(Rect{200, 590, 40, 20}, window);
  EXPECT_FLOAT_EQ(g.box.height, 140.f);
  // The label adds 22 px. Below the anchor the box would run from 614 to 754, so it is moved up to
  // 460.
  EXPECT_FLOAT_EQ(g.box.y, 600 - 140.f);  // moved up to fit
}

TEST(InputBox, PressesSubmitCancelAndDismiss) {
  FontSystem& f = test_fonts();
  InputBox box = InputBox::make(14, 20, 4, text_engine::Family::sans_serif(), f);
  const Rect window{0, 0, 800, 600}, anchor{500, 100, 60, 24};
  EXPECT_EQ(box.press(anchor, window, 0, 0, f).kind, K::NotOpen);
  box.open_with("New channel", "   ", f);
  auto g = box.geometry(anchor, window);
  // Blank entry: the confirm button and Enter keep the box open.
  EXPECT_EQ(box.press(anchor, window, g.confirm.x + 1, g.confirm.y + 1, f).kind, K::Consumed);
  EXPECT_TRUE(box.open);
  EXPECT_EQ(box.submit(f).kind, K::Consumed);
  EXPECT_EQ(box.press(anchor, window, g.entry.x + 2, g.entry.y + 2, f).kind, K::Consumed);
  EXPECT_TRUE(box.field.selecting);
  box.field.insert_text(" ops desk ");
  EXPECT_EQ(box.submit(f), (InputBoxPress{K::Submitted, "ops desk"}));
  EXPECT_FALSE(box.open);

  box.open_with("Rename", "old", f);
  EXPECT_EQ(box.press(anchor, window, g.box.x + 3, g.box.y + 3, f).kind, K::Consumed);
  EXPECT_EQ(box.press(anchor, window, g.cancel.x + 1, g.cancel.y + 1, f).kind, K::Dismissed);
  box.open_with("Rename", "old", f);
  // A press outside the box dismisses it just as the cancel button does, while one on its bare
  // surface above was only consumed.
  EXPECT_EQ(box.press(anchor, window, 1, 1, f).kind, K::Dismissed);
  EXPECT_FALSE(box.open);
}

// Confirm follows the entry (the owner draws it disabled while blank), and a
// blank confirm leaves the entry as it was.
TEST(InputBox, ConfirmIsOffWhileTheEntryIsBlank) {
  FontSystem& f = test_fonts();
  InputBox box = InputBox::make(14, 20, 4, text_engine::Family::sans_serif(), f);
  box.open_with("New channel", "", f);
  EXPECT_FALSE(box.confirm_enabled());
  box.field.insert_text("  ");
  EXPECT_FALSE(box.confirm_enabled());
  EXPECT_EQ(box.submit(f).kind, K::Consumed);
  // Blankness has to be tested before the text is taken, since take_trimmed empties even a blank
  // input.
  EXPECT_EQ(box.field.text(), "  ");
  box.field.insert_text("ops");
  EXPECT_TRUE(box.confirm_enabled());
}

// Laid out in a rectangle, an input is one line that scrolls sideways: the
// caret stays inside the rectangle, the selection is clipped to it, and a
// click counts the scroll.
TEST(TextBox, OneLineLayoutScrollsSidewaysToTheCaret) {
  FontSystem& f = test_fonts();
  TextBox box = TextBox::make(14, 20, 4, text_engine::Family::sans_serif(), f);
  const std::string text = "holdings-watch-for-the-global-macro-rates-desk-including-emerging-markets";
  box.insert_text(text);
  const Rect area{0, 0, 150, 20};
  box.layout_in_rect(area, f);
  EXPECT_EQ(box.editor.buffer().layout_runs().size(), 1u);
  EXPECT_GT(box.hscroll, 100.f);
  ASSERT_TRUE(box.caret.has_value());
  EXPECT_NEAR(box.caret->first, 150, 0.5);
  box.select_all();
  box.layout_in_rect(area, f);
  ASSERT_EQ(box.selection_rects.size(), 1u);
  EXPECT_FLOAT_EQ(box.selection_rects[0].x, 0);
  EXPECT_NEAR(box.selection_rects[0].width, 150, 0.5);
  // A press near the rectangle's left edge lands on the text shown there.
  const Rect field{10, 10, 158, 28};
  // One pixel into the text area. Without adding the scroll of over 100 px, this press would land
  // at the very start.
  ASSERT_TRUE(box.press_at(field, field.x + box.inset + 1, field.y + 10, f));
  EXPECT_GT(box.text_before_cursor().size(), 10u);
  // Home scrolls back to the start.
  box.motion(Motion::Home, false, f);
  box.layout_in_rect(area, f);
  EXPECT_FLOAT_EQ(box.hscroll, 0);
  EXPECT_FLOAT_EQ(box.caret->first, 0);
}

TEST(Spell, WordsSkipNumbersShortWordsAndApostrophes) {
  const std::string line = "it's 3rd 'quoted' a xy \u00e9t\u00e9 x2";
  auto w = spell::words(line);
  std::vector<std::string> got;
  // The ranges are byte offsets, so they cut the accented word correctly although each "é" takes
  // two bytes.
  for (auto s : w) got.push_back(line.substr(s.start, s.end - s.start));
  EXPECT_EQ(got, (std::vector<std::string>{"it's", "quoted", "xy", "\u00e9t\u00e9"}));
}

TEST(Spell, HunspellDictionaryChecksWords) {
  auto dict = Dictionary::open();
  ASSERT_TRUE(dict);
  EXPECT_TRUE(dict->accepts("portfolio"));
  EXPECT_FALSE(dict->accepts("portfoilo"));
  // A path without a dictionary gives an empty result instead of throwing.
  EXPECT_FALSE(Dictionary::open("/nonexistent"));
}
