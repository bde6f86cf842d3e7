// The Data tab's painting and input: the VIEW block, the columns and their
// editors, the floating layer (combo lists, the date picker), presses, moves,
// releases, wheel, typed text and Escape.
//
// Sections:
//   painting
//   floating layer and look
//   presses
//   moves, releases, wheel
//   keys
#include <algorithm>
#include <cmath>

#include "dataview-config/data_tab.hpp"

namespace dataview_config {

using dataview::PropertyValue;

namespace {


// Paints the tab and turns presses, moves, releases, the wheel and typed text into `DataEdit`s.
// Painting is split in two: `paint` draws the VIEW block and the clipped columns, and
// `paint_overlay` adds combo lists and the date picker, so it has to run second. Input passes
// through layers in a fixed order, open popups first, then drags or the focused input, then the
// controls, and the first taker usually ends the event. Both sides use the same rects and
// `column_rows`, so a change to where something is drawn must be matched in the hit tests. Buttons
// and check boxes are armed by a press and yield their edit on release.
Rgba text_colour(std::uint32_t argb, float opacity) { return packed_colour(argb, opacity); }

// `label` is the text already laid out; when null, the frame, selection and caret are still drawn.
// The invalid look goes over the frame but under the selection and caret, so both stay visible in
// a refused field.
void paint_text_field(Paint& painter, const ui_core::TextField& f, const ui_core::Label* label, bool focused,
                      bool invalid, const Palette& p, float opacity) {
  const Rect r = f.rect;
  paint_frame(painter, r, focused, p, opacity);
  if (invalid) {
    // The warning box is one pixel larger on each side, so its radius grows by one to keep the
    // corners parallel to the frame's.
    const float rr = p.radius + 1;
    painter.bordered_rounded_rect({r.x - 1, r.y - 1, r.width + 2, r.height + 2}, 1, uniform_radii(rr),
                                  paint_colour(p.warning_edge, opacity), paint_colour(p.warning_soft, opacity));
  }
  if (focused) {
    // `selection_span` is used as a start and a width, not a start and an end. Only the text below
    // is shifted by `hscroll`; the span and `caret_x` are drawn as they are, so they must already
    // count from the visible left edge.
    if (f.selection_span) {
      painter.fill_rect({r.x + f.style.inset + f.selection_span->first, r.y + 5, f.selection_span->second, r.height - 10},
                        paint_colour(colours::text_selection(p), opacity));
    }
    painter.fill_rect({r.x + f.style.inset + f.caret_x, r.y + 6, 1.5f, r.height - 12}, paint_colour(colours::caret(p), opacity));
  }
  if (label) {
    // The clip leaves two pixels free at each side so scrolled text does not run over the border.
    // A field narrower than 4 gets a clip of width 0, not a negative one.
    painter.text(label->buffer, r.x + f.style.inset - f.hscroll, r.y + (r.height - f.style.line_height) / 2,
                 {r.x + 2, r.y, std::max(r.width - 4, 0.0f), r.height},
                 text_colour(invalid ? p.warning_text : p.text, opacity));
  }
}

void paint_check(Paint& painter, const ui_core::ToggleButton& box, const Palette& p, float opacity) {
  const Rect b = box.rect;
  // Capped at 30% of the height so a large theme radius cannot turn the box into a disc: a box 14
  // high with radius 8 gets 4.2.
  const float r = std::min(p.radius, b.height * 0.3f);
  if (box.toggled) {
    painter.fill_rounded_rect(b, uniform_radii(r), paint_colour(p.accent, opacity));
    const Rect tick{b.x + 2, b.y + 2, b.width - 4, b.height - 4};
    painter.icon("check", tick, tick, packed_colour(p.on_accent, opacity));
  } else {
    painter.bordered_rounded_rect(b, 1, uniform_radii(r), paint_colour(p.border_strong, opacity),
                                  paint_colour(p.control, opacity));
  }
  if (box.hover) painter.fill_rounded_rect(b, uniform_radii(r), paint_colour(colours::accent_hover(p), opacity));
}

}  // namespace

// ---- painting ------------------------------------------------------------------------

void DataPanel::paint(Paint& painter, const Palette& p, float opacity) const {
  // Works only from rects, labels and scroll offsets set elsewhere and lays out no text. A label
  // that has not been built is skipped, so the method can run before everything is ready.
  const float X = bounds.x, Y = bounds.y, W = bounds.width, H = bounds.height;
  const float ch = control_height(), sl = metrics.small_line_height();
  const Rgba muted = text_colour(p.text_muted, opacity);
  const float view_heading_y = Y + metrics.band_height() + metrics.small_gap();
  // The labels are a fixed set: index 0 is the VIEW heading, 1 to 3 belong to columns 0 to 2. With
  // any other count none is drawn, which keeps the indexing below in range.
  if (headings_.size() == 4) {
    painter.text(headings_[0].buffer, X + 2, view_heading_y, bounds, muted);
    const float hl = heading_line();
    if (column_shown(0)) painter.text(headings_[1].buffer, X + 2, hl, bounds, muted);
    painter.text(headings_[2].buffer, column_x(1) + 2, hl, bounds, muted);
    if (column_shown(2)) painter.text(headings_[3].buffer, column_x(2) + 2, hl, bounds, muted);
  }
  const Rgba rule = faded(rule_colour(false, p), opacity);
  painter.fill_rect({X, view_heading_y + sl + metrics.medium_gap() - 3, W, 1}, rule);
  const float lower = heading_line() + sl + metrics.medium_gap() - 3;
  painter.fill_rect({X, lower, W, 1}, rule);
  const Rgba strong = faded(rule_colour_strong(false, p), opacity);
  // Each divider stands 10 pixels left of the column to its right. The first depends on column 0,
  // since without it column 1 has no left neighbour.
  if (column_shown(0)) painter.fill_rect({column_x(1) - 10, lower, 1, Y + H - lower}, strong);
  if (column_shown(2)) painter.fill_rect({column_x(2) - 10, lower, 1, Y + H - lower}, strong);
  // Name.
  const Rect nr = name_input.rect;
  if (name_caption_) painter.text(name_caption_->buffer, nr.x, nr.y - sl - metrics.small_gap(), bounds, muted);
  paint_text_field(painter, name_input, name_label_ ? &*name_label_ : nullptr, focus.kind == DataFocus::Kind::Name,
                   false, p, opacity);
  // Type.
  const Rect tr = type_combo.field;
  if (type_caption_) painter.text(type_caption_->buffer, tr.x, tr.y - 18, bounds, muted);
  // The value is faint while `types` is empty, which matches `pointer_down`, where the field does
  // not open without a listing.
  paint_field_button(painter, tr, type_combo.is_open(), type_value_label_ ? &*type_value_label_ : nullptr,
                     text_colour(types ? p.text : p.text_faint, opacity), chevron_ ? &*chevron_ : nullptr,
                     metrics.line_height(), sl, p, opacity);
  // Check boxes.
  for (const auto& [box, label] : {std::pair{&leaf_check, &leaf_label_}, std::pair{&total_check, &total_label_}}) {
    paint_check(painter, *box, p, opacity);
    if (*label) {
      painter.text((*label)->buffer, box->rect.x + box->rect.width + metrics.check_gap(),
                   box->rect.y + (box->rect.height - 18) / 2, bounds, text_colour(p.text, opacity));
    }
  }
  // Load Defaults.
  const Rect db = defaults_button.rect;
  // Needs both flags, so dragging off the held button shows it as released. That is also what
  // happens: `pointer_up` gives no edit when the release is outside.
  const bool down = defaults_button.pressed && defaults_button.hover;
  Linear fill = p.control;
  if (down) {
    fill = p.selection;
  } else if (defaults_button.hover) {
    // Mixes the hover colour over the control colour by its alpha and then makes the result
    // opaque. With a control channel of 0.2 and a hover channel of 1.0 at alpha 0.1, the result is
    // 0.2 * 0.9 + 1.0 * 0.1 = 0.28.
    const Linear& h = colours::accent_hover(p);
    for (int k = 0; k < 3; ++k) fill[k] = p.control[k] * (1 - h[3]) + h[k] * h[3];
    fill[3] = 1;
  }
  painter.bordered_rounded_rect(db, 1, uniform_radii(p.radius), paint_colour(down ? p.accent : p.border, opacity),
                                paint_colour(fill, opacity));
  if (defaults_label_) {
    painter.text(defaults_label_->buffer, db.x + (db.width - defaults_label_->shown_width) / 2,
                 db.y + (db.height - metrics.line_height()) / 2, db, text_colour(down ? p.text_strong : p.text, opacity));
  }
  if (note_text_.lines) {
    painter.text(*note_text_.lines, note_x(), type_row_top() + (ch - sl) / 2, bounds,
                 text_colour(p.warning_text, opacity));
  }
  if (status_text_.lines) {
    painter.text(*status_text_.lines, column_x(1), content_top(), {column_x(1), Y, status_width(), H},
                 text_colour(properties.state == PropertyListing::State::Failed ? p.warning_text : p.text_faint, opacity));
  }
  // Columns.
  for (std::size_t c = 0; c < 3; ++c) {
    if (!column_shown(c)) continue;
    // Rows are drawn through `cp`, so one that is partly scrolled out is cut at the content area
    // instead of running into the headings. The scrollbar further down uses the plain `painter`.
    const Rect clip{column_x(c), content_top(), column_width(c), viewport_height()};
    ClipPainter cp(painter, clip);
    for (const RowSlot& slot : column_rows(c)) {
      const std::size_t i = slot.row;
      const PropertyEditor& e = editors[i];
      // A check box carries its name beside the box, so only the other kinds get a caption above
      // the editor. The size test covers labels that lag behind `editors`.
      if (e.kind != PropertyKindCode::Check && i < row_names_.size()) {
        cp.text(row_names_[i].buffer, slot.x, slot.top, clip, muted);
      }
      switch (e.kind) {
        case PropertyKindCode::Check:
          paint_check(cp, e.toggle, p, opacity);
          if (i < row_names_.size()) {
            cp.text(row_names_[i].buffer, e.toggle.rect.x + e.toggle.rect.width + metrics.check_gap(),
                    e.toggle.rect.y + (e.toggle.rect.height - 18) / 2, clip, text_colour(p.text, opacity));
          }
          break;
        case PropertyKindCode::Choice:
          paint_field_button(cp, e.combo.field, e.combo.is_open(), e.value_label ? &*e.value_label : nullptr,
                             text_colour(p.text, opacity), chevron_ ? &*chevron_ : nullptr, metrics.line_height(), sl, p,
                             opacity);
          break;
        case PropertyKindCode::Text:
          // Checked against the editor's current text at each paint, so the warning look follows
          // the typing. It changes the look only: `insert_text` returns the edit whether or not
          // the text is accepted.
          paint_text_field(cp, e.input, e.input_label ? &*e.input_label : nullptr, focus.is_row(i),
                           !dataview::PropertyKind::accepts(e.numeric, e.input.input.text()), p, opacity);
          break;
        case PropertyKindCode::Date:
        case PropertyKindCode::DateRange: {
          paint_text_field(cp, e.input, e.input_label ? &*e.input_label : nullptr, focus.is_row(i), false, p, opacity);
          const Rect r = e.input.rect;
          // The icon is centred in a square as wide as the field is high, at its right end. For a
          // height of 28 the icon is 15.4 with 6.3 around it. `pointer_down` opens the picker from
          // the same square, so the two must change together.
          const float s = 0.55f * r.height;
          const Rect icon{r.x + r.width - r.height + (r.height - s) / 2, r.y + (r.height - s) / 2, s, s};
          cp.icon("calendar-blank", icon, r, text_colour(p.text_muted, opacity));
          if (e.resolved) cp.text(e.resolved->buffer, r.x, r.y + r.height + 2, clip, text_colour(p.text_faint, opacity));
          break;
        }
        case PropertyKindCode::List:
          if (e.checklist) {
            e.checklist->paint(cp, p, opacity, select_all_ ? &*select_all_ : nullptr,
                               select_matches_ ? &*select_matches_ : nullptr, filter_text_ ? &*filter_text_ : nullptr,
                               no_matches_ ? &*no_matches_ : nullptr, no_items_ ? &*no_items_ : nullptr);
          }
          break;
        case PropertyKindCode::Unsupported:
          if (i < unknown_texts_.size()) cp.text(unknown_texts_[i].buffer, slot.x, slot.editor_top, clip, text_colour(p.text_faint, opacity));
          break;
      }
      // Date rows are left out because their resolved text already takes the space under the
      // input.
      if (i < row_hints_.size() && row_hints_[i] &&
          (e.kind == PropertyKindCode::Check || e.kind == PropertyKindCode::Choice || e.kind == PropertyKindCode::Text ||
           e.kind == PropertyKindCode::Unsupported)) {
        cp.text(row_hints_[i]->buffer, slot.x, slot.editor_top + slot.editor_height + 2, clip,
                text_colour(p.text_faint, opacity));
      }
    }
    // Column scrollbar.
    const auto [top, len] = thumb(c);
    // When column 0 holds just one list, that list scrolls itself and the column has no bar. The
    // same exception stands in `pointer_down` and `wheel`; all three must agree, or a hidden bar
    // could be dragged.
    if (len > 0 && !(c == 0 && single_pinned_list())) {
      // Dereferenced without a test because this loop has already skipped hidden columns, and a
      // shown one has a gutter.
      const Rect gutter = *scroll_track(c);
      const float fv = fades[c];
      // The linear fade is eased at both ends: 0.25 gives about 0.16, 0.5 gives 0.5. A dragged bar
      // stays fully visible even when the pointer has left the column and its fade runs out.
      const float a = column_drag && column_drag->first == c ? 1.0f : fv * fv * (3 - 2 * fv);
      if (a > 0) {
        // The bar is only 3 pixels wide, 2 from the gutter's right edge, while presses are taken
        // over the whole gutter.
        painter.fill_rounded_rect({gutter.x + gutter.width - 3 - 2, top, 3, len}, uniform_radii(std::min(p.radius, 1.5f)),
                                  paint_colour(p.thumb, opacity * a));
      }
    }
  }
}

// ---- floating layer and look ------------------------------------------------------------

void DataPanel::paint_overlay(Paint& painter, const Palette& p, float opacity) const {
  // Drawn without a column's clip so that lists and the picker can reach beyond the column they
  // belong to.
  if (type_combo.is_open()) paint_combo_list(painter, type_combo, type_item_labels_, type_item_labels_.size(), 18, p);
  for (const PropertyEditor& e : editors) {
    if (e.kind == PropertyKindCode::Choice && e.combo.is_open() && e.combo.popup) {
      paint_combo_list(painter, *e.combo.popup, e.combo.selected, e.item_labels, e.choices.size(), 18, p);
    }
  }
  if (picker && popup && *popup < editors.size()) {
    PropertyEditor& e = const_cast<PropertyEditor&>(editors[*popup]);
    picker->paint(painter, p, metrics, e.date_ref(), today, range_presets, date_presets);
  }
  (void)opacity;
}

void DataPanel::apply_look(FontSystem& fonts) {
  // Open popups are closed, not restyled in place. Labels laid out in the old look are then
  // dropped, and `dirty` asks for them to be built again.
  dismiss_popups();
  name_input.apply_style(name_input.style, fonts);
  for (PropertyEditor& e : editors) {
    e.input.apply_style(e.input.style, fonts);
    e.input_label.reset();
    if (e.checklist) {
      e.checklist->field.apply_style(e.checklist->field.style, fonts);
      e.checklist->summary.reset();
      e.checklist->filter_label.reset();
      e.checklist->option_labels.clear();
    }
  }
  name_label_.reset();
  type_value_label_.reset();
  dirty = true;
}

// Advances every running animation by `dt` seconds and returns true while at least one still needs
// another frame.
bool DataPanel::animate(float dt) {
  bool moving = step_combo(type_combo, dt);
  for (PropertyEditor& e : editors) {
    // The step stands left of `||` on purpose: with `moving` first, one running animation would
    // short-circuit the others and freeze them.
    if (e.kind == PropertyKindCode::Choice) moving = step_combo(e.combo, dt) || moving;
    if (e.checklist) moving = e.checklist->animate(dt) || moving;
  }
  for (std::size_t c = 0; c < 3; ++c) {
    const float target = column_hovered[c] ? 1.0f : 0.0f;
    if (fades[c] < target) {
      // A full fade in takes 0.24 s and a fade out 0.6 s, so a `dt` of 0.06 adds 0.25. Clamping to
      // the target makes the value land on it exactly, which the comparison below needs to come to
      // an end.
      fades[c] = std::min(target, fades[c] + dt / 0.24f);
    } else if (fades[c] > target) {
      fades[c] = std::max(target, fades[c] - dt / 0.6f);
    }
    moving = moving || fades[c] != target;
  }
  return moving;
}

// ---- presses ---------------------------------------------------------------------------

void DataPanel::open_date_picker(std::size_t row, Rect anchor, FontSystem& fonts) {
  // A row out of range or of another kind is ignored before anything is closed or committed.
  if (row >= editors.size()) return;
  const PropertyKindCode k = editors[row].kind;
  if (k != PropertyKindCode::Date && k != PropertyKindCode::DateRange) return;
  // Must come before the picker is made: it then starts from the editor as the commit left it, and
  // the closing cannot hit the new picker.
  dismiss_popups();
  commit_focus();
  picker = CalendarPopup::open(row, editors[row].date_ref(), anchor, viewport, today, range_presets, date_presets,
                               metrics, fonts);
  // `popup` and `picker` are set and cleared together, because the input handlers use the row in
  // one to find the editor for the other.
  popup = picker ? std::optional(row) : std::nullopt;
}

// Returns at most one edit, from the first layer that takes the press. A date committed because
// the press landed elsewhere goes to `edits` instead, so the caller has to collect both.
std::optional<DataEdit> DataPanel::pointer_down(double xd, double yd, FontSystem& fonts) {
  const float x = float(xd), y = float(yd);
  // An open picker takes every press, including those outside it. No edit comes from here; a
  // picked date is delivered by `pointer_up`.
  if (popup) {
    if (!picker) return std::nullopt;
    const CalendarOutcome out = picker->pointer_down(editors[*popup].date_ref(), x, y, today, range_presets,
                                                     date_presets, metrics, fonts);
    if (out.close) {
      picker.reset();
      popup.reset();
      dirty = true;
    }
    // The release belonging to this press must not act on whatever lies underneath, so
    // `pointer_up` drops it.
    if (out.ignore_release) swallow_release = true;
    return std::nullopt;
  }
  const bool list_open = std::any_of(editors.begin(), editors.end(), [](const PropertyEditor& e) {
    return e.kind == PropertyKindCode::Choice && e.combo.is_open();
  });
  if (type_combo.is_open() || list_open) {
    std::optional<DataEdit> result;
    if (type_combo.is_open()) {
      const auto [chosen, item] = type_combo.pointer_down(x, y, fonts);
      if (chosen && item && *item < type_ids.size()) {
        type_value_label_.reset();
        dirty = true;
        // Picking the type the draft already has closes the matter without an edit, so nothing is
        // reloaded or changed for it.
        if (type_ids[*item] != draft_type) return DataEdit{DataEdit::SetType{type_ids[*item]}};
        return std::nullopt;
      }
    }
    for (std::size_t i = 0; i < editors.size(); ++i) {
      PropertyEditor& e = editors[i];
      if (e.kind != PropertyKindCode::Choice || !e.combo.is_open()) continue;
      const auto [chosen, item] = e.combo.pointer_down(x, y, fonts);
      if (chosen && item && *item < e.choices.size()) {
        result = DataEdit{DataEdit::SetProperty{rows[i].id, PropertyValue{PropertyValue::Vanilla{e.choices[*item]}}}};
        dirty = true;
      }
    }
    // Reached whether or not an item was hit. The press stops here, so it cannot also trigger a
    // control beneath the open list.
    return result;
  }
  // A press elsewhere first commits the focused input.
  if (focus.kind == DataFocus::Kind::Row && focus.row < editors.size()) {
    PropertyEditor& e = editors[focus.row];
    if (e.kind == PropertyKindCode::Date || e.kind == PropertyKindCode::DateRange) {
      // Queued because the same press may return an edit of its own: leaving a typed date by
      // ticking a list option gives both. Text rows and the name need no commit here, as each
      // keystroke has already been returned as an edit.
      if (auto edit = commit_date(focus.row, &fonts)) edits.push_back(std::move(*edit));
    }
    if (e.checklist) e.checklist->field_focused = false;
  }
  // Cleared before the hit tests, so a press on a scrollbar, a button or empty space also takes
  // the focus away.
  focus = {};
  for (std::size_t c = 0; c < 3; ++c) {
    const auto track = scroll_track(c);
    const auto [top, len] = thumb(c);
    if (!track || len <= 0 || (c == 0 && single_pinned_list()) || !contains_point(*track, x, y)) continue;
    // On the thumb the grab point is kept; elsewhere the thumb centres on it.
    const float grab = y >= top && y <= top + len ? y - top : len / 2;
    column_drag = std::pair{c, grab};
    const float span = track->height - len;
    const float range = std::max(column_content_height(c) - viewport_height(), 0.0f);
    // Maps the thumb's position in its free travel to the scroll range. With a track of 200 at y
    // 100, a thumb of 50 and 800 of content in a view of 200, the travel is 150 and the range 600;
    // a press at 200 off the thumb has grab 25, so 75 / 150 gives an offset of 300. A thumb that
    // fills the track has no travel, hence the test before dividing.
    scroll_offsets[c] = span > 0 ? std::clamp((y - grab - track->y) / span, 0.0f, 1.0f) * range : 0.0f;
    return std::nullopt;
  }
  if (contains_point(name_input.rect, x, y)) {
    focus = {DataFocus::Kind::Name, 0};
    name_input.click_at(x, y, fonts);
    text_press = true;
    return std::nullopt;
  }
  if (types && contains_point(type_combo.field, x, y)) {
    type_combo.open(fonts, viewport);
    return std::nullopt;
  }
  // The press only arms the box; `pointer_up` turns it into an edit.
  if (leaf_check.on_press(x, y) || total_check.on_press(x, y)) return std::nullopt;
  if (defaults_button.enabled && contains_point(defaults_button.rect, x, y)) {
    defaults_button.pressed = true;
    return std::nullopt;
  }
  // Painting cuts rows to this band, so presses must stop at it too, or the hidden part of a
  // half-scrolled row would react.
  if (y < content_top() || y > content_bottom()) return std::nullopt;
  for (std::size_t c = 0; c < 3; ++c) {
    for (const RowSlot& slot : column_rows(c)) {
      PropertyEditor& e = editors[slot.row];
      switch (e.kind) {
        case PropertyKindCode::Check: {
          if (e.toggle.on_press(x, y)) return std::nullopt;
          break;
        }
        case PropertyKindCode::Choice:
          if (contains_point(e.combo.field, x, y)) {
            e.combo.open(fonts, viewport);
            return std::nullopt;
          }
          break;
        case PropertyKindCode::Text:
          if (contains_point(e.input.rect, x, y)) {
            focus = {DataFocus::Kind::Row, slot.row};
            e.input.click_at(x, y, fonts);
            text_press = true;
            return std::nullopt;
          }
          break;
        case PropertyKindCode::List:
          if (e.checklist) {
            const CheckPress pr = e.checklist->press(x, y, fonts);
            // Leaves only the switch, so the search goes on with the next row.
            if (pr == CheckPress::NotTaken) break;
            // Gives the row the focus so that typed text reaches the list's filter through
            // `insert_text`.
            if (pr == CheckPress::Field) focus = {DataFocus::Kind::Row, slot.row};
            if (pr == CheckPress::Changed) {
              dirty = true;
              return checklist_edit(slot.row);
            }
            return std::nullopt;
          }
          break;
        case PropertyKindCode::Date:
        case PropertyKindCode::DateRange:
          if (contains_point(e.input.rect, x, y)) {
            const Rect r = e.input.rect;
            // The square at the right end opens the picker, the rest places the caret. For a field
            // at x 10, 120 wide and 28 high, the square begins at 102.
            if (x >= r.x + r.width - r.height) {
              open_date_picker(slot.row, r, fonts);
            } else {
              focus = {DataFocus::Kind::Row, slot.row};
              e.input.click_at(x, y, fonts);
              text_press = true;
            }
            return std::nullopt;
          }
          break;
        case PropertyKindCode::Unsupported:
          break;
      }
    }
  }
  return std::nullopt;
}

// ---- moves, releases, wheel ------------------------------------------------------------

bool DataPanel::pointer_move(double xd, double yd, FontSystem& fonts) {
  // Returns whether a repaint is needed. The picker, open lists and running drags each end the
  // move early, so hover states under them are left as they were.
  const float x = float(xd), y = float(yd);
  if (picker && popup) return picker->pointer_move(editors[*popup].date_ref(), x, y, today, metrics).repaint;
  if (type_combo.is_open() || has_popup()) {
    type_combo.pointer_move(x, y, false, fonts);
    track_combo_pointer(type_combo, x, y);
    for (PropertyEditor& e : editors) {
      e.combo.pointer_move(x, y, false, fonts);
      track_combo_pointer(e.combo, x, y);
    }
    return true;
  }
  for (PropertyEditor& e : editors) {
    if (e.checklist && e.checklist->drag_to(x, y)) return true;
  }
  if (column_drag) {
    const auto [c, grab] = *column_drag;
    // Track and thumb are computed anew for each move, while the grab offset stays as the press
    // set it; that keeps the held point of the thumb under the pointer.
    const auto track = scroll_track(c);
    const auto [top, len] = thumb(c);
    if (track && len > 0) {
      const float span = track->height - len;
      const float range = std::max(column_content_height(c) - viewport_height(), 0.0f);
      scroll_offsets[c] = span > 0 ? std::clamp((y - grab - track->y) / span, 0.0f, 1.0f) * range : 0.0f;
    }
    return true;
  }
  bool changed = false;
  for (std::size_t c = 0; c < 3; ++c) {
    const bool h = column_shown(c) && x >= column_x(c) && x <= column_x(c) + column_width(c) && y >= heading_line() &&
                   y <= bounds.y + bounds.height;
    if (h != column_hovered[c]) {
      column_hovered[c] = h;
      // A repaint is asked for only if the fade still has to move towards its new target.
      changed = changed || fades[c] != (h ? 1.0f : 0.0f);
    }
  }
  const bool dh = defaults_button.enabled && contains_point(defaults_button.rect, x, y);
  changed = changed || dh != defaults_button.hover;
  defaults_button.hover = dh;
  // `on_move` stands left of `||` so it runs even when something has changed already; otherwise
  // the box would keep an outdated hover flag.
  changed = leaf_check.on_move(x, y).first || changed;
  changed = total_check.on_move(x, y).first || changed;
  // The focused input's selection follows the pointer while the press that
  // placed its caret is held (a plain move after the release selects nothing).
  if (text_press) {
    ui_core::TextField* f = nullptr;
    if (focus.kind == DataFocus::Kind::Name) {
      f = &name_input;
    } else if (focus.kind == DataFocus::Kind::Row && focus.row < editors.size()) {
      const PropertyKindCode k = editors[focus.row].kind;
      // A focused list is left out because its filter is a field of the checklist, not this
      // editor's `input`.
      if (k == PropertyKindCode::Text || k == PropertyKindCode::Date || k == PropertyKindCode::DateRange) {
        f = &editors[focus.row].input;
      }
    }
    if (f) {
      f->drag_to(x, y, fonts);
      changed = true;
    }
  }
  const bool in_body = y >= heading_line() && y <= content_bottom();
  // Marks the rows visited below. The rest, scrolled out or all of them when the pointer is
  // outside the body, get their hover cleared afterwards, so no highlight sticks to a row the
  // pointer has left.
  std::vector<bool> seen(editors.size(), false);
  if (in_body) {
    for (std::size_t c = 0; c < 3; ++c) {
      for (const RowSlot& slot : column_rows(c)) {
        PropertyEditor& e = editors[slot.row];
        seen[slot.row] = true;
        if (e.kind == PropertyKindCode::Check) {
          changed = e.toggle.on_move(x, y).first || changed;
        } else if (e.checklist) {
          changed = e.checklist->hover(x, y) || changed;
        }
      }
    }
  }
  for (std::size_t i = 0; i < editors.size(); ++i) {
    if (seen[i]) continue;
    if (editors[i].toggle.hover || (editors[i].checklist && (editors[i].checklist->hovered || editors[i].checklist->header_hovered))) {
      changed = true;
    }
    editors[i].toggle.hover = false;
    if (editors[i].checklist) editors[i].checklist->clear_hover();
  }
  return changed;
}

std::optional<DataEdit> DataPanel::pointer_up(double xd, double yd, FontSystem& fonts) {
  const float x = float(xd), y = float(yd);
  // Drags end before any of the early returns, so a release that is swallowed or goes to the
  // picker cannot leave one running.
  column_drag.reset();
  text_press = false;
  for (PropertyEditor& e : editors) {
    if (e.checklist) e.checklist->end_drag();
  }
  if (swallow_release) {
    swallow_release = false;
    return std::nullopt;
  }
  if (picker && popup) {
    // Copied because `popup` is reset before the row is last used.
    const std::size_t row = *popup;
    const CalendarOutcome out =
        picker->pointer_up(editors[row].date_ref(), x, y, today, range_presets, date_presets, metrics, fonts);
    if (out.close) {
      picker.reset();
      popup.reset();
      // The input shows the editor's own date again whether or not the picker commits; only a
      // commit also gives an edit.
      reshow_date(row);
      dirty = true;
      if (out.commit) return date_edit(row);
    }
    return std::nullopt;
  }
  if (defaults_button.pressed) {
    defaults_button.pressed = false;
    // Released outside, the button is just disarmed and no defaults are loaded.
    if (contains_point(defaults_button.rect, x, y)) return DataEdit{DataEdit::LoadDefaults{}};
  }
  if (const std::optional<bool> now = release_check(leaf_check, x, y))
    return DataEdit{DataEdit::SetIncludeLeaves{*now}};
  if (const std::optional<bool> now = release_check(total_check, x, y)) return DataEdit{DataEdit::SetShowTotals{*now}};
  std::optional<DataEdit> result;
  for (std::size_t c = 0; c < 3; ++c) {
    for (const RowSlot& slot : column_rows(c)) {
      PropertyEditor& e = editors[slot.row];
      if (e.kind != PropertyKindCode::Check) continue;
      if (const std::optional<bool> now = release_check(e.toggle, x, y)) {
        result = DataEdit{DataEdit::SetProperty{rows[slot.row].id, PropertyValue{PropertyValue::Vanilla{*now ? "true" : "false"}}}};
      }
    }
  }
  // The loop above sees only the rows `column_rows` returns. A box armed and then scrolled out is
  // disarmed here, so a later release cannot toggle it.
  for (PropertyEditor& e : editors) e.toggle.pressed = false;
  return result;
}

bool DataPanel::pointer_leave() {
  bool changed = false;
  // Leaving ends a selection drag, but `column_drag` is kept, so a scrollbar drag goes on when the
  // pointer returns.
  text_press = false;
  if (picker) {
    changed = picker->pointer_leave(popup && *popup < editors.size() ? editors[*popup].date_ref() : DateEditorRef{});
  }
  changed = changed || defaults_button.hover || leaf_check.hover || total_check.hover;
  defaults_button.hover = leaf_check.hover = total_check.hover = false;
  for (std::size_t c = 0; c < 3; ++c) {
    // A column whose bar is already invisible needs no repaint.
    changed = changed || (column_hovered[c] && fades[c] != 0);
    column_hovered[c] = false;
  }
  for (PropertyEditor& e : editors) {
    changed = changed || e.toggle.hover;
    e.toggle.hover = false;
    if (e.checklist) {
      changed = changed || e.checklist->hovered || e.checklist->header_hovered;
      e.checklist->clear_hover();
    }
  }
  return changed;
}

// Returns whether the wheel was used. Open combo lists come first wherever the pointer is, then a
// check list under it, then the column.
bool DataPanel::wheel(double xd, double yd, float delta) {
  const float x = float(xd), y = float(yd);
  if (type_combo.is_open() && type_combo.popup) {
    type_combo.popup->dropdown.list.scroll_by(delta);
    for (PropertyEditor& e : editors) {
      if (e.combo.popup) e.combo.popup->dropdown.list.scroll_by(delta);
    }
    return true;
  }
  bool any = false;
  for (PropertyEditor& e : editors) {
    if (e.combo.popup) {
      e.combo.popup->dropdown.list.scroll_by(delta);
      any = true;
    }
  }
  if (any) return true;
  if (y < content_top() || y > content_bottom()) return false;
  for (std::size_t c = 0; c < 3; ++c) {
    for (const RowSlot& slot : column_rows(c)) {
      PropertyEditor& e = editors[slot.row];
      // A list that cannot move further in this direction is passed over, so the wheel goes on to
      // scroll the column instead of getting stuck.
      if (!e.checklist || !contains_point(e.checklist->frame, x, y) || !e.checklist->can_scroll(delta)) continue;
      // Over the frame but off the options, such as on the header, the first call is refused. It
      // is repeated with a point just inside the list, so the whole frame scrolls it.
      if (!e.checklist->wheel(x, y, delta)) {
        e.checklist->wheel(e.checklist->list_area.x + 1, e.checklist->list_area.y + 1, delta);
      }
      return true;
    }
  }
  for (std::size_t c = 0; c < 3; ++c) {
    if (!column_shown(c) || x < column_x(c) || x > column_x(c) + column_width(c)) continue;
    if (c == 0 && single_pinned_list()) return false;
    const float before = clamped_scroll(c);
    // Starts from the clamped offset, so one left too large by shrunken content takes effect at
    // once. With a limit of 600, 580 plus 40 gives 600; the next step changes nothing and returns
    // false.
    const float after = std::clamp(before + delta, 0.0f, std::max(column_content_height(c) - viewport_height(), 0.0f));
    if (std::fabs(after - before) <= kScrollEpsilon) return false;
    scroll_offsets[c] = after;
    // The picker was placed beside its field, which has just moved.
    if (picker) dismiss_popups();
    return true;
  }
  return false;
}

// ---- keys ---------------------------------------------------------------------------------

std::optional<DataEdit> DataPanel::insert_text(std::string_view text, FontSystem& fonts) {
  // The name and text rows return their whole new text after each insertion: typing 1 and then 2
  // gives "1", then "12". A focused list only filters its options, and a date yields nothing until
  // it is committed.
  if (focus.kind == DataFocus::Kind::Name) {
    name_input.insert_text(text);
    name_input.layout(fonts);
    return DataEdit{DataEdit::SetName{name_input.input.text()}};
  }
  if (focus.kind != DataFocus::Kind::Row || focus.row >= editors.size()) return std::nullopt;
  PropertyEditor& e = editors[focus.row];
  if (e.kind == PropertyKindCode::List && e.checklist) {
    e.checklist->insert_text(text, fonts);
    return std::nullopt;
  }
  e.input.insert_text(text);
  e.input.layout(fonts);
  if (e.kind != PropertyKindCode::Text) return std::nullopt;
  const std::string now = e.input.input.text();
  DataEdit::SetProperty set{rows[focus.row].id, std::nullopt};
  // An emptied text removes the property instead of storing an empty string.
  if (!now.empty()) set.value = PropertyValue{PropertyValue::Vanilla{now}};
  return DataEdit{std::move(set)};
}

// Follows the same routes as `insert_text`. Deleting the last character of a text row removes its
// property, while an emptied name is still sent as an empty text.
std::optional<DataEdit> DataPanel::backspace(FontSystem& fonts) {
  if (focus.kind == DataFocus::Kind::Name) {
    name_input.input.backspace();
    name_input.layout(fonts);
    return DataEdit{DataEdit::SetName{name_input.input.text()}};
  }
  if (focus.kind != DataFocus::Kind::Row || focus.row >= editors.size()) return std::nullopt;
  PropertyEditor& e = editors[focus.row];
  if (e.kind == PropertyKindCode::List && e.checklist) {
    e.checklist->backspace(fonts);
    return std::nullopt;
  }
  e.input.input.backspace();
  // The text was changed directly in the model, so the field must be laid out again for its caret
  // and scroll position to fit.
  e.input.layout(fonts);
  if (e.kind != PropertyKindCode::Text) return std::nullopt;
  const std::string now = e.input.input.text();
  DataEdit::SetProperty set{rows[focus.row].id, std::nullopt};
  if (!now.empty()) set.value = PropertyValue{PropertyValue::Vanilla{now}};
  return DataEdit{std::move(set)};
}

// Undoes one layer per call: open popups first, then a date being typed, and only then the plain
// focus. The result tells whether something was done.
bool DataPanel::close_popups(FontSystem& fonts) {
  if (has_popup()) {
    dismiss_popups();
    return true;
  }
  if (focus.kind == DataFocus::Kind::Row && focus.row < editors.size()) {
    const PropertyKindCode k = editors[focus.row].kind;
    if (k == PropertyKindCode::Date || k == PropertyKindCode::DateRange) {
      // Here the typed date is dropped and the editor's own text comes back, whereas a press
      // elsewhere would try to commit it. It must happen before the focus is cleared, which holds
      // the row.
      reshow_date(focus.row);
      editors[focus.row].input.layout(fonts);
      focus = {};
      return true;
    }
  }
  return commit_focus();
}

}  // namespace dataview_config
