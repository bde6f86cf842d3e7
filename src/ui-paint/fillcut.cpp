/*
 * Splits a triangle list into opaque rect interiors, sorted into layers, and a blended list for
 * everything else. Shapes are taken in paint order, and each one placed is recorded in a grid that
 * later rects search for overlaps. An interior is cut back until it touches no earlier blended
 * item, and goes one layer above the earlier interiors it overlaps. Drawing the layers in
 * ascending order and then the blended list therefore keeps the paint order. Rects that cannot be
 * cut go whole into the blended list.
 */
#include "ui-paint/fillcut.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "base/num.hpp"
#include "ui-paint/retained.hpp"

namespace ui_paint {

namespace {

using retained::room_for;

// Rounds up and keeps the count within 4 to 256: 800 / 30 gives 27 cells, 800 / 800 gives 4.
std::uint32_t clamp_cells(double v) {
  const auto n = base::saturating_cast<std::int64_t>(std::ceil(v));
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(n, 4, 256));
}

// Positions outside the extent fall into the border cells, so shapes partly off the surface are
// still indexed. With extent 800 and 16 cells, 100 lies in cell 2 and -30 in cell 0.
std::uint32_t cell_of(float v, float extent, std::uint32_t count) {
  const auto c = base::saturating_cast<std::int64_t>(std::floor(v / extent * static_cast<float>(count)));
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(c, 0, static_cast<std::int64_t>(count) - 1));
}

// Six vertices of the rect part [x0, x1] × [y0, y1] with the look of `look`
// and `local` relative to the rect's origin (ox, oy).
void push_part(std::vector<MeshVertex>& out, const MeshVertex& look, const CutRect& r, float ox, float oy) {
  // Everything but position and `local` is copied, so each part keeps the colour and radii of the
  // whole rect.
  auto v = [&](float x, float y) {
    MeshVertex m = look;
    m.position[0] = x;
    m.position[1] = y;
    m.local[0] = x - ox;
    m.local[1] = y - oy;
    return m;
  };
  room_for(out, 6);
  // The first vertex is (x0, y0) and the third (x1, y1), the same two corners `build` reads from a
  // plain quad.
  out.push_back(v(r.x0, r.y0));
  out.push_back(v(r.x1, r.y0));
  out.push_back(v(r.x1, r.y1));
  out.push_back(v(r.x0, r.y0));
  out.push_back(v(r.x1, r.y1));
  out.push_back(v(r.x0, r.y1));
}

bool non_empty(const CutRect& r) { return r.x1 > r.x0 && r.y1 > r.y0; }
// Two negative sides would give a positive area, so test `non_empty` first.
float area(const CutRect& r) { return (r.x1 - r.x0) * (r.y1 - r.y0); }

}  // namespace

void* map_block(std::size_t bytes) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // `mmap` reports failure as MAP_FAILED, not null; a request for 0 bytes fails as well and
  // throws.
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

// `bytes` must be the size given to `map_block`, since the mapping does not remember it for the
// caller.
void unmap_block(void* block, std::size_t bytes) noexcept { ::munmap(block, bytes); }

// The extents are divisors in `cell_of` and must not be zero; `build` passes at least 1.
void CutGrid::reset(std::uint32_t c, std::uint32_t r, float width, float height) {
  cols = c;
  rows = r;
  w = width;
  h = height;
  first.assign(static_cast<std::size_t>(c) * r, kEnd);
  last.assign(static_cast<std::size_t>(c) * r, kEnd);
  entries.clear();
}

// Appends to the cell's linked list, so a cell is walked in the order items were added. Links are
// indices into `entries`, which stay valid when that vector grows.
void CutGrid::add(std::size_t cell, std::uint32_t item) {
  const auto e = static_cast<std::uint32_t>(entries.size());
  entries.push_back(Entry{item, kEnd});
  if (last[cell] == kEnd) first[cell] = e;
  else entries[last[cell]].next = e;
  last[cell] = e;
}

void CutGrid::span(float x0, float y0, float x1, float y1, std::uint32_t& c0, std::uint32_t& c1, std::uint32_t& r0,
                   std::uint32_t& r1) const {
  c0 = cell_of(x0, w, cols);
  // The small step back keeps a rect that ends on a cell border out of the next cell: with cells
  // 50 wide, 50 to 100 covers only cell 1.
  c1 = cell_of(x1 - 0.0001f, w, cols);
  r0 = cell_of(y0, h, rows);
  r1 = cell_of(y1 - 0.0001f, h, rows);
}

FillCut::FillCut() : layers(kFillLayers) {}

void FillCut::release_outputs() {
  // `clear` keeps the capacity, and so would assigning `{}`: swapping with
  // an empty list is what frees it.
  layers.resize(kFillLayers);
  for (auto& l : layers) std::vector<MeshVertex>().swap(l);
  std::vector<MeshVertex>().swap(blended);
}

void FillCut::add_item(CutGrid& grid, CutItems& items, CutRect rect, std::uint8_t blended, std::uint8_t layer) {
  // Empty rects and those with NaN corners are not recorded.
  if (!(rect.x0 < rect.x1) || !(rect.y0 < rect.y1)) return;
  const auto index = static_cast<std::uint32_t>(items.size());
  items.push_back(CutItem{rect.x0, rect.y0, rect.x1, rect.y1, blended, layer});
  std::uint32_t c0, c1, r0, r1;
  grid.span(rect.x0, rect.y0, rect.x1, rect.y1, c0, c1, r0, r1);
  for (std::uint32_t r = r0; r <= r1; ++r) {
    // An item gets one entry in each cell it covers, so a search can meet it several times. That
    // changes nothing: a repeat either no longer overlaps the cut rect or asks for the same layer.
    for (std::uint32_t c = c0; c <= c1; ++c) grid.add(static_cast<std::size_t>(r) * grid.cols + c, index);
  }
}

FillCutStats FillCut::build(const std::vector<MeshVertex>& vertices, float width, float height, float margin,
                            bool legacy) {
  layers.resize(kFillLayers);
  // Clearing keeps the capacity for the next build; `release_outputs` is what gives it back.
  for (auto& l : layers) l.clear();
  blended.clear();
  FillCutStats stats;

  // Legacy mode passes the input through uncut, with empty layers and zero statistics.
  if (legacy) {
    blended.assign(vertices.begin(), vertices.end());
    return stats;
  }

  const std::size_t n_vert = vertices.size();
  const MeshVertex* v = vertices.data();

  // Grid size from the average shape.
  double sum_w = 0, sum_h = 0;
  std::size_t shapes = 0;
  // Steps never pass the end, so the unsigned difference cannot wrap; one or two leftover vertices
  // are ignored. The main loop below steps through the list by the same test.
  for (std::size_t i = 0; n_vert - i >= 3;) {
    if (n_vert - i >= 6 && retained::is_plain_quad(v + i, n_vert - i)) {
      sum_w += v[i + 2].position[0] - v[i].position[0];
      sum_h += v[i + 2].position[1] - v[i].position[1];
      i += 6;
    } else {
      const float lo_x = std::min({v[i].position[0], v[i + 1].position[0], v[i + 2].position[0]});
      const float hi_x = std::max({v[i].position[0], v[i + 1].position[0], v[i + 2].position[0]});
      const float lo_y = std::min({v[i].position[1], v[i + 1].position[1], v[i + 2].position[1]});
      const float hi_y = std::max({v[i].position[1], v[i + 1].position[1], v[i + 2].position[1]});
      sum_w += hi_x - lo_x;
      sum_h += hi_y - lo_y;
      i += 3;
    }
    ++shapes;
  }
  const float W = std::max(width, 1.0f), H = std::max(height, 1.0f);
  // With no shapes the average is the full extent, which yields the minimum of 4 cells.
  const double aw = shapes > 0 ? std::max(sum_w / static_cast<double>(shapes), 1.0) : W;
  const double ah = shapes > 0 ? std::max(sum_h / static_cast<double>(shapes), 1.0) : H;
  const std::uint32_t cols = clamp_cells(W / aw), rows = clamp_cells(H / ah);
  stats.cols = cols;
  stats.rows = rows;
  CutGrid grid;
  CutItems items;
  grid.reset(cols, rows, W, H);
  items.reserve(items_hint_);
  grid.entries.reserve(entries_hint_);

  // Interiors keep this distance from the surface edges: a margin of 4 gives 20, so on a width of
  // 800 they lie within 20 to 780.
  const float e = std::max(margin, 0.0f) + 16.0f;

  for (std::size_t i = 0; n_vert - i >= 3;) {
    if (!(n_vert - i >= 6 && retained::is_plain_quad(v + i, n_vert - i))) {
      const MeshVertex* t = v + i;
      blended.insert(blended.end(), t, t + 3);
      // The bounding box stands in for the triangle, so later interiors may be cut more than
      // strictly needed, never less.
      const CutRect bb{std::min({t[0].position[0], t[1].position[0], t[2].position[0]}),
                       std::min({t[0].position[1], t[1].position[1], t[2].position[1]}),
                       std::max({t[0].position[0], t[1].position[0], t[2].position[0]}),
                       std::max({t[0].position[1], t[1].position[1], t[2].position[1]})};
      add_item(grid, items, bb, 1, 0);
      i += 3;
      continue;
    }
    const MeshVertex& q0 = v[i];
    const CutRect rect{q0.position[0], q0.position[1], v[i + 2].position[0], v[i + 2].position[1]};
    // Fallback for a rect that stays uncut: its full area counts as blended, and later interiors
    // must avoid it.
    auto whole = [&] {
      blended.insert(blended.end(), v + i, v + i + 6);
      add_item(grid, items, rect, 1, 0);
    };
    // Translucent rects, and a NaN alpha, cannot hide what lies below and stay whole.
    if (!(q0.colour[3] >= 1.0f)) {
      whole();
      i += 6;
      continue;
    }
    ++stats.opaque_rects;

    CutRect in = rect;
    const float tl = q0.radii[0], tr = q0.radii[1], br = q0.radii[2], bl = q0.radii[3];
    // Each side moves in by its larger corner radius plus 8, leaving the curves to the rim: with
    // radii of 6, a rect from 100 to 200 keeps 114 to 186.
    if (tl + tr + br + bl >= 1e-7f) {
      in.x0 += std::max(tl, bl) + 8;
      in.y0 += std::max(tl, tr) + 8;
      in.x1 -= std::max(tr, br) + 8;
      in.y1 -= std::max(bl, br) + 8;
    }
    in.x0 = std::clamp(in.x0, e, W - e);
    in.x1 = std::clamp(in.x1, e, W - e);
    in.y0 = std::clamp(in.y0, e, H - e);
    in.y1 = std::clamp(in.y1, e, H - e);
    if (!non_empty(in)) {
      ++stats.whole_no_interior;
      whole();
      i += 6;
      continue;
    }

    // Occlusion search.
    bool settled = false, given_up = false;
    std::uint32_t layer = 0;
    int passes = 0;
    while (passes < kFillMaxPasses && !settled && !given_up) {
      ++passes;
      // Restarted in each pass, so that the final value counts only interiors the final rect still
      // overlaps.
      layer = 0;
      bool changed = false;
      std::uint32_t c0, c1, r0, r1;
      // The span stays valid for the whole pass because `in` only shrinks.
      grid.span(in.x0, in.y0, in.x1, in.y1, c0, c1, r0, r1);
      for (std::uint32_t r = r0; r <= r1 && !given_up; ++r) {
        for (std::uint32_t c = c0; c <= c1 && !given_up; ++c) {
          const std::size_t cell = static_cast<std::size_t>(r) * cols + c;
          for (std::uint32_t at = grid.first[cell]; at != CutGrid::kEnd; at = grid.entries[at].next) {
            const CutItem& it = items[grid.entries[at].item];
            // Shared edges do not count as overlap, so an item that has just caused a cut no
            // longer matches.
            if (!(it.x0 < in.x1 && it.x1 > in.x0 && it.y0 < in.y1 && it.y1 > in.y0)) continue;
            if (it.blended != 0) {
              // The strips left, right, above and below the item. For `in` 20 to 120 both ways and
              // an item at x 90 to 110, y 40 to 60, the areas are 7000, 1000, 2000 and 6000, so
              // the left strip is kept. An item covering `in` leaves no strip, and the search
              // gives up.
              const CutRect cands[4] = {{in.x0, in.y0, it.x0, in.y1},
                                        {it.x1, in.y0, in.x1, in.y1},
                                        {in.x0, in.y0, in.x1, it.y0},
                                        {in.x0, it.y1, in.x1, in.y1}};
              const CutRect* best = nullptr;
              for (const CutRect& cand : cands) {
                if (non_empty(cand) && (best == nullptr || area(cand) >= area(*best))) best = &cand;
              }
              if (best == nullptr) {
                given_up = true;
                break;
              }
              in = *best;
              changed = true;
            } else {
              // Overlapping interiors on layers 0 and 2 put this one on layer 3.
              layer = std::max<std::uint32_t>(layer, std::min<std::uint32_t>(it.layer + 1u, 255u));
            }
          }
        }
      }
      // Only a pass without a cut proves that `in` is clear and `layer` complete. A rect cut in
      // the last permitted pass therefore counts as unsettled.
      if (!given_up && !changed) settled = true;
    }
    stats.passes_total += static_cast<std::uint64_t>(passes);
    stats.passes_max = std::max<std::uint32_t>(stats.passes_max, static_cast<std::uint32_t>(passes));

    if (given_up) {
      ++stats.whole_occluded;
      whole();
    } else if (!settled) {
      ++stats.whole_pass_cap;
      whole();
    } else if (layer >= kFillLayers) {
      ++stats.whole_layer_cap;
      whole();
    } else {
      // Origin of the rect's `local` coordinates. Parts measure from it, so an interior starting
      // 14 inside the rect gets `local` 14, not 0.
      const float ox = q0.position[0] - q0.local[0], oy = q0.position[1] - q0.local[1];
      push_part(layers[layer], q0, in, ox, oy);
      add_item(grid, items, in, 0, static_cast<std::uint8_t>(layer));
      ++stats.interiors;
      // The eight pieces around the interior; together they tile the rect without overlap. They
      // are recorded as blended, so later interiors are cut around them.
      const CutRect rim[8] = {
          {rect.x0, rect.y0, in.x0, in.y0}, {in.x0, rect.y0, in.x1, in.y0}, {in.x1, rect.y0, rect.x1, in.y0},
          {rect.x0, in.y0, in.x0, in.y1},   {in.x1, in.y0, rect.x1, in.y1}, {rect.x0, in.y1, in.x0, rect.y1},
          {in.x0, in.y1, in.x1, rect.y1},   {in.x1, in.y1, rect.x1, rect.y1},
      };
      for (const CutRect& piece : rim) {
        if (!non_empty(piece)) continue;
        push_part(blended, q0, piece, ox, oy);
        add_item(grid, items, piece, 1, 0);
      }
    }
    i += 6;
  }
  stats.items = static_cast<std::uint32_t>(items.size());
  // The grid and items are freed on return; only their sizes survive, to reserve room in the next
  // build.
  items_hint_ = items.size();
  entries_hint_ = grid.entries.size();
  return stats;
}

}  // namespace ui_paint
