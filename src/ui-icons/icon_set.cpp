// The icon set: building from the embedded source, lookup, placement,
// clipping and drawing.
#include "ui-icons/icon_set.hpp"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "base/panic.hpp"
#include "ui-icons/icon_source.hpp"
#include "ui-icons/tessellate.hpp"

namespace ui_icons {
namespace {

// ------------------------------------------------------------------ lookup

// The names grouped by byte length: a lookup reads one group and compares
// the few names of that length.
constexpr std::size_t max_name_length() {
  std::size_t n = 0;
  for (auto name : kIconNames) n = std::max(n, name.size());
  return n;
}
constexpr std::size_t kMaxNameLength = max_name_length();

struct LengthGroups {
  std::array<std::uint8_t, kMaxNameLength + 2> start{};  // group of length L: [start[L], start[L + 1])
  std::array<std::uint8_t, kIconCount> order{};
};

constexpr LengthGroups make_length_groups() {
  LengthGroups g;
  std::array<std::uint8_t, kMaxNameLength + 1> count{};
  for (auto name : kIconNames) ++count[name.size()];
  for (std::size_t len = 0; len <= kMaxNameLength; ++len) g.start[len + 1] = static_cast<std::uint8_t>(g.start[len] + count[len]);
  std::array<std::uint8_t, kMaxNameLength + 1> next{};
  for (std::size_t len = 0; len <= kMaxNameLength; ++len) next[len] = g.start[len];
  for (std::size_t i = 0; i < kIconCount; ++i) g.order[next[kIconNames[i].size()]++] = static_cast<std::uint8_t>(i);
  return g;
}
constexpr LengthGroups kLengthGroups = make_length_groups();
static_assert(kIconCount <= 255, "indices are kept in bytes");

// ---------------------------------------------------------------- clipping

// Keeps the part of `in` where `inside` holds, for one half-plane; `cross`
// gives the crossing point of an edge g -> f that leaves or enters it.
template <class Inside, class Cross>
std::size_t clip_against(const Vec2* in, std::size_t n, Vec2* out, Inside inside, Cross cross) {
  std::size_t m = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 g = in[i], f = in[(i + 1) % n];
    const bool gi = inside(g), fi = inside(f);
    if (gi) out[m++] = g;
    if (gi != fi) out[m++] = cross(g, f);
  }
  return m;
}

}  // namespace

std::size_t IconSet::index_of(std::string_view name) {
  if (name.size() > kMaxNameLength) return 0;
  const std::size_t begin = kLengthGroups.start[name.size()], end = kLengthGroups.start[name.size() + 1];
  for (std::size_t i = begin; i < end; ++i) {
    const std::size_t index = kLengthGroups.order[i];
    if (kIconNames[index] == name) return index;
  }
  return 0;
}

// ---------------------------------------------------------------- building

IconSet IconSet::build_from(std::span<const std::string_view, kIconCount> documents) {
  IconSet set;
  for (std::size_t i = 0; i < kIconCount; ++i) {
    auto mesh = tessellate_icon(documents[i]);
    if (!mesh) base::panic(fmt::format("embedded icon SVG should tessellate: \"{}\": {}", kIconNames[i], mesh.error().message));
    set.icons_[i] = std::move(*mesh);
  }
  return set;
}

IconSet IconSet::build() {
  std::array<std::string_view, kIconCount> documents;
  const std::string_view text = icon_source_text();
  const auto slices = icon_slices();
  for (std::size_t i = 0; i < kIconCount; ++i) documents[i] = text.substr(slices[i].offset, slices[i].length);
  return build_from(documents);
}

const IconSet& IconSet::shared() {
  static const IconSet set = build();
  return set;
}

// --------------------------------------------------------------- placement

namespace {

// The placement of `place`: (u, v) -> (ox + u side, oy + v side).
struct Placement {
  float ox, oy, side;
  Vec2 operator()(Vec2 p) const { return {ox + p.x * side, oy + p.y * side}; }
};
Placement placement(float x, float y, float width, float height, float side) {
  return {x + (width - side) / 2, y + (height - side) / 2, side};
}

// Clips one triangle against the rect (edges inclusive) and fans what is
// left back into triangles, written to `out` (at most 5 triangles, 15
// points); answers the number of points written.
std::size_t clip_triangle(const Vec2* triangle, float left, float top, float right, float bottom,
                          std::array<Vec2, 15>& out) {
  // A triangle clipped by four half-planes has at most 3 + 4 vertices.
  std::array<Vec2, 8> a, b;
  std::copy_n(triangle, 3, a.begin());
  std::size_t n = 3;
  n = clip_against(a.data(), n, b.data(), [&](Vec2 p) { return p.x >= left; },
                   [&](Vec2 g, Vec2 f) { return Vec2{left, g.y + (f.y - g.y) * (left - g.x) / (f.x - g.x)}; });
  if (n > 0) {
    n = clip_against(b.data(), n, a.data(), [&](Vec2 p) { return p.x <= right; },
                     [&](Vec2 g, Vec2 f) { return Vec2{right, g.y + (f.y - g.y) * (right - g.x) / (f.x - g.x)}; });
  }
  if (n > 0) {
    n = clip_against(a.data(), n, b.data(), [&](Vec2 p) { return p.y >= top; },
                     [&](Vec2 g, Vec2 f) { return Vec2{g.x + (f.x - g.x) * (top - g.y) / (f.y - g.y), top}; });
  }
  if (n > 0) {
    n = clip_against(b.data(), n, a.data(), [&](Vec2 p) { return p.y <= bottom; },
                     [&](Vec2 g, Vec2 f) { return Vec2{g.x + (f.x - g.x) * (bottom - g.y) / (f.y - g.y), bottom}; });
  }
  std::size_t m = 0;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    out[m++] = a[0];
    out[m++] = a[i];
    out[m++] = a[i + 1];
  }
  return m;
}

}  // namespace

std::vector<Vec2> IconMesh::place(float x, float y, float width, float height, float side) const {
  std::vector<Vec2> out;
  place(x, y, width, height, side, out);
  return out;
}

void IconMesh::place(float x, float y, float width, float height, float side, std::vector<Vec2>& out) const {
  const Placement at = placement(x, y, width, height, side);
  out.reserve(out.size() + points.size());
  for (const Vec2 p : points) out.push_back(at(p));
}

std::vector<Vec2> IconMesh::place_rotated(float x, float y, float side) const {
  std::vector<Vec2> out;
  place_rotated(x, y, side, out);
  return out;
}

void IconMesh::place_rotated(float x, float y, float side, std::vector<Vec2>& out) const {
  out.reserve(out.size() + points.size());
  for (const Vec2 p : points) out.push_back({x + (size.y - p.y) * side, y + p.x * side});
}

std::vector<Vec2> clip_triangles(std::span<const Vec2> points, float left, float top, float right, float bottom) {
  std::vector<Vec2> out;
  clip_triangles(points, left, top, right, bottom, out);
  return out;
}

void clip_triangles(std::span<const Vec2> points, float left, float top, float right, float bottom,
                    std::vector<Vec2>& out) {
  std::array<Vec2, 15> pieces;
  for (std::size_t t = 0; t + 3 <= points.size(); t += 3) {
    const std::size_t m = clip_triangle(points.data() + t, left, top, right, bottom, pieces);
    out.insert(out.end(), pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(m));
  }
}

// ----------------------------------------------------------------- drawing

void IconSet::draw(render_core::Mesh& mesh, std::string_view name, render_core::Rect rect, render_core::Rect clip,
                   render_core::Mesh::Colour colour) const {
  const IconMesh& icon = lookup(name);
  const float side = rect.h < rect.w ? rect.h : rect.w;  // a NaN makes this rect.w
  const Placement at = placement(rect.x, rect.y, rect.w, rect.h, side);
  const bool inside = rect.x >= clip.x && rect.y >= clip.y && rect.x + rect.w <= clip.x + clip.w &&
                      rect.y + rect.h <= clip.y + clip.h;
  // The placed (and clipped) points go through a small buffer on the stack
  // into the mesh, a run at a time: drawing allocates nothing beyond the
  // mesh's own growth, so an unchanged frame redrawn into a reused mesh
  // allocates nothing at all. The triangles are the same, in the same order,
  // as placing the whole icon and clipping the list.
  constexpr std::size_t kRun = 96;  // whole triangles
  std::array<Vec2, kRun + 15> run;
  std::size_t n = 0;
  auto flush = [&] {
    mesh.push_translated(run, n, {0, 0}, colour);
    n = 0;
  };
  const float right = clip.x + clip.w, bottom = clip.y + clip.h;
  std::array<Vec2, 15> pieces;
  for (std::size_t t = 0; t + 3 <= icon.points.size(); t += 3) {
    const Vec2 triangle[3] = {at(icon.points[t]), at(icon.points[t + 1]), at(icon.points[t + 2])};
    if (inside) {
      std::copy_n(triangle, 3, run.begin() + static_cast<std::ptrdiff_t>(n));
      n += 3;
    } else {
      const std::size_t m = clip_triangle(triangle, clip.x, clip.y, right, bottom, pieces);
      std::copy_n(pieces.begin(), m, run.begin() + static_cast<std::ptrdiff_t>(n));
      n += m;
    }
    if (n >= kRun) flush();
  }
  if (n > 0) flush();
}

}  // namespace ui_icons
