#pragma once
// Image cache: square RGBA images (people's avatars and the like) kept as
// textures of a `QuadRenderer`, one per (image id, pixel size), drawn as
// rounded textured quads.
//
// Images are produced elsewhere; a draw that finds no texture records the
// (id, size) pair in `wanted` for whoever produces images, unless the id was
// already uploaded at another size. A refreshed image reuses its texture
// slot. Used on the thread that records frames; nothing here is shared.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "render-core/quads.hpp"

namespace render_core {

struct ImageKey {
  std::uint64_t id = 0;
  std::uint32_t size = 0;
  friend bool operator==(const ImageKey&, const ImageKey&) = default;
};
struct ImageKeyHash {
  std::size_t operator()(const ImageKey& k) const noexcept {
    return std::hash<std::uint64_t>{}(k.id ^ (std::uint64_t(k.size) << 40 | std::uint64_t(k.size) >> 24));
  }
};

// RGBA8 pixels of a square image, `size` texels a side.
struct SquareImage {
  std::span<const std::uint8_t> pixels;
  std::uint32_t size = 0;
};

class ImageCache {
 public:
  std::unordered_map<ImageKey, std::uint64_t, ImageKeyHash> textures;
  std::unordered_set<std::uint64_t> known;
  std::unordered_set<ImageKey, ImageKeyHash> wanted;

  std::optional<std::uint64_t> texture(std::uint64_t id, std::uint32_t size) const;
  // Short pixel data (fewer than size² × 4 bytes, or a size whose byte count
  // overflows) is ignored, and so is a side of 0: a texture needs one texel.
  void upload(QuadRenderer& quads, std::uint64_t id, const SquareImage& image);
  // Pushes the image's quad snapped to device pixels, or records the wish.
  // The tint multiplies the picture (red, green, blue, and alpha with the
  // opacity); white leaves it as it is.
  void draw(QuadRenderer& quads, std::uint64_t id, Rect rect, float radius, float scale, float opacity,
            std::array<float, 4> tint = {1, 1, 1, 1});
  // The id becomes new again; its textures stay and keep drawing.
  void forget(std::uint64_t id);
};

}  // namespace render_core
