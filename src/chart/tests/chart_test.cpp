// The drawing core: prepare phases on the recorded operations, layout,
// marks per kind, transitions and the view.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "chart/chart.hpp"
#include "chart/view.hpp"
#include "text-engine/testing/fonts.hpp"
#include "fixture.hpp"

namespace {

using namespace chart;
using chart_fixture::kNaN;

// Gives each role its own red value: the palette has 10 to 15, the grid 1, the axis 2, text 3 and
// muted text 4. The tests tell recorded operations apart by these numbers, so they must stay
// distinct.
ChartStyle style() {
  ChartStyle s;
  for (int i = 0; i < 6; ++i) s.palette[i] = Rgba{std::uint8_t(10 + i), 0, 0, 1};
  s.grid = {1, 1, 1, 1};
  s.axis = {2, 2, 2, 1};
  s.text = {3, 3, 3, 1};
  s.muted = {4, 4, 4, 1};
  s.heat_negative = {200, 0, 0, 1};
  s.heat_neutral = {100, 100, 100, 1};
  s.heat_positive = {0, 200, 0, 1};
  return s;
}

// Builds a chart without statistics, leaving them to prepare(). Generation 1 is fixed, so a test
// that changes the values afterwards has to reset the statistics itself.
Chart make(ChartKind kind, std::vector<std::string> cats, std::vector<std::string> series, Values values,
           Rect rect) {
  Chart c;
  c.kind = kind;
  c.categories = std::move(cats);
  c.series = std::move(series);
  c.values = std::move(values);
  c.rect = rect;
  c.generation = 1;
  return c;
}

// Keeps the order of recording, which many tests rely on when they pick an operation by index.
template <class T>
std::vector<T> ops_of(const Chart& c) {
  std::vector<T> out;
  for (const ChartOp& op : c.ops)
    if (const T* t = std::get_if<T>(&op)) out.push_back(*t);
  return out;
}

// Picks rectangles by their red value. The test for zero green drops heat colours as well as the
// grid and axis, whose green is not 0.
std::vector<FillRectOp> fills_in(const Chart& c, std::uint8_t lo, std::uint8_t hi) {
  std::vector<FillRectOp> out;
  for (const FillRectOp& r : ops_of<FillRectOp>(c))
    if (r.colour.r >= lo && r.colour.r <= hi && r.colour.g == 0) out.push_back(r);
  return out;
}

// Either dimension being empty is enough: no categories with two series, and three categories with
// no series. The single operation is the centred message, and the chart does not count as
// prepared.
TEST(Chart, NoDataShowsOnlyTheMessage) {
  for (auto [cats, series] : {std::pair<int, int>{0, 2}, {3, 0}}) {
    Values v(cats, std::vector<double>(series, 1));
    Chart c = make(ChartKind::Bar, std::vector<std::string>(cats, "c"), std::vector<std::string>(series, "s"), v,
                   {10, 20, 300, 200});
    c.prepare(test_fonts(), style(), 1);
    ASSERT_EQ(c.ops.size(), 1u);
    const TextOp& t = std::get<TextOp>(c.ops[0]);
    EXPECT_EQ(c.labels.labels[t.label].text, kNoData);
    EXPECT_EQ(t.colour, style().muted);
    const float w = c.labels.labels[t.label].shown_width;
    // The tolerance leaves room for rounding the text to a whole pixel.
    EXPECT_NEAR(t.x, 10 + (300 - w) / 2, 0.51f);
    EXPECT_FALSE(c.prepared);
  }
}

TEST(Chart, WidthCacheMeasuresTheLongestThirtyTwo) {
  std::vector<std::string> cats;
  // Eight names have 2 characters and the other 32 have 10 to 14, so the longest 32 are exactly
  // the entries from index 8 on.
  for (int i = 0; i < 40; ++i) cats.push_back(std::string(i < 8 ? 2 : 10 + i % 5, 'x'));
  // A pie shows no category labels: only the cache's own measurements.
  Chart c = make(ChartKind::Pie, cats, {"s"}, Values(40, {1.0}), {0, 0, 4000, 300});
  c.prepare(test_fonts(), style(), 1);
  ASSERT_TRUE(c.width_cache);
  EXPECT_EQ(c.width_cache->measured, 32u);
  EXPECT_EQ(c.width_cache->version, 1u);
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(c.width_cache->entries[i].measured);
  for (int i = 8; i < 40; ++i) EXPECT_TRUE(c.width_cache->entries[i].measured);
  // One-row labels measure the rest when they are shown.
  c.kind = ChartKind::Bar;
  c.prepare(test_fonts(), style(), 1);
  EXPECT_EQ(c.axis_layout->label_mode, CategoryLabelMode::OneRow);
  EXPECT_EQ(c.width_cache->measured, 40u);
  c.prepare(test_fonts(), style(), 1);
  // Three prepares have used the same cache: measuring the eight short names raised the count from
  // 32 to 40 without a new version.
  EXPECT_EQ(c.width_cache->version, 1u);
}

// A thousand slots of 0.2 pixels share 200 pixels, so one in five is kept. Slots of 20 pixels
// leave all five in place, and no items give an empty list.
TEST(Chart, VisibleIndicesAtMostOnePerPixel) {
  const auto v = visible_indices(1000, 200, 0.2f);
  ASSERT_EQ(v.size(), 200u);
  EXPECT_EQ(v.front(), 0u);
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
  EXPECT_EQ(visible_indices(5, 100, 20).size(), 5u);
  EXPECT_TRUE(visible_indices(0, 100, 1).empty());
}

// Checks the clamping at both ends of each conversion: linear values outside 0..1 become 0 or 255,
// and fade factors outside 0..1 leave the alpha unchanged or at 0.
TEST(ChartStyle, ConversionsFromTheLook) {
  EXPECT_EQ(linear_channel_byte(0.5f), 186);
  EXPECT_EQ(linear_channel_byte(-0.2f), 0);
  EXPECT_EQ(linear_channel_byte(2.0f), 255);
  // The top byte is alpha, here 128 of 255, followed by red, green and blue.
  const Rgba c = argb_colour(0x80FF1020);
  EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.g, 0x10);
  EXPECT_EQ(c.b, 0x20);
  EXPECT_EQ(fade(c, 1.5f), c);
  EXPECT_EQ(fade(c, -1).a, 0);
}

// The domains are widened outwards to multiples of the step: 3..3.7 with 4 intervals has a raw
// step of 0.175, which becomes 0.2, so the low end stays and the high end moves to 3.8. Bounds
// that already lie on a multiple, such as -1 and 5, do not move.
TEST(ChartLayout, DomainsAndLabelModes) {
  struct D {
    double lo, hi;
    unsigned t;
    double low, high, step;
  } domains[] = {{0, 97, 5, 0, 100, 20}, {0.013, 0.087, 4, 0, 0.1, 0.02}, {-1, 5, 5, -1, 5, 1}, {3, 3.7, 4, 3, 3.8, 0.2}};
  for (const D& d : domains) {
    const NiceDomain n = nice_domain(d.lo, d.hi, d.t);
    EXPECT_DOUBLE_EQ(n.low, d.low);
    EXPECT_DOUBLE_EQ(n.high, d.high);
    EXPECT_DOUBLE_EQ(n.step, d.step);
  }
  // With a gap of 8 a label of 40 needs 48. A slot of 50 holds it, two slots of 30 hold it on
  // alternating rows, and slots of 20 need three per label. A label of 70 needs 78, more than two
  // slots of 37, and is truncated.
  struct M {
    float slot, widest;
    CategoryLabelMode mode;
    std::uint64_t stride;
  } modes[] = {{50, 40, CategoryLabelMode::OneRow, 1},
               {30, 40, CategoryLabelMode::Staggered, 1},
               {20, 40, CategoryLabelMode::Skipped, 3},
               {37, 70, CategoryLabelMode::Truncated, 1}};
  for (const M& m : modes) {
    const LabelModeChoice c = choose_label_mode(m.slot, m.widest, 8, 28);
    EXPECT_EQ(c.mode, m.mode);
    EXPECT_EQ(c.stride, m.stride);
  }
}

// The chart is made exactly as wide as two legend entries, each 16 before the name and 18 after
// it. The third would begin at the right edge, so only two swatches may appear.
TEST(ChartLayout, LegendEndsAtTheRightEdge) {
  float edge = 0;
  edge += 16 + Chart::text_width("Alpha", 12, 26, test_fonts()) + 18;
  edge += 16 + Chart::text_width("Beta", 12, 26, test_fonts()) + 18;
  Chart c = make(ChartKind::Line, {"a", "b"}, {"Alpha", "Beta", "Gamma"}, {{1, 2, 3}, {2, 3, 4}}, {0, 0, edge, 200});
  c.prepare(test_fonts(), style(), 1);
  std::size_t swatches = 0;
  // Adds up comparisons as 0 or 1. Size and height together pick out the swatches, which lie at y
  // = 8 in the legend row.
  for (const FillRectOp& r : ops_of<FillRectOp>(c)) swatches += r.width == 10 && r.height == 10 && r.y == 8;
  EXPECT_EQ(swatches, 2u);
}

// A step of 0.05 becomes 5 in hundreds and needs no decimals, while the plain text of the same
// value needs two.
TEST(ChartLayout, PercentTicksAreWrittenInHundreds) {
  const std::vector<double> values{0.25, 0.3};
  const auto entries = scale::tick_entries(values, 0.05, true, 12, 16, test_fonts());
  EXPECT_EQ(entries[0].text, "25%");
  EXPECT_EQ(entries[1].text, "30%");
  EXPECT_GT(entries[0].width, 0);
  EXPECT_EQ(scale::tick_entries(values, 0.05, false, 12, 16, test_fonts())[0].text, "0.25");
}

// The legend is one row: entries are shown while the whole entry (swatch
// and name) fits; the first that would run past the right edge ends it, so
// no swatch is left without its name (a pie of eight months in a narrow
// pane showed May, then a lone swatch).
TEST(ChartLayout, LegendEntriesEndBeforeOneWouldRunPastTheEdge) {
  const std::vector<std::string> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug"};
  // The widths run from one that holds at most a single entry to one that holds all eight, with
  // several in between that cut the legend at different months.
  for (const float width : {60.0f, 150.0f, 263.0f, 300.0f, 420.0f, 2000.0f}) {
    Chart c = make(ChartKind::Pie, months, {"revenue"}, Values(8, {1.0}), {20, 0, width, 200});
    c.prepare(test_fonts(), style(), 1);
    const auto swatches = fills_in(c, 10, 15);
    std::vector<TextOp> names;
    // The chart's top is at 0, so text at y = 0 in the text colour is a legend name and not a
    // label further down.
    for (const TextOp& t : ops_of<TextOp>(c))
      if (t.y == 0 && t.colour == style().text) names.push_back(t);
    ASSERT_EQ(swatches.size(), names.size()) << "every swatch has its name, at width " << width;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const float w = c.labels.labels[names[i].label].shown_width_px(test_fonts());
      EXPECT_LE(names[i].x + w, 20 + width) << months[i] << " runs past the edge at width " << width;
      // The name starts 16 after its swatch, the same distance the width test above adds up.
      EXPECT_EQ(swatches[i].x + 16, names[i].x);
    }
    if (width >= 2000) {
      EXPECT_EQ(names.size(), months.size());
    }
    if (width <= 60) {
      EXPECT_LE(names.size(), 1u);
    }
  }
}

// Checks the parts of the layout against each other: the gutter follows from the widest tick, the
// zero line from the band height, and the category labels from their measured widths.
TEST(ChartLayout, LegendTicksZeroLineAndLabelsNeverOverlap) {
  // 150 high with a legend: h0 = 150 - 26 - 22 = 102, three tick intervals.
  Chart c = make(ChartKind::Bar, {"alpha", "beta", "gamma"}, {"one", "two"}, {{10, 20}, {30, 40}, {50, 47}},
                 {0, 0, 400, 150});
  c.prepare(test_fonts(), style(), 1);
  ASSERT_TRUE(c.axis_layout);
  std::vector<double> ticks;
  for (const TickEntry& t : c.axis_layout->ticks) ticks.push_back(t.value);
  // The tallest stack is 50 + 47 = 97. Over three intervals the raw step is 32.3, which rounds to
  // 50 and gives a domain of 0..100.
  EXPECT_EQ(ticks, (std::vector<double>{0, 50, 100}));
  float widest = 0;
  for (const TickEntry& t : c.axis_layout->ticks) widest = std::max(widest, t.width);
  EXPECT_EQ(c.axis_layout->gutter, widest + 8);
  EXPECT_EQ(c.axis_layout->band_rows, 1);
  EXPECT_EQ(c.axis_layout->label_mode, CategoryLabelMode::OneRow);
  // Two legend swatches first, in palette order.
  const auto fills = ops_of<FillRectOp>(c);
  ASSERT_GE(fills.size(), 2u);
  EXPECT_EQ(fills[0].colour, style().palette[0]);
  EXPECT_EQ(fills[1].colour, style().palette[1]);
  EXPECT_EQ(fills[0].width, 10);
  // The zero line lies at the plot's bottom (domain 0..100).
  const auto axis = std::find_if(fills.begin(), fills.end(), [](const FillRectOp& r) { return r.colour.r == 2; });
  ASSERT_NE(axis, fills.end());
  EXPECT_FLOAT_EQ(axis->y, 150 - 22);
  // Heatmaps have no legend; one series has none either.
  Chart h = make(ChartKind::Heatmap, {"a"}, {"x", "y"}, {{1, 2}}, {0, 0, 400, 150});
  h.prepare(test_fonts(), style(), 1);
  EXPECT_TRUE(fills_in(h, 10, 15).empty());

  // Many long labels in a narrow chart: whatever mode, no two shown labels
  // on a row overlap.
  std::vector<std::string> cats;
  for (int i = 0; i < 60; ++i) cats.push_back("category number " + std::to_string(i));
  Chart n = make(ChartKind::Bar, cats, {"s"}, Values(60, {1.0}), {0, 0, 500, 300});
  n.prepare(test_fonts(), style(), 1);
  const auto& entries = n.axis_layout->categories;
  ASSERT_FALSE(entries.empty());
  for (std::size_t i = 1; i < entries.size(); ++i) {
    // Labels on different rows may overlap sideways, so only neighbours on the same row are
    // compared.
    if (entries[i].row != entries[i - 1].row) continue;
    const float slot = (500 - n.axis_layout->gutter) / 60;
    // Positions come from the category index and not from the place in the list, because skipped
    // labels leave holes. A gap of 8 must remain, less a small rounding allowance.
    const float end = (entries[i - 1].index + 0.5f) * slot + entries[i - 1].width / 2;
    EXPECT_GE((entries[i].index + 0.5f) * slot - entries[i].width / 2, end + 8 - 1e-3f);
  }
}

// Checks the two halves of the bar rule: tall parts are drawn one by one, and slivers are gathered
// until they fill a pixel.
TEST(ChartMarks, BarsStackBothWaysAndMergeSlivers) {
  Chart c = make(ChartKind::Bar, {"a"}, {"s0", "s1", "s2"}, {{5, -2, 3}}, {0, 0, 300, 300});
  c.prepare(test_fonts(), style(), 1);
  // Each of the three parts is taller than a pixel and leaves at once, so the rectangles follow
  // the series order and index 4 is the negative one.
  const auto bars = fills_in(c, 10, 15);
  ASSERT_EQ(bars.size(), 3u + 3u);  // three legend swatches, three segments
  EXPECT_EQ(bars[3].colour, style().palette[0]);
  EXPECT_EQ(bars[4].colour, style().palette[1]);
  EXPECT_EQ(bars[5].colour, style().palette[2]);
  EXPECT_LT(bars[5].y, bars[3].y);                       // 5..8 above 0..5
  EXPECT_FLOAT_EQ(bars[4].y, bars[3].y + bars[3].height);  // -2..0 below zero

  // The first part takes nearly the whole height. The other 49 add up to 48 × 0.01 + 0.02 = 0.5,
  // so they have to share one or two rectangles, and series 7 is the tallest among them.
  std::vector<double> tiny(50, 0.01);
  tiny[0] = 100;
  tiny[7] = 0.02;
  Chart m = make(ChartKind::Bar, {"a"}, std::vector<std::string>(50, "s"), {tiny}, {0, 0, 300, 300});
  m.metrics.legend_row_height = 26;
  m.prepare(test_fonts(), style(), 1);
  // Reads the cache and not ops, since the cache holds the marks alone, without legend, grid and
  // labels.
  const auto merged = std::get<FillRectOp>(m.marks_cache.ops.front());
  EXPECT_GE(merged.height, 1.0f);
  for (const ChartOp& op : m.marks_cache.ops) EXPECT_GE(std::get<FillRectOp>(op).height, 1.0f - 1e-4f);
  EXPECT_LE(m.marks_cache.ops.size(), 3u);
  EXPECT_EQ(std::get<FillRectOp>(m.marks_cache.ops[1]).colour, style().palette[7 % 6]);  // the tallest part
}

// The first chart tests the cap on series, the second the breaks at missing values.
TEST(ChartMarks, LinesCapSeriesAndBreakAtGaps) {
  // Plot 100 device pixels high: 148 - legend 26 - band 22.
  const std::size_t ns = 3000;
  Values v(2, std::vector<double>(ns, 1.0));
  v[1][0] = 2;
  Chart c = make(ChartKind::Line, {"a", "b"}, std::vector<std::string>(ns, "s"), v, {0, 0, 800, 148});
  c.prepare(test_fonts(), style(), 1);
  const auto lines = ops_of<PolylineOp>(c);
  // The cap is 2 × 100 = 200 lines, so the stride is 3000 / 200 = 15 and the second line drawn is
  // series 15.
  ASSERT_EQ(lines.size(), 200u);
  EXPECT_EQ(lines[1].colour, style().palette[15 % 6]);

  // The gaps leave the runs {1, 2} and {3}. Only the first has two points and becomes a line.
  Chart g = make(ChartKind::Line, {"a", "b", "c", "d", "e"}, {"s"}, {{1}, {2}, {kNaN}, {3}, {kNaN}},
                 {0, 0, 400, 300});
  g.prepare(test_fonts(), style(), 1);
  EXPECT_EQ(ops_of<PolylineOp>(g).size(), 1u);
  EXPECT_TRUE(fills_in(g, 10, 10).empty());
  // show_points is part of the cache key, so the second prepare shapes the marks again although
  // the generation is the same.
  g.show_points = true;
  g.prepare(test_fonts(), style(), 1);
  EXPECT_EQ(fills_in(g, 10, 10).size(), 3u);  // markers, the lone point included
}

// At no category is the middle series a pixel tall, so its layer stays open until s2 closes it.
TEST(ChartMarks, AreaMergesThinLayers) {
  Chart c = make(ChartKind::Area, {"a", "b", "c"}, {"s0", "thin", "s2"},
                 {{10, 0.001, 10}, {12, 0.001, 8}, {9, 0.001, 11}}, {0, 0, 400, 300});
  c.prepare(test_fonts(), style(), 1);
  const auto edges = ops_of<PolylineOp>(c);
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges[1].colour, style().palette[2]);  // "thin" merged into s2's layer
  // Three categories have two intervals, each drawn as two triangles: 2 layers × 2 × 2 = 8.
  EXPECT_EQ(ops_of<TriangleOp>(c).size(), 8u);
}

TEST(ChartMarks, HeatmapColoursAndRows) {
  const ChartStyle s = style();
  EXPECT_EQ(heat_colour(s, 4, 4), (Rgba{0, 200, 0, 1}));
  // -2 of 4 is half way to the negative colour: red goes from 100 to 150, green and blue from 100
  // to 50.
  EXPECT_EQ(heat_colour(s, -2, 4), (Rgba{150, 50, 50, 1}));
  EXPECT_EQ(heat_colour(s, 0, 4), (Rgba{100, 100, 100, 1}));
  EXPECT_EQ(heat_colour(s, 1, 0), s.heat_neutral);
  Chart c = make(ChartKind::Heatmap, {"a", "b"}, {"r0", "r1"}, {{1, kNaN}, {-1, 2}}, {0, 0, 400, 300});
  c.prepare(test_fonts(), s, 1);
  std::size_t cells = 0;
  // Excludes the axis by its red of 2, a value that none of the cells takes. One of the four
  // values is missing, so three cells remain.
  for (const FillRectOp& r : ops_of<FillRectOp>(c)) cells += r.colour.a == 1 && r.colour.r != 2;
  EXPECT_EQ(cells, 3u);
  EXPECT_TRUE(c.axis_layout->row_labels);
}

// Shares of a half and two quarters give 32 + 16 + 16 = 64 triangles, so index 32 is the first of
// the second slice.
TEST(ChartMarks, PieSlicesRestAndMessage) {
  Chart c = make(ChartKind::Pie, {"a", "b", "c"}, {"s"}, {{2}, {1}, {1}}, {0, 0, 400, 400});
  c.prepare(test_fonts(), style(), 1);
  const auto tris = ops_of<TriangleOp>(c);
  ASSERT_EQ(tris.size(), 64u);
  EXPECT_EQ(tris[0].colours[0], style().palette[0]);
  EXPECT_EQ(tris[32].colours[0], style().palette[1]);
  // The first slice runs clockwise from 12 to 6 o'clock on the right.
  const Point centre = tris[0].points[0];
  EXPECT_NEAR(tris[0].points[1].x, centre.x, 1e-3);
  EXPECT_LT(tris[0].points[1].y, centre.y);
  EXPECT_NEAR(tris[31].points[2].x, centre.x, 1e-3);
  EXPECT_GT(tris[31].points[2].y, centre.y);
  EXPECT_GT(tris[10].points[1].x, centre.x);

  // The width of 208 limits the radius to 100, so angles below at least 0.01 count as thin. The
  // share of 1/10000 falls under that and is drawn last in the grid colour.
  Chart r = make(ChartKind::Pie, {"a", "b"}, {"s"}, {{9999}, {1}}, {0, 0, 208, 234});
  r.prepare(test_fonts(), style(), 1);
  const auto rt = ops_of<TriangleOp>(r);
  EXPECT_EQ(rt.back().colours[0], style().grid);

  // The first case has no positive value and so no slices. The second has slices, but a width of
  // 20 leaves a radius of at most 6. Both must show the same message.
  for (auto [values, rect] : {std::pair<Values, Rect>{{{-1}, {-2}}, {0, 0, 400, 400}}, {{{1}, {2}}, {0, 0, 20, 46}}}) {
    Chart m = make(ChartKind::Pie, {"a", "b"}, {"s"}, values, rect);
    m.prepare(test_fonts(), style(), 1);
    EXPECT_TRUE(ops_of<TriangleOp>(m).empty());
    bool message = false;
    for (const TextOp& t : ops_of<TextOp>(m)) message = message || m.labels.labels[t.label].text == kNoPositiveValues;
    EXPECT_TRUE(message);
  }
}

// Compares the blend at the start, the middle and the end. Ticks are matched by value: 0 and 100
// occur on both sides, 50 leaves, and 40 and 80 arrive.
TEST(ChartTransitions, LerpAtFixedTimes) {
  AxisLayout from;
  from.ticks = {{"0", 0, 5}, {"50", 50, 10}, {"100", 100, 15}};
  from.categories = {{"a", 0, 10, 0}, {"b", 1, 10, 1}};
  from.low = 0;
  from.high = 100;
  AxisLayout to = from;
  to.ticks = {{"0", 0, 5}, {"40", 40, 10}, {"80", 80, 10}, {"100", 100, 20}};
  to.categories = {{"b", 1, 12, 0}, {"c", 2, 10, 0}};
  to.high = 120;
  const DisplayedAxes start = DisplayedAxes::convert(from);

  const DisplayedAxes at0 = DisplayedAxes::lerp(start, to, 0);
  ASSERT_EQ(at0.ticks.size(), 3u);  // new ticks at alpha 0 are absent
  EXPECT_EQ(at0.ticks[2].width, 20);  // matched: the new width at once
  EXPECT_EQ(at0.high, 100);

  const DisplayedAxes mid = DisplayedAxes::lerp(start, to, 0.5f);
  // The union has five ticks: the three old ones and two new ones. They are not sorted by value,
  // as the leaving 50 comes before 40.
  ASSERT_EQ(mid.ticks.size(), 5u);
  EXPECT_EQ(mid.ticks[1].value, 50);
  EXPECT_FLOAT_EQ(mid.ticks[1].alpha, 0.5f);  // fading out
  EXPECT_FLOAT_EQ(mid.ticks[3].alpha, 0.5f);  // fading in
  EXPECT_DOUBLE_EQ(mid.high, 110);
  // "a" leaves, "c" arrives and "b" stays. Its row is half way from 1 to 0, while its width is
  // already the new one.
  ASSERT_EQ(mid.categories.size(), 3u);
  EXPECT_FLOAT_EQ(mid.categories[1].row, 0.5f);  // "b" slides between rows
  EXPECT_EQ(mid.categories[1].width, 12);

  const DisplayedAxes end = DisplayedAxes::lerp(start, to, 1);
  EXPECT_EQ(end.ticks.size(), 4u);
  EXPECT_EQ(end.categories.size(), 2u);
  EXPECT_FALSE(to.differs_from(to));
  // Different text at the same value is no layout difference, so it does not start a transition.
  AxisLayout text_only = to;
  text_only.ticks[1].text = "forty";
  EXPECT_FALSE(text_only.differs_from(to));
  EXPECT_TRUE(from.differs_from(to));
}

// Follows a transition through alternating prepare and tick calls. The first prepare has no
// earlier axes to glide from, so the first tick reports nothing to do.
TEST(ChartTransitions, ChangesGlideWhileVisibleAndTheTickEndsThem) {
  Chart c = make(ChartKind::Bar, {"a", "b"}, {"s"}, {{10}, {20}}, {0, 0, 400, 300});
  c.visible = true;
  c.prepare(test_fonts(), style(), 1);
  EXPECT_FALSE(c.tick(0.016f));
  // The new width and the new value range both enter the cache key, so the bars are shaped again
  // although the generation stays at 1.
  c.rect.width = 300;
  c.values = {{10}, {90}};
  c.stats.reset();  // same generation: stale statistics are recomputed only by generation, so force it
  c.prepare(test_fonts(), style(), 1);
  ASSERT_TRUE(c.start);
  EXPECT_EQ(c.progress, 0);
  EXPECT_TRUE(c.tick(0.1f));
  c.prepare(test_fonts(), style(), 1);
  // The second tick finishes the transition and drops start, yet still returns true so that the
  // final state gets a frame. Only the tick after that returns false.
  EXPECT_TRUE(c.tick(0.1f));
  EXPECT_FALSE(c.start);
  c.prepare(test_fonts(), style(), 1);
  EXPECT_FALSE(c.tick(0.1f));

  // Sets up a transition near its end by hand: progress stops at exactly 1 and does not run past
  // it.
  c.start = DisplayedAxes{};
  c.progress = 0.9f;
  c.prepared = true;
  EXPECT_TRUE(c.tick(0.05f));
  EXPECT_EQ(c.progress, 1);
  EXPECT_FALSE(c.start);
  c.start = DisplayedAxes{};
  // A tick without a prepare since the last one drops the transition together with the axis
  // layout, so a later prepare has nothing old to glide from.
  EXPECT_FALSE(c.tick(0.05f));  // not prepared since the last tick
  EXPECT_FALSE(c.start);
  EXPECT_FALSE(c.axis_layout);
}

// Records rectangles, text, lines and triangles as short strings so that two paints can be
// compared. The remaining overrides do nothing and exist only to satisfy the interface.
class CountingPaint final : public ui_paint::Paint {
 public:
  std::vector<std::string> calls;
  void fill_rect(Rect r, Rgba c) override { calls.push_back("rect " + std::to_string(r.y) + std::to_string(c.r)); }
  void fill_rounded_rect(Rect, ui_paint::Radii, Rgba) override {}
  void stroke_rect(Rect, float, Rgba) override {}
  void bordered_rounded_rect(Rect, float, ui_paint::Radii, Rgba, Rgba) override {}
  // Has to return something, so it hands back its input unchanged.
  std::pair<Rect, float> inset_rect(Rect r, float w) override { return {r, w}; }
  void text(const text_engine::Buffer&, float x, float y, Rect, Rgba) override {
    calls.push_back("text " + std::to_string(x) + std::to_string(y));
  }
  void icon(std::string_view, Rect, Rect, Rgba) override {}
  void embed(std::uint32_t, Rect, void*) override {}
  void placeholder(ui_paint::PlaceholderTag, Rect, Rect) override {}
  void image(std::uint64_t, Rect, Rect, float, float) override {}
  void layer_fill_rounded_rect(Rect, ui_paint::Radii, Rgba) override {}
  void layer_bordered_rounded_rect(Rect, float, ui_paint::Radii, Rgba, Rgba) override {}
  void hairline(Rect, Rgba) override {}
  void stroke_polyline(std::span<const Point> p, float, Rect, Rgba) override {
    calls.push_back("line " + std::to_string(p.size()));
  }
  void fill_triangle(std::array<Point, 3>, std::array<Rgba, 3>, Rect) override { calls.push_back("tri"); }
};

// Follows one view through a title change, model swaps, painting and a metrics update. Without a
// title the chart takes the whole rectangle of the view.
TEST(ChartView, TitleBandSwapAndRepaint) {
  ChartConfig config;
  config.kind = ChartKind::Line;
  ChartView view(config, test_fonts());
  view.rect = {5, 6, 300, 200};
  view.prepare(test_fonts(), style(), 1);
  EXPECT_EQ(view.chart.rect, (Rect{5, 6, 300, 200}));

  config.title = "Revenue by quarter";
  view.set_config(config);
  // The title takes a band of 26, which moves the chart's top from 6 to 32. That leaves 20 - 26 =
  // -6 for the height, and the chart is held at 1.
  view.rect = {5, 6, 300, 20};
  ChartModel model = ChartModel::make({"a", "b"}, {"s", "t"}, {{1, 2}, {3, kNaN}}, false, {});
  view.swap_model(model);
  EXPECT_EQ(view.chart.generation, 1u);
  EXPECT_EQ(view.chart.stats->generation, 1u);
  // Swapping in an equal model still raises the generation; the values are not compared. The
  // statistics carry the chart's generation, which marks them as current.
  view.swap_model(model);
  EXPECT_EQ(view.chart.generation, 2u);
  ASSERT_TRUE(view.resolution);
  view.prepare(test_fonts(), style(), 1);
  EXPECT_EQ(view.chart.rect, (Rect{5, 32, 300, 1}));

  view.rect = {0, 0, 400, 300};
  view.set_visible(true);
  view.prepare(test_fonts(), style(), 1);
  // Painting must not change the view, so two paints in a row have to record the same calls.
  CountingPaint a, b;
  view.paint(a, style());
  view.paint(b, style());
  EXPECT_EQ(a.calls, b.calls);
  EXPECT_FALSE(a.calls.empty());
  // An unchanged chart replays its marks from the cache.
  const std::size_t before = view.chart.ops.size();
  view.prepare(test_fonts(), style(), 1);
  EXPECT_EQ(view.chart.ops.size(), before);
  const std::uint64_t title_version = view.title.version;
  // The metrics are still the defaults, so setting them again must not shape the title anew.
  view.set_metrics(ChartMetrics{}, test_fonts());
  EXPECT_EQ(view.title.version, title_version);
}

}  // namespace
