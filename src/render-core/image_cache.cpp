/*
 * Draws look up a texture by image id and exact device-pixel size; a miss draws nothing and may
 * leave a wish in `wanted`. An upload fills that entry, marks the id known and settles the wish.
 * Known ids record no further wishes, at any size, until `forget` is called.
 */
#include "render-core/image_cache.hpp"

#include <algorithm>
#include <cmath>

#include "base/pixel.hpp"

namespace render_core {

std::optional<std::uint64_t> ImageCache::texture(std::uint64_t id, std::uint32_t size) const {
  auto it = textures.find({id, size});
  if (it == textures.end()) return std::nullopt;
  return it->second;
}

void ImageCache::upload(QuadRenderer& quads, std::uint64_t id, const SquareImage& image) {
  const std::uint64_t side = image.size;
  const std::uint64_t need = side * side * 4;  // side < 2^32, so side² × 4 < 2^66: checked below
  if (side == 0) return;
  // The side limit comes first because a side of 2^31 would wrap `need` to 0 and pass the length
  // test.
  if (side > 0x7FFFFFFFull || need / 4 / side != side || image.pixels.size() < need) return;
  const ImageKey key{id, image.size};
  std::optional<std::uint64_t> slot;
  if (auto it = textures.find(key); it != textures.end()) slot = it->second;
  textures[key] = quads.upload_texture(slot, {image.pixels, image.size, image.size});
  known.insert(id);
  // Only this size's wish is settled; wishes for the id at other sizes remain.
  wanted.erase(key);
}

void ImageCache::draw(QuadRenderer& quads, std::uint64_t id, Rect rect, float radius, float scale, float opacity,
                      std::array<float, 4> tint) {
  const std::uint32_t px = base::scaled_px(std::min(rect.w, rect.h), scale);
  if (auto it = textures.find({id, px}); it != textures.end()) {
    // Opposite edges are snapped separately, so rectangles sharing an edge coordinate still meet.
    const float x0 = base::snap_px(rect.x, scale), y0 = base::snap_px(rect.y, scale);
    const float x1 = base::snap_px(rect.x + rect.w, scale), y1 = base::snap_px(rect.y + rect.h, scale);
    const Rect snapped{x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
    // A NaN opacity or tint alpha draws nothing rather than anything undefined.
    const float a = opacity * tint[3];
    quads.push_quad(snapped, {radius, radius, radius, radius}, {tint[0], tint[1], tint[2], a > 0.0f ? std::min(a, 1.0f) : 0.0f},
                    true, it->second);
    return;
  }
  if (known.contains(id)) return;
  wanted.insert({id, px});
}

void ImageCache::forget(std::uint64_t id) {
  known.erase(id);
  // Wishes are keyed by size too, so the whole set is scanned.
  std::erase_if(wanted, [id](const ImageKey& k) { return k.id == id; });
}

}  // namespace render_core
