#pragma once
// The tab pane painters over the header geometry.
//
// `header::paint` draws a tab box's header (strip bar, tab shapes with a
// crossfade, close, menu, add and panel buttons, captions) and the selected
// content through the paint interface; `header::paint_row` draws the
// flatter row style (bottom line, hover backgrounds, an indicator) that
// panes owning a strip directly use. Frame thread; they change only the
// paint-time fields of the header state (button rects and hover flags,
// caption colours) and the box's cache of foot shapes.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tabpane/header.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/shapes.hpp"

namespace tabpane {

// Triangles of the outward feet of a tab shape, kept between frames.
struct PaintCache {
  float flare = -1;
  ui_paint::Points left_foot;   // relative to the tab's bottom-left corner
  ui_paint::Points right_foot;  // relative to the tab's bottom-right corner
  std::size_t builds = 0;

  void ensure(float flare);
};

struct RowStyle {
  ui_paint::Linear line{}, indicator{}, hover{};
  ui_core::ColourEntry button_normal, button_hover;
  ui_core::ColourEntry icon_normal, icon_hover;
  float header_height = 30;
  float header_right_padding = 6;
  float gap_after_tabs = 6;
  float button_gap = 4;
  float button_padding = 4;
  float close_size = 14;
  float button_size = 22;
  float button_corner_radius = 5;
  float menu_icon_size = 12;
  float close_icon_size = 10;
  float line_height = 18;
  std::array<std::uint8_t, 3> caption_normal{}, caption_hovered{}, caption_active{};
  float line_thickness = 1;
  float hover_radius = 5;
  float hover_inset = 3;
};

namespace header {

// One round-cornered icon button; hovered when the pointer is in its square.
void icon_button(ui_paint::Paint& painter, Rect square, const TabMetrics& m, std::pair<double, double> pointer,
                 float opacity, std::string_view icon, float inset);
void paint_buttons(ui_paint::Paint& painter, TabHeaderState& s, const TabMetrics& m,
                   std::pair<double, double> pointer, float opacity);
// Header and selected content. `box` is the tab box's rect.
void paint(ui_core::PaintContext& ctx, TabHeaderState& s, const TabMetrics& m, PaintCache& cache,
           std::pair<double, double> pointer, Rect box, Rect clip);
// The row style; `indicator` is the active tab's underline span when one is
// shown; `scale` snaps the line.
void paint_row(ui_paint::Paint& painter, TabHeaderState& s, const RowStyle& style, std::pair<double, double> pointer,
               float opacity, Rect clip, const std::vector<std::pair<Rect, Rect>>& layouts,
               std::optional<Rect> indicator, float scale);

}  // namespace header

}  // namespace tabpane
