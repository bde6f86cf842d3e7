#pragma once
// The toolkit's small button record and the colours of link-style buttons.
//
// An `IconButton` is kept by its owner (a prompt, a strip, a toggle) and
// updated by the owner's pointer handling; painting reads it. Plain value,
// frame thread.
#include <cstdint>
#include <optional>
#include <string_view>

#include "ui-paint/palette.hpp"
#include "ui-paint/rect.hpp"

namespace text_engine {
class Buffer;
}

namespace ui_paint {

class Paint;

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

// Captioned buttons (a filled, maybe bordered, rounded rect with a centred
// label) in the button colours of their kind.
struct Caption {
  // Link-style text: `accent_text` while active or pressed under the
  // pointer, else `accent_argb`; underlined when enabled and hovered or
  // active. Any nonzero `enabled` counts as enabled.
  static LinkColour text_colour(const IconButton& button, const Palette& palette);

  // The visual state of a button: a press dragged off the button looks
  // normal; 2 pressed or active, 1 hovered, 0 normal.
  static ButtonState state_of(const IconButton& button);
  // Paints the button at full opacity, its label faded to 0.4 when disabled.
  static void paint(Paint& painter, const IconButton& button, ButtonKind kind, const text_engine::Buffer* label,
                    float label_height, const Palette& palette);
  // `emphasis` below 1 fades the label (and a borderless fill) and drops the
  // hover overlay; it never fades a border or a bordered fill.
  static void paint_with(Paint& painter, Rect rect, ButtonKind kind, ButtonState state, float opacity,
                         float emphasis, const text_engine::Buffer* label, float label_height,
                         const Palette& palette);
};

// Width of a prepared text: its widest laid-out line (0 when not laid out).
float buffer_width(const text_engine::Buffer& buffer);

namespace caption {

// The overlay and icon colours icon buttons and close buttons share, by
// whether their background is dark.
struct OverlayColours {
  Rgba pressed;
  Rgba hover;
  Rgba active_icon;    // the given colour on dark backgrounds
  Rgba inactive_icon;  // likewise
  float inactive_factor = 1;
};
OverlayColours overlay_colours(bool dark, Rgba given_icon);

enum class Overlay : std::uint8_t { None, Hover, Pressed };
struct OverlayChoice {
  Overlay overlay = Overlay::None;
  bool icon_active = false;
  friend bool operator==(const OverlayChoice&, const OverlayChoice&) = default;
};
// Pressed with the pointer on it (or latched active): pressed overlay and an
// active icon; pressed alone: nothing; active: pressed overlay; hover only:
// hover overlay with an inactive icon.
OverlayChoice overlay_for(bool pressed, bool hover, bool active);

// An icon button: overlay (only when enabled) over the whole rect, the icon
// centred in a square of min(icon_size, w, h). Nothing for an empty rect.
void paint_icon_button(Paint& painter, const IconButton& button, std::string_view icon_name, Rect rect,
                       float icon_size, Rgba background, Rgba colour, const Palette& palette, float opacity);

}  // namespace caption

}  // namespace ui_paint
