#pragma once
// Avatar images: square RGBA tiles and the area-weighted box filter that cuts
// them out of pictures of any size and aspect. Pure functions on owned data;
// any thread (the user service runs them on its resample thread).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace identity_core {

struct AvatarImage {
  std::vector<std::uint8_t> pixels;  // RGBA8, rows top to bottom; size × size × 4 bytes
  std::uint32_t size = 0;            // side in pixels

  // Every pixel the colour's red, green and blue followed by alpha 255.
  static AvatarImage solid(std::uint32_t size, std::array<std::uint8_t, 3> rgb);
  friend bool operator==(const AvatarImage&, const AvatarImage&) = default;
};

// "AvatarImage(240px, 230400 bytes)"
std::string debug_text(const AvatarImage& image);

namespace avatar {

// The largest centred square of a width × height RGBA picture, scaled to
// side × side by area weighting: each target pixel is the coverage-weighted
// mean of the source pixels under its footprint (red, green, blue rounded
// half away from zero, capped at 255; alpha always 255). None when a side is
// 0, when the buffer is not exactly width × height × 4 bytes, or when the
// sizes overflow.
std::optional<AvatarImage> resample_square(std::uint32_t width, std::uint32_t height,
                                           std::span<const std::uint8_t> pixels, std::uint32_t side);

// A copy when `side` is the tile's own side, else the tile resampled.
std::optional<AvatarImage> resample_tile(const AvatarImage& tile, std::uint32_t side);

}  // namespace avatar
}  // namespace identity_core
