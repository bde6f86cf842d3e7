// Keyboard maps by table.
#include "tavrin-client/keymaps.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tavrin_client;

// Builds key presses by hand and checks which command, edit or nothing each keyboard map makes of
// them. The editor and field tests start from a ready KeyPress made by the two small helpers,
// while the first and last tests start from window events, so the step from event to key press is
// covered too. A map answers with an optional: empty means it does not take the key, and otherwise
// the alternative or kind held is the decision.
KeyPress named(NamedKey k, bool shift = false, bool command = false, std::optional<std::string> text = {}) {
  return {k, "", std::move(text), shift, command};
}
// A Control chord types nothing, so with command set the press carries only its character and no
// text. Shift does not change the letter: the caller passes "Z" itself.
KeyPress chr(std::string c, bool shift = false, bool command = false) {
  return {NamedKey::None, c, command ? std::nullopt : std::optional<std::string>(c), shift, command};
}

TEST(KeyPress, CommandIsControlWithoutAlt) {
  window_loop::KeyEvent z;
  z.character = "z";
  EXPECT_TRUE(key_press(z, window_loop::kModCtrl | window_loop::kModShift).command);
  EXPECT_TRUE(key_press(z, window_loop::kModCtrl | window_loop::kModShift).shift);
  // Alt beside Control cancels the command, since some layouts report AltGr, which types
  // characters, as that pair.
  EXPECT_FALSE(key_press(z, window_loop::kModCtrl | window_loop::kModAlt).command);
  window_loop::KeyEvent up;
  up.named = window_loop::key::kArrowUp;
  EXPECT_EQ(key_press(up, 0).named, NamedKey::ArrowUp);
}

TEST(EditorKeys, CommandLettersAndPlainKeys) {
  namespace e = editor_command;
  // The map reads the clipboard through a callable, so the test decides what a paste finds without
  // touching the system's clipboard.
  const ClipboardRead holds = [] { return std::optional<std::string>("pasted"); };
  const ClipboardRead empty = [] { return std::optional<std::string>(); };
  // Redo has two chords, Ctrl+Shift+Z and Ctrl+Y. The capital "A" below comes without shift and
  // still selects all, so letters match in either case.
  EXPECT_TRUE(std::holds_alternative<e::Redo>(*editor_key_command(chr("Z", true, true), holds)));
  EXPECT_TRUE(std::holds_alternative<e::Undo>(*editor_key_command(chr("z", false, true), holds)));
  EXPECT_TRUE(std::holds_alternative<e::Redo>(*editor_key_command(chr("y", false, true), holds)));
  EXPECT_TRUE(std::holds_alternative<e::SelectAll>(*editor_key_command(chr("A", false, true), holds)));
  EXPECT_EQ(std::get<e::Insert>(*editor_key_command(chr("v", false, true), holds)).text, "pasted");
  // An empty clipboard gives no command at all, not an insert of empty text.
  EXPECT_FALSE(editor_key_command(chr("v", false, true), empty));
  EXPECT_FALSE(editor_key_command(chr("q", false, true), holds));
  // Control+Alt+Z is no command: it goes through the plain table and types.
  EXPECT_EQ(std::get<e::Insert>(*editor_key_command(chr("z"), holds)).text, "z");
  // Space inserts a blank even when the key typed nothing.
  EXPECT_EQ(std::get<e::Insert>(*editor_key_command(named(NamedKey::Space), holds)).text, " ");
  // Shift picks no separate command for Tab or the motions; it travels as a flag inside Indent and
  // Move.
  EXPECT_TRUE(std::get<e::Indent>(*editor_key_command(named(NamedKey::Tab, true), holds)).shift);
  const auto page = std::get<e::Move>(*editor_key_command(named(NamedKey::PageDown, true), holds));
  EXPECT_EQ(page.motion, Motion::PageDown);
  EXPECT_TRUE(page.shift);
  EXPECT_TRUE(std::holds_alternative<e::NewLine>(*editor_key_command(named(NamedKey::Enter), holds)));
  // A character key whose text is not one ASCII character is no command letter.
  EXPECT_FALSE(editor_key_command(chr("\xC3\xA4", false, true), holds));
  // Neither a named key, a character nor a text: nothing is left to act on.
  EXPECT_FALSE(editor_key_command(named(NamedKey::None), holds));
}

TEST(FieldKeys, CommandLettersPlainKeysAndText) {
  namespace f = field_key;
  // Control turns Enter into Submit; Shift+Enter below stays an Enter with its flag set.
  EXPECT_TRUE(std::holds_alternative<f::Submit>(*text_field::key_action(named(NamedKey::Enter, false, true))));
  EXPECT_FALSE(text_field::key_action(chr("v", false, true)));  // no paste here
  EXPECT_TRUE(std::holds_alternative<f::Copy>(*text_field::key_action(chr("c", false, true))));
  EXPECT_TRUE(std::get<f::Enter>(*text_field::key_action(named(NamedKey::Enter, true))).shift);
  EXPECT_EQ(std::get<f::Insert>(*text_field::key_action(named(NamedKey::Space, false, false, " "))).text, " ");
  // Unlike the editor's map, which inserts a blank for Space regardless, the field inserts only
  // the text the key brought.
  EXPECT_FALSE(text_field::key_action(named(NamedKey::Space)));  // typed nothing
  // The page keys are motions in the editor's map but mean nothing to a field.
  EXPECT_FALSE(text_field::key_action(named(NamedKey::PageUp)));
  EXPECT_EQ(std::get<f::Move>(*text_field::key_action(named(NamedKey::Home, true))).motion, Motion::Home);
  // Tab steps through a form's fields, Shift+Tab back; Ctrl+Tab is the window's.
  EXPECT_FALSE(std::get<f::Tab>(*text_field::key_action(named(NamedKey::Tab))).shift);
  EXPECT_TRUE(std::get<f::Tab>(*text_field::key_action(named(NamedKey::Tab, true))).shift);
  EXPECT_FALSE(text_field::key_action(named(NamedKey::Tab, false, true)));
}

// The share dialog and the Teams window share one map. The caret keys and
// the Control clipboard letters stay the focused field's edits; a typed
// text holding a control character is no key at all.
TEST(ShareAndTeamsKeys, FieldEditsNamedKeysAndTypedText) {
  using K = access_pane::DialogKey::Kind;
  using F = ui_core::FieldKey;
  using M = text_engine::Motion;
  namespace k = window_loop::key;
  // One row: the key as pressed, then what the map must answer. An empty kind means the key is not
  // taken.
  struct Case {
    std::uint32_t named;
    const char* text;
    bool shift, ctrl;
    std::optional<K> kind;
    std::optional<F> edit;  // for Edit
    // Expected shift of the action itself, true only for Shift+Tab. For Shift+Home the flag sits
    // in the edit, move(Home, true), and the action's own shift stays false.
    bool tab_shift = false;
  };
  // The text rows need UTF-8 decoded, not bytes compared: "\xC3\xA4" is inserted while "\xC2\x85"
  // is refused, though both are two bytes above 0x7F. One control character refuses the whole
  // text, even after a plain "a".
  for (const Case& c : {
           Case{k::kEscape, "", false, false, K::Escape, {}}, Case{k::kEnter, "", false, false, K::Enter, {}},
           Case{k::kTab, "", false, false, K::Tab, {}}, Case{k::kTab, "", true, false, K::Tab, {}, true},
           Case{k::kArrowUp, "", false, false, K::Up, {}}, Case{k::kArrowDown, "", false, false, K::Down, {}},
           Case{k::kBackspace, "", false, false, K::Edit, F::of(F::Kind::Backspace)},
           Case{k::kDelete, "", false, false, K::Edit, F::of(F::Kind::Delete)},
           Case{k::kHome, "", true, false, K::Edit, F::move(M::Home, true)},
           Case{k::kEnd, "", false, false, K::Edit, F::move(M::End, false)},
           Case{k::kArrowLeft, "", true, false, K::Edit, F::move(M::Left, true)},
           Case{k::kArrowRight, "", false, false, K::Edit, F::move(M::Right, false)},
           Case{k::kNone, "q", false, false, K::Edit, F::insert("q")},
           Case{k::kSpace, " ", false, false, K::Edit, F::insert(" ")},
           Case{k::kNone, "\xC3\xA4", false, false, K::Edit, F::insert("\xC3\xA4")},
           // A Ctrl chord types nothing: select-all, copy, cut and paste, or none.
           Case{k::kNone, "a", false, true, K::Edit, F::of(F::Kind::SelectAll)},
           Case{k::kNone, "v", false, true, K::Edit, F::of(F::Kind::Paste)},
           Case{k::kNone, "q", false, true, std::nullopt, {}}, Case{k::kEnter, "", false, true, std::nullopt, {}},
           Case{k::kTab, "", false, true, std::nullopt, {}},
           // Typed text with a control character anywhere in it.
           Case{k::kNone, "\x07", false, false, std::nullopt, {}}, Case{k::kNone, "\t", false, false, std::nullopt, {}},
           Case{k::kNone, "a\xC2\x85", false, false, std::nullopt, {}},  // U+0085
           Case{k::kNone, "a\x7F", false, false, std::nullopt, {}},
           Case{k::kF12, "", false, false, std::nullopt, {}}}) {
    window_loop::KeyEvent e;
    e.named = c.named;
    // Rows with an empty text leave the event's text and character as they were, so the named code
    // alone decides.
    if (*c.text) {
      e.text = std::string(c.text);
      e.character = c.text;
    }
    // Only the text goes; the character stays. Ctrl+A thus arrives as character "a" with no text,
    // and the map has to find its clipboard letters by the character.
    if (c.ctrl) e.text.reset();
    e.pressed = true;
    const auto got = named_key_action(e, c.shift, c.ctrl);
    EXPECT_EQ(got.has_value(), c.kind.has_value()) << c.named << " " << c.text;
    // A mismatch above is reported without ending the loop, so both sides are checked before
    // either is read.
    if (got && c.kind) {
      EXPECT_EQ(got->kind, *c.kind) << c.named << " " << c.text;
      // Rows without an edit, such as Escape or Tab, leave the action's edit unchecked.
      if (c.edit) {
        EXPECT_EQ(got->edit, *c.edit) << c.named << " " << c.text;
      }
      EXPECT_EQ(got->shift, c.tab_shift) << c.named << " " << c.text;
    }
  }
}

}  // namespace
