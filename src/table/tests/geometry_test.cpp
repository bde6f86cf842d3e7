/*
 * Checks the arithmetic of column widths and visible row ranges on small inputs with hand-computed
 * results. The width tests cover resizing one column at its neighbours' cost, scaling a group of
 * columns and measuring text with a fake measurer. The last test clamps a dragged block and turns
 * scroll positions into row ranges, with and without rows that are drawn displaced.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "table/geometry.hpp"

namespace table {
namespace {

// The columns to the right pay first: widening column 0 to 250 needs 150, the two others give 60
// each down to the minimum of 40, and the total grows to 330. The last column trades with its left
// neighbour. NaN counts as the minimum, and an index out of range changes nothing.
TEST(ResizeColumn, KeepsTheTotalWherePossible) {
  using V = std::vector<float>;
  struct Case {
    V in;
    std::size_t index;
    float wanted;
    V want;
  } cases[] = {
      {{100, 100, 100}, 0, 150, {150, 50, 100}},
      {{100, 100, 100}, 0, 250, {250, 40, 40}},
      {{100, 100, 100}, 1, 70, {100, 70, 130}},
      {{100, 100, 100}, 2, 60, {100, 140, 60}},
      {{100, 100, 100}, 2, 10, {100, 160, 40}},
      {{100, 100, 100}, 5, 10, {100, 100, 100}},
      {{100, 100, 100}, 1, std::nanf(""), {100, 40, 160}},
      {{100, 100, 100}, 0, 100.00000001f, {100, 100, 100}},
  };
  for (const auto& c : cases) EXPECT_EQ(fit::resize_column(c.in, c.index, c.wanted, 40.0f), c.want);
}

TEST(ScaleWidths, PinsAtTheMinimum) {
  using V = std::vector<float>;
  EXPECT_EQ(header_drag::scale_widths(V{100, 100}, 100, 40), (V{150, 150}));
  // A proportional share would take 20 down to about 13, so it is pinned at 40 and the other
  // column takes what is left of 80.
  EXPECT_EQ(header_drag::scale_widths(V{100, 20}, -40, 40), (V{40, 40}));
  EXPECT_EQ(header_drag::scale_widths(V{100, 50}, 0, 40), (V{100, 50}));
  // Widths of zero give no proportions to share by, so they stay as they are, even below the
  // minimum.
  EXPECT_EQ(header_drag::scale_widths(V{0, 0}, 10, 40), (V{0, 0}));
  EXPECT_EQ(header_drag::scale_widths(V{80}, 30, 40), (V{110}));
  EXPECT_EQ(header_drag::scale_widths(V{100, 100, 100}, -1000, 40), (V{40, 40, 40}));
  EXPECT_TRUE(header_drag::scale_widths(V{}, 10, 40).empty());
  EXPECT_FLOAT_EQ(header_drag::ease(0.5f), 0.5f);
  EXPECT_EQ(header_drag::ease(-3.0f), 0.0f);
  EXPECT_EQ(header_drag::ease(7.0f), 1.0f);
}

// Width depends only on byte count, size and weight, so results can be worked out by hand on any
// machine.
struct FixedMeasurer : TextMeasurer {
  float width(std::string_view text, float size, float, std::uint16_t weight) override {
    return static_cast<float>(text.size()) * size * 0.5f * (weight >= 600 ? 1.1f : 1.0f);
  }
};

TEST(FitMeasure, WidestRunPlusOneAboveTheFloor) {
  fit::Sample s;
  s.token = 9;
  s.sequence = 4;
  s.columns.push_back({"a", {{"abcd", 10, 14, 2.5f, 400}, {"ab", 10, 14, 0, 600}}, 0});
  s.columns.push_back({"b", {}, 30});
  s.columns.push_back({"c", {}, std::nanf("")});
  s.columns.push_back({"d", {{"x", 10, 14, 0, 400}}, 50});
  FixedMeasurer m;
  fit::Result r = fit::measure(s, m);
  EXPECT_EQ(r.token, 9u);
  EXPECT_EQ(r.sequence, 4u);
  ASSERT_EQ(r.widths.size(), 4u);
  EXPECT_EQ(r.widths[0], (std::pair<std::string, float>{"a", 24.0f}));  // ceil(22.5) + 1
  EXPECT_EQ(r.widths[1].second, 30.0f);
  // A NaN floor is ignored, which leaves the width of no text plus one.
  EXPECT_EQ(r.widths[2].second, 1.0f);
  EXPECT_EQ(r.widths[3].second, 50.0f);
}

TEST(BlockAndWindow, ClampsAndRowWindows) {
  std::vector<ColumnSpan> spans{{0, 100}, {100, 50}, {150, 300}};
  EXPECT_EQ(clamp_block_x(spans, 1, 1, 0.0f), 100.0f);
  EXPECT_EQ(clamp_block_x(spans, 1, 1, 1000.0f), 400.0f);
  EXPECT_EQ(clamp_block_x(spans, 2, 1, 1000.0f), 150.0f);
  EXPECT_EQ(clamp_block_x(spans, 0, 1, 300.0f), 300.0f);
  std::vector<ColumnSpan> wide{{0, 100}, {100, 50}, {150, 50}};
  EXPECT_EQ(clamp_block_x(wide, 0, 1, 500.0f), 100.0f);  // wider than the room: lo

  struct Rec {
    std::uint64_t extra_row;
    float extra;
  };
  std::vector<Rec> none;
  // Rows 0 to 3 touch the 100 px; the exclusive end has one spare row, and the last argument adds
  // another.
  EXPECT_EQ(row_window<Rec>(none, 1000, 0, 100, 26, 1), (std::vector<RowRange>{{0, 6}}));
  EXPECT_TRUE(row_window<Rec>(none, 0, 0, 100, 26, 1).empty());
  EXPECT_TRUE(row_window<Rec>(none, 10, 0, 100, 0, 1).empty());
  EXPECT_EQ(row_window<Rec>(none, 3, 0, 100, 26, 1), (std::vector<RowRange>{{0, 3}}));

  std::vector<Rec> sweep{{10, -260.0f}};
  EXPECT_FLOAT_EQ(sweep_extra<Rec>(sweep, 9), 0.0f);
  EXPECT_FLOAT_EQ(sweep_extra<Rec>(sweep, 10), -260.0f);
  // The rows from 10 on are drawn 260 px higher, so their segment's window
  // is computed 260 px further down.
  EXPECT_EQ(row_window<Rec>(sweep, 1000, 0, 100, 26, 0), (std::vector<RowRange>{{0, 5}, {10, 15}}));
  EXPECT_EQ(row_window<Rec>(sweep, 1000, 0, 100, 26, 1), (std::vector<RowRange>{{0, 6}, {10, 16}}));
  // Rows 0 to 9 end at 260 px, just above the view, so only the displaced segment yields a range.
  EXPECT_EQ(row_window<Rec>(sweep, 1000, 260, 100, 26, 0), (std::vector<RowRange>{{20, 25}}));
  std::vector<Rec> touching{{5, 0.0f}};
  EXPECT_EQ(row_window<Rec>(touching, 1000, 0, 100, 26, 1), (std::vector<RowRange>{{0, 6}}));  // merged
  // Huge scrolls saturate instead of overflowing.
  auto far = row_window<Rec>(none, 1000, 3e38f, 3e38f, 1e-30f, 5);
  EXPECT_TRUE(far.empty());
}

}  // namespace
}  // namespace table
