// The fill cut: opaque interiors into depth layers, the rest blended.
#include "ui-paint/fillcut.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "ui-paint/retained.hpp"

namespace ui_paint {
namespace {

using render_core::Mesh;

struct Box {
  float x0, y0, x1, y1;
  friend bool operator==(const Box&, const Box&) = default;
};

std::vector<Box> boxes(const std::vector<MeshVertex>& v) {
  std::vector<Box> out;
  for (std::size_t i = 0; i + 6 <= v.size(); i += 6) {
    EXPECT_TRUE(retained::is_plain_quad(&v[i], 6));
    out.push_back({v[i].position[0], v[i].position[1], v[i + 2].position[0], v[i + 2].position[1]});
  }
  return out;
}

float covered(const std::vector<Box>& bs) {
  float a = 0;
  for (const Box& b : bs) a += (b.x1 - b.x0) * (b.y1 - b.y0);
  return a;
}

TEST(FillCut, OpaqueSquareRectBecomesInteriorAndRim) {
  Mesh m;
  m.fill_rect({10, 10, 100, 60}, {0, 0, 1, 1});
  FillCut cut;
  const FillCutStats st = cut.build(m.vertices, 400, 300, 0, false);
  ASSERT_EQ(cut.layers.size(), 9u);
  const auto inner = boxes(cut.layers[0]);
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(inner[0], (Box{16, 16, 110, 70})) << "clamped to the 16 px edge band";
  EXPECT_EQ(cut.layers[0][0].local[0], 6);
  EXPECT_EQ(cut.layers[0][0].size[0], 100);
  const auto rim = boxes(cut.blended);
  EXPECT_EQ(rim.size(), 3u) << "top-left, top, left; the rest lies inside the band";
  EXPECT_FLOAT_EQ(covered(rim) + covered(inner), 100 * 60);
  EXPECT_EQ(st.opaque_rects, 1u);
  EXPECT_EQ(st.interiors, 1u);
  for (std::size_t l = 1; l < 9; ++l) EXPECT_TRUE(cut.layers[l].empty());
}

TEST(FillCut, ShapesLeftWhole) {
  struct Case {
    const char* what;
    Mesh::Radii radii;
    float alpha;
    std::uint32_t FillCutStats::*counter;
  };
  const Case cases[] = {
      {"rounded 40x40 r16: insets of 24 leave nothing", {16, 16, 16, 16}, 1, &FillCutStats::whole_no_interior},
      {"translucent", {0, 0, 0, 0}, 0.9f, nullptr},
  };
  for (const Case& c : cases) {
    Mesh m;
    m.push_quad({100, 100, 40, 40}, c.radii, {1, 1, 1, c.alpha});
    FillCut cut;
    const FillCutStats st = cut.build(m.vertices, 400, 300, 0, false);
    EXPECT_EQ(cut.blended.size(), 6u) << c.what;
    EXPECT_EQ(std::memcmp(cut.blended.data(), m.vertices.data(), 6 * sizeof(MeshVertex)), 0) << c.what;
    EXPECT_EQ(st.interiors, 0u) << c.what;
    if (c.counter != nullptr) {
      EXPECT_EQ(st.*c.counter, 1u) << c.what;
    }
  }
  // Rounded corners inset each side by its larger radius plus 8.
  Mesh m;
  m.push_quad({100, 100, 100, 100}, {4, 10, 2, 6}, {1, 1, 1, 1});
  FillCut cut;
  cut.build(m.vertices, 400, 300, 0, false);
  const auto inner = boxes(cut.layers[0]);
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(inner[0], (Box{114, 118, 182, 186}));
  EXPECT_EQ(boxes(cut.blended).size(), 8u);
}

TEST(FillCut, LayersAndOcclusion) {
  // Two overlapping opaque rects: the second interior is one layer up.
  {
    Mesh m;
    m.fill_rect({50, 50, 100, 100}, {1, 0, 0, 1});
    m.fill_rect({100, 100, 100, 100}, {0, 1, 0, 1});
    FillCut cut;
    cut.build(m.vertices, 400, 400, 0, false);
    EXPECT_EQ(boxes(cut.layers[0]), (std::vector<Box>{{50, 50, 150, 150}}));
    EXPECT_EQ(boxes(cut.layers[1]), (std::vector<Box>{{100, 100, 200, 200}}));
  }
  // An opaque rect over an earlier translucent one keeps the largest part
  // that avoids it.
  {
    Mesh m;
    m.fill_rect({50, 50, 40, 200}, {1, 0, 0, 0.5f});
    m.fill_rect({60, 100, 200, 50}, {0, 1, 0, 1});
    FillCut cut;
    cut.build(m.vertices, 400, 400, 0, false);
    EXPECT_EQ(boxes(cut.layers[0]), (std::vector<Box>{{90, 100, 260, 150}}));
    EXPECT_FLOAT_EQ(covered(boxes(cut.blended)), 40 * 200 + 200 * 50 - 170 * 50);
  }
  // A rim piece blocks a later interior; a triangle too.
  {
    Mesh m;
    const render_core::Point tri[3] = {{20, 20}, {300, 20}, {20, 300}};
    m.push_translated(tri, 3, {0, 0}, {1, 1, 1, 1});
    m.fill_rect({100, 100, 50, 50}, {0, 1, 0, 1});
    FillCut cut;
    const FillCutStats st = cut.build(m.vertices, 400, 400, 0, false);
    EXPECT_EQ(st.whole_occluded, 1u);
    EXPECT_EQ(cut.blended.size(), 9u);
  }
}

TEST(FillCut, LayerCapAndPassCap) {
  // Ten stacked opaque rects: nine layers, the tenth left whole.
  Mesh m;
  for (int i = 0; i < 10; ++i) m.fill_rect({50.f + i, 50.f + i, 100, 100}, {1, 1, 1, 1});
  FillCut cut;
  FillCutStats st = cut.build(m.vertices, 400, 400, 0, false);
  for (std::size_t l = 0; l < 9; ++l) EXPECT_EQ(cut.layers[l].size(), 6u) << l;
  EXPECT_EQ(st.whole_layer_cap, 1u);

  // A comb of translucent teeth: the interior shrinks past them and settles
  // within the pass cap.
  Mesh comb;
  for (int i = 0; i < 20; ++i) comb.fill_rect({100.f + 10 * i, 100, 2, 300}, {1, 1, 1, 0.5f});
  comb.fill_rect({20, 20, 500, 500}, {1, 1, 1, 1});
  st = cut.build(comb.vertices, 600, 600, 0, false);
  EXPECT_EQ(st.interiors, 1u) << "the largest free slice wins at once";
  EXPECT_LE(st.passes_max, 17u);
}

TEST(FillCut, LegacyAndEmpty) {
  Mesh m;
  m.fill_rect({50, 50, 100, 100}, {1, 0, 0, 1});
  FillCut cut;
  cut.layers.resize(12);
  FillCutStats st = cut.build(m.vertices, 400, 400, 0, true);
  EXPECT_EQ(cut.layers.size(), 9u);
  for (const auto& l : cut.layers) EXPECT_TRUE(l.empty());
  EXPECT_EQ(cut.blended.size(), m.vertices.size());

  st = cut.build({}, 400, 400, 0, false);
  EXPECT_EQ(st.cols, 4u);
  EXPECT_EQ(st.rows, 4u);
  EXPECT_TRUE(cut.blended.empty());
  // Small shapes give a finer grid, capped at 256.
  Mesh tiny;
  for (int i = 0; i < 4; ++i) tiny.fill_rect({float(i), 0, 1, 1}, {1, 1, 1, 0.5f});
  st = cut.build(tiny.vertices, 10000, 100, 0, false);
  EXPECT_EQ(st.cols, 256u);
  EXPECT_EQ(st.rows, 100u);
  // The margin widens the edge band.
  m.vertices.clear();
  m.fill_rect({0, 0, 400, 400}, {1, 0, 0, 1});
  cut.build(m.vertices, 400, 400, 24, false);
  EXPECT_EQ(boxes(cut.layers[0]), (std::vector<Box>{{40, 40, 360, 360}}));
}

TEST(FillCut, GridCellsListTheirItemsInTheOrderAdded) {
  // The occlusion search takes the first blended item it meets in a cell,
  // so each cell must list its items in the order they were registered,
  // however the registrations of different cells interleave.
  CutGrid grid;
  CutItems items;
  grid.reset(4, 4, 400, 400);
  FillCut::add_item(grid, items, {0, 0, 200, 100}, 1, 0);    // cells 0, 1
  FillCut::add_item(grid, items, {100, 0, 300, 100}, 1, 0);  // cells 1, 2
  FillCut::add_item(grid, items, {0, 0, 100, 100}, 0, 2);    // cell 0
  FillCut::add_item(grid, items, {5, 5, 5, 50}, 1, 0);       // empty: nothing
  FillCut::add_item(grid, items, {150, 0, 160, 10}, 1, 0);   // cell 1
  const auto listed = [&](std::size_t cell) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t at = grid.first[cell]; at != CutGrid::kEnd; at = grid.entries[at].next)
      out.push_back(grid.entries[at].item);
    return out;
  };
  EXPECT_EQ(items.size(), 4u);
  EXPECT_EQ(listed(0), (std::vector<std::uint32_t>{0, 2}));
  EXPECT_EQ(listed(1), (std::vector<std::uint32_t>{0, 1, 3}));
  EXPECT_EQ(listed(2), (std::vector<std::uint32_t>{1}));
  EXPECT_TRUE(listed(3).empty());
  EXPECT_TRUE(listed(4).empty());
  grid.reset(2, 2, 400, 400);
  for (std::size_t cell = 0; cell < 4; ++cell) EXPECT_TRUE(listed(cell).empty()) << cell;
}

TEST(FillCut, ABuildDependsOnlyOnItsInput) {
  // A reused cut object answers what a fresh one does: nothing of an
  // earlier, larger build (its grid, its items) reaches the next.
  Mesh busy, page;
  for (int i = 0; i < 300; ++i)
    busy.push_quad({float(i % 30) * 13, float(i / 30) * 11, 12, 10}, {0, 0, 0, 0}, {1, 1, 1, i % 3 ? 1.0f : 0.5f});
  page.fill_rect({30, 30, 300, 200}, {1, 1, 1, 0.5f});
  page.fill_rect({20, 20, 340, 260}, {1, 0, 0, 1});
  page.push_quad({60, 60, 200, 150}, {6, 6, 6, 6}, {0, 1, 0, 1});
  FillCut reused, fresh;
  reused.build(busy.vertices, 400, 120, 0, false);
  const FillCutStats a = reused.build(page.vertices, 400, 300, 0, false);
  const FillCutStats b = fresh.build(page.vertices, 400, 300, 0, false);
  EXPECT_EQ(a.items, b.items);
  EXPECT_EQ(a.interiors, b.interiors);
  EXPECT_EQ(a.cols, b.cols);
  EXPECT_EQ(boxes(reused.blended), boxes(fresh.blended));
  for (std::size_t l = 0; l < kFillLayers; ++l) EXPECT_EQ(boxes(reused.layers[l]), boxes(fresh.layers[l])) << l;
  EXPECT_GT(a.interiors, 0u);
}

TEST(FillCut, ReleasedOutputsHoldNoStorageAndTheNextBuildIsWhole) {
  // A caller that copied the outputs out gives their storage back; the
  // object still builds as a fresh one does.
  Mesh page;
  page.fill_rect({20, 20, 340, 260}, {1, 0, 0, 1});
  page.push_quad({60, 60, 200, 150}, {6, 6, 6, 6}, {0, 1, 0, 1});
  page.fill_rect({30, 30, 300, 200}, {1, 1, 1, 0.5f});
  FillCut released, fresh;
  released.build(page.vertices, 400, 300, 0, false);
  ASSERT_FALSE(released.blended.empty());
  released.release_outputs();
  EXPECT_EQ(released.blended.capacity(), 0u);
  ASSERT_EQ(released.layers.size(), kFillLayers);
  for (const auto& l : released.layers) EXPECT_EQ(l.capacity(), 0u);
  const FillCutStats a = released.build(page.vertices, 400, 300, 0, false);
  const FillCutStats b = fresh.build(page.vertices, 400, 300, 0, false);
  EXPECT_EQ(a.interiors, b.interiors);
  EXPECT_GT(a.interiors, 0u);
  EXPECT_EQ(boxes(released.blended), boxes(fresh.blended));
  for (std::size_t l = 0; l < kFillLayers; ++l) EXPECT_EQ(boxes(released.layers[l]), boxes(fresh.layers[l])) << l;
}

}  // namespace
}  // namespace ui_paint
