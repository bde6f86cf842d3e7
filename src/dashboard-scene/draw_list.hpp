#pragma once
// Recorded draw lists, the shared bodies that hold them, and the pool that
// keeps emptied lists for reuse.
//
// A draw list is a plain record of vertex, glyph, text and image arrays
// that the render thread draws with its own pipelines. Its arrays are cleared by
// length and never shrunk, so in steady state lists circulate between the
// bodies a scene references, the pool and the recorders without allocating.
// The element records carry the paint layer's formats byte for byte (the
// render side uploads them as they are); this leaf only moves them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dashboard-scene/shared.hpp"

namespace dashboard_scene {

// One vertex of the rect pipeline: 14 consecutive f32 (position 2, local 2,
// size 2, radii 4, linear colour 4), the paint layer's mesh vertex.
struct DrawVertex {
  std::array<float, 14> f{};
};
static_assert(sizeof(DrawVertex) == 56, "the rect pipeline reads 56-byte vertices");

// A positioned glyph (64 bytes): glyph key fields, size and size factor, pen
// position, clip rectangle and packed colour. `font` and `font_hi` are the
// face id's two words; `glyph` holds the glyph id in its low half and the
// weight in its high half (0 reads as 400); `flags` holds the raster flags in
// its low 16 bits and the horizontal sub-pixel bin (0..3) in bits 16-17. The
// glyph's origin is the pen plus the three offsets times `size` (one
// horizontal, two vertical that add up).
struct DrawGlyph {
  std::uint32_t font = 0;
  std::uint32_t glyph = 0;
  std::uint32_t flags = 0;
  float size = 0;
  float size_factor = 1;
  float pen_x = 0, pen_y = 0;
  std::array<float, 4> clip{};
  std::uint32_t colour = 0;  // 0xAARRGGBB
  std::uint32_t font_hi = 0;
  float offset_x = 0, offset_y0 = 0, offset_y1 = 0;
};
static_assert(sizeof(DrawGlyph) == 64, "positioned glyphs are 64-byte records");

// Whether two positioned glyphs belong to one text: a text's glyphs share
// its clip, its size and its scale (each glyph carries its own pen, so
// neighbouring texts under one clip at one size count as one).
inline bool same_text(const DrawGlyph& a, const DrawGlyph& b) {
  return a.clip == b.clip && a.size == b.size && a.size_factor == b.size_factor;
}

// A text item: the text with its size, 8-bit colour and three rectangles
// (bounds, clip and the laid-out line).
struct DrawText {
  std::string text;
  float size = 0;
  std::array<std::uint8_t, 4> rgba{};
  std::array<std::array<float, 4>, 3> rects{};
  friend bool operator==(const DrawText&, const DrawText&) = default;
};

// A layer quad, drawn over its layer's rect vertices and under its glyphs,
// in paint order: a picture from the render host's image table (`image`, a
// person's avatar tile by the avatar key's hash), or with `image` 0 a
// rounded fill painted over a picture (a presence dot). Its rect unclipped
// and its visible part, both in the list's logical pixels, the corner radii
// (top-left, top-right, bottom-right, bottom-left) and a linear colour with
// straight alpha (a picture's tint: white at the picture's alpha). A
// picture the table does not hold draws nothing, so the fill painted
// beneath it shows.
struct DrawImage {
  std::uint64_t image = 0;
  std::array<float, 4> rect{};
  std::array<float, 4> visible{};
  std::array<float, 4> radii{};
  std::array<float, 4> colour{1, 1, 1, 1};
  friend bool operator==(const DrawImage&, const DrawImage&) = default;
};

struct DrawList {
  std::vector<DrawVertex> base_vertices;  // after a cut: the blended vertices
  std::vector<DrawVertex> cut_vertices;   // opaque pieces, one after another
  std::vector<std::uint32_t> cut_ends;    // end index of each opaque piece
  std::vector<DrawGlyph> base_glyphs;
  std::vector<DrawText> base_texts;
  std::vector<DrawText> extra_texts;
  std::vector<DrawVertex> overlay_vertices;
  std::vector<DrawGlyph> overlay_glyphs;
  std::vector<DrawText> overlay_texts;
  std::vector<std::uint32_t> words;
  std::vector<DrawImage> base_images;     // drawn between the base vertices and glyphs
  std::vector<DrawImage> overlay_images;  // likewise for the overlay arrays
  float width = 1, height = 1;       // logical pixels, each at least 1
  std::uint64_t generation = 0;      // counts re-recordings
  std::uint64_t look_ref = 0;        // passed through from the content's look
  std::uint32_t look_value = 0;
  std::uint32_t tail = 0;

  // Sets the twelve arrays' lengths to 0, keeping their storage.
  void clear_arrays();
};

using Body = Shared<DrawList>;

// Emptied draw lists shared by the frame thread and the render thread. The
// lock is held only for one push or pop.
class DrawListPool {
 public:
  static constexpr std::size_t kCapacity = 32;
  // Clears the list and keeps it while fewer than 32 are held (true);
  // otherwise frees it (false).
  bool give_back(DrawList&& list);
  std::optional<DrawList> take();
  std::size_t size() const;

 private:
  mutable std::mutex mu_;
  std::vector<DrawList> lists_;
};

// (round(clamp(alpha, 0, 1) * 255), ties away from zero) << 24 | r << 16 |
// g << 8 | b. A NaN alpha counts as 0.
std::uint32_t pack_argb(std::uint8_t r, std::uint8_t g, std::uint8_t b, float alpha);

// Texture extents for a size at a scale: each side max(size * scale, 1)
// truncated (saturating, NaN as 1), rounded up to a multiple of 256 in
// 64-bit arithmetic, then at most `limit`. Small size changes therefore do
// not reallocate textures, and 2^32 - 1 never wraps to a zero-size texture.
std::pair<std::uint32_t, std::uint32_t> texel_extent(float width, float height, float scale, std::uint32_t limit);

}  // namespace dashboard_scene
