#pragma once
// Test helpers: a CPU coverage rasteriser of triangle lists and PNG files
// read and written through libpng's simplified API.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui-icons/icon_mesh.hpp"

namespace ui_icons::testing {

// Coverage of a triangle list laid out in a w x h pixel canvas (points in
// pixels), with n x n samples a pixel. A sample counts once however many
// triangles cover it, so the result is the union's coverage in 0..1.
inline std::vector<float> rasterise(std::span<const Vec2> points, int w, int h, int n = 4) {
  const int sw = w * n, sh = h * n;
  std::vector<std::uint8_t> hit(static_cast<std::size_t>(sw) * sh, 0);
  for (std::size_t t = 0; t + 2 < points.size(); t += 3) {
    Vec2 a = points[t], b = points[t + 1], c = points[t + 2];
    for (Vec2* p : {&a, &b, &c}) {
      p->x *= n;
      p->y *= n;
    }
    const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (area == 0) continue;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(sw - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(sh - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    const float s = area > 0 ? 1.0f : -1.0f;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const float px = x + 0.5f, py = y + 0.5f;
        const float e0 = s * ((b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x));
        const float e1 = s * ((c.x - b.x) * (py - b.y) - (c.y - b.y) * (px - b.x));
        const float e2 = s * ((a.x - c.x) * (py - c.y) - (a.y - c.y) * (px - c.x));
        if (e0 >= 0 && e1 >= 0 && e2 >= 0) hit[static_cast<std::size_t>(y) * sw + x] = 1;
      }
    }
  }
  std::vector<float> cov(static_cast<std::size_t>(w) * h, 0.0f);
  for (int y = 0; y < sh; ++y) {
    for (int x = 0; x < sw; ++x) cov[static_cast<std::size_t>(y / n) * w + x / n] += hit[static_cast<std::size_t>(y) * sw + x];
  }
  for (float& v : cov) v /= static_cast<float>(n * n);
  return cov;
}

// Samples (n x n a pixel) lying strictly inside two or more triangles: where
// an icon drawn translucent would show a darker overlap. Samples on a shared
// edge count for neither triangle.
inline std::size_t overlapping_samples(std::span<const Vec2> points, int w, int h, int n = 4) {
  const int sw = w * n, sh = h * n;
  std::vector<std::uint8_t> count(static_cast<std::size_t>(sw) * sh, 0);
  for (std::size_t t = 0; t + 2 < points.size(); t += 3) {
    Vec2 a = points[t], b = points[t + 1], c = points[t + 2];
    for (Vec2* p : {&a, &b, &c}) {
      p->x *= n;
      p->y *= n;
    }
    const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (area == 0) continue;
    const float s = area > 0 ? 1.0f : -1.0f;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(sw - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(sh - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const float px = x + 0.5f, py = y + 0.5f;
        const float e0 = s * ((b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x));
        const float e1 = s * ((c.x - b.x) * (py - b.y) - (c.y - b.y) * (px - b.x));
        const float e2 = s * ((a.x - c.x) * (py - c.y) - (a.y - c.y) * (px - c.x));
        auto& k = count[static_cast<std::size_t>(y) * sw + x];
        if (e0 > 0 && e1 > 0 && e2 > 0 && k < 255) ++k;
      }
    }
  }
  return static_cast<std::size_t>(std::count_if(count.begin(), count.end(), [](std::uint8_t k) { return k > 1; }));
}

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

inline std::optional<Image> read_png(const std::string& path) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return std::nullopt;
  img.format = PNG_FORMAT_RGBA;
  Image out{static_cast<int>(img.width), static_cast<int>(img.height), {}};
  out.rgba.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, out.rgba.data(), 0, nullptr)) return std::nullopt;
  return out;
}

inline bool write_png(const std::string& path, const Image& image) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(image.width);
  img.height = static_cast<png_uint_32>(image.height);
  img.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&img, path.c_str(), 0, image.rgba.data(), 0, nullptr) != 0;
}

}  // namespace ui_icons::testing
