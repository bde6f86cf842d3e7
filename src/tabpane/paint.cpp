// Tab pane painting: the panel header with tab shapes and the row style.
#include "tabpane/paint.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "ui-paint/shapes.hpp"

namespace tabpane {

using ui_paint::Rgba;

namespace {

// The given alpha replaces the colour's own, so callers multiply the colour's fourth component in
// themselves.
Rgba linear_rgba(const ui_paint::Linear& c, float alpha) {
  Rgba r = Rgba::from_linear(c);
  r.a = std::max(alpha, 0.0f);
  return r;
}

bool contains(Rect r, std::pair<double, double> p) { return r.contains(float(p.first), float(p.second)); }

// Rounds to a whole device pixel: 10.3 at scale 1.5 is 15.45 pixels, which becomes 15 and so 10. A
// scale of 0 or less leaves the value as it is.
float snap(float v, float scale) { return scale > 0 ? std::round(v * scale) / scale : v; }

void push_points(ui_paint::Paint& p, const ui_paint::Points& pts, float ox, float oy, Rgba c, Rect clip) {
  // Three points make a triangle; the bound leaves out an incomplete group at the end.
  for (std::size_t i = 0; i + 2 < pts.size(); i += 3) {
    p.fill_triangle({ui_paint::Point{pts[i].x + ox, pts[i].y + oy}, ui_paint::Point{pts[i + 1].x + ox, pts[i + 1].y + oy},
                     ui_paint::Point{pts[i + 2].x + ox, pts[i + 2].y + oy}},
                    {c, c, c}, clip);
  }
}

}  // namespace

void PaintCache::ensure(float f) {
  // The feet depend on the flare alone and are kept relative to the tab's corner, so tabs of
  // different places and widths share them and push_points adds the offset.
  if (f == flare) return;
  flare = f;
  ++builds;
  // The concave arc of a foot, from its outer end on the baseline up to the
  // tab's side: a corner profile of the flare turned half round about the
  // tab's bottom-left corner (so its x runs from −flare to 0), and the
  // triangles between it and the baseline.
  ui_paint::Points arc = ui_paint::corner_profile(f, f);
  // Negating both coordinates is the half turn; it also flips the direction of the points, which
  // the reversal makes up for.
  std::reverse(arc.begin(), arc.end());
  for (auto& p : arc) p = {-p.x, -p.y};
  left_foot = ui_paint::fill_below(arc, 0);
  right_foot = ui_paint::mirrored(left_foot);
}

namespace header {

void icon_button(ui_paint::Paint& p, Rect sq, const TabMetrics& m, std::pair<double, double> pointer, float opacity,
                 std::string_view icon, float inset) {
  // Hover comes straight from the pointer position, as these buttons have no HeaderButton to keep
  // state in.
  const bool hovered = contains(sq, pointer);
  const ui_core::ColourEntry bg = m.button_background[hovered ? 1 : 0];
  const float bg_alpha = bg.a * opacity;
  if (bg_alpha > 0) p.fill_rounded_rect_uniform(sq, m.button_corner_radius, bg.rgba(opacity));
  const ui_core::ColourEntry ic = m.icon_colour[hovered ? 1 : 0];
  const Rect in{sq.x + inset, sq.y + inset, std::max(sq.width - 2 * inset, 0.0f), std::max(sq.height - 2 * inset, 0.0f)};
  p.icon(icon, in, sq, {ic.r, ic.g, ic.b, std::max(ic.a * opacity, 0.0f)});
}

// Draws the panel buttons and writes the rectangle, inset and hover flag of this frame back into
// their state.
void paint_buttons(ui_paint::Paint& p, TabHeaderState& s, const TabMetrics& m, std::pair<double, double> pointer,
                   float opacity) {
  const auto rects = button_rects(s, m);
  for (std::size_t i = 0; i < s.buttons.size() && i < rects.size(); ++i) {
    HeaderButton& b = s.buttons[i];
    b.rect = rects[i];
    b.icon_inset = m.extra_icon_inset;
    b.hovered = contains(b.rect, pointer);
    int state = 0;  // 0 normal, 1 hover, 2 on
    if (b.pressed) {
      // A held button looks on while the pointer is over it and returns to normal when the pointer
      // leaves, unless it is switched on anyway.
      state = (b.hovered || b.on) ? 2 : 0;
    } else {
      state = b.on ? 2 : (b.hovered ? 1 : 0);
    }
    // A disabled button is drawn at 0.4 of the opacity but still reacts to hovering.
    const float o = b.enabled != 0 ? opacity : 0.4f * opacity;
    const ui_core::ColourEntry bg = m.button_background[std::size_t(state)];
    if (bg.a * o > 0) p.fill_rounded_rect_uniform(b.rect, m.button_corner_radius, bg.rgba(o));
    const ui_core::ColourEntry ic = m.icon_colour[std::size_t(state)];
    const float in = m.extra_icon_inset;
    p.icon(b.icon, {b.rect.x + in, b.rect.y + in, std::max(b.rect.width - 2 * in, 0.0f), std::max(b.rect.height - 2 * in, 0.0f)},
           b.rect, {ic.r, ic.g, ic.b, std::max(ic.a * o, 0.0f)});
  }
}

namespace {

// A tab shape over a visible rect: top corners rounded, outward feet at the
// bottom (none left of the strip; none on the left of a first tab flush
// with the strip's start).
void tab_shape(ui_paint::Paint& p, PaintCache& cache, Rect vis, const TabMetrics& m, Rgba colour, bool left_foot,
               float strip_x, Rect clip) {
  // Limits the radius to half the width so that the two top corners do not overlap while a tab
  // grows: at width 8 a radius of 6 becomes 4.
  const float r = std::min(m.tab_corner_radius, vis.width * 0.5f);
  p.fill_rounded_rect(vis, {r, r, 0, 0}, colour);
  if (!(m.tab_flare > 0)) return;
  // Must come before the feet are read, which are empty or built for another flare until then.
  cache.ensure(m.tab_flare);
  const float bottom = vis.y + vis.height;
  if (left_foot) {
    Rect c = clip;
    // Cuts the left foot at the start of the strip. If the strip starts right of the clip, the
    // width becomes 0 and nothing shows.
    const float lo = std::max(clip.x, strip_x);
    c.width = std::max(clip.x + clip.width - lo, 0.0f);
    c.x = lo;
    push_points(p, cache.left_foot, vis.x, bottom, colour, c);
  }
  push_points(p, cache.right_foot, vis.x + vis.width, bottom, colour, clip);
}

}  // namespace

void paint(ui_core::PaintContext& ctx, TabHeaderState& s, const TabMetrics& m, PaintCache& cache,
           std::pair<double, double> pointer, Rect box, Rect clip) {
  ui_paint::Paint& p = ctx.painter;
  const float opacity = ctx.opacity;
  const float i = m.content_inset;
  // The content area is the box less the inset on its sides and the header height at the top, cut
  // to the clip.
  const Rect content = ui_paint::intersect(
      {box.x + i, box.y + i + m.header_height, std::max(box.width - 2 * i, 0.0f),
       std::max(box.height - 2 * i - m.header_height, 0.0f)},
      clip);
  const Rect& h = s.header;
  // 1. Strip bar.
  const float bar = std::min(strip_end(s), tab_room(s, m));
  // The bar ends with the tabs or with their room, whichever comes first, so it widens along with
  // a tab that is growing in.
  if (bar > 0) {
    const float r = std::min(m.tab_corner_radius, h.height);
    p.fill_rounded_rect({h.x, h.y, bar, h.height}, {r, r, r, r},
                        linear_rgba(m.strip_colour, m.strip_colour[3] * opacity));
  }
  // 2. Layouts.
  const std::size_t n = s.tabs.size();
  // Lays the captions out in their label widths, so it has to run before their buffers are drawn
  // in step 5.
  const std::vector<std::pair<Rect, Rect>> labels = label_layouts(s, m, ctx.fonts);
  std::vector<Rect> vis(n);
  for (std::size_t k = 0; k < n; ++k) vis[k] = visible_rect(s, k, m);
  const auto active = s.active_index();
  const auto dragged = s.tabs.dragged_id();
  // While the active tab is dragged, its shape is held back until the end and its close button is
  // left out.
  const bool active_dragged = active && dragged == s.tabs.items[*active].id;
  const float fade = s.unselect ? smooth(s.unselect->t) : 1.0f;
  const float active_alpha = m.active_colour[3];
  auto shape = [&](std::size_t k, float share) {
    // Tabs hidden in the menu have width 0 and drop out here, as do shapes too faint to see.
    if (!(share > 0.005f) || !(vis[k].width >= 1)) return;
    // A first tab resting at the strip's start gets no left foot; once it has slid away from there
    // it gets one, within half a unit of tolerance.
    const bool flush = k == 0 && std::abs(vis[k].x - s.tabs.strip.x) <= 0.5f;
    tab_shape(p, cache, vis[k], m, linear_rgba(m.active_colour, share * active_alpha * opacity), !flush,
              s.tabs.strip.x, clip);
  };
  if (s.unselect) {
    // At t = 0.25 the previous tab is drawn at 0.844 and the active one at 0.156 of the active
    // colour's alpha. The comparison with active keeps a tab selected again during its own fade
    // from being drawn twice.
    if (const auto prev = s.tabs.index_of(s.unselect->tab); prev && prev != active) shape(*prev, 1 - fade);
  }
  if (active && !active_dragged) shape(*active, fade);
  // 3. Close button of the active tab.
  if (active && !active_dragged) {
    const float a = smooth(s.close_fade) * opacity;
    const Rect close = labels[*active].second;
    // The button shows when it fits inside the visible part of the tab, the same test as in
    // hit_test, so a button cut off by the header's end is neither drawn nor hit.
    if (a > 0.01f && close.x + close.width <= vis[*active].x + vis[*active].width + 0.5f) {
      icon_button(p, close, m, pointer, a, "x", m.close_icon_inset);
    }
  }
  // 4. Menu, add and panel buttons.
  if (const auto menu = menu_rect(s, m)) icon_button(p, *menu, m, pointer, opacity, "caret-down", m.menu_icon_inset);
  icon_button(p, add_rect(s, m), m, pointer, opacity, "plus", m.menu_icon_inset);
  paint_buttons(p, s, m, pointer, opacity);
  // 5. Captions and the active content; the caption fading in shows at
  // its eased progress.
  std::optional<std::pair<std::size_t, float>> appearing;
  if (s.appear)
    if (const auto i = s.tabs.index_of(s.appear->tab)) appearing = std::pair{*i, s.appear->t};
  const std::vector<float> caption_alpha = ui_paint::caption_opacities(0, n, appearing);
  for (std::size_t k = 0; k < n; ++k) {
    const float label_alpha = caption_alpha[k];
    const Rect c = ui_paint::intersect(vis[k], clip);
    TabEntry& tab = s.tabs.items[k].value;
    if (c.width >= 1 && c.height >= 1) {
      // The alpha is rounded to eight bits once and used for both the label's colour and the text
      // call, so the two agree: 0.5 becomes 128 in one and 128/255 in the other.
      const std::uint32_t a = std::uint32_t(std::clamp(std::round(label_alpha * 255.0f), 0.0f, 255.0f));
      tab.caption.colour = (a << 24) | (m.caption_argb() & 0x00FFFFFFu);
      const Rect lr = labels[k].first;
      p.text(tab.caption.buffer, lr.x, lr.y + (lr.height - tab.caption.line_height) * 0.5f, c,
             {m.caption_colour[0], m.caption_colour[1], m.caption_colour[2], float(a) / 255.0f});
    }
    // Stands outside the visibility test above, so the content is painted even when the active tab
    // itself has no visible width.
    if (active == k && tab.content) tab.content->paint(ctx, content);
  }
  if (active && active_dragged) shape(*active, fade);
}

// Draws the tabs as a flat row with a line below and an indicator under the active tab. The caller
// supplies the caption layouts and the indicator's place; entries missing from `layouts` are
// skipped.
void paint_row(ui_paint::Paint& p, TabHeaderState& s, const RowStyle& st, std::pair<double, double> pointer,
               float opacity, Rect clip, const std::vector<std::pair<Rect, Rect>>& layouts, std::optional<Rect> indicator,
               float scale) {
  const Rect box = s.bounds;
  // Bottom line, snapped.
  auto snapped_line = [&](float x, float w) {
    const float y = box.y + st.header_height - st.line_thickness;
    Rect r{snap(x, scale), snap(y, scale), 0, 0};
    // The right edge is snapped and the width taken from the difference, so both ends fall on
    // device pixels.
    r.width = snap(x + w, scale) - r.x;
    // The thickness is a whole number of pixels and at least one: 1 at scale 1.25 becomes one
    // pixel, or 0.8, and 0.3 at scale 1 becomes 1.
    r.height = scale > 0 ? std::max(std::round(st.line_thickness * scale), 1.0f) / scale : st.line_thickness;
    return ui_paint::intersect(r, clip);
  };
  const Rect line = snapped_line(box.x, box.width);
  const auto rects = s.tabs.item_rects(0, s.tabs.size());
  std::vector<Rect> clipped;
  clipped.reserve(rects.size());
  for (const Rect& r : rects) clipped.push_back(ui_paint::intersect(ui_paint::intersect(r, s.tabs.strip), clip));
  // The hover patch comes first so that the line and captions lie over it, and it stops above the
  // line. The loop ends at the first tab under the pointer, so overlapping tabs do not both light
  // up.
  for (const Rect& c : clipped) {
    if (c.width >= 1 && contains(c, pointer)) {
      const float in = st.hover_inset;
      p.fill_rounded_rect_uniform({c.x + in, c.y + in, std::max(c.width - 2 * in, 0.0f),
                                   std::max(c.height - 2 * in - st.line_thickness, 0.0f)},
                                  st.hover_radius, linear_rgba(st.hover, st.hover[3] * opacity));
      break;
    }
  }
  if (line.width >= 1) p.fill_rect(line, linear_rgba(st.line, st.line[3] * opacity));
  const auto active = s.active_index();
  if (active && indicator) {
    // Uses the same snapping as the line, so the indicator covers exactly the line's height.
    const Rect ind = snapped_line(indicator->x, indicator->width);
    if (ind.width >= 1) p.fill_rect(ind, linear_rgba(st.indicator, st.indicator[3] * opacity));
  }
  // The bound on `layouts` must hold before the close square is read from it below.
  if (st.close_size > 0 && active && !(s.tabs.dragged_id() == s.tabs.items[*active].id) && *active < layouts.size()) {
    const float a = smooth(s.close_fade) * opacity;
    if (a > 0.01f) {
      const Rect sq = layouts[*active].second;
      const bool hovered = contains(sq, pointer);
      const ui_core::ColourEntry bg = hovered ? st.button_hover : st.button_normal;
      if (bg.a * a > 0) p.fill_rounded_rect_uniform(sq, st.button_corner_radius, bg.rgba(a));
      const ui_core::ColourEntry ic = hovered ? st.icon_hover : st.icon_normal;
      const float cs = st.close_icon_size;
      p.icon("x", {sq.x + (sq.width - cs) * 0.5f, sq.y + (sq.height - cs) * 0.5f, cs, cs}, sq, ic.rgba(a));
    }
  }
  if (st.button_size > 0) {
    // A stand-alone TabMetrics lets this style reuse menu_rect and add_rect. The five fields set
    // here are those the two functions read, directly or through menu_reserve and buttons_width;
    // if they come to read another one, it has to be set here too.
    TabMetrics m;
    m.tab_flare = st.gap_after_tabs;
    m.button_gap = st.button_gap;
    m.button_size = st.button_size;
    m.header_right_padding = st.header_right_padding;
    m.button_padding = st.button_padding;
    auto button = [&](Rect sq, std::string_view icon) {
      const bool hovered = contains(sq, pointer);
      const ui_core::ColourEntry bg = hovered ? st.button_hover : st.button_normal;
      if (bg.a * opacity > 0) p.fill_rounded_rect_uniform(sq, st.button_corner_radius, bg.rgba(opacity));
      const ui_core::ColourEntry ic = hovered ? st.icon_hover : st.icon_normal;
      const float is = st.menu_icon_size;
      p.icon(icon, {sq.x + (sq.width - is) * 0.5f, sq.y + (sq.height - is) * 0.5f, is, is}, sq, ic.rgba(opacity));
    };
    if (const auto menu = menu_rect(s, m)) button(*menu, "caret-down");
    button(add_rect(s, m), "plus");
  }
  for (std::size_t k = 0; k < s.tabs.size() && k < clipped.size() && k < layouts.size(); ++k) {
    const Rect c = clipped[k];
    if (!(c.width >= 1 && c.height >= 1)) continue;
    // Being active wins over being hovered. The pointer is tested against the clipped rectangle,
    // so the part of a tab outside the strip does not react.
    const auto& col = active == k ? st.caption_active : (contains(c, pointer) ? st.caption_hovered : st.caption_normal);
    const Rect lr = layouts[k].first;
    p.text(s.tabs.items[k].value.caption.buffer, lr.x, lr.y + (lr.height - st.line_height) * 0.5f, c,
           {col[0], col[1], col[2], std::max(opacity, 0.0f)});
  }
}

}  // namespace header

}  // namespace tabpane
