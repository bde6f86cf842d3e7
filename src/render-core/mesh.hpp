#pragma once
// The vertex list of a frame's solid shapes.
//
// Every filled and rounded rectangle, border and icon or path triangle of a
// frame is appended to a `Mesh` as whole triangles; the rect renderer draws
// the list in one call, and its fragment stage turns `local`, `size` and
// `radii` into per-pixel rounded-box coverage, so a rounded rectangle costs
// two triangles and corners are never tessellated here. A mesh belongs to
// the thread that fills it (the frame thread, or the render thread for the
// recorders); it never converts colours: they arrive as linear floats.
#include <cstddef>
#include <cstdint>
#include <array>
#include <span>
#include <vector>

namespace render_core {

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
};

// 14 consecutive f32 (56 bytes); the rect pipeline's vertex input.
struct MeshVertex {
  float position[2];
  float local[2];
  float size[2];
  float radii[4];  // top-left, top-right, bottom-right, bottom-left
  float colour[4];  // linear RGBA, alpha already times the mesh alpha
};
static_assert(sizeof(MeshVertex) == 56, "the rect pipeline reads 56-byte vertices");

struct Point {
  float x = 0, y = 0;
};

class Mesh {
 public:
  using Colour = std::array<float, 4>;
  using Radii = std::array<float, 4>;

  std::vector<MeshVertex> vertices;

  float alpha() const { return alpha_; }
  // Stores a clamped to 0..1.
  void set_alpha(float a);
  // No vertices and alpha 1.
  void clear();

  void push_quad(Rect rect, Radii radii, Colour colour);
  // Clips to `clip`; a clipped rounded rect keeps its true corners because
  // `local` and `size` stay those of the whole rect.
  void push_quad_clipped(Rect rect, Radii radii, Colour colour, Rect clip);
  void fill_rect(Rect rect, Colour colour) { push_quad(rect, {0, 0, 0, 0}, colour); }
  // Prepared triangle list (three points a triangle), moved by `offset`.
  void push_translated(std::span<const Point> points, std::size_t count, Point offset, Colour colour);
  // Points with their own colours, [begin, end) of both spans.
  void push_coloured_points(std::span<const Point> points, std::span<const Colour> colours, std::size_t begin,
                            std::size_t end);
  // Ready-made vertices, unchanged (no alpha applied).
  void extend(std::span<const MeshVertex> run);
  // Takes over a recycled vertex buffer: emptied, capacity kept.
  void replace(std::vector<MeshVertex>&& buffer);

 private:
  void room_for(std::size_t n);
  MeshVertex vertex(float x, float y, float lx, float ly, float w, float h, const Radii& r, const Colour& c) const;
  float alpha_ = 1.0f;
};

}  // namespace render_core
