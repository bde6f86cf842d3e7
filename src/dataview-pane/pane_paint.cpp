/*
 * Draws the pane from its laid-out rectangles and labels, back to front: canvas, header and region
 * panels, bands, status bar and drawer, then the table, then the chart. `paint` runs that
 * sequence, while `paint_overlay` is a separate entry for the tooltip, zoom popover and context
 * menu and has to run after it for them to lie on top. Stored rectangles are in pane coordinates;
 * the scoped `Placed` object adds the caller's offset, the table's zoom and the clip, and undoes
 * them when its block ends. The grid and the chart bring their own layout up to date with the
 * fonts just before they are drawn.
 */
#include <algorithm>
#include <cmath>
#include <optional>

#include "chart/chart.hpp"
#include "dataview-pane/pane.hpp"
#include "perf/perf.hpp"
#include "ui-core/segmented.hpp"

// Painting of the pane. Everything here only reads what `prepare` laid out;
// nothing is shaped or measured while painting.
//
// Sections: placing a painter (offset, zoom, clip); header buttons; the
// header and status bar; the table; the chart; the whole sequence; the
// floating layer.

namespace dataview_pane {

namespace {

// Indexed by the numeric value of a MessageKind other than NoKind, so the order info, warning,
// error has to match the enum, `badge_colours` and the headings in `prepare_texts`.
const char* const kBadgeIcons[3] = {"info", "warning", "x-circle"};

// Red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7; each cast drops the higher bits.
// 0xFF336699 gives red 0x33, green 0x66 and blue 0x99.
ui_paint::Rgba argb(std::uint32_t c) {
  return {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), ui_paint::argb_alpha(c)};
}
ui_paint::Rgba lin(const ui_paint::Linear& c) { return ui_paint::Rgba::from_linear(c); }
ui_paint::Radii radii_all(float v) { return {v, v, v, v}; }
// Top of a text line centred vertically in `r`: y 10, height 30 and a line of 20 give 15. A line
// taller than the rectangle starts above it.
float line_y(const Rect& r, float line_height) { return r.y + (r.height - line_height) / 2; }

const char* status_icon(StatusState s) {
  switch (s) {
    case StatusState::NoData: return "clock-counter-clockwise";
    case StatusState::Requesting: return "arrows-clockwise";
    case StatusState::Cached: return "warning";
    case StatusState::Refreshing: return "arrows-clockwise";
    case StatusState::RefreshFailed: return "x-circle";
    case StatusState::Live: return "wave-sine";
    case StatusState::DataAsOf: return "clock-counter-clockwise";
  }
  // Reached only by a value outside the enumerators; with no default case, a compiler can point
  // out a state that was added but not handled.
  return "clock-counter-clockwise";
}

ui_paint::Rgba status_colour(StatusState s, const ui_paint::Palette& p) {
  switch (s) {
    case StatusState::Requesting:
    case StatusState::Cached:
    case StatusState::Refreshing: return argb(p.warning_text);
    case StatusState::RefreshFailed: return argb(p.danger);
    case StatusState::Live: return argb(p.success);
    // NoData and DataAsOf land here, as would a newly added state.
    default: return argb(p.text_muted);
  }
}

std::array<ui_paint::Rgba, 3> badge_colours(const ui_paint::Palette& p) {
  return {argb(p.accent_argb), argb(p.warning_text), argb(p.danger)};
}

// ------------------------------------------------------- placing a painter

// A painter whose coordinates are moved by (dx, dy) and scaled by s, cut at
// `clip` (given in the outer painter's coordinates). Used for painters that
// are not the toolkit painter (recording painters in tests): texts keep
// their laid-out size.
class MovedPaint final : public ui_paint::Paint {
 public:
  // Keeps a reference to `inner`, which has to outlive this object.
  MovedPaint(ui_paint::Paint& inner, float dx, float dy, float s, std::optional<Rect> clip)
      : inner_(inner), dx_(dx), dy_(dy), s_(s), clip_(clip) {}

  // The target call takes no clip, so the clip is applied by shrinking the rectangle itself; when
  // nothing is left, nothing is drawn.
  void fill_rect(Rect r, ui_paint::Rgba c) override {
    const Rect t = cut(map(r));
    if (ui_paint::non_empty(t)) inner_.fill_rect(t, c);
  }
  void fill_rounded_rect(Rect r, ui_paint::Radii radii, ui_paint::Rgba c) override {
    inner_.fill_rounded_rect(map(r), scaled(radii), c);
  }
  void stroke_rect(Rect r, float w, ui_paint::Rgba c) override { inner_.stroke_rect(map(r), w * s_, c); }
  void bordered_rounded_rect(Rect r, float w, ui_paint::Radii radii, ui_paint::Rgba border,
                             ui_paint::Rgba fill) override {
    inner_.bordered_rounded_rect(map(r), w * s_, scaled(radii), border, fill);
  }
  // The inner painter decides the inset in its own coordinates, and the answer is mapped back by
  // the inverse of `map`, so `s_` must not be zero. With dx 100 and scale 2, x 10 goes in as 120;
  // an answer of 121 comes back as 10.5.
  std::pair<Rect, float> inset_rect(Rect r, float w) override {
    auto [in, width] = inner_.inset_rect(map(r), w * s_);
    return {{(in.x - dx_) / s_, (in.y - dy_) / s_, in.width / s_, in.height / s_}, width / s_};
  }
  void text(const text_engine::Buffer& layout, float x, float y, Rect clip, ui_paint::Rgba c) override {
    inner_.text(layout, dx_ + x * s_, dy_ + y * s_, cut(map(clip)), c);
  }
  void icon(std::string_view name, Rect r, Rect clip, ui_paint::Rgba c) override {
    inner_.icon(name, map(r), cut(map(clip)), c);
  }
  void embed(std::uint32_t id, Rect r, void* extra) override { inner_.embed(id, map(r), extra); }
  void placeholder(ui_paint::PlaceholderTag tag, Rect r, Rect clip) override {
    inner_.placeholder(tag, map(r), cut(map(clip)));
  }
  void image(std::uint64_t image, Rect r, Rect clip, float radius, float alpha) override {
    inner_.image(image, map(r), cut(map(clip)), radius * s_, alpha);
  }
  void layer_fill_rounded_rect(Rect r, ui_paint::Radii radii, ui_paint::Rgba c) override {
    inner_.layer_fill_rounded_rect(map(r), scaled(radii), c);
  }
  void layer_bordered_rounded_rect(Rect r, float w, ui_paint::Radii radii, ui_paint::Rgba border,
                                   ui_paint::Rgba fill) override {
    inner_.layer_bordered_rounded_rect(map(r), w * s_, scaled(radii), border, fill);
  }
  void hairline(Rect r, ui_paint::Rgba c) override {
    const Rect t = cut(map(r));
    if (ui_paint::non_empty(t)) inner_.hairline(t, c);
  }
  void stroke_polyline(std::span<const ui_paint::Point> points, float w, Rect clip, ui_paint::Rgba c) override {
    // The span is read-only, so the points are moved in a copy; the triangle below arrives by
    // value and is changed in place.
    std::vector<ui_paint::Point> moved(points.begin(), points.end());
    for (ui_paint::Point& p : moved) p = {dx_ + p.x * s_, dy_ + p.y * s_};
    inner_.stroke_polyline(moved, w * s_, cut(map(clip)), c);
  }
  void fill_triangle(std::array<ui_paint::Point, 3> points, std::array<ui_paint::Rgba, 3> colours,
                     Rect clip) override {
    for (ui_paint::Point& p : points) p = {dx_ + p.x * s_, dy_ + p.y * s_};
    inner_.fill_triangle(points, colours, cut(map(clip)));
  }

 private:
  // Scale first, then move: with dx 100 and scale 2, x 10 and width 5 become x 120 and width 10.
  Rect map(Rect r) const { return {dx_ + r.x * s_, dy_ + r.y * s_, r.width * s_, r.height * s_}; }
  // `clip_` is in the inner painter's coordinates, so `r` must already have gone through `map`.
  // Without a clip the rectangle passes unchanged.
  Rect cut(Rect r) const { return clip_ ? ui_paint::intersect(r, *clip_) : r; }
  ui_paint::Radii scaled(ui_paint::Radii r) const { return {r[0] * s_, r[1] * s_, r[2] * s_, r[3] * s_}; }

  ui_paint::Paint& inner_;
  float dx_, dy_, s_;
  std::optional<Rect> clip_;
};

// For the toolkit painter the move, the scale and the clip become its own
// translation, scale and clip (so texts scale with the zoom); any other
// painter is wrapped. Restores the toolkit painter when it goes.
class Placed {
 public:
  Placed(ui_paint::Paint& p, float dx, float dy, float s, std::optional<Rect> clip) {
    if (auto* ui = dynamic_cast<ui_paint::UiPainter*>(&p)) {
      ui_ = ui;
      saved_ = {ui->translation_x, ui->translation_y, ui->scale};
      saved_clip_ = ui->clip;
      // Must come before the translation and scale change, because `clip` is given in the caller's
      // coordinates and `to_target` converts with the current placement. Intersecting means a
      // nested placement can only narrow the visible area.
      if (clip) ui->clip = ui_paint::intersect(ui->clip, ui->to_target(*clip));
      // The offset is in the caller's units, so it is multiplied by the old scale, which is why
      // the scale is updated last. Translation 50 and scale 2 with dx 10 and s 1.5 become
      // translation 70 and scale 3.
      ui->translation_x += dx * ui->scale;
      ui->translation_y += dy * ui->scale;
      ui->scale *= s;
    } else {
      moved_.emplace(p, dx, dy, s, clip);
    }
  }
  // Writes back the values saved on entry, so nested placements have to end in reverse order, as
  // block scope guarantees. A wrapped painter was never changed and needs no restoring.
  ~Placed() {
    if (ui_) {
      ui_->translation_x = saved_[0];
      ui_->translation_y = saved_[1];
      ui_->scale = saved_[2];
      ui_->clip = saved_clip_;
    }
  }
  // A copy's destructor would write the saved state back a second time, possibly in the middle of
  // another placement.
  Placed(const Placed&) = delete;
  Placed& operator=(const Placed&) = delete;

  // For a wrapped painter the reference points into this object, so it must not be kept beyond the
  // object's life.
  ui_paint::Paint& painter() { return ui_ ? static_cast<ui_paint::Paint&>(*ui_) : *moved_; }

 private:
  ui_paint::UiPainter* ui_ = nullptr;
  // Translation x, translation y, scale, in the order the destructor reads them.
  std::array<float, 3> saved_{};
  Rect saved_clip_;
  std::optional<MovedPaint> moved_;
};

}  // namespace

// ---------------------------------------------------------- header buttons

void paint_header_button(ui_paint::Paint& painter, const PaneButton& b, const ui_paint::Palette& palette,
                         ui_paint::Rgba colour, float ox, float oy) {
  // Written as a negated comparison so that a NaN width is rejected along with zero and negative
  // ones.
  if (!b.visible || !(b.rect.width > 0)) return;
  const Rect r{b.rect.x + ox, b.rect.y + oy, b.rect.width, b.rect.height};
  // A press counts only while the pointer is still over the button; dragging off drops the pressed
  // look. A toggled button stays active regardless of the pointer.
  const bool active = (b.pressed && b.hovered) || b.toggled;
  if (b.enabled && active) {
    painter.fill_rounded_rect(r, radii_all(palette.radius), lin(palette.pressed));
  } else if (b.enabled && b.hovered) {
    painter.fill_rounded_rect(r, radii_all(palette.radius), lin(palette.hover));
  }
  // Comes after the background, so a button without an icon still shows its hover and pressed
  // states.
  if (b.icon.empty()) return;
  // Enabled state affects only the alpha here: a toggled but disabled button keeps the accent icon
  // at 40% of its alpha and gets no background.
  ui_paint::Rgba c = active ? lin(palette.accent) : colour;
  if (!b.enabled) c.a *= 0.4f;
  // The icon is a square of at most 60% of the button's width: with width 24 and size 16 the side
  // is 14.4, leaving 4.8 on the left and right.
  const float side = std::min(b.size[0], 0.6f * r.width);
  painter.icon(b.icon, {r.x + (r.width - side) / 2, r.y + (r.height - side) / 2, side, side}, r, c);
}

// -------------------------------------------------- header and status bar

void DataViewPane::paint_header(ui_paint::Paint& outer, const ui_paint::Palette& palette, float ox, float oy) {
  // From here on coordinates are the pane's own, which is why the buttons below are painted with
  // offset 0, 0; passing ox and oy again would move them twice.
  Placed placed(outer, ox, oy, 1.0f, std::nullopt);
  ui_paint::Paint& painter = placed.painter();
  const float r = metrics.band_height();
  const ui_paint::Rgba text = argb(palette.text), muted = argb(palette.text_muted),
                       accent_text = argb(palette.accent_text);
  painter.fill_rect(bounds, lin(palette.canvas));

  // Only the title row depends on this flag; panels, bands, status bar and drawer are painted
  // either way.
  if (header_mode) {
    // 1. Title.
    painter.text(title_label.buffer, title_rect.x, line_y(title_rect, title_label.line_height), title_rect, text);
    // 2. Source pill.
    if (source_shown && has_source_label) {
      const Rect s = source_rect;
      painter.fill_rounded_rect(s, radii_all(std::min(palette.radius, 0.5f * r)), lin(palette.accent_soft));
      painter.icon("lightning", {s.x + 7, s.y + (s.height - 11) / 2, 11, 11}, s, accent_text);
      // Text starts after the 7 inset, the 11 wide icon and a gap; its clip ends at the pill's
      // right edge.
      const float tx = s.x + 7 + 11 + metrics.spacing.space3;
      painter.text(source_label.buffer, tx, line_y(s, source_label.line_height), {tx, s.y, s.x + s.width - tx, s.height},
                   accent_text);
    }
    // 3. Topic, after the live dot while the feed runs.
    if (topic_shown && has_topic_label) {
      Rect tp = topic_rect;
      if (feed_header && feed_header->state == 1) {
        painter.fill_rounded_rect({tp.x, tp.y + (tp.height - 6) / 2, 6, 6}, radii_all(3), lin(palette.accent));
        // Only the text start moves past the dot. The clip below stays the full `topic_rect`, so
        // the right edge does not shift when the dot appears.
        tp.x += 6 + metrics.spacing.space3;
      }
      painter.text(topic_label.buffer, tp.x, line_y(tp, topic_label.line_height), topic_rect, muted);
    }
    // 4. The view toggle, 5. the menu button.
    static constexpr std::string_view kToggle[3] = {"table", "square-split-horizontal", "chart-bar"};
    ui_core::segmented::paint_icons(painter, view_toggle, kToggle, 0.2f, palette);
    if (show_menu_button) paint_header_button(painter, menu_button, palette, muted, 0, 0);
  }

  // 6. Region panels.
  const SplitRects regions = split_rects();
  // Picks a surface that stands out from the canvas: the panel colour only if it is strictly
  // lighter, otherwise the raised colour. Equal luminance also takes the raised colour.
  const bool panel_lighter = ui_paint::luminance(palette.panel) > ui_paint::luminance(palette.canvas);
  const ui_paint::Linear panel_fill = panel_lighter ? palette.panel : palette.raised;
  for (int i = 0; i < 2; ++i) {
    const Rect reg = i == 0 ? regions.table : regions.chart;
    // With a border of 1 on each side, a region 2 wide or less has no inside left to fill, so it
    // counts as hidden.
    if (reg.width <= 2) continue;
    painter.bordered_rounded_rect(reg, 1, radii_all(palette.radius), lin(header_fill(palette, i == 0)),
                                  lin(panel_fill));
  }
  // The divider's grip while it can be dragged.
  if (view_mode == ViewMode::Split && split_progress >= 1.0f && regions.chart.width > 2 && regions.table.width > 2) {
    const Rect d = regions.divider;
    const ui_paint::Linear grip = divider.dragging ? palette.accent : palette.border_strong;
    // A bar 3 wide and 28 high; subtracting 1.5 and 14, half of each, centres it on the divider.
    painter.fill_rounded_rect({d.x + d.width / 2 - 1.5f, d.y + d.height / 2 - 14, 3, 28}, radii_all(1.5f), lin(grip));
  }

  // 7. The banner band with its note.
  if (banner_rect.width > 0 && banner_rect.height >= 1 && has_note_label) {
    // Half the height caps the corners while the band is thin: at height 6 the radius is at most
    // 3.
    const float rad = std::min(palette.radius, banner_rect.height / 2);
    painter.fill_rounded_rect(banner_rect, {rad, rad, 0, 0}, lin(palette.warning_soft));
    const float a = metrics.body_inset();
    // The text clip never gets narrower than 10: a band 20 wide with an inset of 8 would leave 4
    // and gets 10.
    const Rect nb{banner_rect.x + a, banner_rect.y, std::max(banner_rect.width - 2 * a, 10.0f), banner_rect.height};
    painter.text(note_label.buffer, nb.x, line_y(banner_rect, note_label.line_height), nb, text);
  }

  // 7b. The retry line's band along the foot of the body.
  if (has_retry_label && retry_rect.width > 0 && retry_rect.height > 0) {
    const Rect b = retry_rect;
    painter.fill_rect(b, lin(palette.warning_soft));
    // The edge lies on the band's top row, so it has to be drawn after the fill that would cover
    // it.
    painter.fill_rect({b.x, b.y, b.width, 1}, lin(palette.warning_edge));
    const float a = metrics.body_inset();
    const Rect tb{b.x + a, b.y, std::max(b.width - 2 * a, 10.0f), b.height};
    painter.text(retry_label.buffer, tb.x, line_y(b, retry_label.line_height), tb, text);
  }

  // 8. The status bar in the drawer's header strip.
  const Rect bar = status_bar_rect;
  painter.fill_rect({bar.x, bar.y, bar.width, 1}, lin(palette.divider));
  if (feed_header) {
    const Rect c = changes_button.rect;
    // The selected background takes precedence over hover, so pointing at the button while changes
    // are shown alters nothing.
    if (show_changes) painter.fill_rounded_rect(c, radii_all(palette.radius), lin(palette.accent_soft));
    else if (changes_button.hovered) painter.fill_rounded_rect(c, radii_all(palette.radius), lin(palette.hover));
    painter.text(changes_label.buffer, c.x + 6, line_y(c, changes_label.line_height), c,
                 show_changes ? accent_text : muted);
  }
  // Slots of `status_bar_shown` as read here: 0 row count, 1 zoom, 2 shaping summary, 3 time, 5 to
  // 7 the badges in MessageKind order. Whoever fills the array has to keep to these positions.
  if (status_bar_shown[0]) painter.text(rows_label.buffer, rows_rect.x, line_y(rows_rect, rows_label.line_height), rows_rect, muted);
  if (status_bar_shown[1]) {
    const Rect z = zoom_button.rect;
    // An open popover keeps its button active even after the pointer has left it.
    const bool active = zoom_open || zoom_button.toggled || (zoom_button.pressed && zoom_button.hovered);
    if (active) painter.fill_rounded_rect(z, radii_all(palette.radius), lin(palette.pressed));
    else if (zoom_button.hovered) painter.fill_rounded_rect(z, radii_all(palette.radius), lin(palette.hover));
    painter.text(zoom_label.buffer, z.x + 6, line_y(z, zoom_label.line_height), z, active ? accent_text : muted);
  }
  const auto kinds = badge_colours(palette);
  const PaneButton* badges[3] = {&info_badge, &warning_badge, &error_badge};
  for (int k = 0; k < 3; ++k) {
    if (!status_bar_shown[5 + k]) continue;
    paint_header_button(painter, *badges[k], palette, kinds[k], 0, 0);
    // No label means no unseen messages, so the icon stands alone. The count overhangs the icon's
    // upper right corner, and its clip is widened to match: a badge at x 100, y 10, width 24 puts
    // the text at 121, 7 with the clip reaching to 136.
    if (badge_labels[k]) {
      const Rect b = badges[k]->rect;
      painter.text(badge_labels[k]->buffer, b.x + b.width - 6 + 3, b.y - 3, {b.x, b.y - 6, b.width + 12, b.height + 6},
                   kinds[k]);
    }
  }
  if (status_bar_shown[2])
    painter.text(summary_label.buffer, summary_rect.x, line_y(summary_rect, summary_label.line_height), summary_rect,
                 muted);
  // Icon and time share this colour, so the two read as one status.
  const ui_paint::Rgba sc = status_colour(status, palette);
  if (status_icon_rect.width > 0) painter.icon(status_icon(status), status_icon_rect, bar, sc);
  if (status_bar_shown[3]) painter.text(time_label.buffer, time_rect.x, line_y(time_rect, time_label.line_height), time_rect, sc);
  // The drawer's caret.
  if (drawer.caret.enabled == 1 && drawer.caret.rect.width > 0) {
    const ui_paint::IconButton& c = drawer.caret;
    if (c.pressed && c.hover) painter.fill_rounded_rect(c.rect, radii_all(c.radius), lin(palette.pressed));
    else if (c.hover) painter.fill_rounded_rect(c.rect, radii_all(c.radius), lin(palette.hover));
    const float side = std::min(c.icon_size, c.rect.width);
    painter.icon(c.icon, {c.rect.x + (c.rect.width - side) / 2, c.rect.y + (c.rect.height - side) / 2, side, side},
                 c.rect, muted);
  }

  // 9. The drawer body, its lines stopping at the drawer's bottom.
  const Rect db = drawer.body_rect();
  // Half a unit or less counts as a closed drawer.
  if (db.height > 0.5f) {
    const Rect d = drawer_rect;
    if (drawer_kind_shown != MessageKind::NoKind) {
      // Usable as an index only because NoKind was ruled out above; the remaining kinds must
      // number 0 to 2.
      const std::size_t k = static_cast<std::size_t>(drawer_kind_shown);
      const ui_paint::Rgba ic[3] = {accent_text, argb(palette.warning_text), argb(palette.danger)};
      painter.icon(kBadgeIcons[k], {d.x + 10, db.y + 5, 14, 14}, db, ic[k]);
    }
    // Centred in a strip one band high at the top of the body rather than in the whole body, so
    // the heading stays in place when the body's height changes.
    if (has_heading) painter.text(drawer_heading.buffer, d.x + 30, line_y({db.x, db.y, db.width, r}, drawer_heading.line_height), db, text);
    // This button is not clipped to the drawer body as the texts are, so it waits until the body
    // is 24 high instead of showing outside it.
    if (db.height >= 24) paint_header_button(painter, drawer_close, palette, muted, 0, 0);
    // Labels and rectangles are separate lists, so the loop stops at the shorter one.
    for (std::size_t i = 0; i < drawer_labels.size() && i < drawer_line_rects.size(); ++i) {
      const Rect& lr = drawer_line_rects[i];
      // Stopping at the first line below the body relies on the rectangles running from top to
      // bottom. A line that straddles the edge is cut by the clip instead.
      if (lr.y > db.y + db.height) break;
      painter.text(drawer_labels[i].buffer, lr.x, lr.y, db, muted);
    }
  }
}

// ------------------------------------------------------------------ table

void DataViewPane::paint_table(ui_paint::Paint& painter, text_engine::FontSystem& fonts,
                               const ui_paint::Palette& palette) {
  const Rect tb = table_body_rect();
  // The painter handed in already sits at the table body's corner and carries the zoom, so `area`
  // starts at 0, 0 and is measured in unzoomed units: a body 600 wide at zoom 1.5 gives 400. A
  // zoom of zero or less is read as 1, just as `paint` does when it places the painter.
  const float z = zoom > 0 ? zoom : 1.0f;
  const Rect area{0, 0, std::max(tb.width / z, 10.0f), std::max(tb.height / z, 10.0f)};
  table::Table* grid = shown_grid();
  // A grid may exist and still be withheld, since the empty state takes its place.
  const bool grid_shown = grid && !in_empty_state();
  if (grid_shown) {
    {
      auto span = perf::span("pane.table.prepare");
      // Prepares the grid for the zoom and the display scale together and draws nothing on
      // `painter`; it has to come before `draw`. The enclosing block keeps the drawing out of the
      // measured span.
      grid->paint(fonts, style, z * scale);
    }
    grid->draw(painter);
    if (grid->header_band > 0) {
      // Room for the scrollbar is left when the gutter is reserved or the content is taller than
      // the viewport, so the filter strip ends where the columns do: a grid 400 wide with a 12
      // wide bar gives 388.
      const bool vbar = grid->scrollbar_gutter || grid->scroll_y.viewport < grid->scroll_y.content;
      const float w = std::max(grid->rect.width - (vbar ? grid->scrollbar_width : 0.0f), 0.0f);
      // The filter band lies under all header rows: two levels of 28 put it 56 below the grid's
      // top.
      const float top = grid->rect.y + static_cast<float>(grid->header_levels()) * grid->header_row_height;
      filter_strip.paint(painter, style, {grid->rect.x, top, w, grid->header_band});
    }
  } else {
    // The first line is drawn in the danger colour and the rest muted, each a body line plus 6
    // further down: with a line of 18 they start at 24, 48 and 72.
    float y = area.y + 24;
    for (std::size_t i = 0; i < empty_line_labels.size(); ++i) {
      painter.text(empty_line_labels[i].buffer, area.x + 16, y, area, argb(i == 0 ? palette.danger : palette.text_muted));
      y += metrics.text.body_line + 6;
    }
  }
  // The sentence sits below the grid's header rows when a grid shows, so
  // the column titles stay readable.
  if (has_empty_label && empty_line_labels.empty()) {
    const float below = grid_shown ? grid->header_height() : 0.0f;
    painter.text(empty_label.buffer, area.x + 16, area.y + 24 + below, area, argb(palette.text_muted));
  }
}

// ------------------------------------------------------------------ chart

void DataViewPane::paint_chart(ui_paint::Paint& outer, text_engine::FontSystem& fonts, const ui_paint::Palette& palette,
                               float ox, float oy) {
  if (!chart || grid_kind == GridKind::None) return;
  const chart::ChartStyle cs = chart::ChartStyle::from_theme(palette);
  {
    auto span = perf::span("pane.chart.prepare");
    // Must precede the chart's `paint`. Only the display scale is passed, because the zoom control
    // applies to the table alone.
    chart->prepare(fonts, cs, scale);
  }
  Placed placed(outer, ox, oy, 1.0f, std::nullopt);
  chart->paint(placed.painter(), cs);
}

// -------------------------------------------------------- whole sequence

void DataViewPane::paint(ui_paint::Paint& painter, text_engine::FontSystem& fonts, const ui_paint::Palette& palette,
                         float ox, float oy) {
  // Has to be first: it fills the whole of `bounds` with the canvas colour and would cover a table
  // or chart drawn earlier.
  paint_header(painter, palette, ox, oy);
  if (table_visible()) {
    auto span = perf::span("dvtab.draw_table");
    const Rect tb = table_body_rect();
    // The clip is in the caller's coordinates and so keeps the body's real size; only what is
    // drawn inside is enlarged by the zoom.
    Placed placed(painter, ox + tb.x, oy + tb.y, zoom > 0 ? zoom : 1.0f,
                  Rect{ox + tb.x, oy + tb.y, tb.width, tb.height});
    paint_table(placed.painter(), fonts, palette);
  }
  if (chart_visible()) {
    auto span = perf::span("dvtab.draw_chart");
    const Rect cb = chart_body_rect();
    // Clips without moving, because `paint_chart` adds ox and oy itself; giving the offset here
    // too would apply it twice.
    Placed placed(painter, 0, 0, 1.0f, Rect{ox + cb.x, oy + cb.y, cb.width, cb.height});
    paint_chart(placed.painter(), fonts, palette, ox, oy);
  }
  // Whoever needs another frame after this one has to ask for it afresh.
  frames_wanted = false;
}

// ---------------------------------------------------------- floating layer

void DataViewPane::paint_overlay(ui_paint::Paint& outer, text_engine::FontSystem&, const ui_paint::Palette& palette,
                                 float ox, float oy) {
  Placed placed(outer, ox, oy, 1.0f, std::nullopt);
  ui_paint::Paint& painter = placed.painter();
  // 1. The status tooltip.
  if (tooltip_state == Tooltip::Shown && !zoom_open && !menu.open && !status_label.text.empty() &&
      tooltip_rect.width > 0)
    ui_core::tip::paint(painter, tooltip_rect, status_label, tooltip_rect.x + 8, tooltip_rect.y + 5, palette, 1.0f);
  // 2. The zoom popover: panel, track, fill, knob, reset button, texts.
  if (zoom_open) {
    const Rect pop = zoom_popover_rect();
    painter.bordered_rounded_rect(pop, 1, radii_all(palette.radius), lin(palette.border), lin(palette.raised));
    const Rect track{pop.x + 48, pop.y + 14, pop.width - 96, 4};
    painter.fill_rounded_rect(track, radii_all(2), palette.track);
    // Maps zoom 0.5 to 2.0 onto the track's length: zoom 1.0 is a third of the way, 48 on a track
    // of 144. The clamp keeps the knob on the track for a zoom outside that range.
    const float filled = track.width * std::clamp((zoom - 0.5f) / 1.5f, 0.0f, 1.0f);
    if (filled > 0) painter.fill_rounded_rect({track.x, track.y, filled, track.height}, radii_all(2), lin(palette.accent));
    // Half the knob's width is taken off so that its centre sits at the end of the fill;
    // vertically both centres are 16 below the popover's top.
    painter.bordered_rounded_rect({pop.x + 48 + filled - 6, pop.y + 10, 12, 12}, 1.5f, radii_all(6), lin(palette.accent),
                                  lin(palette.raised));
    if (zoom_reset.visible && (zoom_reset.hovered || zoom_reset.pressed)) {
      const float rr = std::max(palette.radius - 2, 0.0f);
      painter.fill_rounded_rect(zoom_reset.rect, radii_all(rr),
                                lin(zoom_reset.pressed && zoom_reset.hovered ? palette.pressed : palette.hover));
    }
    for (std::size_t i = 0; i < zoom_labels.size() && i < zoom_text_rects.size(); ++i) {
      const Rect& t = zoom_text_rects[i];
      // Index 2 is the reset text, by the order in which `prepare_texts` builds these labels.
      painter.text(zoom_labels[i].buffer, t.x, line_y(t, zoom_labels[i].line_height), t,
                   argb(i == 2 ? palette.accent_text : palette.text_muted));
    }
  }
  // 3. The context menu.
  if (menu.open) {
    ui_core::Menu::paint(painter, palette, menu, menu_metrics(), menu_window(), menu_labels,
                         0.6f * metrics.band_height(), metrics.spacing.space3, scale);
  }
}

}  // namespace dataview_pane
