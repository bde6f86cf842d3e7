#pragma once
// PNG and JPEG decoding to RGBA8 for images that come from outside.
//
// Server images are untrusted: the size in the header is checked against a
// pixel-count cap before any pixel memory is allocated, every library error
// becomes an error value (never an abort or an exception), and the output
// is always width × height × 4 bytes, rows top to bottom. Pure; any thread.
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

namespace identity_core {

// 4096 × 4096: far above any avatar or picture the service sends.
inline constexpr std::uint64_t kMaxImagePixels = 4096ull * 4096ull;

struct DecodedImage {
  std::vector<std::uint8_t> pixels;  // RGBA8, straight alpha
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

enum class DecodeError : std::uint8_t {
  UnknownFormat,  // neither a PNG nor a JPEG signature
  TooLarge,       // more pixels than the cap (or a zero side)
  Corrupt,        // the library refused the data
};

std::expected<DecodedImage, DecodeError> decode_image(std::span<const std::uint8_t> bytes,
                                                      std::uint64_t max_pixels = kMaxImagePixels);
std::expected<DecodedImage, DecodeError> decode_png(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels);
std::expected<DecodedImage, DecodeError> decode_jpeg(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels);

}  // namespace identity_core
