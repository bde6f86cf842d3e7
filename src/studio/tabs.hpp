#pragma once
// The Studio's tab strip: four section tabs in the header band, centred in
// the width left of the window buttons but never over the header's title,
// and never into the bar's right part (the clocks, the connection dot and
// the window buttons): a narrow window gets them tighter, then as icons.
//
// Plain records owned by the Studio on the frame thread; the font system is
// passed in, never kept.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "document-host/deck/window_header.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"

namespace studio {

using ui_paint::Rect;

enum class StudioSection : std::uint8_t { Define = 0, Wire = 1, Run = 2, Data = 3 };
inline constexpr std::size_t kSectionCount = 4;

struct SectionName {
  std::string_view label;
  std::string_view icon;
};
inline constexpr std::array<SectionName, kSectionCount> kSections = {{
    {"Define", "brackets-curly"},
    {"Wire", "plugs"},
    {"Run", "robot"},
    {"Data", "database"},
}};

// Tab geometry and label numbers.
inline constexpr float kTabHeight = 28;
inline constexpr float kTabGap = 20;
inline constexpr float kTabPad = 48;          // label width + 48
inline constexpr float kTitleClearance = 16;  // the strip starts at least this far right of the title
inline constexpr float kTabLabelSize = 13, kTabLabelLine = 18;
inline constexpr float kTabMarginX = 16, kTabMarginY = 6;  // the painter's numbers
// A narrow window's strip: the gap between tabs, and an icon tab's widest
// and narrowest width (16 of icon and its margins).
inline constexpr float kTightTabGap = 4;
inline constexpr float kIconTabWidth = 40, kNarrowestIconTab = 20;

struct StudioTab {
  ui_core::Label label;
  std::string_view icon;
  Rect rect;
  float label_width = 0;  // the label's measured width
  float margin_x = kTabMarginX, margin_y = kTabMarginY;
  bool hovered = false, pressed = false, selected = false, enabled = true;
  bool labelled = true;  // the label is drawn (else the icon alone, centred)
  bool shown = true;     // drawn and hit (a window too narrow for every tab)
  // Whether (x, y) lies inside the tab as drawn (edges included).
  bool contains(double x, double y) const;
};
using StudioTabs = std::array<StudioTab, kSectionCount>;

// How the strip fits its band, widest first: spaced as designed; the gaps
// narrowed; the labels left off; the title's room taken as well (the
// header then leaves its title off), the icon tabs as wide as the room
// allows and those past the room left off.
enum class TabFit : std::uint8_t { Spaced, Tight, Icons, NoTitle };

// The four tabs, labels measured once, `current` selected.
StudioTabs section_tabs(StudioSection current, text_engine::FontSystem& fonts);
// Re-measures every label after a font change.
void remeasure_tabs(StudioTabs& tabs, text_engine::FontSystem& fonts);

// Places the tabs in a header band `strip` high and `width` wide, centred
// with `right_gap` kept free at the right; `title_end` is the title's left
// edge plus its width. `keep_clear` is the width at the right the tabs stay
// 16 away from, however narrow the band (0: none, the strip may run on);
// where they do not fit spaced they take the next fit, down to starting at
// `title_x`, the title's left edge. Every value is rounded to the nearest
// whole number.
TabFit place_tabs(std::span<StudioTab> tabs, float width, float strip, float right_gap, float title_end,
                  float title_x = 0, float keep_clear = 0);

// Whether (x, y) lies inside a shown tab (edges included, enabled or not).
std::optional<std::size_t> tab_at(std::span<const StudioTab> tabs, double x, double y);

// The header band, then each tab: its fill by state, icon and label.
void paint_tabs(ui_paint::Paint& painter, const ui_paint::Palette& palette, const document_host::WindowHeader& header,
                std::span<const StudioTab> tabs);

}  // namespace studio
