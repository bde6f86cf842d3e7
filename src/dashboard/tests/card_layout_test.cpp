#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "dashboard/card_layout.hpp"

namespace dashboard {
namespace {

CardLayoutParams params() {
  CardLayoutParams p;
  p.card_width = 1.6f;
  p.card_height = 0.9f;
  p.gap = 0.2f;
  p.aspect = 16.0f / 9.0f;
  p.fov_y = 0.8f;
  p.vertical_margin = 0.1f;
  p.horizontal_margin = 0.1f;
  return p;
}

TEST(CylinderLayout, RowsAndColumnsFollowTheCount) {
  const CylinderLayout cyl(10, 19);
  struct Case {
    std::uint64_t n, rows, columns;
  };
  for (const Case& c : {Case{0, 1, 3}, Case{2, 1, 3}, Case{9, 1, 9}, Case{10, 2, 5}, Case{18, 2, 9}, Case{19, 3, 7}}) {
    const auto s = cyl.shape(c.n, params());
    EXPECT_EQ(s.rows, c.rows) << c.n;
    EXPECT_EQ(s.columns, c.columns) << c.n;
    EXPECT_FLOAT_EQ(*cyl.ring_radius(c.n, params()), 1.8f * static_cast<float>(c.columns) / (2 * std::numbers::pi_v<float>));
  }
  EXPECT_FALSE(cyl.is_flat());
}

TEST(CylinderLayout, PlacesCardsAroundTheAxisFacingOut) {
  const CylinderLayout cyl(10, 19);
  const CardLayoutParams p = params();
  const float r = *cyl.ring_radius(10, p);
  // 10 cards: 2 rows of 5; card 0 in front on the lower row, card 6 one column on, upper row.
  const CardPose first = cyl.place(0, 10, p);
  EXPECT_FLOAT_EQ(first.qw, 1.0f);
  EXPECT_NEAR(first.x, 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(first.z, r);
  EXPECT_FLOAT_EQ(first.y, 0.45f - 1.0f);  // h/2 - H/2 with H = 2h + g
  const CardPose later = cyl.place(6, 10, p);
  const float theta = 2 * std::numbers::pi_v<float> / 5;
  EXPECT_NEAR(later.qy, std::sin(theta / 2), 1e-6);
  EXPECT_NEAR(later.x, r * std::sin(theta), 1e-5);
  EXPECT_NEAR(later.z, r * std::cos(theta), 1e-5);
  EXPECT_FLOAT_EQ(later.y, 1.1f + 0.45f - 1.0f);
  // Unit rotation.
  EXPECT_NEAR(later.qy * later.qy + later.qw * later.qw, 1.0f, 1e-6);
}

TEST(CylinderLayout, DistancesTakeTheLargestNeed) {
  const CylinderLayout cyl(10, 19);
  CardLayoutParams p = params();
  const float t = std::tan(p.fov_y / 2);
  const float r = *cyl.ring_radius(3, p);
  const float horizontal = (r + 0.8f) / (0.9f * p.aspect * t);
  const float corner = 0.45f / (0.9f * t) + r;  // no pitch, no row band: the front corners
  EXPECT_FLOAT_EQ(cyl.fit_distance(3, p), std::max(horizontal, corner));
  // Margins of 1 or more never divide by zero.
  p.horizontal_margin = 1.5f;
  p.vertical_margin = 2.0f;
  EXPECT_TRUE(std::isfinite(cyl.fit_distance(3, p)));
  EXPECT_FLOAT_EQ(cyl.near_distance(3, params(), false), 3.0f);
  EXPECT_FLOAT_EQ(cyl.near_distance(3, params(), true), std::min(3.0f, 0.3f * 0.8f / (p.aspect * t) + r));
}

TEST(GridLayout, ChoosesTheRowCountThatNeedsTheLeastDistance) {
  const GridLayout grid;
  CardLayoutParams p = params();
  EXPECT_TRUE(grid.is_flat());
  EXPECT_FALSE(grid.ring_radius(4, p));
  const auto none = grid.shape(0, p);
  EXPECT_EQ(none.rows, 1u);
  EXPECT_EQ(none.columns, 1u);
  const CardPose one = grid.place(0, 1, p);
  EXPECT_FLOAT_EQ(one.x, 0.0f);
  EXPECT_NEAR(one.y, 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(one.qw, 1.0f);
  // Square cards on a square viewport: four cards sit best in two rows of two.
  p.card_width = p.card_height = 1.0f;
  p.aspect = 1.0f;
  p.horizontal_margin = p.vertical_margin = 0.0f;
  const auto four = grid.shape(4, p);
  EXPECT_EQ(four.rows, 2u);
  EXPECT_EQ(four.columns, 2u);
  // Rows are centred on y = 0 without a row band, row 0 on top.
  EXPECT_FLOAT_EQ(grid.place(0, 4, p).y, 0.6f);
  EXPECT_FLOAT_EQ(grid.place(2, 4, p).y, -0.6f);
  EXPECT_FLOAT_EQ(grid.place(1, 4, p).x, 0.6f);
  // Two square cards on a square viewport need the same distance in one row
  // as in two: the tie keeps one row.
  p.gap = 0.0f;
  const float t = std::tan(p.fov_y / 2);
  const auto two = grid.shape(2, p);
  EXPECT_EQ(two.rows, 1u);
  EXPECT_FLOAT_EQ(two.distance, 1.0f / t);
  EXPECT_FLOAT_EQ(grid.near_distance(2, p, true), std::min(3.0f, 0.15f / t));
}

TEST(CardLayout, BothArrangementsBehindOneInterface) {
  std::unique_ptr<CardLayout> layout = std::make_unique<CylinderLayout>(10, 19);
  EXPECT_FALSE(layout->is_flat());
  layout = std::make_unique<GridLayout>();
  EXPECT_TRUE(layout->is_flat());
}

}  // namespace
}  // namespace dashboard
