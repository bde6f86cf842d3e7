#pragma once
// Colour forms of the UI and the one set of conversions every widget uses.
//
// `Rgba` (sRGB bytes plus a float alpha) is how theme colours are stored and
// what the paint interface takes; `Linear` (four floats, linear light) is
// what the mesh stores; ARGB words (0xAARRGGBB) carry text colours. The
// byte/linear conversions are the plain 2.2 power on purpose, not the
// piecewise sRGB curve: every colour of the interface was tuned against it.
// Only the contrast ratio uses the piecewise curve. Pure functions, any
// thread.
#include <array>
#include <cstdint>

namespace ui_paint {

// Linear red, green, blue and alpha (the mesh's colour form).
using Linear = std::array<float, 4>;

// (v / 255)^2.2, from a table: identical to the power, without its cost.
float byte_to_linear(std::uint8_t v);
// max(x, 0)^(1/2.2) × 255 rounded half away from zero, clamped to 0..255
// (NaN gives 0).
std::uint8_t linear_to_byte(float x);

struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  float a = 1.0f;

  // Bytes to linear light, alpha unchanged.
  Linear linear() const { return {byte_to_linear(r), byte_to_linear(g), byte_to_linear(b), a}; }
  // 0xFF000000 | r<<16 | g<<8 | b: the alpha is dropped.
  constexpr std::uint32_t argb() const {
    return 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
  }
  // A<<24 | b<<16 | g<<8 | r (bytes r, g, b, a in memory order), with A the
  // clamped alpha × 255 rounded.
  std::uint32_t to_packed() const;
  // The linear colour back to bytes by `linear_to_byte`, alpha kept.
  static Rgba from_linear(const Linear& c);
  friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

// Y = 0.2126 r + 0.7152 g + 0.0722 b of a linear colour.
constexpr float luminance(const Linear& c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }
// A background is dark when its luminance is below 0.5.
constexpr bool is_dark(const Linear& c) { return luminance(c) < 0.5f; }

// WCAG contrast ratio of two ARGB words (piecewise sRGB curve); text passes
// at a ratio of 4.5 or more.
float contrast_ratio(std::uint32_t argb_a, std::uint32_t argb_b);
inline constexpr float kMinContrast = 4.5f;

// Relative luminance of an ARGB word by the piecewise sRGB curve: the rule
// of `contrast_ratio`, for tests of a word against a linear colour.
float relative_luminance(std::uint32_t argb);
// (max + 0.05) / (min + 0.05) of two luminances.
float contrast_of_luminances(float a, float b);

// a + (b - a) × t per component, alpha included, in linear light; t is
// clamped to 0..1 (NaN counts as 0).
Linear mix_colour(const Linear& a, const Linear& b, float t);
// The same mix of two byte colours: through linear light by the 2.2 power
// and back by `linear_to_byte`.
Rgba mix_colour(const Rgba& a, const Rgba& b, float t);

// The alpha byte of an ARGB word as 0..1.
constexpr float argb_alpha(std::uint32_t argb) { return float(argb >> 24) / 255.0f; }

}  // namespace ui_paint
