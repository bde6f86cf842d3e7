#pragma once
// `HubPalette`: the colours of the hub's painters (pane, rail, transcript
// tables, dialogs), precomputed from the look, the dark flag and an accent.
// Colours go through ui-paint's one gamma helper and its luminance rule.
// The markdown style of hub bodies is `markdown::hubcore::markdown_theme`
// (markdown/style.hpp), not built here. Plain value, built when the look
// changes; any thread.
#include <array>

#include "table/style.hpp"
#include "ui-paint/colour.hpp"
#include "ui-paint/palette.hpp"

namespace hub {

struct HubPalette {
  // Button kind 0 in states 0, 1, 2, then button kind 2 in states 0, 1, 2.
  std::array<ui_paint::ButtonColours, 6> buttons{};
  // The grid style of the hub's tables (the rail among them).
  table::TableStyle table;
  // `table` in its accent variant.
  table::TableStyle table_accent;
  // The raised surface colour, or the strong border when the surface lies
  // too close (contrast below 1.15) to the accent or to the ground.
  ui_paint::Rgba contrast_on_accent;
  ui_paint::Rgba contrast_on_ground;
  // The band that says a fetch failed and is being tried again: the look's
  // soft warning fill and its edge.
  ui_paint::Rgba warning_fill;
  ui_paint::Rgba warning_edge;

  // `accent` is four linear floats (red, green, blue, opacity).
  static HubPalette from_look(const ui_paint::Palette& look, bool dark, const ui_paint::Linear& accent);
  // `from_look` with the look's own accent.
  static HubPalette for_look(const ui_paint::Palette& look, bool dark);

};

// The contrast a picked colour must reach against the accent or ground.
inline constexpr float kSurfaceContrast = 1.15f;

}  // namespace hub
