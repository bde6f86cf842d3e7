/*
 * Computes card positions and camera distances for the two arrangements. In both, `shape` settles
 * rows and columns from the card count, and the other methods call it again instead of keeping a
 * result, so the same n and parameters must be passed to all of them for the answers to agree. The
 * cylinder picks its rows by thresholds, while the grid searches for the row count that lets the
 * camera stand closest.
 */
#include "dashboard/card_layout.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dashboard {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

float tan_half_fov(const CardLayoutParams& p) { return std::tan(p.fov_y / 2.0f); }
// The lower bounds here and in `safe_aspect` keep the divisors below above zero when the margin
// takes the whole width or the viewport has none.
float usable_width_share(const CardLayoutParams& p) { return std::max(1.0f - p.horizontal_margin, 0.01f); }
float safe_aspect(const CardLayoutParams& p) { return std::max(p.aspect, 0.01f); }

// Rounds up without forming a + b - 1, which could overflow. b must not be 0.
std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

}  // namespace

// ---- cylinder ----------------------------------------------------------------

CylinderLayout::Shape CylinderLayout::shape(std::uint64_t n, const CardLayoutParams& p) const {
  Shape s;
  s.rows = n < one_row_below_ ? 1 : n < two_rows_below_ ? 2 : 3;
  // At least three columns, so even a single card gets a ring with a real radius. With thresholds
  // 10 and 19, 9 cards make 1 row of 9, 10 make 2 rows of 5 and 19 make 3 rows of 7.
  s.columns = std::max<std::uint64_t>(ceil_div(n, s.rows), 3);
  // The circumference is one card width plus gap per column.
  s.radius = (p.card_width + p.gap) * static_cast<float>(s.columns) / kTwoPi;
  return s;
}

CardPose CylinderLayout::place(std::uint64_t index, std::uint64_t n, const CardLayoutParams& p) const {
  const Shape s = shape(n, p);
  const std::uint64_t column = index % s.columns;
  const std::uint64_t row = index / s.columns;
  const float theta = kTwoPi * static_cast<float>(column) / static_cast<float>(s.columns);
  const float rows = static_cast<float>(s.rows);
  const float total = rows * p.card_height + (rows - 1.0f) * p.gap;
  CardPose pose;
  // A turn by theta about the y axis takes half the angle in the quaternion. Card 7 of 12 on 2
  // rows of 6 is in column 1, so theta is 60 degrees, qy 0.5 and qw about 0.866.
  pose.qy = std::sin(theta / 2.0f);
  pose.qw = std::cos(theta / 2.0f);
  pose.x = s.radius * std::sin(theta);
  // Row 0 has the lowest y, and the rows are centred on 0: two rows of height 1 with gap 0.1 stand
  // at -0.55 and 0.55.
  pose.y = static_cast<float>(row) * (p.card_height + p.gap) + p.card_height / 2.0f - total / 2.0f;
  pose.z = s.radius * std::cos(theta);
  return pose;
}

std::optional<float> CylinderLayout::ring_radius(std::uint64_t n, const CardLayoutParams& p) const {
  return shape(n, p).radius;
}

float CylinderLayout::fit_distance(std::uint64_t n, const CardLayoutParams& p) const {
  const Shape s = shape(n, p);
  const float t = tan_half_fov(p);
  float need = (s.radius + p.card_width / 2.0f) / (usable_width_share(p) * safe_aspect(p) * t);
  const float v = std::max(1.0f - p.vertical_margin - 2.0f * p.row_band, 0.05f) * t;
  const float rows = static_cast<float>(s.rows);
  const float half_h = (rows * p.card_height + (rows - 1.0f) * p.gap) / 2.0f;
  const float cp = std::cos(p.pitch);
  const float sp = std::sin(p.pitch);
  // Tests the top and bottom edges at the front and back of the ring after the camera's pitch. A
  // point at height yp and depth zp fits from distance |yp| / v + zp, and the largest demand wins.
  for (const float y : {half_h, -half_h}) {
    for (const float z : {s.radius, -s.radius}) {
      const float yp = y * cp - z * sp;
      const float zp = y * sp + z * cp;
      need = std::max(need, std::fabs(yp) / v + zp);
    }
  }
  return need;
}

float CylinderLayout::near_distance(std::uint64_t n, const CardLayoutParams& p, bool enabled) const {
  if (!enabled) return 3.0f;
  const float r = shape(n, p).radius;
  // At this distance from the front card the view spans 30% of the card's width. The radius is
  // added because distances count from the axis; the result never exceeds 3.
  return std::min(3.0f, 0.3f * (p.card_width / 2.0f) / (safe_aspect(p) * tan_half_fov(p)) + r);
}

// ---- grid ----------------------------------------------------------------------

GridLayout::Shape GridLayout::shape(std::uint64_t n, const CardLayoutParams& p) const {
  const std::uint64_t count = std::max<std::uint64_t>(n, 1);
  const float t = tan_half_fov(p);
  auto distance_for = [&](std::uint64_t r) {
    const float rows = static_cast<float>(r);
    const float cols = static_cast<float>(ceil_div(count, r));
    const float vertical = (rows * p.card_height + (rows - 1.0f) * p.gap) / 2.0f /
                           (std::max(1.0f - p.vertical_margin - rows * p.row_band, 0.05f) * t);
    const float horizontal =
        (cols * p.card_width + (cols - 1.0f) * p.gap) / 2.0f / (usable_width_share(p) * safe_aspect(p) * t);
    const float larger = std::max(vertical, horizontal);
    return std::isnan(larger) ? vertical : larger;
  };
  // Tries every row count. Four 1 x 1 cards with no gap, margins or bands, aspect 1 and a 90
  // degree view need distance 2 in one row, 1 in two, 1.5 in three and 2 in four, so two rows win.
  // An n of 0 counts as one card.
  Shape best{1, count, distance_for(1)};
  for (std::uint64_t r = 2; r <= count; ++r) {
    const float d = distance_for(r);
    // Strictly smaller only: ties and NaN keep the smaller row count.
    if (d < best.distance) best = Shape{r, ceil_div(count, r), d};
  }
  return best;
}

float GridLayout::fit_distance(std::uint64_t n, const CardLayoutParams& p) const { return shape(n, p).distance; }

CardPose GridLayout::place(std::uint64_t index, std::uint64_t n, const CardLayoutParams& p) const {
  const Shape s = shape(n, p);
  const std::uint64_t column = index % s.columns;
  const std::uint64_t row = index / s.columns;
  // The band is a share of the view's height, so it is turned into world units at the fitted
  // distance before it is added to the row step.
  const float pitch = p.card_height + p.gap + 2.0f * tan_half_fov(p) * s.distance * p.row_band;
  CardPose pose;
  pose.x = (p.card_width + p.gap) * (static_cast<float>(column) - (static_cast<float>(s.columns) - 1.0f) / 2.0f);
  // The whole block is centred on 0 with each card's band above it, and row 0 is at the top,
  // unlike on the cylinder. A short last row fills from the left.
  pose.y = (static_cast<float>(s.rows) * pitch - p.gap) / 2.0f - (pitch - p.card_height - p.gap) -
           p.card_height / 2.0f - static_cast<float>(row) * pitch;
  pose.z = 0;
  return pose;
}

float GridLayout::near_distance(std::uint64_t, const CardLayoutParams& p, bool enabled) const {
  if (!enabled) return 3.0f;
  return std::min(3.0f, 0.3f * (p.card_width / 2.0f) / (safe_aspect(p) * tan_half_fov(p)));
}

}  // namespace dashboard
