#pragma once
// UI toolkit: the editing keys of a single-line text field.
//
// Every one-line field of the panes and windows takes the same keys, from
// here: typing; Backspace and Delete (the selection first, else one
// character); Left, Right, Home and End, Shift extending the selection from
// where the caret was; Ctrl+A selecting the whole text; Ctrl+C, Ctrl+X and
// Ctrl+V through the clipboard. An owner keeps the keys that mean something
// else to it (Enter, Escape, Tab, Up, Down), turns the rest into a
// `FieldKey` (`field_key` for a window's key) and hands it to `edit_field`
// for its focused field.
//
// Frame thread only. The clipboard is passed in: the program's is the
// system clipboard, a test's a string of its own.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "text-engine/editor.hpp"
#include "window-loop/window_loop.hpp"

namespace ui_core {

struct TextInput;

struct FieldKey {
  enum class Kind : std::uint8_t { Insert, Backspace, Delete, Move, SelectAll, Copy, Cut, Paste };
  Kind kind = Kind::Insert;
  std::string text;                                        // Insert
  text_engine::Motion motion = text_engine::Motion::Left;  // Move: Left, Right, Home or End
  bool extend = false;                                     // Move with Shift held

  static FieldKey insert(std::string typed) { return {Kind::Insert, std::move(typed), text_engine::Motion::Left, false}; }
  static FieldKey of(Kind k) { return {k, {}, text_engine::Motion::Left, false}; }
  static FieldKey move(text_engine::Motion m, bool shift) { return {Kind::Move, {}, m, shift}; }
  friend bool operator==(const FieldKey&, const FieldKey&) = default;
};

// A window's key press as a field edit; none for a release and for the keys
// a field leaves to its owner (Enter, Escape, Tab, Up, Down, the function
// keys, and Ctrl chords other than A, C, X and V).
std::optional<FieldKey> field_key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only);

// Where copies go and pastes come from.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual std::optional<std::string> text() = 0;
  virtual void set_text(std::string text) = 0;
};

// The system clipboard (the window library's, on the frame thread).
Clipboard& system_clipboard();

// What an edit did to the field.
struct FieldEdit {
  bool text_changed = false;  // the owner runs its checks or its search again
  friend bool operator==(const FieldEdit&, const FieldEdit&) = default;
};

// Applies `key` to a one-line field. Typed and pasted text loses its line
// breaks and control characters and keeps only what `accept` (when given)
// takes; a copy or cut without a selection leaves the clipboard alone.
FieldEdit edit_field(TextInput& input, const FieldKey& key, text_engine::FontSystem& fonts, Clipboard& clipboard,
                     const std::function<bool(char32_t)>& accept = {});

}  // namespace ui_core
