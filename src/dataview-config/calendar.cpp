// The date picker: layout, titles, painting, the day hit test, and the open
// picker's pointer handling over the row's date editor.
//
// Sections:
//   sizes and layout
//   painting
//   the open picker
#include "dataview-config/calendar.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "base/num.hpp"
#include "dataview-config/names.hpp"

namespace dataview_config {

namespace {

// The selected choice's fill and its text, in the palette's names.
const Linear& accent_selected(const Palette& p) { return p.selection; }
// Text on the selection fill uses the strong text colour; the selected choice row and a pressed
// Reset or Cancel button both pair it with accent_selected.
std::uint32_t on_selection(const Palette& p) { return p.text_strong; }

// Weight and width limit are set before layout, because layout fixes the shown_width that the
// centring sums in paint and the button widths in prepare read afterwards.
ui_core::Label label_of(std::string_view text, float size, float line, float max_w, FontSystem& fonts,
                        std::uint16_t weight = 400) {
  ui_core::Label l = ui_core::Label::make(std::string(text), size, line, fonts);
  if (weight != 400) l.set_weight(weight, fonts);
  l.max_width = max_w;
  l.layout(fonts);
  return l;
}



// Contrast-checked rule colours against the popup's surface.
Rgba rule_on_surface(const Linear& candidate, const Linear& fallback, float minimum, const Palette& p) {
  // The ratio is taken on luminance alone, so two hues of equal brightness count as no contrast at
  // all. Only the candidate is tested: with a minimum of 1.1, a candidate at 1.05 gives way to the
  // fallback, which is used as it is.
  const float bg = luminance(colours::surface(p));
  return contrast_ratio(luminance(candidate), bg) >= minimum ? paint_colour(candidate) : paint_colour(fallback);
}

// How far a placed picker keeps from the viewport's edges.
constexpr float kCalendarMargin = 8;

// A month's title line and weekday row above its day grid.
float month_header(const PanelMetrics& m) { return m.line_height() + m.at(2) + m.small_line_height() + m.at(1); }

// Guards the values that become month titles and day grids; open refuses a picker whose view falls
// outside these bounds.
bool valid_month(std::int32_t year, std::uint8_t month) {
  return month >= 1 && month <= 12 && year >= 1 && year <= 9999;
}

}  // namespace

// ---- sizes and layout ------------------------------------------------------------

CalendarSizes CalendarSizes::for_step(std::uint32_t step) {
  static constexpr CalendarSizes kRows[3] = {{24, 2, 10, 12, 124, 38, 24, 20},
                                             {28, 2, 12, 16, 140, 44, 28, 24},
                                             {32, 2, 14, 20, 156, 50, 32, 28}};
  // Steps above 2 share the last row, so a step of 5 reads index 2; the value is unsigned and
  // needs no lower bound.
  return kRows[std::min<std::uint32_t>(step, 2)];
}

std::string month_title(std::int32_t year, std::uint8_t month) {
  // The day is only there to complete a Date; the label names the month, so 1 serves since every
  // month has it.
  return ui_core::date::month_label(Date{year, month, 1});
}

// Does all the geometry and most of the text layout once, so that paint and the hit tests read the
// same stored rectangles. Month titles are not made here: until set_titles runs, paint draws the
// months without a title.
Calendar Calendar::prepare(Rect anchor, Rect viewport, std::size_t months, std::span<const std::string> preset_names,
                           const PanelMetrics& m, FontSystem& fonts) {
  assert(months >= 1 && "a calendar shows at least one month");
  // With assertions compiled out, a count of zero still becomes one, because month_origins[0] is
  // read below to place the arrows.
  months = std::max<std::size_t>(months, 1);
  Calendar c;
  const CalendarSizes z = CalendarSizes::for_step(m.density);
  c.sizes = z;
  const float s0 = m.at(1), s1 = m.at(2), s2 = m.at(3), s3 = m.at(4), s4 = m.at(5);
  const float bts = m.text_size(), bl = m.line_height(), sts = m.small_text_size(), sl = m.small_line_height();
  // The side column's head is the Relative check box (the text size, whole
  // pixels) or its line, whichever is taller; the months carry a navigation
  // arrow on each side; below the anchor, else above it, 8 px inside the
  // viewport.
  const ui_core::CalendarMetrics cm{z.cell, z.gap, z.pad, z.month_gap, z.list_width, z.footer_height, 0, z.arrow};
  const ui_core::CalendarTitleMetrics tm{bts, bl, sl};
  const ui_core::CalendarRowMetrics rm{s0, s1, s2};
  const ui_core::CalendarLayout L =
      ui_core::calendar_layout(viewport, anchor, preset_names.size(), months, cm, tm, rm, kCalendarMargin);
  const float x = L.popup.x, w = L.popup.width;
  c.popup_rect = L.popup;
  c.content_origin = L.title_origin;
  // The layout's title width is used as the side of the square check box, and its title origin as
  // the box's top left corner.
  const float box = L.title_width;
  c.box_size = {box, box};
  c.list_right = L.separator_x;
  c.relative_box.rect = {L.title_origin.first, L.title_origin.second, box, box};
  // relative_row reads relative_box.rect and list_right, so both have to be assigned before this
  // call.
  c.relative_box.extra_hit = c.relative_row(m);
  c.relative_label = label_of("Relative", bts, bl, z.list_width - z.pad, fonts);
  c.preset_rows = L.preset_rows;
  for (const std::string& name : preset_names) c.preset_labels.push_back(label_of(name, bts, bl, z.list_width - z.pad, fonts));
  c.month_origins = L.month_origins;
  // Centres the arrows on the first month's title line: a 24 px line and a 20 px arrow put them 2
  // px below the line's top.
  const float arrow_y = c.month_origins[0].second + (bl - z.arrow) / 2;
  // The extra 1 leaves room for the one pixel column rule between the choices and the months. The
  // third value is the icon's side, so a 20 px arrow button carries a 12.4 px caret.
  c.prev_button = {{x + z.list_width + 1 + z.pad, arrow_y, z.arrow, z.arrow}, "caret-left", 0.62f * z.arrow, 6};
  c.next_button = {{x + w - z.pad - z.arrow, arrow_y, z.arrow, z.arrow}, "caret-right", 0.62f * z.arrow, 6};
  // One set of day numbers serves every month shown; paint finds day d at index d - 1, so the
  // labels must stay in order from 1.
  for (int d = 1; d <= 31; ++d) c.day_labels.push_back(label_of(std::to_string(d), sts, sl, z.cell, fonts));
  // paint puts label n above column n of the day grid, so this order has to match the weekday
  // order of the cells.
  for (std::string_view wd : {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"}) {
    c.weekday_labels.push_back(label_of(wd, sts, sl, z.cell, fonts));
  }
  // The order Reset, Cancel, Apply is relied on twice: by the width indices just below and by the
  // button array in paint.
  for (std::string_view b : {"Reset", "Cancel", "Apply"}) {
    // No width limit here: the buttons are sized from the text, not the text from the buttons.
    c.button_labels.push_back(label_of(b, bts, bl, std::numeric_limits<float>::infinity(), fonts));
  }
  c.footer_top = L.footer_y;
  // The 1 steps over the footer rule, then the button is centred in the footer. A 38 px footer
  // with a 24 px button gives 1 + 7, so the button starts 8 px below footer_top.
  const float by = c.footer_top + 1 + (z.footer_height - z.button_height) / 2;
  // Rounds the text up to whole pixels and pads both sides: a 31.2 px label with s4 + s0 equal to
  // 20 makes a button 32 + 40 = 72 px wide.
  auto bw = [&](std::size_t i) { return std::ceil(c.button_labels[i].shown_width) + 2 * (s4 + s0); };
  c.reset_button = {{x + z.pad, by, bw(0), z.button_height}, "reset", 16, 6};
  c.apply_button = {{x + w - z.pad - bw(2), by, bw(2), z.button_height}, "apply", 16, 6};
  // Cancel is placed leftwards from Apply's left edge, so apply_button must be built first.
  c.cancel_button = {{c.apply_button.rect.x - s3 - bw(1), by, bw(1), z.button_height}, "cancel", 16, 6};
  return c;
}

// Kept apart from prepare because the titles change each time the view moves to another month,
// while the rectangles stay where they are.
void Calendar::set_titles(std::span<const std::string> titles, const PanelMetrics& m, FontSystem& fonts) {
  title_labels = month_title_labels(titles, m.text_size(), m.line_height(), m.density, fonts);
}

// The index is not checked; callers keep it below month_origins.size(), as the loop in paint does.
float Calendar::grid_top(std::size_t month, const PanelMetrics& m) const {
  return month_origins[month].second + month_header(m);
}

// The hit and hover area of the whole row, at least 18 px high and centred on the box. A 14 px box
// with a 20 px line gives a 20 px row that starts 3 px above the box; on the right it stops short
// of the column rule.
Rect Calendar::relative_row(const PanelMetrics& m) const {
  const Rect b = relative_box.rect;
  const float hh = std::max({b.height, m.line_height(), 18.0f});
  return {b.x, b.y + (b.height - hh) / 2, list_right - b.x - m.at(2), hh};
}

// A pure hit test that changes nothing, used for moves as well as presses. The result is the
// month's index, then the cell's index within that month's 42 cells.
std::optional<std::pair<std::size_t, std::size_t>> Calendar::pointer_down(float x, float y,
                                                                          const PanelMetrics& m) const {
  ui_core::CalendarMetrics cm;
  cm.cell = sizes.cell;
  // Just the cell size and gap are filled in for the test. They and month_header must agree with
  // what paint uses, or clicks land on a different day from the one drawn under the pointer.
  cm.cell_pad = sizes.gap;
  return ui_core::cell_at(month_origins, x, y, cm, month_header(m));
}

// ---- painting ---------------------------------------------------------------------

void Calendar::paint(Paint& painter, const Palette& p, const PanelMetrics& m,
                     std::span<const ui_core::MonthCells> cells, std::size_t months,
                     std::optional<std::size_t> selected_choice, std::optional<std::size_t> hovered_choice,
                     std::optional<Date> hovered_day) const {
  // Drawing runs from back to front, so each fill has to come before the text or icon that lies on
  // it.
  const float r = p.radius;
  const float s1 = m.at(2), s2 = m.at(3), s3 = m.at(4);
  const float bl = m.line_height(), sl = m.small_line_height();
  const Rect pr = popup_rect;
  // 1. Frame.
  painter.bordered_rounded_rect({pr.x - 1, pr.y - 1, pr.width + 2, pr.height + 2}, 1, uniform_radii(r + 1),
                                paint_colour(p.border_strong), paint_colour(colours::surface(p)));
  // 2-4. Relative row.
  const Rect b = relative_box.rect;
  if (relative_box.hover) {
    const Rect row = relative_row(m);
    painter.fill_rounded_rect(row, uniform_radii(std::min(r, row.height / 2)), paint_colour(colours::accent_hover(p)));
  }
  // Capping the radius at 0.3 of the box keeps it looking like a square with rounded corners under
  // a palette with a large radius: a 16 px box gets at most 4.8 px.
  const float br = std::min(r, 0.3f * b.height);
  if (relative_box.toggled) {
    painter.fill_rounded_rect(b, uniform_radii(br), paint_colour(p.accent));
    const Rect tick{b.x + 2, b.y + 2, b.width - 4, b.height - 4};
    painter.icon("check", tick, tick, packed_colour(p.on_accent, 1));
  } else {
    painter.bordered_rounded_rect(b, 1, uniform_radii(br), paint_colour(p.border_strong), paint_colour(p.control));
  }
  painter.text(relative_label.buffer, b.x + b.width + s3, b.y + (b.height - bl) / 2, pr, packed_colour(p.text, 1));
  // 5. Rule under the header.
  painter.fill_rect({pr.x + sizes.pad / 2, b.y + std::max(b.height, bl) + s2, sizes.list_width - sizes.pad, 1},
                    rule_on_surface(colours::rule(p), p.border, 1.1f, p));
  // 6. Choices.
  for (std::size_t i = 0; i < preset_rows.size() && i < preset_labels.size(); ++i) {
    const Rect row = preset_rows[i];
    // An empty selected_choice compares unequal to every index, so no row is marked. A row that is
    // both selected and hovered shows the selection.
    const bool selected = selected_choice == i;
    const Radii rr = uniform_radii(std::min(r, row.height / 2));
    if (selected) {
      painter.fill_rounded_rect(row, rr, paint_colour(accent_selected(p)));
    } else if (hovered_choice == i) {
      painter.fill_rounded_rect(row, rr, paint_colour(colours::accent_hover(p)));
    }
    painter.text(preset_labels[i].buffer, row.x + s3, row.y + (row.height - bl) / 2, row,
                 packed_colour(selected ? on_selection(p) : p.text, 1));
  }
  // 7. Column rule.
  const Rgba strong = rule_on_surface(colours::rule_strong(p), p.border_strong, 1.15f, p);
  painter.fill_rect({list_right, pr.y, 1, footer_top - pr.y}, strong);
  // 8. Arrows.
  for (const CalendarButton* a : {&prev_button, &next_button}) {
    if (a->hovered) {
      painter.fill_rounded_rect(a->rect, uniform_radii(std::min(r, sizes.arrow / 2)), paint_colour(colours::accent_hover(p)));
    }
    const float is = a->size_a;
    const Rect icon{a->rect.x + (a->rect.width - is) / 2, a->rect.y + (a->rect.height - is) / 2, is, is};
    painter.icon(a->name, icon, a->rect, packed_colour(p.text_muted, 1));
  }
  // 9. Months.
  const float cell = sizes.cell, step = cell + 2 * sizes.gap;
  const float cr = std::min(r, 0.35f * cell);
  // Bounded by the origins and the cells as well as by the requested count, so a shorter list
  // draws fewer months instead of reading past its end.
  for (std::size_t i = 0; i < months && i < month_origins.size() && i < cells.size(); ++i) {
    const auto [mx, my] = month_origins[i];
    if (i < title_labels.size()) {
      const ui_core::Label& t = title_labels[i];
      // Centred over the seven columns of the grid, not over the space between the arrows.
      painter.text(t.buffer, mx + (7 * cell - t.shown_width) / 2, my, pr, packed_colour(p.text_strong, 1));
    }
    for (std::size_t d = 0; d < 7 && d < weekday_labels.size(); ++d) {
      const ui_core::Label& wl = weekday_labels[d];
      painter.text(wl.buffer, mx + float(d) * cell + (cell - wl.shown_width) / 2, my + bl + s1, pr,
                   packed_colour(p.text_muted, 1));
    }
    const float y0 = grid_top(i, m);
    for (std::size_t j = 0; j < 42; ++j) {
      const ui_core::DayCell& dc = cells[i][j];
      // Columns touch, while rows have the gap above and below, so a range's band runs unbroken
      // along a week. With a 24 px cell and a gap of 2 the row step is 28: cell 15 is column 1,
      // row 2, at mx + 24 and y0 + 56 + 2.
      const Rect sq{mx + float(j % 7) * cell, y0 + float(j / 7) * step + sizes.gap, cell, cell};
      // Marks are drawn only for days of the month itself; the neighbouring months' days that fill
      // the grid get a muted number and at most the hover fill.
      if (dc.in_month) {
        if (dc.mark == 1) {
          painter.bordered_rounded_rect(sq, 1, uniform_radii(cr), paint_colour(p.accent), paint_colour(colours::surface(p)));
        } else if (dc.mark == 2) {
          // Only the ends of the band are rounded; days between them have square corners and join
          // up. A band of a single day has both flags set and is rounded all round.
          const float lr = dc.band_starts ? cr : 0, rr = dc.band_ends ? cr : 0;
          painter.fill_rounded_rect(sq, {lr, rr, rr, lr}, paint_colour(p.accent_soft));
        } else if (dc.mark >= 3) {
          painter.fill_rounded_rect(sq, uniform_radii(cr), paint_colour(p.accent));
        }
      }
      // Drawn over the mark but under the number, and left out on fully accented days so their
      // fill stays visible. The match is by date, not by cell, so a date present in both grids can
      // light up in both.
      if (hovered_day && dc.mark <= 2 && dc.date == *hovered_day) {
        painter.fill_rounded_rect(sq, uniform_radii(cr), paint_colour(colours::accent_hover(p)));
      }
      // The label index is day - 1, so a day of 0 has to be kept out before the subtraction.
      if (dc.date.day >= 1 && dc.date.day <= day_labels.size()) {
        const ui_core::Label& dl = day_labels[dc.date.day - 1];
        // Being outside the month is tested first: such a day stays muted whatever its mark, since
        // no accent fill was drawn behind it.
        const std::uint32_t c = !dc.in_month ? p.text_muted : dc.mark >= 3 ? p.on_accent : p.text;
        painter.text(dl.buffer, sq.x + (cell - dl.shown_width) / 2, sq.y + (cell - sl) / 2, sq, packed_colour(c, 1));
      }
    }
  }
  // 10. Footer rule.
  painter.fill_rect({pr.x, footer_top, pr.width, 1}, strong);
  // 11. Buttons.
  const std::array<const CalendarButton*, 3> buttons{&reset_button, &cancel_button, &apply_button};
  for (std::size_t i = 0; i < 3; ++i) {
    const CalendarButton& bt = *buttons[i];
    const Rect rc = bt.rect;
    const float rad = std::min(r, rc.height / 2);
    // The pressed look needs the pointer still over the button, which matches pointer_up, where a
    // release outside does nothing.
    const bool pressed_on = bt.pressed && bt.hovered;
    std::uint32_t text = p.text;
    if (i == 2) {
      Linear fill = p.accent;
      const float f = pressed_on ? 0.76f : bt.hovered ? 0.88f : 1.0f;
      // Darkens a copy of the accent and leaves its alpha alone: a channel of 0.5 becomes 0.44
      // when hovered and 0.38 when pressed.
      for (int k = 0; k < 3; ++k) fill[k] *= f;
      painter.fill_rounded_rect(rc, uniform_radii(rad), paint_colour(fill));
      text = p.on_accent;
    } else {
      // The one pixel border lies outside the button's rectangle, so the face keeps the size that
      // the hit test uses.
      const Rect grown{rc.x - 1, rc.y - 1, rc.width + 2, rc.height + 2};
      if (pressed_on) {
        painter.bordered_rounded_rect(grown, 1, uniform_radii(rad + 1), paint_colour(p.accent), paint_colour(accent_selected(p)));
        text = on_selection(p);
      } else if (bt.hovered) {
        const Linear& h = colours::accent_hover(p);
        Linear over = p.control;
        // Blends the hover tint over the control colour by the tint's alpha, giving one opaque
        // fill inside the border. Control 0.2, tint 1.0 and alpha 0.1 give 0.18 + 0.1 = 0.28.
        for (int k = 0; k < 3; ++k) over[k] = p.control[k] * (1 - h[3]) + h[k] * h[3];
        over[3] = 1;
        painter.bordered_rounded_rect(grown, 1, uniform_radii(rad + 1), paint_colour(p.border), paint_colour(over));
      } else {
        painter.bordered_rounded_rect(grown, 1, uniform_radii(rad + 1), paint_colour(p.border), paint_colour(p.control));
      }
    }
    if (i < button_labels.size()) {
      const ui_core::Label& l = button_labels[i];
      painter.text(l.buffer, rc.x + (rc.width - l.shown_width) / 2, rc.y + (rc.height - bl) / 2, rc,
                   packed_colour(text, 1));
    }
  }
}

// ---- the open picker ----------------------------------------------------------------

namespace {

// At least one of the two editors must be set, since the single one is read without a check; open
// rejects an empty reference before it gets here.
std::pair<std::int32_t, std::uint8_t> shown_month(DateEditorRef e) {
  if (e.range) return {e.range->view_year, e.range->view_month};
  return {e.single->view_year, e.single->view_month};
}

bool relative_of(DateEditorRef e) { return e.range ? e.range->relative : e.single->relative; }

}  // namespace

// Checks the committed value, opens the editor at today, then builds the calendar from the
// editor's state. An empty result means no popup was made, and the caller has to allow for it.
std::optional<CalendarPopup> CalendarPopup::open(std::size_t row, DateEditorRef editor, Rect anchor, Rect viewport,
                                                 const Date& today, const std::vector<ui_core::RangePreset>& range_presets,
                                                 const std::vector<ui_core::DatePreset>& date_presets,
                                                 const PanelMetrics& m, FontSystem& fonts) {
  if (!editor.range && !editor.single) return std::nullopt;
  // A working value naming an impossible date (month 0, say) would index
  // month names and grids out of range: refused, never opened.
  auto resolves = [&](const std::optional<ui_core::DateBound>& b) {
    // An absent bound or one that is not a fixed date passes, because it holds no year, month and
    // day to verify.
    if (!b || b->kind != ui_core::DateBound::Kind::Fixed) return true;
    return ui_core::Date::from_ymd(b->date.year, b->date.month, b->date.day).has_value();
  };
  if (editor.range) {
    const auto& c = editor.range->committed;
    const bool ok = !c || (resolves(c->start) && resolves(c->end));
    // A build with assertions stops here; one without them takes the empty return on the next
    // line.
    assert(ok && "date range names an impossible date");
    if (!ok) return std::nullopt;
    editor.range->open_at(today);
  } else {
    const bool ok = resolves(editor.single->committed);
    assert(ok && "date names an impossible date");
    if (!ok) return std::nullopt;
    editor.single->open_at(today);
  }
  const auto [y, mo] = shown_month(editor);
  if (!valid_month(y, mo)) return std::nullopt;
  CalendarPopup pop;
  pop.row = row;
  // Names are copied in preset order, and pointer_down uses a row's index to find its preset
  // again. The same lists, in the same order, must therefore be passed for as long as the popup is
  // open.
  std::vector<std::string> names;
  if (editor.range) {
    for (const auto& pr : range_presets) names.push_back(pr.label);
  } else {
    for (const auto& pr : date_presets) names.push_back(pr.label);
  }
  // A range shows two months and a single date one; cells and refresh_titles produce the same
  // counts.
  pop.calendar = Calendar::prepare(anchor, viewport, editor.range ? 2 : 1, names, m, fonts);
  pop.calendar.relative_box.toggled = relative_of(editor);
  pop.refresh_titles(editor, m, fonts);
  return pop;
}

// Has to follow every change of the shown month, since the title labels are stored and paint does
// not rebuild them.
void CalendarPopup::refresh_titles(DateEditorRef editor, const PanelMetrics& m, FontSystem& fonts) {
  std::vector<std::string> titles;
  if (editor.range) {
    for (const auto& [y, mo] : editor.range->months()) titles.push_back(month_title(y, mo));
  } else if (editor.single) {
    titles.push_back(month_title(editor.single->view_year, editor.single->view_month));
  }
  calendar.set_titles(titles, m, fonts);
}

// Builds the grids afresh from the editor on each call, so hit tests and painting see its current
// state. For a range the order must follow month_origins, because the month index of a hit is used
// directly on this list.
std::vector<ui_core::MonthCells> CalendarPopup::cells(DateEditorRef editor, const Date& today) const {
  std::vector<ui_core::MonthCells> out;
  if (editor.range) {
    out.push_back(editor.range->cells(false, today));
    out.push_back(editor.range->cells(true, today));
  } else if (editor.single) {
    out.push_back(editor.single->cells(today));
  }
  return out;
}

// Worked out from the editor's value each time and not remembered from a click, so a choice stays
// marked just as long as the value matches it.
std::optional<std::size_t> CalendarPopup::selected_choice(DateEditorRef editor, const Date& today,
                                                          const std::vector<ui_core::RangePreset>& range_presets,
                                                          const std::vector<ui_core::DatePreset>& date_presets) const {
  if (editor.range) return editor.range->matching_preset(range_presets, today);
  if (editor.single) return editor.single->matching_preset(date_presets, today);
  return std::nullopt;
}

// Asks for a repaint only when a hover state changed or a range is being dragged, so moving within
// one row or cell costs no new frame.
CalendarOutcome CalendarPopup::pointer_move(DateEditorRef editor, float x, float y, const Date& today,
                                            const PanelMetrics& m) {
  CalendarOutcome out;
  auto follow = [&](bool& flag, bool now) {
    if (flag != now) {
      flag = now;
      out.repaint = true;
    }
  };
  for (CalendarButton* b : {&calendar.prev_button, &calendar.next_button, &calendar.reset_button,
                            &calendar.cancel_button, &calendar.apply_button}) {
    // A disabled button is treated as not hovered, even with the pointer on it.
    follow(b->hovered, b->enabled && contains_point(b->rect, x, y));
  }
  if (calendar.relative_box.on_move(x, y).first) out.repaint = true;
  std::optional<std::size_t> choice;
  for (std::size_t i = 0; i < calendar.preset_rows.size(); ++i) {
    if (contains_point(calendar.preset_rows[i], x, y)) choice = i;
  }
  if (choice != hovered_choice) {
    hovered_choice = choice;
    out.repaint = true;
  }
  // Stays empty between cells and outside the grids; cells of neighbouring months count as days
  // too.
  std::optional<Date> day;
  if (auto hit = calendar.pointer_down(x, y, m)) {
    const auto months = cells(editor, today);
    if (hit->first < months.size()) day = months[hit->first][hit->second].date;
  }
  if (day != hovered_day) {
    hovered_day = day;
    out.repaint = true;
  }
  // While the button is held after a press on a day, the range follows the pointer. Off the grid
  // there is no day, so the range keeps the last one reached.
  if (range_press && editor.range && day) {
    editor.range->hover = day;
    editor.range->drag_to(*day);
    out.repaint = true;
  }
  return out;
}

// Clears hover state only and tells whether anything was lit. Pressed flags and range_press stay,
// so pointer_up can still finish a press whose pointer left the popup.
bool CalendarPopup::pointer_leave(DateEditorRef editor) {
  bool any = hovered_day.has_value() || hovered_choice.has_value() || calendar.relative_box.hover;
  hovered_day.reset();
  hovered_choice.reset();
  calendar.relative_box.hover = false;
  for (CalendarButton* b : {&calendar.prev_button, &calendar.next_button, &calendar.reset_button,
                            &calendar.cancel_button, &calendar.apply_button}) {
    // The old flag must be read before it is cleared, or the lost highlight would not be
    // repainted.
    any = any || b->hovered;
    b->hovered = false;
  }
  if (editor.range && editor.range->hover) {
    editor.range->hover.reset();
    any = true;
  }
  return any;
}

// Presets and days act on the press; the arrows, the footer buttons and the Relative box are only
// armed here and act in pointer_up.
CalendarOutcome CalendarPopup::pointer_down(DateEditorRef editor, float x, float y, const Date& today,
                                            const std::vector<ui_core::RangePreset>& range_presets,
                                            const std::vector<ui_core::DatePreset>& date_presets,
                                            const PanelMetrics& m, FontSystem& fonts) {
  if (!contains_point(calendar.popup_rect, x, y)) {
    CalendarOutcome out = cancel(editor);
    // The press has closed the picker, so its release is flagged for the caller to ignore.
    out.ignore_release = true;
    return out;
  }
  CalendarOutcome out;
  out.repaint = true;
  if (calendar.relative_box.on_press(x, y)) return out;
  for (CalendarButton* b : {&calendar.prev_button, &calendar.next_button, &calendar.reset_button,
                            &calendar.cancel_button, &calendar.apply_button}) {
    if (b->enabled && contains_point(b->rect, x, y)) {
      b->pressed = true;
      return out;
    }
  }
  for (std::size_t i = 0; i < calendar.preset_rows.size(); ++i) {
    if (!contains_point(calendar.preset_rows[i], x, y)) continue;
    // The row count dates from when the popup opened, so the index is checked against the list
    // given now. A preset changes the working value but does not close the picker.
    if (editor.range && i < range_presets.size()) editor.range->apply_preset(range_presets[i], today);
    if (editor.single && i < date_presets.size()) editor.single->apply_preset(date_presets[i], today);
    refresh_titles(editor, m, fonts);
    return out;
  }
  if (auto hit = calendar.pointer_down(x, y, m)) {
    const auto months = cells(editor, today);
    if (hit->first < months.size()) {
      const Date d = months[hit->first][hit->second].date;
      if (editor.range) {
        editor.range->click(d);
        // Turns the moves that follow into a drag of the range, until pointer_up clears the flag.
        range_press = true;
      } else {
        editor.single->click(d);
      }
      // The click is applied first and the check box then copies the editor's flag, which is the
      // one that counts.
      calendar.relative_box.toggled = relative_of(editor);
    }
  }
  return out;
}

CalendarOutcome CalendarPopup::pointer_up(DateEditorRef editor, float x, float y, const Date& today,
                                          const std::vector<ui_core::RangePreset>& range_presets,
                                          const std::vector<ui_core::DatePreset>& date_presets,
                                          const PanelMetrics& m, FontSystem& fonts) {
  CalendarOutcome out;
  // Ends a drag wherever the pointer is released, inside the popup or not. The anchor is dropped;
  // the dates reached by the drag stay in the editor.
  if (range_press) {
    range_press = false;
    if (editor.range) editor.range->anchor.reset();
    out.repaint = true;
  }
  // Clears the pressed flag even when the release misses the button, so moving off before letting
  // go abandons the action and nothing stays armed.
  auto released = [&](CalendarButton& b) {
    const bool hit = b.pressed && contains_point(b.rect, x, y);
    if (b.pressed) out.repaint = true;
    b.pressed = false;
    return hit;
  };
  if (released(calendar.prev_button) || released(calendar.next_button)) {
    // One of the two arrows was released inside its own rectangle, so the position alone tells
    // which: -1 goes back a month, 1 goes forward.
    const std::int64_t step = contains_point(calendar.prev_button.rect, x, y) ? -1 : 1;
    if (editor.range) editor.range->shift_view(step);
    if (editor.single) editor.single->shift_view(step);
    refresh_titles(editor, m, fonts);
    return out;
  }
  if (calendar.relative_box.pressed) {
    out.repaint = true;
    if (calendar.relative_box.on_release(x, y)) {
      // The new value is the opposite of the editor's flag, not of the box's, and the box is set
      // from the editor afterwards.
      const bool flag = !relative_of(editor);
      if (editor.range) editor.range->set_relative(flag, range_presets, today);
      if (editor.single) editor.single->set_relative(flag, date_presets, today);
      calendar.relative_box.toggled = relative_of(editor);
      refresh_titles(editor, m, fonts);
    }
    return out;
  }
  // Empties the working value and leaves the picker open. The committed value is untouched, so
  // Cancel can still bring it back.
  if (released(calendar.reset_button)) {
    if (editor.range) {
      editor.range->start.reset();
      editor.range->end.reset();
      editor.range->anchor.reset();
      editor.range->pending.reset();
    }
    if (editor.single) editor.single->edited.reset();
    return out;
  }
  if (released(calendar.cancel_button)) return cancel(editor);
  if (released(calendar.apply_button)) return apply(editor);
  return out;
}

// Closes the picker in every case; commit is filled only when the editor yields a value, so the
// caller must handle a close without one. A range commits two texts, a single date one text and an
// empty second.
CalendarOutcome CalendarPopup::apply(DateEditorRef editor) {
  CalendarOutcome out;
  out.repaint = true;
  out.close = true;
  if (editor.range) {
    if (auto span = editor.range->apply()) out.commit.emplace(span->start.to_text(), span->end.to_text());
  } else if (editor.single) {
    if (auto bound = editor.single->apply()) out.commit.emplace(bound->to_text(), std::nullopt);
  }
  return out;
}

// Shared by the Cancel button and a press outside the popup; no commit is set, so the caller has
// nothing to write.
CalendarOutcome CalendarPopup::cancel(DateEditorRef editor) {
  CalendarOutcome out;
  out.repaint = true;
  out.close = true;
  // The committed value is restored; the picker no longer counts as open.
  if (editor.range) {
    editor.range->load(editor.range->committed, Date{});
    editor.range->open = false;
  }
  if (editor.single) {
    editor.single->edited = editor.single->committed;
    editor.single->open = false;
  }
  return out;
}

void CalendarPopup::paint(Paint& painter, const Palette& p, const PanelMetrics& m, DateEditorRef editor,
                          const Date& today, const std::vector<ui_core::RangePreset>& range_presets,
                          const std::vector<ui_core::DatePreset>& date_presets) const {
  // Kept in a local because paint takes a view of the grids, which must live until the call
  // returns. Its size also sets how many months are drawn.
  const auto months = cells(editor, today);
  calendar.paint(painter, p, m, months, months.size(), selected_choice(editor, today, range_presets, date_presets),
                 hovered_choice, hovered_day);
}

}  // namespace dataview_config
