// Triangle-built shapes, caption opacities, and 4×4 matrix inversion.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "ui-paint/mat4.hpp"
#include "ui-paint/shapes.hpp"

namespace ui_paint {
namespace {

const Linear kWhite{1, 1, 1, 1};

// Adds up half the absolute cross product of each vertex triple from `first` on. Winding does not
// matter, overlapping triangles count twice, and an incomplete last triple is skipped.
float area(const std::vector<render_core::MeshVertex>& v, std::size_t first = 0) {
  float a = 0;
  for (std::size_t i = first; i + 2 < v.size(); i += 3) {
    const float* p = v[i].position;
    const float* q = v[i + 1].position;
    const float* r = v[i + 2].position;
    a += std::abs((q[0] - p[0]) * (r[1] - p[1]) - (r[0] - p[0]) * (q[1] - p[1])) / 2;
  }
  return a;
}

TEST(Shapes, ProfileAndFillBelow) {
  const Points profile = corner_profile(3, 5);  // r′ = 3
  ASSERT_EQ(profile.size(), 13u);
  EXPECT_NEAR(profile[0].y, 3.0f, 1e-6f);
  EXPECT_NEAR(profile[12].x, 3.0f, 1e-6f);
  EXPECT_NEAR(profile[12].y, 0.0f, 1e-5f);
  // A flat line at y = 0 over 0..4 filled to level 2: two triangles, area 8.
  const Points flat = fill_below({{0, 0}, {4, 0}, {3, 0}}, 2);
  ASSERT_EQ(flat.size(), 6u);  // the segment going left adds nothing
  render_core::Mesh mesh;
  // `area` reads mesh vertices, so the points go through a mesh first; the zero offset leaves them
  // in place.
  mesh.push_translated(flat, flat.size(), {0, 0}, kWhite);
  EXPECT_NEAR(area(mesh.vertices), 8.0f, 1e-5f);
  // At y = 5 the line is already past level 2, so there is nothing between them to fill.
  EXPECT_TRUE(fill_below({{0, 5}, {4, 5}}, 2).empty());
}

TEST(CaptionOpacities, OnlyTheAppearingCaptionFades) {
  EXPECT_EQ(caption_opacities(2, 5, std::nullopt), (std::vector<float>{1, 1, 1}));
  // The range is half-open: 2 to 5 covers captions 2, 3 and 4. The pair holds an absolute index,
  // so caption 3 lands in slot 3 − 2 = 1; index 7 lies outside the range and changes nothing.
  const auto o = caption_opacities(2, 5, std::pair<std::size_t, float>{3, 0.5f});
  EXPECT_EQ(o, (std::vector<float>{1, 0.5f, 1}));
  EXPECT_EQ(caption_opacities(2, 5, std::pair<std::size_t, float>{7, 0.5f}), (std::vector<float>{1, 1, 1}));
  EXPECT_TRUE(caption_opacities(3, 3, std::nullopt).empty());
}

// ------------------------------------------------------------ matrices

Mat4 translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// A tolerance of 0 asks for equal values, though −0 still matches +0.
void expect_near(const Mat4& a, const Mat4& b, float tol) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tol) << "element " << i;
}

TEST(Mat4, InverseOfSimpleTransforms) {
  expect_near(mat4::inverse(mat4::kIdentity), mat4::kIdentity, 0);
  expect_near(mat4::inverse(translation(3, -4, 5)), translation(-3, 4, -5), 1e-6f);
  const Mat4 scale = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  expect_near(mat4::inverse(scale), {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1}, 1e-7f);
}

TEST(Mat4, RandomWellConditionedMatricesInvert) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> d(-1, 1);
  for (int n = 0; n < 50; ++n) {
    Mat4 m;
    for (float& v : m) v = d(rng);
    // Off-diagonal entries lie within −1..1, so the other three in a row add up to at most 3 in
    // magnitude, while the diagonal is at least 3. This keeps the matrices away from singular
    // ones, where rounding would exceed the tolerances.
    for (int i = 0; i < 4; ++i) m[i * 4 + i] += 4;  // diagonally dominant
    const Mat4 inv = mat4::inverse(m);
    expect_near(mat4::multiply(m, inv), mat4::kIdentity, 1e-5f);
    expect_near(mat4::multiply(inv, m), mat4::kIdentity, 1e-5f);
    // Two inversions stack their rounding errors, hence a tolerance ten times wider than for the
    // products.
    expect_near(mat4::inverse(inv), m, 1e-4f);
  }
}

TEST(Mat4, DeterminantAndSingularMatrices) {
  EXPECT_EQ(mat4::determinant(mat4::kIdentity), 1.0f);
  const Mat4 diag = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5};
  // 2 × 3 × 4 × 5; small whole numbers are exact in float, so equality can be asked for.
  EXPECT_EQ(mat4::determinant(diag), 120.0f);
  // Two equal rows (element (r, c) is m[c * 4 + r]; rows 1 and 2 equal).
  const Mat4 rows = {1, 2, 2, 0, 5, 3, 3, 1, 7, 4, 4, 2, 9, 8, 8, 3};
  EXPECT_EQ(mat4::determinant(rows), 0.0f);
  // The inverse does not test: a singular matrix gives non-finite elements.
  const Mat4 inv = mat4::inverse(rows);
  bool non_finite = false;
  for (float v : inv) non_finite |= !std::isfinite(v);
  EXPECT_TRUE(non_finite);
}

TEST(FadingList, ReplaceRestartsTheFadeFromTheCurrentValue) {
  FadingList<int> f;
  f.replace({1, 2});
  EXPECT_TRUE(f.visible);
  // Puts the list in mid-fade by hand. The next `replace` must start from the value on show, 0.6,
  // or the opacity would jump; an empty list also turns `visible` off.
  f.t = 0.7f;
  f.current = 0.6f;
  f.replace({});
  EXPECT_FALSE(f.visible);
  EXPECT_TRUE(f.items.empty());
  EXPECT_EQ(f.t, 0.0f);
  EXPECT_EQ(f.from, 0.6f);
}

}  // namespace
}  // namespace ui_paint
