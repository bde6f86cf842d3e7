#include "text-engine/buffer.hpp"

#include <gtest/gtest.h>

#include "text-engine/testing/fonts.hpp"

using namespace text_engine;

namespace {

std::vector<std::size_t> visual_starts(const LayoutRun& run) {
  std::vector<std::size_t> out;
  for (const LayoutGlyph& g : run.glyphs) out.push_back(g.start);
  return out;
}

Buffer laid(std::string_view text, std::optional<float> width = std::nullopt, Metrics m = {16, 20}) {
  Buffer b(m);
  b.set_wrap(Wrap::Word);
  b.set_width(width);
  b.set_text(text, Attrs{});
  b.shape(test_fonts());
  return b;
}

}  // namespace

TEST(Buffer, MixedLineIsReorderedPerBidiLevels) {
  // a b space MEEM NOON space c d, in a left-to-right paragraph.
  Buffer b = laid("ab \u0645\u0646 cd");
  auto runs = b.layout_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_FALSE(runs[0].rtl);
  EXPECT_EQ(visual_starts(runs[0]), (std::vector<std::size_t>{0, 1, 2, 5, 3, 7, 8, 9}));
  EXPECT_TRUE(runs[0].glyphs[3].rtl());
  EXPECT_NE(runs[0].glyphs[3].font_id.hi(), 0u);  // Arabic came from a system face

  // Right-to-left paragraph with an embedded Latin word.
  Buffer r = laid("\u0645\u0646 ab");
  runs = r.layout_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(runs[0].rtl);
  EXPECT_EQ(visual_starts(runs[0]), (std::vector<std::size_t>{5, 6, 4, 2, 0}));
  // Glyph x positions increase left to right and add up to the width.
  float x = 0;
  for (const LayoutGlyph& g : runs[0].glyphs) {
    EXPECT_FLOAT_EQ(g.x, x);
    x += g.w;
  }
  EXPECT_FLOAT_EQ(runs[0].line_w, x);
}

TEST(Buffer, LinesCarryTopsBaselinesAndWidths) {
  Buffer b = laid("Hello\n\nworld ");
  auto runs = b.layout_runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_FLOAT_EQ(runs[1].line_top, 20.f);
  EXPECT_FLOAT_EQ(runs[2].line_top, 40.f);
  EXPECT_TRUE(runs[1].glyphs.empty());
  EXPECT_GT(runs[0].line_y, runs[0].line_top + 8);
  EXPECT_LT(runs[0].line_y, runs[0].line_top + 20);
  EXPECT_FLOAT_EQ(b.content_height(), 60.f);
  // Trailing spaces count at the end of a paragraph.
  Buffer w = laid("world");
  EXPECT_GT(runs[2].line_w, w.layout_runs()[0].line_w);
  EXPECT_EQ(b.text(), "Hello\n\nworld ");
  for (const LayoutGlyph& g : runs[0].glyphs) EXPECT_EQ(g.font_size, 16.f);
}

TEST(Buffer, WrapsAtWordsAndHangsTheBreakingSpace) {
  Buffer whole = laid("alpha beta gamma");
  const float full = whole.layout_runs()[0].line_w;
  Buffer b = laid("alpha beta gamma", full * 0.7f);
  auto runs = b.layout_runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].glyphs.front().start, 0u);
  EXPECT_EQ(runs[1].glyphs.front().start, 11u);  // "gamma"
  Buffer ab = laid("alpha beta");
  EXPECT_FLOAT_EQ(runs[0].line_w, ab.layout_runs()[0].line_w);
  for (const LayoutRun& r : runs) EXPECT_LE(r.line_w, full * 0.7f);

  // A word wider than the line breaks between graphemes; nothing is lost.
  Buffer narrow = laid("abcdefghij", 20);
  runs = narrow.layout_runs();
  EXPECT_GT(runs.size(), 2u);
  std::size_t glyphs = 0;
  for (const LayoutRun& r : runs) glyphs += r.glyphs.size();
  EXPECT_EQ(glyphs, 10u);
}

TEST(Buffer, SizeChangesRelayoutWithoutReshapingAndTabularFiguresAlign) {
  Buffer b = laid("1111");
  const float w16 = b.layout_runs()[0].line_w;
  b.set_metrics({32, 40});
  EXPECT_FALSE(b.is_laid_out());
  b.shape(test_fonts());
  EXPECT_NEAR(b.layout_runs()[0].line_w, 2 * w16, 0.01);

  auto width_of = [](std::string_view s, bool tab) {
    Buffer x(Metrics{16, 20});
    Attrs a;
    a.tabular = tab;
    x.set_text(s, a);
    x.shape(test_fonts());
    return x.layout_runs()[0].line_w;
  };
  EXPECT_FLOAT_EQ(width_of("1111", true), width_of("0000", true));
}

TEST(Buffer, RangeSpansFollowTheVisualPieces) {
  Buffer b = laid("ab \u0645\u0646 cd");
  // The bytes of "b MEEM": visually b, space, then MEEM on the far right of
  // the Arabic word, so two separate spans.
  auto spans = b.range_spans(0, 1, 5);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_FLOAT_EQ(spans[0].h, 20.f);
  EXPECT_LT(spans[0].x + spans[0].w, spans[1].x + 0.01f);
  EXPECT_TRUE(b.range_spans(0, 3, 3).empty());
}

TEST(Buffer, AsciiLinesTakeTheLevelsTheBidiAnalysisGives) {
  // ASCII lines skip FriBidi; with one accented letter added the same text
  // goes through it. Both must agree: left to right, every glyph at level 0.
  for (const char* text : {"123", "(a)[b] {c}", "\t x = -1.5e3; // 42%", "!? ...", "$ 10 + 20 = 30"}) {
    for (const std::string& line : {std::string(text), std::string(text) + "\u00e9"}) {
      const Buffer b = laid(line);
      ASSERT_EQ(b.layout_runs().size(), 1u) << line;
      const LayoutRun& r = b.layout_runs()[0];
      EXPECT_FALSE(r.rtl) << line;
      for (const LayoutGlyph& g : r.glyphs) EXPECT_EQ(g.level, 0u) << line << " at " << g.start;
      EXPECT_EQ(visual_starts(r).front(), 0u) << line;
    }
  }
}
