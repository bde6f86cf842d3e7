#include "render-core/mesh.hpp"

#include <algorithm>

namespace render_core {

// Room for `n` more vertices. A plain reserve(size + n) reallocates to the
// exact size with libstdc++, so a mesh whose capacity runs short would copy
// its whole list on every push; growing at least geometrically keeps pushes
// amortised O(1) on a cold mesh.
void Mesh::room_for(std::size_t n) {
  if (vertices.capacity() - vertices.size() < n) {
    vertices.reserve(std::max(vertices.size() + n, vertices.capacity() * 2));
  }
}

void Mesh::set_alpha(float a) {
  // NaN lands on 0: a fade that went wrong hides rather than flashes.
  alpha_ = a > 1.0f ? 1.0f : (a > 0.0f ? a : 0.0f);
}

void Mesh::clear() {
  vertices.clear();
  alpha_ = 1.0f;
}

MeshVertex Mesh::vertex(float x, float y, float lx, float ly, float w, float h, const Radii& r, const Colour& c) const {
  return MeshVertex{{x, y}, {lx, ly}, {w, h}, {r[0], r[1], r[2], r[3]}, {c[0], c[1], c[2], c[3] * alpha_}};
}

void Mesh::push_quad(Rect rc, Radii radii, Colour colour) {
  room_for(6);
  const float x0 = rc.x, y0 = rc.y, x1 = rc.x + rc.w, y1 = rc.y + rc.h;
  vertices.push_back(vertex(x0, y0, 0, 0, rc.w, rc.h, radii, colour));
  vertices.push_back(vertex(x1, y0, rc.w, 0, rc.w, rc.h, radii, colour));
  vertices.push_back(vertex(x1, y1, rc.w, rc.h, rc.w, rc.h, radii, colour));
  vertices.push_back(vertex(x0, y0, 0, 0, rc.w, rc.h, radii, colour));
  vertices.push_back(vertex(x1, y1, rc.w, rc.h, rc.w, rc.h, radii, colour));
  vertices.push_back(vertex(x0, y1, 0, rc.h, rc.w, rc.h, radii, colour));
}

void Mesh::push_quad_clipped(Rect rc, Radii radii, Colour colour, Rect clip) {
  const float cx0 = std::max(rc.x, clip.x), cy0 = std::max(rc.y, clip.y);
  const float cx1 = std::min(rc.x + rc.w, clip.x + clip.w), cy1 = std::min(rc.y + rc.h, clip.y + clip.h);
  if (cx1 <= cx0 || cy1 <= cy0 || rc.w <= 0 || rc.h <= 0) return;
  if (cx0 == rc.x && cy0 == rc.y && cx1 == rc.x + rc.w && cy1 == rc.y + rc.h) return push_quad(rc, radii, colour);
  room_for(6);
  auto v = [&](float x, float y) { return vertex(x, y, x - rc.x, y - rc.y, rc.w, rc.h, radii, colour); };
  vertices.push_back(v(cx0, cy0));
  vertices.push_back(v(cx1, cy0));
  vertices.push_back(v(cx1, cy1));
  vertices.push_back(v(cx0, cy0));
  vertices.push_back(v(cx1, cy1));
  vertices.push_back(v(cx0, cy1));
}

// A run of points is appended by growing the list once and writing into it,
// rather than a vertex pushed per point (icons and paths are thousands of
// points a frame): a translated run shares every field but the position, so
// it is one fill of a shared vertex with the positions written over it.
void Mesh::push_translated(std::span<const Point> points, std::size_t count, Point offset, Colour colour) {
  count = std::min(count, points.size());
  if (count == 0) return;
  room_for(count);
  const std::size_t at = vertices.size();
  vertices.insert(vertices.end(), count, vertex(0, 0, 0, 0, 0, 0, Radii{0, 0, 0, 0}, colour));
  MeshVertex* out = vertices.data() + at;
  const Point* in = points.data();
  for (std::size_t i = 0; i < count; ++i) {
    out[i].position[0] = in[i].x + offset.x;
    out[i].position[1] = in[i].y + offset.y;
  }
}

void Mesh::push_coloured_points(std::span<const Point> points, std::span<const Colour> colours, std::size_t begin,
                                std::size_t end) {
  end = std::min({end, points.size(), colours.size()});
  if (begin >= end) return;
  const std::size_t count = end - begin;
  room_for(count);
  const std::size_t at = vertices.size();
  vertices.resize(at + count);
  MeshVertex* out = vertices.data() + at;
  const Radii zero{0, 0, 0, 0};
  for (std::size_t i = 0; i < count; ++i) {
    const Point& p = points[begin + i];
    out[i] = vertex(p.x, p.y, 0, 0, 0, 0, zero, colours[begin + i]);
  }
}

void Mesh::extend(std::span<const MeshVertex> run) { vertices.insert(vertices.end(), run.begin(), run.end()); }

void Mesh::replace(std::vector<MeshVertex>&& buffer) {
  buffer.clear();
  vertices = std::move(buffer);
}

}  // namespace render_core
