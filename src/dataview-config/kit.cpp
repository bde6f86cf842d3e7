// The panel kit: colour conversions and the contrast rule, panel metrics,
// the shared control painters and the clipping painter.
#include "dataview-config/kit.hpp"

#include "table-ui/palette_style.hpp"

#include <algorithm>
#include <cmath>

#include "base/ease.hpp"
#include "table/panes.hpp"
#include "ui-core/segmented.hpp"

namespace dataview_config {

// ---- colours ---------------------------------------------------------------

Rgba paint_colour(const Linear& c, float opacity) {
  // Only the three colour channels go through the byte conversion. Alpha stays a float and has no
  // upper limit here, so an opacity above 1 can give an alpha above 1.
  return Rgba{ui_paint::linear_to_byte(c[0]), ui_paint::linear_to_byte(c[1]), ui_paint::linear_to_byte(c[2]),
              std::max(c[3] * opacity, 0.0f)};
}

// The top byte of `argb` is dropped: 0x80FF4020 with alpha 0.5 gives 255, 64, 32 at 0.5, not at
// 0.25. A caller that wants the packed alpha has to multiply it into `alpha`, as `paint_segments`
// does.
Rgba packed_colour(std::uint32_t argb, float alpha) {
  return Rgba{std::uint8_t((argb >> 16) & 0xFF), std::uint8_t((argb >> 8) & 0xFF), std::uint8_t(argb & 0xFF),
              std::max(alpha, 0.0f)};
}

Rgba faded(Rgba c, float factor) {
  c.a = std::max(c.a * factor, 0.0f);
  return c;
}

// Takes linear channels, not bytes, and ignores alpha, so a translucent colour is weighed as if it
// were opaque.
float luminance(const Linear& c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }

float contrast_ratio(float l1, float l2) { return (std::max(l1, l2) + 0.05f) / (std::min(l1, l2) + 0.05f); }

Linear body_colour(const Palette& p) {
  if (luminance(p.panel) >= 0.5f) return {1.0f, 1.0f, 1.0f, 1.0f};
  return colours::surface(p);
}

namespace {

// What a rule is measured against: the palette's clear colour on the window, the body colour
// inside the dialog.
Linear rule_background(bool on_window, const Palette& p) {
  if (on_window) return {float(p.clear[0]), float(p.clear[1]), float(p.clear[2]), float(p.clear[3])};
  return body_colour(p);
}

// Only the candidate is measured; the fallback is returned as it is, whatever its contrast. On a
// white body with minimum 1.1, a candidate of luminance 0.90 stays (1.05 / 0.95 = 1.105), while
// one of 0.92 gives way to the fallback (1.05 / 0.97 = 1.082).
Rgba contrasted(const Linear& candidate, const Linear& fallback, float minimum, bool on_window, const Palette& p) {
  const float bg = luminance(rule_background(on_window, p));
  if (contrast_ratio(luminance(candidate), bg) >= minimum) return paint_colour(candidate);
  return paint_colour(fallback);
}

}  // namespace

Rgba rule_colour(bool on_window, const Palette& p) {
  return contrasted(colours::rule(p), p.border, 1.1f, on_window, p);
}

// The candidate here is the palette's `border`, the very colour `rule_colour` falls back to, so
// the two functions step through `divider`, `border` and `border_strong`.
Rgba rule_colour_strong(bool on_window, const Palette& p) {
  return contrasted(colours::rule_strong(p), p.border_strong, 1.15f, on_window, p);
}

table::TableStyle panel_grid_style(const Palette& pal) {
  const Linear body = body_colour(pal);
  return table_ui::palette_grid_style(pal, body, body);
}

// ---- panel metrics -----------------------------------------------------------

PanelMetrics PanelMetrics::preset(std::uint32_t density) {
  // One row per density, in the order the accessors count from 1: `row_height` reads entry 14,
  // which is 23, 26 or 30. Inserting or moving a value shifts every accessor after it, and a row
  // left short would be filled up with zeros without a compile error.
  static constexpr std::array<std::array<float, 32>, 3> kPresets{{
      {2, 3, 5, 7, 11, 14, 11.5f, 16, 10, 13, 26, 220, 225, 23, 34, 20,
       16, 6, 10, 140, 4, 18, 11, 2, 264, 228, 174, 88, 9, 3, 2, 0},
      {2, 4, 6, 8, 12, 16, 13, 18, 11, 14, 30, 250, 250, 26, 36, 22,
       18, 7, 11, 180, 4, 18, 11, 2, 300, 260, 200, 100, 9, 3, 2, 0},
      {2, 5, 7, 9, 14, 18, 15, 21, 12.5f, 16, 34, 280, 280, 30, 40, 25,
       22, 9, 12.5f, 220, 6, 20, 12, 2, 336, 296, 230, 115, 10, 4, 2, 0},
  }};
  // The limited value is both the table index and the stored density, so `preset(7)` compares
  // equal to `preset(2)`.
  const std::uint32_t d = std::min<std::uint32_t>(density, 2);
  return PanelMetrics{d, kPresets[d]};
}

// Read from the table's own density preset rather than from `values`, so panel controls follow the
// grid's control height.
float PanelMetrics::control_height() const { return table::GridDensity::preset(density).control_height; }

// ---- controls ----------------------------------------------------------------

Rect paint_check_box(Paint& painter, const ui_core::ToggleButton& item, const Palette& p, float opacity) {
  const Rect r = item.rect;
  if (item.hover) {
    // Half the height is the most a corner can take before the upper and lower curves meet.
    const float rad = std::min(p.radius, r.height / 2);
    painter.fill_rounded_rect(r, {rad, rad, rad, rad}, paint_colour(colours::accent_hover(p), opacity));
  }
  // Centred on the row's height: a row at y 100 that is 26 high puts the box at 106.
  const Rect box{r.x + 2, r.y + (r.height - 14) / 2, 14, 14};
  const float rad = std::min(p.radius, 4.2f);
  // The 1 px border lies outside the 14 px box, so the frame is 16 px while the tick and the
  // returned rectangle are placed from the inner box.
  const Rect outer{box.x - 1, box.y - 1, 16, 16};
  if (item.toggled) {
    painter.bordered_rounded_rect(outer, 1, {rad, rad, rad, rad}, paint_colour(p.accent, opacity),
                                  paint_colour(p.accent, opacity));
    const Rect tick{box.x + 2, box.y + 2, 10, 10};
    painter.icon("check", tick, tick, packed_colour(p.on_accent, opacity));
  } else {
    painter.bordered_rounded_rect(outer, 1, {rad, rad, rad, rad}, paint_colour(p.border, opacity),
                                  paint_colour(p.control, opacity));
  }
  return box;
}

std::optional<bool> release_check(ui_core::ToggleButton& box, float x, float y) {
  const std::optional<bool> asked = box.on_release(x, y);
  // The value asked for is the opposite of the stored one, so negating it restores what is stored:
  // a click on a checked box answers false and leaves `toggled` true. Without this the box would
  // show an edit the owner may not have applied yet.
  if (asked) box.toggled = !*asked;
  return asked;
}

void paint_frame(Paint& painter, Rect r, bool active, const Palette& p, float opacity) {
  const float w = active ? 2.0f : 1.0f;
  const Linear& border = active ? p.accent : p.border;
  // Grows by `w` − 1 on each side, so the area inside the border starts at r.x + 1 in both states
  // and the contents don't shift. A 100 × 30 box at (10, 10) is drawn as it is when inactive and
  // as 102 × 32 at (9, 9) when active.
  const Rect drawn{r.x - w + 1, r.y - w + 1, r.width + 2 * w - 2, r.height + 2 * w - 2};
  const float rad = p.radius;
  painter.bordered_rounded_rect(drawn, w, {rad, rad, rad, rad}, paint_colour(border, opacity),
                                paint_colour(p.control, opacity));
}

void paint_field_button(Paint& painter, Rect r, bool active, const ui_core::Label* label, Rgba label_colour,
                        const ui_core::Label* trailing, float label_height, float trailing_height, const Palette& p,
                        float opacity) {
  paint_frame(painter, r, active, p, opacity);
  if (label) {
    // For a field 120 wide at x 0 the label is visible from 2 to 98 and the trailing mark starts
    // at 102, so a long label can't run under it. The lower limit keeps the clip from going
    // negative on fields narrower than 24 px.
    const Rect clip{r.x + 2, r.y, std::max(r.width - 24, 0.0f), r.height};
    painter.text(label->buffer, r.x + 8, r.y + (r.height - label_height) / 2, clip, label_colour);
  }
  if (trailing) {
    painter.text(trailing->buffer, r.x + r.width - 18, r.y + (r.height - trailing_height) / 2, r,
                 packed_colour(p.text_muted, opacity));
  }
}

void paint_combo_list(Paint& painter, const ui_core::ComboPopup& popup, std::optional<std::size_t> current,
                      std::span<const ui_core::Label> labels, std::size_t count, float text_height,
                      const Palette& p) {
  const ui_core::ListBox& list = popup.dropdown.list;
  const Rect lr = list.rect;
  // The frame lies 1 px outside the list, so its radius is 1 px larger to stay parallel with
  // corners of the palette's radius.
  const float r1 = p.radius + 1;
  painter.bordered_rounded_rect({lr.x - 1, lr.y - 1, lr.width + 2, lr.height + 2}, 1, {r1, r1, r1, r1},
                                paint_colour(p.border_strong), paint_colour(colours::surface(p)));
  const float rh = list.row_height;
  const float rad = std::min(p.radius, rh / 2);
  auto [first, end] = list.visible_range();
  // The list's own range may reach past the rows the caller wants shown; `count` has the last
  // word.
  end = std::min(end, count);
  for (std::size_t i = first; i < end; ++i) {
    const Rect row{lr.x, lr.y + float(i) * rh - list.scroll.offset, lr.width, rh};
    // `i` is a position in the list and `item` the entry shown there. With keys {4, 7}, row 1
    // shows labels[7] and is marked when `current` is 7, while hover is compared by position. A
    // row without a key stands for itself.
    const std::size_t item = i < list.keys.size() ? std::size_t(list.keys[i]) : i;
    // Hover comes first, so the current row loses its selection fill while the pointer is on it.
    if (popup.hovered_row == i) {
      painter.fill_rounded_rect(row, {rad, rad, rad, rad}, paint_colour(p.accent_soft));
    } else if (current && *current == item) {
      painter.fill_rounded_rect(row, {rad, rad, rad, rad}, paint_colour(p.selection));
    }
    // An item without a label keeps its row and highlight but shows no text.
    if (item < labels.size()) {
      painter.text(labels[item].buffer, lr.x + 8, row.y + (rh - text_height) / 2, lr, packed_colour(p.text, 1.0f));
    }
  }
  // Painted last so that the thumb lies over the row fills and texts.
  paint_combo_thumb(painter, popup, p, 1.0f);
}

// The list's scroll thumb, drawn from the list's pointer presence that the
// owner steps (`step_combo`): it eases in while the pointer is over the list
// and out after it left, and stays whole while it is dragged. A list whose
// rows all fit has no thumb; the track is the one its press and drag use, so
// what is drawn is what a press takes.
void paint_combo_thumb(Paint& painter, const ui_core::ComboPopup& popup, const Palette& p, float opacity) {
  const ui_core::ListBox& list = popup.dropdown.list;
  const ui_core::Scroll& s = list.scroll;
  if (s.content <= s.viewport || list.track.height <= 0) return;
  const float a = (popup.thumb_drag ? 1.0f : base::smoothstep(list.hover_fade)) * opacity;
  if (a <= 0) return;
  const ui_core::Thumb t = list.scrollbar.thumb(s, list.track);
  const float tr = std::min(p.radius, 1.5f);
  // The thumb is 3 px wide and ends 2 px before the track's right edge: a track at x 200, 11 wide,
  // puts it from 206 to 209.
  painter.fill_rounded_rect({list.track.x + list.track.width - 3 - 2, t.start, 3, t.length}, uniform_radii(tr),
                            paint_colour(p.thumb, a));
}

void paint_segments(Paint& painter, const ui_core::SegmentStrip& strip, std::span<const ui_core::Label> labels,
                    const Palette& p, float opacity, float line_height) {
  // Written as a negation so that a NaN width is turned away along with zero and negative ones.
  if (!(strip.rect.width > 0)) return;
  // The background has to come before the labels, both because it lies under them and because it
  // answers the segment rectangles and text colours used below.
  const ui_core::SegmentedStyle st = ui_core::segmented::paint_background(painter, strip, p, opacity);
  for (std::size_t i = 0; i < st.segments.size() && i < labels.size(); ++i) {
    const ui_core::SegmentStyle& seg = st.segments[i];
    const ui_core::Label& l = labels[i];
    // Centred by the label's shown width: 50 px of text in an 80 px segment at x 100 starts at
    // 115. `packed_colour` drops the packed alpha, so it is multiplied back in with the segment's
    // alpha and the strip's opacity.
    painter.text(l.buffer, seg.rect.x + (seg.rect.width - l.shown_width) * 0.5f,
                 seg.rect.y + (seg.rect.height - line_height) * 0.5f, seg.rect,
                 packed_colour(seg.text, ui_paint::argb_alpha(seg.text) * seg.alpha * st.opacity));
  }
}

ui_core::ComboBox<std::size_t> name_combo(std::vector<std::string> names, std::optional<std::size_t> selected) {
  ui_core::ComboBox<std::size_t> c;
  // The items are positions, so two equal names remain separate choices. This loop must run before
  // `names` is moved into the lambda below.
  for (std::size_t i = 0; i < names.size(); ++i) c.items.push_back(i);
  // The lambda owns the names, so the combo box doesn't depend on the caller's vector. A position
  // past the end reads as empty text.
  c.text_of = [names = std::move(names)](const std::size_t& i) { return i < names.size() ? names[i] : std::string(); };
  c.measure = [](FontSystem&) { return 18.0f; };
  c.style.searchable = false;
  c.style.max_height = 220;
  c.selected = selected;
  return c;
}

// ---- clipping painter ----------------------------------------------------------

Radii clamp_radii(Radii radii, Rect r) {
  const float half = std::min(r.width, r.height) / 2;
  // A radius of 8 on a 40 × 10 rectangle becomes 5. The clipping painter relies on this after a
  // cut, when the remaining strip can be thinner than the original corners.
  for (float& v : radii) v = std::min(v, half);
  return radii;
}

std::optional<Rect> ClipPainter::cut(Rect r) const {
  const float x0 = std::max(r.x, clip_.x), y0 = std::max(r.y, clip_.y);
  const float x1 = std::min(r.x + r.width, clip_.x + clip_.width);
  const float y1 = std::min(r.y + r.height, clip_.y + clip_.height);
  // Rectangles that don't overlap would give negative sizes, which become 0 here and then count as
  // empty. Merely touching is empty too: 0 to 10 against a clip of 10 to 20 leaves no width.
  const Rect c{x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
  if (c.width > 0 && c.height > 0) return c;
  return std::nullopt;
}

void ClipPainter::fill_rect(Rect rect, Rgba colour) {
  if (auto c = cut(rect)) inner_.fill_rect(*c, colour);
}

void ClipPainter::fill_rounded_rect(Rect rect, Radii radii, Rgba colour) {
  if (auto c = cut(rect)) inner_.fill_rounded_rect(*c, clamp_radii(radii, *c), colour);
}

void ClipPainter::stroke_rect(Rect r, float t, Rgba colour) {
  // The side bands fit between the top and bottom ones, so no corner is painted twice, which would
  // show with a translucent colour. At height 20 and width 2 they are 16 high; when the height is
  // used up they are 0 and `cut` drops them.
  const float side = std::max(r.height - 2 * t, 0.0f);
  fill_rect({r.x, r.y, r.width, t}, colour);
  fill_rect({r.x, r.y + r.height - t, r.width, t}, colour);
  fill_rect({r.x, r.y + t, t, side}, colour);
  fill_rect({r.x + r.width - t, r.y + t, t, side}, colour);
}

// The shape is rebuilt on the cut rectangle, so its border also runs along a cut side, unlike the
// layer form further down.
void ClipPainter::bordered_rounded_rect(Rect rect, float width, Radii radii, Rgba border, Rgba fill) {
  if (auto c = cut(rect)) inner_.bordered_rounded_rect(*c, width, clamp_radii(radii, *c), border, fill);
}

void ClipPainter::text(const text_engine::Buffer& layout, float x, float y, Rect clip, Rgba colour) {
  // Only the clip is cut. The origin stays, so partly hidden text keeps its place instead of
  // sliding into view.
  if (auto c = cut(clip)) inner_.text(layout, x, y, *c, colour);
}

void ClipPainter::icon(std::string_view name, Rect rect, Rect clip, Rgba colour) {
  if (auto c = cut(clip)) inner_.icon(name, rect, *c, colour);
}

void ClipPainter::embed(std::uint32_t id, Rect rect, void* extra) {
  // The call has no clip to narrow, so an embed is forwarded at full size as soon as some part of
  // it is visible.
  if (cut(rect)) inner_.embed(id, rect, extra);
}

void ClipPainter::image(std::uint64_t image, Rect rect, Rect clip, float radius, float alpha) {
  // `rect` goes on uncut because it sets where and how large the image is drawn; shrinking it
  // would squeeze the picture.
  if (auto c = cut(clip)) inner_.image(image, rect, *c, radius, alpha);
}

void ClipPainter::layer_fill_rounded_rect(Rect rect, Radii radii, Rgba colour) {
  if (auto c = cut(rect)) inner_.layer_fill_rounded_rect(*c, clamp_radii(radii, *c), colour);
}

void ClipPainter::layer_bordered_rounded_rect(Rect rect, float width, Radii radii, Rgba border, Rgba fill) {
  // Forwarded whole: a cut bordered shape would draw a border on its cut side.
  if (cut(rect)) inner_.layer_bordered_rounded_rect(rect, width, radii, border, fill);
}

void ClipPainter::hairline(Rect rect, Rgba colour) {
  if (auto c = cut(rect)) inner_.hairline(*c, colour);
}

void ClipPainter::stroke_polyline(std::span<const ui_paint::Point> points, float width, Rect clip, Rgba colour) {
  if (auto c = cut(clip)) inner_.stroke_polyline(points, width, *c, colour);
}

void ClipPainter::fill_triangle(std::array<ui_paint::Point, 3> points, std::array<Rgba, 3> colours, Rect clip) {
  // Each colour belongs to its corner, so the points are kept and only the clip shrinks; moved
  // corners would need new colours.
  if (auto c = cut(clip)) inner_.fill_triangle(points, colours, *c);
}

Rect blend(Rect a, Rect b, float t) {
  // The float `blend` eases `t` itself, so pass plain progress here: t = 0.5 moves an x from 0 to
  // 100 to 75. Easing it beforehand would apply the curve twice.
  return {blend(a.x, b.x, t), blend(a.y, b.y, t), blend(a.width, b.width, t), blend(a.height, b.height, t)};
}

}  // namespace dataview_config
