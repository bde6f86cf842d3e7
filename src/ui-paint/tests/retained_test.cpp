// Retained text flushing and the station split of recorded vertex lists.
#include "ui-paint/retained.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <limits>

#include "text-engine/testing/fonts.hpp"

namespace ui_paint {
namespace {

using render_core::Mesh;
using render_core::MeshVertex;
using retained::clip_polygon_into;
using retained::is_plain_quad;
using retained::split_at_stations;

// Checks how recorded vertices are cut at station boundaries and how retained text is turned into
// glyphs. The split treats six vertices that form a plain quad as a rect and cuts it into strips;
// other vertices are taken three at a time and clipped as triangles, with clip_polygon_into
// cutting at one vertical line. A station is width / stations wide, so 64 over 4 puts boundaries
// at 16, 32 and 48. On the text side, labels and runs are queued in a RetainedText, and flush
// rewrites the glyph batch from that queue.
const Mesh::Colour kMeshRed{1, 0, 0, 1};

// Goes through Mesh::push_quad so that the input has the exact vertex layout the recogniser looks
// for. Vertex 0 is the top left corner and vertex 2 the bottom right, which the strip checks rely
// on.
std::vector<MeshVertex> quad(float x, float y, float w, float h, Mesh::Radii radii = {0, 0, 0, 0}) {
  Mesh m;
  m.push_quad({x, y, w, h}, radii, kMeshRed);
  return m.vertices;
}

// Local equals position, so after a cut the two must still agree if both were interpolated alike.
// The red value marks a vertex so that colour interpolation can be followed too.
MeshVertex point(float x, float y, float r = 0) {
  return MeshVertex{{x, y}, {x, y}, {0, 0}, {0, 0, 0, 0}, {r, 0, 0, 1}};
}

// Sums half the absolute cross product of each triangle, so winding does not matter and pieces
// cannot cancel out. Writing i + 2 < size, and not size − 2, avoids unsigned wrap on short lists.
float tri_area(const std::vector<MeshVertex>& v) {
  float a = 0;
  for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
    const float* p = v[i].position;
    const float* q = v[i + 1].position;
    const float* r = v[i + 2].position;
    a += std::abs((q[0] - p[0]) * (r[1] - p[1]) - (r[0] - p[0]) * (q[1] - p[1])) / 2;
  }
  return a;
}

TEST(PlainQuad, RecognisesPushQuadOutputOnly) {
  EXPECT_TRUE(is_plain_quad(quad(1, 2, 3, 4)));
  // Rounded corners do not disqualify a quad; what counts is that all six vertices agree on them.
  EXPECT_TRUE(is_plain_quad(quad(1, 2, 3, 4, {2, 2, 2, 2})));
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*spoil)(std::vector<MeshVertex>&);
  };
  const Case cases[] = {
      {"moved corner", [](std::vector<MeshVertex>& v) { v[5].position[0] += 1; }},
      {"other colour", [](std::vector<MeshVertex>& v) { v[4].colour[1] = 0.5f; }},
      {"other radii", [](std::vector<MeshVertex>& v) { v[2].radii[3] = 1; }},
      {"other size", [](std::vector<MeshVertex>& v) { v[1].size[0] = 9; }},
      {"NaN", [](std::vector<MeshVertex>& v) { v[0].position[0] = std::numeric_limits<float>::quiet_NaN(); }},
      {"too few", [](std::vector<MeshVertex>& v) { v.pop_back(); }},
  };
  for (const Case& c : cases) {
    // Starts from a fresh valid quad each time, so each rejection is caused by that one change
    // alone.
    auto v = quad(1, 2, 3, 4);
    c.spoil(v);
    EXPECT_FALSE(is_plain_quad(v)) << c.what;
  }
  EXPECT_FALSE(is_plain_quad(quad(5, 5, 0, 4))) << "zero width";
}

TEST(StationSplit, RectsAreCutIntoStripsKeepingTheirCoverage) {
  struct Case {
    float x0, x1, width;
    std::uint32_t stations;
    std::vector<float> edges;  // strip edges, left to right
  };
  // In the first row the station width is 64 / 4 = 16, so 10..50 is cut at 16, 32 and 48 into four
  // strips. In the last row the zeros are raised to 1, giving one station of width 1 that holds
  // the whole rect.
  const Case cases[] = {
      {10, 50, 16 * 4, 4, {10, 16, 32, 48, 50}},
      {18, 30, 64, 4, {18, 30}},            // within one station: unchanged
      {16, 32, 64, 4, {16, 32}},            // on boundaries: one strip
      {0.25f, 0.75f, 0, 0, {0.25f, 0.75f}},  // width 0 → 1, stations 0 → 1
  };
  for (const Case& c : cases) {
    const auto in = quad(c.x0, 3, c.x1 - c.x0, 7, {4, 4, 4, 4});
    std::vector<MeshVertex> out;
    split_at_stations(in, c.width, c.stations, out);
    ASSERT_EQ(out.size(), (c.edges.size() - 1) * 6) << c.x0;
    if (c.edges.size() == 2) {
      // A rect that needs no cut must come through byte for byte, which is stricter than comparing
      // floats.
      for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(std::memcmp(&out[i], &in[i], sizeof(MeshVertex)), 0);
    }
    for (std::size_t s = 0; s + 1 < c.edges.size(); ++s) {
      const MeshVertex* q = &out[s * 6];
      EXPECT_TRUE(is_plain_quad(q, 6));
      EXPECT_EQ(q[0].position[0], c.edges[s]);
      EXPECT_EQ(q[2].position[0], c.edges[s + 1]);
      // Local coordinates stay relative to the uncut rect, and size and radii remain those of the
      // whole. Restarting them in each strip would round the corners at every cut.
      EXPECT_EQ(q[0].local[0], c.edges[s] - c.x0);
      EXPECT_EQ(q[2].local[0], c.edges[s + 1] - c.x0);
      EXPECT_EQ(q[2].local[1], 7);
      EXPECT_EQ(q[0].size[0], c.x1 - c.x0);
      EXPECT_EQ(q[0].radii[2], 4);
    }
  }
  // The worked example: the second strip's locals are 6 and 22.
  std::vector<MeshVertex> out;
  split_at_stations(quad(10, 0, 40, 5), 64, 4, out);
  EXPECT_EQ(out[6].local[0], 6);
  EXPECT_EQ(out[8].local[0], 22);
}

TEST(StationSplit, TrianglesAreClippedAtBoundaries) {
  // A vertex exactly on a boundary, the rest on one side: unchanged.
  {
    // The triangle spans 16..30, inside the station 16..32. Touching the boundary at 16 is not
    // crossing it, so no cut is made.
    std::vector<MeshVertex> in = {point(16, 0), point(30, 0), point(20, 9)};
    std::vector<MeshVertex> out;
    split_at_stations(in, 64, 4, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(std::memcmp(out.data(), in.data(), 3 * sizeof(MeshVertex)), 0);
  }
  // A triangle over three boundaries: every output triangle within one
  // station, the area kept, colours interpolated at the cuts.
  std::vector<MeshVertex> in = {point(2, 0, 0), point(60, 0, 1), point(2, 40, 0)};
  std::vector<MeshVertex> out;
  split_at_stations(in, 64, 4, out);
  ASSERT_GT(out.size(), 3u);
  ASSERT_EQ(out.size() % 3, 0u);
  EXPECT_NEAR(tri_area(out), tri_area(in), 1e-2);
  for (std::size_t i = 0; i < out.size(); i += 3) {
    float lo = 1e9, hi = -1e9;
    for (int k = 0; k < 3; ++k) {
      lo = std::min(lo, out[i + k].position[0]);
      hi = std::max(hi, out[i + k].position[0]);
    }
    // For a piece from 16 to 32 both sides give 1. One from 10 to 20 gives 0 and 1 and fails, and
    // so does a sliver with no width at x = 16, which gives 1 and 0.
    EXPECT_EQ(std::floor(lo / 16), std::ceil(hi / 16) - 1) << "triangle " << i / 3 << " spans a boundary";
  }
  for (const MeshVertex& v : out) {
    // Both corners at x = 2 have red 0 and the one at x = 60 has red 1, so red depends on x alone:
    // a cut at 16 gives 14 / 58, about 0.24.
    EXPECT_NEAR(v.colour[0], (v.position[0] - 2) / 58, 1e-5) << "colour follows x along the top edge";
    EXPECT_EQ(v.local[0], v.position[0]);
  }
  // Leftover vertices (fewer than three) are ignored.
  std::vector<MeshVertex> two = {point(0, 0), point(1, 1)};
  // Emptied first, so that triangles from the earlier split cannot be taken for output of this
  // call.
  out.clear();
  split_at_stations(two, 64, 4, out);
  EXPECT_TRUE(out.empty());
}

TEST(StationSplit, MixedListsKeepOrder) {
  auto in = quad(0, 0, 10, 10);
  in.push_back(point(40, 0));
  in.push_back(point(44, 0));
  in.push_back(point(42, 5));
  const auto q2 = quad(36, 0, 4, 4);
  in.insert(in.end(), q2.begin(), q2.end());
  std::vector<MeshVertex> out;
  split_at_stations(in, 64, 4, out);
  // Nothing here crosses a boundary, so 6 + 3 + 6 vertices come back. The triangle between the
  // quads shifts the second one to index 9, where it must still be found.
  ASSERT_EQ(out.size(), 15u);
  EXPECT_EQ(out[6].position[0], 40);
  // The quad at 36 comes after the triangle at 40: output follows the recorded order, which is the
  // painting order, and is not sorted by position.
  EXPECT_EQ(out[9].position[0], 36);
}

TEST(ClipPolygon, OnePlaneBothSides) {
  // One buffer for every cut, as the station split reuses its own: each
  // cut replaces what the last one left.
  std::vector<MeshVertex> out = {point(99, 99)};
  auto clip_polygon = [&](const std::vector<MeshVertex>& polygon, float b, bool keep_left) {
    clip_polygon_into(polygon, b, keep_left, out);
    // Returns a copy, so the left half stays intact when the next cut overwrites the shared
    // buffer.
    return out;
  };
  const std::vector<MeshVertex> sq = {point(0, 0), point(10, 0), point(10, 10), point(0, 10)};
  const auto left = clip_polygon(sq, 4, true);
  const auto right = clip_polygon(sq, 4, false);
  // Cutting the 10 unit square at x = 4 leaves a four-cornered piece on both sides: two original
  // corners and two new points on the line.
  ASSERT_EQ(left.size(), 4u);
  ASSERT_EQ(right.size(), 4u);
  for (const auto& v : left) EXPECT_LE(v.position[0], 4);
  for (const auto& v : right) EXPECT_GE(v.position[0], 4);
  // Points on the line count for both sides.
  const std::vector<MeshVertex> touching = {point(4, 0), point(8, 0), point(8, 5)};
  EXPECT_EQ(clip_polygon(touching, 4, false).size(), 3u);
  // The triangle lies on the right of the line, so keeping the left side leaves at most points at
  // x = 4, which cover nothing.
  const auto sliver = clip_polygon(touching, 4, true);
  for (const auto& v : sliver) EXPECT_EQ(v.position[0], 4) << "only the touching point, no area";
}

TEST(RetainedText, FlushDrawsLabelsThenRunsClipped) {
  FontSystem& fonts = test_fonts();
  text_engine::Buffer a(text_engine::Metrics{14, 18});
  // The label's buffer is not shaped here, yet its glyphs are expected below, so flush has to
  // shape it with the fonts it is given. The run's buffer is shaped in advance.
  a.set_text("Ab", text_engine::Attrs{});
  text_engine::Buffer b(text_engine::Metrics{14, 18});
  b.set_text("xyz", text_engine::Attrs{});
  b.shape(fonts);

  RetainedText rt;
  GlyphBatch batch;
  batch.glyphs.resize(5);  // stale content is dropped
  // The clip used is the overlap of the label's rect and its outer clip: 10..110 by 20..60 against
  // 0..50 leaves 40 by 30 at (10, 20). The second label ends at 110, short of its clip at 200, and
  // is dropped.
  rt.labels.push_back({RetainedLabel{&a, Rect{10, 20, 100, 40}, 0xff102030}, Rect{0, 0, 50, 50}});
  rt.labels.push_back({RetainedLabel{&a, Rect{10, 20, 100, 40}, 0xff102030}, Rect{200, 0, 50, 50}});  // outside
  // The run's 0.5 scales the colour's alpha from 0x80 to 0x40 and leaves the other bytes alone.
  rt.runs.push_back(RetainedRun{&b, 5, 6, Rect{0, 0, 300, 300}, 0x80405060, 0.5f});
  rt.runs.push_back(RetainedRun{&b, 5, 6, Rect{0, 0, 300, 0}, 0xff405060, 1});  // zero-height clip
  rt.flush(fonts, batch);
  // Two glyphs from "Ab" and three from "xyz"; the label outside its clip and the run with the
  // flat clip add none.
  ASSERT_EQ(batch.glyphs.size(), 5u);
  const GlyphInstance& g0 = batch.glyphs[0];
  EXPECT_EQ(g0.colour, 0xff102030u);
  EXPECT_EQ(g0.origin_x, 10);
  // Labels are centred vertically in their rect. The height is read after flush, once the buffer
  // has been laid out.
  EXPECT_FLOAT_EQ(g0.origin_y, 20 + (40 - text_height(a)) * 0.5f);
  EXPECT_EQ(g0.clip_x, 10);
  EXPECT_EQ(g0.clip_y, 20);
  EXPECT_EQ(g0.clip_w, 40);
  EXPECT_EQ(g0.clip_h, 30);
  // Labels are written first, so index 2 is the first glyph of the run.
  const GlyphInstance& g2 = batch.glyphs[2];
  EXPECT_EQ(g2.origin_x, 5);
  EXPECT_EQ(g2.colour, 0x40405060u) << "run alpha scales the colour's alpha";
  EXPECT_EQ(g2.clip_w, 300);
  // Clearing empties the queue but not the batch; the next flush is what removes the old glyphs
  // from it.
  rt.clear();
  rt.flush(fonts, batch);
  EXPECT_TRUE(batch.glyphs.empty());
}

// A painter's text runs, queued as they were written: the glyphs keep each
// run's origin, clip, colour (its alpha already carries the painter's
// opacity) and scale; a run without a layout is passed over.
TEST(RetainedText, PaintedRunsFlushAtTheirOwnScale) {
  FontSystem& fonts = test_fonts();
  text_engine::Buffer b(text_engine::Metrics{14, 18});
  b.set_text("xyz", text_engine::Attrs{});
  b.shape(fonts);
  std::vector<TextRun> painted = {
      TextRun{&b, 10, 20, Rect{0, 0, 400, 400}, 0x80102030, 2},
      TextRun{nullptr, 0, 0, Rect{0, 0, 400, 400}, 0xff000000, 1},
      TextRun{&b, 30, 40, Rect{0, 0, 400, 400}, 0xff405060, 1},
  };
  RetainedText rt;
  rt.add_runs(painted);
  GlyphBatch batch;
  rt.flush(fonts, batch);
  ASSERT_EQ(batch.glyphs.size(), 6u);
  // Emits the two valid runs directly with the same arguments, so the queued path is compared with
  // the plain one glyph by glyph, in order.
  std::vector<GlyphInstance> direct;
  emit_glyphs(b, 10, 20, 2, painted[0].clip, 0x80102030, direct);
  emit_glyphs(b, 30, 40, 1, painted[2].clip, 0xff405060, direct);
  ASSERT_EQ(direct.size(), batch.glyphs.size());
  for (std::size_t i = 0; i < direct.size(); ++i) {
    EXPECT_EQ(batch.glyphs[i].scale, direct[i].scale) << i;
    EXPECT_EQ(batch.glyphs[i].origin_x, direct[i].origin_x) << i;
    EXPECT_EQ(batch.glyphs[i].colour, direct[i].colour) << i;
    EXPECT_EQ(batch.glyphs[i].glyph_x, direct[i].glyph_x) << i;
  }
  EXPECT_EQ(batch.glyphs[0].scale, 2);
  // The painter's opacity is already in this alpha. Applying it a second time, say at 0.5, would
  // turn 0x80 into 0x40.
  EXPECT_EQ(batch.glyphs[0].colour, 0x80102030u) << "queued at alpha 1: the colour is kept";
}

}  // namespace
}  // namespace ui_paint
