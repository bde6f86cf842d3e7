#pragma once
// 4×4 matrix inverse and determinant, and a list that fades between
// contents.
//
// `Mat4` is 16 floats in four groups of four, the GPU side's column-major
// storage; both routines work on the storage as it is, so the inverse comes
// back in the same order whichever convention the caller uses. The inverse
// never tests the determinant: a singular matrix yields non-finite elements,
// and callers that can meet one test `determinant` first. Pure, any thread.
#include <array>
#include <utility>
#include <vector>

namespace ui_paint {

using Mat4 = std::array<float, 16>;

namespace mat4 {

inline constexpr Mat4 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

float determinant(const Mat4& m);
Mat4 inverse(const Mat4& m);
Mat4 multiply(const Mat4& a, const Mat4& b);  // a × b, column-major

}  // namespace mat4

// A list shown with a fade: replacing it restarts the fade from the value
// it has reached.
template <class T>
struct FadingList {
  std::vector<T> items;
  float t = 0;        // fade progress
  float from = 0;     // value the fade starts from
  float current = 0;  // value now
  bool visible = false;

  void replace(std::vector<T> list) {
    visible = !list.empty();
    items = std::move(list);
    t = 0.0f;
    from = current;
  }
};

}  // namespace ui_paint
