// Rich text: per-range faces, sizes, colours and metadata, alignment and the
// buffer hit test.
#include <gtest/gtest.h>

#include <vector>

#include "text-engine/buffer.hpp"
#include "text-engine/testing/fonts.hpp"

using namespace text_engine;

namespace {

// Builds the attributes of one piece. Without a size the piece takes the font size of the buffer's
// metrics, which the first test sees as 14 next to an explicit 28.
RichAttrs rich(std::uint16_t weight, bool italic, std::uint32_t meta, std::optional<float> size = std::nullopt,
               Family family = Family::sans_serif()) {
  RichAttrs r;
  r.attrs.family = std::move(family);
  r.attrs.weight = weight;
  r.attrs.italic = italic;
  r.font_size = size;
  r.metadata = meta;
  return r;
}

}  // namespace

TEST(RichText, PiecesCarryFacesSizesColoursAndMetadataAcrossLines) {
  RichAttrs link = rich(400, false, 3);
  link.attrs.color = 0xFF0000FFu;
  const std::vector<RichPiece> pieces{
      {"plain ", rich(400, false, 0)},
      {"bold", rich(600, false, 1)},
      {" big\nnext ", rich(400, true, 2, 28.0f)},
      {"code", rich(400, false, 4, std::nullopt, Family::monospace())},
      {"link", link},
  };
  Attrs defaults;
  defaults.color = 0xFF101010u;
  Buffer b(Metrics{14, 20});
  b.set_rich_text(pieces, defaults);
  ASSERT_EQ(b.line_count(), 2u);
  EXPECT_EQ(b.text(), "plain bold big\nnext codelink");
  // "plain ", "bold" and " big" make the three spans; the break itself belongs to neither line's
  // text.
  EXPECT_EQ(b.line_spans(0).size(), 3u);
  // Span offsets are bytes within their own line, not within the whole text: "next " is 0 to 5,
  // "code" 5 to 9 and "link" 9 to 13.
  EXPECT_EQ(b.line_spans(1), (std::vector<RichSpan>{{0, 5, pieces[2].attrs}, {5, 9, pieces[3].attrs},
                                                   {9, 13, pieces[4].attrs}}));
  b.shape(test_fonts());
  auto runs = b.layout_runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_FLOAT_EQ(runs[1].line_top, 20.0f);  // one line height for every size

  // Finds a glyph by the byte where it starts in its line. A miss records a failure and returns
  // the first glyph, so the remaining checks still run. The reference points into runs, which must
  // stay alive while it is used.
  auto glyph_at = [&](std::size_t line, std::size_t byte) -> const LayoutGlyph& {
    for (const LayoutGlyph& g : runs[line].glyphs)
      if (g.start == byte) return g;
    ADD_FAILURE() << "no glyph at " << byte;
    return runs[line].glyphs.front();
  };
  const LayoutGlyph& p = glyph_at(0, 0);
  const LayoutGlyph& bold = glyph_at(0, 6);
  // Byte 11 is the "b" of "big": 6 bytes of "plain ", 4 of "bold" and the leading space come
  // before it.
  const LayoutGlyph& big = glyph_at(0, 11);
  EXPECT_EQ(p.metadata, 0u);
  EXPECT_EQ(bold.metadata, 1u);
  EXPECT_EQ(bold.weight, 600u);
  EXPECT_NE(bold.font_id, p.font_id);
  EXPECT_EQ(big.metadata, 2u);
  EXPECT_FLOAT_EQ(big.font_size, 28.0f);
  EXPECT_FLOAT_EQ(p.font_size, 14.0f);
  EXPECT_NE(big.font_id, p.font_id);  // italic face
  // The piece sets no colour of its own, so it takes the one from the defaults; the link below
  // keeps its own colour instead.
  EXPECT_EQ(p.color, std::optional<std::uint32_t>(0xFF101010u));
  const LayoutGlyph& code = glyph_at(1, 5);
  const LayoutGlyph& lk = glyph_at(1, 9);
  EXPECT_EQ(code.metadata, 4u);
  EXPECT_TRUE(test_fonts().face_info(code.font_id)->monospaced);
  EXPECT_EQ(lk.color, std::optional<std::uint32_t>(0xFF0000FFu));
  EXPECT_EQ(lk.metadata, 3u);

  // Glyphs of a larger size are wider than the same letters at the base size.
  Buffer same(Metrics{14, 20});
  same.set_text("b", Attrs{});
  same.shape(test_fonts());
  Buffer twice(Metrics{14, 20});
  const std::vector<RichPiece> one{{"b", rich(400, false, 0, 28.0f)}};
  twice.set_rich_text(one, Attrs{});
  twice.shape(test_fonts());
  EXPECT_NEAR(twice.layout_runs()[0].line_w, 2 * same.layout_runs()[0].line_w, 0.01f);

  // Changing a line's text drops its spans.
  b.set_line_text(0, "x");
  EXPECT_TRUE(b.line_spans(0).empty());
}

TEST(RichText, SizedSpansWrapByTheirOwnAdvances) {
  // Twice the size wraps where half the text at the base size still fits.
  Buffer small(Metrics{10, 14});
  small.set_wrap(Wrap::Word);
  small.set_width(200.0f);
  const std::vector<RichPiece> text{{"aaaa bbbb cccc dddd eeee", rich(400, false, 0)}};
  small.set_rich_text(text, Attrs{});
  small.shape(test_fonts());
  Buffer big(Metrics{10, 14});
  big.set_wrap(Wrap::Word);
  big.set_width(200.0f);
  const std::vector<RichPiece> sized{{"aaaa bbbb cccc dddd eeee", rich(400, false, 0, 30.0f)}};
  big.set_rich_text(sized, Attrs{});
  big.shape(test_fonts());
  EXPECT_EQ(small.layout_runs().size(), 1u);
  EXPECT_GT(big.layout_runs().size(), 1u);
  // Breaking between words can keep this bound only because each four-letter word is narrower than
  // the wrap width by itself.
  for (const LayoutRun& r : big.layout_runs()) EXPECT_LE(r.line_w, 200.0f);
}

TEST(RichText, AlignmentPlacesEveryLineWithinTheWrapWidth) {
  struct Case {
    Align align;
    float factor;
  };
  for (const Case c : {Case{Align::Left, 0}, Case{Align::Center, 0.5f}, Case{Align::Right, 1}}) {
    Buffer b(Metrics{14, 18});
    b.set_wrap(Wrap::Word);
    b.set_width(300.0f);
    b.set_align(c.align);
    // The two lines differ in width, so a single offset shared by both would fail for centre and
    // right alignment.
    b.set_text("short\nlonger line here", Attrs{});
    b.shape(test_fonts());
    for (const LayoutRun& r : b.layout_runs()) {
      ASSERT_FALSE(r.glyphs.empty());
      EXPECT_NEAR(r.glyphs.front().x, (300.0f - r.line_w) * c.factor, 0.01f);
    }
  }
  // Without a wrap width there is nothing to align within.
  Buffer free(Metrics{14, 18});
  free.set_align(Align::Right);
  free.set_text("abc", Attrs{});
  free.shape(test_fonts());
  EXPECT_FLOAT_EQ(free.layout_runs()[0].glyphs.front().x, 0.0f);
}

TEST(RichText, HitFindsTheLineAndOffsetUnderAPoint) {
  Buffer b(Metrics{14, 20});
  EXPECT_FALSE(b.hit(0, 0));  // not laid out
  b.set_text("abc\ndef", Attrs{});
  b.shape(test_fonts());
  const float w = b.layout_runs()[1].line_w;
  using P = std::pair<std::size_t, std::size_t>;
  // A point above and left of the text clamps to the first line and offset 0.
  EXPECT_EQ(b.hit(-5, -5), (P{0, 0}));
  // Lines are 20 high, so y 25 falls in the second one. An x beyond its end gives offset 3, the
  // end of "def"; a y far below the text, as in the next check, clamps to the last line.
  EXPECT_EQ(b.hit(w + 50, 25), (P{1, 3}));
  EXPECT_EQ(b.hit(w + 50, 500), (P{1, 3}));
  const LayoutGlyph& e = b.layout_runs()[1].glyphs[1];
  // Within a glyph the nearer edge decides: just inside the left edge of "e" gives the offset
  // before it, just inside the right edge the offset after it.
  EXPECT_EQ(b.hit(e.x + 0.1f, 21), (P{1, 1}));
  EXPECT_EQ(b.hit(e.x + e.w - 0.1f, 21), (P{1, 2}));
}
