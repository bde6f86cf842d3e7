#include "ui-core/field_keys.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "text-engine/testing/fonts.hpp"
#include "ui-core/editor.hpp"

using namespace ui_core;
using F = FieldKey;
using M = text_engine::Motion;

namespace {

// A clipboard of its own: what was last copied, and what a paste reads.
struct TestClipboard : Clipboard {
  std::optional<std::string> held;
  int writes = 0;
  std::optional<std::string> text() override { return held; }
  void set_text(std::string t) override {
    held = std::move(t);
    ++writes;
  }
};

window_loop::KeyEvent named(std::uint32_t code) {
  window_loop::KeyEvent e;
  e.named = code;
  e.pressed = true;
  return e;
}

// A character key as the window layer gives it: with Ctrl it types nothing.
window_loop::KeyEvent letter(const char* c, bool ctrl = false) {
  window_loop::KeyEvent e;
  e.character = c;
  if (!ctrl) e.text = std::string(c);
  e.pressed = true;
  return e;
}

TextField field_with(std::string_view text) {
  return TextField::make("", text, [](char32_t c) { return c != U'#'; }, FieldStyle{}, test_fonts());
}

// Runs the keys, in order, on the field.
void press(TextField& f, TestClipboard& clip, const std::vector<FieldKey>& keys) {
  for (const FieldKey& k : keys) f.edit(k, test_fonts(), clip);
}

}  // namespace

TEST(FieldKeys, WindowKeysMapToTheFieldsEditsAndLeaveTheOwnersKeys) {
  namespace k = window_loop::key;
  struct Case {
    window_loop::KeyEvent key;
    bool shift, ctrl;
    std::optional<FieldKey> want;
  };
  const Case cases[] = {
      {letter("q"), false, false, F::insert("q")},
      {named(k::kSpace), false, false, F::insert(" ")},
      {named(k::kBackspace), false, false, F::of(F::Kind::Backspace)},
      {named(k::kDelete), false, false, F::of(F::Kind::Delete)},
      {named(k::kArrowLeft), true, false, F::move(M::Left, true)},
      {named(k::kArrowRight), false, false, F::move(M::Right, false)},
      {named(k::kHome), true, false, F::move(M::Home, true)},
      {named(k::kEnd), true, false, F::move(M::End, true)},
      {letter("a", true), false, true, F::of(F::Kind::SelectAll)},
      {letter("A", true), true, true, F::of(F::Kind::SelectAll)},
      {letter("c", true), false, true, F::of(F::Kind::Copy)},
      {letter("x", true), false, true, F::of(F::Kind::Cut)},
      {letter("v", true), false, true, F::of(F::Kind::Paste)},
      // The owner's keys, and chords a field has no use for.
      {letter("s", true), false, true, std::nullopt},
      {named(k::kEnter), false, false, std::nullopt},
      {named(k::kEscape), false, false, std::nullopt},
      {named(k::kTab), true, false, std::nullopt},
      {named(k::kArrowUp), false, false, std::nullopt},
      {named(k::kArrowDown), false, false, std::nullopt},
      {letter("\x07"), false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(field_key(c.key, c.shift, c.ctrl), c.want) << c.key.named << " '" << c.key.character << "'";
  }
  window_loop::KeyEvent released = letter("q");
  released.pressed = false;
  EXPECT_EQ(field_key(released, false, false), std::nullopt);
}

// Each row: a field's text, the keys, and the text they leave; the caret
// starts at the end.
TEST(FieldKeys, SelectionEditsReplaceWhatIsSelected) {
  struct Case {
    const char* name;
    const char* start;
    std::vector<FieldKey> keys;
    const char* text;
  };
  const Case cases[] = {
      {"select all, then type", "topic", {F::of(F::Kind::SelectAll), F::insert("x")}, "x"},
      {"select all, then Backspace", "topic", {F::of(F::Kind::SelectAll), F::of(F::Kind::Backspace)}, ""},
      {"Shift+Home selects back to the start", "topic", {F::move(M::Home, true), F::insert("x")}, "x"},
      {"Shift+Left twice", "topic", {F::move(M::Left, true), F::move(M::Left, true), F::of(F::Kind::Delete)}, "top"},
      {"Shift+End from the start", "topic",
       {F::move(M::Home, false), F::move(M::Right, false), F::move(M::End, true), F::insert("-")}, "t-"},
      {"a plain move ends the selection", "topic",
       {F::of(F::Kind::SelectAll), F::move(M::Right, false), F::insert("s")}, "topics"},
      {"typed text keeps one line and the filter", "ab", {F::insert("c\nd#e\tf")}, "abcdef"},
  };
  TestClipboard clip;
  for (const Case& c : cases) {
    TextField f = field_with(c.start);
    press(f, clip, c.keys);
    EXPECT_EQ(f.input.text(), c.text) << c.name;
  }
}

TEST(FieldKeys, CopyCutAndPasteGoThroughTheClipboard) {
  TestClipboard clip;
  TextField f = field_with("alpha beta");
  // Nothing selected: a copy and a cut leave the clipboard alone.
  press(f, clip, {F::of(F::Kind::Copy), F::of(F::Kind::Cut)});
  EXPECT_EQ(clip.writes, 0);
  EXPECT_EQ(f.input.text(), "alpha beta");
  // Shift+Left four times selects "beta"; a copy keeps the text, a cut takes it.
  press(f, clip, {F::move(M::Left, true), F::move(M::Left, true), F::move(M::Left, true), F::move(M::Left, true),
                  F::of(F::Kind::Copy)});
  EXPECT_EQ(clip.held, "beta");
  EXPECT_EQ(f.input.text(), "alpha beta");
  press(f, clip, {F::of(F::Kind::Cut)});
  EXPECT_EQ(f.input.text(), "alpha ");
  // A paste at the start, and one over a selection.
  press(f, clip, {F::move(M::Home, false), F::of(F::Kind::Paste)});
  EXPECT_EQ(f.input.text(), "betaalpha ");
  press(f, clip, {F::of(F::Kind::SelectAll), F::of(F::Kind::Paste)});
  EXPECT_EQ(f.input.text(), "beta");
  // A pasted text of several lines lands on one, through the field's filter.
  clip.held = "one\r\ntwo #3";
  const FieldEdit pasted = f.edit(F::of(F::Kind::Paste), test_fonts(), clip);
  EXPECT_TRUE(pasted.text_changed);
  EXPECT_EQ(f.input.text(), "betaonetwo 3");
  // An empty clipboard pastes nothing and changes nothing.
  clip.held.reset();
  EXPECT_FALSE(f.edit(F::of(F::Kind::Paste), test_fonts(), clip).text_changed);
  EXPECT_FALSE(f.edit(F::move(M::Left, true), test_fonts(), clip).text_changed);
}
