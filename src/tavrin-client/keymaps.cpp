/*
 * Turns key events into commands for the editor, text fields and dialogs, keeping no state between
 * calls. `key_press` reduces a raw event to a `KeyPress`, which the editor and field maps read in
 * a fixed order: command combinations, named keys, motions, then typed text. Dialogs take another
 * path: `named_key_action` reads the raw event and offers it to the shared field keys before its
 * own.
 */
#include "tavrin-client/keymaps.hpp"

#include "base/utf8.hpp"
#include "ui-core/field_keys.hpp"

namespace tavrin_client {

namespace {

// A character key matched as a command letter: its own text is one ASCII
// character, letters compared in either case.
std::optional<char> letter(const KeyPress& key) {
  // The size counts bytes, so a character of several UTF-8 bytes is refused here and a lone high
  // byte by the test below. Digits and signs pass unchanged; 'Z' becomes 'z'.
  if (key.named != NamedKey::None || key.character.size() != 1) return std::nullopt;
  const char c = key.character[0];
  if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// `pages` is false for text fields, where the page keys then give no motion.
std::optional<Motion> motion_of(NamedKey k, bool pages) {
  switch (k) {
    case NamedKey::ArrowLeft: return Motion::Left;
    case NamedKey::ArrowRight: return Motion::Right;
    case NamedKey::ArrowUp: return Motion::Up;
    case NamedKey::ArrowDown: return Motion::Down;
    case NamedKey::Home: return Motion::Home;
    case NamedKey::End: return Motion::End;
    case NamedKey::PageUp: return pages ? std::optional(Motion::PageUp) : std::nullopt;
    case NamedKey::PageDown: return pages ? std::optional(Motion::PageDown) : std::nullopt;
    default: return std::nullopt;
  }
}

// One control character refuses the whole text: "a", tab, "b" fails at 0x09. Empty text fails too.
bool printable(std::string_view text) {
  if (text.empty()) return false;
  // The loop has no step of its own: it relies on `decode` moving `at` forward.
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = base::utf8::decode(text, at);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  }
  return true;
}

}  // namespace

KeyPress key_press(const window_loop::KeyEvent& key, std::uint32_t modifiers) {
  namespace k = window_loop::key;
  KeyPress p;
  switch (key.named) {
    case k::kEnter: p.named = NamedKey::Enter; break;
    case k::kTab: p.named = NamedKey::Tab; break;
    case k::kSpace: p.named = NamedKey::Space; break;
    case k::kArrowDown: p.named = NamedKey::ArrowDown; break;
    case k::kArrowLeft: p.named = NamedKey::ArrowLeft; break;
    case k::kArrowRight: p.named = NamedKey::ArrowRight; break;
    case k::kArrowUp: p.named = NamedKey::ArrowUp; break;
    case k::kEnd: p.named = NamedKey::End; break;
    case k::kHome: p.named = NamedKey::Home; break;
    case k::kBackspace: p.named = NamedKey::Backspace; break;
    case k::kDelete: p.named = NamedKey::Delete; break;
    case k::kEscape: p.named = NamedKey::Escape; break;
    default: p.named = NamedKey::None; break;
  }
  // A named key the maps do not know is neither named nor a character.
  if (key.named == k::kNone) p.character = key.character;
  p.text = key.text;
  p.shift = (modifiers & window_loop::kModShift) != 0;
  // Ctrl together with Alt is no command, because Windows reports AltGr as that pair and many
  // layouts type characters with it.
  p.command = (modifiers & window_loop::kModCtrl) != 0 && (modifiers & window_loop::kModAlt) == 0;
  return p;
}

std::optional<EditorCommand> editor_key_command(const KeyPress& key, const ClipboardRead& clipboard) {
  namespace e = editor_command;
  // With a command held, everything is decided in this block: Ctrl with an arrow gives no motion,
  // and no text is inserted.
  if (key.command) {
    switch (letter(key).value_or('\0')) {
      case 'a': return e::SelectAll{};
      case 'c': return e::Copy{};
      case 'v': {
        auto text = clipboard ? clipboard() : std::nullopt;
        // A missing clipboard reader and a failed read end alike: no command, so a selection is
        // not replaced by nothing.
        if (!text) return std::nullopt;
        return e::Insert{std::move(*text)};
      }
      case 'x': return e::Cut{};
      // Shift may deliver 'Z', which `letter` has already lowered, so both forms arrive here.
      case 'z': return key.shift ? EditorCommand{e::Redo{}} : EditorCommand{e::Undo{}};
      case 'y': return e::Redo{};
      default: return std::nullopt;
    }
  }
  switch (key.named) {
    case NamedKey::Enter: return e::NewLine{};
    case NamedKey::Tab: return e::Indent{key.shift};
    case NamedKey::Space: return e::Insert{" "};
    case NamedKey::Backspace: return e::DeleteBackward{};
    case NamedKey::Delete: return e::DeleteForward{};
    case NamedKey::Escape: return e::Escape{};
    default: break;
  }
  if (const auto m = motion_of(key.named, true)) return e::Move{*m, key.shift};
  // Typed text comes last, so the named keys above keep their meaning whatever text they carry.
  if (key.text) return e::Insert{*key.text};
  return std::nullopt;
}

namespace text_field {

std::optional<FieldKey> key_action(const KeyPress& key) {
  namespace f = field_key;
  if (key.command) {
    // Tested before `letter`, which refuses named keys and would lose the submit.
    if (key.named == NamedKey::Enter) return f::Submit{};
    switch (letter(key).value_or('\0')) {
      case 'a': return f::SelectAll{};
      case 'c': return f::Copy{};
      case 'x': return f::Cut{};
      default: return std::nullopt;
    }
  }
  // Space has no case here and is inserted through its text below. Paste and undo have none above
  // either, so a caller gets no action for them.
  switch (key.named) {
    case NamedKey::Enter: return f::Enter{key.shift};
    case NamedKey::Tab: return f::Tab{key.shift};
    case NamedKey::Backspace: return f::DeleteBackward{};
    case NamedKey::Delete: return f::DeleteForward{};
    case NamedKey::Escape: return f::Escape{};
    default: break;
  }
  if (const auto m = motion_of(key.named, false)) return f::Move{*m, key.shift};
  if (key.text) return f::Insert{*key.text};
  return std::nullopt;
}

}  // namespace text_field

std::optional<access_pane::DialogKey> named_key_action(const window_loop::KeyEvent& key, bool shift,
                                                       bool ctrl_only) {
  namespace k = window_loop::key;
  using access_pane::DialogKey;
  using K = DialogKey::Kind;
  // A typed text is taken whole or not at all: one holding a control
  // character is no key of the dialogs.
  if (key.named == k::kNone && !ctrl_only && key.text && !printable(*key.text)) return std::nullopt;
  if (auto edit = ui_core::field_key(key, shift, ctrl_only)) return DialogKey::editing(std::move(*edit));
  // With Ctrl held, only the edits claimed above count; the dialog keys below need it released.
  if (ctrl_only) return std::nullopt;
  switch (key.named) {
    case k::kEnter: return DialogKey::named(K::Enter);
    case k::kEscape: return DialogKey::named(K::Escape);
    case k::kArrowUp: return DialogKey::named(K::Up);
    case k::kArrowDown: return DialogKey::named(K::Down);
    case k::kTab: {
      DialogKey tab = DialogKey::named(K::Tab);
      // Tab is the one named dialog key that carries the shift state on.
      tab.shift = shift;
      return tab;
    }
    default: return std::nullopt;
  }
}

}  // namespace tavrin_client
