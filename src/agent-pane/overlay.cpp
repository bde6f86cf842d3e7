// The agent monitor's floating layer, drawn above every pane: the popup
// menu, the confirm dialog over a scrim, and the delayed tooltip. Labels
// come from the frame's preparation; nothing is laid out here.
#include <algorithm>
#include <cmath>

#include "agent-pane/pane.hpp"

namespace agent_pane {

namespace {

using ui_paint::Rgba;

// Drops the top byte of the word, so a caller that wants the colour's own alpha must pass it in:
// 0xff336699 with 0.5 gives {51, 102, 153, 0.5}.
Rgba overlay_word(std::uint32_t c, float alpha) {
  return {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), alpha};
}
// The scale multiplies the colour's own alpha, so a translucent colour stays translucent in a
// fade.
Rgba overlay_linear(const ui_paint::Linear& c, float alpha_scale = 1.0f) {
  Rgba r = Rgba::from_linear(c);
  r.a = c[3] * alpha_scale;
  return r;
}

void panel(ui_paint::Paint& p, const AgentLook& look, Rect r, float alpha) {
  const float rad = look.palette.radius;
  p.bordered_rounded_rect(r, 1, {rad, rad, rad, rad}, overlay_linear(look.palette.border, alpha),
                          overlay_linear(look.palette.raised, alpha));
}

}  // namespace

void AgentPane::paint_overlay(ui_paint::Paint& painter, const AgentLook& look) {
  const AgentPaneMetrics& m = metrics;
  const ui_paint::Palette& pal = look.palette;
  // The text colour's alpha is in its top byte; it is unpacked once here because `overlay_word`
  // ignores it.
  const float a = float(pal.text >> 24) / 255.0f;

  // 1. The menu.
  if (menu.open) {
    const ui_core::MenuMetrics mm = menu_style.metrics();
    panel(painter, look, menu.rect(mm, bounds), 1.0f);
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
      const ui_core::MenuItem& item = menu.items[i];
      const Rect r = menu.item_rect(i, mm, bounds);
      if (item.enabled && menu.hovered == i) {
        // Capped at half the row height, so a large palette radius cannot make the corners
        // overlap.
        const float rad = std::min(pal.radius, r.height / 2);
        painter.fill_rounded_rect(r, {rad, rad, rad, rad}, overlay_linear(pal.hover));
      }
      // Disabled items keep 40% of the text alpha, and the test above denies them the hover fill.
      const float alpha = item.enabled ? a : std::max(0.4f * a, 0.0f);
      float x = r.x + menu_style.padding;
      if (!item.icon.empty()) {
        painter.icon(item.icon, {x, r.y + (r.height - m.menu_icon) / 2, m.menu_icon, m.menu_icon}, r,
                     overlay_word(pal.text, alpha));
        x += m.menu_icon + m.content_inset();
      }
      // Labels can lag behind the items, since `apply_look` clears them while the menu may be
      // open; such a row is drawn without its text.
      if (i < menu_labels.size())
        painter.text(menu_labels[i].buffer, x, r.y + (r.height - m.small_line()) / 2, r, overlay_word(pal.text, alpha));
    }
  }

  // 2. The confirm dialog.
  if (prompt.visible() && prompt.spec) {
    const ui_core::PromptLayout L = prompt.layout(bounds);
    // An open dialog that does not animate is drawn at full strength at once; otherwise the fade
    // follows the prompt's frame.
    const float f = prompt.open && !prompt.animate ? 1.0f : std::clamp(prompt.frame.fade, 0.0f, 1.0f);
    // Smoothstep easing: 0.25 becomes 2.5 * 0.0625 = 0.156, and 0.5 stays 0.5.
    const float e = (3 - 2 * f) * f * f;
    painter.fill_rect(bounds, Rgba{0, 0, 0, 0.38f * e});
    panel(painter, look, L.frame, e);
    if (dialog_title) painter.text(dialog_title->buffer, L.title.x, L.title.y, L.frame, overlay_word(pal.text, a * e));
    float y = L.message.y;
    for (const Label& line : dialog_lines) {
      painter.text(line.buffer, L.message.x, y, L.frame, overlay_word(pal.text, a * e));
      y += m.body_line();
    }
    for (std::size_t i = 0; i < L.buttons.size() && i < prompt.spec->buttons.size(); ++i) {
      const ui_paint::ButtonKind kind = static_cast<ui_paint::ButtonKind>(prompt.spec->buttons[i].style);
      // A button with no matching state gets a default one, so it is painted as not hovered unless
      // the default says otherwise.
      const ui_paint::IconButton& b = i < prompt.buttons.size() ? prompt.buttons[i] : ui_paint::IconButton{};
      const ui_paint::ButtonState state = b.hover ? ui_paint::kButtonHover : ui_paint::kButtonNormal;
      // Null until the caption has been prepared.
      const text_engine::Buffer* caption = i < dialog_captions.size() ? &dialog_captions[i].buffer : nullptr;
      ui_paint::Caption::paint_with(painter, L.buttons[i], kind, state, e, 1.0f, caption, prompt.line_height, pal);
    }
  }

  // 3. The tooltip.
  if (tooltip.state == 1 && tooltip_label) {
    const float h = 2 * m.small_gap() + m.small_line();
    const float w = 2 * m.content_inset() + tooltip_label->natural_width;
    const Rect an = tooltip.anchor;
    // The inner max keeps the upper limit from falling below the lower one when the pane is
    // shorter than the tooltip, which `std::clamp` requires.
    const float y = std::clamp(an.y + (an.height - h) / 2, bounds.y, std::max(bounds.bottom() - h, bounds.y));
    // Goes right of the anchor if it fits, else left. With bounds ending at 400, an anchor from
    // 280 to 300 and a gap of 8, a width of 80 ends at 388 and gives x = 308; a width of 100 would
    // end at 408, so x = 280 - 8 - 100 = 172.
    const float x = bounds.right() >= an.right() + tooltip.gap + w ? an.right() + tooltip.gap
                                                                   : std::max(an.x - tooltip.gap - w, bounds.x);
    const Rect box{x, y, w, h};
    panel(painter, look, box, 1.0f);
    painter.text(tooltip_label->buffer, x + m.content_inset(), y + m.small_gap(), box, overlay_word(pal.text, a));
  }
}

}  // namespace agent_pane
