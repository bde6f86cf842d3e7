// The field picker's view: construction and restyling, geometry, the view
// work of prepare, painting, the floating layer and the animations.
//
// Sections:
//   construction and look
//   geometry
//   prepare (view work)
//   paint
//   floating layer
//   animation
#include <algorithm>
#include <chrono>
#include <cmath>

#include "dataview-config/picker.hpp"
#include "table/panes.hpp"
#include "ui-core/segmented.hpp"

namespace dataview_config {

// Takes all sizes from the grid's density preset, so the search field and the grids scale
// together. The initializer is positional: its order must follow the fields of SearchMetrics.
ui_core::SearchMetrics search_metrics(std::uint32_t density) {
  const table::GridDensity d = table::GridDensity::preset(density);
  return ui_core::SearchMetrics{d.text_size,           d.line_height,           d.control_height,   d.inset,
                                d.secondary_text_size, d.secondary_line_height, d.small_text_size,
                                d.small_line_height};
}

namespace {

// Weight and width limit are set before layout(), so the final layout pass works from both. Weight
// 400 is taken as what Label::make already gives and is not set again.
ui_core::Label make_label(std::string_view text, float size, float line, float max_w, std::uint16_t weight,
                          FontSystem& fonts) {
  ui_core::Label l = ui_core::Label::make(std::string(text), size, line, fonts);
  if (weight != 400) l.set_weight(weight, fonts);
  l.max_width = max_w;
  l.layout(fonts);
  return l;
}

// Durations in seconds. animate() adds dt divided by one of these to a progress value that runs
// from 0 to 1, so a 0.03 s frame moves a 0.15 s lift on by 0.2.
constexpr float kLiftSeconds = 0.15f;
constexpr float kDropSeconds = 0.15f;
constexpr float kSettleSeconds = 0.18f;
constexpr float kFadeSeconds = 0.18f;
// Length of the tail of the flash, not of the whole flash: paint() clamps flash_left / 0.48 to 1,
// so the outline stays at full strength until 0.48 s remain and is at half strength with 0.24 s
// left.
constexpr float kFlashFadeSeconds = 0.48f;

}  // namespace

// ---- construction and look -------------------------------------------------------

void FieldPicker::style_grids() {
  // Copies the current metrics into both grids, so metrics must be up to date before this runs.
  const auto [gutter, thumb] = metrics.scrollbar_pair();
  for (table::Table* g : {&selected_grid, &available_grid}) {
    g->text_metrics = text_engine::Metrics{metrics.text_size(), metrics.line_height()};
    g->row_height = metrics.row_height();
    g->scrollbar_width = gutter;
    g->scrollbar_thickness = thumb;
    g->scrollbar_inset = metrics.scrollbar_inset_pair().first;
    // Cached labels and drawing commands were made for the old sizes. Left in place, they could be
    // drawn at the old text size inside rows of the new height.
    g->label_cache.clear();
    g->display_list.clear();
  }
}

// Builds a picker with default metrics and density 1 for the search field. place() later supplies
// the real metrics and restyles the same parts.
FieldPicker FieldPicker::make(FontSystem& fonts) {
  FieldPicker p;
  p.selected_grid = table::Table::make();
  p.available_grid = table::Table::make();
  p.search = ui_core::SearchField<std::size_t>::with_text("Search fields\u2026", "", nullptr, search_metrics(1), fonts);
  p.shape_choice = ui_core::SegmentStrip::with_len(2);
  p.style_grids();
  p.install_header_painter();
  p.install_row_painter();
  p.search.source = [] { return 0.0f; };
  p.remove_button.enabled = 1;
  // steady_clock does not jump when the system time is changed. Its starting point is arbitrary,
  // so differences between two readings carry meaning but a single reading does not.
  p.clock = [] {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  };
  return p;
}

// Stores the metrics first, because style_grids() and the geometry methods read them from the
// member and not from the argument.
void FieldPicker::place(const PanelMetrics& m, FontSystem& fonts) {
  metrics = m;
  // The search field stops growing at density 2, while the grids follow the metrics as given:
  // density 3 still yields the field style of density 2.
  search.field.apply_style(ui_core::search_field_style(search_metrics(std::min<std::uint32_t>(m.density, 2))), fonts);
  // Dropping both labels makes prepare_view() shape them again with the new field style.
  query_label.reset();
  placeholder_label.reset();
  style_grids();
  rebuild_available_grid();
  rebuild_selected_grid(fonts);
  texts_dirty = true;
}

// Restyles without new metrics: the field gets its own current style again and the two field
// labels are dropped for reshaping. Unlike place(), it rebuilds the selected grid but merely
// restyles the available one.
void FieldPicker::apply_look(FontSystem& fonts) {
  style_grids();
  search.field.apply_style(search.field.style, fonts);
  query_label.reset();
  placeholder_label.reset();
  rebuild_selected_grid(fonts);
  texts_dirty = true;
}

// Without a clock the time stands at 0, so callers need no check of their own.
double FieldPicker::now() const { return clock ? clock() : 0.0; }

// ---- geometry ------------------------------------------------------------------

float FieldPicker::effective_available_width() const {
  // A width of 0 means that the left column is gone: selected_rect() then starts at the left edge,
  // and paint() skips the search field, the available list and its heading.
  if (mode == PickerMode::ReadOnly && available.empty()) return 0;
  return metrics.available_width();
}

float FieldPicker::list_top() const {
  // Adds up the search band, a gap, one line of headings and another gap. paint() places the
  // headings and their rule from the same terms, so a change here has to be made there too.
  return bounds.y + metrics.band_height() + metrics.small_gap() + metrics.small_line_height() + metrics.medium_gap();
}

float FieldPicker::note_height() const {
  // Without lines the gap is dropped as well, so the available list reaches down to the bottom of
  // the bounds.
  if (note_lines.empty()) return 0;
  return float(note_lines.size()) * metrics.small_line_height() + metrics.column_gap();
}

Rect FieldPicker::search_rect() const {
  // The height is the band less a small gap, the same as that of the Pivot / Tree control, which
  // keeps both level.
  return {bounds.x, bounds.y, effective_available_width(), metrics.band_height() - metrics.small_gap()};
}

namespace {
// The gap counts only beside a visible column. With the column at 0 the selected list would
// otherwise start one gap in from the left.
float side_width(float ae, float gap) { return ae > 0 ? ae + gap : 0; }
}  // namespace

Rect FieldPicker::selected_rect() const {
  const float s = side_width(effective_available_width(), metrics.column_gap());
  const float t = list_top();
  // Takes the width left over by the column and its gap: bounds 600 wide with a column of 200 and
  // a gap of 12 give a list 388 wide at offset 212. Both sides stay at least 1 in cramped bounds.
  return {bounds.x + s, t, std::max(bounds.width - s, 1.0f), std::max(bounds.y + bounds.height - t, 1.0f)};
}

Rect FieldPicker::available_rect() const {
  const float t = list_top();
  // Leaves room for the feed note at the bottom. paint() starts the note where this rectangle
  // ends, using the same minimum of 1.
  return {bounds.x, t, effective_available_width(), std::max(bounds.y + bounds.height - t - note_height(), 1.0f)};
}

Rect FieldPicker::remove_square(Rect row) {
  // The square leaves 2 above and below in the row, up to a side of 24: a row of 26 gives 22, a
  // row of 40 gives 24. Its centre stays 16 from the right edge whatever its size.
  const float k = std::min(row.height - 4, 24.0f);
  return {row.x + row.width - 16 - k / 2, row.y + (row.height - k) / 2, k, k};
}

bool FieldPicker::selected_rows_moving() const {
  // Covers shifted rows, a landing row, sweeps and ghosts. While one of them is present,
  // prepare_view() withholds the remove button and animate() holds back the fade-in.
  return !selected_grid.row_offsets.empty() || selected_grid.landing_row.has_value() ||
         !selected_grid.sweeps.empty() || !selected_grid.ghosts.empty();
}

Rect FieldPicker::clipped_to_body(const table::Table& grid, Rect r) const {
  // Uses the larger of the two header heights, so a row scrolled partly under the header is cut at
  // the header's lower edge.
  const float top = grid.rect.y + std::max(grid.header_height(), grid.header_row_height);
  const float bottom = grid.rect.y + grid.rect.height;
  const float y0 = std::max(r.y, top), y1 = std::min(r.y + r.height, bottom);
  // The height goes negative for a row wholly outside the body, so callers must test it. With a
  // body from 100 to 300, a row from 80 to 110 gives 10, and a row from 310 to 340 gives -10.
  return {r.x, y0, r.width, y1 - y0};
}

FieldPicker::GhostPose FieldPicker::ghost_pose() const {
  GhostPose g;
  if (!drag) return g;
  const PickerDrag& d = *drag;
  // Where the card belongs once lifted: under the pointer, shifted by the point at which it was
  // grabbed.
  const Rect target{float(d.current_x) - d.grab_x, float(d.current_y) - d.grab_y, d.ghost_width,
                    available_grid.row_height};
  if (d.lift && d.lift_t < 1) {
    // The source row moved by the pointer's travel since the lift began. Blending from this and
    // not from the resting row keeps the card with the pointer while it changes shape.
    const Rect moved{d.lift->source.x + float(d.current_x - d.lift->start_x),
                     d.lift->source.y + float(d.current_y - d.lift->start_y), d.lift->source.width,
                     d.lift->source.height};
    g.rect = blend(moved, target, d.lift_t);
    g.inset = blend(d.lift->inset, 18, d.lift_t);
    g.card_alpha = ease_out(d.lift_t);
  } else {
    // With no lift, or once it is complete, inset and card_alpha keep the defaults of GhostPose.
    g.rect = target;
  }
  return g;
}

// ---- prepare (view work) ---------------------------------------------------------

void FieldPicker::prepare_view(FontSystem& fonts, const table::TableStyle& style) {
  // The plain column width and not the effective one, so the labels below keep their width limit
  // even when the column is collapsed.
  const float a = metrics.available_width();
  // Search field and its labels.
  search.field.rect = search_rect();
  search.field.layout(fonts);
  const std::string text = search.field.input.text();
  // The query is shaped again only when its text differs from the cached copy or the label was
  // dropped, which spares the work on frames without typing.
  if (!query_label || text != query_text_cache) {
    // The limit of 2000 lets a long query run past the field. paint() shifts it by hscroll and
    // clips it to the field.
    query_label = make_label(text, search.field.style.font_size, search.field.style.line_height, 2000, 400, fonts);
    query_text_cache = text;
  }
  if (!placeholder_label) {
    placeholder_label =
        make_label(search.field.placeholder, search.field.style.font_size, search.field.style.line_height, a, 400, fonts);
  }
  // Pivot / Tree control.
  const float w = shape_choice.total_width();
  // Right-aligned from its total width, so the control grows to the left.
  shape_choice.rect = {bounds.x + bounds.width - w, bounds.y, w, metrics.band_height() - metrics.small_gap()};
  const bool editable = mode == PickerMode::Editable;
  shape_choice.interactive = editable;
  // One flag per segment. Sizing the list from widths keeps the two lengths equal.
  shape_choice.enabled.assign(shape_choice.widths.size(), editable);
  // Lists.
  selected_grid.rect = selected_rect();
  // The grid gets its rectangle first and is painted here, ahead of the row_rect() lookups further
  // down that place the hole, the remove button and the flash.
  selected_grid.paint(fonts, style, scale);
  if (available_ready) {
    available_grid.rect = available_rect();
    available_grid.paint(fonts, style, scale);
  }
  // Ghost and the lifted row's hole.
  if (drag && drag->started && !ghost_label) {
    // Built once and then kept for the drag. The line height of 18 is the value paint_card() uses
    // to centre the text, so the two must agree.
    ghost_label = make_label(drag->ghost_text, 13, 18, a, 500, fonts);
  }
  lift_hole.reset();
  std::optional<std::string> hole_key;
  // A drag that started in the available list marks its source row. A settling row takes that
  // place only when no drag has started, so the current drag wins over the previous drop.
  if (drag && drag->started && !drag->from_selected) hole_key = drag->key;
  if (settle && (!drag || !drag->started)) hole_key = settle->key;
  if (hole_key && available_ready) {
    if (auto r = available_grid.row_rect(*hole_key)) {
      const Rect c = clipped_to_body(available_grid, *r);
      // A sliver of 6 or less is not worth marking. The test also discards the negative heights
      // that clipped_to_body() returns for rows out of view.
      if (c.height > 6) lift_hole = c;
    }
  }
  if (!remove_glyph) remove_glyph = make_label("\u2715", 11, 14, 20, 400, fonts);
  // Remove button.
  if (!editable || selected_rows_moving()) {
    // With rows in motion, or in a picker that cannot be edited, the button would sit on the wrong
    // row or offer something not allowed. Clearing the pressed key also abandons a press in
    // progress.
    hover_key.reset();
    pressed_remove_key.reset();
    remove_button.hover = false;
    remove_button.pressed = false;
  } else {
    // Finds the hovered row again from the last pointer position, so the button returns after the
    // rows come to rest even if the pointer has not moved. Keys without a field id are passed
    // over.
    if (!hover_key && last_pointer) {
      if (auto key = selected_grid.row_at_y(last_pointer->first, last_pointer->second)) {
        if (field_id_of_key(*key)) hover_key = std::move(*key);
      }
    }
    if (hover_key) {
      std::optional<Rect> row = selected_grid.row_rect(*hover_key);
      const float body_top = selected_grid.rect.y + std::max(selected_grid.header_height(), selected_grid.header_row_height);
      const float bottom = selected_grid.rect.y + selected_grid.rect.height;
      if (row) {
        const Rect sq = remove_square(*row);
        // The whole square has to fit between header and lower edge. On a row that is partly
        // scrolled out the hover is dropped instead of drawing a cut button.
        if (sq.y >= body_top && sq.y + sq.height <= bottom) {
          remove_button.rect = sq;
          if (last_pointer) {
            remove_button.hover = remove_button.enabled != 0 &&
                                  sq.contains(float(last_pointer->first), float(last_pointer->second));
          }
        } else {
          hover_key.reset();
        }
      } else {
        hover_key.reset();
      }
    }
  }
  // Flash outline.
  flash_rect.reset();
  // Looked up afresh on each prepare, so the outline follows its row through scrolling and
  // movement. A row without a rectangle gets no outline.
  if (flash_key) {
    if (auto r = selected_grid.row_rect(*flash_key)) {
      const Rect c = clipped_to_body(selected_grid, *r);
      if (c.height > 6) flash_rect = c;
    }
  }
}

// ---- paint -------------------------------------------------------------------

void FieldPicker::paint(Paint& painter, const Palette& p, float opacity) const {
  const float x = bounds.x, y = bounds.y;
  const float ae = effective_available_width();
  const float s = side_width(ae, metrics.column_gap());
  const float bh = metrics.band_height() - metrics.small_gap();
  const Rgba muted = packed_colour(p.text_muted, opacity);
  // 1-2. Search field.
  if (ae > 0) {
    const ui_core::TextField& f = search.field;
    paint_frame(painter, search_rect(), search.focused, p, opacity);
    if (search.focused) {
      if (f.selection_span) {
        painter.fill_rect({x + f.style.inset + f.selection_span->first, y + 5, f.selection_span->second, bh - 10},
                          paint_colour(colours::text_selection(p), opacity));
      }
      if (caret_shown) {
        painter.fill_rect({x + f.style.inset + f.caret_x, y + 6, 1.5f, bh - 12}, paint_colour(colours::caret(p), opacity));
      }
    }
    // A focused but empty field counts as typed, so the placeholder disappears as soon as the
    // field has the focus.
    const bool typed = !f.input.text().empty() || search.focused;
    const ui_core::Label* label = typed ? (query_label ? &*query_label : nullptr)
                                        : (placeholder_label ? &*placeholder_label : nullptr);
    if (label) {
      painter.text(label->buffer, x + f.style.inset - f.hscroll, y + (bh - f.style.line_height) / 2,
                   {x + 2, y, std::max(ae - 4, 0.0f), bh}, packed_colour(typed ? p.text : p.text_muted, opacity));
    }
  }
  // 3-4. Headings and the header rule.
  const float heading_y = y + metrics.band_height() + metrics.small_gap();
  bool any_heading = false;
  if (ae > 0 && available_title) {
    painter.text(available_title->buffer, x + 2, heading_y, bounds, muted);
    any_heading = true;
  }
  if (selected_title) {
    painter.text(selected_title->buffer, x + s + 2, heading_y, bounds, muted);
    any_heading = true;
  }
  if (any_heading) {
    const float rule_y = heading_y + metrics.small_line_height() + metrics.medium_gap() / 2;
    // The rule ends at rule_end when that is set, otherwise at the right edge of the selected
    // list. The clamp to 0 below covers an end to the left of the start.
    const float end = rule_end ? *rule_end : x + s + std::max(bounds.width - s, 1.0f);
    painter.fill_rect({x, rule_y, std::max(end - x, 0.0f), 1}, faded(rule_colour(on_window_background, p), opacity));
  }
  // 5. Pivot / Tree.
  if (shape_choice.rect.width > 0) {
    const ui_core::SegmentedStyle st = ui_core::segmented::paint_background(painter, shape_choice, p, opacity);
    // Stops at the shorter of the two lists, so a segment without a label is left blank and not
    // read out of range.
    for (std::size_t i = 0; i < st.segments.size() && i < shape_labels.size(); ++i) {
      const ui_core::SegmentStyle& seg = st.segments[i];
      const ui_core::Label& l = shape_labels[i];
      painter.text(l.buffer, seg.rect.x + (seg.rect.width - l.shown_width) * 0.5f,
                   seg.rect.y + (seg.rect.height - metrics.line_height()) * 0.5f, seg.rect,
                   packed_colour(seg.text, ui_paint::argb_alpha(seg.text) * seg.alpha * st.opacity));
    }
  }
  // 6-7. Lists.
  selected_grid.draw(painter);
  const float t = list_top();
  if (ae > 0) {
    if (available_ready) {
      available_grid.draw(painter);
    } else if (loading_label) {
      painter.text(loading_label->buffer, x + 8, t + 16, available_rect(), muted);
    }
  }
  // 8. Feed note.
  if (!note_lines.empty()) {
    const float n = note_height();
    // Repeats the lower edge of available_rect(): with the bounds ending at 500, a list top of 80
    // and a note of 40, the list is 380 high and the note starts at 460.
    const float y0 = t + std::max(y + bounds.height - t - n, 1.0f);
    const Rect block{x, y0, ae, n};
    for (std::size_t i = 0; i < note_lines.size(); ++i) {
      painter.text(note_lines[i].buffer, x + 8, y0 + metrics.column_gap() + float(i) * metrics.small_line_height(),
                   block, muted);
    }
  }
  // 9. Flash outline.
  if (flash_key && flash_rect) {
    const Rect r = *flash_rect;
    // Full strength until the last 0.48 s, then a linear fade. The row's own opacity is multiplied
    // in, so the outline does not stand out over a row that is still fading.
    const float a = std::clamp(flash_left / kFlashFadeSeconds, 0.0f, 1.0f) * selected_grid.row_opacity(*flash_key);
    const Rgba c = paint_colour(p.accent, opacity * a);
    painter.fill_rect({r.x, r.y, r.width, 2}, c);
    painter.fill_rect({r.x, r.y + r.height - 2, r.width, 2}, c);
    // The side strips leave out the 2 at top and bottom that the horizontal ones already cover.
    // Overlapping corners would look darker while the colour is translucent.
    painter.fill_rect({r.x, r.y + 2, 2, r.height - 4}, c);
    painter.fill_rect({r.x + r.width - 2, r.y + 2, 2, r.height - 4}, c);
  }
  // 10. Remove button.
  if (hover_key && !drag && remove_button.rect.width > 0) {
    const Rect sq = remove_button.rect;
    // The button fades along with the row it belongs to.
    const float row_a = selected_grid.row_opacity(*hover_key) * opacity;
    float rad = sq.width / 2;
    // Half the side is the largest radius that makes sense, giving a circle: a square of 24 is
    // rounded by at most 12, even if the palette's radius is larger.
    rad = std::isnan(rad) ? p.radius : std::min(p.radius, rad);
    // The pressed look needs the pointer still over the button. After dragging off, the fill
    // disappears although the press is still held.
    if (remove_button.pressed && remove_button.hover) {
      painter.fill_rounded_rect(sq, {rad, rad, rad, rad}, paint_colour(p.selection, row_a));
    } else if (remove_button.hover) {
      painter.fill_rounded_rect(sq, {rad, rad, rad, rad}, paint_colour(colours::accent_hover(p), row_a));
    }
    if (remove_glyph) {
      const std::uint32_t c = remove_button.hover ? colours::text_emphasis(p) : p.text_faint;
      painter.text(remove_glyph->buffer, sq.x + (sq.width - remove_glyph->shown_width) / 2,
                   sq.y + (sq.height - metrics.small_line_height()) / 2, sq, packed_colour(c, row_a));
    }
  }
}

// ---- floating layer ------------------------------------------------------------

void FieldPicker::paint_card(Paint& painter, const Palette& p, float opacity, Rect r, float inset, float card_alpha,
                             float text_alpha, const ui_core::Label* label) const {
  if (card_alpha > 0.001f) {
    const float rad = p.radius + 1;
    // The card is 1 larger than r on each side, so its border lies outside the row area. The
    // radius grows by the same 1 to keep the corners parallel.
    painter.layer_bordered_rounded_rect({r.x - 1, r.y - 1, r.width + 2, r.height + 2}, 1, {rad, rad, rad, rad},
                                        paint_colour(p.border, opacity * card_alpha),
                                        paint_colour(colours::surface(p), opacity * card_alpha));
  }
  if (label && text_alpha > 0.001f) {
    float tx = r.x + inset, ty = r.y + (r.height - 18) / 2;
    // Snaps the text origin to whole device pixels: at scale 1.5, x 10.3 becomes 15.45, rounds to
    // 15 and returns as 10. A scale of 0 would divide by zero, hence the test.
    if (scale > 0) {
      tx = std::round(tx * scale) / scale;
      ty = std::round(ty * scale) / scale;
    }
    painter.text(label->buffer, tx, ty, r, packed_colour(p.text, text_alpha * opacity));
  }
}

// Draws from back to front: the dimmed source row, a settling row, a fading drop, then the dragged
// card, which so stays on top of the others.
void FieldPicker::paint_overlay(Paint& painter, const Palette& p, float opacity) const {
  const bool started = drag && drag->started;
  if ((started || settle) && lift_hole) {
    const Linear& s = colours::scrim(p);
    painter.fill_rect(*lift_hole, paint_colour(s, opacity * 0.6f));
  }
  if (settle && settle_label) {
    const PickerSettle& st = *settle;
    // The card fades out while its text travels at full strength, so on arrival just the text
    // remains, at the inset it has in the row.
    paint_card(painter, p, opacity, blend(st.from, st.to, st.t), blend(st.from_inset, st.to_inset, st.t),
               (1 - st.t) * st.card_alpha, 1, &*settle_label);
  }
  if (drop_fade) {
    const PickerDropFade& f = *drop_fade;
    // Here card and text fade together on the spot, unlike the settling row above.
    paint_card(painter, p, opacity, f.rect, f.inset, (1 - f.t) * f.card_alpha, 1 - f.t,
               drop_label ? &*drop_label : nullptr);
  }
  if (started && ghost_label) {
    const GhostPose g = ghost_pose();
    paint_card(painter, p, opacity, g.rect, g.inset, g.card_alpha, 1, &*ghost_label);
  }
}

// ---- animation -------------------------------------------------------------------

bool FieldPicker::animate(float dt) {
  bool moving = selected_grid.tick(dt);
  // The tick stands on the left of the operator so that it runs even when the first grid is
  // already moving. Swapped round, the available grid would freeze during such frames.
  moving = available_grid.tick(dt) || moving;
  // Fading out stops at t = 1 but remains in this state and keeps reporting motion, as this method
  // does not switch it to another kind.
  if (fade.kind == PlacementFade::Kind::FadeOut) {
    fade.t = std::min(1.0f, fade.t + dt / kFadeSeconds);
    moving = true;
  } else if (fade.kind == PlacementFade::Kind::FadeIn) {
    moving = true;
    // Fading in waits until the selected rows have come to rest. It reports motion meanwhile, so
    // frames keep coming.
    if (!selected_rows_moving()) {
      fade.t = std::min(1.0f, fade.t + dt / kFadeSeconds);
      if (fade.t >= 1.0f) fade = PlacementFade{};
    }
  }
  if (drag && drag->started && drag->lift_t < 1) {
    drag->lift_t = std::min(1.0f, drag->lift_t + dt / kLiftSeconds);
    moving = true;
  }
  if (settle) {
    // Set before the end test, so the step on which the row settles still counts as motion and the
    // finished state gets painted.
    moving = true;
    settle->t += dt / kSettleSeconds;
    if (settle->t >= 1) {
      settle.reset();
      // The label goes together with its animation, since paint_overlay() needs both and the next
      // one brings its own text.
      settle_label.reset();
    }
  }
  if (drop_fade) {
    moving = true;
    drop_fade->t += dt / kDropSeconds;
    if (drop_fade->t >= 1) {
      drop_fade.reset();
      drop_label.reset();
    }
  }
  if (flash_key) {
    moving = true;
    flash_left -= dt;
    // Dropping the key ends the flash: prepare_view() and paint() both test it.
    if (flash_left <= 0) flash_key.reset();
  }
  return moving;
}

}  // namespace dataview_config
