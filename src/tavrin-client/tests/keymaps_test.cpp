// Keyboard maps by table.
#include "tavrin-client/keymaps.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tavrin_client;

KeyPress named(NamedKey k, bool shift = false, bool command = false, std::optional<std::string> text = {}) {
  return {k, "", std::move(text), shift, command};
}
KeyPress chr(std::string c, bool shift = false, bool command = false) {
  return {NamedKey::None, c, command ? std::nullopt : std::optional<std::string>(c), shift, command};
}

TEST(KeyPress, CommandIsControlWithoutAlt) {
  window_loop::KeyEvent z;
  z.character = "z";
  EXPECT_TRUE(key_press(z, window_loop::kModCtrl | window_loop::kModShift).command);
  EXPECT_TRUE(key_press(z, window_loop::kModCtrl | window_loop::kModShift).shift);
  EXPECT_FALSE(key_press(z, window_loop::kModCtrl | window_loop::kModAlt).command);
  window_loop::KeyEvent up;
  up.named = window_loop::key::kArrowUp;
  EXPECT_EQ(key_press(up, 0).named, NamedKey::ArrowUp);
}

TEST(EditorKeys, CommandLettersAndPlainKeys) {
  namespace e = editor_command;
  const ClipboardRead holds = [] { return std::optional<std::string>("pasted"); };
  const ClipboardRead empty = [] { return std::optional<std::string>(); };
  EXPECT_TRUE(std::holds_alternative<e::Redo>(*editor_key_command(chr("Z", true, true), holds)));
  EXPECT_TRUE(std::holds_alternative<e::Undo>(*editor_key_command(chr("z", false, true), holds)));
  EXPECT_TRUE(std::holds_alternative<e::Redo>(*editor_key_command(chr("y", false, true), holds)));
  EXPECT_TRUE(std::holds_alternative<e::SelectAll>(*editor_key_command(chr("A", false, true), holds)));
  EXPECT_EQ(std::get<e::Insert>(*editor_key_command(chr("v", false, true), holds)).text, "pasted");
  EXPECT_FALSE(editor_key_command(chr("v", false, true), empty));
  EXPECT_FALSE(editor_key_command(chr("q", false, true), holds));
  // Control+Alt+Z is no command: it goes through the plain table and types.
  EXPECT_EQ(std::get<e::Insert>(*editor_key_command(chr("z"), holds)).text, "z");
  // Space inserts a blank even when the key typed nothing.
  EXPECT_EQ(std::get<e::Insert>(*editor_key_command(named(NamedKey::Space), holds)).text, " ");
  EXPECT_TRUE(std::get<e::Indent>(*editor_key_command(named(NamedKey::Tab, true), holds)).shift);
  const auto page = std::get<e::Move>(*editor_key_command(named(NamedKey::PageDown, true), holds));
  EXPECT_EQ(page.motion, Motion::PageDown);
  EXPECT_TRUE(page.shift);
  EXPECT_TRUE(std::holds_alternative<e::NewLine>(*editor_key_command(named(NamedKey::Enter), holds)));
  // A character key whose text is not one ASCII character is no command letter.
  EXPECT_FALSE(editor_key_command(chr("\xC3\xA4", false, true), holds));
  EXPECT_FALSE(editor_key_command(named(NamedKey::None), holds));
}

TEST(FieldKeys, CommandLettersPlainKeysAndText) {
  namespace f = field_key;
  EXPECT_TRUE(std::holds_alternative<f::Submit>(*text_field::key_action(named(NamedKey::Enter, false, true))));
  EXPECT_FALSE(text_field::key_action(chr("v", false, true)));  // no paste here
  EXPECT_TRUE(std::holds_alternative<f::Copy>(*text_field::key_action(chr("c", false, true))));
  EXPECT_TRUE(std::get<f::Enter>(*text_field::key_action(named(NamedKey::Enter, true))).shift);
  EXPECT_EQ(std::get<f::Insert>(*text_field::key_action(named(NamedKey::Space, false, false, " "))).text, " ");
  EXPECT_FALSE(text_field::key_action(named(NamedKey::Space)));  // typed nothing
  EXPECT_FALSE(text_field::key_action(named(NamedKey::PageUp)));
  EXPECT_EQ(std::get<f::Move>(*text_field::key_action(named(NamedKey::Home, true))).motion, Motion::Home);
  // Tab steps through a form's fields, Shift+Tab back; Ctrl+Tab is the window's.
  EXPECT_FALSE(std::get<f::Tab>(*text_field::key_action(named(NamedKey::Tab))).shift);
  EXPECT_TRUE(std::get<f::Tab>(*text_field::key_action(named(NamedKey::Tab, true))).shift);
  EXPECT_FALSE(text_field::key_action(named(NamedKey::Tab, false, true)));
}

TEST(ListKeys, NamedKeysAndPrintableText) {
  namespace l = list_key;
  EXPECT_FALSE(named_key_action(named(NamedKey::Enter, false, true)));
  EXPECT_TRUE(std::holds_alternative<l::Down>(*named_key_action(named(NamedKey::ArrowDown))));
  EXPECT_TRUE(std::holds_alternative<l::Tab>(*named_key_action(named(NamedKey::Tab))));
  EXPECT_EQ(std::get<l::Insert>(*named_key_action(chr("x"))).text, "x");
  EXPECT_FALSE(named_key_action(named(NamedKey::None, false, false, "\t")));
  EXPECT_FALSE(named_key_action(named(NamedKey::None, false, false, "a\xC2\x85")));  // U+0085
  EXPECT_FALSE(named_key_action(named(NamedKey::None, false, false, "")));
  EXPECT_FALSE(named_key_action(named(NamedKey::ArrowLeft)));
}

}  // namespace
