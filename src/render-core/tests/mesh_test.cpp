/*
 * Checks the vertex lists that `Mesh` builds, without any GPU. The tests push rectangles, clipped
 * rectangles and loose triangles, then read back positions, local corners, sizes and colours from
 * `vertices`. Calls append in order and the current alpha applies to what is pushed after it, so
 * the indices and colours follow from the sequence.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "render-core/mesh.hpp"

namespace render_core {
namespace {

constexpr Mesh::Colour kRed{1, 0, 0, 1};
constexpr Mesh::Radii kRound{4, 4, 4, 4};

TEST(Mesh, QuadIsTwoTrianglesWithLocalCorners) {
  Mesh m;
  m.push_quad({10, 20, 30, 40}, kRound, kRed);
  ASSERT_EQ(m.vertices.size(), 6u);
  // Top left, top right, bottom right, then top left, bottom right, bottom left.
  const float expect_local[6][2] = {{0, 0}, {30, 0}, {30, 40}, {0, 0}, {30, 40}, {0, 40}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(m.vertices[i].local[0], expect_local[i][0]);
    EXPECT_EQ(m.vertices[i].local[1], expect_local[i][1]);
    EXPECT_EQ(m.vertices[i].position[0], 10 + expect_local[i][0]);
    EXPECT_EQ(m.vertices[i].position[1], 20 + expect_local[i][1]);
    EXPECT_EQ(m.vertices[i].size[0], 30);
    EXPECT_EQ(m.vertices[i].radii[2], 4);
  }
}

TEST(Mesh, ClipThatContainsTheRectIsAPlainQuad) {
  Mesh a, b;
  a.push_quad({10, 10, 50, 20}, kRound, kRed);
  b.push_quad_clipped({10, 10, 50, 20}, kRound, kRed, {0, 0, 100, 100});
  ASSERT_EQ(a.vertices.size(), b.vertices.size());
  // Byte for byte, so a clip that cuts nothing must not shift a float even by rounding.
  EXPECT_EQ(std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(MeshVertex)), 0);
}

TEST(Mesh, ClippedRoundedRectKeepsItsTrueCorners) {
  Mesh m;
  // The clip cuts off the left 40 %.
  m.push_quad_clipped({0, 0, 100, 20}, kRound, kRed, {40, -10, 200, 100});
  ASSERT_EQ(m.vertices.size(), 6u);
  EXPECT_FLOAT_EQ(m.vertices[0].local[0], 40);
  EXPECT_FLOAT_EQ(m.vertices[0].position[0], 40);
  EXPECT_FLOAT_EQ(m.vertices[1].local[0], 100);
  for (const auto& v : m.vertices) {
    // The size stays that of the whole rectangle, so the rounding is still measured from its true
    // corners and the cut at x = 40 stays straight.
    EXPECT_EQ(v.size[0], 100);
    EXPECT_EQ(v.size[1], 20);
  }
}

TEST(Mesh, DegenerateClipsAppendNothing) {
  struct Case {
    Rect rect, clip;
  } cases[] = {
      {{0, 0, 10, 10}, {10, 0, 10, 10}},   // touches the right edge only
      {{0, 0, 10, 10}, {0, 10, 10, 5}},    // touches the bottom edge only
      {{0, 0, 0, 10}, {-5, -5, 50, 50}},   // zero width
      {{0, 0, 10, -3}, {-5, -5, 50, 50}},  // negative height
  };
  // Each case leaves no area, and a shared edge counts as none.
  for (const auto& c : cases) {
    Mesh m;
    m.push_quad_clipped(c.rect, kRound, kRed, c.clip);
    EXPECT_TRUE(m.vertices.empty());
  }
}

TEST(Mesh, AlphaIsClampedAndAppliedExceptByExtend) {
  Mesh m;
  m.set_alpha(1.5f);
  EXPECT_EQ(m.alpha(), 1.0f);
  m.set_alpha(-0.2f);
  EXPECT_EQ(m.alpha(), 0.0f);
  m.set_alpha(0.5f);
  m.fill_rect({0, 0, 1, 1}, {1, 1, 1, 0.8f});
  EXPECT_FLOAT_EQ(m.vertices[0].colour[3], 0.4f);
  Point pts[3] = {{0, 0}, {1, 0}, {0, 1}};
  m.push_translated(pts, 3, {10, 5}, {1, 1, 1, 1});
  // The rectangle took vertices 0 to 5, so the triangle starts at 6.
  EXPECT_FLOAT_EQ(m.vertices[6].colour[3], 0.5f);
  EXPECT_FLOAT_EQ(m.vertices[7].position[0], 11);
  EXPECT_FLOAT_EQ(m.vertices[7].position[1], 5);
  EXPECT_EQ(m.vertices[7].size[0], 0);
  MeshVertex ready{{0, 0}, {0, 0}, {0, 0}, {0, 0, 0, 0}, {1, 1, 1, 0.9f}};
  m.extend({&ready, 1});
  // Ready-made vertices keep their 0.9, although the alpha is still 0.5.
  EXPECT_FLOAT_EQ(m.vertices.back().colour[3], 0.9f);
  m.clear();
  EXPECT_TRUE(m.vertices.empty());
  EXPECT_EQ(m.alpha(), 1.0f);
}

TEST(Mesh, CountZeroAndColouredPoints) {
  Mesh m;
  Point pts[3] = {{0, 0}, {1, 0}, {0, 1}};
  m.push_translated(pts, 0, {1, 1}, kRed);
  EXPECT_TRUE(m.vertices.empty());
  Mesh::Colour cols[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}};
  m.set_alpha(0.5f);
  // The range is half open: 1 to 3 takes points 1 and 2, and the blue one ends at 0.5 * 0.5 =
  // 0.25.
  m.push_coloured_points(pts, cols, 1, 3);
  ASSERT_EQ(m.vertices.size(), 2u);
  EXPECT_EQ(m.vertices[0].colour[1], 1.0f);
  EXPECT_FLOAT_EQ(m.vertices[1].colour[3], 0.25f);
}

TEST(Mesh, ReplaceKeepsTheRecycledCapacity) {
  std::vector<MeshVertex> recycled(100);
  auto cap = recycled.capacity();
  Mesh m;
  m.fill_rect({0, 0, 1, 1}, kRed);
  // The mesh takes over the buffer and drops its 100 vertices, so refilling it need not allocate.
  m.replace(std::move(recycled));
  EXPECT_TRUE(m.vertices.empty());
  EXPECT_EQ(m.vertices.capacity(), cap);
}

}  // namespace
}  // namespace render_core
