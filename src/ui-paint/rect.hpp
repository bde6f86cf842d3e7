#pragma once
// The geometry of every paint call: a rectangle in logical pixels, 32-bit
// floats. Plain value; "inside" tests are inclusive on all four edges.
namespace ui_paint {

struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  constexpr float right() const { return x + width; }
  constexpr float bottom() const { return y + height; }
  constexpr bool contains(float px, float py) const {
    return px >= x && px <= x + width && py >= y && py <= y + height;
  }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace ui_paint
