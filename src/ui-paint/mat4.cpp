#include "ui-paint/mat4.hpp"

namespace ui_paint::mat4 {
namespace {

// The twelve 2×2 sub-determinants the 3×3 minors share: six from the first
// two columns and six from the last two (element (row r, column c) is
// m[c * 4 + r]).
struct Pairs {
  float s[6];
  float c[6];
};

Pairs pairs(const Mat4& m) {
  auto e = [&](int r, int c) { return m[c * 4 + r]; };
  Pairs p;
  // Rows (0,1) (0,2) (0,3) (1,2) (1,3) (2,3) of columns 0 and 1.
  p.s[0] = e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1);
  p.s[1] = e(0, 0) * e(2, 1) - e(2, 0) * e(0, 1);
  p.s[2] = e(0, 0) * e(3, 1) - e(3, 0) * e(0, 1);
  p.s[3] = e(1, 0) * e(2, 1) - e(2, 0) * e(1, 1);
  p.s[4] = e(1, 0) * e(3, 1) - e(3, 0) * e(1, 1);
  p.s[5] = e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1);
  // The same rows of columns 2 and 3.
  p.c[0] = e(0, 2) * e(1, 3) - e(1, 2) * e(0, 3);
  p.c[1] = e(0, 2) * e(2, 3) - e(2, 2) * e(0, 3);
  p.c[2] = e(0, 2) * e(3, 3) - e(3, 2) * e(0, 3);
  p.c[3] = e(1, 2) * e(2, 3) - e(2, 2) * e(1, 3);
  p.c[4] = e(1, 2) * e(3, 3) - e(3, 2) * e(1, 3);
  p.c[5] = e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3);
  return p;
}

float det_from(const Pairs& p) {
  return p.s[0] * p.c[5] - p.s[1] * p.c[4] + p.s[2] * p.c[3] + p.s[3] * p.c[2] - p.s[4] * p.c[1] +
         p.s[5] * p.c[0];
}

}  // namespace

float determinant(const Mat4& m) { return det_from(pairs(m)); }

// Laplace expansion by complementary minors: each cofactor is a sum of three
// products of the shared pair determinants, then the adjugate is scaled by
// 1/det. Written as plain lanes the compiler vectorises.
Mat4 inverse(const Mat4& m) {
  auto e = [&](int r, int c) { return m[c * 4 + r]; };
  const Pairs p = pairs(m);
  const float inv = 1.0f / det_from(p);
  float a[4][4];  // a[r][c]: element (r, c) of the inverse
  a[0][0] = (e(1, 1) * p.c[5] - e(2, 1) * p.c[4] + e(3, 1) * p.c[3]);
  a[0][1] = (-e(0, 1) * p.c[5] + e(2, 1) * p.c[2] - e(3, 1) * p.c[1]);
  a[0][2] = (e(0, 1) * p.c[4] - e(1, 1) * p.c[2] + e(3, 1) * p.c[0]);
  a[0][3] = (-e(0, 1) * p.c[3] + e(1, 1) * p.c[1] - e(2, 1) * p.c[0]);
  a[1][0] = (-e(1, 0) * p.c[5] + e(2, 0) * p.c[4] - e(3, 0) * p.c[3]);
  a[1][1] = (e(0, 0) * p.c[5] - e(2, 0) * p.c[2] + e(3, 0) * p.c[1]);
  a[1][2] = (-e(0, 0) * p.c[4] + e(1, 0) * p.c[2] - e(3, 0) * p.c[0]);
  a[1][3] = (e(0, 0) * p.c[3] - e(1, 0) * p.c[1] + e(2, 0) * p.c[0]);
  a[2][0] = (e(1, 3) * p.s[5] - e(2, 3) * p.s[4] + e(3, 3) * p.s[3]);
  a[2][1] = (-e(0, 3) * p.s[5] + e(2, 3) * p.s[2] - e(3, 3) * p.s[1]);
  a[2][2] = (e(0, 3) * p.s[4] - e(1, 3) * p.s[2] + e(3, 3) * p.s[0]);
  a[2][3] = (-e(0, 3) * p.s[3] + e(1, 3) * p.s[1] - e(2, 3) * p.s[0]);
  a[3][0] = (-e(1, 2) * p.s[5] + e(2, 2) * p.s[4] - e(3, 2) * p.s[3]);
  a[3][1] = (e(0, 2) * p.s[5] - e(2, 2) * p.s[2] + e(3, 2) * p.s[1]);
  a[3][2] = (-e(0, 2) * p.s[4] + e(1, 2) * p.s[2] - e(3, 2) * p.s[0]);
  a[3][3] = (e(0, 2) * p.s[3] - e(1, 2) * p.s[1] + e(2, 2) * p.s[0]);
  Mat4 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[c * 4 + r] = a[r][c] * inv;
  return out;
}

Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + r] * b[c * 4 + k];
      out[c * 4 + r] = s;
    }
  return out;
}

}  // namespace ui_paint::mat4
