// Icon tessellation.
//
// Index:
//   1. Flattening curves
//   2. The stroker (segment bodies, joins, caps)
//   3. Triangulation through GLU's tessellator
//   4. tessellate_icon: colour pre-pass, tree walk, normalisation
#include "ui-icons/tessellate.hpp"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <numbers>
#include <string>

#include "base/num.hpp"

namespace ui_icons {
namespace tess {
namespace {

using svg::Point;

Point lerp(Point a, Point b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
float length(Point v) { return std::hypot(v.x, v.y); }
Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point mul(Point a, float s) { return {a.x * s, a.y * s}; }
float dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
float cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
bool same(Point a, Point b) { return a.x == b.x && a.y == b.y; }

// Segment count so that the chord error stays within the tolerance: a
// quadratic's error after n pieces is |p0 - 2p1 + p2| / (4 n²), a cubic's at
// most 3/4 · max(|p0 - 2p1 + p2|, |p1 - 2p2 + p3|) / n². Counts come from
// coordinates of any size (infinite, NaN), so every float-to-int step
// saturates; a plain cast of an out-of-range float is undefined.
int pieces_for(float second_difference, float scale, float tolerance) {
  if (!(second_difference > 0)) return 1;
  const float n = std::ceil(std::sqrt(scale * second_difference / tolerance));
  return std::clamp(base::saturating_cast<int>(n), 1, 1024);
}

double signed_area(const std::vector<Point>& poly) {
  double a = 0;
  for (std::size_t i = 0, n = poly.size(); i < n; ++i) {
    const Point p = poly[i], q = poly[(i + 1) % n];
    a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
  }
  return a / 2;
}

// Vertices of a circle of radius r, as many as the tolerance needs.
std::vector<Point> circle(Point c, float r, float tolerance) {
  int n = 8;
  if (r > tolerance) {
    const double step = 2 * std::acos(1.0 - tolerance / r);
    n = std::clamp(base::saturating_cast<int>(std::ceil(2 * std::numbers::pi / step)), 8, 256);
  }
  std::vector<Point> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t = 2 * std::numbers::pi * i / n;
    out.push_back({c.x + r * static_cast<float>(std::cos(t)), c.y + r * static_cast<float>(std::sin(t))});
  }
  return out;
}

// The circular sector of radius r at c from unit direction `from` to unit
// direction `to`, the way round that passes `ahead` (the shorter way, except
// for a half turn, where only `ahead` tells the sides apart): c, then the
// arc's points. Convex, as it never exceeds a half circle.
std::vector<Point> sector(Point c, float r, Point from, Point to, Point ahead, float tolerance) {
  const double a0 = std::atan2(from.y, from.x);
  double sweep = std::atan2(cross(from, to), dot(from, to));
  const double half = a0 + sweep / 2;
  if (std::cos(half) * ahead.x + std::sin(half) * ahead.y < 0) sweep = sweep > 0 ? sweep - 2 * std::numbers::pi : sweep + 2 * std::numbers::pi;
  double step = std::numbers::pi / 4;
  if (r > tolerance) step = std::min(step, 2 * std::acos(1.0 - tolerance / r));
  // At most a half turn: half the circle's cap. A radius so large against
  // the tolerance that the step is 0 gives an infinite count, held there.
  const int n = std::clamp(base::saturating_cast<int>(std::ceil(std::fabs(sweep) / step)), 1, 128);
  std::vector<Point> out;
  out.reserve(static_cast<std::size_t>(n) + 2);
  out.push_back(c);
  for (int i = 0; i <= n; ++i) {
    const double t = a0 + sweep * i / n;
    out.push_back({c.x + r * static_cast<float>(std::cos(t)), c.y + r * static_cast<float>(std::sin(t))});
  }
  return out;
}

}  // namespace

// ----------------------------------------------------------- 1. Flattening

std::vector<Polyline> flatten(const std::vector<svg::Segment>& segments, float tolerance) {
  std::vector<Polyline> out;
  Polyline cur;
  Point at{}, start{};
  auto end_open = [&] {
    if (!cur.points.empty()) out.push_back(std::move(cur));
    cur = {};
  };
  for (const auto& s : segments) {
    switch (s.kind) {
      case svg::SegmentKind::MoveTo:
        end_open();
        at = start = s.pts[0];
        cur.points.push_back(at);
        break;
      case svg::SegmentKind::LineTo:
        if (cur.points.empty()) cur.points.push_back(at);
        at = s.pts[0];
        cur.points.push_back(at);
        break;
      case svg::SegmentKind::QuadTo: {
        if (cur.points.empty()) cur.points.push_back(at);
        const Point p0 = at, p1 = s.pts[0], p2 = s.pts[1];
        const int n = pieces_for(length(add(sub(p0, mul(p1, 2)), p2)), 0.25f, tolerance);
        for (int i = 1; i <= n; ++i) {
          const float t = static_cast<float>(i) / n;
          cur.points.push_back(lerp(lerp(p0, p1, t), lerp(p1, p2, t), t));
        }
        at = p2;
        break;
      }
      case svg::SegmentKind::CubicTo: {
        if (cur.points.empty()) cur.points.push_back(at);
        const Point p0 = at, p1 = s.pts[0], p2 = s.pts[1], p3 = s.pts[2];
        const float dd = std::max(length(add(sub(p0, mul(p1, 2)), p2)), length(add(sub(p1, mul(p2, 2)), p3)));
        const int n = pieces_for(dd, 0.75f, tolerance);
        for (int i = 1; i <= n; ++i) {
          const float t = static_cast<float>(i) / n;
          const Point a = lerp(p0, p1, t), b = lerp(p1, p2, t), c = lerp(p2, p3, t);
          cur.points.push_back(lerp(lerp(a, b, t), lerp(b, c, t), t));
        }
        at = p3;
        break;
      }
      case svg::SegmentKind::Close:
        if (!cur.points.empty()) {
          cur.closed = true;
          out.push_back(std::move(cur));
          cur = {};
        }
        at = start;
        break;
    }
  }
  end_open();
  // Drop repeated points: they carry no direction for the stroker and give
  // the tessellator degenerate edges.
  for (auto& line : out) {
    auto& p = line.points;
    p.erase(std::unique(p.begin(), p.end(), same), p.end());
    if (line.closed && p.size() > 1 && same(p.front(), p.back())) p.pop_back();
  }
  return out;
}

// ------------------------------------------------------------ 2. Stroker

std::vector<std::vector<Point>> stroke_pieces(const std::vector<Polyline>& lines, const svg::Stroke& stroke,
                                              float tolerance) {
  std::vector<std::vector<Point>> pieces;
  const float hw = stroke.width / 2;
  if (!(hw > 0)) return pieces;

  auto cap = [&](Point p, Point dir) {  // dir: unit, pointing out of the line
    switch (stroke.cap) {
      case svg::LineCap::Butt:
        break;
      case svg::LineCap::Round:
        pieces.push_back(circle(p, hw, tolerance));
        break;
      case svg::LineCap::Square: {
        const Point n{-dir.y * hw, dir.x * hw}, f = mul(dir, hw);
        pieces.push_back({add(p, n), add(add(p, n), f), sub(add(p, f), n), sub(p, n)});
        break;
      }
    }
  };

  auto join = [&](Point p, Point d0, Point d1) {  // unit directions in and out
    const float c = cross(d0, d1), d = dot(d0, d1);
    if (std::fabs(c) < 1e-6f && d > 0) return;  // straight on: the bodies meet
    // The outer side is the one the turn moves away from.
    const float side = c > 0 ? -1.0f : 1.0f;
    const Point n0{-d0.y * side, d0.x * side}, n1{-d1.y * side, d1.x * side};
    const Point o0 = add(p, mul(n0, hw)), o1 = add(p, mul(n1, hw));
    if (stroke.join == svg::LineJoin::Round) {
      // Only the outer wedge between the two bodies needs covering: a sector
      // of the turn's angle, not a whole disc at every vertex of a flattened
      // curve.
      pieces.push_back(sector(p, hw, n0, n1, d0, tolerance));
      return;
    }
    const Point nsum = add(n0, n1);
    const float nlen = length(nsum);
    // miter length / stroke width = 1 / sin(half the angle between the
    // segments) = 2 / |n0 + n1|
    const bool miter_ok = nlen > 1e-6f && 2.0f / nlen <= stroke.miter_limit;
    if (stroke.join == svg::LineJoin::Bevel || (!miter_ok && stroke.join == svg::LineJoin::Miter)) {
      pieces.push_back({p, o0, o1});
      return;
    }
    const Point m = nlen > 1e-6f ? mul(nsum, 1.0f / nlen) : Point{d0.x, d0.y};
    if (miter_ok) {
      const Point tip = add(p, mul(m, hw * 2.0f / nlen));
      pieces.push_back({p, o0, tip, o1});
      return;
    }
    // miter-clip: the miter cut at limit · half width from the join point.
    const float clip = stroke.miter_limit * hw;
    auto toward = [&](Point o, Point dir) {
      // From o along the segment direction until the projection on m is `clip`.
      const float proj0 = dot(sub(o, p), m), rate = dot(dir, m);
      const float t = std::fabs(rate) > 1e-6f ? (clip - proj0) / rate : 0.0f;
      return add(o, mul(dir, t));
    };
    pieces.push_back({p, o0, toward(o0, d0), toward(o1, mul(d1, -1)), o1});
  };

  for (const auto& line : lines) {
    const auto& pts = line.points;
    if (pts.size() == 1) {
      // A zero-length sub-path shows its caps only.
      if (stroke.cap == svg::LineCap::Round) pieces.push_back(circle(pts[0], hw, tolerance));
      if (stroke.cap == svg::LineCap::Square) {
        const Point p = pts[0];
        pieces.push_back({{p.x - hw, p.y - hw}, {p.x + hw, p.y - hw}, {p.x + hw, p.y + hw}, {p.x - hw, p.y + hw}});
      }
      continue;
    }
    const std::size_t nseg = line.closed ? pts.size() : pts.size() - 1;
    auto seg_dir = [&](std::size_t i) {
      const Point v = sub(pts[(i + 1) % pts.size()], pts[i]);
      return mul(v, 1.0f / length(v));
    };
    for (std::size_t i = 0; i < nseg; ++i) {
      const Point a = pts[i], b = pts[(i + 1) % pts.size()];
      const Point dir = seg_dir(i);
      const Point n{-dir.y * hw, dir.x * hw};
      pieces.push_back({add(a, n), add(b, n), sub(b, n), sub(a, n)});
      const bool has_next = line.closed || i + 1 < nseg;
      if (has_next) join(b, dir, seg_dir((i + 1) % nseg));
    }
    if (!line.closed) {
      cap(pts.front(), mul(seg_dir(0), -1));
      cap(pts.back(), seg_dir(nseg - 1));
    }
  }
  // One orientation (positive area) for every piece, so that the non-zero
  // rule yields their union.
  for (auto& p : pieces) {
    if (signed_area(p) < 0) std::reverse(p.begin(), p.end());
  }
  return pieces;
}

// ------------------------------------------------------- 3. Triangulation

namespace {

struct TessContext {
  IconGeometry* geometry;
  std::deque<std::array<GLdouble, 3>> coords;  // stable addresses for GLU
  std::uint32_t tri[3] = {};
  int in_tri = 0;
  bool failed = false;
};

void GLAPIENTRY on_begin(GLenum, void*) {}
void GLAPIENTRY on_edge_flag(GLboolean, void*) {}  // its presence forces GL_TRIANGLES

void GLAPIENTRY on_vertex(void* vertex_data, void* user) {
  auto* ctx = static_cast<TessContext*>(user);
  ctx->tri[ctx->in_tri++] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(vertex_data));
  if (ctx->in_tri == 3) {
    ctx->in_tri = 0;
    const auto [i0, i1, i2] = ctx->tri;
    if (i0 == i1 || i1 == i2 || i0 == i2) {
      // Diagnostic only: the triangle is kept.
      std::printf("bad triangle %u %u %u\n", i0, i1, i2);
    }
    ctx->geometry->indices.insert(ctx->geometry->indices.end(), {i0, i1, i2});
  }
}

void GLAPIENTRY on_combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* user) {
  auto* ctx = static_cast<TessContext*>(user);
  auto& verts = ctx->geometry->vertices;
  if (verts.size() >= 4294967294u) {
    ctx->failed = true;  // too many vertices
    *out = nullptr;
    return;
  }
  verts.push_back({static_cast<float>(coords[0]), static_cast<float>(coords[1])});
  *out = reinterpret_cast<void*>(static_cast<std::uintptr_t>(verts.size() - 1));
}

void GLAPIENTRY on_error(GLenum, void* user) { static_cast<TessContext*>(user)->failed = true; }

}  // namespace

bool triangulate(const std::vector<std::vector<Point>>& contours, Rule rule, IconGeometry& geometry) {
  // GLU's sweep follows its comparisons of coordinates: a point that is not
  // a number breaks them and the tessellator runs off its own structures.
  // Such points, and points far beyond any drawing, come only from a broken
  // document (vast arcs, strokes or transforms); the shape is refused.
  for (const auto& contour : contours) {
    for (const Point& p : contour) {
      if (!(std::fabs(p.x) <= kMaxCoordinate && std::fabs(p.y) <= kMaxCoordinate)) return false;
    }
  }
  GLUtesselator* t = gluNewTess();
  if (!t) return false;
  TessContext ctx{&geometry, {}, {}, 0, false};
  using Fn = void(GLAPIENTRY*)();
  gluTessCallback(t, GLU_TESS_BEGIN_DATA, reinterpret_cast<Fn>(&on_begin));
  gluTessCallback(t, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Fn>(&on_edge_flag));
  gluTessCallback(t, GLU_TESS_VERTEX_DATA, reinterpret_cast<Fn>(&on_vertex));
  gluTessCallback(t, GLU_TESS_COMBINE_DATA, reinterpret_cast<Fn>(&on_combine));
  gluTessCallback(t, GLU_TESS_ERROR_DATA, reinterpret_cast<Fn>(&on_error));
  gluTessProperty(t, GLU_TESS_WINDING_RULE, rule == Rule::EvenOdd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
  gluTessNormal(t, 0, 0, 1);
  gluTessBeginPolygon(t, &ctx);
  for (const auto& contour : contours) {
    if (contour.size() < 3) continue;
    gluTessBeginContour(t);
    for (const Point& p : contour) {
      if (geometry.vertices.size() >= 4294967294u) {
        ctx.failed = true;
        break;
      }
      geometry.vertices.push_back({p.x, p.y});
      auto& c = ctx.coords.emplace_back(std::array<GLdouble, 3>{p.x, p.y, 0});
      gluTessVertex(t, c.data(), reinterpret_cast<void*>(static_cast<std::uintptr_t>(geometry.vertices.size() - 1)));
    }
    gluTessEndContour(t);
  }
  gluTessEndPolygon(t);
  gluDeleteTess(t);
  return !ctx.failed && ctx.in_tri == 0;
}

}  // namespace tess

// ---------------------------------------------------- 4. tessellate_icon

namespace {

using svg::Point;

std::vector<std::vector<Point>> transformed(std::vector<std::vector<Point>> contours, const svg::Transform& tf) {
  for (auto& c : contours) {
    for (auto& p : c) p = tf.apply(p);
  }
  return contours;
}

// One path's fill then stroke, each rolled back on failure.
void tessellate_path(const svg::Path& path, IconGeometry& g) {
  auto attempt = [&](const std::vector<std::vector<Point>>& contours, tess::Rule rule) {
    const std::size_t nv = g.vertices.size(), ni = g.indices.size();  // start_shape
    if (!tess::triangulate(contours, rule, g)) {                        // rollback_shape
      g.vertices.resize(nv);
      g.indices.resize(ni);
    }
  };
  // The tolerance holds in document units: a path drawn scaled up by its
  // transform is flattened finer in its own units.
  const float scale = std::sqrt(std::fabs(path.transform.determinant()));
  const float tolerance = scale > 1e-6f ? kTolerance / scale : kTolerance;
  const auto lines = tess::flatten(path.segments, tolerance);
  if (path.filled) {
    std::vector<std::vector<Point>> contours;
    for (const auto& l : lines) contours.push_back(l.points);  // a fill closes every sub-path
    attempt(transformed(std::move(contours), path.transform), tess::Rule::EvenOdd);
  }
  if (path.stroked) {
    auto pieces = transformed(tess::stroke_pieces(lines, path.stroke, tolerance), path.transform);
    // A mirroring transform flips every piece alike; keep them uniform.
    if (path.transform.determinant() < 0) {
      for (auto& p : pieces) std::reverse(p.begin(), p.end());
    }
    attempt(pieces, tess::Rule::NonZero);
  }
}

}  // namespace

std::expected<IconMesh, IconError> tessellate_icon(std::string_view svg_text) {
  // Fills and strokes in "currentColor" need a context colour to count as
  // painted; the colour itself is dropped, so any colour serves.
  std::string text(svg_text);
  for (std::size_t at = 0; (at = text.find("currentColor", at)) != std::string::npos; at += 7) {
    text.replace(at, 12, "#000000");
  }
  auto doc = svg::parse(text);
  if (!doc) return std::unexpected(IconError{IconError::Kind::Parse, doc.error()});

  const float big = std::max(doc->width, doc->height);
  const float norm = big > 0 ? 1.0f / big : 1.0f;

  IconGeometry g;
  // Depth-first in document order, iteratively.
  std::vector<std::pair<const svg::Group*, std::size_t>> walk{{&doc->root, 0}};
  while (!walk.empty()) {
    auto& [group, next] = walk.back();
    if (next == group->children.size()) {
      walk.pop_back();
      continue;
    }
    const svg::Node& node = group->children[next++];
    if (const auto* child = std::get_if<svg::Group>(&node)) {
      walk.push_back({child, 0});
    } else {
      tessellate_path(std::get<svg::Path>(node), g);
    }
  }

  IconMesh mesh;
  mesh.points.reserve(g.indices.size());
  for (std::uint32_t i : g.indices) {
    if (i >= g.vertices.size()) std::abort();  // the tessellator never hands out such an index
    mesh.points.push_back({g.vertices[i].x * norm, g.vertices[i].y * norm});
  }
  mesh.size = {doc->width * norm, doc->height * norm};
  return mesh;
}

}  // namespace ui_icons
