/*
 * Shrinks the items in rounds: each round pins those whose proportional share falls below their
 * floor and shares what is left among the others, until a round pins nobody. A last pass turns the
 * lengths into offsets on the pixel grid.
 */
#include "ui-core/proportional.hpp"

#include <algorithm>
#include <cmath>

namespace ui_core::proportional {

std::vector<std::pair<float, float>> fit(float total, std::span<const float> preferred, float floor, float scale) {
  const std::size_t n = preferred.size();
  std::vector<std::pair<float, float>> out;
  if (n == 0) return out;
  std::vector<float> lengths(preferred.begin(), preferred.end());
  float sum = 0;
  for (float p : preferred) sum += p;
  if (!(total >= sum)) {
    std::vector<bool> held(n, false);
    auto floor_of = [floor](float p) { return std::min(p, floor); };
    for (;;) {
      float held_sum = 0, free_sum = 0;
      for (std::size_t i = 0; i < n; ++i) {
        if (held[i]) held_sum += floor_of(preferred[i]);
        else free_sum += preferred[i];
      }
      // The floors alone use up the total, or nobody is left to shrink. Each item then takes its
      // floor, so the sum can exceed the total.
      if (total - held_sum <= 0 || free_sum <= 0) {
        for (std::size_t i = 0; i < n; ++i) lengths[i] = floor_of(preferred[i]);
        break;
      }
      // Total 100, preferences 100, 40 and 10, floor 30: the first factor 0.67 pins the last two
      // at 30 and 10, the next is 60 / 100, giving 60, 30 and 10.
      const float t = (total - held_sum) / free_sum;
      bool newly = false;
      for (std::size_t i = 0; i < n; ++i) {
        if (!held[i] && floor_of(preferred[i]) > t * preferred[i]) {
          held[i] = true;
          newly = true;
        }
      }
      if (!newly) {
        for (std::size_t i = 0; i < n; ++i) lengths[i] = held[i] ? floor_of(preferred[i]) : t * preferred[i];
        break;
      }
    }
  }
  // Positions from the running sum, so rounding never accumulates.
  out.reserve(n);
  float running = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const float offset = std::round(scale * running) / scale;
    running += lengths[i];
    out.emplace_back(offset, std::round(scale * running) / scale - offset);
  }
  return out;
}

}  // namespace ui_core::proportional
