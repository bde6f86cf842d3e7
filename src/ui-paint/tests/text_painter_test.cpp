/*
 * Runs the painter through whole frames (begin, text calls, draw) and checks two results: how far
 * `shaped_total` rose, which tells what was shaped again, and which glyph records reached the
 * batch. Drawing appends to the batch, so a test that counts glyphs starts with an empty one. The
 * size collection test needs no painter and fills its batch by hand.
 */
#include "ui-paint/text_painter.hpp"

#include <gtest/gtest.h>

#include "text-engine/testing/fonts.hpp"

using namespace ui_paint;

namespace {

const Rect kClip{0, 0, 500, 500};

}  // namespace

TEST(TextPainter, CallPositionsKeyTheCache) {
  FontSystem& f = test_fonts();
  TextPainter p;
  GlyphBatch batch;
  p.begin_frame();
  p.text_sans("A", 14, 18, 400, 0, 0, 0xff000000, kClip);
  p.text_sans("B", 14, 18, 400, 0, 20, 0xff000000, kClip);
  p.draw(f, batch);
  EXPECT_EQ(p.shaped_total, 2u);

  // Same texts, new colours and places: nothing is shaped.
  p.begin_frame();
  p.text_sans("A", 14, 18, 400, 5, 5, 0xffff0000, kClip);
  p.text_sans("B", 14, 18, 400, 5, 25, 0xff00ff00, kClip);
  p.draw(f, batch);
  EXPECT_EQ(p.shaped_total, 2u);

  // Swapped order: both positions change text.
  p.begin_frame();
  p.text_sans("B", 14, 18, 400, 0, 0, 0xff000000, kClip);
  p.text_sans("A", 14, 18, 400, 0, 20, 0xff000000, kClip);
  p.draw(f, batch);
  // Entries are found by call index, not by text, so both are shaped again: 2 + 2 = 4.
  EXPECT_EQ(p.shaped_total, 4u);

  // A metric change drops the buffer at once and reshapes at draw.
  p.begin_frame();
  p.text_sans("B", 15, 18, 400, 0, 0, 0xff000000, kClip);
  EXPECT_FALSE(p.entries[0].layout);
  // The text is the same as in the previous frame; the weight alone forces the reshape.
  p.text_sans("A", 14, 18, 600, 0, 20, 0xff000000, kClip);
  p.draw(f, batch);
  EXPECT_EQ(p.shaped_total, 6u);
  p.clear();
  EXPECT_TRUE(p.entries.empty());
}

TEST(TextPainter, GlyphRecordsCarryKeysPositionsColoursAndClips) {
  FontSystem& f = test_fonts();
  TextPainter p;
  GlyphBatch batch;
  // Opacity is multiplied into the colour when a text call is made, so it has to be set before the
  // call.
  p.set_opacity(0.5f);
  p.begin_frame();
  p.text_regular("Hi", 16, 20, 1, 10, 30, 0xff112233, Rect{1, 2, 300, 400});
  p.draw(f, batch);
  ASSERT_EQ(batch.glyphs.size(), 2u);
  // The second glyph is used because its x position must be past the start of the line.
  const GlyphInstance& g = batch.glyphs[1];
  EXPECT_EQ(g.font_id(), *f.query(text_engine::Family::monospace(), 400, false));
  EXPECT_EQ(g.weight(), 400);
  EXPECT_NE(g.glyph_id(), 0);
  EXPECT_EQ(g.colour, 0x80112233u);  // 0.5 × 255 rounds to 128
  EXPECT_EQ(g.origin_x, 10.f);
  EXPECT_EQ(g.origin_y, 30.f);
  EXPECT_EQ(g.scale, 1.f);
  EXPECT_EQ(g.font_size, 16.f);
  EXPECT_GT(g.glyph_x, 0.f);
  EXPECT_GT(g.line_y, 0.f);
  EXPECT_EQ(g.clip_x, 1.f);
  EXPECT_EQ(g.clip_h, 400.f);

  p.set_opacity(0);
  p.begin_frame();
  p.text_sans("x", 16, 20, 400, 0, 0, 0xffffffff, kClip);
  // Clearing here loses nothing: the pending text sits in the painter's records until `draw`.
  batch.glyphs.clear();
  p.draw(f, batch);
  ASSERT_EQ(batch.glyphs.size(), 1u);  // alpha 0 still emits
  EXPECT_EQ(batch.glyphs[0].colour >> 24, 0u);
}

TEST(TextPainter, VerticalCullingByWholeLines) {
  FontSystem& f = test_fonts();
  TextPainter p;
  GlyphBatch batch;
  p.begin_frame();
  p.text_sans("one\ntwo\nthree", 16, 20, 400, 0, 0, 0xff000000, Rect{0, 25, 100, 10});  // inside line 2 only
  p.text_sans("gone", 16, 20, 400, 0, 0, 0xff000000, Rect{0, 0, 100, 0});             // zero height
  p.draw(f, batch);
  EXPECT_EQ(batch.glyphs.size(), 3u);  // "two", emitted whole
  for (const auto& g : batch.glyphs) EXPECT_GT(g.line_y, 20.f);
}

TEST(GlyphBatch, CollectSizesGivesDistinctPixelSizesAscending) {
  GlyphBatch b;
  for (float s : {16.f, 13.f, 13.f}) {
    GlyphInstance g;
    g.font_size = s;
    b.glyphs.push_back(g);
  }
  GlyphInstance scaled;
  scaled.font_size = 8;
  scaled.scale = 2;
  b.glyphs.push_back(scaled);
  b.collect_sizes();
  // 8 × 2 merges with the plain 16, since the product is compared and not the font size.
  EXPECT_EQ(b.sizes, (std::vector<float>{13, 16}));
  EXPECT_EQ(b.size_count, 2u);
  // The 36 added copies all give 16 except the last, changed to 1 × 2 = 2. It must be found at the
  // very end of the list and sorted to the front.
  b.glyphs.resize(40, scaled);
  b.glyphs[39].font_size = 1;
  b.collect_sizes();
  EXPECT_EQ(b.sizes, (std::vector<float>{2, 13, 16}));
}
