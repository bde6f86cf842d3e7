// The icon set: the embedded source, lookup, placement, clipping and drawing.
#include "ui-icons/icon_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/panic.hpp"
#include "ui-icons/icon_source.hpp"

namespace ui_icons {
namespace {

using render_core::Mesh;
using render_core::Rect;

const IconSet& icons() {
  static const IconSet set = IconSet::build();
  return set;
}

double triangle_area(Vec2 a, Vec2 b, Vec2 c) {
  return std::fabs(double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y)) / 2;
}

double list_area(std::span<const Vec2> pts) {
  double s = 0;
  for (std::size_t i = 0; i + 2 < pts.size(); i += 3) s += triangle_area(pts[i], pts[i + 1], pts[i + 2]);
  return s;
}

TEST(IconSource, SlicesTileTheTextInIndexOrder) {
  const auto text = icon_source_text();
  std::size_t at = 0;
  for (std::size_t i = 0; i < kIconCount; ++i) {
    const auto& s = icon_slices()[i];
    EXPECT_EQ(s.file_name, kIconNames[i]) << i;
    EXPECT_EQ(s.offset, at) << kIconNames[i];
    const auto doc = text.substr(s.offset, s.length);
    // Each slice is one document, optionally preceded by a comment.
    const auto first = doc.find('<');
    ASSERT_NE(first, std::string_view::npos);
    EXPECT_TRUE(doc.substr(first).starts_with("<!--") || doc.substr(first).starts_with("<svg")) << kIconNames[i];
    EXPECT_EQ(doc.find("<svg"), doc.rfind("<svg")) << "one document per slice: " << kIconNames[i];
    at += s.length;
  }
  EXPECT_EQ(at, text.size());
}

TEST(IconSet, LookupByExactName) {
  for (std::size_t i = 0; i < kIconCount; ++i) EXPECT_EQ(IconSet::index_of(kIconNames[i]), i) << kIconNames[i];
  for (const char* miss : {"caret-righ", "Plus", "", "plus ", "caret-right-", "x-circle2", "platform-wordmarks",
                           "a-name-longer-than-any-icon-name-in-the-set"}) {
    EXPECT_EQ(IconSet::index_of(miss), 0u) << miss;
    EXPECT_EQ(&icons().lookup(miss), &icons().lookup("caret-right")) << miss;
  }
  EXPECT_EQ(&icons().lookup("plus"), &icons().at(3));
}

TEST(IconSet, EveryIconBuildsNormalisedTriangles) {
  for (std::size_t i = 0; i < kIconCount; ++i) {
    const IconMesh& m = icons().at(i);
    SCOPED_TRACE(std::string(kIconNames[i]));
    ASSERT_FALSE(m.points.empty());
    EXPECT_EQ(m.points.size() % 3, 0u);
    for (const Vec2 p : m.points) {
      ASSERT_TRUE(p.x >= 0 && p.x <= m.size.x && p.y >= 0 && p.y <= m.size.y) << p.x << "," << p.y;
    }
    EXPECT_GT(list_area(m.points), 0.01);
  }
  EXPECT_EQ(icons().lookup("development").size.x, 1.0f);
  const IconMesh& wide = icons().lookup("platform-wordmark");
  EXPECT_FLOAT_EQ(wide.size.x, 1.0f);
  EXPECT_NEAR(wide.size.y, 212.48 / 2560, 1e-6);
  // caret-right is exactly the filled triangle (88,40)-(184,128)-(88,216).
  const IconMesh& caret = icons().at(0);
  EXPECT_NEAR(list_area(caret.points) * 256 * 256, 96.0 * 176 / 2, 1e-2);
}

// The bounds of a triangle list and its mirror about the box's vertical
// (or horizontal) centre line.
struct Bounds {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};
Bounds bounds_of(std::span<const Vec2> pts) {
  Bounds b;
  for (const Vec2 p : pts) {
    b.x0 = std::min(b.x0, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x);
    b.y1 = std::max(b.y1, p.y);
  }
  return b;
}

// Icons drawn as a pair are mirror images: the same area, the bounds
// reflected about the box's centre line (carets left and right, up and
// down, the two turning arrows).
TEST(IconSet, PairedIconsAreMirrorImages) {
  const struct {
    const char* a;
    const char* b;
    bool vertical;  // mirrored top to bottom, else left to right
  } pairs[] = {{"caret-right", "caret-left", false},
               {"caret-down", "caret-up", true},
               {"arrow-clockwise", "arrow-counter-clockwise", false}};
  for (const auto& p : pairs) {
    const IconMesh& a = icons().lookup(p.a);
    const IconMesh& b = icons().lookup(p.b);
    ASSERT_NE(IconSet::index_of(p.b), 0u) << p.b << " is in the set";
    EXPECT_NEAR(list_area(a.points), list_area(b.points), list_area(a.points) * 0.02) << p.a << " / " << p.b;
    const Bounds ba = bounds_of(a.points), bb = bounds_of(b.points);
    const float tol = 2.0f / 256;
    if (p.vertical) {
      EXPECT_NEAR(ba.y0, 1 - bb.y1, tol) << p.b;
      EXPECT_NEAR(ba.y1, 1 - bb.y0, tol) << p.b;
      EXPECT_NEAR(ba.x0, bb.x0, tol) << p.b;
    } else {
      EXPECT_NEAR(ba.x0, 1 - bb.x1, tol) << p.b;
      EXPECT_NEAR(ba.x1, 1 - bb.x0, tol) << p.b;
      EXPECT_NEAR(ba.y0, bb.y0, tol) << p.b;
    }
  }
}

TEST(IconSet, AnUnreadableDocumentPanicsWithTheIconsName) {
  std::array<std::string_view, kIconCount> docs;
  docs.fill("<svg viewBox='0 0 256 256'/>");
  docs[5] = "<svg viewBox='0 0 256 256'><path d='M0 0 L'/></svg>";
  try {
    (void)IconSet::build_from(docs);
    FAIL() << "expected a panic";
  } catch (const base::Panic& p) {
    EXPECT_TRUE(p.message().starts_with("embedded icon SVG should tessellate: \"corners-out\": path data:")) << p.message();
  }
}

TEST(IconMeshPlace, CentredSquareAndQuarterTurn) {
  IconMesh m;
  m.points = {{0, 0}, {1, 0}, {0.5f, 0.25f}};
  m.size = {1, 0.5f};
  const auto placed = m.place(10, 20, 40, 20, 20);
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_FLOAT_EQ(placed[0].x, 20);  // 10 + (40 - 20) / 2
  EXPECT_FLOAT_EQ(placed[0].y, 20);
  EXPECT_FLOAT_EQ(placed[1].x, 40);
  EXPECT_FLOAT_EQ(placed[2].y, 25);  // a wide icon lies along the top of the square
  const auto turned = m.place_rotated(100, 200, 10);
  // (u, v) -> (x + (h - v) side, y + u side)
  EXPECT_FLOAT_EQ(turned[0].x, 105);
  EXPECT_FLOAT_EQ(turned[0].y, 200);
  EXPECT_FLOAT_EQ(turned[1].x, 105);
  EXPECT_FLOAT_EQ(turned[1].y, 210);
  EXPECT_FLOAT_EQ(turned[2].x, 102.5f);
  EXPECT_FLOAT_EQ(turned[2].y, 205);
}

TEST(ClipTriangles, KeepsTheInsideSplitAtTheEdges) {
  const std::vector<Vec2> tri = {{0, 0}, {10, 0}, {0, 10}};
  // Wholly inside (edges inclusive): the same triangle.
  auto same = clip_triangles(tri, 0, 0, 10, 10);
  ASSERT_EQ(same.size(), 3u);
  EXPECT_DOUBLE_EQ(list_area(same), 50);
  // Cut by x <= 5: a quadrilateral fanned into two triangles.
  auto cut = clip_triangles(tri, 0, 0, 5, 10);
  EXPECT_EQ(cut.size(), 6u);
  EXPECT_DOUBLE_EQ(list_area(cut), 50 - 12.5);
  for (auto p : cut) EXPECT_LE(p.x, 5);
  // Cut by all four planes: a box inside the triangle's corner.
  auto boxed = clip_triangles(tri, 1, 1, 4, 4);
  EXPECT_DOUBLE_EQ(list_area(boxed), 9);
  // Wholly outside, and a trailing partial triangle: nothing.
  EXPECT_TRUE(clip_triangles(tri, 20, 20, 30, 30).empty());
  const std::vector<Vec2> trailing = {{0, 0}, {10, 0}, {0, 10}, {1, 1}, {2, 2}};
  EXPECT_EQ(clip_triangles(trailing, -100, -100, 100, 100).size(), 3u);
}

class IconDraw : public ::testing::Test {
 protected:
  static constexpr Mesh::Colour kColour{0.25f, 0.5f, 0.75f, 0.8f};
  Mesh mesh;
};

TEST_F(IconDraw, PlusInAWideRectSitsInTheCentredSquare) {
  mesh.set_alpha(0.5f);
  icons().draw(mesh, "plus", {100, 50, 40, 20}, {0, 0, 1000, 1000}, kColour);
  const IconMesh& plus = icons().lookup("plus");
  ASSERT_EQ(mesh.vertices.size(), plus.points.size());
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const auto& v = mesh.vertices[i];
    EXPECT_FLOAT_EQ(v.position[0], 110 + plus.points[i].x * 20);
    EXPECT_FLOAT_EQ(v.position[1], 50 + plus.points[i].y * 20);
    EXPECT_EQ(v.size[0], 0);
    EXPECT_EQ(v.radii[0], 0);
    EXPECT_FLOAT_EQ(v.colour[2], 0.75f);
    EXPECT_FLOAT_EQ(v.colour[3], 0.4f);  // alpha x the mesh's alpha
  }
}

TEST_F(IconDraw, ClippingFollowsTheClipRect) {
  const Rect rect{0, 0, 48, 48};
  const IconMesh& icon = icons().lookup("squares-four");
  const double whole = list_area(icon.points) * 48 * 48;

  // A rect exactly equal to the clip takes the unclipped path: the placed
  // points, unchanged and in order.
  icons().draw(mesh, "squares-four", rect, rect, kColour);
  const auto placed = icon.place(0, 0, 48, 48, 48);
  ASSERT_EQ(mesh.vertices.size(), placed.size());
  for (std::size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(mesh.vertices[i].position[0], placed[i].x);

  // Half outside: only what lies inside, split at the clip's edge.
  mesh.clear();
  icons().draw(mesh, "squares-four", rect, {24, -10, 100, 100}, kColour);
  std::vector<Vec2> pts;
  for (const auto& v : mesh.vertices) {
    EXPECT_GE(v.position[0], 24);
    pts.push_back({v.position[0], v.position[1]});
  }
  EXPECT_NEAR(list_area(pts), whole / 2, whole * 1e-3);  // the drawing is symmetric

  // Wholly outside: nothing.
  mesh.clear();
  icons().draw(mesh, "squares-four", rect, {60, 60, 10, 10}, kColour);
  EXPECT_TRUE(mesh.vertices.empty());
}

// Drawing streams the triangles through a buffer on the stack: what it
// appends is exactly the placed-then-clipped list, for every icon and
// clip, after whatever the mesh already held.
TEST_F(IconDraw, DrawnPointsAreThePlacedAndClippedList) {
  const Rect rect{10, 20, 64, 40};
  const struct {
    const char* what;
    Rect clip;
  } clips[] = {{"inside", {0, 0, 200, 200}}, {"cut", {30, 25, 30, 20}}, {"outside", {300, 300, 5, 5}}};
  std::vector<Vec2> expected;
  for (std::size_t i = 0; i < kIconCount; ++i) {
    const IconMesh& icon = icons().at(i);
    for (const auto& c : clips) {
      mesh.clear();
      mesh.fill_rect({0, 0, 1, 1}, kColour);  // earlier content stays first
      const std::size_t before = mesh.vertices.size();
      icons().draw(mesh, kIconNames[i], rect, c.clip, kColour);
      const auto placed = icon.place(rect.x, rect.y, rect.w, rect.h, 40);
      expected.clear();
      if (std::string_view(c.what) == "inside")
        expected = placed;
      else
        clip_triangles(placed, c.clip.x, c.clip.y, c.clip.x + c.clip.w, c.clip.y + c.clip.h, expected);
      ASSERT_EQ(mesh.vertices.size() - before, expected.size()) << kIconNames[i] << " " << c.what;
      for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(mesh.vertices[before + k].position[0], expected[k].x) << kIconNames[i] << " " << c.what << k;
        EXPECT_EQ(mesh.vertices[before + k].position[1], expected[k].y) << kIconNames[i] << " " << c.what << k;
      }
    }
  }
}

// The appending forms add after what the list holds and give the same
// points as the returning forms.
TEST(IconMeshPlace, AppendingFormsReuseTheCallersList) {
  const IconMesh& icon = icons().lookup("gear");
  std::vector<Vec2> out = {{-1, -1}};
  icon.place(5, 6, 30, 20, 20, out);
  const auto placed = icon.place(5, 6, 30, 20, 20);
  ASSERT_EQ(out.size(), placed.size() + 1);
  EXPECT_TRUE(std::equal(placed.begin(), placed.end(), out.begin() + 1,
                         [](Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }));
  out.resize(1);
  icon.place_rotated(5, 6, 20, out);
  const auto turned = icon.place_rotated(5, 6, 20);
  ASSERT_EQ(out.size(), turned.size() + 1);
  EXPECT_EQ(out.back().x, turned.back().x);
  out.resize(1);
  clip_triangles(placed, 10, 10, 20, 20, out);
  EXPECT_EQ(out.size(), clip_triangles(placed, 10, 10, 20, 20).size() + 1);
  EXPECT_EQ(out[0].x, -1);
}

TEST_F(IconDraw, ANanRectAppendsNoUnplaceablePoints) {
  // With a NaN the rect is not known to lie inside the clip, so the points go
  // through the clipper, which keeps none it cannot place.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Rect r : {Rect{0, 0, 32, nan}, Rect{0, 0, nan, 32}, Rect{nan, 0, 32, 32}}) {
    mesh.clear();
    icons().draw(mesh, "x", r, {-1e9f, -1e9f, 2e9f, 2e9f}, kColour);
    for (const auto& v : mesh.vertices) {
      EXPECT_FALSE(std::isnan(v.position[0]) || std::isnan(v.position[1]));
    }
  }
}

}  // namespace
}  // namespace ui_icons
