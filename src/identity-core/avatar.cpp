/*
 * Scales pictures by averaging source pixels, each weighted by how much of it lies under the
 * target pixel. Rows and columns are treated as separate axes: one helper picks the candidate
 * source indexes, another measures the overlap, and the product of the two overlaps is a pixel's
 * weight. All size arithmetic is checked before anything is allocated, and no state outlives a
 * call.
 */
#include "identity-core/avatar.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/num.hpp"

namespace identity_core {

AvatarImage AvatarImage::solid(std::uint32_t size, std::array<std::uint8_t, 3> rgb) {
  AvatarImage out;
  out.size = size;
  // Widened before multiplying: a side of 70000 gives 4.9 billion pixels, more than 32 bits hold.
  const std::size_t n = std::size_t{size} * size;
  out.pixels.reserve(n * 4);
  for (std::size_t i = 0; i < n; ++i) {
    out.pixels.insert(out.pixels.end(), {rgb[0], rgb[1], rgb[2], 255});
  }
  return out;
}

std::string debug_text(const AvatarImage& image) {
  return fmt::format("AvatarImage({}px, {} bytes)", image.size, image.pixels.size());
}

namespace avatar {

namespace {

// The source span [first, last) of one target pixel along one axis, at least
// one pixel wide.
struct Span {
  std::uint64_t first;
  std::uint64_t last;
};

// With 5 source pixels and 2 targets, d is 2.5: target 0 covers 0 to 2.5 and gets [0, 3), target 1
// gets [2, 5). Source pixel 2 is in both and counts half in each.
Span span_of(std::uint64_t t, double d, std::uint64_t m) {
  const double lo = static_cast<double>(t) * d;
  const double hi = static_cast<double>(t + 1) * d;
  const auto first = static_cast<std::uint64_t>(std::floor(lo));
  // The cap guards against rounding that lifts the upper edge past the last source pixel.
  auto last = std::min(static_cast<std::uint64_t>(std::ceil(hi)), m);
  if (last < first + 1) last = first + 1;
  return {first, last};
}

// Zero or negative when the two ranges don't meet, so callers must skip such results.
double overlap(std::uint64_t t, double d, std::uint64_t i) {
  const double lo = static_cast<double>(t) * d;
  const double hi = static_cast<double>(t + 1) * d;
  return std::min(hi, static_cast<double>(i + 1)) - std::max(lo, static_cast<double>(i));
}

std::uint8_t channel(double sum, double weight) {
  const double v = std::round(sum / weight);  // halves away from zero
  // Clamped before the cast, because converting an out-of-range double to an integer is undefined.
  return static_cast<std::uint8_t>(std::clamp<double>(v, 0.0, 255.0));
}

}  // namespace

std::optional<AvatarImage> resample_square(std::uint32_t width, std::uint32_t height,
                                           std::span<const std::uint8_t> pixels, std::uint32_t side) {
  if (width == 0 || height == 0 || side == 0) return std::nullopt;
  // Two 32-bit sides always fit in 64 bits, but the further factor of 4 may not, so each product
  // is checked.
  const auto area = base::checked_mul<std::uint64_t>(width, height);
  const auto bytes = area ? base::checked_mul<std::uint64_t>(*area, 4) : std::nullopt;
  if (!bytes || *bytes != pixels.size()) return std::nullopt;
  const auto target_area = base::checked_mul<std::uint64_t>(side, side);
  const auto target_bytes = target_area ? base::checked_mul<std::uint64_t>(*target_area, 4) : std::nullopt;
  if (!target_bytes || *target_bytes > SIZE_MAX) return std::nullopt;

  const std::uint64_t m = std::min(width, height);
  // An odd remainder goes to the right or bottom: 7 × 4 gives m = 4 and x0 = 1, dropping one
  // column on the left and two on the right.
  const std::uint64_t x0 = (width - m) / 2;
  const std::uint64_t y0 = (height - m) / 2;
  const double d = static_cast<double>(m) / static_cast<double>(side);

  // Column spans and overlaps are the same for every target row.
  std::vector<Span> col_spans(side);
  for (std::uint32_t c = 0; c < side; ++c) col_spans[c] = span_of(c, d, m);

  AvatarImage out;
  out.size = side;
  out.pixels.assign(static_cast<std::size_t>(*target_bytes), 0);
  // Steps over the full source row, not just the cropped square.
  const std::size_t stride = std::size_t{width} * 4;
  for (std::uint32_t r = 0; r < side; ++r) {
    const Span rows = span_of(r, d, m);
    for (std::uint32_t c = 0; c < side; ++c) {
      const Span cols = col_spans[c];
      double sum_r = 0, sum_g = 0, sum_b = 0, total = 0;
      for (std::uint64_t i = rows.first; i < rows.last; ++i) {
        const double wr = overlap(r, d, i);
        if (wr <= 0) continue;
        const std::uint8_t* row = pixels.data() + (y0 + i) * stride;
        for (std::uint64_t j = cols.first; j < cols.last; ++j) {
          const double wc = overlap(c, d, j);
          if (wc <= 0) continue;
          const double w = wr * wc;
          const std::uint8_t* p = row + (x0 + j) * 4;
          // The source alpha is not read, so a transparent pixel weighs as much as an opaque one.
          sum_r += w * p[0];
          sum_g += w * p[1];
          sum_b += w * p[2];
          total += w;
        }
      }
      std::uint8_t* q = out.pixels.data() + (std::size_t{r} * side + c) * 4;
      // Without any weight the pixel stays black from the initial fill, which avoids dividing by
      // zero.
      if (total > 0) {
        q[0] = channel(sum_r, total);
        q[1] = channel(sum_g, total);
        q[2] = channel(sum_b, total);
      }
      q[3] = 255;
    }
  }
  return out;
}

std::optional<AvatarImage> resample_tile(const AvatarImage& tile, std::uint32_t side) {
  // Equal sides return before the checks, so an empty tile asked for side 0 gives a copy, not
  // none.
  if (side == tile.size) return tile;
  return resample_square(tile.size, tile.size, tile.pixels, side);
}

}  // namespace avatar
}  // namespace identity_core
