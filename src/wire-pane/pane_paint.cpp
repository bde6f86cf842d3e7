// The wire pane's painting: both sides in order, then the floating layer.
#include <algorithm>
#include <cmath>

#include "base/pixel.hpp"
#include "ui-core/segmented.hpp"
#include "wire-pane/common.hpp"
#include "wire-pane/pane.hpp"

namespace wire_pane {

// Later calls land on top of earlier ones, so the two background fills come first; moved further
// down, they would cover the text and buttons drawn before them.
void WirePane::paint(ui_paint::Paint& painter, const ui_paint::Palette& p, FontSystem& fonts) {
  using common::argb;
  const Rect L = list_rect(), D = detail_rect();
  const float s4 = metrics.spacing.space4, s5 = metrics.spacing.space5, s6 = metrics.spacing.space6;
  // The divider gap takes the list's colour.
  painter.fill_rect({L.x, rect.y, D.x - L.x, rect.height}, common::colour(p.panel));
  painter.fill_rect(D, common::colour(common::clear_of(p)));
  ui_core::segmented::paint(painter, segments, segment_labels, p, 1.0f, fonts);
  // Derived against the panel colour because the filter and the empty text sit on the list side;
  // the notices get their own faint colour from the detail side's background.
  const std::uint32_t list_faint = common::legible_faint(p, p.panel);
  common::paint_field(painter, filter, &filter_label, filter_focused, caret_on, common::FieldLook::of(p), argb(list_faint),
                      1.0f);
  if (banner) {
    for (std::size_t i = 0; i < banner->lines.size(); ++i) {
      painter.text(banner->lines[i].buffer, banner_rect.x, banner_rect.y + float(i) * metrics.small_line, banner_rect,
                   argb(banner->error ? p.danger : p.text_muted));
    }
  }
  const float hh = header_height();
  // Before a listing lands the list is unknown, not empty: the banner says
  // why, and "Nothing here yet" waits for the service's answer.
  if (visible.empty() && has_listing) {
    // The header height is added so that the text starts below the topic header; with a height of
    // 0 it starts one space4 under the grid's top.
    painter.text(empty_label.buffer, grid_rect.x + s5, grid_rect.y + hh + s4, grid_rect, argb(list_faint));
  }
  grid.draw(painter);
  if (hh > 0) {
    const float x = base::snap_px(grid_rect.x + 8, scale);
    // Centres one line in the header: a header of 30 with a body line of 20 puts the text 5 below
    // the grid's top.
    painter.text(topic_label.buffer, x, grid_rect.y + (hh - metrics.body_line) / 2, grid_rect, argb(p.text_muted));
  }
  common::paint_icon_caption(painter, new_signal, ui_paint::ButtonKind::Default, new_signal_label.buffer,
                             metrics.body_line, p, 1.0f);
  common::paint_icon_caption(painter, new_subscription, ui_paint::ButtonKind::Primary, new_subscription_label.buffer,
                             metrics.body_line, p, 1.0f);
  const std::uint32_t detail_faint = common::legible_faint(p, p.clear);
  for (const NoticeRow& n : notices) {
    const Rect b = n.dismiss.rect;
    const float x = D.x + s6;
    // The text's room ends one space4 before the dismiss button. With x 400, the button at 600 and
    // a gap of 12 the width is 188; a button at 405 would give -7, which the max turns into 0.
    const Rect clip{x, D.y, std::max(b.x - s4 - x, 0.0f), D.height};
    // The first line is centred on the button and further lines go downwards from it: a button at
    // y 100 and 24 high, with lines of 16, puts them at 104 and 120.
    const float y = b.y + (b.height - metrics.small_line) / 2;
    for (std::size_t i = 0; i < n.lines.size(); ++i) {
      painter.text(n.lines[i].buffer, x, y + float(i) * metrics.small_line, clip,
                   argb(n.error ? p.danger : detail_faint));
    }
    ui_paint::caption::paint_icon_button(painter, n.dismiss, "x", b, metrics.icon_size, common::colour(common::clear_of(p)),
                                         argb(p.text_muted), p, 1.0f);
  }
  card.paint(painter, p);
}

void WirePane::paint_overlay(ui_paint::Paint& painter, const ui_paint::Palette& p, FontSystem& fonts) {
  // The order decides what covers what: the picker's overlay lies lowest, then the menu, the
  // prompt and the form.
  if (card.picker_shown) card.picker.paint_overlay(painter, p, 1.0f);
  if (menu.open) {
    ui_core::Menu::paint(painter, p, menu, menu_metrics, rect, menu_labels, metrics.icon_size, metrics.spacing.space3,
                         scale);
  }
  // Scrim, frame, title, message lines and buttons.
  if (prompt.visible()) prompt_painter.paint(painter, prompt, rect, p, false, fonts);
  if (form.visible()) form.paint(painter, p, fonts);
}

void WirePane::paint_lists(ui_paint::Paint& painter, const ui_paint::Palette& p) {
  if (form.visible()) form.paint_lists(painter, p);
}

}  // namespace wire_pane
