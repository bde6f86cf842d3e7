#pragma once
// Drawing routines the signals pane, its create form and its detail card
// share (and the access administration panes use too): a one-line text
// field, a laid-out label text, a person's avatar into a paint list or
// through a painter, and the colour rules they paint with.
//
// Stateless functions on the frame thread over a widget, the palette and a
// painter or paint list; they keep nothing between calls. Colours of the
// palette are linear; every alpha is multiplied by the caller's opacity and
// clamped at 0.
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "identity-core/principal.hpp"
#include "text-engine/buffer.hpp"
#include "text-engine/font_system.hpp"
#include "ui-core/editor.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/button.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/paint_list.hpp"
#include "ui-paint/palette.hpp"

namespace wire_pane {
struct OwnerCell;
}

namespace wire_pane::common {

using ui_paint::Palette;
using ui_paint::Rect;
using ui_paint::Rgba;

// A linear colour (or an ARGB word) as the painter's sRGB bytes, its alpha
// times `opacity`, never below 0.
Rgba colour(const ui_paint::Linear& c, float opacity = 1.0f);
Rgba argb(std::uint32_t c, float opacity = 1.0f);

// The contrast ratio (L1 + 0.05) / (L2 + 0.05) of two colours, relative
// luminance over linear channels (bytes linearised by the sRGB curve).
float contrast(std::uint32_t argb_a, const std::array<double, 4>& linear_b);
float contrast(const ui_paint::Linear& a, const ui_paint::Linear& b);
// The shared contrast fallbacks (`text_faint` or `text_muted`, the divider
// or the strong border), kept in the toolkit's palette.
using ui_paint::divider_colour;
using ui_paint::legible_faint;
// The window's clear colour as a linear colour.
ui_paint::Linear clear_of(const Palette& palette);

// The printable-character filter of every text field here: a typed control
// character (below U+0020, U+007F to U+009F) never enters a field.
inline bool printable(char32_t c) { return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0); }

// The look of a field as the palette gives it.
struct FieldLook {
  ui_paint::Linear fill[2];  // 0 without focus, 1 focused
  ui_paint::Linear border;
  float radius = 6;
  ui_paint::Linear selection;
  std::uint32_t text = 0;
  ui_paint::Linear caret;
  static FieldLook of(const Palette& palette);
};

// One text field: its bordered box, the placeholder when its text is blank,
// else the selection (focused only) and the text scrolled into view, and the
// caret when focused and on. A field of no width paints nothing.
void paint_field(ui_paint::Paint& painter, const ui_core::TextField& field, const ui_core::Label* placeholder,
                 bool focused, bool caret_on, const FieldLook& look, Rgba placeholder_colour, float opacity);

// A one-line label at the size, line height and weight, laid out (cut with
// an ellipsis past `max_width`) and ready to paint.
ui_core::Label label(std::string_view text, float size, float line, text_engine::FontSystem& fonts,
                     std::uint16_t weight = 400, float max_width = std::numeric_limits<float>::infinity());

// A block laid out at the size (line height 1.2 × size) and weight, wrapped
// at max(0, wrap width).
text_engine::Buffer layout_text(std::string_view text, float font_size, float wrap_width, std::uint16_t weight,
                                text_engine::FontSystem& fonts);

// The avatar's background colour for a key: one of the six series colours.
Rgba avatar_colour(const Palette& palette, const identity_core::AvatarKey& key, float opacity);
// Into a paint list (grid cells): rounded square, then the image when ready,
// else the name's initials centred.
void push_avatar(ui_paint::PaintList& list, const OwnerCell& person, Rect rect, const Palette& palette,
                 float opacity);
// Through a painter (cards): as above with the caller's laid-out initials.
void paint_avatar(ui_paint::Paint& painter, const OwnerCell& person, Rect rect, const text_engine::Buffer* initials,
                  const Palette& palette, float opacity);

// A captioned button with its icon before its label, the two centred as one
// group; drawn at 0.4 opacity when disabled.
void paint_icon_caption(ui_paint::Paint& painter, const ui_paint::IconButton& button, ui_paint::ButtonKind kind,
                        const text_engine::Buffer& label, float label_height, const Palette& palette, float opacity);

}  // namespace wire_pane::common
