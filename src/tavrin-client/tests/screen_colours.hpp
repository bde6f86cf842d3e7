// Counting a colour on the screen's pictures (tests/user_run.hpp): how
// many pixels of a rectangle show one colour (a selection's fill, a
// dialog's scrim, an avatar's fill), each channel within 3 of it.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "user_run.hpp"

namespace tavrin_client::user_run {

inline std::size_t pixels_of(const Shot& s, int x, int y, int width, int height, int r, int g, int b) {
  std::size_t n = 0;
  for (int dy = 0; dy < height; ++dy)
    for (int dx = 0; dx < width; ++dx) {
      const Shot::Px p = s.at(x + dx, y + dy);
      if (std::abs(p.r - r) <= 3 && std::abs(p.g - g) <= 3 && std::abs(p.b - b) <= 3) ++n;
    }
  return n;
}

}  // namespace tavrin_client::user_run
