/*
 * Turns queued text into one glyph batch, and cuts vertex lists at vertical station boundaries.
 * Labels and runs gather in `RetainedText` until `flush` reads them; flushing does not empty the
 * queues, so `clear` must follow before the layouts they point to go away. The split is separate
 * and keeps no state: it walks the list in order, cuts plain quads into strips, and clips other
 * triangles one boundary at a time before fanning the pieces back into triangles.
 */
#include "ui-paint/retained.hpp"

#include <algorithm>
#include <cmath>

#include "base/num.hpp"

namespace ui_paint {

float text_height(const text_engine::Buffer& layout) {
  const auto runs = layout.layout_runs();
  if (runs.empty()) return 0;
  return runs.back().line_top + runs.back().line_height;
}

namespace {

// Scales the alpha byte of an ARGB word (alpha NaN or below 0 hides).
std::uint32_t argb_alpha_scaled(std::uint32_t argb, float alpha) {
  if (!(alpha < 1.0f)) return argb;
  const float a = std::max(alpha, 0.0f);
  // Rounds to the nearest byte: alpha 0.5 turns 255 into 128 (from 127.5) and 128 into 64.
  const auto byte = base::saturating_cast<std::uint32_t>(std::round(static_cast<float>(argb >> 24) * a));
  return (argb & 0x00FFFFFFu) | (std::min<std::uint32_t>(byte, 255) << 24);
}

}  // namespace

void RetainedText::flush(FontSystem& fonts, GlyphBatch& batch) {
  batch.glyphs.clear();
  for (LabelEntry& e : labels) {
    RetainedLabel& l = e.label;
    if (l.layout == nullptr) continue;
    // Shaping has to come before `text_height`, which reads the laid-out lines. Runs further down
    // are drawn through a const layout and are not shaped here.
    l.layout->shape(fonts);
    // Intersects the label with its clip: a label over x 10..50 and a clip over 30..100 leave
    // 30..50. Without overlap the difference is negative, becomes 0, and the label is skipped.
    const float vx = std::max(l.rect.x, e.clip.x), vy = std::max(l.rect.y, e.clip.y);
    const float vr = std::min(l.rect.right(), e.clip.right()), vb = std::min(l.rect.bottom(), e.clip.bottom());
    const Rect visible{vx, vy, std::max(vr - vx, 0.0f), std::max(vb - vy, 0.0f)};
    if (!(visible.width > 0) || !(visible.height > 0)) continue;
    // Centres in the full rect, not the visible part, so clipping never shifts the text. A text 30
    // high in a rect 20 high starts 5 above it.
    const float ty = l.rect.y + (l.rect.height - text_height(*l.layout)) * 0.5f;
    emit_glyphs(*l.layout, l.rect.x, ty, 1, visible, l.colour, batch.glyphs);
  }
  for (const RetainedRun& r : runs) {
    if (r.layout == nullptr || !(r.clip.width > 0) || !(r.clip.height > 0)) continue;
    emit_glyphs(*r.layout, r.x, r.y, r.scale, r.clip, argb_alpha_scaled(r.colour, r.alpha), batch.glyphs);
  }
}

void RetainedText::add_runs(const std::vector<TextRun>& painted) {
  runs.reserve(runs.size() + painted.size());
  for (const TextRun& t : painted) runs.push_back(RetainedRun{t.layout, t.origin_x, t.origin_y, t.clip, t.colour, 1, t.scale});
}

void RetainedText::clear() {
  labels.clear();
  runs.clear();
}

namespace retained {

namespace {

// `push_strip` copies one vertex's look to every corner, so a quad whose colours vary must fail
// here. It then goes through the triangle path, where `crossing` interpolates colour.
bool same_look(const MeshVertex& a, const MeshVertex& b) {
  for (int i = 0; i < 2; ++i) {
    if (a.size[i] != b.size[i]) return false;
  }
  for (int i = 0; i < 4; ++i) {
    if (a.radii[i] != b.radii[i] || a.colour[i] != b.colour[i]) return false;
  }
  return true;
}

bool same_pos(const MeshVertex& a, const MeshVertex& b) {
  return a.position[0] == b.position[0] && a.position[1] == b.position[1];
}

// `ox`, `oy` is the position at which `local` is zero, so a cut corner gets the `local` that the
// uncut rect has at that point.
MeshVertex corner(const MeshVertex& look, float x, float y, float ox, float oy) {
  MeshVertex v = look;
  v.position[0] = x;
  v.position[1] = y;
  v.local[0] = x - ox;
  v.local[1] = y - oy;
  return v;
}

// Six vertices of [x0, x1] × [y0, y1] in the `push_quad` corner order.
void push_strip(std::vector<MeshVertex>& out, const MeshVertex& look, float x0, float y0, float x1, float y1,
                float ox, float oy) {
  room_for(out, 6);
  out.push_back(corner(look, x0, y0, ox, oy));
  out.push_back(corner(look, x1, y0, ox, oy));
  out.push_back(corner(look, x1, y1, ox, oy));
  out.push_back(corner(look, x0, y0, ox, oy));
  out.push_back(corner(look, x1, y1, ox, oy));
  out.push_back(corner(look, x0, y1, ox, oy));
}

void fan(const std::vector<MeshVertex>& p, std::vector<MeshVertex>& out) {
  // Also keeps the unsigned `size() - 2` below from wrapping. Four points give the triangles 0-1-2
  // and 0-2-3.
  if (p.size() < 3) return;
  room_for(out, (p.size() - 2) * 3);
  for (std::size_t j = 1; j + 1 < p.size(); ++j) {
    out.push_back(p[0]);
    out.push_back(p[j]);
    out.push_back(p[j + 1]);
  }
}

// Called only for edges whose ends lie on different sides of `b`, so the divisor is not zero. With
// x from 10 to 30 and `b` = 15, `t` is 0.25. The new x is set to `b` itself, so rounding cannot
// move it off the boundary.
MeshVertex crossing(const MeshVertex& p, const MeshVertex& s, float b) {
  const float t = (b - p.position[0]) / (s.position[0] - p.position[0]);
  MeshVertex v = p;
  v.position[0] = b;
  v.position[1] = p.position[1] + t * (s.position[1] - p.position[1]);
  v.local[0] = p.local[0] + t * (s.local[0] - p.local[0]);
  v.local[1] = p.local[1] + t * (s.local[1] - p.local[1]);
  for (int i = 0; i < 4; ++i) v.colour[i] = p.colour[i] + t * (s.colour[i] - p.colour[i]);
  return v;
}

}  // namespace

bool is_plain_quad(const MeshVertex* q, std::size_t count) {
  if (q == nullptr || count < 6) return false;
  if (q[1].position[0] != q[2].position[0] || q[0].position[1] != q[1].position[1]) return false;
  if (!same_pos(q[3], q[0]) || !same_pos(q[4], q[2])) return false;
  if (q[5].position[0] != q[0].position[0] || q[5].position[1] != q[2].position[1]) return false;
  for (int i = 1; i < 6; ++i) {
    if (!same_look(q[i], q[0])) return false;
  }
  // Demands positive width and height; mirrored or empty quads are left to the triangle path.
  return q[2].position[0] > q[0].position[0] && q[2].position[1] > q[0].position[1];
}

// `out` must be a different vector from `polygon`, since it is cleared before the polygon is read.
void clip_polygon_into(const std::vector<MeshVertex>& polygon, float b, bool keep_left, std::vector<MeshVertex>& out) {
  out.clear();
  const std::size_t n = polygon.size();
  auto inside = [&](const MeshVertex& v) { return keep_left ? v.position[0] <= b : v.position[0] >= b; };
  for (std::size_t i = 0; i < n; ++i) {
    const MeshVertex& p = polygon[i];
    // The modulo closes the outline by pairing the last vertex with the first.
    const MeshVertex& s = polygon[(i + 1) % n];
    const bool pin = inside(p), sin = inside(s);
    if (pin) out.push_back(p);
    if (pin != sin) out.push_back(crossing(p, s, b));
  }
}


// `out` must not be `vertices`: references into the input are still in use while `out` grows.
void split_at_stations(const std::vector<MeshVertex>& vertices, float content_width, std::uint32_t stations,
                       std::vector<MeshVertex>& out) {
  // Width 300 with 3 stations gives 100; the lower limits keep the result above zero when both
  // inputs are 0.
  const float s = std::max(content_width, 1.0f) / static_cast<float>(std::max<std::uint32_t>(stations, 1));
  std::vector<MeshVertex> poly, left, right;
  std::size_t i = 0;
  const std::size_t n = vertices.size();
  // One or two vertices left at the end form no triangle and are not emitted.
  while (n - i >= 3) {
    if (n - i >= 6 && is_plain_quad(vertices.data() + i, n - i)) {
      const MeshVertex& q0 = vertices[i];
      const MeshVertex& q2 = vertices[i + 2];
      const float x0 = q0.position[0], x1 = q2.position[0], y0 = q0.position[1], y1 = q2.position[1];
      const float ox = q0.position[0] - q0.local[0], oy = q0.position[1] - q0.local[1];
      // Picks the multiples strictly inside the quad: with `s` = 100 and x 50..250, `k` runs from
      // 1 to 2 and the strips are 50..100, 100..200 and 200..250. An edge exactly on a boundary
      // causes no cut.
      const double k_first = std::floor(static_cast<double>(x0) / s) + 1;
      const double k_last = std::ceil(static_cast<double>(x1) / s) - 1;
      float left_x = x0;
      for (double k = k_first; k <= k_last; k += 1) {
        const float bnd = static_cast<float>(k) * s;
        // The float product can round onto or past an edge; skipping it avoids an empty or
        // reversed strip.
        if (!(x0 < bnd && bnd < x1)) continue;
        push_strip(out, q0, left_x, y0, bnd, y1, ox, oy);
        left_x = bnd;
      }
      push_strip(out, q0, left_x, y0, x1, y1, ox, oy);
      i += 6;
      continue;
    }
    const MeshVertex* t = vertices.data() + i;
    const float lo = std::min({t[0].position[0], t[1].position[0], t[2].position[0]});
    const float hi = std::max({t[0].position[0], t[1].position[0], t[2].position[0]});
    const double k_first = std::floor(static_cast<double>(lo) / s) + 1;
    const double k_last = std::ceil(static_cast<double>(hi) / s) - 1;
    i += 3;
    // The negated test also copies a triangle with a NaN x unchanged.
    if (!(k_first <= k_last)) {
      out.insert(out.end(), t, t + 3);
      continue;
    }
    poly.assign(t, t + 3);
    for (double k = k_first; k <= k_last; k += 1) {
      const float bnd = static_cast<float>(k) * s;
      if (!(lo < bnd && bnd < hi)) continue;
      // Boundaries run left to right, so the left part is finished and emitted while the right
      // part becomes the polygon for the next cut. Both clips walk the same edges in the same
      // direction, so the two sides get the same cut points.
      clip_polygon_into(poly, bnd, true, left);
      fan(left, out);
      clip_polygon_into(poly, bnd, false, right);
      poly.swap(right);
      if (poly.size() < 3) break;
    }
    fan(poly, out);
  }
}

}  // namespace retained
}  // namespace ui_paint
