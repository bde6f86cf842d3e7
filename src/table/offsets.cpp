/*
 * Shrinks displacements frame by frame until they reach rest, and turns them into drawn positions
 * and moving row indices. A node without an entry in the map counts as not displaced.
 */
#include "table/offsets.hpp"

#include <algorithm>

namespace table {

float decay_offset(float x, StepParams p) {
  // Takes the smaller of an exponential and a cube-root decay, then restores the sign. With step
  // 0.28 and factor 0.82, x = -8 gives min(6.56, 1.72 cubed = 5.09), so -5.09.
  const float a = std::fabs(x);
  const float e = a * p.factor;
  float c = std::cbrt(a) - p.step;
  if (!(c > 0.0f)) c = 0.0f;  // negative or not a number
  const float cube = c * c * c;
  float m;
  if (std::isnan(e) || std::isnan(cube)) {
    m = cube;
  } else {
    m = std::min(e, cube);
  }
  if (std::isnan(m)) m = e;
  if (!(m > 0.1f)) return 0.0f;
  return std::copysign(m, x);
}

void animation_step(OffsetMap& offsets, StepParams p) {
  if (offsets.empty()) return;
  for (auto it = offsets.begin(); it != offsets.end();) {
    const float v = decay_offset(it->second, p);
    // The exact comparison works because decay_offset returns a literal zero at rest.
    if (v == 0.0f) {
      it = offsets.erase(it);
    } else {
      it->second = v;
      ++it;
    }
  }
}

OffsetMap visual_positions(std::span<const std::pair<float, NodeId>> moves, const OffsetMap& offsets) {
  OffsetMap out;
  out.reserve(moves.size());
  for (const auto& [pos, node] : moves) {
    auto it = offsets.find(node);
    // A node listed twice keeps its last position.
    out.insert_or_assign(node, pos + (it == offsets.end() ? 0.0f : it->second));
  }
  return out;
}

void moving_rows(const OffsetMap& offsets, float threshold, const Rank& rank, const TreeBase& tree,
                 std::vector<std::uint64_t>& out) {
  out.clear();
  for (const auto& [node, d] : offsets) {
    if (!(threshold < std::fabs(d))) continue;
    if (auto row = rank.index_of(tree, node)) out.push_back(*row);
  }
}

}  // namespace table
