/*
 * Checks the SVG reader at three levels: path data, transform lists and whole documents. Path
 * results go through outline, which turns the parsed segments back into text, so one string
 * comparison covers kinds, order and coordinates. Transforms are judged by where they send a
 * chosen point, and documents by their size and the transform their shapes end up with.
 */
#include "ui-icons/svg.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace svg = ui_icons::svg;
using K = svg::SegmentKind;

// The kinds and end points of a path, as a compact text: "M0,0 L10,0 Z".
std::string outline(std::string_view d) {
  auto segs = svg::parse_path_data(d);
  // A failed parse becomes text too, so the mismatch prints the parser's own message.
  if (!segs) return "error: " + segs.error();
  std::string out;
  for (const auto& s : *segs) {
    if (!out.empty()) out += ' ';
    auto pt = [](svg::Point p) {
      auto f = [](float v) {
        const float r = std::round(v * 100) / 100;
        std::string t = std::to_string(r);
        // to_string writes six decimals, so 10 arrives as "10.000000": the zeros go first, then
        // the bare point. A tiny negative rounds to "-0" and is written as "0".
        t.erase(t.find_last_not_of('0') + 1);
        if (t.back() == '.') t.pop_back();
        return t == "-0" ? std::string("0") : t;
      };
      return f(p.x) + "," + f(p.y);
    };
    switch (s.kind) {
      case K::MoveTo: out += "M" + pt(s.pts[0]); break;
      case K::LineTo: out += "L" + pt(s.pts[0]); break;
      // Control points come before the end point, which is last in pts.
      case K::QuadTo: out += "Q" + pt(s.pts[0]) + "/" + pt(s.pts[1]); break;
      case K::CubicTo: out += "C" + pt(s.pts[0]) + "/" + pt(s.pts[1]) + "/" + pt(s.pts[2]); break;
      case K::Close: out += "Z"; break;
    }
  }
  return out;
}

TEST(SvgPathData, CommandsAbsoluteRelativeAndRepeated) {
  // Expected arcs and reflections can be worked by hand. S mirrors the last control point (2,1)
  // about (3,0) to get (4,-1). A half circle of radius 5 becomes two cubics whose handles are 5 x
  // 0.5523 = 2.76 long.
  const struct { const char* d; const char* want; } cases[] = {
      {"M10 20L30 40", "M10,20 L30,40"},
      {"m10 20l5 5 5 5", "M10,20 L15,25 L20,30"},
      {"M0 0 10 0 10 10z", "M0,0 L10,0 L10,10 Z"},            // pairs after M are line-tos
      {"m1 1 2 2", "M1,1 L3,3"},                                 // ... relative after m
      {"M0 0H10V5h-3v-2", "M0,0 L10,0 L10,5 L7,5 L7,3"},
      {"M0,0C1,1,2,1,3,0S5,-1,6,0", "M0,0 C1,1/2,1/3,0 C4,-1/5,-1/6,0"},  // S reflects
      {"M0 0Q5 5 10 0T20 0", "M0,0 Q5,5/10,0 Q15,-5/20,0"},               // T reflects
      {"M0 0S1 1 2 0", "M0,0 C0,0/1,1/2,0"},                    // S after no cubic: current point
      {"M.5.5l.5-1e1", "M0.5,0.5 L1,-9.5"},                      // compact numbers
      {"M1.5.5 2-3", "M1.5,0.5 L2,-3"},
      {"M0 0L1 1ZL2 2", "M0,0 L1,1 Z M0,0 L2,2"},               // drawing after Z restarts at the start
      {"M0 0 Z M5 5", "M0,0 Z M5,5"},
      {"M0 0A5 5 0 0 1 10 0", "M0,0 C0,-2.76/2.24,-5/5,-5 C7.76,-5/10,-2.76/10,0"},
      {"M0 0a5 5 0 1110 0", "M0,0 C0,-2.76/2.24,-5/5,-5 C7.76,-5/10,-2.76/10,0"},  // compact flags
      {"M0 0A0 5 0 0 1 10 0", "M0,0 L10,0"},                     // zero radius: a line
      {"M0 0A5 5 0 0 1 0 0", "M0,0"},                            // to its own start: nothing
      {"M0 0A1 1 0 0 1 10 0", "M0,0 C0,-2.76/2.24,-5/5,-5 C7.76,-5/10,-2.76/10,0"},  // radii scaled up
  };
  for (const auto& c : cases) EXPECT_EQ(outline(c.d), c.want) << c.d;
}

TEST(SvgPathData, Errors) {
  // Covers drawing before any move, missing numbers, an unknown letter, a number after Z and an
  // arc flag that is neither 0 nor 1.
  for (const char* d : {"L0 0", "M0", "M0 0 L1", "M0 0 X", "M0 0 Z 5", "M0 0 A1 1 0 2 1 3 3", "M0 0 C1 1 2"}) {
    auto r = svg::parse_path_data(d);
    EXPECT_FALSE(r) << d;
  }
  // Empty path data is valid, not an error.
  EXPECT_TRUE(svg::parse_path_data(""));
}

TEST(SvgTransform, FunctionsCompose) {
  auto near = [](svg::Point p, float x, float y) { return std::fabs(p.x - x) < 1e-4 && std::fabs(p.y - y) < 1e-4; };
  auto t = svg::parse_transform("translate(10,20) scale(2)");
  ASSERT_TRUE(t);
  EXPECT_TRUE(near(t->apply({1, 1}), 12, 22));  // scale first, then translate
  auto r = svg::parse_transform("rotate(90 10 10)");
  ASSERT_TRUE(r);
  // (20,10) lies 10 to the right of the centre; a quarter turn with y pointing down puts it 10
  // below.
  EXPECT_TRUE(near(r->apply({20, 10}), 10, 20));
  auto m = svg::parse_transform("matrix(1 0 0 1 5 6) skewX(45)");
  ASSERT_TRUE(m);
  // The skew acts first, moving (0,10) to (10,10), and the matrix then adds (5,6).
  EXPECT_TRUE(near(m->apply({0, 10}), 15, 16));
  auto y = svg::parse_transform("scale(1,-1)");
  ASSERT_TRUE(y);
  EXPECT_LT(y->determinant(), 0);
  // rotate takes an angle alone or with both centre coordinates, so two numbers are refused.
  for (const char* bad : {"rotate(1 2)", "translate(", "shear(1)", "scale()"}) {
    EXPECT_FALSE(svg::parse_transform(bad)) << bad;
  }
}

TEST(SvgDocument, SizeFromViewBoxAndAttributes) {
  auto d = svg::parse("<svg viewBox='0 0 32 32'/>");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->width, 32);
  auto sized = svg::parse("<svg width='64px' height='64' viewBox='0 0 32 32'><rect width='32' height='32'/></svg>");
  ASSERT_TRUE(sized);
  EXPECT_EQ(sized->width, 64);
  // The rect is read as a Path, and its transform already includes the viewBox scale of 64 / 32 =
  // 2.
  const auto& path = std::get<svg::Path>(sized->root.children.at(0));
  EXPECT_FLOAT_EQ(path.transform.apply({32, 32}).x, 64);  // the viewBox maps onto the size
}

}  // namespace
