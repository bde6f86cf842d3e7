/*
 * Positions, labels and paints a strip of four icon buttons and three text lines, and turns a
 * click on a button into a code. Texts pass through pending_texts: the setters fill it, and the
 * next relabel empties it to build the labels that paint draws. place must come before relabel,
 * which takes its width limit from the stored rectangle, and before the pointer methods, which
 * test the button rectangles. press marks the button under the pointer, and take_hit at the
 * release point answers its code.
 */
#include "explorer/toolbar.hpp"

#include <algorithm>

namespace explorer {

void paint_header_button(ui_paint::Paint& painter, const ui_paint::IconButton& b, ui_paint::Rgba hover,
                         ui_paint::Rgba icon, float radius) {
  const bool strong = b.active || (b.pressed && b.hover);
  if (b.hover || b.active) {
    // Caps the corner radius on small buttons: radius 6 on a button 18 high becomes 5.4.
    const float r = std::min(radius, 0.3f * b.rect.height);
    ui_paint::Rgba fill = hover;
    fill.a *= strong ? 1.0f : 0.6f;
    painter.fill_rounded_rect(b.rect, {r, r, r, r}, fill);
  }
  // The width sets the inset on both axes, so a 20 by 20 button gets a 12 by 12 icon square at
  // offset 4.
  const float in = 0.2f * b.rect.width;
  const ui_paint::Rect sq{b.rect.x + in, b.rect.y + in, std::max(b.rect.width - 2 * in, 0.0f),
                          std::max(b.rect.height - 2 * in, 0.0f)};
  icon.a *= b.enabled == 1 ? 1.0f : 0.4f;
  painter.icon(b.icon, sq, sq, icon);
}

CanvasToolbar::CanvasToolbar() {
  constexpr std::array<std::string_view, 4> icons{"caret-right", "caret-down", "arrow-left", "arrow-right"};
  for (std::size_t i = 0; i < 4; ++i) {
    buttons[i].icon = icons[i];
    buttons[i].icon_size = 16;
    buttons[i].enabled = 1;
  }
}

void CanvasToolbar::set_texts(std::string t, std::string s, std::string d) {
  title = std::move(t);
  subtitle = std::move(s);
  detail = std::move(d);
  pending_texts = std::array<std::string, 3>{title, subtitle, detail};
}

void CanvasToolbar::clear_texts() { set_texts({}, {}, {}); }

void CanvasToolbar::request_relabel() { pending_texts = std::array<std::string, 3>{title, subtitle, detail}; }

float CanvasToolbar::label_width(float width, const ExplorerMetrics& m) {
  // The text starts 2 controls, a pad and 18 from the left (see paint), and the right-hand buttons
  // take 2 controls, a pad and 6, so 44 leaves a gap of 20 between them.
  return std::max(10.0f, width - 4 * m.control_height() - 2 * m.pad() - 44);
}

void CanvasToolbar::relabel(ui_core::FontSystem& fonts, const ExplorerMetrics& m) {
  if (pending_texts) {
    // Emptying the request here means later frames only redo the width and layout below, not the
    // labels.
    auto texts = std::move(*pending_texts);
    pending_texts.reset();
    ++relabels;
    title_label = ui_core::Label::make(std::move(texts[0]), m.title_size(), m.title_line_height(), fonts);
    subtitle_label = ui_core::Label::make(std::move(texts[1]), m.small_size(), m.small_line_height(), fonts);
    detail_label = ui_core::Label::make(std::move(texts[2]), m.text_size(), m.line_height(), fonts);
  }
  const float w = label_width(rect.width, m);
  for (auto* l : {&title_label, &subtitle_label, &detail_label}) {
    if (!*l) continue;
    (*l)->max_width = w;
    (*l)->line_height = std::max((*l)->line_height, 1.0f);
    (*l)->layout(fonts);
  }
}

void CanvasToolbar::place(ui_paint::Rect r, const ExplorerMetrics& m) {
  rect = r;
  const float R = m.control_height(), P = m.pad(), top = r.y + 0.6f * P;
  buttons[kBack].rect = {r.x + P, top, R, R};
  buttons[kForward].rect = {r.x + P + R + 6, top, R, R};
  buttons[kCaretDown].rect = {r.x + r.width - P - R, top, R, R};
  buttons[kCaretRight].rect = {r.x + r.width - P - 2 * R - 6, top, R, R};
}

void CanvasToolbar::paint(ui_paint::Paint& painter, const ExplorerMetrics& m, const ToolbarColours& c) const {
  const float tx = rect.x + m.pad() + 2 * m.control_height() + 18;
  // Each line is clipped to the toolbar, stretched down to hold the line's
  // whole box: the detail line ends a few pixels below the toolbar's height
  // at every size, and a clip at the toolbar's edge cut its descenders.
  const auto line = [&](const std::optional<ui_core::Label>& label, float y, ui_paint::Rgba colour) {
    if (!label) return;
    ui_paint::Rect clip = rect;
    clip.height = std::max(rect.height, y + label->line_height - rect.y);
    painter.text(label->buffer, tx, y, clip, colour);
  };
  line(title_label, rect.y + 4, c.title);
  line(subtitle_label, rect.y + m.title_line_height() + 4, c.subtitle);
  line(detail_label, rect.y + m.title_line_height() + m.small_line_height() + 6, c.detail);
  for (const auto& b : buttons) paint_header_button(painter, b, c.hover, c.icon, c.radius);
}

bool CanvasToolbar::hover(double x, double y) {
  bool changed = false;
  for (auto& b : buttons) {
    const bool h = b.enabled == 1 && inside(b.rect, x, y);
    changed |= h != b.hover;
    b.hover = h;
  }
  return changed;
}

void CanvasToolbar::press(double x, double y) {
  for (auto& b : buttons) b.pressed = b.enabled == 1 && inside(b.rect, x, y);
}

std::uint8_t CanvasToolbar::take_hit(double x, double y) {
  std::uint8_t code = kNoButton;
  for (std::size_t i = 0; i < 4; ++i) {
    auto& b = buttons[i];
    // A hit needs press and release on the same enabled button; index 0 answers code 1. The loop
    // goes on after a hit because every mark must be cleared, or a later release could still fire.
    if (code == kNoButton && b.pressed && b.enabled == 1 && inside(b.rect, x, y)) code = kCodes[i];
    b.pressed = false;
  }
  return code;
}

}  // namespace explorer
