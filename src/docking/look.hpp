#pragma once
// The docking pane's style record and the quads it hands to its host.
#include <array>
#include <cstdint>
#include <string>

#include "docking/tree.hpp"
#include "ui-paint/colour.hpp"
#include "ui-paint/paint.hpp"

namespace docking {

using Linear = ui_paint::Linear;  // linear RGBA floats

// One record, replaced as a whole by `apply_look`; every content call gets
// it as its look argument, so the colours and metrics marked "passed on"
// are the contents' to use.
struct DockLook {
  std::string action_icon = "arrow-square-out";  // passed on
  Linear dim_colour{0.8355278f, 0.8591736f, 0.89126205f, 1.0f};
  Linear backdrop_colour{1, 1, 1, 1};
  Linear preview_colour{0, 0, 0, 0.1f};
  Linear content_colour{0.7893137f, 0.7742273f, 0.8122415f, 1.0f};  // passed on
  float half_gap = 8.0f;         // panel inset; the gap between panels is twice this
  float panel_radius = 10.0f;
  float preview_inset = 8.0f;
  float preview_radius = 10.0f;
  float zone_margin = 8.0f;
  float default_panel_minimum = 64.0f;
  std::array<float, 4> content_metrics{16.0f, 22.0f, 12.0f, 36.0f};  // passed on
  std::uint32_t content_text_colour = 0xFF2A2F38;                    // passed on
  float preview_duration = 0.4f;
  float arrival_duration = 0.44f;  // relayout and ghost; the zoom takes 1.3 x this
  float dim_strength = 0.6f;
  bool clip_panels = true;
};

// A rounded quad: rect, colour, four corner radii and an opacity.
struct Quad {
  Rect rect;
  Linear colour{0, 0, 0, 0};
  ui_paint::Radii radii{};
  float alpha = 1;
};

struct DimQuad {
  Rect rect;
  float alpha = 0;
};

// Draws a quad through the paint interface (colour converted to the
// painter's byte form, alpha multiplied in).
void paint_quad(ui_paint::Paint& painter, const Rect& rect, const Linear& colour, float alpha, float radius);

}  // namespace docking
