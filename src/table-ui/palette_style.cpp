/*
 * Turns a toolkit palette and the two surfaces a grid sits on into grid styles. Every style here
 * goes through `grid_palette`, which copies colour roles one by one using the small converters
 * above it. The contrast variant builds the plain style and then adjusts it with the same mapped
 * palette. The accent variant instead takes a finished style, so its caller has to pass the
 * palette and surfaces that style was made from. Nothing is kept between calls.
 */
#include "table-ui/palette_style.hpp"

#include <utility>

namespace table_ui {
namespace {

table::LinearColour lin(const ui_paint::Linear& c) { return {c[0], c[1], c[2], c[3]}; }
// Reads the colour as 0xRRGGBB, ignores the top byte and sets full opacity: 0x336699 becomes 51,
// 102, 153 with alpha 1.
table::Rgba packed(std::uint32_t c) { return {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), 1.0f}; }
table::Rgba packed(const ui_paint::Rgba& c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

table::Palette grid_palette(const ui_paint::Palette& pal, const ui_paint::Linear& raised,
                            const ui_paint::Linear& background) {
  table::Palette t;
  t.panel = lin(pal.panel);
  // The palette's own raised colour goes to `panel_bright`; the `raised` role below takes the
  // caller's surface instead.
  t.panel_bright = lin(pal.raised);
  t.accent_surface = lin(pal.accent_soft);
  t.raised = lin(raised);
  t.background = lin(background);
  t.border = lin(pal.border);
  t.divider = lin(pal.divider);
  t.divider_strong = lin(pal.border_strong);
  t.accent = lin(pal.accent);
  t.hover = lin(pal.hover);
  t.selection = lin(pal.selection);
  t.highlight_fill = lin(pal.accent_soft);
  t.highlight_strong = lin(pal.accent);
  t.scrollbar = lin(pal.thumb);
  t.text = packed(pal.text);
  t.text_strong = packed(pal.text_strong);
  t.text_dim = packed(pal.text_muted);
  t.accent_text = packed(pal.accent_text);
  t.highlight_text = packed(pal.accent_text);
  t.negative = packed(pal.danger);
  // The first six series slots are data colours; the seventh holds the colour used on top of them.
  for (std::size_t i = 0; i < 6; ++i) t.series[i] = packed(pal.series[i]);
  t.series[6] = packed(pal.on_series);
  t.corner_radius = pal.radius;
  return t;
}

table::TableStyle palette_grid_style(const ui_paint::Palette& pal, const ui_paint::Linear& raised,
                                     const ui_paint::Linear& background) {
  // The dark variant when the background is (luminance below 0.5).
  return table::TableStyle::from_theme(grid_palette(pal, raised, background));
}

table::TableStyle palette_grid_contrast(const ui_paint::Palette& pal, const ui_paint::Linear& raised,
                                        const ui_paint::Linear& background, const ui_paint::Linear& ground) {
  // The ground is passed as three components, so its alpha plays no part.
  return table::TableStyle::with_line_contrast(palette_grid_style(pal, raised, background),
                                               grid_palette(pal, raised, background),
                                               {ground[0], ground[1], ground[2]});
}

table::TableStyle palette_grid_accent(table::TableStyle style, const ui_paint::Palette& pal,
                                      const ui_paint::Linear& raised, const ui_paint::Linear& background) {
  // Copied out first, because `style` is moved from on the next line.
  const table::Rgba plain_selection = style.selection;
  table::TableStyle accent = table::TableStyle::with_accent(std::move(style), grid_palette(pal, raised, background));
  // Where the lifted selection is the grid's own surface (a dark look whose
  // raised colour is no brighter than the soft accent), a selected row would
  // show no fill: it keeps the plain selection.
  if (accent.selection == accent.surface) accent.selection = plain_selection;
  return accent;
}

}  // namespace table_ui
