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
// owned by the recording thread. The search's grid and items live only
// during a build, and a caller that copies the output lists out gives their
// storage back (`release_outputs`): a pane's cut object is kept for as long
// as its pane, and a kept grid, then the kept lists, were the largest things
// it held.
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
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

// The allocator of the search's lists, which live for one build and can be
// megabytes (a fine grid, a page of many items): a block of
// `kMappedBlockBytes` or more is mapped from the system and unmapped when
// freed, so a build's grid goes back to the system as the build ends. From
// the heap, a cut thread's arena kept such a freed block resident at its top
// (the C library returns an arena's top only past a trim threshold that
// grows with the largest block it has mapped, and trimming the heap does not
// reach a thread's arena top). Smaller blocks come from the heap.
inline constexpr std::size_t kMappedBlockBytes = std::size_t{64} << 10;
void* map_block(std::size_t bytes);
void unmap_block(void* block, std::size_t bytes) noexcept;

template <class T>
struct BuildAllocator {
  using value_type = T;
  BuildAllocator() = default;
  template <class U>
  BuildAllocator(const BuildAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= kMappedBlockBytes) return static_cast<T*>(map_block(bytes));
    return static_cast<T*>(::operator new(bytes));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= kMappedBlockBytes) unmap_block(p, bytes);
    else ::operator delete(p);
  }
  template <class U>
  friend bool operator==(const BuildAllocator&, const BuildAllocator<U>&) noexcept {
    return true;
  }
};

template <class T>
using BuildVector = std::vector<T, BuildAllocator<T>>;
using CutItems = BuildVector<CutItem>;

// A uniform grid of cols × rows cells over (0, 0)-(w, h); each cell lists
// the items whose rect touches it, in the order they were added (the search
// depends on that order), as a chain through one pool of entries: two words
// a cell and two an entry, and three allocations a build however many cells
// (up to 256 × 256) the items touch.
struct CutGrid {
  static constexpr std::uint32_t kEnd = 0xffffffffu;
  struct Entry {
    std::uint32_t item = 0;
    std::uint32_t next = kEnd;
  };

  std::uint32_t cols = 4, rows = 4;
  float w = 1, h = 1;
  // A cell's first and last entry (kEnd when it lists none); an entry's
  // `next` is the cell's next entry.
  BuildVector<std::uint32_t> first, last;
  BuildVector<Entry> entries;

  // Every cell empty.
  void reset(std::uint32_t c, std::uint32_t r, float width, float height);
  // Appends `item` to the cell's list.
  void add(std::size_t cell, std::uint32_t item);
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

  // Empties the output lists and frees their storage (the nine layers stay,
  // empty), for a caller done with them until the next build.
  void release_outputs();

  // Registers an item; an empty rect registers nothing.
  static void add_item(CutGrid& grid, CutItems& items, CutRect rect, std::uint8_t blended, std::uint8_t layer);

 private:
  // The last build's list lengths: a pane is cut again much as it was, so
  // the next build reserves them at once instead of growing into them.
  std::size_t items_hint_ = 0, entries_hint_ = 0;
};

}  // namespace ui_paint
