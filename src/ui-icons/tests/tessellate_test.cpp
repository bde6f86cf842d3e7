#include "ui-icons/tessellate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using ui_icons::IconMesh;
using ui_icons::tessellate_icon;
namespace svg = ui_icons::svg;

// Area covered by a triangle list (the union, when triangles do not overlap).
double area(const IconMesh& m, double scale = 1) {
  double a = 0;
  for (std::size_t i = 0; i + 2 < m.points.size(); i += 3) {
    const auto p = m.points[i], q = m.points[i + 1], r = m.points[i + 2];
    a += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2.0;
  }
  return a * scale * scale;
}

// Area of the body of a document laid in a 256 box, in document units².
double doc_area(const std::string& body) {
  auto m = tessellate_icon("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 256 256'>" + body + "</svg>");
  EXPECT_TRUE(m) << (m ? "" : m.error().message);
  return m ? area(*m, 256) : -1;
}

bool covers(const IconMesh& m, float x, float y) {
  for (std::size_t i = 0; i + 2 < m.points.size(); i += 3) {
    const auto a = m.points[i], b = m.points[i + 1], c = m.points[i + 2];
    const float d1 = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    const float d2 = (c.x - b.x) * (y - b.y) - (c.y - b.y) * (x - b.x);
    const float d3 = (a.x - c.x) * (y - c.y) - (a.y - c.y) * (x - c.x);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    if (!(neg && pos)) return true;
  }
  return false;
}

TEST(IconTessellation, FilledShapesMatchExactAreas) {
  const double pi = std::numbers::pi;
  const struct { const char* body; double want; double tol; } cases[] = {
      {"<rect x='28' y='28' width='200' height='100'/>", 20000, 1e-3},
      {"<circle cx='128' cy='128' r='100'/>", pi * 100 * 100, 0.01},
      {"<ellipse cx='128' cy='128' rx='100' ry='50'/>", pi * 100 * 50, 0.01},
      // A ring: two circles, the inner one cut out by the even-odd rule.
      {"<path d='M28 128a100 100 0 1 0 200 0a100 100 0 1 0-200 0zM78 128a50 50 0 1 0 100 0a50 50 0 1 0-100 0z'/>",
       pi * (100 * 100 - 50 * 50), 0.01},
      // Rounded corners take away (4 - pi) r² in all.
      {"<rect x='28' y='28' width='200' height='100' rx='20'/>", 20000 - (4 - pi) * 400, 0.01},
      // A radius given alone serves both axes; two give elliptic corners.
      {"<rect x='28' y='28' width='200' height='100' ry='20'/>", 20000 - (4 - pi) * 400, 0.003},
      {"<rect x='28' y='28' width='200' height='100' rx='20' ry='10'/>", 20000 - (4 - pi) * 200, 0.003},
      {"<polygon points='0,0 100,0 0,100'/>", 5000, 1e-3},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(doc_area(c.body), c.want, c.want * c.tol) << c.body;
  }
}

TEST(IconTessellation, EvenOddRuleWhateverTheDocumentSays) {
  // Two squares with the same winding, one inside the other: a hole.
  auto holed = tessellate_icon(
      "<svg viewBox='0 0 256 256'><path fill-rule='nonzero' d='M0 0H200V200H0ZM50 50H150V150H50Z'/></svg>");
  ASSERT_TRUE(holed);
  EXPECT_NEAR(area(*holed, 256), 200 * 200 - 100 * 100, 1);
  EXPECT_FALSE(covers(*holed, 100 / 256.f, 100 / 256.f));
  EXPECT_TRUE(covers(*holed, 25 / 256.f, 25 / 256.f));
  // A self-intersecting pentagram: the centre pentagon is left out.
  auto star = tessellate_icon(
      "<svg viewBox='0 0 256 256'><path d='M128 10L197 222L17 91H239L59 222Z'/></svg>");
  ASSERT_TRUE(star);
  EXPECT_FALSE(covers(*star, 128 / 256.f, 128 / 256.f));
  EXPECT_TRUE(covers(*star, 128 / 256.f, 40 / 256.f));
}

TEST(IconTessellation, StrokeCapsAndJoins) {
  const double pi = std::numbers::pi;
  // Round parts are polygons whose chords stay within the 0.25 tolerance, so
  // their area may fall short by up to perimeter x tolerance.
  const double round_slack = 2 * pi * 10 * ui_icons::kTolerance;
  const std::string line = "<path fill='none' stroke='#000' stroke-width='20' d='M50 100H150'";
  EXPECT_NEAR(doc_area(line + " stroke-linecap='butt'/>"), 2000, 1);
  EXPECT_NEAR(doc_area(line + " stroke-linecap='square'/>"), 2400, 1);
  EXPECT_NEAR(doc_area(line + " stroke-linecap='round'/>"), 2000 + pi * 100, round_slack);
  // A polyline with round caps: its outline includes both caps.
  EXPECT_NEAR(doc_area("<polyline fill='none' stroke='black' stroke-width='20' stroke-linecap='round' "
                       "points='50,100 100,100 150,100'/>"),
              2000 + pi * 100, round_slack);
  // A right-angle corner: the union of both bodies plus the join, without
  // double-counting the overlap.
  const std::string corner = "<path fill='none' stroke='black' stroke-width='20' d='M0 10H100V110'";
  EXPECT_NEAR(doc_area(corner + " stroke-linejoin='miter'/>"), 4000, 1);
  EXPECT_NEAR(doc_area(corner + " stroke-linejoin='bevel'/>"), 3950, 1);
  EXPECT_NEAR(doc_area(corner + " stroke-linejoin='round'/>"), 4000 - 100 + pi * 25, round_slack);
  // A half turn with a round join ends in a half disc beyond the turning
  // point, on whichever side the path came from.
  for (const char* d : {"M0 10H100H50", "M100 10H0H50"}) {
    EXPECT_NEAR(doc_area(std::string("<path fill='none' stroke='black' stroke-width='20' stroke-linejoin='round' d='") +
                         d + "'/>"),
                2000 + pi * 50, round_slack)
        << d;
  }
  // A sharp turn beyond the miter limit falls back to a bevel; miter-clip
  // keeps a cut miter, so it covers more than the bevel.
  const std::string sharp = "<path fill='none' stroke='black' stroke-width='20' d='M10 10L200 20L10 30'";
  const double bevel = doc_area(sharp + " stroke-linejoin='bevel'/>");
  EXPECT_NEAR(doc_area(sharp + " stroke-linejoin='miter'/>"), bevel, 0.5);
  EXPECT_GT(doc_area(sharp + " stroke-linejoin='miter-clip'/>"), bevel + 50);
  // A closed square outline is a ring: outer 120² minus inner 80².
  EXPECT_NEAR(doc_area("<rect x='20' y='20' width='100' height='100' fill='none' stroke='black' stroke-width='20'/>"),
              120 * 120 - 80 * 80, 1);
  // A zero-length sub-path with round caps is a dot.
  EXPECT_NEAR(doc_area("<path fill='none' stroke='black' stroke-width='20' stroke-linecap='round' d='M50 50Z'/>"),
              pi * 100, round_slack);
}

TEST(IconTessellation, FillAndStrokeAreIndependent) {
  const double fill_only = doc_area("<rect x='50' y='50' width='100' height='100'/>");
  const double stroke_only =
      doc_area("<rect x='50' y='50' width='100' height='100' fill='none' stroke='black' stroke-width='10'/>");
  const double both = doc_area("<rect x='50' y='50' width='100' height='100' stroke='black' stroke-width='10'/>");
  EXPECT_NEAR(fill_only, 10000, 1);
  EXPECT_NEAR(stroke_only, 110 * 110 - 90 * 90, 1);
  EXPECT_NEAR(both, fill_only + stroke_only, 1);  // fill first, then stroke, each its own triangles
}

TEST(IconTessellation, InheritanceTransformsAndCurrentColor) {
  const char* grouped =
      "<svg viewBox='0 0 256 256'><g fill='none' stroke='currentColor' stroke-width='16' "
      "stroke-linecap='round' transform='translate(10 0)'><g transform='scale(2)'>"
      "<line x1='10' y1='10' x2='60' y2='10'/></g></g></svg>";
  auto m = tessellate_icon(grouped);
  ASSERT_TRUE(m);
  // scale(2) doubles the stroke width too: 100 long, 32 wide, round caps r 16.
  EXPECT_NEAR(area(*m, 256), 100 * 32 + std::numbers::pi * 256, 2 * std::numbers::pi * 16 * ui_icons::kTolerance);
  EXPECT_TRUE(covers(*m, 30 / 256.f, 20 / 256.f));   // inside after translate+scale
  EXPECT_FALSE(covers(*m, 15 / 256.f, 60 / 256.f));
  // currentColor tessellates exactly as black.
  std::string black = grouped;
  black.replace(black.find("currentColor"), 12, "#000000");
  auto b = tessellate_icon(black);
  ASSERT_TRUE(b);
  EXPECT_EQ(m->points.size(), b->points.size());
  EXPECT_DOUBLE_EQ(area(*m), area(*b));
}

TEST(IconTessellation, NormalisesToTheLongerSide) {
  auto square = tessellate_icon("<svg viewBox='0 0 256 256'><rect width='256' height='256'/></svg>");
  ASSERT_TRUE(square);
  EXPECT_FLOAT_EQ(square->size.x, 1);
  EXPECT_FLOAT_EQ(square->size.y, 1);
  for (auto p : square->points) {
    EXPECT_GE(p.x, 0);
    EXPECT_LE(p.x, 1);
  }
  auto wide = tessellate_icon(
      "<svg width='2560' height='212.48' viewBox='0 0 2560 212.48'><rect width='2560' height='212.48'/></svg>");
  ASSERT_TRUE(wide);
  EXPECT_FLOAT_EQ(wide->size.x, 1);
  EXPECT_NEAR(wide->size.y, 0.083, 0.0005);
  float ymax = 0;
  for (auto p : wide->points) ymax = std::max(ymax, p.y);
  EXPECT_NEAR(ymax, 0.083, 0.0005);
}

TEST(IconTessellation, UnreadableDocumentsFailWithAMessage) {
  const char* bad[] = {
      "<svg viewBox='0 0 256 256'><path d='M0 0 L'/></svg>",
      "<svg viewBox='0 0 256 256'><path d='0 0 L10 10'/></svg>",
      "<svg viewBox='0 0 256 256'><rect width='x'/></svg>",
      "<svg viewBox='0 0 256 256'><rect width='9' height='9' rx='x'/></svg>",
      "<svg viewBox='0 0 256 256'><rect width='9' height='9' rx='2' ry='x'/></svg>",
      "<svg viewBox='0 0 256 256'><g transform='spin(3)'/></svg>",
      "<svg viewBox='0 0 256 256'><path d='M0 0' stroke-linecap='pointy'/></svg>",
      "<svg viewBox='0 0 256'/>",
      // Elements that would draw what the reader does not understand.
      "<svg viewBox='0 0 256 256'><defs><rect id='r' width='9' height='9'/></defs><use href='#r'/></svg>",
      "<svg viewBox='0 0 256 256'><a href='#'><rect width='9' height='9'/></a></svg>",
      "<svg viewBox='0 0 256 256'><g><svg><rect width='9' height='9'/></svg></g></svg>",
      "<svg><path d='M0 0'",
      "<html/>",
  };
  for (const char* doc : bad) {
    auto m = tessellate_icon(doc);
    EXPECT_FALSE(m) << doc;
    if (!m) {
      EXPECT_FALSE(m.error().message.empty());
    }
  }
  // Elements the icons never draw are skipped, not refused.
  auto skipped = tessellate_icon("<svg viewBox='0 0 8 8'><title>t</title><defs><rect width='8' height='8'/></defs>"
                                 "<text>hi</text><image href='x.png'/><editor:guide/><linearGradient/></svg>");
  ASSERT_TRUE(skipped);
  EXPECT_TRUE(skipped->points.empty());
}

}  // namespace

// Point counts come from coordinates of any size. Extreme ones (a control
// point near the float limit, a stroke wider than the tolerance can resolve)
// must give the capped count, not whatever an out-of-range cast happens to
// produce (undefined; on x86 the minimum, which kept one piece or eight).
TEST(IconTessellation, ExtremeCoordinatesSaturateTheCounts) {
  namespace tess = ui_icons::tess;
  using svg::LineCap;
  using svg::LineJoin;
  using svg::Point;
  using svg::SegmentKind;
  const float big = 1e38f, inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  const struct {
    const char* what;
    std::vector<svg::Segment> path;
    svg::Stroke stroke;  // width 0: the flattened outline is checked instead
    std::size_t want;    // points of the flattened line, or of the largest piece
  } cases[] = {
      {"quadratic, far control point", {{SegmentKind::MoveTo, {Point{0, 0}}}, {SegmentKind::QuadTo, {Point{big, 0}, Point{0, 1}}}},
       {.width = 0}, 1 + 1024},
      {"cubic, far control points",
       {{SegmentKind::MoveTo, {Point{0, 0}}}, {SegmentKind::CubicTo, {Point{big, 0}, Point{-big, 1}, Point{0, 2}}}},
       {.width = 0}, 1 + 1024},
      {"dot, round caps, vast width", {{SegmentKind::MoveTo, {Point{0, 0}}}, {SegmentKind::Close, {}}},
       {.width = 1e20f, .cap = LineCap::Round}, 256},
      {"corner, round join, vast width",
       {{SegmentKind::MoveTo, {Point{0, 0}}}, {SegmentKind::LineTo, {Point{10, 0}}}, {SegmentKind::LineTo, {Point{10, 10}}}},
       {.width = 1e20f, .join = LineJoin::Round}, 1 + 129},
      {"corner, round join, infinite width",
       {{SegmentKind::MoveTo, {Point{0, 0}}}, {SegmentKind::LineTo, {Point{10, 0}}}, {SegmentKind::LineTo, {Point{10, 10}}}},
       {.width = inf, .join = LineJoin::Round}, 1 + 129},
      {"quadratic, not-a-number control point",
       {{SegmentKind::MoveTo, {Point{0, 0}}}, {SegmentKind::QuadTo, {Point{nan, 0}, Point{0, 1}}}}, {.width = 0}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto lines = tess::flatten(c.path, ui_icons::kTolerance);
    ASSERT_EQ(lines.size(), 1u);
    if (c.stroke.width == 0) {
      EXPECT_EQ(lines[0].points.size(), c.want);
      continue;
    }
    std::size_t largest = 0;
    for (const auto& piece : tess::stroke_pieces(lines, c.stroke, ui_icons::kTolerance))
      largest = std::max(largest, piece.size());
    EXPECT_EQ(largest, c.want);
  }
}

// A document whose coordinates leave any drawing's range (past the float
// limit after a transform, not a number, or merely vast) never reaches the
// tessellator, whose sweep breaks on them: the shape is left out, as one the
// tessellator refused, and the document's other shapes are drawn.
TEST(IconTessellation, ShapesWithCoordinatesOutOfRangeAreLeftOut) {
  const char* sane = "<rect x='1' y='1' width='2' height='2'/>";
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"turned and scaled into points that are not numbers",
       "<g transform='rotate(45) scale(1e30)'><path d='M1e10 1e10 L2e10 0 L0 2e10 Z'/></g>"},
      {"an arc of vast radii", "<path d='M3e38 0A4e16 4e16 0 0 0 -3e38 3'/>"},
      {"a vast move and line", "<path d='M0 0 L1e30 0 L0 1e30 Z'/>"},
      {"a stroke of vast width", "<path d='M0 0 L4 0 L4 4' fill='none' stroke='#000' stroke-width='1e30'/>"},
      {"scaled past the float limit", "<g transform='scale(1e30)'><path d='M0 0 L1e10 0 L0 1e10 Z'/></g>"},
      {"a coordinate just past the range", "<path d='M0 0 L1000001 0 L0 4 Z'/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto alone = tessellate_icon("<svg viewBox='0 0 8 8'>" + c.body + "</svg>");
    ASSERT_TRUE(alone) << alone.error().message;
    EXPECT_TRUE(alone->points.empty());
    const auto beside = tessellate_icon("<svg viewBox='0 0 8 8'>" + c.body + sane + "</svg>");
    ASSERT_TRUE(beside);
    EXPECT_NEAR(area(*beside, 8), 4.0, 1e-3);
  }
  // Points that are not numbers, as the arc and stroke arithmetic can make
  // of vast inputs, reach the tessellator only through a document's
  // arithmetic; handed over directly they are refused alike.
  namespace tess = ui_icons::tess;
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  const std::vector<std::vector<svg::Point>> refused[] = {
      {{{0, 0}, {nan, 0}, {0, 1}}},
      {{{0, 0}, {inf, 0}, {0, 1}}},
      {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 0}, {2, 0}, {nan, nan}}},
  };
  for (const auto& contours : refused) {
    ui_icons::IconGeometry g;
    EXPECT_FALSE(tess::triangulate(contours, tess::Rule::EvenOdd, g));
  }
  // The range's own edge still draws.
  const auto edge = tessellate_icon("<svg viewBox='0 0 8 8'><path d='M0 0 L1000000 0 L0 4 Z'/></svg>");
  ASSERT_TRUE(edge);
  EXPECT_FALSE(edge->points.empty());
}
