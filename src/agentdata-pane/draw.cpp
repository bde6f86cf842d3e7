// The data pane's drawing: order, colours and the two contrast rules. Every
// rectangle comes from the layout and every label from the prepare pass;
// the draw decides only what is drawn, in which order and colour.
#include <algorithm>
#include <cmath>

#include "agentdata-pane/pane.hpp"
#include "table-ui/palette_style.hpp"
#include "ui-paint/paint.hpp"

namespace agentdata_pane {

namespace {

using ui_paint::Linear;
using ui_paint::Rgba;

Rgba lin(const Linear& c) { return Rgba::from_linear(c); }
// The colour is read as 0xAARRGGBB and the factor scales only alpha: 0x80FF0000 gives red 255 at
// 128/255, about 0.50, and a factor of 0.4 brings that to about 0.20.
Rgba packed(std::uint32_t argb, float alpha_factor = 1.0f) {
  return {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb), float(argb >> 24) / 255.0f * alpha_factor};
}

// The weights hold for linear components only, so a packed sRGB colour must go through
// srgb_channel first, as rail_line_colour does.
float lum(const Linear& c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }
// Argument order does not matter, and for luminances from 0 to 1 the ratio runs from 1 for equal
// values to 1.05 / 0.05 = 21 for white against black. The 0.05 also keeps the divisor above zero.
float contrast(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

// A separator takes the divider colour unless it would barely show on its
// fill; then the strong divider.
Rgba separator(const ui_paint::Palette& p, const Linear& fill) {
  // With a fill of luminance 0.20, a divider of 0.22 gives 0.27 / 0.25 = 1.08 and is replaced,
  // while one of 0.25 gives 1.20 and stays.
  return lin(contrast(lum(p.divider), lum(fill)) < 1.15f ? p.border_strong : p.divider);
}

// Undoes the sRGB transfer curve for one byte, so 128 becomes about 0.216 rather than 0.5. Values
// near black take the straight segment of the curve.
float srgb_channel(std::uint8_t c) {
  const float v = float(c) / 255.0f;
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// The rail's quiet lines: muted, unless muted reads too faintly on the rail.
std::uint32_t rail_line_colour(const ui_paint::Palette& p) {
  const std::uint32_t m = p.text_faint;
  const float l = 0.2126f * srgb_channel(std::uint8_t(m >> 16)) + 0.7152f * srgb_channel(std::uint8_t(m >> 8)) +
                  0.0722f * srgb_channel(std::uint8_t(m));
  // On a panel of luminance 0.90 the first choice stays up to a luminance of about 0.161, since
  // 0.95 / 4.5 - 0.05 = 0.161; anything lighter falls back to text_muted. The alpha byte plays no
  // part in the test.
  return contrast(l, lum(p.panel)) < 4.5f ? p.text_muted : m;
}

void hline(ui_paint::Paint& painter, float x, float y, float w, Rgba c) {
  if (w > 0) painter.fill_rect({x, y, w, 1.0f}, c);
}

// Carries over only the rectangle and the interaction state. Caption, style and alignment stay
// behind, so the caller must pass those to the painter itself.
ui_paint::IconButton as_button(const ResultButton& b) {
  ui_paint::IconButton out;
  out.rect = b.rect;
  out.hover = b.hovered;
  out.pressed = b.pressed;
  out.active = b.active;
  out.enabled = b.enabled ? 1 : 0;
  return out;
}

// An empty label draws nothing, so callers need no check of their own unless the label also
// decides a position or a branch.
void label_at(ui_paint::Paint& painter, const std::optional<ui_core::Label>& l, float x, float y, Rect clip, Rgba c) {
  if (l) painter.text(l->buffer, x, y, clip, c);
}

}  // namespace

// Paints back to front, so the order of the steps is the stacking order: the window fill comes
// first, and the notice bar comes last to lie over whatever it overlaps. Moving a step can hide
// another one's output.
void DataPane::draw(ui_paint::Paint& painter, const ui_paint::Palette& p) const {
  const DataPaneMetrics& m = metrics;
  const Linear window{float(p.clear[0]), float(p.clear[1]), float(p.clear[2]), 1.0f};
  // The local names sit one step away from the palette's: secondary is text_muted, and muted is
  // text_faint. Check this pairing before changing a colour below.
  const Rgba text = packed(p.text), title = packed(p.text_strong), secondary = packed(p.text_muted),
             muted = packed(p.text_faint), attention = packed(p.warning_text), alert = packed(p.danger);
  const Linear strip = p.sunken;
  // 1-2.
  painter.fill_rect(bounds, lin(window));
  const Rect rail = rail_split.first_rect();
  painter.fill_rect(rail, lin(p.panel));
  // 3.
  label_at(painter, title_label, rail.x + m.pad(), rail.y + (m.band() - m.title_line()) / 2, rail, title);
  // 4. Filter box.
  const ui_core::TextField& field = catalogue_filter.field;
  // A zero width means the layout gave the box no room, so its frame, caret and text are all
  // skipped together.
  if (field.rect.width > 0) {
    const bool focused = focus == PaneFocus::CatalogueFilterFocus;
    const Rect box = field.rect;
    painter.bordered_rounded_rect(box, 1.0f, {p.radius, p.radius, p.radius, p.radius}, lin(p.border),
                                  lin(focused ? p.raised : p.field));
    // The text clip lies 2 units inside the box on the left and right. For a box narrower than 4
    // the width stops at 0 instead of turning negative.
    const Rect clip{box.x + 2, box.y, std::max(box.width - 4, 0.0f), box.height};
    const float ty = box.y + (box.height - field.style.line_height) / 2;
    const float tx = box.x + field.style.inset;
    if (focused) {
      // The selection is filled before the text so the glyphs stay readable on top. Its span and
      // caret_x are added to tx as they are, while the text subtracts hscroll, so both must
      // already be in scrolled coordinates.
      if (field.selection_span) {
        painter.fill_rect({tx + field.selection_span->first, ty, field.selection_span->second, field.style.line_height},
                          lin(p.selection));
      }
      // The caret also needs the window to have focus; the selection above stays visible in an
      // inactive window.
      if (window_focused) painter.fill_rect({tx + field.caret_x, ty, 1.0f, field.style.line_height}, lin(p.accent));
    }
    if (field.input.is_blank() && field.input.text().empty()) {
      label_at(painter, filter_placeholder, tx, ty, clip, muted);
    } else {
      // A scroll of 30 moves the whole buffer 30 units left, and the clip cuts off what then falls
      // outside the box.
      painter.text(field.input.editor.buffer(), tx - field.hscroll, ty, clip, text);
    }
  }
  // 5.
  catalogue_grid.draw(painter);
  {
    const Rect& list = catalogue_grid.rect;
    // The note lines are stacked from the top of the grid's own rectangle, after the grid is
    // drawn, so they lie over it and are clipped to it.
    float y = list.y + m.gap();
    for (const ui_core::Label& line : catalogue_note_lines) {
      painter.text(line.buffer, list.x + m.pad(), y, list, secondary);
      y += m.small_line;
    }
  }
  // 6. Rail information.
  if (rail_info.height > 0.5f) {
    // A height of half a unit or less counts as closed, so a rounding remainder does not leave a
    // stray line behind.
    hline(painter, rail_info.x, rail_info.y, rail_info.width, separator(p, p.panel));
    const Rgba quiet = packed(rail_line_colour(p));
    float y = rail_info.y + m.gap_xs();
    // The step of y sits in the loop header so that the continue for an empty line still uses up
    // its slot; the lines after it keep their places.
    for (std::size_t i = 0; i < info_lines.size(); ++i, y += m.small_line) {
      if (info_lines[i].text.empty()) continue;
      // The line at index 2 has a fixed colour of its own, so the order of info_lines matters
      // here.
      painter.text(info_lines[i].buffer, rail_info.x + m.pad(), y, rail_info, i == 2 ? secondary : quiet);
    }
  }
  // 7. Main band.
  const Rect main = dock_split.first_rect();
  // In a pane shorter than the band the height is capped, which keeps the centred labels and their
  // clip inside the main area.
  const float band = std::min(m.band(), main.height);
  {
    float x = main.x + m.pad();
    const Rect clip{main.x, main.y, main.width, band};
    label_at(painter, relation_caption, x, main.y + (band - m.title_line()) / 2, clip, title);
    if (relation_caption) x += relation_caption->shown_width + m.gap();
    float end = main.right();
    // Finds the left edge of the leftmost button that has a place. With the area ending at 800 and
    // buttons at 700 and 740, end is 700, and a gap of 8 stops the relation name at 692. Buttons
    // of zero width are ignored because their x means nothing.
    for (std::size_t i : {kOpenInDefine, kDockToggle, kMore}) {
      if (icon_buttons[i].rect.width > 0) end = std::min(end, icon_buttons[i].rect.x);
    }
    const Rect sub_clip{x, main.y, std::max(0.0f, end - m.gap() - x), band};
    label_at(painter, relation_name_label, x, main.y + (band - m.small_line) / 2, sub_clip, muted);
  }
  // 8.
  for (std::size_t i : {kOpenInDefine, kDockToggle, kMore}) paint_icon_button(painter, icon_buttons[i], p, window);
  // 9. Editor card.
  const ui_paint::Radii r4{p.radius, p.radius, p.radius, p.radius};
  painter.bordered_rounded_rect(editor_card, 1.0f, r4, lin(p.border),
                                lin(focus == PaneFocus::EditorFocus ? p.raised : p.field));
  // 10. Tab row.
  {
    std::optional<Rect> indicator;
    // When the tab row reports no underline, indicator stays empty and the row is painted without
    // one.
    if (auto u = tab_row.underline(tab_style.tabs)) indicator = u;
    tabpane::header::paint_row(painter, tab_row.state, tab_style.row, pointer, 1.0f, tab_strip, tab_rects, indicator,
                               paint_scale);
  }
  // 11. Explain.
  const ui_paint::IconButton& explain = icon_buttons[kExplain];
  if (explain.rect.width > 0 && explain_label) {
    ui_paint::Caption::paint(painter, explain, ui_paint::ButtonKind::Default, &explain_label->buffer, m.button_line(), p);
  }
  // 12. Run.
  const ui_paint::IconButton& run = icon_buttons[kRun];
  if (run.rect.width > 0 && run_label) {
    // State 2 is pressed or active, 1 hovered, 0 at rest. A press counts only while the pointer is
    // still over the button, so dragging off shows it at rest, whereas active gives 2 wherever the
    // pointer is.
    const ui_paint::ButtonState state = !(run.hover || run.active) ? 0 : (run.pressed || run.active) ? 2 : 1;
    const ui_paint::ButtonColours bc = ui_paint::Palette::button_colours(p, ui_paint::ButtonKind::Primary, state);
    const float opacity = run.enabled ? 1.0f : 0.4f;
    // Only the button's body is painted here, with no label buffer. Icon, label and shortcut are
    // placed by hand below, so they must reuse the same state's text colour and the same opacity.
    ui_paint::Caption::paint_with(painter, run.rect, ui_paint::ButtonKind::Primary, state, opacity, 1.0f, nullptr,
                                  m.button_line(), p);
    const Rgba ink = packed(bc.text, opacity);
    const float ix = run.rect.x + m.inset();
    painter.icon("play", {ix, run.rect.y + (run.rect.height - m.button_text()) / 2, m.button_text(), m.button_text()},
                 run.rect, ink);
    painter.text(run_label->buffer, ix + m.button_text() + m.gap_xs(), run.rect.y + (run.rect.height - m.button_line()) / 2,
                 run.rect, ink);
    if (run_shortcut_label) {
      const float sx = run.rect.right() - m.inset() - run_shortcut_label->shown_width;
      // The shortcut is fainter than the label at any opacity: 0.75 when Run is enabled and 0.4 *
      // 0.75 = 0.3 when it is not.
      painter.text(run_shortcut_label->buffer, sx, run.rect.y + (run.rect.height - m.small_line) / 2, run.rect,
                   packed(bc.text, opacity * 0.75f));
    }
  }
  // 13. Active editor text.
  if (const TabEditor* e = active_editor()) {
    const Rect clip = editor_text;
    const float in = m.inset();
    const text::TextEditor& ed = *e->editor;
    // The buffer lies unscrolled; the selection and the caret come already
    // in the text area's scrolled coordinates.
    const float sy = ed.scroll_y().offset;
    for (const text::ViewRect& s : ed.selection_rects()) {
      painter.fill_rect({clip.x + in + s.x, clip.y + in + s.y, s.w, s.h}, lin(p.selection));
    }
    painter.text(ed.buffer(), clip.x + in, clip.y + in - sy, clip, text);
    const auto [cx, cy] = ed.caret();
    // A negative cx means there is no caret position to draw. Editor focus, window focus and the
    // editor's own caret_visible flag must all agree as well.
    if (focus == PaneFocus::EditorFocus && window_focused && ed.caret_visible() && cx >= 0) {
      // Cuts the caret to the visible height by hand, because fill_rect takes no clip. With cy =
      // -6 and a line height of 18 it runs from 0 to 12; scrolled fully out, bottom is not above
      // top and nothing is drawn.
      const float top = std::max(cy, 0.0f);
      const float bottom = std::min(cy + ed.line_height(), clip.height - 2 * in);
      if (bottom > top && cx <= clip.width - 2 * in) {
        painter.fill_rect({clip.x + in + cx, clip.y + in + top, 1.0f, bottom - top}, lin(p.accent));
      }
    }
  }
  // 14. Editor footer.
  {
    // One less than the card's radius, so the strip's corners follow the inside of the 1-unit
    // border; the floor covers a radius of 0.
    const float rr = std::max(p.radius - 1, 0.0f);
    painter.fill_rounded_rect(editor_footer, {0, 0, rr, rr}, lin(strip));
    hline(painter, editor_footer.x, editor_footer.y, editor_footer.width, separator(p, strip));
    const float cy = editor_footer.y + (editor_footer.height - m.small_line) / 2;
    // The confirm strip needs both the pending statement and its label. If either is missing the
    // footer shows the status lines instead.
    if (!pending_sql || !confirm_label) {
      // An alert outranks a stale result, and both outrank the quiet colour. All status lines
      // share the one colour chosen here.
      const Rgba c = notice_is_alert ? alert : tab_phase == std::uint8_t(TabPhase::Stale) ? attention : muted;
      // The block of lines is centred as a whole: two lines of 16 in a footer of 40 start 4 units
      // down. More lines than fit make the start negative, and the clip trims them at both ends.
      const float lines = float(1 + status_more.size());
      float y = editor_footer.y + (editor_footer.height - lines * m.small_line) / 2;
      label_at(painter, status_label, editor_footer.x + m.inset(), y, editor_footer, c);
      for (const ui_core::Label& l : status_more) {
        y += m.small_line;
        painter.text(l.buffer, editor_footer.x + m.inset(), y, editor_footer, c);
      }
    } else {
      // The warning fill stops one gap before the confirm button, or spans the whole footer when
      // that button has no place.
      const float end = icon_buttons[kConfirm].rect.width > 0 ? icon_buttons[kConfirm].rect.x - m.gap() : editor_footer.right();
      const Rect area{editor_footer.x, editor_footer.y, std::max(0.0f, end - editor_footer.x), editor_footer.height};
      painter.fill_rounded_rect(area, {0, 0, rr, 0}, lin(p.warning_soft));
      label_at(painter, confirm_label, editor_footer.x + m.inset(), cy, area, attention);
      paint_icon_button(painter, icon_buttons[kConfirm], p, p.warning_soft);
      paint_icon_button(painter, icon_buttons[kCancel], p, p.warning_soft);
    }
  }
  // 15. Results card.
  {
    const Rect g = results_grid.rect;
    // The frame lies 1 unit outside the grid and its footer, so the border does not cover cells. A
    // grid at y 100 with a footer ending at 400 gets y 99 and height 302, ending at 401.
    const Rect frame{g.x - 1, g.y - 1, g.width + 2, results_footer.bottom() - g.y + 2};
    const bool focused = focus == PaneFocus::ResultsFocus || focus == PaneFocus::ResultsFilterFocus;
    painter.bordered_rounded_rect(frame, 1.0f, r4,
                                  lin(tab_phase == std::uint8_t(TabPhase::Refreshing) ? p.accent : p.border),
                                  lin(focused ? p.raised : p.field));
    // Without a result only the empty label appears; neither the grid nor its filter row is drawn.
    if (!rows_handle) {
      label_at(painter, empty_label, g.x + 16, g.y + 16, g, muted);
    } else {
      results_grid.draw(painter);
      const float bar = results_grid.vbar_track().width > 0 ? results_grid.scrollbar_width : 0.0f;
      // The filter row sits below the header levels, counted as at least one: two levels of 24 put
      // it 48 below the grid's top. It stops short of a visible scrollbar and is painted after the
      // grid, so it lies on top of it.
      const Rect sr{g.x, g.y + results_grid.header_row_height * float(std::max<std::uint16_t>(1, results_grid.header_levels())),
                    std::max(0.0f, g.width - bar), std::max(results_grid.header_band, 0.0f)};
      if (sr.height > 0) {
        const table::TableStyle style = table_ui::palette_grid_contrast(p, p.field, p.sunken, p.sunken);
        results_filter.paint(painter, style, sr);
      }
    }
  }
  // 16. Results footer.
  {
    const float rr = std::max(p.radius - 1, 0.0f);
    painter.fill_rounded_rect(results_footer, {0, 0, rr, rr}, lin(strip));
    hline(painter, results_footer.x, results_footer.y, results_footer.width, separator(p, strip));
    // Centres the count in the footer's first line, not its full height. With a text line of 20, a
    // small line of 16 and a footer of 60, the offset is (30 - 16) / 2 = 7, where true centring
    // would give 22.
    const float ly = results_footer.y + std::max((std::min(m.text_line() + 10, results_footer.height) - m.small_line) / 2, 0.0f);
    label_at(painter, row_count_label, results_footer.x + m.inset(), ly, results_footer, muted);
    for (const ResultButton& b : result_actions) {
      if (b.rect.width <= 0 || !b.caption) continue;
      const ui_paint::IconButton ib = as_button(b);
      if (!b.right_aligned) {
        if (!b.enabled) continue;  // "Load more" shows only while there is more
        // The two y values are the top and bottom of the caption's line, one small line apart: a
        // button 30 high with a line of 16 gives offsets 7 and 23.
        ui_paint::painter::caption_text_at(painter, ib, b.caption->buffer, b.rect.x + m.inset(),
                                           b.rect.y + (b.rect.height - m.small_line) / 2,
                                           b.rect.y + (b.rect.height + m.small_line) / 2, b.caption->shown_width, p, 1.0f,
                                           b.rect);
      } else {
        // The style number is cast straight to ButtonKind, so the values stored in result_actions
        // must follow that enum. Unlike the actions on the left, these are painted even when
        // disabled.
        ui_paint::Caption::paint(painter, ib, ui_paint::ButtonKind(b.style), &b.caption->buffer, m.button_line(), p);
      }
    }
  }
  // 17. Row dock.
  const Rect dock = dock_split.second_rect();
  // A dock of 4 units or less is treated like a collapsed one, so its labels and buttons are not
  // squeezed into a sliver.
  if (!dock_split.collapsed && dock.width > 4.0f) {
    painter.fill_rect(dock, lin(strip));
    const Rect div = dock_split.divider_rect();
    painter.fill_rect({div.x, div.y, 1.0f, div.height}, separator(p, strip));
    label_at(painter, dock_title_label, dock.x + m.pad(), dock_band.y + (dock_band.height - m.title_line()) / 2, dock, title);
    paint_icon_button(painter, icon_buttons[kDockClose], p, strip);
    if (!dock_row) {
      label_at(painter, dock_empty_label, dock.x + m.card_margin(), dock_body.y + m.card_margin(), dock_body, muted);
    } else {
      dock_grid.draw(painter);
      float y = dock_grid.rect.bottom() + m.gap();
      label_at(painter, history_title_label, dock.x + m.card_margin(), y, dock_body, secondary);
      y += m.small_line + m.gap_xs();
      for (const auto& [first, count] : cache.history_spans) {
        // Stops once an entry would start at the foot of the dock body. An entry that starts above
        // it may still be cut by the clip.
        if (y + m.gap_xs() > dock_body.bottom()) break;
        painter.text(history_lines[first].buffer, dock.x + m.card_margin(), y, dock_body, text);
        // Only one detail line is drawn, even when the span holds more than two.
        if (count > 1) {
          y += m.gap_xs() + m.small_line;
          painter.text(history_lines[first + 1].buffer, dock.x + m.card_margin(), y, dock_body, muted);
        }
        y += m.small_line + m.gap_xs();
      }
      hline(painter, dock_footer.x, dock_footer.y, dock_footer.width, separator(p, strip));
      const std::array<std::pair<std::size_t, const std::optional<ui_core::Label>*>, 3> acts{
          std::pair{kEditRow, &edit_row_label}, std::pair{kRestore, &restore_label},
          std::pair{kDeleteRow, &delete_row_label}};
      for (const auto& [i, l] : acts) {
        // Acts on the optional behind the pointer: an action whose label is not ready, or whose
        // button has no room, is left out.
        if (icon_buttons[i].rect.width <= 0 || !*l) continue;
        ui_paint::Caption::paint(painter, icon_buttons[i], i == kDeleteRow ? ui_paint::ButtonKind::Danger : ui_paint::ButtonKind::Default,
                                 &(*l)->buffer, m.button_line(), p);
      }
    }
  }
  // 18. Editor/results divider.
  {
    Rect d = editor_split.divider_rect();
    if (d.x > rail.right()) {
      // Stretches the line left to the rail's edge. From x 210 and width 590 with the rail ending
      // at 200 it becomes x 200 and width 600. The width must grow first, because it is computed
      // from the old x.
      d.width += d.x - rail.right();
      d.x = rail.right();
    }
    hline(painter, d.x, d.y, d.width, separator(p, window));
  }
  // 19. Cramped regions.
  if (enlarge_hint_label) {
    // Runs after the regions' own content, so the hint lies over whatever was drawn there. Regions
    // without area are skipped.
    for (const Rect& c : cramped_regions) {
      if (c.width > 0 && c.height > 0) painter.text(enlarge_hint_label->buffer, c.x + m.inset(), c.y, c, muted);
    }
  }
  // 20. Notice bar.
  if (notice_bar.height > 0.5f) {
    painter.fill_rect(notice_bar, lin(p.danger_soft));
    label_at(painter, notice_label, notice_bar.x + m.card_margin(), notice_bar.y + (notice_bar.height - m.small_line) / 2,
             notice_bar, alert);
    paint_icon_button(painter, icon_buttons[kDismiss], p, p.danger_soft);
  }
}

}  // namespace agentdata_pane
