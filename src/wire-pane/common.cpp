// Shared field, text and avatar painting of the signals pane.
#include "wire-pane/common.hpp"

#include <algorithm>
#include <cmath>

#include "ui-core/layout.hpp"
#include "ui-paint/button.hpp"
#include "wire-pane/model.hpp"

namespace wire_pane::common {

// Turns palette colours into painter colours and draws the pane's text fields, avatars and icon
// buttons from them. Linear colours go through `colour` and packed words through `argb`; both
// scale the alpha by the caller's opacity, so a fading card passes one number down to every shape.
// The text builders return laid-out text, which the painters then only measure, place and clip.
// The painters change nothing in the widgets they are given, so rectangles, scroll offsets and
// button flags must be up to date before the call.
Rgba colour(const ui_paint::Linear& c, float opacity) {
  Rgba out = Rgba::from_linear(c);
  out.a = std::max(c[3] * opacity, 0.0f);
  return out;
}

Rgba argb(std::uint32_t c, float opacity) {
  // The casts keep the low eight bits after each shift: 0x80FF4000 gives red 255, green 64 and
  // blue 0.
  return {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c),
          std::max(ui_paint::argb_alpha(c) * opacity, 0.0f)};
}

namespace {

double srgb_to_linear(std::uint8_t byte) {
  const double c = byte / 255.0;
  // Near black the curve is a straight line, above it a power. Byte 10 (0.0392) takes the line and
  // gives about 0.003; byte 11 (0.0431) already takes the power.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance_of(std::uint32_t argb_word) {
  // The alpha byte is left out, so a translucent colour is measured as if it were opaque.
  return 0.2126 * srgb_to_linear(std::uint8_t(argb_word >> 16)) + 0.7152 * srgb_to_linear(std::uint8_t(argb_word >> 8)) +
         0.0722 * srgb_to_linear(std::uint8_t(argb_word));
}

double luminance_of(double r, double g, double b) { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }

float ratio(double la, double lb) {
  // Sorting the two makes the argument order irrelevant and the ratio at least 1. White on black
  // gives 1.05 / 0.05 = 21.
  const double hi = std::max(la, lb), lo = std::min(la, lb);
  return float((hi + 0.05) / (lo + 0.05));
}

}  // namespace

float contrast(std::uint32_t argb_a, const std::array<double, 4>& b) {
  return ratio(luminance_of(argb_a), luminance_of(b[0], b[1], b[2]));
}

float contrast(const ui_paint::Linear& a, const ui_paint::Linear& b) {
  return ratio(luminance_of(a[0], a[1], a[2]), luminance_of(b[0], b[1], b[2]));
}

ui_paint::Linear clear_of(const Palette& p) {
  return {float(p.clear[0]), float(p.clear[1]), float(p.clear[2]), float(p.clear[3])};
}

FieldLook FieldLook::of(const Palette& p) {
  FieldLook l;
  l.fill[0] = p.field;
  l.fill[1] = p.raised;
  l.border = p.border;
  l.radius = p.radius;
  l.selection = p.selection;
  l.text = p.text;
  l.caret = p.accent;
  return l;
}

void paint_field(ui_paint::Paint& painter, const ui_core::TextField& field, const ui_core::Label* placeholder,
                 bool focused, bool caret_on, const FieldLook& look, Rgba placeholder_colour, float opacity) {
  const Rect r = field.rect;
  // Written as a negation so that a NaN width is turned away along with zero and negative ones.
  if (!(r.width > 0)) return;
  // A radius above half the height would make the corners overlap: a field 8 high with a look
  // radius of 6 gets 4.
  const float radius = std::min(look.radius, r.height * 0.5f);
  painter.bordered_rounded_rect(r, 1.0f, {radius, radius, radius, radius}, colour(look.border, opacity),
                                colour(look.fill[focused ? 1 : 0], opacity));
  const float pad = field.style.inset;
  const float line = field.style.line_height;
  const Rect area{r.x + pad, r.y, std::max(0.0f, r.width - 2 * pad), r.height};
  // Centres one text line in the box: height 28 and line height 16 start the text 6 below the top.
  const float x0 = area.x, y0 = r.y + (r.height - line) * 0.5f;
  if (field.input.is_blank()) {
    if (placeholder != nullptr) {
      Rgba c = placeholder_colour;
      c.a = std::max(c.a * opacity, 0.0f);
      painter.text(placeholder->buffer, x0, y0, area, c);
    }
  } else {
    // The span holds a start and a width. It and `caret_x` are measured from the visible left
    // edge, while the text below still needs `hscroll` taken off. It is filled first so that the
    // glyphs lie on top.
    if (focused && field.selection_span && field.selection_span->second > 0) {
      painter.fill_rect({x0 + field.selection_span->first, y0, field.selection_span->second, line},
                        colour(look.selection, opacity));
    }
    painter.text(field.input.editor.buffer(), x0 - field.hscroll, y0, area, argb(look.text, opacity));
  }
  // Outside the blank test, so an empty focused field shows its caret over the placeholder.
  if (focused && caret_on) {
    painter.fill_rect({std::round(x0 + field.caret_x), y0, 1, line}, colour(look.caret, opacity));
  }
}

ui_core::Label label(std::string_view text, float size, float line, text_engine::FontSystem& fonts,
                     std::uint16_t weight, float max_width) {
  ui_core::Label l = ui_core::Label::make(std::string(text), size, line, fonts);
  if (weight != 400) l.set_weight(weight, fonts);
  l.max_width = max_width;
  // Layout comes last because it depends on the weight and the width limit set above.
  l.layout(fonts);
  return l;
}

text_engine::Buffer layout_text(std::string_view text, float font_size, float wrap_width, std::uint16_t weight,
                                text_engine::FontSystem& fonts) {
  text_engine::Buffer b(text_engine::Metrics{font_size, font_size * 1.2f});
  b.set_width(std::max(0.0f, wrap_width));
  text_engine::Attrs attrs;
  attrs.weight = weight;
  b.set_text(text, attrs);
  b.shape(fonts);
  return b;
}

Rgba avatar_colour(const Palette& p, const identity_core::AvatarKey& key, float opacity) {
  // The same key gives the same colour wherever the person is drawn; a hash of 20 picks series 2.
  Rgba c = p.series[key.hash() % 6];
  c.a = std::max(c.a * opacity, 0.0f);
  return c;
}

void push_avatar(ui_paint::PaintList& list, const OwnerCell& person, Rect rect, const Palette& p, float opacity) {
  const float rad = rect.width / 3;
  list.fill_rounded_rect(rect, {rad, rad, rad, rad}, avatar_colour(p, person.key, opacity));
  if (person.has_image) {
    list.image(person.key.hash(), rect, rad);
    return;
  }
  // Initials take 42% of the width but at least 8: a 24 wide avatar gets 10, a 16 wide one would
  // get 7 and is raised to 8.
  const float size = std::max(std::round(rect.width * 0.42f), 8.0f);
  Rgba ink = p.on_series;
  ink.a = std::max(ink.a * opacity, 0.0f);
  list.text_centred(1, ui_core::initials(person.name), rect, ink, size, 1.2f * size);
}

void paint_avatar(ui_paint::Paint& painter, const OwnerCell& person, Rect rect, const text_engine::Buffer* initials,
                  const Palette& p, float opacity) {
  const float rad = rect.width / 3;
  painter.fill_rounded_rect(rect, {rad, rad, rad, rad}, avatar_colour(p, person.key, opacity));
  if (person.has_image) {
    painter.image(person.key.hash(), rect, rect, rad, std::max(opacity, 0.0f));
    return;
  }
  // Without laid-out initials the plain coloured square is left standing.
  if (initials == nullptr) return;
  Rgba ink = p.on_series;
  ink.a = std::max(ink.a * opacity, 0.0f);
  const float w = ui_paint::buffer_width(*initials), h = initials->content_height();
  painter.text(*initials, rect.x + (rect.width - w) * 0.5f, rect.y + (rect.height - h) * 0.5f, rect, ink);
}

void paint_icon_caption(ui_paint::Paint& painter, const ui_paint::IconButton& button, ui_paint::ButtonKind kind,
                        const text_engine::Buffer& label, float label_height, const Palette& p, float opacity) {
  const Rect r = button.rect;
  if (!(r.width > 0)) return;
  const float alpha = opacity * (button.enabled != 0 ? 1.0f : 0.4f);
  // A disabled button is drawn in the normal state even if its hover or pressed flag is still set.
  const ui_paint::ButtonState state = button.enabled != 0 ? ui_paint::Caption::state_of(button) : ui_paint::kButtonNormal;
  ui_paint::Caption::paint_with(painter, r, kind, state, alpha, 1.0f, nullptr, label_height, p);
  const std::uint32_t ink = Palette::button_colours(p, kind, state).text;
  constexpr float kIconGap = 6;
  // An empty icon takes neither width nor gap, which centres the label alone. With a button 120
  // wide, a 16 icon and a 50 label, the total is 72: the icon starts at 24 and the label at 46.
  const float icon = button.icon.empty() ? 0.0f : button.icon_size;
  const float text_w = ui_paint::buffer_width(label);
  const float total = icon + (icon > 0 ? kIconGap : 0.0f) + text_w;
  float x = r.x + (r.width - total) * 0.5f;
  if (icon > 0) {
    painter.icon(button.icon, {x, r.y + (r.height - icon) * 0.5f, icon, icon}, r, argb(ink, alpha));
    x += icon + kIconGap;
  }
  painter.text(label, x, r.y + (r.height - label_height) * 0.5f, r, argb(ink, alpha));
}

}  // namespace wire_pane::common
