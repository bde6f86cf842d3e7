#include "ui-paint/button.hpp"

namespace ui_paint {

LinkColour Caption::text_colour(const IconButton& b, const Palette& p) {
  const bool strong = b.active || (b.pressed && b.hover);
  return {strong ? p.accent_text : p.accent_argb, b.enabled != 0 && (b.hover || b.active)};
}

}  // namespace ui_paint
