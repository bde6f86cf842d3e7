// The UI painter. Sections: geometry helpers; solid fills (ops 0-5, 13);
// text, icons, embeds and placeholders (ops 6-9); layer shapes (ops 10-12);
// paths (ops 14-15); caption helpers.
#include "ui-paint/paint.hpp"

#include <algorithm>
#include <cmath>

#include "ui-icons/icon_set.hpp"

namespace ui_paint {
namespace {

// max/min that keep the rect's own value when either side is NaN.
float keep_max(float own, float other) { return (std::isnan(own) || std::isnan(other) || own >= other) ? own : other; }
float keep_min(float own, float other) { return (std::isnan(own) || std::isnan(other) || own <= other) ? own : other; }

// Rounds a target coordinate to the nearest device pixel edge: with `m` = 2, 10.3 becomes
// round(20.6) / 2 = 10.5. It divides by `m`, so each caller first checks `snap_capable` or
// `snaps()`.
float snap(float v, float m) { return std::round(v * m) / m; }

render_core::Rect rc(Rect r) { return {r.x, r.y, r.width, r.height}; }

// Shared edges count as inside, and so does an empty rect lying within `c`; callers that draw must
// test `non_empty` themselves. A NaN coordinate makes the result false.
bool inside(Rect r, Rect c) {
  return r.x >= c.x && r.y >= c.y && r.x + r.width <= c.x + c.width && r.y + r.height <= c.y + c.height;
}

Radii scaled(Radii r, float s) { return {r[0] * s, r[1] * s, r[2] * s, r[3] * s}; }

Rgba faded(Rgba c, float opacity) {
  c.a = std::max(c.a * opacity, 0.0f);
  return c;
}

// A triangle list clipped to a rect (edges inclusive).
std::vector<Point> clip_list(std::span<const Point> points, Rect c) {
  return ui_icons::clip_triangles(points, c.x, c.y, c.x + c.width, c.y + c.height);
}

}  // namespace

Rect intersect(Rect r, Rect c) {
  // Rect (0, 0, 10, 10) against clip (4, -2, 3, 20) gives {4, 0, 3, 10}. Disjoint rects would give
  // a negative size, which the final max turns into 0, so `non_empty` is the test for a miss. The
  // rect's value must stay the first argument, because that is the one kept on NaN.
  const float x0 = keep_max(r.x, c.x);
  const float y0 = keep_max(r.y, c.y);
  const float x1 = keep_min(r.x + r.width, c.x + c.width);
  const float y1 = keep_min(r.y + r.height, c.y + c.height);
  return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

ClipResult clip_rect(Rect rect, Rect clip) {
  // Tested before the intersection so that an empty rect within the clip reports Inside, not
  // Outside. A rect that only touches the clip from outside has an empty intersection and reports
  // Outside.
  if (inside(rect, clip)) return {ClipKind::Inside, rect};
  const Rect i = intersect(rect, clip);
  if (non_empty(i)) return {ClipKind::Clipped, i};
  return {ClipKind::Outside, {}};
}

// `snap_capable` is settled here once: assigning `pixel_scale` later does not update it. A zero,
// negative or NaN pixel scale leaves it false.
UiPainter::UiPainter(Mesh& mesh_, DrawLists& lists_, const ui_icons::IconSet& icons_, Rect clip_,
                     Rgba placeholder_colour_, float pixel_scale_)
    : snap_capable(pixel_scale_ > 0),
      pixel_scale(pixel_scale_),
      mesh(mesh_),
      lists(lists_),
      icons(icons_),
      clip(clip_),
      placeholder_colour(placeholder_colour_) {}

// Written as `a > 0` so that NaN falls to 0 along with negative values. The field is public, and
// assigning it directly skips this clamp.
void UiPainter::set_opacity(float a) { opacity = a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f; }

// Scale applies before translation: with translation 100 and scale 2, x = 5 and width 10 become
// 110 and 20. `clip` is already in target coordinates, so a logical rect must pass through here
// before it is compared with it.
Rect UiPainter::to_target(Rect r) const {
  return {translation_x + r.x * scale, translation_y + r.y * scale, r.width * scale, r.height * scale};
}

// ------------------------------------------------------------ solid fills

void UiPainter::push_clipped_square(Rect target, const Linear& colour) {
  const Rect i = intersect(target, clip);
  if (!non_empty(i)) return;
  mesh.fill_rect(rc(i), colour);
}

// Inside the clip a rounded rect keeps its radii; crossing the clip edge it
// is drawn as its square intersection. Owners rely on this cheap rule:
// crossing shapes are rare (scrolling edges) and the shader stays simple.
void UiPainter::push_rounded(Rect target, Radii target_radii, const Linear& colour) {
  if (inside(target, clip)) {
    // `inside` accepts zero-sized rects, so emptiness needs its own check on this path.
    if (non_empty(target)) {
      mesh.push_quad(rc(target), target_radii, colour);
    }
    return;
  }
  push_clipped_square(target, colour);
}

void UiPainter::fill_rect(Rect rect, Rgba colour) {
  Rect i = intersect(to_target(rect), clip);
  // Snapping after clipping: a snapped fill may reach half a device pixel
  // beyond the clip, which keeps neighbouring cells touching.
  if (snaps()) {
    // The two edges are rounded, not the width, so cells sharing an edge still share it
    // afterwards: at `m` = 1, 0 to 10.4 and 10.4 to 20.8 become 0 to 10 and 10 to 21. A thin fill
    // can vanish (3.1 to 3.4 becomes 3 to 3), which is why the emptiness test comes after this
    // block.
    const float m = pixel_scale;
    const float x0 = snap(i.x, m), y0 = snap(i.y, m);
    const float x1 = snap(i.x + i.width, m), y1 = snap(i.y + i.height, m);
    i = {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
  }
  if (!non_empty(i)) return;
  mesh.fill_rect(rc(i), colour.linear());
}

void UiPainter::fill_rounded_rect(Rect rect, Radii radii, Rgba colour) {
  push_rounded(to_target(rect), scaled(radii, scale), colour.linear());
}

void UiPainter::stroke_rect(Rect rect, float width, Rgba colour) {
  const Rect t = to_target(rect);
  float x0 = t.x, y0 = t.y, x1 = t.x + t.width, y1 = t.y + t.height;
  float th = width * scale;
  // Outlines snap whenever the painter is able to, whatever `snapping` says. The thickness is
  // rounded as a length and kept to at least one device pixel: width 1 at `m` = 1.5 rounds to 2
  // pixels, or 1.333 units.
  if (snap_capable) {
    const float m = pixel_scale;
    x0 = snap(x0, m);
    y0 = snap(y0, m);
    x1 = snap(x1, m);
    y1 = snap(y1, m);
    th = std::max(std::round(width * scale * m), 1.0f) / m;
  }
  const float h = std::max(y1 - y0 - 2 * th, 0.0f);
  const Linear c = colour.linear();
  // The side bands start below the top band and stop above the bottom one, so corners are not
  // covered twice by a translucent colour. A 10 × 6 rect at the origin with `th` = 1 gets side
  // bands 4 high at y = 1. When the height is no more than 2 × `th`, `h` is 0 and the side bands
  // are dropped as empty.
  const Rect bands[4] = {
      {x0, y0, x1 - x0, th},
      {x0, y1 - th, x1 - x0, th},
      {x0, y0 + th, th, h},
      {x1 - th, y0 + th, th, h},
  };
  for (const Rect& b : bands) push_clipped_square(b, c);
}

void UiPainter::bordered_rounded_rect(Rect rect, float width, Radii radii, Rgba border, Rgba fill) {
  if (!snaps()) {
    // The border is a full rounded rect with the fill laid over it, not a ring, so it has to be
    // pushed first. Everything here stays in logical units because `fill_rounded_rect` applies the
    // scale.
    fill_rounded_rect(rect, radii, border);
    const float w = width;
    const Rect inner{rect.x + w, rect.y + w, std::max(rect.width - 2 * w, 0.0f), std::max(rect.height - 2 * w, 0.0f)};
    // Taking the border width off each radius keeps the inner and outer corners concentric. A
    // radius smaller than the width becomes 0, a square inner corner.
    const Radii inner_radii{std::max(radii[0] - w, 0.0f), std::max(radii[1] - w, 0.0f), std::max(radii[2] - w, 0.0f),
                            std::max(radii[3] - w, 0.0f)};
    fill_rounded_rect(inner, inner_radii, fill);
    return;
  }
  const float m = pixel_scale;
  const Rect t = to_target(rect);
  // From here on the work is in target units, and the rects go straight to `push_rounded`.
  // `inset_rect` repeats this arithmetic, and the two must change together or content no longer
  // meets the border's inner edge.
  const float x0 = snap(t.x, m), y0 = snap(t.y, m);
  const float x1 = snap(t.x + t.width, m), y1 = snap(t.y + t.height, m);
  const Rect outer{x0, y0, x1 - x0, y1 - y0};
  const float th = std::max(std::round(width * scale * m), 1.0f) / m;
  const Rect inner{x0 + th, y0 + th, std::max(std::max(x1 - x0, 0.0f) - 2 * th, 0.0f),
                   std::max(std::max(y1 - y0, 0.0f) - 2 * th, 0.0f)};
  const Radii outer_radii = scaled(radii, scale);
  Radii inner_radii;
  for (int k = 0; k < 4; ++k) inner_radii[k] = std::max(outer_radii[k] - th, 0.0f);
  push_rounded(outer, outer_radii, border.linear());
  push_rounded(inner, inner_radii, fill.linear());
}

std::pair<Rect, float> UiPainter::inset_rect(Rect rect, float w) {
  if (!snaps()) {
    return {{rect.x + w, rect.y + w, std::max(rect.width - 2 * w, 0.0f), std::max(rect.height - 2 * w, 0.0f)}, w};
  }
  const float m = pixel_scale;
  const Rect t = to_target(rect);
  const float x0 = snap(t.x, m), y0 = snap(t.y, m);
  const float x1 = snap(t.x + t.width, m), y1 = snap(t.y + t.height, m);
  const float th = std::max(std::round(w * scale * m), 1.0f) / m;
  const Rect inner{x0 + th, y0 + th, std::max(std::max(x1 - x0, 0.0f) - 2 * th, 0.0f),
                   std::max(std::max(y1 - y0, 0.0f) - 2 * th, 0.0f)};
  // Undoes `to_target`, so a caller can pass the result back to the painter and land on the
  // snapped inner edge. It needs a non-zero `scale`. At scale 1, no translation, `m` = 2 and `w` =
  // 1, a rect from x = 0.3 with width 10 snaps to 0.5 to 10.5 and yields x = 1.5, width 8.
  return {{(inner.x - translation_x) / scale, (inner.y - translation_y) / scale, inner.width / scale,
           inner.height / scale},
          th / scale};
}

// A hairline is never thinner than one device pixel, on whichever axis is
// its thickness.
void UiPainter::hairline(Rect rect, Rgba colour) {
  Rect t = to_target(rect);
  const float m = pixel_scale;
  if (snap_capable && m > 0) {
    // The shorter side is the thickness, and a square counts as horizontal. Thickness is rounded
    // as a length with a floor of one pixel (0.2 at `m` = 2 becomes 0.5), while the long side has
    // both its ends snapped.
    if (t.width >= t.height) {
      t.height = std::max(std::round(t.height * m), 1.0f) / m;
      // The far end is computed from the unsnapped `t.x`, so `t.x` may only be overwritten after
      // the width.
      const float x0 = snap(t.x, m);
      t.width = std::max(snap(t.x + t.width, m) - x0, 0.0f);
      t.x = x0;
      t.y = snap(t.y, m);
    } else {
      t.width = std::max(std::round(t.width * m), 1.0f) / m;
      const float y0 = snap(t.y, m);
      t.height = std::max(snap(t.y + t.height, m) - y0, 0.0f);
      t.y = y0;
      t.x = snap(t.x, m);
    }
  }
  push_clipped_square(t, colour.linear());
}

// ------------------------------------------------ text, icons, embeds

void UiPainter::text(const text_engine::Buffer& layout, float x, float y, Rect caller_clip, Rgba colour) {
  const Rect c = intersect(to_target(caller_clip), clip);
  if (!non_empty(c)) return;
  const float a = std::clamp(colour.a * opacity, 0.0f, 1.0f);
  // Alpha is rounded to a byte: 0.5 gives 127.5, stored as 128, so opaque-byte red at half alpha
  // packs to 0x80FF0000. The colour bytes go in as they are, without the linear conversion that
  // mesh fills use.
  const auto aa = static_cast<std::uint32_t>(std::round(a * 255.0f));
  const std::uint32_t packed = aa << 24 | std::uint32_t(colour.r) << 16 | std::uint32_t(colour.g) << 8 | colour.b;
  // The run stores the address of `layout`, so the buffer must stay alive and in place until the
  // text runs have been consumed.
  lists.text_runs.push_back({&layout, translation_x + x * scale, translation_y + y * scale, c, packed, scale});
}

void UiPainter::icon(std::string_view name, Rect rect, Rect caller_clip, Rgba colour) {
  const Rect c = intersect(to_target(caller_clip), clip);
  // Clipping turns a triangle into at most five.
  icons.draw(mesh, name, rc(to_target(rect)), rc(c), colour.linear());
}

void UiPainter::embed(std::uint32_t id, Rect rect, void* extra) {
  // The host receives the logical rect together with this painter; drawing back through the
  // painter's operations then applies translation and scale once. `extra` is handed on untouched.
  if (embed_host != nullptr) {
    embed_host->draw(*this, id, rect, extra);
    return;
  }
  // Without a host the outline marks where the item would be; it ignores
  // the clip on purpose (it only shows in unhosted debug paints).
  const Rect t = to_target(rect);
  const float s = scale;
  const Linear c = placeholder_colour.linear();
  mesh.fill_rect({t.x, t.y, t.width, s}, c);
  mesh.fill_rect({t.x, t.y + t.height - s, t.width, s}, c);
  mesh.fill_rect({t.x, t.y + s, s, t.height - 2 * s}, c);
  mesh.fill_rect({t.x + t.width - s, t.y + s, s, t.height - 2 * s}, c);
}

// The tag and the caller's clip are ignored; the outline is still cut to the painter's own clip by
// `stroke_rect`.
void UiPainter::placeholder(PlaceholderTag, Rect rect, Rect) { stroke_rect(rect, 1, placeholder_colour); }

// ------------------------------------------------------------ layer shapes

void UiPainter::image(std::uint64_t image_id, Rect rect, Rect caller_clip, float radius, float alpha) {
  const Rect t = to_target(rect);
  const Rect visible = intersect(t, intersect(to_target(caller_clip), clip));
  if (!non_empty(visible)) return;
  // Both the whole rect and its visible part are recorded, so the rounded corners remain tied to
  // the full image when the clip cuts some of it away.
  lists.layer_shapes.emplace_back(LayerImage{radius * scale, alpha * opacity, image_id, t, visible});
}

void UiPainter::layer_fill_rounded_rect(Rect rect, Radii radii, Rgba colour) {
  const Rect t = to_target(rect);
  const Rect visible = intersect(t, clip);
  if (!non_empty(visible)) return;
  // Unlike `push_rounded`, a shape crossing the clip keeps its radii here, because the clip
  // travels separately as `visible`.
  lists.layer_shapes.emplace_back(LayerRoundedRect{faded(colour, opacity), t, scaled(radii, scale), visible});
}

void UiPainter::layer_bordered_rounded_rect(Rect rect, float width, Radii radii, Rgba border, Rgba fill) {
  const Rect t = to_target(rect);
  const Rect visible = intersect(t, clip);
  if (!non_empty(visible)) return;
  lists.layer_shapes.emplace_back(LayerBorderedRect{width * scale, faded(border, opacity), faded(fill, opacity), t,
                                                    scaled(radii, scale), visible});
}

// ------------------------------------------------------------ paths

void UiPainter::stroke_polyline(std::span<const Point> points, float width, Rect caller_clip, Rgba colour) {
  // The negated comparison also rejects a NaN width.
  if (points.size() < 2 || !(width > 0)) return;
  const float half = width * scale / 2;
  std::vector<Point> tris;
  tris.reserve((points.size() - 1) * 6);
  // The box starts inverted and grows only with segments that produce triangles. The
  // `tris.empty()` return below keeps the infinite starting values out of `box`.
  float lo_x = INFINITY, lo_y = INFINITY, hi_x = -INFINITY, hi_y = -INFINITY;
  auto target = [&](Point p) { return Point{translation_x + p.x * scale, translation_y + p.y * scale}; };
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Point a = target(points[i]);
    const Point b = target(points[i + 1]);
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    // Skips repeated points, whose length would be a near-zero divisor for the normal; the negated
    // form drops NaN lengths too.
    if (!(len >= 0.0001f)) continue;
    // The segment's normal, scaled to half the width. From (0, 0) to (10, 0) with `half` = 1 it is
    // (0, -1), giving corners (0, -1), (10, -1), (10, 1) and (0, 1). Each segment is its own quad
    // with flat ends, and no join geometry is added between them.
    const Point n{dy / len * half, -dx / len * half};
    const Point an{a.x + n.x, a.y + n.y}, bn{b.x + n.x, b.y + n.y};
    const Point bm{b.x - n.x, b.y - n.y}, am{a.x - n.x, a.y - n.y};
    tris.insert(tris.end(), {an, bn, bm, an, bm, am});
    lo_x = std::min({lo_x, a.x, b.x});
    lo_y = std::min({lo_y, a.y, b.y});
    hi_x = std::max({hi_x, a.x, b.x});
    hi_y = std::max({hi_y, a.y, b.y});
  }
  if (tris.empty()) return;
  const Rect c = intersect(to_target(caller_clip), clip);
  // The bounds follow the centre line, so they are widened by `half`, the furthest a corner can
  // lie from it on either axis. A box wholly inside the clip lets the triangles skip clipping.
  const Rect box{lo_x - half, lo_y - half, hi_x - lo_x + 2 * half, hi_y - lo_y + 2 * half};
  const Linear lin = colour.linear();
  if (inside(box, c)) {
    // The points are already in target coordinates, hence the zero offset.
    mesh.push_translated(tris, tris.size(), {0, 0}, lin);
    return;
  }
  const auto pieces = clip_list(tris, c);
  mesh.push_translated(pieces, pieces.size(), {0, 0}, lin);
}

void UiPainter::fill_triangle(std::array<Point, 3> pts, std::array<Rgba, 3> colours, Rect caller_clip) {
  for (Point& p : pts) p = {translation_x + p.x * scale, translation_y + p.y * scale};
  const Rect c = intersect(to_target(caller_clip), clip);
  const float min_x = std::min({pts[0].x, pts[1].x, pts[2].x}), max_x = std::max({pts[0].x, pts[1].x, pts[2].x});
  const float min_y = std::min({pts[0].y, pts[1].y, pts[2].y}), max_y = std::max({pts[0].y, pts[1].y, pts[2].y});
  // Drops triangles whose bounds miss the clip or merely touch its edge.
  if (max_x <= c.x || max_y <= c.y || min_x >= c.x + c.width || min_y >= c.y + c.height) return;
  const bool box_inside = inside({min_x, min_y, max_x - min_x, max_y - min_y}, c);
  const bool one_colour = colours[0] == colours[1] && colours[1] == colours[2];
  if (one_colour && !box_inside) {
    const auto pieces = clip_list(pts, c);
    mesh.push_translated(pieces, pieces.size(), {0, 0}, colours[0].linear());
    return;
  }
  // Per-vertex colours are pushed whole, even across the clip: the triangle
  // clipper carries no colours. Callers that shade across a clip edge must
  // keep such triangles inside it.
  const std::array<Linear, 3> lin = {colours[0].linear(), colours[1].linear(), colours[2].linear()};
  mesh.push_coloured_points(pts, lin, 0, 3);
}

// ------------------------------------------------------------ captions

namespace painter {
namespace {

// The top byte of `argb` is not used: the caller works out the alpha and passes it in.
Rgba from_argb(std::uint32_t argb, float alpha) {
  return {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb), alpha};
}

}  // namespace

void caption_text_at(Paint& p, const IconButton& caption, const text_engine::Buffer& label, float x, float y,
                     float underline_y, float underline_width, const Palette& palette, float opacity, Rect clip) {
  const LinkColour link = Caption::text_colour(caption, palette);
  const float emphasis = caption.enabled != 0 ? 1.0f : 0.4f;
  // The factors multiply: a disabled caption at opacity 0.5 keeps 0.4 × 0.5 = 0.2 of the link
  // colour's own alpha. Text and underline share the resulting colour.
  const Rgba colour = from_argb(link.colour, std::max(emphasis * opacity * argb_alpha(link.colour), 0.0f));
  p.text(label, x, y, clip, colour);
  if (link.underline) p.hairline({x, underline_y, underline_width, 1}, colour);
}

void caption_text(Paint& p, const IconButton& caption, const text_engine::Buffer& label, const Palette& palette,
                  float opacity, Rect clip) {
  const Rect r = caption.rect;
  // The label starts at the caption's top-left corner and the underline takes the last logical
  // unit of its height: y = 20 with height 16 puts it at 35.
  caption_text_at(p, caption, label, r.x, r.y, r.y + r.height - 1, r.width, palette, opacity, clip);
}

}  // namespace painter

}  // namespace ui_paint
