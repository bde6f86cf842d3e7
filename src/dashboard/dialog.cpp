/*
 * Paints modal prompts over the viewer and supplies their helpers: a soft shadow, message
 * splitting and placeholder dashboard content. `paint_prompt` asks the prompt for its layout, then
 * paints from back to front: dimmed background, shadow, card, texts, input field and buttons.
 * Shaped text is kept in the caller's `PromptLabels` between frames, so that object should live as
 * long as the prompt is shown. Painting also writes to the prompt, namely the button rects and the
 * text box's layout.
 */
#include "dashboard/dialog.hpp"

#include <algorithm>
#include <limits>
#include <memory>

#include "ui-paint/button.hpp"
#include "ui-paint/colour.hpp"

namespace dashboard::dialog {

// Title and factory are moved into the entry. The two flags are set after `make`, so they override
// whatever it chose.
DashboardEntry placeholder_content(std::string title, docking::PanelFactory factory) {
  DashboardEntry e = DashboardEntry::make(std::move(title), std::make_unique<docking::DockPane>(std::move(factory)));
  e.dirty = true;
  e.animating = false;
  return e;
}

void paint_shadow(ui_paint::Paint& painter, ui_paint::Rect card, float radius) {
  struct Layer {
    float grow, down, alpha;
  };
  // The layers overlap, so the shadow is darkest next to the card, where all four add up to about
  // 22% black, and fades outwards. Each is also shifted down: the third reaches 9 - 3 = 6 above
  // the card and 12 below. They cover the card's own area too, so the card must be painted
  // afterwards.
  static constexpr Layer kLayers[] = {{2, 1, 0.1f}, {5, 2, 0.07f}, {9, 3, 0.045f}, {14, 4, 0.025f}};
  for (const Layer& l : kLayers) {
    const float r = radius + l.grow;
    painter.fill_rounded_rect(
        ui_paint::Rect{card.x - l.grow, card.y - l.grow + l.down, card.width + 2 * l.grow, card.height + 2 * l.grow},
        {r, r, r, r}, ui_paint::Rgba{0, 0, 0, l.alpha});
  }
}

namespace {

using ui_paint::Rect;
using ui_paint::Rgba;

// Unpacks 0xAARRGGBB; the narrowing casts keep just the low byte of each shift. An alpha byte of
// 0x80 becomes 128 / 255, about 0.5.
Rgba argb(std::uint32_t c) {
  return Rgba{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), float(c >> 24) / 255.0f};
}

// `max_width`: where the card's edge cuts the text; it then ends in "…".
void set_label(ui_core::Label& l, std::string_view text, float size, float line, text_engine::FontSystem& fonts,
               float max_width = std::numeric_limits<float>::infinity()) {
  // Size and text are passed on only when they differ from what the label has, while the width
  // limit and layout are applied on every call, because the card may have changed size. A negative
  // width becomes 0.
  if (l.font_size != size || l.line_height != line) l.set_size(size, line, fonts);
  if (l.text != text) l.set_text(text);
  l.max_width = std::max(max_width, 0.0f);
  l.layout(fonts);
}

}  // namespace

// The lines are views into `m`, so its text must outlive them. "a\r\nb" gives "a" and "b", and a
// blank line in the middle is kept as an empty view. A final newline adds no extra line, and empty
// text gives none.
std::vector<std::string_view> message_lines(std::string_view m) {
  std::vector<std::string_view> out;
  while (!m.empty()) {
    const auto nl = m.find('\n');
    std::string_view line = m.substr(0, nl);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    m.remove_prefix(nl + 1);
  }
  return out;
}

void paint_prompt(ui_paint::Paint& p, ui_core::Prompt& prompt, PromptLabels& labels, Rect bounds,
                  const ui_paint::Palette& palette, text_engine::FontSystem& fonts, bool focused) {
  // A prompt that is fading in is painted even at fade 0, and one that is fading out until its
  // fade reaches 0.
  if (!(prompt.frame.fade_target == 1 || prompt.frame.fade > 0) || !prompt.spec) return;
  const ui_core::PromptSpec& spec = *prompt.spec;
  const ui_core::PromptLayout L = prompt.layout(bounds);
  if (spec.title.empty()) return;
  const float r = palette.radius;
  p.fill_rect(bounds, Rgba{0, 0, 0, 0.45f});
  paint_shadow(p, L.frame, r);
  // The border is a plate one pixel larger on every side, with its radius grown to match; the card
  // painted over it leaves just the rim visible.
  p.fill_rounded_rect(Rect{L.frame.x - 1, L.frame.y - 1, L.frame.width + 2, L.frame.height + 2},
                      {r + 1, r + 1, r + 1, r + 1}, Rgba::from_linear(palette.border_strong));
  const bool light = ui_paint::luminance(palette.canvas) >= 0.5f;
  p.fill_rounded_rect(L.frame, {r, r, r, r}, light ? Rgba{255, 255, 255, 1} : Rgba::from_linear(palette.raised));

  set_label(labels.title, spec.title, prompt.title_font_size, prompt.title_line_height, fonts, L.title.width);
  p.text(labels.title.buffer, L.title.x, L.title.y, L.frame, argb(palette.text_strong));
  // The message is split and shaped again only when its text changes. The labels get their own
  // copies of the lines, so the views do not outlast this loop.
  if (labels.message_source != spec.message || labels.lines.empty()) {
    labels.message_source = spec.message;
    labels.lines.clear();
    for (std::string_view line : message_lines(spec.message))
      labels.lines.push_back(ui_core::Label::make(std::string(line), prompt.font_size, prompt.line_height, fonts));
  }
  for (std::size_t i = 0; i < labels.lines.size(); ++i) {
    labels.lines[i].max_width = std::max(L.message.width, 0.0f);
    labels.lines[i].layout(fonts);
    p.text(labels.lines[i].buffer, L.message.x, L.message.y + float(i) * prompt.line_height, L.frame,
           argb(palette.text_muted));
  }

  if (L.has_field && prompt.input) {
    ui_core::TextBox& in = *prompt.input;
    // The field fill, edged so it still shows on the light look's white card.
    p.bordered_rounded_rect(L.field, 1, {r, r, r, r}, Rgba::from_linear(palette.border),
                            Rgba::from_linear(palette.field));
    const Rect text_area{L.field.x + 6, L.field.y, std::max(L.field.width - 12, 0.0f), L.field.height};
    // Laid out with its origin at 0, so selection and caret are moved by (ox, oy) below. This has
    // to come before they are read. The 12 is the 6 pixel inset at top and bottom.
    in.layout_in_rect({0, 0, text_area.width, L.field.height - 12}, fonts);
    const float ox = text_area.x, oy = L.field.y + 6;
    const Rgba sel = Rgba::from_linear(palette.selection);
    // Selection goes under the text so the glyphs stay readable. Just the text is shifted by the
    // scroll offsets here; the rects and the caret are used as they come.
    for (const Rect& s : in.selection_rects) p.fill_rect({s.x + ox, s.y + oy, s.width, s.height}, sel);
    p.text(in.editor.buffer(), ox - in.hscroll, oy - in.scroll, text_area, argb(palette.text));
    // The caret shows in the first 0.53 of its phase, and only with focus.
    if (focused && prompt.caret_phase < 0.53f && in.caret)
      p.fill_rect({ox + in.caret->first, oy + in.caret->second, 1, prompt.line_height},
                  Rgba::from_linear(palette.heading));
  }

  // Labels are added but never removed, so a prompt with fewer buttons leaves spares that the next
  // loop ignores.
  while (labels.buttons.size() < spec.buttons.size())
    labels.buttons.push_back(ui_core::Label::make("", prompt.font_size, prompt.line_height, fonts));
  for (std::size_t i = 0; i < spec.buttons.size() && i < L.buttons.size() && i < prompt.buttons.size(); ++i) {
    ui_paint::IconButton& b = prompt.buttons[i];
    b.rect = L.buttons[i];
    ui_core::Label& l = labels.buttons[i];
    set_label(l, spec.buttons[i].label, prompt.font_size, prompt.line_height, fonts);
    // A disabled button is a plain one with a faded label: an accent plate
    // still reads as the way on.
    if (b.enabled == 0) {
      ui_paint::Caption::paint_with(p, b.rect, ui_paint::ButtonKind::Default, ui_paint::kButtonNormal, 1, 0.6f, &l.buffer,
                                    prompt.line_height, palette);
      continue;
    }
    // Styles above 2 are clamped to 2, which keeps the cast within the range used here.
    const auto kind = static_cast<ui_paint::ButtonKind>(std::min<std::uint8_t>(spec.buttons[i].style, 2));
    const auto c = ui_paint::Palette::button_colours(palette, kind, ui_core::Prompt::button_state(b));
    const Rect& br = b.rect;
    if (c.border)
      p.fill_rounded_rect({br.x - 1, br.y - 1, br.width + 2, br.height + 2}, {r + 1, r + 1, r + 1, r + 1},
                          Rgba::from_linear(*c.border));
    p.fill_rounded_rect(br, {r, r, r, r}, Rgba::from_linear(c.fill));
    if (c.overlay) p.fill_rounded_rect(br, {r, r, r, r}, Rgba::from_linear(*c.overlay));
    // Centres the label by its measured width: 40 in a button 100 wide starts 30 in. Without a
    // measured width the text starts at the middle.
    const float w = i < prompt.label_widths.size() ? prompt.label_widths[i] : 0;
    p.text(l.buffer, br.x + (br.width - w) * 0.5f, br.y + (br.height - prompt.line_height) * 0.5f, L.frame,
           argb(c.text));
  }
}

}  // namespace dashboard::dialog
