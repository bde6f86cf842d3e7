/*
 * Turns window key presses into edits of a one-line text input. Control runs in two steps:
 * field_key classifies a press into a FieldKey value, or into nothing when the owner should handle
 * it, and edit_field applies that value to the input. Both steps pass text through one_line_text,
 * first without an accept rule to see whether anything printable was typed, then with the field's
 * own rule. The clipboard is reached through an interface, and system_clipboard supplies one
 * shared instance of it.
 */
#include "ui-core/field_keys.hpp"

#include "os/clipboard.hpp"
#include "text-engine/unicode.hpp"
#include "ui-core/editor.hpp"

namespace ui_core {

namespace {

namespace wkey = window_loop::key;
using text_engine::Motion;

class SystemClipboard final : public Clipboard {
 public:
  std::optional<std::string> text() override { return os::clipboard::get_text(); }
  void set_text(std::string text) override { os::clipboard::set_text(std::move(text)); }
};

// A character key's letter, lower-cased; 0 for anything else.
char field_letter(const window_loop::KeyEvent& key) {
  // The size counts UTF-8 bytes, so a non-ASCII letter gives 0 and can never match a Ctrl chord.
  if (key.named != wkey::kNone || key.character.size() != 1) return 0;
  const char c = key.character[0];
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The one-line text a typed or pasted text leaves.
std::string one_line_text(std::string_view text, const std::function<bool(char32_t)>& accept) {
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t from = at;
    const char32_t cp = text_engine::decode_utf8(text, at);
    // Drops C0 controls, DEL and C1 controls without putting a space in their place: "a\nb"
    // becomes "ab".
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) continue;
    if (accept && !accept(cp)) continue;
    // decode_utf8 has moved `at` past the character, so the slice copies its original bytes
    // without encoding them again.
    kept.append(text.substr(from, at - from));
  }
  return kept;
}

}  // namespace

Clipboard& system_clipboard() {
  static SystemClipboard clipboard;
  return clipboard;
}

std::optional<FieldKey> field_key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only) {
  using K = FieldKey::Kind;
  if (!key.pressed) return std::nullopt;
  switch (key.named) {
    case wkey::kBackspace: return FieldKey::of(K::Backspace);
    case wkey::kDelete: return FieldKey::of(K::Delete);
    case wkey::kArrowLeft: return FieldKey::move(Motion::Left, shift);
    case wkey::kArrowRight: return FieldKey::move(Motion::Right, shift);
    case wkey::kHome: return FieldKey::move(Motion::Home, shift);
    case wkey::kEnd: return FieldKey::move(Motion::End, shift);
    // Space has a named code, so it would not reach the text path below and needs its own insert.
    case wkey::kSpace: return ctrl_only ? std::nullopt : std::optional(FieldKey::insert(" "));
    case wkey::kNone: break;
    default: return std::nullopt;
  }
  // Chords are settled before the text path, so an unknown Ctrl+letter returns nothing and is not
  // typed.
  if (ctrl_only) {
    switch (field_letter(key)) {
      case 'a': return FieldKey::of(K::SelectAll);
      case 'c': return FieldKey::of(K::Copy);
      case 'x': return FieldKey::of(K::Cut);
      case 'v': return FieldKey::of(K::Paste);
      default: return std::nullopt;
    }
  }
  const std::string& typed = key.text ? *key.text : key.character;
  // The filtered copy only decides whether there is text; the raw text goes on, because `accept`
  // is known only to edit_field.
  if (one_line_text(typed, {}).empty()) return std::nullopt;
  return FieldKey::insert(typed);
}

FieldEdit edit_field(TextInput& input, const FieldKey& key, text_engine::FontSystem& fonts, Clipboard& clipboard,
                     const std::function<bool(char32_t)>& accept) {
  using K = FieldKey::Kind;
  // The result compares whole texts, so replacing a selected "a" with "a" reports no change.
  const std::string before = input.text();
  switch (key.kind) {
    case K::Insert: {
      const std::string kept = one_line_text(key.text, accept);
      if (!kept.empty()) input.insert_str(kept);
      break;
    }
    case K::Paste: {
      const std::optional<std::string> pasted = clipboard.text();
      const std::string kept = pasted ? one_line_text(*pasted, accept) : std::string();
      if (!kept.empty()) input.insert_str(kept);
      break;
    }
    case K::Backspace: input.backspace(); break;
    case K::Delete: input.delete_forward(); break;
    case K::Move: {
      // One line: Home and End are the text's ends, which need no laid-out
      // line (an owner may edit several keys before its next layout).
      Motion m = key.motion;
      if (m == Motion::Home) m = Motion::BufferStart;
      if (m == Motion::End) m = Motion::BufferEnd;
      input.motion(m, key.extend, fonts);
      break;
    }
    case K::SelectAll: input.select_all(); break;
    case K::Copy:
      if (std::optional<std::string> copied = input.copy()) clipboard.set_text(std::move(*copied));
      break;
    case K::Cut:
      if (std::optional<std::string> cut = input.cut()) clipboard.set_text(std::move(*cut));
      break;
  }
  return FieldEdit{input.text() != before};
}

}  // namespace ui_core
