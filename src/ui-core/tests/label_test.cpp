/*
 * Checks text measuring, label shortening, line wrapping and the switch between font sets. Label
 * tests set the text, weight or max_width first and then call layout, which brings shown, cut and
 * shown_width up to date. Many expected widths are measured with the same fonts instead of being
 * written as pixel numbers, so they follow the font data. Tests that change the default families
 * build their own FontSystem from the setup of test_fonts, so that the change does not reach the
 * one the other tests measure with.
 */
#include "ui-core/label.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "text-engine/testing/fonts.hpp"

using namespace ui_core;

namespace {

// Measures at size 14 with line height 18, the same values most labels here are made with, so the
// results compare directly with label widths.
float w(std::string_view s, std::uint16_t weight = 400) { return text::measure_width_weight(s, 14, 18, weight, test_fonts()); }

}  // namespace

TEST(Measure, WidthsGrowWithWeightAndCountTheFirstLineOnly) {
  FontSystem& f = test_fonts();
  const std::string s = "Quarterly revenue";
  EXPECT_LT(text::measure_width(s, 14, 18, f), text::measure_width_medium(s, 14, 18, f));
  EXPECT_LT(text::measure_width_medium(s, 14, 18, f), text::measure_width_semibold(s, 14, 18, f));
  // The longer second line is ignored: only "ab" counts.
  EXPECT_FLOAT_EQ(w("ab\ncdefgh"), w("ab"));
  EXPECT_EQ(w(""), 0.f);
  EXPECT_NEAR(text::measure_width(s, 28, 36, f), 2 * w(s), 0.01);
  // An "i" is narrow in a proportional face but takes a full cell in a monospace one, so this
  // shows that the family argument is honoured.
  EXPECT_GT(text::measure(f, 14, 18, text_engine::Family::monospace(), 400, "iiii"),
            text::measure(f, 14, 18, text_engine::Family::sans_serif(), 400, "iiii"));
}

TEST(Label, EmptyLabelMeasuresZeroAndShowsNothing) {
  Label l = Label::make("", 14, 18, test_fonts());
  // Even with no room at all, an empty text gets no ellipsis, because nothing was left out.
  l.max_width = 0;
  l.layout(test_fonts());
  EXPECT_EQ(l.width(test_fonts()), 0.f);
  EXPECT_EQ(l.shown, "");
  EXPECT_FALSE(l.cut);
}

TEST(Label, ShortensWithAnEllipsisAtEveryWeight) {
  for (std::uint16_t weight : {400, 500, 600}) {
    SCOPED_TRACE(weight);
    FontSystem& f = test_fonts();
    Label l = Label::make("Hello world", 14, 18, f);
    l.set_weight(weight, f);
    // The ellipsis width has to follow set_weight, since the room left for text is max_width minus
    // this width.
    EXPECT_NEAR(l.ellipsis_width, w("\u2026", weight), 0.001);
    // Room ends inside the "w": the cut lands after the space, which is dropped.
    l.max_width = w("Hello w", weight) + l.ellipsis_width - 1;
    l.layout(f);
    EXPECT_EQ(l.shown, "Hello\u2026");
    // The cut is a position in the original text: "Hello " is 6 long. The space counts here
    // although it is dropped from shown.
    EXPECT_EQ(l.cut, 6u);
    EXPECT_LE(l.shown_width, l.max_width);
    EXPECT_NEAR(l.shown_width, w("Hello\u2026", weight), 0.001);

    // Narrower: steps back glyph by glyph.
    l.max_width = w("Hel", weight) + l.ellipsis_width + 0.5f;
    l.layout(f);
    EXPECT_EQ(l.shown, "Hel\u2026");
    // Even the ellipsis does not fit in 1 px, but it is shown all the same, so shortened text does
    // not vanish without a sign.
    l.max_width = 1;
    l.layout(f);
    EXPECT_EQ(l.shown, "\u2026");
    // A cut of 0 means that no character was kept. That differs from an empty cut, which means the
    // text is whole.
    EXPECT_EQ(l.cut, 0u);

    // Back to unbounded: the whole text, no cut.
    l.max_width = std::numeric_limits<float>::infinity();
    l.layout(f);
    EXPECT_EQ(l.shown, "Hello world");
    EXPECT_FALSE(l.cut);
    EXPECT_FLOAT_EQ(l.shown_width, l.natural_width);
  }
}

TEST(Label, CacheSkipsUnchangedLayoutsAndTruncateOffNeverShortens) {
  FontSystem& f = test_fonts();
  Label l = Label::make("Portfolio", 14, 18, f);
  const auto v = l.version;
  // Setting the same text leaves the version alone, so owners can set it repeatedly without
  // causing new shaping.
  l.set_text("Portfolio");
  EXPECT_EQ(l.version, v);
  l.layout(f);
  const auto lv = l.layout_version;
  // Nothing changed since the last layout, so this call does no work and the layout version stays.
  l.layout(f);
  EXPECT_EQ(l.layout_version, lv);
  l.set_size(14, 18, f);
  EXPECT_EQ(l.version, v);
  l.set_size(16, 20, f);
  EXPECT_GT(l.version, v);

  l.truncate = false;
  // Far too narrow for the text, yet ignored for shortening while truncate is off.
  l.max_width = 3;
  l.layout(f);
  EXPECT_EQ(l.shown, "Portfolio");
  EXPECT_FALSE(l.cut);
}

TEST(Label, NewTextAfterAShorteningShowsTheNewText) {
  FontSystem& f = test_fonts();
  Label l = Label::make("A rather long heading", 14, 18, f);
  l.max_width = 40;
  l.layout(f);
  // Guards the test: unless the heading was really shortened first, the checks below would prove
  // nothing about replacing shortened text.
  ASSERT_NE(l.shown, l.text);
  l.set_text("Short");
  l.max_width = 200;
  l.layout(f);
  EXPECT_EQ(l.shown, "Short");
  EXPECT_FLOAT_EQ(l.shown_width, w("Short"));
}

TEST(Label, RightAlignmentSnapsWithAQuarterPixelBias) {
  FontSystem& f = test_fonts();
  Label l = Label::make("Total", 14, 18, f);
  l.layout(f);
  const float width = l.natural_width;
  // At scale 0 the position is not snapped to pixels; the width is simply taken off the edge.
  EXPECT_FLOAT_EQ(l.right_aligned_x(100, 0), 100 - width);
  // At scale 2 the edge 100 is 200 device pixels, and the width is rounded in device pixels too. A
  // width of 30.3 would give 200 - 61 = 139, and (139 + 0.25) / 2 = 69.625.
  const float d = 200 - std::round(width * 2);
  EXPECT_FLOAT_EQ(l.right_aligned_x(100, 2), (d + 0.25f) / 2);
  Label wide = Label::make("A much longer label than the edge", 14, 18, f);
  wide.layout(f);
  // The label is wider than the edge, so the position is negative and the bias changes sign: it
  // points away from zero on both sides.
  const float d2 = std::round(10.f) - std::round(wide.natural_width);
  EXPECT_FLOAT_EQ(wide.right_aligned_x(10, 1), d2 - 0.25f);
}

TEST(Label, CapHeightComesFromTheFirstGlyphsFace) {
  FontSystem& f = test_fonts();
  Label l = Label::make("Hx", 20, 24, f);
  EXPECT_FALSE(l.cap_height(f));  // nothing laid out yet
  l.layout(f);
  auto cap = l.cap_height(f);
  ASSERT_TRUE(cap);
  EXPECT_NEAR(*cap, 20 * 0.698, 0.2);
}

TEST(WrapLines, GreedyWordsParagraphsAndBlankText) {
  FontSystem& f = test_fonts();
  EXPECT_EQ(text::wrap_lines("a\n\nb", 14, 18, 100, f), (std::vector<std::string>{"a", "", "b"}));
  // By default a text of nothing but spaces gives no lines at all, while the blank paragraph
  // between "a" and "b" above is kept.
  EXPECT_TRUE(text::wrap_lines("   ", 14, 18, 100, f).empty());
  // Paragraph wrapping keeps a blank text's lines: one empty line a piece.
  const auto keep = text::BlankText::EmptyLines;
  EXPECT_EQ(text::wrap_lines("", 14, 18, 100, f, keep), (std::vector<std::string>{""}));
  EXPECT_EQ(text::wrap_lines("  \n ", 14, 18, 100, f, keep), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(text::wrap_lines("a\n\nb", 14, 18, 100, f, keep), (std::vector<std::string>{"a", "", "b"}));
  // Wide enough for either expected line but too narrow for three words, whatever widths the fonts
  // give. The assertion below checks the second half of that.
  const float limit = std::max(w("alpha beta"), w("gamma delta")) + 1;
  ASSERT_GT(w("alpha beta gamma"), limit);
  // The double space collapses to one, and the ideographic space U+3000 separates words just like
  // an ordinary space.
  EXPECT_EQ(text::wrap_lines("alpha  beta gamma\u3000delta", 14, 18, limit, f),
            (std::vector<std::string>{"alpha beta", "gamma delta"}));
  // A word wider than the limit is not split; it overflows on a line of its own.
  EXPECT_EQ(text::wrap_lines("supercalifragilistic a", 14, 18, 10, f),
            (std::vector<std::string>{"supercalifragilistic", "a"}));
  // A final line break opens one more, empty line.
  EXPECT_EQ(text::wrap_lines("a\n", 14, 18, 100, f), (std::vector<std::string>{"a", ""}));
}

TEST(FontSet, ApplyingASetRedirectsDefaultLabels) {
  FontSystem f(test_fonts().setup());
  // A fresh font system starts on the default set.
  EXPECT_EQ((FontSet{f.sans_serif_family(), f.monospace_family()}), FontSet::default_set());
  const float plex = text::measure_width("Revenue", 14, 18, f);
  Fonts::set_default_family(FontSet::second(), f);
  EXPECT_EQ(f.sans_serif_family(), "Geist");
  EXPECT_EQ(f.monospace_family(), "Geist Mono");
  EXPECT_NE(text::measure_width("Revenue", 14, 18, f), plex);
  Fonts::set_default_family(FontSet::system(), f);
  // Asks for the generic sans-serif family and checks which face it resolves to, so the test
  // covers the lookup and not just the stored name.
  auto id = f.query(text_engine::Family::sans_serif(), 400, false);
  ASSERT_TRUE(id);
  EXPECT_EQ(f.face_info(*id)->family, "Liberation Sans");
}

namespace {

// The font of a label's first shaped glyph (none while it has none).
std::optional<text_engine::FontId> first_font(const Label& l) {
  // Runs without glyphs are skipped. For a shortened label this reads the shortened shaping, since
  // that is what the buffer holds.
  for (const auto& run : l.buffer.layout_runs())
    if (!run.glyphs.empty()) return run.glyphs.front().font_id;
  return std::nullopt;
}

}  // namespace

// A label already shaped, whole or shortened with its ellipsis, is drawn in
// the new set's fonts after a font-set change once its owner refreshes it
// (set again to the same text, its buffer kept the old shaping), and its
// width is the new fonts' width.
TEST(FontSet, ARefreshedLabelIsShapedAgainInTheNewSet) {
  struct Case {
    const char* name;
    float max_width;
  };
  // 1000 px leaves the text whole, and 40 px forces the ellipsis, so both kinds of shaping go
  // through the font change.
  for (const Case& c : {Case{"whole", 1000.f}, Case{"shortened", 40.f}}) {
    SCOPED_TRACE(c.name);
    FontSystem f(test_fonts().setup());
    Label l = Label::make("Quarterly revenue", 14, 18, f);
    l.max_width = c.max_width;
    l.layout(f);
    const auto plex = first_font(l);
    ASSERT_TRUE(plex);
    const float plex_width = l.shown_width;
    Fonts::set_default_family(FontSet::second(), f);
    const auto geist = f.query(text_engine::Family::sans_serif(), 400, false);
    ASSERT_TRUE(geist);
    // The two sets must resolve to different faces, or the comparisons below could not tell old
    // shaping from new.
    ASSERT_NE(*geist, *plex);
    // The refresh replaces the shaping in the buffer straight away, so a paint that comes before
    // the next layout already uses the new fonts.
    l.refresh_ellipsis(f);
    EXPECT_EQ(first_font(l), geist) << "refreshed, before the next layout";
    l.layout(f);
    EXPECT_EQ(first_font(l), geist) << "laid out again";
    EXPECT_NE(l.shown_width, plex_width);
    // width reports the whole text in both cases, even when only the shortened text is shown in 40
    // px.
    EXPECT_EQ(l.width(f), text::measure_width("Quarterly revenue", 14, 18, f));
  }
}
