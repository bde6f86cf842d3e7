// Card pictures and their budget, and the whole dashboard frame from a
// scene, on the recording back end.
#include "dashboard-gfx/pictures.hpp"

#include <gtest/gtest.h>

#include "dashboard-gfx/dashboard_frame.hpp"
#include "dashboard-gfx/deck.hpp"
#include "dashboard-gfx/viewer_frame.hpp"
#include "gpu/testing/noop_device_test.hpp"
#include "mask_reply.hpp"
#include "perf/perf.hpp"
#include "viewer_gfx_fixture.hpp"
#include "viewer_scene.hpp"

namespace dashboard_gfx {
namespace {

constexpr auto kFormat = gpu::TextureFormat::Rgba8UnormSrgb;

TEST(Pictures, SlowLineAndMtexel) {
  EXPECT_FALSE(slow_picture_line(3, 1600, 960, 1.0f, 8.0f));
  const auto line = slow_picture_line(3, 1600, 960, 1.5f, 8.1f);
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, "[viewer] SLOW picture: panel 3 at 1600x960 density 1.5 from its record: 8.1 ms\n");
  EXPECT_EQ(mtexel(1200, 700), 0u);
  EXPECT_EQ(mtexel(1600, 960), 1u);
  EXPECT_EQ(mtexel(65535, 65535), 4294u);  // 64-bit product
}

TEST(Pictures, GhostScaleSteps) {
  const struct {
    float m, scale;
  } cases[] = {{1.3f, 1.25f}, {0.6f, 0.5625f}, {0.3f, 0.28125f}};
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(ghost_raster_scale(static_cast<std::uint32_t>(c.m * 1000), 100000, 1000, 1000, 2.0f), c.scale)
        << c.m;
  EXPECT_FLOAT_EQ(ghost_raster_scale(2000, 2000, 500, 500, 2.0f), 2.0f) << "fits at the display scale";
}

TEST(OverlayScissor, WholeAndContent) {
  EXPECT_EQ(overlay_scissor({0, 0, 800, 40}, 2, 2000, 2000, true), (ScissorRect{0, 96, 1600, 2}));
  EXPECT_EQ(overlay_scissor({10, 20, 800, 600}, 1.5f, 1000, 800, false), (ScissorRect{15, 30, 985, 770}));
  EXPECT_EQ(overlay_scissor({-50, 900, 100, 100}, 1, 640, 480, false), (ScissorRect{0, 479, 50, 1}));
}

struct PicturesNoop : testing::ViewerGfxNoop {
  static dashboard_scene::CardsScene picture_scene(std::size_t cards) {
    testing::CylinderOptions o;
    o.cards = cards;
    auto scene = testing::cylinder_scene(o);
    scene.picture = 1;
    for (auto& c : scene.cards) c.raster = {1, 512, 256, 1.0f};
    return scene;
  }
  RasterOutcome raster(const dashboard_scene::CardsScene& scene) {
    ensure_direct_set(*shared, nullptr, false, false, reports);
    sync_picture_records(*shared, *sheet, scene);
    const BuilderContext ctx{device, colour, depth, 1600, 900};
    auto enc = device.create_command_encoder("pictures");
    const RasterOutcome out = raster_pictures(*shared, *sheet, scene, viewer_inputs(scene, 0), ctx, enc);
    device.submit(std::move(enc));
    EXPECT_EQ(device.error_count(), 0u) << (device.last_error() ? device.last_error()->message : "");
    return out;
  }
};

TEST_F(PicturesNoop, BudgetSpreadsStalePicturesOverFrames) {
  const auto scene = picture_scene(30);
  std::uint32_t frames = 0, total = 0;
  for (; frames < 20; ++frames) {
    const RasterOutcome out = raster(scene);
    // The priority group (three pictures not yet shown) plus up to eight in
    // the round robin; never all thirty at once.
    EXPECT_LE(out.cards, 11u);
    total += out.cards;
    if (!out.more) break;
  }
  EXPECT_EQ(total, 30u);
  EXPECT_GT(frames, 1u);
  // Fresh pictures are not rastered again; records survive a reorder.
  EXPECT_EQ(raster(scene).cards, 0u);
  auto reordered = scene;
  std::swap(reordered.cards[0], reordered.cards[1]);
  const CardGpu* first = sheet->cards[0].get();
  EXPECT_EQ(raster(reordered).cards, 0u);
  EXPECT_EQ(sheet->cards[1].get(), first);
}

TEST_F(PicturesNoop, SizeChangeMakesStaleAndPreviewsFollowRevisions) {
  auto scene = picture_scene(1);
  dashboard_scene::KeyedBody preview;
  preview.key = 900;
  preview.words = {800, 480};
  preview.body = dashboard_scene::Body::make(testing::dashboard_list(1, 800, 480, 5));
  scene.keyed.push_back(preview);
  RasterOutcome out = raster(scene);
  EXPECT_EQ(out.cards, 1u);
  EXPECT_EQ(out.previews, 1u);
  EXPECT_EQ(out.preview_keys, (std::vector<std::uint64_t>{900}));
  // The placement the frame thread's budget estimates the next raster by:
  // the texels drawn and wanted, and the raster's time.
  ASSERT_EQ(out.preview_placements.size(), 1u);
  EXPECT_EQ(out.preview_placements[0].id, 900u);
  EXPECT_EQ(out.preview_placements[0].texels, (std::array<std::uint32_t, 4>{800, 480, 800, 480}));
  EXPECT_GE(out.preview_placements[0].raster_ms, 0.0f);
  ASSERT_EQ(shared->previews.size(), 1u);
  EXPECT_TRUE(shared->previews[0].resident);
  out = raster(scene);
  EXPECT_EQ(out.cards + out.previews, 0u);
  EXPECT_TRUE(out.preview_keys.empty());
  EXPECT_TRUE(out.preview_placements.empty());
  // A new texture size: stale although the content is the same (a shown
  // picture waits one frame for its new raster target).
  scene.cards[0].raster = {1, 1024, 512, 1.0f};
  out = raster(scene);
  out = out.cards ? out : raster(scene);
  EXPECT_EQ(out.cards, 1u);
  // A new preview revision rasters the preview again.
  scene.keyed[0].body = dashboard_scene::Body::make(testing::dashboard_list(1, 800, 480, 6));
  out = raster(scene);
  EXPECT_EQ(out.previews, 1u);
}

// A browser preview rastered before its glyphs were in the atlas is owed:
// frames go on, it is not rastered again while the atlas has nothing new,
// and it is rastered again, whole, once the raster worker's glyphs are
// adopted. (Without this the preview kept its gaps until its content next
// changed: a data view's line of text missing from the drawer's picture.)
TEST_F(PicturesNoop, APreviewRasteredWithoutItsGlyphsIsRasteredAgainWhenTheyArrive) {
  auto scene = picture_scene(0);
  dashboard_scene::DrawList list = testing::dashboard_list(1, 800, 480, 5);
  testing::text_glyphs("Requesting data", 16, 40, 14, 0xFF6B7280, list.base_glyphs);
  ASSERT_FALSE(list.base_glyphs.empty());
  dashboard_scene::KeyedBody preview;
  preview.key = 900;
  preview.words = {800, 480};
  preview.body = dashboard_scene::Body::make(std::move(list));
  scene.keyed.push_back(preview);
  const auto glyph_quads = [&] {
    const auto& quads = shared->raster_slots.at(0).quads;
    return std::count_if(quads.begin(), quads.end(), [](const QuadInstance& q) { return (q.kind & 3u) == 1u; });
  };

  RasterOutcome out = raster(scene);
  ASSERT_EQ(out.previews, 1u);
  ASSERT_EQ(shared->previews.size(), 1u);
  EXPECT_TRUE(shared->previews[0].resident) << "shown with its gaps meanwhile";
  EXPECT_TRUE(shared->previews[0].owed);
  EXPECT_TRUE(out.more) << "the window draws on while the glyphs are on their way";
  EXPECT_EQ(glyph_quads(), 0);

  // Nothing adopted since: no second raster, the frames still go on.
  out = raster(scene);
  EXPECT_EQ(out.previews, 0u);
  EXPECT_TRUE(out.more);

  // The worker answers; the next frame adopts and rasters the preview whole.
  std::size_t served = 0;
  while (auto r = requests.try_recv()) {
    replies.send(testing::mask_reply(*r));
    ++served;
  }
  ASSERT_GT(served, 0u);
  shared->ladder->begin_frame(1);
  shared->ladder->adopt();
  out = raster(scene);
  EXPECT_EQ(out.previews, 1u);
  EXPECT_FALSE(shared->previews[0].owed);
  EXPECT_GT(glyph_quads(), 0);
  EXPECT_FALSE(out.more);
  EXPECT_EQ(raster(scene).previews, 0u) << "whole: kept";
}

// On the picture path a card's picture and a browser preview draw their
// content's photos (a hub tab's avatars) from the image table as well, and
// are rastered again when a photo lands or goes; a picture of content that
// draws none is kept.
TEST_F(PicturesNoop, PicturesFollowTheirContentsPhotos) {
  constexpr std::uint64_t kSam = 0x5A3;
  auto scene = picture_scene(2);
  dashboard_scene::DrawList with = testing::dashboard_list(0, 800, 480, 5);
  with.base_images = {testing::photo(kSam, 100, 100)};
  scene.cards[0].layer0 = dashboard_scene::Body::make(dashboard_scene::DrawList(with));
  dashboard_scene::KeyedBody preview;
  preview.key = 900;
  preview.words = {800, 480};
  preview.body = dashboard_scene::Body::make(std::move(with));
  scene.keyed.push_back(preview);
  RasterOutcome out = raster(scene);
  for (int i = 0; i < 4 && out.more; ++i) out = raster(scene);
  out = raster(scene);
  ASSERT_EQ(out.cards + out.previews, 0u) << "all fresh";
  auto photo_drawn = [&](std::size_t slot) {
    const auto& quads = shared->raster_slots.at(slot).quads;
    return std::any_of(quads.begin(), quads.end(), [](const QuadInstance& q) { return q.bx[0] == 100 && q.kind == 2; });
  };
  EXPECT_FALSE(photo_drawn(0)) << "no tile yet";

  image_put(shared->images, kSam, testing::photo_tile(40));
  out = raster(scene);
  EXPECT_EQ(out.cards, 1u) << "the card with the photo, not the other";
  EXPECT_EQ(out.previews, 1u);
  EXPECT_TRUE(photo_drawn(0)) << "the card's picture";
  EXPECT_TRUE(photo_drawn(1)) << "the preview";
  out = raster(scene);
  EXPECT_EQ(out.cards + out.previews, 0u);
  EXPECT_FALSE(out.more);

  image_forget(shared->images, shared->image_cache, kSam);
  out = raster(scene);
  EXPECT_EQ(out.cards, 1u);
  EXPECT_EQ(out.previews, 1u);
  EXPECT_FALSE(photo_drawn(0)) << "a forgotten tile is no longer drawn";
}

TEST_F(PicturesNoop, WithoutTheDirectSetOnlyTheGhostFollows) {
  shared->direct.reset();
  auto scene = picture_scene(3);
  scene.ghost.tween = dashboard_scene::Tween{0, 0, 1, 1, dashboard_scene::kLinear};
  scene.ghost.width = 400;
  scene.ghost.height = 300;
  scene.ghost.version = 1;
  sheet->budget.cursor = 2;
  sync_picture_records(*shared, *sheet, scene);
  const BuilderContext ctx{device, colour, depth, 1600, 900};
  auto enc = device.create_command_encoder("pictures");
  hooks->log.clear();
  const RasterOutcome out = raster_pictures(*shared, *sheet, scene, viewer_inputs(scene, 0), ctx, enc);
  device.submit(std::move(enc));
  EXPECT_EQ(out.cards, 0u);
  EXPECT_FALSE(out.more);
  EXPECT_EQ(sheet->budget.cursor, 2u);
  ASSERT_TRUE(sheet->ghost);
  EXPECT_FALSE(sheet->ghost->absent);
  EXPECT_EQ(hooks->count("pass \"ghost raster\" 400x300"), 1u);
}

TEST_F(PicturesNoop, DashboardFrameRecordsStagePicturesAndOverlay) {
  auto scene = picture_scene(4);
  scene.tagged.push_back({0, dashboard_scene::Body::make(testing::dashboard_list(2, 300, 200))});
  hooks->log.clear();
  const BuilderContext ctx{device, colour, depth, 1600, 900};
  auto enc = device.create_command_encoder("frame");
  const FrameResult r = record_dashboard_frame(*shared, *sheet, scene, 0, ctx, enc, colour);
  device.submit(std::move(enc));
  EXPECT_EQ(device.error_count(), 0u) << (device.last_error() ? device.last_error()->message : "");
  EXPECT_EQ(r.stats[0][0], 3u) << "three pictures not yet shown a frame";
  EXPECT_TRUE(r.more_pending);
  EXPECT_EQ(hooks->count("pass \"panel raster (record rects)\""), 3u);
  EXPECT_EQ(hooks->count("pass \"cylinder\""), 1u);
  EXPECT_EQ(hooks->count("pass \"viewer overlay\""), 1u);
  EXPECT_EQ(hooks->count("set_pipeline \"panel pipeline\""), 4u) << "the picture path's bodies";
  // The next frame rasters the fourth; the one after that nothing.
  auto next = [&] {
    auto e = device.create_command_encoder("frame");
    const FrameResult out = record_dashboard_frame(*shared, *sheet, scene, 0, ctx, e, colour);
    device.submit(std::move(e));
    return out;
  };
  EXPECT_EQ(next().stats[0][0], 1u);
  const FrameResult again = next();
  EXPECT_EQ(again.stats[0][0], 0u);
  EXPECT_FALSE(again.more_pending);
}

TEST(DeckSize, RoundsUpTo256AndClamps) {
  EXPECT_EQ(deck_size(300, 200, 1.5f, 16384), (DeckSize{450, 300, 512, 512}));
  EXPECT_EQ(deck_size(300, 200, 1.6f, 16384), (DeckSize{480, 320, 512, 512}));
  EXPECT_EQ(deck_size(0.2f, 200, 1.0f, 16384), (DeckSize{1, 200, 256, 256}));
  // 2^32 - 1 px never wraps to a 0-sized allocation; the device limit caps it.
  EXPECT_EQ(deck_size(5e9f, 10, 1.0f, 16384), (DeckSize{4294967295u, 10, 16384, 256}));
  EXPECT_EQ(deck_size(std::nanf(""), 10, 1.0f, 8192).alloc_w, 256u);
}

TEST_F(PicturesNoop, DeckCardTextureReusedAcrossScaleSteps) {
  const auto list = testing::dashboard_list(4, 300, 200);
  DeckInput deck;
  deck.viewer = {0, 0, 1600, 900};
  deck.entries.push_back({77, {100, 600, 300, 200}, &list, {1, 1, 1}});
  deck.entries.push_back({78, {420, 600, 300, 200}, nullptr, {1, 1, 1}});  // the live dashboard
  auto record = [&](float s) {
    auto enc = device.create_command_encoder("deck");
    const std::uint32_t n = record_deck_cards(*shared, *sheet, deck, s, enc);
    fill_deck_strip(*sheet, deck, 0, s, 1600 / s, 900 / s);
    device.submit(std::move(enc));
    EXPECT_EQ(device.error_count(), 0u) << (device.last_error() ? device.last_error()->message : "");
    return n;
  };
  hooks->log.clear();
  EXPECT_EQ(record(1.5f), 1u);
  EXPECT_EQ(hooks->count("create_texture \"deck card\" 512x512"), 1u);
  EXPECT_EQ(hooks->count("create_texture \"deck card msaa\""), 1u);
  EXPECT_EQ(hooks->count("pass \"deck card\""), 1u);
  ASSERT_EQ(sheet->deck_cards.size(), 1u);
  ASSERT_EQ(sheet->deck_quads.vertices().size(), 6u) << "no snapshot yet for the live entry";
  float umax = 0;
  for (const auto& v : sheet->deck_quads.vertices()) umax = std::max(umax, v.uv[0]);
  EXPECT_FLOAT_EQ(umax, 450.0f / 512);
  // Unchanged: nothing recorded. A new scale: the same texture, recorded again.
  EXPECT_EQ(record(1.5f), 0u);
  EXPECT_EQ(record(1.6f), 1u);
  EXPECT_EQ(hooks->count("create_texture \"deck card\""), 1u);
  umax = 0;
  for (const auto& v : sheet->deck_quads.vertices()) umax = std::max(umax, v.uv[0]);
  EXPECT_FLOAT_EQ(umax, 480.0f / 512);
}

TEST_F(PicturesNoop, DeckSnapshotKeepsItsSlotAndItsTextureWhileTheSizeStays) {
  DeckSnapshotTexture snap;
  hooks->log.clear();
  const auto [v1, s1] = snap.ensure(device, 640, 360, kFormat, sheet->deck_quads);
  const auto [v2, s2] = snap.ensure(device, 640, 360, kFormat, sheet->deck_quads);
  EXPECT_EQ(v1, v2);
  EXPECT_EQ(s1, s2);
  EXPECT_EQ(hooks->count("create_texture \"deck dashboard snapshot\" 640x360"), 1u);
  const auto [v3, s3] = snap.ensure(device, 800, 360, kFormat, sheet->deck_quads);
  EXPECT_EQ(s3, s1) << "the same slot, its bind group replaced";
  EXPECT_EQ(hooks->count("create_texture \"deck dashboard snapshot\""), 2u);
  EXPECT_EQ(sheet->deck_quads.texture_count(), 1u);
  EXPECT_EQ(device.error_count(), 0u) << (device.last_error() ? device.last_error()->message : "");
}

}  // namespace
}  // namespace dashboard_gfx
