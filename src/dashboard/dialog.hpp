#pragma once
// The viewer's dashboard entries as they start: an empty docking layout
// under a title, waiting for a stored layout to be restored into it (or
// for the user to add panels), and the soft shadow under the viewer's
// cards and dialogs.
//
// Frame thread only. Entry ids come from one process-wide atomic counter
// (the first is 1), so an id is never handed out twice in a process.
#include <string>

#include "dashboard/layout.hpp"
#include "docking/pane.hpp"
#include "ui-paint/paint.hpp"

namespace dashboard::dialog {

// A new entry titled `title` holding an empty docking layout that makes its
// panels through `factory`; dirty (it must be drawn) and not animating.
DashboardEntry placeholder_content(std::string title, docking::PanelFactory factory);

// Four black rounded layers under `card`, each grown by g and moved down by
// d with radius `radius` + g: (2, 1, 0.1), (5, 2, 0.07), (9, 3, 0.045),
// (14, 4, 0.025), in that order.
void paint_shadow(ui_paint::Paint& painter, ui_paint::Rect card, float radius);

}  // namespace dashboard::dialog
