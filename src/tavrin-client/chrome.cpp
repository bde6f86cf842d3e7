/*
 * Lays out and paints the title bar: background, divider, title, market clocks and caption
 * buttons. The button rectangles come from one function, which the painting code calls for both
 * the backdrops and the clock line's right limit, so the two agree within a frame. Shaped text
 * lives in a list of label slots that persists between frames, and a label is reshaped only when
 * its text or size changes. The list has to reach its full length before the first text is
 * painted.
 */
#include "tavrin-client/chrome.hpp"

#include <algorithm>
#include <string>

#include "ui-core/icon_strip.hpp"

namespace tavrin_client {

using ui_paint::Rect;
using ui_paint::Rgba;

namespace {

Rgba argb(std::uint32_t c) { return {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), ui_paint::argb_alpha(c)}; }

constexpr float kTextSize = 13;
constexpr float kLineHeight = 18;

}  // namespace

// The strip lays out only present buttons, so `present` maps strip positions back to button
// indices. With the middle of three absent, `present` is {0, 2}: `placed[1]` lands in `rects[2]`
// and `rects[1]` stays empty.
std::vector<Rect> titlebar_button_rects(Rect bar, std::span<const window_loop::TitlebarButton> buttons) {
  std::vector<ui_core::IconStripItem> items;
  std::vector<std::size_t> present;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (!buttons[i].present) continue;
    items.push_back({.icon = std::string(buttons[i].icon)});
    present.push_back(i);
  }
  const ui_core::IconStrip row(std::move(items));
  const std::vector<Rect> placed = row.layout(bar);
  std::vector<Rect> rects(buttons.size());
  for (std::size_t k = 0; k < present.size(); ++k) rects[present[k]] = placed[k];
  return rects;
}

void paint_titlebar_buttons(ui_paint::Paint& p, Rect bar, std::span<const window_loop::TitlebarButton> buttons,
                            std::optional<std::size_t> hovered, bool pressed, bool maximised,
                            const ui_paint::Palette& palette) {
  const auto rects = titlebar_button_rects(bar, buttons);
  const float radius = std::min(palette.radius, 6.0f);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const window_loop::TitlebarButton& b = buttons[i];
    if (!b.present) continue;
    const Rect r = rects[i];
    // An empty `hovered` equals no index, so no backdrop is drawn then; `pressed` shows only on
    // the hovered button, and the close button looks the same pressed or not.
    const bool hot = hovered == i;
    const bool close = b.kind == window_loop::kTitlebarClose;
    Rgba icon = argb(palette.text_muted);
    if (hot) {
      if (close) {
        p.fill_rounded_rect(r, {radius, radius, radius, radius}, argb(palette.danger));
        icon = Rgba{255, 255, 255, 1};
      } else {
        p.fill_rounded_rect(r, {radius, radius, radius, radius},
                            Rgba::from_linear(pressed ? palette.pressed : palette.hover));
        icon = argb(palette.text_strong);
      }
    }
    const std::string_view name = (maximised && b.alt_icon) ? *b.alt_icon : b.icon;
    const float s = b.icon_size;
    p.icon(name, {r.x + (r.width - s) / 2, r.y + (r.height - s) / 2, s, s}, r, icon);
  }
}

// The returned reference points into `labels_`, so growing the list here would invalidate labels
// handed out earlier.
ui_core::Label& WindowChrome::label(std::size_t slot, std::string_view text, float size,
                                    text_engine::FontSystem& fonts) {
  if (labels_.size() <= slot) labels_.resize(slot + 1);
  ui_core::Label& l = labels_[slot];
  if (l.font_size != size) l = ui_core::Label::make(std::string(text), size, kLineHeight, fonts);
  if (l.text != text) l.set_text(text);
  l.layout(fonts);
  return l;
}

void WindowChrome::paint(ui_paint::Paint& p, float window_width, std::string_view title,
                         std::span<const ClockLabel> clocks, std::span<const window_loop::TitlebarButton> buttons,
                         const ChromeState& state, const ui_paint::Palette& palette, text_engine::FontSystem& fonts) {
  // Text runs point at the labels' buffers until the frame is drawn: the
  // list is sized once, before any label is painted.
  if (labels_.size() < 1 + 2 * clocks.size()) labels_.resize(1 + 2 * clocks.size());
  const Rect bar{0, 0, window_width, kTitleBarHeight};
  p.fill_rect(bar, Rgba::from_linear(palette.panel));
  p.fill_rect({0, kTitleBarHeight - 1, window_width, 1}, Rgba::from_linear(palette.divider));
  const float text_y = (kTitleBarHeight - kLineHeight) / 2;
  ui_core::Label& t = label(0, title, kTextSize, fonts);
  p.text(t.buffer, 14, text_y, bar, argb(palette.text_strong));

  const auto rects = titlebar_button_rects(bar, buttons);
  float right = window_width;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    // An absent button's empty rect has x 0 and would pull the clocks to the left edge.
    if (buttons[i].present) right = std::min(right, rects[i].x);
  }
  // The clock line, right to left from the buttons: "TYO 18:15", the home
  // market in the accent's text colour.
  float x = right - 16;
  // The index is tested before it is decremented, so the unsigned counter ends after 0 and an
  // empty list is skipped.
  for (std::size_t i = clocks.size(); i-- > 0;) {
    const ClockLabel& c = clocks[i];
    // Slot 0 is the title; clock `i` takes 1 + 2i and 2 + 2i, so clock 1 uses 3 and 4.
    ui_core::Label& time = label(1 + 2 * i, c.time, kTextSize, fonts);
    ui_core::Label& code = label(2 + 2 * i, c.code, kTextSize - 2, fonts);
    // `x` is a right edge until the width comes off. From 984, a time 36 wide starts at 948, a
    // code 24 wide at 919, and the next clock ends at 901.
    x -= time.shown_width;
    p.text(time.buffer, x, text_y, bar, argb(c.home ? palette.accent_text : palette.text));
    x -= code.shown_width + 5;
    p.text(code.buffer, x, text_y + 1, bar, argb(palette.text_faint));
    x -= 18;
  }
  paint_titlebar_buttons(p, bar, buttons, state.hovered, state.pressed, state.maximised, palette);
}

}  // namespace tavrin_client
