#pragma once
// Keyboard maps: each turns one key press into a command of one kind of
// receiver (the multi-line editor, a single-line text field, the share
// dialog and the Teams window). Pure functions of the press; the editor's paste reads
// the clipboard through a callable so tests decide what it holds. Frame
// thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "access-pane/dialog_key.hpp"
#include "window-loop/window_loop.hpp"

namespace tavrin_client {

enum class NamedKey : std::uint8_t {
  None, Enter, Tab, Space, ArrowDown, ArrowLeft, ArrowRight, ArrowUp, End, Home, PageDown, PageUp, Backspace,
  Delete, Escape
};

struct KeyPress {
  NamedKey named = NamedKey::None;
  std::string character;           // a character key's own text (named == None)
  std::optional<std::string> text; // what the key typed
  bool shift = false;
  bool command = false;  // Control held and Alt not held
};

// From the window library's key and modifier bits.
KeyPress key_press(const window_loop::KeyEvent& key, std::uint32_t modifiers);

enum class Motion : std::uint8_t { Left, Right, Up, Down, Home, End, PageUp, PageDown };

namespace editor_command {
struct Insert { std::string text; };
struct NewLine {};
struct Indent { bool shift = false; };
struct DeleteBackward {};
struct DeleteForward {};
struct Escape {};
struct SelectAll {};
struct Undo {};
struct Redo {};
struct Copy {};
struct Cut {};
struct Move { Motion motion; bool shift = false; };
}  // namespace editor_command
using EditorCommand =
    std::variant<editor_command::Insert, editor_command::NewLine, editor_command::Indent,
                 editor_command::DeleteBackward, editor_command::DeleteForward, editor_command::Escape,
                 editor_command::SelectAll, editor_command::Undo, editor_command::Redo, editor_command::Copy,
                 editor_command::Cut, editor_command::Move>;

namespace field_key {
struct Insert { std::string text; };
struct Enter { bool shift = false; };
struct Escape {};
struct DeleteBackward {};
struct DeleteForward {};
struct Move { Motion motion; bool shift = false; };
struct SelectAll {};
struct Copy {};
struct Cut {};
struct Submit {};
struct Tab { bool shift = false; };
}  // namespace field_key
using FieldKey = std::variant<field_key::Insert, field_key::Enter, field_key::Escape, field_key::DeleteBackward,
                              field_key::DeleteForward, field_key::Move, field_key::SelectAll, field_key::Copy,
                              field_key::Cut, field_key::Submit, field_key::Tab>;

using ClipboardRead = std::function<std::optional<std::string>()>;

std::optional<EditorCommand> editor_key_command(const KeyPress& key, const ClipboardRead& clipboard);
namespace text_field {
std::optional<FieldKey> key_action(const KeyPress& key);
}  // namespace text_field
// The share dialog's and the Teams window's keys: the focused field's edits
// (typing, Backspace and Delete, the caret keys Left, Right, Home and End,
// and with Control the clipboard letters), else Enter, Escape, Up, Down and
// Tab (with its shift, which moves the Teams focus back). Typed text
// holding a control character, and any other key, gives no action.
std::optional<access_pane::DialogKey> named_key_action(const window_loop::KeyEvent& key, bool shift,
                                                       bool ctrl_only);

}  // namespace tavrin_client
