/*
 * Turns a laid-out glyph into a cache key plus a whole pixel position, and turns such a key into
 * pixels through FreeType. The fractional part of the position goes into the key as quarter-pixel
 * bins, so glyphs that differ only by whole pixels share one raster. Rasterizing opens the face on
 * first use, sets a size, loads the glyph, shifts and renders it if it is an outline, then copies
 * the bitmap out as a mask or as RGBA. Failures on the way yield an empty result rather than an
 * exception.
 */
#include "text-engine/rasterizer.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>

#include "text-engine/buffer.hpp"
#include "text-engine/face.hpp"

namespace text_engine {

float GlyphKey::size() const { return std::bit_cast<float>(size_bits); }

// Must cover no field that equality ignores, or equal keys could land in different buckets. The
// last mix packs four small fields into separate bit ranges, so none overlaps another. The closing
// shift folds high bits down, because multiplication carries differences only upward.
std::size_t GlyphKeyHash::operator()(const GlyphKey& k) const noexcept {
  std::uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&](std::uint64_t v) { h = (h ^ v) * 0x100000001b3ull; };
  mix(k.font_id.value);
  mix(k.size_bits);
  mix(k.flags);
  mix((std::uint64_t{k.glyph_id} << 32) | (std::uint64_t{k.weight} << 16) | (std::uint64_t{k.x_bin} << 8) | k.y_bin);
  return static_cast<std::size_t>(h ^ (h >> 29));
}

namespace {

// Splits a position into whole pixels and a quarter-pixel bin.
std::pair<int, std::uint8_t> bin_of(float v) {
  // Floor rather than truncation keeps the bin non-negative left of zero: -0.25 gives whole -1 and
  // bin 3.
  const float fl = std::floor(v);
  int whole = static_cast<int>(fl);
  int bin = static_cast<int>(std::lround((v - fl) * kSubpixelBins));
  // Rounding can reach the next pixel: 3.9 gives 0.9 * 4 = 3.6, rounded to 4, which becomes pixel
  // 4 with bin 0.
  if (bin >= kSubpixelBins) {
    bin = 0;
    ++whole;
  }
  return {whole, static_cast<std::uint8_t>(bin)};
}

}  // namespace

PlacedKey raster_key(const LayoutGlyph& glyph, float x, float y, float font_size) {
  const auto [px, xb] = bin_of(x + glyph.x + glyph.x_offset * font_size);
  // Screen y grows downward while the glyph offset grows upward, hence the minus. Offsets are
  // fractions of the font size; the glyph's x is already in pixels.
  const auto [py, yb] = bin_of(y - glyph.y_offset * font_size);
  PlacedKey out;
  out.key.font_id = glyph.font_id;
  out.key.size_bits = std::bit_cast<std::uint32_t>(font_size);
  out.key.flags = glyph.flags;
  out.key.glyph_id = glyph.glyph_id;
  out.key.weight = glyph.weight;
  out.key.x_bin = xb;
  out.key.y_bin = yb;
  out.x = px;
  out.y = py;
  return out;
}

struct Rasterizer::Impl {
  FT_Library library = nullptr;
  std::unordered_map<std::uint64_t, FT_Face> faces;  // nullptr: failed to open

  ~Impl() {
    // Faces go before the library, since closing the library frees the faces it still owns.
    for (auto& [id, face] : faces) {
      if (face) FT_Done_Face(face);
    }
    if (library) FT_Done_FreeType(library);
  }

  FT_Face face_for(FontSystem& fonts, FontId id) {
    // A failed open is stored as null and found here too, so it is not retried. Entries are keyed
    // by id alone, so every font system passed in must number its faces alike.
    if (auto it = faces.find(id.value); it != faces.end()) return it->second;
    FT_Face face = nullptr;
    if (detail::Face* f = fonts.face(id); f && library) {
      // The font system keeps the bytes alive as long as the face is loaded.
      if (FT_New_Memory_Face(library, f->bytes.data(), static_cast<FT_Long>(f->bytes.size()),
                             static_cast<FT_Long>(f->index), &face) != 0) {
        face = nullptr;
      }
    }
    faces.emplace(id.value, face);
    return face;
  }
};

Rasterizer::Rasterizer() : impl_(std::make_unique<Impl>()) {
  // With a null library each face lookup yields null, so rasterizing returns nothing.
  if (FT_Init_FreeType(&impl_->library) != 0) impl_->library = nullptr;
}
Rasterizer::~Rasterizer() = default;

namespace {

// Premultiplied BGRA of FreeType to straight RGBA, resampled by box filter
// when a bitmap strike is drawn at another size.
RasterImage color_image(const FT_Bitmap& bm, int left, int top, float scale) {
  const int sw = static_cast<int>(bm.width), sh = static_cast<int>(bm.rows);
  const int dw = std::max(1, static_cast<int>(std::lround(sw * scale)));
  const int dh = std::max(1, static_cast<int>(std::lround(sh * scale)));
  RasterImage img;
  img.content = RasterContent::Color;
  img.width = static_cast<std::uint32_t>(dw);
  img.height = static_cast<std::uint32_t>(dh);
  img.left = static_cast<std::int32_t>(std::lround(left * scale));
  img.top = static_cast<std::int32_t>(std::lround(top * scale));
  img.data.assign(static_cast<std::size_t>(dw) * dh * 4, 0);
  const float fx = static_cast<float>(sw) / dw, fy = static_cast<float>(sh) / dh;
  for (int y = 0; y < dh; ++y) {
    // The source rows averaged into this output row, at least one. Shrinking 5 rows to 2 takes
    // rows 0-1, then 2-4; enlarging 2 to 4 repeats each row twice.
    const int y0 = static_cast<int>(y * fy), y1 = std::max(y0 + 1, std::min(sh, static_cast<int>((y + 1) * fy)));
    for (int x = 0; x < dw; ++x) {
      const int x0 = static_cast<int>(x * fx), x1 = std::max(x0 + 1, std::min(sw, static_cast<int>((x + 1) * fx)));
      std::uint32_t b = 0, g = 0, r = 0, a = 0, n = 0;
      for (int sy = y0; sy < y1 && sy < sh; ++sy) {
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(sy) * bm.pitch;
        for (int sx = x0; sx < x1 && sx < sw; ++sx) {
          b += row[sx * 4 + 0];
          g += row[sx * 4 + 1];
          r += row[sx * 4 + 2];
          a += row[sx * 4 + 3];
          ++n;
        }
      }
      // Fully clear pixels keep their zero fill, which also avoids dividing by zero below.
      if (n == 0 || a == 0) continue;
      std::uint8_t* out = &img.data[(static_cast<std::size_t>(y) * dw + x) * 4];
      // Dividing summed premultiplied colour by summed alpha keeps clear neighbours from darkening
      // edges: one opaque red and one clear pixel give red 255 with alpha 128.
      out[0] = static_cast<std::uint8_t>(std::min(255u, (r * 255 + a / 2) / a));
      out[1] = static_cast<std::uint8_t>(std::min(255u, (g * 255 + a / 2) / a));
      out[2] = static_cast<std::uint8_t>(std::min(255u, (b * 255 + a / 2) / a));
      out[3] = static_cast<std::uint8_t>((a + n / 2) / n);
    }
  }
  return img;
}

RasterImage mask_image(const FT_Bitmap& bm, int left, int top) {
  RasterImage img;
  img.width = bm.width;
  img.height = bm.rows;
  img.left = left;
  img.top = top;
  img.data.resize(static_cast<std::size_t>(bm.width) * bm.rows);
  for (unsigned y = 0; y < bm.rows; ++y) {
    // Rows are stepped by pitch, which may differ from the width; the output is packed tightly.
    const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
    for (unsigned x = 0; x < bm.width; ++x) {
      std::uint8_t v = 0;
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
        // One bit per pixel, leftmost in the high bit: x = 10 reads byte 1 with mask 0x20.
        v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      } else {
        v = row[x];
      }
      img.data[static_cast<std::size_t>(y) * bm.width + x] = v;
    }
  }
  return img;
}

}  // namespace

std::optional<RasterImage> Rasterizer::rasterize(FontSystem& fonts, const GlyphKey& key) {
  FT_Face face = impl_->face_for(fonts, key.font_id);
  if (face == nullptr) return std::nullopt;
  float size = key.size();
  // Written as a negation so that NaN is rejected along with zero and negative sizes.
  if (!(size > 0)) return std::nullopt;
  size = std::min(size, kMaxRasterSize);

  float scale = 1.f;
  FT_Int32 load = FT_LOAD_DEFAULT;
  if (key.flags & kRasterNoHinting) load |= FT_LOAD_NO_HINTING;
  if (FT_HAS_COLOR(face)) load |= FT_LOAD_COLOR;
  if (FT_HAS_FIXED_SIZES(face) && !FT_IS_SCALABLE(face)) {
    // Bitmap-only faces (colour emoji): the smallest strike at or above the
    // size, else the largest, scaled on the CPU.
    int pick = 0;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
      const float ppem = face->available_sizes[i].y_ppem / 64.f;
      const float best = face->available_sizes[pick].y_ppem / 64.f;
      // With strikes 20, 32 and 64, size 30 picks 32 and size 100 picks 64.
      if ((ppem >= size && (best < size || ppem < best)) || (best < size && ppem > best)) pick = i;
    }
    if (FT_Select_Size(face, pick) != 0) return std::nullopt;
    scale = size / (face->available_sizes[pick].y_ppem / 64.f);
  } else if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72) != 0) {
    return std::nullopt;
  }
  if (FT_Load_Glyph(face, key.glyph_id, load) != 0) return std::nullopt;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (slot->outline.n_points == 0) return std::nullopt;
    // Sub-pixel bins: quarters of a pixel, 16 units of 26.6 each; y is up.
    FT_Outline_Translate(&slot->outline, key.x_bin * (64 / kSubpixelBins), -key.y_bin * (64 / kSubpixelBins));
    // Rendering comes after the shift, so both the coverage and the bitmap's left and top include
    // it. Glyphs loaded as bitmaps skip this, and their bins have no effect.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return std::nullopt;
  }
  // This bitmap belongs to the face's slot and is overwritten by the next load, so both converters
  // copy it.
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.width == 0 || bm.rows == 0 || bm.buffer == nullptr) return std::nullopt;
  switch (bm.pixel_mode) {
    case FT_PIXEL_MODE_BGRA:
      return color_image(bm, slot->bitmap_left, slot->bitmap_top, scale);
    case FT_PIXEL_MODE_GRAY:
    case FT_PIXEL_MODE_MONO:
      return mask_image(bm, slot->bitmap_left, slot->bitmap_top);
    default:
      return std::nullopt;
  }
}

}  // namespace text_engine
