#pragma once
// The fill cut: splits a pane's recorded vertex list between an opaque lane
// and the blended lane.
//
// For every opaque plain rect an interior that is covered by construction
// (inset past its rounded-corner ramps) is cut out and put into one of nine
// depth layers drawn front to back with depth writes and no blending; the
// rect's rim and every other shape go to the blended lane, in painter's
// order. What must stay true: an interior never shares pixels with anything
// drawn earlier in the blended lane (that lane draws after the opaque one),
// and where two interiors overlap the later one sits in a higher layer. A
// pathological page degrades to ordinary blended drawing (17 search passes,
// nine layers), never to long recording. One `FillCut` per recorded pane,
// owned by the recording thread; its lists keep their storage between
// builds.
#include <array>
#include <cstdint>
#include <vector>

#include "render-core/mesh.hpp"

namespace ui_paint {

using render_core::MeshVertex;

inline constexpr std::size_t kFillLayers = 9;
inline constexpr int kFillMaxPasses = 17;

struct FillCutStats {
  std::uint32_t cols = 0, rows = 0;
  std::uint32_t opaque_rects = 0;
  std::uint32_t interiors = 0;
  // Opaque rects left whole, by reason.
  std::uint32_t whole_no_interior = 0;  // the inset or the edge band left nothing
  std::uint32_t whole_occluded = 0;     // the blended items before it ate the interior
  std::uint32_t whole_pass_cap = 0;     // not settled within the pass cap
  std::uint32_t whole_layer_cap = 0;    // would need a tenth layer
  std::uint32_t items = 0;
  std::uint64_t passes_total = 0;
  std::uint32_t passes_max = 0;
};

struct CutItem {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::uint8_t blended = 1;
  std::uint8_t layer = 0;
};

// A uniform grid of cols × rows cells over (0, 0)-(w, h); each cell lists
// the items whose rect touches it.
struct CutGrid {
  std::uint32_t cols = 4, rows = 4;
  float w = 1, h = 1;
  std::vector<std::vector<std::uint32_t>> cells;

  void reset(std::uint32_t c, std::uint32_t r, float width, float height);
  // The touched cell range of a rect, clamped to the grid.
  void span(float x0, float y0, float x1, float y1, std::uint32_t& c0, std::uint32_t& c1, std::uint32_t& r0,
            std::uint32_t& r1) const;
};

struct CutRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class FillCut {
 public:
  std::vector<std::vector<MeshVertex>> layers;  // layer 0 first
  std::vector<MeshVertex> blended;

  FillCut();

  FillCutStats build(const std::vector<MeshVertex>& vertices, float width, float height, float margin, bool legacy);

  // Registers an item; an empty rect registers nothing.
  static void add_item(CutGrid& grid, std::vector<CutItem>& items, CutRect rect, std::uint8_t blended,
                       std::uint8_t layer);

 private:
  CutGrid grid_;
  std::vector<CutItem> items_;
};

}  // namespace ui_paint
