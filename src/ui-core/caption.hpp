#pragma once
// The chrome of floating frames (close button, surface with shadow, title
// colours) and count badges.
//
// Drawn through the paint interface in the palette's colours from the state
// of a `FloatingFrame`; button captions and icon buttons themselves live in
// ui-paint (`Caption`, `caption::paint_icon_button`). Pure painting on the
// frame thread; nothing is kept.
#include <cstdint>
#include <string>
#include <utility>

#include "ui-core/frame.hpp"
#include "ui-paint/button.hpp"
#include "ui-paint/paint.hpp"

namespace ui_core {

using ui_paint::Palette;
using ui_paint::Rgba;

struct CloseMetrics {
  float inset = 4;  // the hover overlay is the close rect inset by this much
};

namespace caption {

// White on a light canvas; else `raised` for a floating frame and `panel`
// for a drawer or a whole-window frame.
Rgba frame_base(const FloatingFrame& frame, const Palette& palette);
void paint_close(ui_paint::Paint& painter, const FloatingFrame& frame, Rect close_rect, const CloseMetrics& metrics,
                 const Palette& palette, float opacity);
// A floating frame gets four shadow layers, a 1-px border and its fill; the
// other modes one plain rect.
void paint_surface(ui_paint::Paint& painter, const FloatingFrame& frame, Rect rect, const Palette& palette,
                   float opacity);
// (primary, secondary) title colours: `text_strong`, and `text_faint` when it
// reads against the base (contrast ≥ 4.5), else `text_muted`.
std::pair<Rgba, Rgba> frame_text_colours(const FloatingFrame& frame, const Palette& palette, float opacity);

}  // namespace caption

// A count badge: "7", "99+" past the cap, "0" for a negative value.
struct Badge {
  std::int64_t value = 0;
  std::int64_t cap = 99;
  float size = 16;       // height, and width of a one-character badge
  float font_size = 11;

  std::string text() const;
  float width() const;
  Rect rect(float right_x, Rect row) const;
};

}  // namespace ui_core
