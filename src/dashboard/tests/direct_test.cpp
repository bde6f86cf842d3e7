// Direct drawing: bodies written in place while unique, the flat recording
// (with the empty layout's hint), the cut path's recording, cuts and their
// sinks and card records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "dashboard/direct.hpp"
#include "dashboard/dialog.hpp"
#include "docking/tests/fake_content.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/tests/recorder.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-icons/testing/icons.hpp"

namespace dashboard {
namespace {

using docking::testing::FakeContent;

struct Rec {
  ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  docking::PanelCtx ctx;
  RecordPainter painter{test_fonts(), test_icons(), palette, ctx};
};

TEST(Bodies, WrittenInPlaceWhileUniqueElseReplaced) {
  DrawListPool pool;
  std::vector<DrawList> local;
  std::uint64_t fresh = 0;
  DrawList seed;
  seed.width = 300;
  seed.generation = 7;
  seed.base_vertices.resize(5);
  Body slot = Body::make(std::move(seed));
  const void* first = slot.identity();

  // Unique: the same body, emptied, size and generation kept.
  DrawList& same = body_mut(slot, local, &pool, fresh);
  EXPECT_EQ(slot.identity(), first);
  EXPECT_TRUE(same.base_vertices.empty());
  EXPECT_EQ(same.width, 300.0f);
  EXPECT_EQ(same.generation, 7u);
  EXPECT_EQ(fresh, 0u);

  // Shared with the render side: a new body; the old one is untouched.
  same.base_vertices.resize(3);
  Body held = slot;
  DrawList& other = body_mut(slot, local, &pool, fresh);
  EXPECT_NE(slot.identity(), held.identity());
  EXPECT_EQ(held->base_vertices.size(), 3u);
  EXPECT_TRUE(other.base_vertices.empty());
  EXPECT_EQ(other.width, 300.0f);
  EXPECT_EQ(fresh, 1u);  // nothing to recycle yet

  // With lists to recycle: the local free list first, then the pool.
  pool.give_back(DrawList{});
  local.push_back(DrawList{});
  Body held2 = slot;
  body_mut(slot, local, &pool, fresh);
  EXPECT_TRUE(local.empty());
  EXPECT_EQ(pool.size(), 1u);
  Body held3 = slot;
  body_mut(slot, local, &pool, fresh);
  EXPECT_EQ(pool.size(), 0u);
  EXPECT_EQ(fresh, 1u);
}

TEST(DirectRecording, EmptyDashboardGetsTheHintOthersDoNot) {
  Rec r;
  DashboardEntry empty = dialog::placeholder_content("Empty", nullptr);
  render_core::Mesh mesh, overlay;
  DrawList list;
  list.generation = 4;
  record_direct(*empty.content, r.painter, 100, 50, 800, 600, 1.0f, mesh, overlay, list);
  ASSERT_FALSE(list.base_glyphs.empty());
  // The hint starts 80 px left of and 10 px above the centre.
  const DrawGlyph& g = list.base_glyphs.front();
  EXPECT_NEAR(g.pen_x, 100 + 400 - 80, 1.0f);
  EXPECT_GT(g.pen_y, 50 + 300 - 10);
  EXPECT_LT(g.pen_y, 50 + 300 + 10);
  EXPECT_EQ(g.colour, 0xFF8A93A0u);
  EXPECT_EQ(g.size, 15.0f);
  EXPECT_EQ(list.width, 800.0f);
  EXPECT_EQ(list.generation, 5u);
  EXPECT_TRUE(list.cut_vertices.empty());

  // A dashboard with panes: its geometry, no hint.
  docking::testing::Fixture f;
  f.add("a");
  f.settle();
  DrawList full;
  record_direct(f.pane, r.painter, 0, 0, 1016, 616, 1.0f, mesh, overlay, full);
  EXPECT_FALSE(full.base_vertices.empty());
  for (const DrawGlyph& gl : full.base_glyphs) EXPECT_NE(gl.colour, 0xFF8A93A0u);
  // A size of 0 records at 1 x 1.
  DrawList tiny;
  record_direct(*empty.content, r.painter, 0, 0, 0, 0, 1.0f, mesh, overlay, tiny);
  EXPECT_EQ(tiny.width, 1.0f);
  EXPECT_EQ(tiny.height, 1.0f);
}

// A pane's pictures (a hub tab's avatars) reach the open dashboard's
// record as layer quads, in paint order with the fills painted with them;
// a dashboard that draws none keeps its fills in the geometry.
TEST(DirectRecording, APanesPicturesAreRecordedAsLayerQuads) {
  Rec r;
  render_core::Mesh mesh, overlay;
  docking::testing::Fixture f;
  const docking::PanelId a = f.add("a");
  f.settle();
  DrawList plain;
  record_direct(f.pane, r.painter, 0, 0, 1016, 616, 1.0f, mesh, overlay, plain);
  EXPECT_TRUE(plain.base_images.empty());
  EXPECT_TRUE(plain.overlay_images.empty());

  constexpr std::uint64_t kSam = 0x5A3;
  f.fake(a).photo = kSam;
  DrawList pictured;
  record_direct(f.pane, r.painter, 0, 0, 1016, 616, 1.0f, mesh, overlay, pictured);
  std::vector<std::uint64_t> keys;
  for (const DrawImage& im : pictured.base_images)
    if (im.image != 0) keys.push_back(im.image);
  ASSERT_EQ(keys, std::vector<std::uint64_t>{kSam}) << "the photo is drawn from the image table, once";
  const auto photo = std::find_if(pictured.base_images.begin(), pictured.base_images.end(),
                                  [](const DrawImage& im) { return im.image == kSam; });
  const docking::Rect at = f.rect_of(a);
  EXPECT_EQ(photo->rect[2], 30.0f);
  EXPECT_EQ(photo->rect[3], 30.0f);
  EXPECT_GE(photo->rect[0], at.x) << "inside the panel";
  EXPECT_GE(photo->rect[1], at.y);
  EXPECT_EQ(photo->visible, photo->rect) << "wholly shown";
  EXPECT_EQ(photo->radii, (std::array<float, 4>{10, 10, 10, 10}));
  EXPECT_EQ(photo->colour[3], 1.0f);
}

// A pane's pictures (a hub tab's avatars) reach a card's cut as its body's
// layer quads, however the cut runs (a card's as a job, the browser
// preview's inline), while the fill beneath a photo stays in the cut
// geometry; a dashboard that draws none carries no layer quads.
TEST(CutRecording, APanesPicturesReachTheCutAsLayerQuads) {
  Rec r;
  docking::testing::Fixture f;
  const docking::PanelId a = f.add("a");
  f.settle();
  constexpr std::uint64_t kSam = 0x5A3;
  auto keys = [](const DrawList& list) {
    std::vector<std::uint64_t> out;
    for (const DrawImage& im : list.base_images) out.push_back(im.image);
    return out;
  };
  auto job = [&] {
    CutRequest req;
    render_core::Mesh mesh;
    req.content = record_content(f.pane, r.painter, 1016, 616, 1.0f, 0, mesh, 3, nullptr);
    req.sequence = 3;
    req.scale = 1.0f;
    return run_cut_job(std::move(req)).first;
  };
  auto inline_cut = [&] {
    render_core::Mesh mesh;
    DrawList list;
    record_cut_inline(f.pane, r.painter, 1016, 616, 1.0f, 0, mesh, list, false);
    return list;
  };

  const CutResult plain = job();
  EXPECT_TRUE(plain.body->base_images.empty());
  const std::size_t plain_vertices = plain.body->base_vertices.size() + plain.body->cut_vertices.size();
  EXPECT_TRUE(inline_cut().base_images.empty());

  f.fake(a).photo = kSam;
  const CutResult pictured = job();
  ASSERT_EQ(keys(*pictured.body), std::vector<std::uint64_t>{kSam}) << "the photo is drawn from the image table";
  const DrawImage& photo = pictured.body->base_images[0];
  const docking::Rect at = f.rect_of(a);
  EXPECT_EQ(photo.rect[2], 30.0f);
  EXPECT_EQ(photo.rect[3], 30.0f);
  EXPECT_GE(photo.rect[0], at.x) << "inside the panel, where the pane painted it";
  EXPECT_GE(photo.rect[1], at.y);
  EXPECT_LE(photo.rect[0] + 30, at.x + at.width);
  EXPECT_LE(photo.rect[1] + 30, at.y + at.height);
  EXPECT_EQ(photo.visible, photo.rect);
  EXPECT_EQ(photo.radii, (std::array<float, 4>{10, 10, 10, 10}));
  EXPECT_EQ(photo.colour[3], 1.0f);
  EXPECT_GT(pictured.body->base_vertices.size() + pictured.body->cut_vertices.size(), plain_vertices)
      << "the tile's fill beneath the photo is cut with the rest";
  EXPECT_EQ(keys(inline_cut()), std::vector<std::uint64_t>{kSam}) << "the browser preview's cut keeps it too";
}

TEST(CutRecording, SparesRecycleAndCutsLandInSinks) {
  Rec r;
  docking::testing::Fixture f;
  f.add("a");
  f.settle();
  DashboardEntry entry = DashboardEntry::make("Cut", std::make_unique<docking::DockPane>(nullptr));
  entry.content->insert_content(std::make_unique<FakeContent>(f.log, "a"), 0, std::nullopt);
  {
    // Let the new panel fade in and settle its layout.
    render_core::Mesh m, o;
    DrawList scratch;
    for (int i = 0; i < 120; ++i) {
      entry.content->tick(1.0f / 60.0f);
      scratch.clear_arrays();
      record_direct(*entry.content, r.painter, 0, 0, 800, 480, 1.0f, m, o, scratch);
    }
  }
  CardRecord card = CardRecord::make(test_fonts(), "Cut", 16, 22, 12, 22);
  DrawListPool pool;
  std::uint64_t fresh = 0;

  record_for_cut(card, entry, r.painter, 800, 480, 1.0f, 0, &pool, fresh, false);
  ASSERT_TRUE(card.pending);
  EXPECT_EQ(card.pending->sequence, 1u);
  EXPECT_EQ(card.pending->id, entry.id);
  EXPECT_EQ(fresh, 1u);
  const std::size_t first_count = card.pending->content.vertices.size();
  // Not taken: the next recording recycles its list as a spare.
  record_for_cut(card, entry, r.painter, 800, 480, 1.0f, 0, &pool, fresh, false);
  EXPECT_EQ(fresh, 1u);
  EXPECT_EQ(card.pending->sequence, 2u);
  // The recording's storage went with the request, none stays on the card;
  // the second one was reserved at the first one's count, so the same
  // content fills it exactly, with no room grown past it.
  EXPECT_EQ(card.mesh.vertices.capacity(), 0u);
  EXPECT_EQ(card.last_vertices, first_count);
  EXPECT_EQ(card.pending->content.vertices.size(), first_count);
  EXPECT_EQ(card.pending->content.vertices.capacity(), first_count);

  CutRequest req = std::move(*card.pending);
  card.pending.reset();
  const std::size_t recorded = req.content.vertices.size();
  EXPECT_GT(recorded, 0u);
  auto [result, sink] = run_cut_job(std::move(req));
  EXPECT_EQ(sink, card.slots[0].sink);
  EXPECT_EQ(result.sequence, 2u);
  EXPECT_EQ(result.body->generation, 2u);
  EXPECT_EQ(result.body->width, 800.0f);
  EXPECT_EQ(result.body->cut_ends.size(), result.stats.pieces);
  if (!result.body->cut_ends.empty()) {
    EXPECT_EQ(result.body->cut_ends.back(), result.body->cut_vertices.size());
  }
  // The cut object comes back holding none of the cut: the body has it.
  ASSERT_TRUE(result.fill);
  EXPECT_EQ(result.fill->blended.capacity(), 0u);
  for (const auto& l : result.fill->layers) EXPECT_EQ(l.capacity(), 0u);
  EXPECT_FALSE(result.body->base_vertices.empty());
  // The sink holds one result; a newer one replaces it and is counted.
  EXPECT_TRUE(sink->put(std::move(result)));
  EXPECT_FALSE(sink->put(CutResult{}));
  EXPECT_EQ(sink->replacements(), 1u);
  EXPECT_TRUE(sink->take());
  EXPECT_FALSE(sink->holds());
}

TEST(CutRecording, TheContentsFloatingItemsTravelAsTextItems) {
  Rec r;
  DashboardEntry entry = DashboardEntry::make("Lit", std::make_unique<docking::DockPane>(nullptr));
  docking::DashboardContent& c = *entry.content;
  auto log = std::make_shared<docking::testing::Log>();
  const auto [ok_a, a] = c.insert_content(std::make_unique<FakeContent>(log, "a"), 0, std::nullopt);
  const auto [ok_b, b] = c.insert_content(std::make_unique<FakeContent>(log, "b"), a, docking::Side::Right);
  ASSERT_TRUE(ok_a && ok_b);
  render_core::Mesh m, o;
  auto frames = [&](int n) {
    DrawList scratch;
    for (int i = 0; i < n; ++i) {
      c.tick(1.0f / 60.0f);
      scratch.clear_arrays();
      record_direct(c, r.painter, 0, 0, 800, 480, 1.0f, m, o, scratch);
    }
  };
  frames(120);
  CardRecord card = CardRecord::make(test_fonts(), "Lit", 16, 22, 12, 22);
  std::uint64_t fresh = 0;
  // Nothing floats over an unlit dashboard.
  record_for_cut(card, entry, r.painter, 800, 480, 1.0f, 0, nullptr, fresh, false);
  ASSERT_TRUE(card.pending);
  EXPECT_TRUE(card.pending->content.extra_texts.empty());

  // A spotlight on `a` shades `b`: the shade is recorded as a text item in
  // the cut's coordinates, and the cut carries it into the body.
  c.set_spotlight(a);
  frames(60);
  record_for_cut(card, entry, r.painter, 800, 480, 1.0f, 0, nullptr, fresh, false);
  const std::vector<docking::Quad> quads = c.overlay_quads();
  ASSERT_EQ(quads.size(), 1u);
  const std::vector<DrawText> items = card.pending->content.extra_texts;
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0], item_record(quads[0], ui_paint::Rect{0, 0, 800, 480}));
  EXPECT_TRUE(items[0].text.empty());
  EXPECT_GT(items[0].rects[0][0], 400.0f);  // over `b`, the right half
  EXPECT_GT(items[0].rgba[3], 0);
  CutRequest req = std::move(*card.pending);
  card.pending.reset();
  auto [result, sink] = run_cut_job(std::move(req));
  ASSERT_EQ(result.body->extra_texts.size(), 1u);
  EXPECT_EQ(result.body->extra_texts, items);
  (void)b;
}

TEST(CutRecording, FloatingItemsAsTextRecords) {
  // Colour channels round to bytes and clamp; the item's alpha multiplies
  // the colour's.
  struct Case {
    docking::Linear colour;
    float alpha;
    std::array<std::uint8_t, 4> rgba;
  } cases[] = {
      {{0.5f, 1.2f, -0.1f, 1.0f}, 1.0f, {128, 255, 0, 255}},
      {{0.0f, 0.0f, 0.0f, 0.5f}, 0.5f, {0, 0, 0, 64}},
      {{std::nanf(""), 1.0f, 0.2f, 1.0f}, 2.0f, {0, 255, 51, 255}},
  };
  for (const Case& k : cases) {
    const docking::Quad q{{10, 20, 30, 40}, k.colour, {1, 2, 3, 4}, k.alpha};
    const DrawText t = item_record(q, {0, 0, 800, 480});
    EXPECT_EQ(t.rgba, k.rgba) << k.alpha;
    EXPECT_EQ(t.size, 0.0f);
    EXPECT_EQ(t.rects[0], (std::array<float, 4>{10, 20, 30, 40}));
    EXPECT_EQ(t.rects[1], (std::array<float, 4>{0, 0, 800, 480}));
    EXPECT_EQ(t.rects[2], (std::array<float, 4>{1, 2, 3, 4}));
  }
}

TEST(CutRecording, PoolThreadsLandWhileTheFrameThreadTakes) {
  // Cut jobs on two workers land in one sink the frame thread drains.
  auto sink = std::make_shared<CutSink>();
  std::atomic<int> landed{0};
  auto worker = [&] {
    for (int i = 0; i < 200; ++i) {
      CutRequest req;
      req.sink = sink;
      req.content.vertices.resize(6);
      req.sequence = std::uint64_t(i);
      auto [res, s] = run_cut_job(std::move(req));
      s->put(std::move(res));
      ++landed;
    }
  };
  std::thread a(worker), b(worker);
  int taken = 0;
  while (landed.load() < 400) {
    if (sink->take()) ++taken;
  }
  a.join();
  b.join();
  if (sink->take()) ++taken;
  EXPECT_EQ(std::uint64_t(taken) + sink->replacements(), 400u);
}

TEST(CardRecords, MadeEmptyWithMeasuredTitle) {
  const CardRecord c = CardRecord::make(test_fonts(), "Risk overview", 16, 22, 12, 22);
  const auto [w, h] = pill_extent(test_fonts(), "Risk overview", 16, 22, 12, 22);
  EXPECT_EQ(c.title_width, w);
  EXPECT_GT(w, 24.0f);
  EXPECT_EQ(h, 22.0f);
  for (const RecordingSlot& s : c.slots) {
    ASSERT_TRUE(s.body);
    EXPECT_TRUE(s.body.is_unique());
    ASSERT_TRUE(s.sink);
    EXPECT_FALSE(s.sink->holds());
  }
  EXPECT_FALSE(c.presence.present());
  EXPECT_EQ(c.placement.cursor_a, -1);
  EXPECT_TRUE(std::isnan(c.placement.value_a));
  EXPECT_FALSE(c.pending);
  EXPECT_EQ(c.mesh.alpha(), 1.0f);
}

}  // namespace
}  // namespace dashboard
