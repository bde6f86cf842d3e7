#pragma once
// The grid's style in the toolkit's palette: one mapping of palette roles
// onto the grid's colours, shared by every pane that shows a grid inside
// toolkit chrome. `raised` and `background` are the surfaces the grid sits
// on (they differ between a drawer and a panel); the dark look follows the
// background's luminance.
#include "table/style.hpp"
#include "ui-paint/colour.hpp"
#include "ui-paint/palette.hpp"

namespace table_ui {

// The grid's colour roles in the palette (what the style and its variants
// read).
table::Palette grid_palette(const ui_paint::Palette& palette, const ui_paint::Linear& raised,
                            const ui_paint::Linear& background);

table::TableStyle palette_grid_style(const ui_paint::Palette& palette, const ui_paint::Linear& raised,
                                     const ui_paint::Linear& background);

// The style with its row lines (and the header rule, when that gains) drawn
// in the divider that reads against `ground`, the colour the grid is drawn
// on.
table::TableStyle palette_grid_contrast(const ui_paint::Palette& palette, const ui_paint::Linear& raised,
                                        const ui_paint::Linear& background, const ui_paint::Linear& ground);

// The accent variant of a style made from the same palette: the header band
// in the soft accent, the selection lifted (kept as it was where the lifted
// one would be the grid's own surface), the muted text dimmed.
table::TableStyle palette_grid_accent(table::TableStyle style, const ui_paint::Palette& palette,
                                      const ui_paint::Linear& raised, const ui_paint::Linear& background);

}  // namespace table_ui
