// PNG and JPEG decoding of untrusted images: round trips, the pixel cap
// checked from the header, and refusals of damaged data.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "identity-core/image_decode.hpp"

namespace identity_core {
namespace {

std::vector<std::uint8_t> make_png(std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& rgba) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = w;
  img.height = h;
  img.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&img, nullptr, &size, 0, rgba.data(), 0, nullptr));
  std::vector<std::uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&img, out.data(), &size, 0, rgba.data(), 0, nullptr));
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> make_jpeg(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<std::uint8_t> row(w * 3);
  for (std::uint32_t x = 0; x < w; ++x) {
    row[x * 3] = r;
    row[x * 3 + 1] = g;
    row[x * 3 + 2] = b;
  }
  while (c.next_scanline < c.image_height) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<std::uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

void put_be32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v >> 24);
  p[1] = std::uint8_t(v >> 16);
  p[2] = std::uint8_t(v >> 8);
  p[3] = std::uint8_t(v);
}

TEST(DecodePng, RoundTripRgba) {
  const std::vector<std::uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
  const auto file = make_png(2, 2, px);
  auto img = decode_image(file);
  ASSERT_TRUE(img.has_value());
  EXPECT_EQ(img->width, 2u);
  EXPECT_EQ(img->height, 2u);
  EXPECT_EQ(img->pixels, px);
}

// A header claiming 100 000 × 100 000 pixels (with a valid checksum) is
// refused from the header alone; nothing near 40 GB is ever asked for.
TEST(DecodePng, HugeHeaderRefusedBeforeAllocation) {
  auto file = make_png(1, 1, {1, 2, 3, 4});
  // Signature (8), IHDR length (4), "IHDR" (4), width (4), height (4) ...
  put_be32(&file[16], 100000);
  put_be32(&file[20], 100000);
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, &file[12], 17));
  put_be32(&file[29], crc);
  auto img = decode_image(file);
  ASSERT_FALSE(img.has_value());
  EXPECT_EQ(img.error(), DecodeError::TooLarge);
  auto small = decode_image(make_png(64, 64, std::vector<std::uint8_t>(64 * 64 * 4)), 64 * 64 - 1);
  ASSERT_FALSE(small.has_value());
  EXPECT_EQ(small.error(), DecodeError::TooLarge);
  EXPECT_TRUE(decode_image(make_png(64, 64, std::vector<std::uint8_t>(64 * 64 * 4)), 64 * 64).has_value());
}

TEST(DecodeJpeg, RoundTripAndCap) {
  const auto file = make_jpeg(16, 8, 200, 100, 50);
  auto img = decode_image(file);
  ASSERT_TRUE(img.has_value());
  EXPECT_EQ(img->width, 16u);
  EXPECT_EQ(img->height, 8u);
  ASSERT_EQ(img->pixels.size(), 16u * 8 * 4);
  EXPECT_NEAR(img->pixels[0], 200, 4);
  EXPECT_NEAR(img->pixels[1], 100, 4);
  EXPECT_NEAR(img->pixels[2], 50, 4);
  EXPECT_EQ(img->pixels[3], 255);
  auto capped = decode_image(file, 100);
  ASSERT_FALSE(capped.has_value());
  EXPECT_EQ(capped.error(), DecodeError::TooLarge);
}

TEST(DecodeImage, DamagedAndUnknownData) {
  const std::uint8_t junk[] = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0};
  EXPECT_EQ(decode_image(junk).error(), DecodeError::UnknownFormat);
  EXPECT_EQ(decode_image({}).error(), DecodeError::UnknownFormat);
  auto png = make_png(4, 4, std::vector<std::uint8_t>(64, 7));
  png.resize(40);
  EXPECT_EQ(decode_image(png).error(), DecodeError::Corrupt);
  auto jpeg = make_jpeg(16, 16, 1, 2, 3);
  jpeg.resize(30);
  EXPECT_EQ(decode_image(jpeg).error(), DecodeError::Corrupt);
}

}  // namespace
}  // namespace identity_core
