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

table::TableStyle palette_grid_style(const ui_paint::Palette& palette, const ui_paint::Linear& raised,
                                     const ui_paint::Linear& background);

}  // namespace table_ui
