/*
 * Shapes short texts with the test fonts, turns the laid-out glyphs into raster keys and checks
 * the images that come back. The first test covers what a raster holds: one byte per pixel for a
 * mask, four for colour, or no raster at all. The second covers how a position splits into a whole
 * pixel and a bin, and which key fields alter the image, the hash or equality.
 */
#include "text-engine/rasterizer.hpp"

#include <gtest/gtest.h>

#include <bit>

#include "text-engine/testing/fonts.hpp"
#include "text-engine/buffer.hpp"

using namespace text_engine;

namespace {

// Copies the glyphs out so that they outlive the local buffer. Only the first run is returned, so
// the text must fit on one line.
std::vector<LayoutGlyph> glyphs_of(std::string_view text, float size) {
  Buffer b(Metrics{size, size * 1.25f});
  b.set_text(text, Attrs{});
  b.shape(test_fonts());
  auto runs = b.layout_runs();
  return {runs[0].glyphs.begin(), runs[0].glyphs.end()};
}

}  // namespace

TEST(Rasterizer, MasksColourGlyphsAndBlanks) {
  Rasterizer r;
  auto gs = glyphs_of("H \U0001F600", 32);
  ASSERT_EQ(gs.size(), 3u);
  auto h = r.rasterize(test_fonts(), raster_key(gs[0], 0, 0, 32).key);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->content, RasterContent::Mask);
  EXPECT_EQ(h->data.size(), std::size_t{h->width} * h->height);
  EXPECT_GT(h->top, 15);  // cap height of 32 px text is about 22 px
  EXPECT_LT(h->top, 30);
  EXPECT_EQ(*std::max_element(h->data.begin(), h->data.end()), 255);

  EXPECT_FALSE(r.rasterize(test_fonts(), raster_key(gs[1], 0, 0, 32).key));  // the space

  auto smile = r.rasterize(test_fonts(), raster_key(gs[2], 0, 0, 32).key);
  ASSERT_TRUE(smile);
  EXPECT_EQ(smile->content, RasterContent::Color);
  EXPECT_EQ(smile->data.size(), std::size_t{smile->width} * smile->height * 4);
  // 32 * 136 / 109 is about 39.9, so whole widths from 34 to 45 pass.
  EXPECT_NEAR(static_cast<float>(smile->width), 32 * 136.f / 109.f, 6);  // strike scaled to the size

  GlyphKey unknown = raster_key(gs[0], 0, 0, 32).key;
  // The other key fields stay valid, so the font id alone makes this call yield nothing.
  unknown.font_id = FontId::from_words(9, 9);
  EXPECT_FALSE(r.rasterize(test_fonts(), unknown));
}

TEST(Rasterizer, KeysBinPositionsAndFlagsChangeTheRaster) {
  auto gs = glyphs_of("o", 16);
  PlacedKey k = raster_key(gs[0], 10.5f, 3.0f, 16);
  EXPECT_EQ(k.x, 10);
  EXPECT_EQ(k.key.x_bin, 2);
  EXPECT_EQ(k.key.y_bin, 0);
  EXPECT_EQ(raster_key(gs[0], 10.9f, 0, 16).x, 11);  // rounds up into the next pixel
  EXPECT_EQ(raster_key(gs[0], 10.9f, 0, 16).key.x_bin, 0);
  // The key holds the bit pattern of the float size, so it is read back with a bit cast, not a
  // numeric conversion.
  EXPECT_EQ(std::bit_cast<float>(k.key.size_bits), 16.f);

  Rasterizer r;
  GlyphKey a = raster_key(gs[0], 0, 0, 16).key;
  GlyphKey b = a;
  b.x_bin = 2;
  GlyphKey c = a;
  c.flags = kRasterNoHinting;
  auto ia = r.rasterize(test_fonts(), a), ib = r.rasterize(test_fonts(), b), ic = r.rasterize(test_fonts(), c);
  ASSERT_TRUE(ia && ib && ic);
  EXPECT_NE(ia->data, ib->data);
  EXPECT_NE(GlyphKeyHash{}(a), GlyphKeyHash{}(b));
  EXPECT_FALSE(a == c);
}
