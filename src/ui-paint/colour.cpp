/*
 * Converts colours between bytes, linear light and packed words, and measures contrast. Mixing
 * goes from bytes through the 2.2 power table to linear floats and back, while luminance and
 * contrast take a separate path through the piecewise curve. The two curves give different values
 * for the same byte, so results of one path must not be fed to the other.
 */
#include "ui-paint/colour.hpp"

#include <cmath>

namespace ui_paint {
namespace {

std::array<float, 256> make_linear_table() {
  std::array<float, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = std::pow(float(i) / 255.0f, 2.2f);
  return t;
}

// Bytes up to 10 take the straight segment, 11 and above the power.
float srgb_channel(std::uint32_t byte) {
  const float c = float(byte) / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float clamp_unit(float t) { return t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f; }  // NaN gives 0

}  // namespace

float relative_luminance(std::uint32_t argb) {
  return 0.2126f * srgb_channel((argb >> 16) & 0xFF) + 0.7152f * srgb_channel((argb >> 8) & 0xFF) +
         0.0722f * srgb_channel(argb & 0xFF);
}

float contrast_of_luminances(float a, float b) {
  const float hi = a > b ? a : b;
  const float lo = a > b ? b : a;
  return (hi + 0.05f) / (lo + 0.05f);
}

Linear mix_colour(const Linear& a, const Linear& b, float t) {
  const float k = clamp_unit(t);
  return {a[0] + (b[0] - a[0]) * k, a[1] + (b[1] - a[1]) * k, a[2] + (b[2] - a[2]) * k, a[3] + (b[3] - a[3]) * k};
}

// Halfway between black and white is 186, not 128, because the mix happens in linear light.
Rgba mix_colour(const Rgba& a, const Rgba& b, float t) {
  return Rgba::from_linear(mix_colour(a.linear(), b.linear(), t));
}

// The table is built once, on the first call; a byte index cannot leave it.
float byte_to_linear(std::uint8_t v) {
  static const std::array<float, 256> table = make_linear_table();
  return table[v];
}

std::uint8_t linear_to_byte(float x) {
  if (!(x > 0.0f)) return 0;
  // The exponent is the f32 nearest 1/2.2, which every consumer agrees on.
  const float v = std::round(std::pow(x, 0.45454544f) * 255.0f);
  // Catches infinity too, before a cast that would be undefined for it.
  if (!(v < 255.0f)) return 255;
  return static_cast<std::uint8_t>(v);
}

std::uint32_t Rgba::to_packed() const {
  float alpha = a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f;  // NaN gives 0
  float v = std::round(alpha * 255.0f);
  const std::uint32_t A = v >= 255.0f ? 255u : static_cast<std::uint32_t>(v);
  return A << 24 | std::uint32_t(b) << 16 | std::uint32_t(g) << 8 | std::uint32_t(r);
}

Rgba Rgba::from_linear(const Linear& c) {
  return {linear_to_byte(c[0]), linear_to_byte(c[1]), linear_to_byte(c[2]), c[3]};
}

float contrast_ratio(std::uint32_t argb_a, std::uint32_t argb_b) {
  return contrast_of_luminances(relative_luminance(argb_a), relative_luminance(argb_b));
}

}  // namespace ui_paint
