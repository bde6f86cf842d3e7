#pragma once
// Room for `n` more vertices with geometric growth. `Mesh` reserves each
// push's run exactly, which with libstdc++ reallocates to the exact size:
// pushing into a mesh whose capacity is short would copy the whole list on
// every push. Calling this first keeps a cold mesh amortised O(1) per push
// (a warm one, cleared with its capacity kept, never needs it).
#include <algorithm>
#include <cstddef>

#include "render-core/mesh.hpp"

namespace ui_paint {

inline void grow_for(render_core::Mesh& mesh, std::size_t n) {
  auto& v = mesh.vertices;
  if (v.capacity() - v.size() < n) v.reserve(std::max(v.size() + n, v.capacity() * 2));
}

}  // namespace ui_paint
