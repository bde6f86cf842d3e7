#pragma once
// The keys the share dialog and the Teams pane take: an edit of the focused
// text field (typing, the editing and caret keys, select-all and the
// clipboard), or one of the dialog's own keys. One type for both, so that
// one key map serves both windows.
#include <cstdint>
#include <string>
#include <utility>

#include "ui-core/field_keys.hpp"

namespace access_pane {

struct DialogKey {
  enum class Kind : std::uint8_t { Edit, Enter, Escape, Up, Down, Tab };
  Kind kind = Kind::Edit;
  ui_core::FieldKey edit;  // Edit: an edit of the focused field
  bool shift = false;      // Tab: the focus moves back (the Teams pane)
  static DialogKey typed(std::string t) { return editing(ui_core::FieldKey::insert(std::move(t))); }
  static DialogKey named(Kind k) { return {k, {}, false}; }
  static DialogKey editing(ui_core::FieldKey e) { return {Kind::Edit, std::move(e), false}; }
};

using ShareKey = DialogKey;
using TeamsKey = DialogKey;

}  // namespace access_pane
