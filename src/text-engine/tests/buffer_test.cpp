#include "text-engine/buffer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

// The lines read their stretch of the one text they were given: every way
// a line can change afterwards must keep each line's text, its runs' text
// and the joined text right.
TEST(Buffer, LinesReadTheirTextThroughEveryKindOfChange) {
  struct Case {
    const char* what;
    void (*change)(Buffer&);
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"as given", [](Buffer&) {}, {"alpha", "", "beta gamma", ""}},
      // Kept lines (same text, shaping kept) read the new text at their new offsets.
      {"a longer first line shifts the kept ones",
       [](Buffer& b) { b.set_text("alpha alpha\n\nbeta gamma\n", Attrs{}); },
       {"alpha alpha", "", "beta gamma", ""}},
      {"one line edited", [](Buffer& b) { b.set_line_text(2, "delta"); }, {"alpha", "", "delta", ""}},
      {"a line handed out, then the text replaced",
       [](Buffer& b) {
         (void)b.line_text(0);
         b.set_text("x\nalpha", Attrs{});
       },
       {"x", "alpha"}},
      {"inserted and erased",
       [](Buffer& b) {
         b.insert_line(1, "new");
         b.erase_line(0);
       },
       {"new", "", "beta gamma", ""}},
      {"rich text",
       [](Buffer& b) {
         const RichPiece pieces[] = {{"r1\nr", {}}, {"2", {}}};
         b.set_rich_text(pieces, Attrs{});
       },
       {"r1", "r2"}},
  };
  for (const Case& c : cases) {
    Buffer b({16, 20});
    b.set_text("alpha\n\nbeta gamma\n", Attrs{});
    b.shape(test_fonts());
    c.change(b);
    b.shape(test_fonts());
    ASSERT_EQ(b.line_count(), c.lines.size()) << c.what;
    std::string joined;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(b.line_view(i), c.lines[i]) << c.what << " line " << i;
      EXPECT_EQ(b.line_text(i), c.lines[i]) << c.what << " line " << i;
      ASSERT_EQ(b.line_runs(i).size(), 1u) << c.what;
      EXPECT_EQ(b.line_runs(i)[0].text, c.lines[i]) << c.what << " line " << i;
      EXPECT_EQ(b.line_runs(i)[0].glyphs.size(), c.lines[i].size()) << c.what << " line " << i;
      joined += (i > 0 ? "\n" : "") + c.lines[i];
    }
    EXPECT_EQ(b.text(), joined) << c.what;
  }
}

// A shared text is held as given, not copied: its lines read it until they
// change, and the next text releases it.
TEST(Buffer, ASharedTextIsHeldItselfUntilTheNextText) {
  const auto shared = std::make_shared<const std::string>("alpha\nbeta\ngamma");
  Buffer b({16, 20});
  b.set_text(shared, Attrs{});
  b.shape(test_fonts());
  EXPECT_EQ(shared.use_count(), 2);
  EXPECT_EQ(b.line_view(0).data(), shared->data());
  EXPECT_EQ(b.line_view(2).data(), shared->data() + 11);
  EXPECT_EQ(b.line_runs(1)[0].text.data(), shared->data() + 6);

  // An edited line has its own text; the others still read the shared one,
  // which stays as it was given.
  b.set_line_text(1, "delta");
  b.shape(test_fonts());
  EXPECT_EQ(b.text(), "alpha\ndelta\ngamma");
  EXPECT_EQ(*shared, "alpha\nbeta\ngamma");
  EXPECT_EQ(b.line_view(2).data(), shared->data() + 11);

  // Lines kept across a new text (same text, shaping kept) read the new one.
  b.set_text("alpha\nx\ngamma", Attrs{});
  b.shape(test_fonts());
  EXPECT_EQ(shared.use_count(), 1);
  EXPECT_EQ(b.text(), "alpha\nx\ngamma");
  EXPECT_EQ(b.line_runs(2)[0].text, "gamma");

  b.set_text(shared, Attrs{});
  const RichPiece pieces[] = {{"r", {}}};
  b.set_rich_text(pieces, Attrs{});
  EXPECT_EQ(shared.use_count(), 1);

  // No text at all is the empty text: one empty line.
  b.set_text(std::shared_ptr<const std::string>(), Attrs{});
  b.shape(test_fonts());
  EXPECT_EQ(b.line_count(), 1u);
  EXPECT_EQ(b.line_view(0), "");
  EXPECT_EQ(b.layout_runs().size(), 1u);
}

// Each line's runs, when some lines wrap and others do not: a wrapped line
// first, in the middle, last, or none at all.
TEST(Buffer, LineRunsFindEachLinesPiecesWhereverLinesWrap) {
  const float full = laid("alpha beta gamma").layout_runs()[0].line_w;
  const char* texts[] = {"alpha beta gamma\nab\ncd", "ab\nalpha beta gamma\ncd", "ab\ncd\nalpha beta gamma",
                         "ab\ncd\nef"};
  for (const char* text : texts) {
    Buffer b = laid(text, full * 0.7f);
    std::size_t seen = 0;
    float top = 0;
    for (std::size_t i = 0; i < b.line_count(); ++i) {
      const auto runs = b.line_runs(i);
      const std::size_t want = b.line_view(i).size() > 2 ? 2 : 1;
      ASSERT_EQ(runs.size(), want) << text << " line " << i;
      for (const LayoutRun& r : runs) {
        EXPECT_EQ(r.line_index, i) << text;
        EXPECT_FLOAT_EQ(r.line_top, top) << text;
        top += 20;
      }
      EXPECT_EQ(runs.data(), b.layout_runs().data() + seen) << text;
      seen += runs.size();
    }
    EXPECT_EQ(seen, b.layout_runs().size()) << text;
    EXPECT_TRUE(b.line_runs(b.line_count()).empty()) << text;
  }
}
