// The window body header band: the split between title area and strip, the
// line colour's contrast rule, and the title's placement and hiding.
#include <gtest/gtest.h>

#include <cmath>

#include "document-host/deck/window_header.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/tests/recorder.hpp"
#include "ui-paint/theme.hpp"

namespace document_host {
namespace {

using ui_core_test::Recorder;

class WindowHeaderTest : public ::testing::Test {
 protected:
  Fonts& fonts = test_fonts();
  ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  // The values are, in order, band height, title x, font size, line height and right gap. The gap
  // of 120 narrows the title only when there is no title area.
  HeaderMetrics metrics{48, 28, 16, 22, 120};
  WindowHeader header = WindowHeader::make("Hub", fonts);
};

// No layout has run here, so the sizes are still zero and the metrics are the header's own
// defaults, with a right gap of 0 instead of the fixture's 120. The width is compared exactly, so
// both the rounding up and the extra pixel have to match.
TEST_F(WindowHeaderTest, StartsWithTheDefaultsAndMeasuresTheTitleAtWeight500) {
  EXPECT_EQ(header.width(), 0);
  EXPECT_EQ(header.height(), 0);
  EXPECT_EQ(header.title_area(), 0);
  EXPECT_EQ(header.metrics(), (HeaderMetrics{48, 28, 16, 22, 0}));
  const float w = ui_core::text::measure_width_weight("Hub", 16, 22, 500, fonts);
  EXPECT_EQ(header.title_width(), std::ceil(w) + 1);
  EXPECT_EQ(header.label().weight, 500);
}

// Title area requested, what the band paints: the panel part, the strip with
// its line, and whether the title is drawn.
struct BandCase {
  const char* name;
  float width;
  float requested;
  float area;          // after clamping
  bool panel_fill;
  bool strip_and_line;
};

// The cases reuse one header, so each layout must also replace the area left by the case before.
// In the last case 260 of 800 gives a panel fill from 0 to 260 and a strip 540 wide, with the line
// in the band's bottom row at y 47.
TEST_F(WindowHeaderTest, TitleAreaSplitsTheBand) {
  const BandCase cases[] = {
      {"wider than the band", 800, 1200, 800, true, false},
      {"zero", 800, 0, 0, false, true},
      {"negative", 800, -5, 0, false, true},
      {"part", 800, 260, 260, true, true},
  };
  for (const BandCase& c : cases) {
    SCOPED_TRACE(c.name);
    header.layout(c.width, metrics, c.requested, palette, fonts);
    EXPECT_EQ(header.title_area(), c.area);
    Recorder rec;
    header.paint(rec, palette);
    const auto fills = rec.of("fill");
    const auto lines = rec.of("hairline");
    // Walks the fills in paint order, panel before strip, and ends as the exact number of fills
    // expected.
    std::size_t at = 0;
    if (c.panel_fill) {
      ASSERT_GT(fills.size(), at);
      EXPECT_EQ(fills[at].rect, (ui_paint::Rect{0, 0, c.area, 48}));
      EXPECT_EQ(fills[at].colour, ui_paint::Rgba::from_linear(palette.panel));
      ++at;
    }
    if (c.strip_and_line) {
      ASSERT_GT(fills.size(), at);
      EXPECT_EQ(fills[at].rect, (ui_paint::Rect{c.area, 0, c.width - c.area, 48}));
      EXPECT_EQ(fills[at].colour.a, 1.0f);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].rect, (ui_paint::Rect{c.area, 47, c.width - c.area, 1}));
      ++at;
    } else {
      EXPECT_TRUE(lines.empty());
    }
    EXPECT_EQ(fills.size(), at);
  }
}

TEST_F(WindowHeaderTest, TitleUsesTheWidthUpToTheRightGapWithoutATitleArea) {
  header.layout(800, metrics, 0, palette, fonts);
  // 800 less the right gap 120, the title's x 28 and the end gap 16 leaves 636. With a title area
  // of 300 the right gap no longer counts, which leaves 256.
  EXPECT_EQ(header.label().max_width, 800 - 120 - 28 - 16);
  EXPECT_EQ(header.label_x(), 28);
  EXPECT_EQ(header.label_y(), (48 - 22) * 0.5f);
  header.layout(800, metrics, 300, palette, fonts);
  EXPECT_EQ(header.label().max_width, 300 - 28 - 16);
}

TEST_F(WindowHeaderTest, ATitleAreaTooNarrowHidesTheTitle) {
  // 44 = title_x + 16: nothing is left for the title.
  header.layout(800, metrics, 44, palette, fonts);
  // `layout` floors the label's width at 1, so areas of 44 and 45 both give 1 here. Only painting
  // tells them apart: 45 − 28 − 16 leaves one pixel, and the title appears.
  EXPECT_EQ(header.label().max_width, 1);
  Recorder rec;
  header.paint(rec, palette);
  EXPECT_TRUE(rec.texts().empty());
  header.layout(800, metrics, 45, palette, fonts);
  Recorder shown;
  header.paint(shown, palette);
  EXPECT_EQ(shown.texts().size(), 1u);
}

TEST_F(WindowHeaderTest, TheLineFallsBackToTheFaintBorderBelowContrast115) {
  ui_paint::Palette p = palette;
  p.border = p.canvas;  // contrast 1
  EXPECT_EQ(WindowHeader::line_colour(p), p.divider);
  // Just below 1.15 and at 1.15.
  p.canvas = {1, 1, 1, 1};
  // Solves the contrast formula for a grey against white, whose luminance is 1: 1.05 / 1.149 −
  // 0.05 is about 0.864. The second grey, about 0.855, aims at 1.16, so float rounding can't drop
  // it under the limit.
  const float l_below = (1.05f / 1.149f) - 0.05f;
  p.border = {l_below, l_below, l_below, 1};
  EXPECT_LT(WindowHeader::contrast(p.border, p.canvas), 1.15f);
  EXPECT_EQ(WindowHeader::line_colour(p), p.divider);
  const float l_at = (1.05f / 1.16f) - 0.05f;
  p.border = {l_at, l_at, l_at, 1};
  EXPECT_GE(WindowHeader::contrast(p.border, p.canvas), 1.15f);
  EXPECT_EQ(WindowHeader::line_colour(p), p.border);
}

TEST_F(WindowHeaderTest, OnlyASizeChangeRemeasuresTheTitle) {
  header.layout(800, metrics, 0, palette, fonts);
  const float width16 = header.title_width();
  HeaderMetrics taller = metrics;
  // The band height is not part of the text's size, so only the vertical centring moves, from 13
  // to 19.
  taller.height = 60;
  header.layout(800, taller, 0, palette, fonts);
  EXPECT_EQ(header.title_width(), width16);
  EXPECT_EQ(header.label_y(), (60 - 22) * 0.5f);
  HeaderMetrics bigger = metrics;
  bigger.font_size = 22;
  bigger.line_height = 28;
  header.layout(800, bigger, 0, palette, fonts);
  EXPECT_GT(header.title_width(), width16);
  EXPECT_EQ(header.title_width(), std::ceil(ui_core::text::measure_width_weight("Hub", 22, 28, 500, fonts)) + 1);
}

TEST_F(WindowHeaderTest, TitleClipStaysInsideTheBand) {
  header.layout(100, metrics, 0, palette, fonts);
  Recorder rec;
  header.paint(rec, palette);
  // 100 − 120 right gap leaves nothing: hidden.
  EXPECT_TRUE(rec.texts().empty());
}

}  // namespace
}  // namespace document_host
