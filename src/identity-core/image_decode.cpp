/*
 * Recognises an image by its first bytes and hands it to libpng or libjpeg. Both paths read the
 * header, check the size, and only then allocate and fill the RGBA buffer. They differ in failure:
 * PNG errors come back as return values, while JPEG errors jump back into jpeg_into, which frees
 * the decoder and reports through its reference arguments. The library state lives on the stack of
 * each call, so calls share nothing.
 */
#include "identity-core/image_decode.hpp"

#include <png.h>
// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <csetjmp>
#include <cstring>

#include <jpeglib.h>

namespace identity_core {
namespace {

// The side limits come first so that w * h cannot wrap in 64 bits, and the last test keeps the
// later multiplication by 4 bytes within size_t. With a cap of 16777216, 4096 × 4096 passes and
// 4097 × 4096 does not.
bool within_cap(std::uint64_t w, std::uint64_t h, std::uint64_t max_pixels) {
  return w > 0 && h > 0 && w <= 0xFFFFFFFFull && h <= 0xFFFFFFFFull && w * h <= max_pixels &&
         w * h <= (SIZE_MAX / 4);
}

struct JpegError {
  // Must stay the first member: jpeg_fail casts the address of mgr back to the whole JpegError.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return; the default handler would end the process.
[[noreturn]] void jpeg_fail(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  std::longjmp(err->jump, 1);
}

void jpeg_quiet(j_common_ptr, int) {}
void jpeg_no_output(j_common_ptr) {}

}  // namespace

std::expected<DecodedImage, DecodeError> decode_image(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels) {
  static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return decode_png(bytes, max_pixels);
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    return decode_jpeg(bytes, max_pixels);
  }
  return std::unexpected(DecodeError::UnknownFormat);
}

// libpng's simplified API reports errors by return value and cleans up
// after itself, so no longjmp crosses this function.
std::expected<DecodedImage, DecodeError> decode_png(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) {
    return std::unexpected(DecodeError::Corrupt);
  }
  if (!within_cap(img.width, img.height, max_pixels)) {
    // The read state is normally released by png_image_finish_read, which this path never reaches.
    png_image_free(&img);
    return std::unexpected(DecodeError::TooLarge);
  }
  img.format = PNG_FORMAT_RGBA;
  DecodedImage out;
  out.width = img.width;
  out.height = img.height;
  out.pixels.resize(std::size_t(img.width) * img.height * 4);
  if (!png_image_finish_read(&img, nullptr, out.pixels.data(), 0, nullptr)) {
    png_image_free(&img);
    return std::unexpected(DecodeError::Corrupt);
  }
  return out;
}

// libjpeg reports errors through longjmp. The output lives in the caller's
// frame and is reached through a reference, and the only local read after a
// jump is volatile, so a jump leaves nothing indeterminate and skips no
// destructor.
static bool jpeg_into(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels, DecodedImage& out,
                      DecodeError& error) {
  jpeg_decompress_struct info{};
  JpegError err{};
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_fail;
  err.mgr.emit_message = jpeg_quiet;
  err.mgr.output_message = jpeg_no_output;
  volatile bool too_large = false;
  // The jump target must be set before the first decoder call, because jpeg_create_decompress can
  // already fail.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    error = too_large ? DecodeError::TooLarge : DecodeError::Corrupt;
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  if (!within_cap(info.image_width, info.image_height, max_pixels)) {
    too_large = true;
    jpeg_fail(reinterpret_cast<j_common_ptr>(&info));
  }
  // Set between the two calls because jpeg_read_header fills in a default colour space and
  // jpeg_start_decompress fixes the choice. JPEG has no alpha, so the library writes 255.
  info.out_color_space = JCS_EXT_RGBA;  // libjpeg-turbo's direct RGBA output
  jpeg_start_decompress(&info);
  out.width = info.output_width;
  out.height = info.output_height;
  out.pixels.resize(std::size_t(out.width) * out.height * 4);
  while (info.output_scanline < info.output_height) {
    // jpeg_read_scanlines advances output_scanline, so the row address is worked out anew: at
    // width 100, row 2 starts at byte 800.
    JSAMPROW dst = out.pixels.data() + std::size_t(info.output_scanline) * out.width * 4;
    jpeg_read_scanlines(&info, &dst, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

std::expected<DecodedImage, DecodeError> decode_jpeg(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels) {
  DecodedImage out;
  DecodeError error = DecodeError::Corrupt;
  if (!jpeg_into(bytes, max_pixels, out, error)) return std::unexpected(error);
  return out;
}

}  // namespace identity_core
