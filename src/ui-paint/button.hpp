#pragma once
// The toolkit's small button record and the colours of link-style buttons.
//
// An `IconButton` is kept by its owner (a prompt, a strip, a toggle) and
// updated by the owner's pointer handling; painting reads it. Plain value,
// frame thread.
#include <cstdint>
#include <string_view>

#include "ui-paint/palette.hpp"
#include "ui-paint/rect.hpp"

namespace ui_paint {

struct IconButton {
  Rect rect;                // last laid-out rectangle (stored when the owner paints)
  std::string_view icon;    // static icon name; empty for prompt buttons
  float icon_size = 16;
  float radius = 6;
  bool hover = false;
  bool pressed = false;     // a press started on the button
  bool active = false;      // drawn as pressed (a selected mode)
  std::uint8_t enabled = 1; // 1 enabled, 0 disabled, 2 absent (item strip)
};

struct LinkColour {
  std::uint32_t colour = 0;  // ARGB
  bool underline = false;
  friend bool operator==(const LinkColour&, const LinkColour&) = default;
};

struct Caption {
  // Link-style text: `accent_text` while active or pressed under the
  // pointer, else `accent_argb`; underlined when enabled and hovered or
  // active. Any nonzero `enabled` counts as enabled.
  static LinkColour text_colour(const IconButton& button, const Palette& palette);
};

}  // namespace ui_paint
