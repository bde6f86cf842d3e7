/*
 * Checks colour mixing at its ends, midpoint and out-of-range weights, and the luminance helpers
 * against the contrast ratio.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ui-paint/colour.hpp"

namespace ui_paint {
namespace {

TEST(ColourMix, InterpolatesInLinearLightWithAClampedWeight) {
  const Linear a{0, 0.2f, 1, 1}, b{1, 0.4f, 0, 0};
  EXPECT_EQ(mix_colour(a, b, 0), a);
  EXPECT_EQ(mix_colour(a, b, 1), b);
  const Linear half = mix_colour(a, b, 0.5f);
  EXPECT_FLOAT_EQ(half[0], 0.5f);
  EXPECT_FLOAT_EQ(half[1], 0.3f);
  EXPECT_FLOAT_EQ(half[3], 0.5f);
  EXPECT_EQ(mix_colour(a, b, -3), a);
  EXPECT_EQ(mix_colour(a, b, 7), b);
  // A NaN weight has to count as 0; std::clamp alone would let it through.
  EXPECT_EQ(mix_colour(a, b, std::nanf("")), a);

  // Byte colours mix through linear light, not byte by byte: halfway from
  // black to white is the byte of linear 0.5.
  const Rgba mid = mix_colour(Rgba{0, 0, 0, 1}, Rgba{255, 255, 255, 1}, 0.5f);
  // 186 is 255 · 0.5^(1/2.2) rounded; averaging the bytes would give about 128.
  EXPECT_EQ(mid, (Rgba{186, 186, 186, 1}));
  // At weight 0 the bytes and alpha must come back exactly, despite the trip through linear light.
  EXPECT_EQ(mix_colour(Rgba{10, 20, 30, 0.25f}, Rgba{200, 100, 0, 1}, 0), (Rgba{10, 20, 30, 0.25f}));
}

TEST(ColourMix, LuminanceHelpersMatchTheContrastRatio) {
  EXPECT_NEAR(relative_luminance(0xFFFFFFFF), 1.0f, 1e-6f);
  EXPECT_EQ(relative_luminance(0xFF000000), 0.0f);
  EXPECT_FLOAT_EQ(contrast_of_luminances(relative_luminance(0xFF336699), relative_luminance(0xFFEEEEEE)),
                  contrast_ratio(0xFF336699, 0xFFEEEEEE));
  // Swapped luminances must give the same ratio, so callers need not sort them.
  EXPECT_FLOAT_EQ(contrast_of_luminances(0.2f, 0.7f), contrast_of_luminances(0.7f, 0.2f));
  EXPECT_FLOAT_EQ(contrast_of_luminances(0.5f, 0.5f), 1.0f);
}

}  // namespace
}  // namespace ui_paint
