#pragma once
// One tessellated icon and its placement into a target rectangle.
#include <vector>

#include "render-core/mesh.hpp"

namespace ui_icons {

using Vec2 = render_core::Point;

// A plain triangle list (three points per triangle) normalised so that the
// document's longer side spans 0..1, y growing downwards.
struct IconMesh {
  std::vector<Vec2> points;
  Vec2 size;  // the document size after the same normalisation

  // The points in a square of side `side` centred in (x, y, width, height).
  // The normalised size is not used: a wide icon lies along the top of the
  // centred square.
  std::vector<Vec2> place(float x, float y, float width, float height, float side) const;
  // The same appended to `out`, whose storage a caller reuses frame after
  // frame (nothing allocated once it is large enough).
  void place(float x, float y, float width, float height, float side, std::vector<Vec2>& out) const;
  // The points turned a quarter turn clockwise, placed at (x, y).
  std::vector<Vec2> place_rotated(float x, float y, float side) const;
  void place_rotated(float x, float y, float side, std::vector<Vec2>& out) const;
};

}  // namespace ui_icons
