/*
 * Builds the four section tabs, lays them out in the header band, finds the tab under a point and
 * paints them. Labels are measured first by `section_tabs`, or again by `remeasure_tabs`;
 * `place_tabs` then turns those widths into each tab's `rect`, `labelled` and `shown`. Hit testing
 * and painting read only these stored results, so the strip has to be placed again after any
 * change to the label widths or the band.
 */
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

// Selection wins over hover, press and the disabled fade. A press counts only while the pointer is
// still over the tab, so dragging off it returns the tab to its resting ink.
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
  // The fade multiplies the alpha already chosen: resting dark text goes from 0.75 to 0.3.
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
    // The enum value doubles as the table index, so `kSections` must keep the order of
    // `StudioSection`.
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

bool StudioTab::contains(double x, double y) const { return shown && contains_closed(rect, x, y); }

TabFit place_tabs(std::span<StudioTab> tabs, float width, float strip, float right_gap, float title_end,
                  float title_x, float keep_clear) {
  const std::size_t n = tabs.size();
  const float y = std::round((strip - kTabHeight) * 0.5f);
  const float gaps = n > 0 ? float(n - 1) : 0.0f;
  float labelled = 0;
  // Widths are rounded exactly as in `place` below, so the total tested is the total laid out.
  for (const StudioTab& t : tabs) labelled += std::round(t.label_width + kTabPad);
  const float after_title = std::round(title_end + kTitleClearance);
  // Where the tabs must end: 16 short of what the bar keeps at the right.
  const float limit = std::round(width - keep_clear - kTitleClearance);
  // With no `keep_clear` everything fits, so the first, spaced layout is taken however narrow the
  // band.
  const auto fits = [&](float x, float total) { return keep_clear <= 0 || x + total <= limit; };
  const auto place = [&](float x, float gap, bool with_labels, float icon_width) {
    for (StudioTab& t : tabs) {
      const float w = with_labels ? std::round(t.label_width + kTabPad) : icon_width;
      t.rect = {x, y, w, kTabHeight};
      t.labelled = with_labels;
      t.shown = keep_clear <= 0 || x + w <= limit;
      x += w + gap;
    }
  };
  // Centring uses `right_gap`, while the fit test uses `keep_clear`. In a narrow band this may go
  // negative; the title's end then sets the start.
  const float centred = std::round((std::max(width - right_gap, 0.0f) - (labelled + gaps * kTabGap)) * 0.5f);
  if (const float x = std::max(centred, after_title); fits(x, labelled + gaps * kTabGap)) {
    place(x, kTabGap, true, 0);
    return TabFit::Spaced;
  }
  if (fits(after_title, labelled + gaps * kTightTabGap)) {
    place(after_title, kTightTabGap, true, 0);
    return TabFit::Tight;
  }
  if (fits(after_title, float(n) * kIconTabWidth + gaps * kTightTabGap)) {
    place(after_title, kTightTabGap, false, kIconTabWidth);
    return TabFit::Icons;
  }
  const float start = std::round(title_x);
  // With limit 100, start 16 and four tabs, (100 - 16 - 12) / 4 gives 18, raised to 20. The tabs
  // then end at 36, 60, 84 and 108, so the last is not shown.
  const float room = n > 0 ? std::floor((limit - start - gaps * kTightTabGap) / float(n)) : 0.0f;
  place(start, kTightTabGap, false, std::clamp(room, kNarrowestIconTab, kIconTabWidth));
  return TabFit::NoTitle;
}

std::optional<std::size_t> tab_at(std::span<const StudioTab> tabs, double x, double y) {
  for (std::size_t i = 0; i < tabs.size(); ++i)
    if (tabs[i].contains(x, y)) return i;
  return std::nullopt;
}

void paint_tabs(ui_paint::Paint& painter, const ui_paint::Palette& palette, const document_host::WindowHeader& header,
                std::span<const StudioTab> tabs) {
  header.paint(painter, palette);
  const bool dark = ui_paint::is_dark(palette.canvas);
  const float r = palette.radius;
  for (const StudioTab& t : tabs) {
    if (!t.shown) continue;
    const TabInk ink = ink_of(t, palette, dark);
    if (ink.fill && ink.fill->a > 0) painter.fill_rounded_rect(t.rect, {r, r, r, r}, *ink.fill);
    // A labelled tab spends its 48 of padding as 12 before the icon, 16 of icon, 8 before the text
    // at 36 and 12 after it.
    const float icon_x = t.labelled ? t.rect.x + 12 : std::round(t.rect.x + (t.rect.width - 16) / 2);
    const Rect icon{icon_x, t.rect.y + (t.rect.height - 16) / 2, 16, 16};
    painter.icon(t.icon, icon, t.rect, ink.foreground);
    if (t.labelled)
      painter.text(t.label.buffer, t.rect.x + 36, t.rect.y + (t.rect.height - kTabLabelLine) / 2, t.rect,
                   ink.foreground);
  }
}

}  // namespace studio
