#pragma once
// The Studio's tab strip: four section tabs in the header band, centred in
// the width left of the window buttons but never over the header's title.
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

struct StudioTab {
  ui_core::Label label;
  std::string_view icon;
  Rect rect;
  float label_width = 0;  // the label's measured width
  float margin_x = kTabMarginX, margin_y = kTabMarginY;
  bool hovered = false, pressed = false, selected = false, enabled = true;
};
using StudioTabs = std::array<StudioTab, kSectionCount>;

// The four tabs, labels measured once, `current` selected.
StudioTabs section_tabs(StudioSection current, text_engine::FontSystem& fonts);
// Re-measures every label after a font change.
void remeasure_tabs(StudioTabs& tabs, text_engine::FontSystem& fonts);

// Places the tabs in a header band `strip` high and `width` wide with
// `right_gap` kept free at the right; `title_end` is the title's left edge
// plus its width. Every value is rounded to the nearest whole number.
void place_tabs(std::span<StudioTab> tabs, float width, float strip, float right_gap, float title_end);

// Whether (x, y) lies inside a tab (edges included, enabled or not).
std::optional<std::size_t> tab_at(std::span<const StudioTab> tabs, double x, double y);

// The header band, then each tab: its fill by state, icon and label.
void paint_tabs(ui_paint::Paint& painter, const ui_paint::Palette& palette, const document_host::WindowHeader& header,
                std::span<const StudioTab> tabs);

}  // namespace studio
