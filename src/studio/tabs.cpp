#include "studio/tabs.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "ui-paint/colour.hpp"

namespace studio {

namespace {

bool contains_closed(const Rect& r, double x, double y) {
  return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
}

ui_paint::Rgba packed(std::uint32_t argb, float alpha) {
  return {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb), alpha};
}

ui_paint::Rgba bytes(std::uint8_t r, std::uint8_t g, std::uint8_t b, float alpha) { return {r, g, b, alpha}; }

struct TabInk {
  std::optional<ui_paint::Rgba> fill;
  ui_paint::Rgba foreground;
};

TabInk ink_of(const StudioTab& tab, const ui_paint::Palette& p, bool dark) {
  if (tab.selected) return {ui_paint::Rgba::from_linear(p.accent_soft), ui_paint::Rgba::from_linear(p.accent)};
  const int state = tab.pressed && tab.hovered ? 2 : tab.hovered ? 1 : 0;
  TabInk ink;
  if (dark) {
    if (state == 1) ink.fill = bytes(255, 255, 255, 0.08f);
    if (state == 2) ink.fill = bytes(255, 255, 255, 0.12f);
    ink.foreground = packed(p.text, state == 2 ? 1.0f : 0.75f);
  } else {
    if (state == 1) ink.fill = bytes(0, 0, 51, 0.06f);
    if (state == 2) ink.fill = bytes(0, 0, 45, 0.09f);
    ink.foreground = state == 2 ? bytes(28, 32, 36, 1.0f) : bytes(96, 100, 108, 1.0f);
  }
  if (!tab.enabled) {
    if (ink.fill) ink.fill->a *= 0.4f;
    ink.foreground.a *= 0.4f;
  }
  return ink;
}

}  // namespace

StudioTabs section_tabs(StudioSection current, text_engine::FontSystem& fonts) {
  StudioTabs tabs;
  for (std::size_t i = 0; i < kSectionCount; ++i) {
    StudioTab& t = tabs[i];
    t.label = ui_core::Label::make(std::string(kSections[i].label), kTabLabelSize, kTabLabelLine, fonts);
    t.label.layout(fonts);
    t.label_width = t.label.shown_width;
    t.icon = kSections[i].icon;
    t.selected = i == std::size_t(current);
  }
  return tabs;
}

void remeasure_tabs(StudioTabs& tabs, text_engine::FontSystem& fonts) {
  for (StudioTab& t : tabs) {
    t.label.refresh_ellipsis(fonts);
    t.label.layout(fonts);
    t.label_width = t.label.shown_width;
  }
}

void place_tabs(std::span<StudioTab> tabs, float width, float strip, float right_gap, float title_end) {
  float total = 0;
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    total += std::round(tabs[i].label_width + kTabPad);
    if (i > 0) total += kTabGap;
  }
  const float y = std::round((strip - kTabHeight) * 0.5f);
  const float centred = std::round((std::max(width - right_gap, 0.0f) - total) * 0.5f);
  float x = std::max(centred, std::round(title_end + kTitleClearance));
  for (StudioTab& t : tabs) {
    const float w = std::round(t.label_width + kTabPad);
    t.rect = {x, y, w, kTabHeight};
    x += w + kTabGap;
  }
}

std::optional<std::size_t> tab_at(std::span<const StudioTab> tabs, double x, double y) {
  for (std::size_t i = 0; i < tabs.size(); ++i)
    if (contains_closed(tabs[i].rect, x, y)) return i;
  return std::nullopt;
}

void paint_tabs(ui_paint::Paint& painter, const ui_paint::Palette& palette, const document_host::WindowHeader& header,
                std::span<const StudioTab> tabs) {
  header.paint(painter, palette);
  const bool dark = ui_paint::is_dark(palette.canvas);
  const float r = palette.radius;
  for (const StudioTab& t : tabs) {
    const TabInk ink = ink_of(t, palette, dark);
    if (ink.fill && ink.fill->a > 0) painter.fill_rounded_rect(t.rect, {r, r, r, r}, *ink.fill);
    const Rect icon{t.rect.x + 12, t.rect.y + (t.rect.height - 16) / 2, 16, 16};
    painter.icon(t.icon, icon, t.rect, ink.foreground);
    painter.text(t.label.buffer, t.rect.x + 36, t.rect.y + (t.rect.height - kTabLabelLine) / 2, t.rect,
                 ink.foreground);
  }
}

}  // namespace studio
