// Avatar keys, display-name choice and the box-filter resampler.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "identity-core/avatar.hpp"
#include "identity-core/principal.hpp"

namespace identity_core {
namespace {

TEST(AvatarKey, HashFoldsTheVariantAsOneWordThenTheText) {
  EXPECT_EQ(AvatarKey::hash(Principal::Kind::User, ""), 0xaf63bc4c8601b62cull);
  EXPECT_EQ(AvatarKey::hash(Principal::Kind::Agent, ""), (2ull ^ 0xcbf29ce484222325ull) * 0x100000001b3ull);
  EXPECT_NE(AvatarKey::of(Principal::user("a")).hash(), AvatarKey::of(Principal::agent("a")).hash());
  EXPECT_NE(AvatarKey::of(Principal::user("a")), AvatarKey::of(Principal::agent("a")));
  // A user's key is FNV-1a 64 of the text from the shifted basis.
  std::uint64_t h = 0xaf63bc4c8601b62cull;
  for (unsigned char c : std::string("ana@example.test")) h = (h ^ c) * 0x100000001b3ull;
  EXPECT_EQ(AvatarKey::of(Principal::user("ana@example.test")).hash(), h);
  EXPECT_EQ(debug_text(AvatarKey::of(Principal::user(""))), "AvatarKey(12638152016183539244)");
  EXPECT_EQ(AvatarKey::bucket(Principal::user("x"), 0), 0u);
  EXPECT_EQ(AvatarKey::bucket(Principal::user("x"), 7), AvatarKey::of(Principal::user("x")).hash() % 7);
}

TEST(FirstNonblank, TrimsUnicodeSpaceAndFallsBack) {
  struct Case {
    std::optional<std::string_view> a, b;
    std::string_view fallback, want;
  };
  const Case cases[] = {
      {"  Ana Lima ", "ana", "a@x", "Ana Lima"},
      {"\u3000\u00a0", " ana\t", "a@x", "ana"},
      {std::nullopt, std::nullopt, " a@x ", " a@x "},
      {"", "   ", "a@x", "a@x"},
      {std::nullopt, "Bo", "b@x", "Bo"},
  };
  for (const Case& c : cases) EXPECT_EQ(first_nonblank(c.a, c.b, c.fallback), c.want);
}

// The plain box filter, written straight from the definition over the whole
// crop (no spans): the reference the resampler must match exactly.
std::vector<std::uint8_t> box_reference(std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& px,
                                        std::uint32_t n) {
  const std::uint32_t m = std::min(w, h);
  const std::uint32_t x0 = (w - m) / 2, y0 = (h - m) / 2;
  const double d = double(m) / n;
  std::vector<std::uint8_t> out(std::size_t(n) * n * 4);
  for (std::uint32_t r = 0; r < n; ++r)
    for (std::uint32_t c = 0; c < n; ++c) {
      double s[3] = {0, 0, 0}, t = 0;
      for (std::uint32_t i = 0; i < m; ++i) {
        const double wr = std::min((r + 1) * d, i + 1.0) - std::max(r * d, double(i));
        if (wr <= 0) continue;
        for (std::uint32_t j = 0; j < m; ++j) {
          const double wc = std::min((c + 1) * d, j + 1.0) - std::max(c * d, double(j));
          if (wc <= 0) continue;
          const std::uint8_t* p = &px[((y0 + i) * std::size_t(w) + x0 + j) * 4];
          for (int k = 0; k < 3; ++k) s[k] += wr * wc * p[k];
          t += wr * wc;
        }
      }
      std::uint8_t* q = &out[(std::size_t(r) * n + c) * 4];
      for (int k = 0; k < 3; ++k) q[k] = t > 0 ? std::uint8_t(std::min(255.0, std::round(s[k] / t))) : 0;
      q[3] = 255;
    }
  return out;
}

TEST(ResampleSquare, MatchesThePlainBoxFilter) {
  std::mt19937 rng(7);
  const std::uint32_t shapes[][3] = {{3, 3, 2}, {7, 5, 3}, {10, 13, 4}, {5, 5, 9}, {33, 20, 7}, {16, 16, 16}};
  for (const auto& s : shapes) {
    std::vector<std::uint8_t> px(std::size_t(s[0]) * s[1] * 4);
    for (auto& b : px) b = std::uint8_t(rng());
    auto got = avatar::resample_square(s[0], s[1], px, s[2]);
    ASSERT_TRUE(got) << s[0] << "x" << s[1];
    EXPECT_EQ(got->size, s[2]);
    EXPECT_EQ(got->pixels, box_reference(s[0], s[1], px, s[2])) << s[0] << "x" << s[1] << " to " << s[2];
  }
}

TEST(ResampleSquare, EdgeCases) {
  // 1x1 enlarged to 2: four pixels of its colour, opaque.
  auto one = avatar::resample_square(1, 1, std::vector<std::uint8_t>{10, 20, 30, 40}, 2);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->pixels, (std::vector<std::uint8_t>{10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255}));
  // 4x2 to 2 keeps the two middle columns.
  std::vector<std::uint8_t> wide;
  for (int i = 0; i < 8; ++i) wide.insert(wide.end(), {std::uint8_t(i * 10), std::uint8_t(i), 7, 255});
  auto mid = avatar::resample_square(4, 2, wide, 2);
  ASSERT_TRUE(mid);
  EXPECT_EQ(mid->pixels, (std::vector<std::uint8_t>{10, 1, 7, 255, 20, 2, 7, 255, 50, 5, 7, 255, 60, 6, 7, 255}));
  // Refusals: a short buffer, a zero side, a zero width.
  EXPECT_FALSE(avatar::resample_square(2, 2, std::vector<std::uint8_t>(15), 2));
  EXPECT_FALSE(avatar::resample_square(2, 2, std::vector<std::uint8_t>(16), 0));
  EXPECT_FALSE(avatar::resample_square(0, 2, std::vector<std::uint8_t>{}, 2));
  // Sizes whose byte count overflows 64 bits are refused, never wrapped.
  EXPECT_FALSE(avatar::resample_square(0xFFFFFFFFu, 0xFFFFFFFFu, std::vector<std::uint8_t>(4), 1));
  // Half-transparent in, opaque out with the same colour.
  auto half = avatar::resample_square(2, 2, std::vector<std::uint8_t>{9, 8, 7, 128, 9, 8, 7, 0, 9, 8, 7, 1, 9, 8, 7, 50}, 1);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->pixels, (std::vector<std::uint8_t>{9, 8, 7, 255}));
}

TEST(ResampleTile, OwnSideCopiesAndSolidHasItsSize) {
  const AvatarImage solid = AvatarImage::solid(240, {1, 2, 3});
  EXPECT_EQ(solid.pixels.size(), 230400u);
  EXPECT_EQ(debug_text(solid), "AvatarImage(240px, 230400 bytes)");
  auto same = avatar::resample_tile(solid, 240);
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, solid);
  auto small = avatar::resample_tile(solid, 24);
  ASSERT_TRUE(small);
  EXPECT_EQ(*small, AvatarImage::solid(24, {1, 2, 3}));
}

}  // namespace
}  // namespace identity_core
