#pragma once
// The viewer's dashboard entries as they start: an empty docking layout
// under a title, waiting for a stored layout to be restored into it (or
// for the user to add panels), and the soft shadow under the viewer's
// cards and dialogs.
//
// Frame thread only. Entry ids come from one process-wide atomic counter
// (the first is 1), so an id is never handed out twice in a process.
#include <string>
#include <vector>

#include "dashboard/layout.hpp"
#include "docking/pane.hpp"
#include "ui-core/label.hpp"
#include "ui-core/prompt.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"

namespace dashboard::dialog {

// A new entry titled `title` holding an empty docking layout that makes its
// panels through `factory`; dirty (it must be drawn) and not animating.
DashboardEntry placeholder_content(std::string title, docking::PanelFactory factory);

// Four black rounded layers under `card`, each grown by g and moved down by
// d with radius `radius` + g: (2, 1, 0.1), (5, 2, 0.07), (9, 3, 0.045),
// (14, 4, 0.025), in that order.
void paint_shadow(ui_paint::Paint& painter, ui_paint::Rect card, float radius);

// The shaped texts of the viewer's prompt, kept between frames so an
// unchanged prompt shapes nothing.
struct PromptLabels {
  ui_core::Label title;
  std::vector<ui_core::Label> lines;
  std::vector<ui_core::Label> buttons;
  std::string message_source;
};

// Splits a prompt message into its lines: at each line feed, a carriage
// return just before it dropped; a final line feed makes no empty last line.
std::vector<std::string_view> message_lines(std::string_view message);

// The viewer's modal prompt over `bounds`: dimmed backdrop, shadowed card
// (white on a light window background, else the drawer background), title,
// message lines, the text field with selection and caret, and the buttons,
// whose rectangles it stores for hit tests. The caller sets the painter's
// opacity to the eased fade. Draws nothing once the prompt has faded out.
void paint_prompt(ui_paint::Paint& painter, ui_core::Prompt& prompt, PromptLabels& labels, ui_paint::Rect bounds,
                  const ui_paint::Palette& palette, text_engine::FontSystem& fonts, bool focused);

}  // namespace dashboard::dialog
