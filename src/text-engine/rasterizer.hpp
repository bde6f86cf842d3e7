#pragma once
// Text engine: glyph rasters over FreeType.
//
// A `Rasterizer` turns a `GlyphKey` into a bitmap: a grey coverage mask, or
// straight (not premultiplied) RGBA for colour glyphs such as emoji. It keeps
// one FreeType face per font id it has met and no cache of bitmaps. It
// belongs to one thread (the glyph raster worker) together with the
// `FontSystem` it reads faces from.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "text-engine/font_system.hpp"

namespace text_engine {

struct LayoutGlyph;

// The raster cache key: compared and hashed field by field.
struct GlyphKey {
  FontId font_id;
  std::uint32_t size_bits = 0;  // pixel size as the bits of a float
  std::uint32_t flags = 0;      // kRasterNoHinting (2): unhinted outlines
  std::uint16_t glyph_id = 0;
  std::uint16_t weight = 400;
  std::uint8_t x_bin = 0;  // horizontal sub-pixel bin, quarters of a pixel
  std::uint8_t y_bin = 0;

  float size() const;
  friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& k) const noexcept;
};

enum class RasterContent : std::uint8_t { Mask = 0, Color = 1 };

// Left and top place the bitmap's top-left corner relative to the pen:
// left rightward, top upward. Rows run top to bottom without padding.
struct RasterImage {
  std::vector<std::uint8_t> data;
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  RasterContent content = RasterContent::Mask;

  std::size_t bytes_per_pixel() const { return content == RasterContent::Color ? 4 : 1; }
};

// Largest pixel size rasterised; larger requests are drawn from this size.
inline constexpr float kMaxRasterSize = 128.f;
inline constexpr int kSubpixelBins = 4;

// The key for a laid-out glyph drawn with its pen at (x, y), and the whole
// pixel position the bitmap is placed from.
struct PlacedKey {
  GlyphKey key;
  int x = 0;
  int y = 0;
};
PlacedKey raster_key(const LayoutGlyph& glyph, float x, float y, float font_size);

class Rasterizer {
 public:
  Rasterizer();
  ~Rasterizer();
  Rasterizer(const Rasterizer&) = delete;
  Rasterizer& operator=(const Rasterizer&) = delete;

  // Nothing for an unknown face or a glyph without pixels (a space).
  std::optional<RasterImage> rasterize(FontSystem& fonts, const GlyphKey& key);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace text_engine
