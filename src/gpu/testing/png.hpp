#pragma once
// Test support: golden pictures as 8-bit RGBA PNG files, read and written
// through libpng's simplified API. Tests only (link PNG::PNG).
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gpu_testing {

inline bool read_png(const std::string& path, std::vector<std::uint8_t>& rgba, std::uint32_t& w, std::uint32_t& h) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  img.format = PNG_FORMAT_RGBA;
  rgba.resize(PNG_IMAGE_SIZE(img));
  w = img.width;
  h = img.height;
  return png_image_finish_read(&img, nullptr, rgba.data(), 0, nullptr) != 0;
}

inline bool write_png(const std::string& path, const std::vector<std::uint8_t>& rgba, std::uint32_t w,
                      std::uint32_t h) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = w;
  img.height = h;
  img.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&img, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

}  // namespace gpu_testing
