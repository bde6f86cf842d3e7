// The dashboard frame's orchestration beyond the cylinder pass, on the
// recording back end: the foreign stage, the overlay's quads (overlay
// image, adopted preview), the flat overlay's extra rects, the frame
// summary, the head-up display's cache, the flat dashboard's keyed uploads
// and the deck's op records.
#include "dashboard-gfx/dashboard_frame.hpp"

#include <gtest/gtest.h>

#include <string>

#include "dashboard-gfx/deck.hpp"
#include "dashboard-gfx/viewer_frame.hpp"
#include "gpu/testing/noop_device_test.hpp"
#include "viewer_gfx_fixture.hpp"
#include "viewer_scene.hpp"

namespace dashboard_gfx {
namespace {

namespace ds = dashboard_scene;
constexpr auto kFormat = gpu::TextureFormat::Rgba8UnormSrgb;

struct DashboardFrameNoop : testing::ViewerGfxNoop {

  FrameResult frame(const ds::CardsScene& scene, const DeckInput* deck = nullptr, std::uint32_t width = 1600,
                    std::uint32_t height = 900) {
    ensure_direct_set(*shared, nullptr, false, false, reports);
    const BuilderContext ctx{device, colour, depth, width, height};
    auto enc = device.create_command_encoder("frame");
    const FrameResult r =
        record_dashboard_frame(*shared, *sheet, scene, 0, ctx, enc, colour, deck);
    device.submit(std::move(enc));
    EXPECT_EQ(device.error_count(), 0u) << (device.last_error() ? device.last_error()->message : "");
    return r;
  }

  // The log lines of the pass with this label, up to its end.
  std::vector<std::string> pass_lines(const std::string& label) const {
    std::vector<std::string> out;
    bool in = false;
    for (const auto& l : hooks->log) {
      if (l.starts_with("pass \"" + label + "\"")) in = true;
      if (!in) continue;
      out.push_back(l);
      if (l == "end pass") break;
    }
    return out;
  }
  static std::size_t draws(const std::vector<std::string>& lines) {
    std::size_t n = 0;
    for (const auto& l : lines) n += l.starts_with("draw") ? 1 : 0;
    return n;
  }
};

ds::CardsScene scene_of(std::size_t cards) {
  testing::CylinderOptions o;
  o.cards = cards;
  return testing::cylinder_scene(o);
}

TEST(ForeignStage, ClearsOnlyWithTheClearFlag) {
  const gpu::TextureView target{7};
  struct Case {
    bool clear;
    gpu::LoadOp load;
  } cases[] = {{true, gpu::LoadOp::Clear}, {false, gpu::LoadOp::Load}};
  for (const Case& c : cases) {
    const gpu::ColorAttachment a = foreign_stage_attachment(target, c.clear, {0.25f, 0.5f, 0.75f});
    EXPECT_EQ(a.view, target);
    EXPECT_EQ(a.load, c.load) << c.clear;
    EXPECT_EQ(a.store, gpu::StoreOp::Store);
    EXPECT_FALSE(a.resolve_target);
    EXPECT_EQ(a.clear_value.r, 0.25);
    EXPECT_EQ(a.clear_value.b, 0.75);
    EXPECT_EQ(a.clear_value.a, 1.0) << "the clear colour is opaque";
  }
}

TEST_F(DashboardFrameNoop, ForeignStageRecordsAClearPassInsteadOfTheCylinder) {
  auto scene = scene_of(3);
  scene.foreign_stage = ds::ForeignStage{};
  hooks->log.clear();
  frame(scene);
  EXPECT_EQ(hooks->count("pass \"cylinder\""), 0u);
  const auto lines = pass_lines("stage clear (foreign)");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "pass \"stage clear (foreign)\" 1600x900 colour \"colour\"") << "no depth attachment";
  EXPECT_EQ(draws(lines), 0u);
  EXPECT_EQ(hooks->count("pass \"viewer overlay\""), 1u);
  // The own stage again: the cylinder, no clear pass.
  scene.foreign_stage.reset();
  hooks->log.clear();
  frame(scene);
  EXPECT_EQ(hooks->count("pass \"stage clear (foreign)\""), 0u);
  EXPECT_EQ(hooks->count("pass \"cylinder\""), 1u);
}

TEST_F(DashboardFrameNoop, OverlayImageGoesThroughTheImageCacheUnderKindZero) {
  auto scene = scene_of(0);
  scene.tagged.push_back({0, ds::Body::make(testing::dashboard_list(2, 300, 200))});
  scene.image = OverlayImage{55, {10, 10, 40, 40}, {0.5f, 0.25f, 1, 0.8f}, 12};
  // Not in the image table yet: the cache records the wish at the device
  // size and nothing is drawn.
  frame(scene);
  EXPECT_TRUE(shared->image_cache.wanted.contains({55, 40}));
  EXPECT_TRUE(shared->quads_overlay->vertices().empty());
  // The picture arrives as the render host's image message: the next frame
  // uploads it from the table and draws it.
  auto payload = std::make_shared<ImagePayload>();
  payload->bytes.assign(40 * 40 * 4, 200);
  payload->tag = 40;
  apply_image_message(*shared, command::ImagePut{55, payload});
  hooks->log.clear();
  frame(scene);
  EXPECT_FALSE(shared->image_cache.wanted.contains({55, 40}));
  ASSERT_TRUE(shared->image_cache.texture(55, 40));
  ASSERT_EQ(shared->quads_overlay->vertices().size(), 6u);
  // At alpha 1, tinted.
  const auto& c = shared->quads_overlay->vertices()[0].color;
  EXPECT_EQ((std::array<float, 4>{c[0], c[1], c[2], c[3]}), (std::array<float, 4>{0.5f, 0.25f, 1, 0.8f}));
  // Rounded as the square it fills.
  const auto& r = shared->quads_overlay->vertices()[0].radii;
  EXPECT_EQ((std::array<float, 4>{r[0], r[1], r[2], r[3]}), (std::array<float, 4>{12, 12, 12, 12}));
  const std::size_t with_image = draws(pass_lines("viewer overlay"));
  // Without the image flag the quad batch is emptied.
  scene.image.reset();
  hooks->log.clear();
  frame(scene);
  EXPECT_TRUE(shared->quads_overlay->vertices().empty());
  EXPECT_EQ(draws(pass_lines("viewer overlay")), with_image - 1);
}

// The table holds one picture per key, at the side it was delivered at;
// the cache keeps one texture per size drawn, made from that picture.
TEST_F(DashboardFrameNoop, OverlayImageUploadsTheTablePictureAtTheDrawnSizeAndAgainWhenItIsPutAgain) {
  auto scene = scene_of(0);
  scene.tagged.push_back({0, ds::Body::make(testing::dashboard_list(2, 300, 200))});
  scene.image = OverlayImage{56, {10, 10, 40, 40}, {1, 1, 1, 1}, 12};
  auto put = [&](std::uint32_t side, std::uint8_t value) {
    auto payload = std::make_shared<ImagePayload>();
    payload->bytes.assign(std::size_t{side} * side * 4, value);
    payload->tag = side;
    apply_image_message(*shared, command::ImagePut{56, payload});
  };
  // Delivered at 48 a side, drawn at 40: resampled to the drawn size.
  put(48, 90);
  frame(scene);
  ASSERT_TRUE(shared->image_cache.texture(56, 40));
  EXPECT_FALSE(shared->image_cache.texture(56, 48));
  EXPECT_EQ(shared->quads_overlay->vertices().size(), 6u);
  const std::uint64_t slot = *shared->image_cache.texture(56, 40);
  const std::size_t textures = shared->quads_overlay->texture_count();
  const std::string made = "create_texture \"quads texture\" 40x40";
  const std::size_t uploads = hooks->count(made);
  // Drawn again: nothing new is uploaded.
  frame(scene);
  EXPECT_EQ(hooks->count(made), uploads);
  EXPECT_EQ(shared->quads_overlay->texture_count(), textures);
  // A new picture under the key is uploaded again, into the same slot.
  put(40, 30);
  EXPECT_EQ(hooks->count(made), uploads + 1) << "the cache kept drawing the old picture";
  EXPECT_EQ(shared->image_cache.texture(56, 40), std::optional<std::uint64_t>(slot));
  EXPECT_EQ(shared->quads_overlay->texture_count(), textures);
  // The picture delivered at another side again leaves the drawn size's
  // texture, made from a picture of its own side, as it is.
  put(48, 90);
  EXPECT_EQ(hooks->count(made), uploads + 1);
  // At another display scale the square is another size: a second texture,
  // resampled from the table's picture.
  scene.window.scale = 2;
  frame(scene);
  EXPECT_TRUE(shared->image_cache.texture(56, 80));
  EXPECT_EQ(shared->quads_overlay->texture_count(), textures + 1);
  EXPECT_EQ(hooks->count("create_texture \"quads texture\" 80x80"), 1u);
  // A picture the table keeps as missing (short of its side) draws nothing.
  scene.image->key = 57;
  auto short_payload = std::make_shared<ImagePayload>();
  short_payload->bytes.assign(10, 1);
  short_payload->tag = 40;
  apply_image_message(*shared, command::ImagePut{57, short_payload});
  frame(scene);
  EXPECT_TRUE(shared->quads_overlay->vertices().empty());
  EXPECT_TRUE(shared->image_cache.wanted.contains({57, 80}));
}

TEST_F(DashboardFrameNoop, KindSixAdoptsAResidentPreviewOnceAndFollowsItsTexture) {
  auto scene = scene_of(1);
  scene.picture = 1;
  scene.cards[0].raster = {1, 512, 256, 1.0f};
  ds::KeyedBody preview;
  preview.key = 900;
  preview.words = {800, 480};
  preview.body = ds::Body::make(testing::dashboard_list(1, 800, 480, 5));
  scene.keyed.push_back(preview);
  scene.tagged.push_back({6, ds::Body::make(testing::dashboard_list(3, 300, 200))});
  scene.preview_items.push_back({900, {20, 20, 160, 96}, 6, 1, {0, 0, 1600, 900}});
  scene.preview_items.push_back({901, {200, 20, 160, 96}, 6, 1, {0, 0, 1600, 900}});  // no such preview
  FrameResult summary = frame(scene);
  ASSERT_EQ(shared->previews.size(), 1u);
  ASSERT_TRUE(shared->previews[0].resident);
  EXPECT_EQ(summary.preview_keys, (std::vector<std::uint64_t>{900}));
  ASSERT_TRUE(shared->adopted_preview.present);
  EXPECT_EQ(shared->adopted_preview.key, 900u);
  EXPECT_EQ(shared->adopted_preview.texture, shared->previews[0].view);
  EXPECT_EQ(shared->quads_previews->vertices().size(), 6u) << "only the resident preview";
  const std::uint64_t slot = shared->adopted_preview.slot;
  // Unchanged: the slot stays; no preview rastered, no keys reported.
  summary = frame(scene);
  EXPECT_EQ(shared->adopted_preview.slot, slot);
  EXPECT_TRUE(summary.preview_keys.empty());
  // The preview's texture changes: re-adopted into the same slot.
  const gpu::TextureView other = device.create_view(
      device.create_texture({.label = "other", .width = 8, .height = 8, .format = kFormat,
                             .usage = gpu::TextureUsage::TextureBinding}));
  shared->previews[0].view = other;
  summary = frame(scene);
  EXPECT_EQ(shared->adopted_preview.texture, other);
  EXPECT_EQ(shared->adopted_preview.slot, slot);
  // Not resident: nothing pushed.
  shared->previews[0].resident = false;
  summary = frame(scene);
  EXPECT_TRUE(shared->quads_previews->vertices().empty());
}

TEST_F(DashboardFrameNoop, ExtraRectsDrawWithTheFlatDashboardOnly) {
  auto scene = scene_of(0);
  scene.extra_rects.push_back({{10, 60, 100, 20}, {1, 0, 0, 1}, {4, 4, 4, 4}});
  scene.extra_rects.push_back({{10, 90, 100, 20}, {0, 1, 0, 1}, {}});
  struct Case {
    bool flat, kind2;
    bool drawn;
  } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const Case& c : cases) {
    auto sc = scene;
    if (c.flat) sc.flat_body = ds::Body::make(testing::dashboard_list(4, 800, 426, 1));
    if (c.kind2) sc.tagged.push_back({2, ds::Body::make(testing::dashboard_list(5, 10, 10))});
    frame(sc);
    EXPECT_EQ(sheet->extra_rects.mesh.vertices.size(), 12u) << "refilled every frame";
    hooks->log.clear();
    frame(sc);
    const auto lines = pass_lines("viewer overlay");
    // Drawn: flat rect batches A and B, the extra rects (three draws at
    // least, the last one the extra rects' 12 vertices).
    bool extra_drawn = false;
    for (const auto& l : lines) extra_drawn = extra_drawn || l == "draw 12 x1";
    EXPECT_EQ(extra_drawn, c.drawn) << c.flat << c.kind2;
  }
}

// The flat dashboard's rect layers are filled again only when its
// revision, the logical size or the scale moved; its direct records follow
// the direct set's generation.
TEST_F(DashboardFrameNoop, FlatDashboardUploadsOnlyWhatChanged) {
  auto scene = scene_of(0);
  scene.tagged.push_back({2, ds::Body::make(testing::dashboard_list(5, 10, 10))});
  auto flat_of = [](std::uint64_t generation) {
    ds::DrawList list = testing::dashboard_list(4, 800, 426, generation);
    render_core::Mesh tip;
    tip.push_quad({40, 40, 120, 30}, {4, 4, 4, 4}, testing::lin(0x111827));
    for (const auto& v : tip.vertices) list.overlay_vertices.push_back(testing::dv(v));
    return ds::Body::make(std::move(list));
  };
  scene.flat_body = flat_of(1);
  frame(scene);
  ASSERT_GT(sheet->flat_rects.rects_a.uploaded(), 0u);
  ASSERT_GT(sheet->flat_rects.rects_b.uploaded(), 0u);
  ASSERT_EQ(sheet->viewer_slots.size(), 11u);
  EXPECT_TRUE(sheet->viewer_slots[0].key.valid && sheet->viewer_slots[1].key.valid) << "records A and B";
  struct Step {
    const char* what;
    std::uint64_t generation;
    std::uint32_t width, height;
    bool refilled;
  } steps[] = {{"unchanged", 1, 1600, 900, false},
               {"a new revision", 2, 1600, 900, true},
               {"unchanged again", 2, 1600, 900, false},
               {"a wider target", 2, 1920, 900, true}};
  for (const Step& st : steps) {
    // Emptied here: a frame that uploads fills them again.
    sheet->flat_rects.rects_a.prepare_vertices({}, 1, 1, 1);
    sheet->flat_rects.rects_b.prepare_vertices({}, 1, 1, 1);
    if (scene.flat_body->generation != st.generation) scene.flat_body = flat_of(st.generation);
    frame(scene, nullptr, st.width, st.height);
    EXPECT_EQ(sheet->flat_rects.rects_a.uploaded() > 0, st.refilled) << st.what;
    EXPECT_EQ(sheet->flat_rects.rects_b.uploaded() > 0, st.refilled) << st.what;
    ASSERT_TRUE(sheet->flat.upload_key) << st.what;
    EXPECT_EQ(std::get<0>(*sheet->flat.upload_key), st.generation) << st.what;
    EXPECT_EQ(std::get<1>(*sheet->flat.upload_key), static_cast<float>(st.width)) << st.what;
  }
  // A zero-sized target is a 1 x 1 logical area.
  frame(scene, nullptr, 0, 0);
  EXPECT_EQ(std::get<1>(*sheet->flat.upload_key), 1.0f);
  EXPECT_EQ(std::get<2>(*sheet->flat.upload_key), 1.0f);
  // A rebuilt direct set gives both records new buffers.
  const gpu::Buffer a = sheet->viewer_slots[0].uniform.get(), b = sheet->viewer_slots[1].uniform.get();
  ensure_direct_set(*shared, nullptr, false, true, reports);
  frame(scene);
  EXPECT_NE(sheet->viewer_slots[0].uniform.get(), a);
  EXPECT_NE(sheet->viewer_slots[1].uniform.get(), b);
  EXPECT_TRUE(sheet->viewer_slots[0].key.valid && sheet->viewer_slots[1].key.valid);
}

TEST_F(DashboardFrameNoop, SummaryCarriesEveryCardAndReadsTheBuildCountersOnce) {
  auto scene = scene_of(4);
  scene.flat_body = ds::Body::make(testing::dashboard_list(4, 800, 426, 1));
  scene.tagged.push_back({2, ds::Body::make(testing::dashboard_list(5, 10, 10))});
  FrameResult summary = frame(scene);
  ASSERT_EQ(summary.cards.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(summary.cards[i].key, scene.cards[i].key);
  EXPECT_GE(summary.op_builds, 1u) << "the flat dashboard's records";
  EXPECT_EQ(summary.raster_targets, shared->raster_targets.size());
  std::uint32_t pending = 0;
  for (const auto& c : summary.cards) pending += c.spare_pending ? 1 : 0;
  EXPECT_EQ(summary.spare_pending, pending);
  // Nothing changed: nothing built since the last read.
  frame(scene);
  summary = frame(scene);
  EXPECT_EQ(summary.op_builds, 0u);
  EXPECT_EQ(summary.build_ms, 0.0);
}

TEST_F(DashboardFrameNoop, HudCacheByRevisionSizeScaleAndFlatState) {
  const auto hud = ds::Body::make(testing::dashboard_list(6, 300, 40, 1));
  const auto hud2 = ds::Body::make(testing::dashboard_list(6, 300, 40, 2));
  auto scene = scene_of(0);
  const BuilderContext ctx{device, colour, depth, 1600, 900};
  const BuilderContext wide{device, colour, depth, 1920, 900};
  EXPECT_FALSE(prepare_hud(*shared, *sheet, scene, ctx, 1)) << "no record";
  frame(scene);  // the flat state
  struct Step {
    const ds::Body* record;
    const BuilderContext* ctx;
    float scale;
    bool refilled;
  } steps[] = {{&hud, &ctx, 1, true},  {&hud, &ctx, 1, false}, {&hud2, &ctx, 1, true},
               {&hud2, &wide, 1, true}, {&hud2, &wide, 2, true}, {&hud2, &wide, 2, false}};
  for (const Step& st : steps) {
    scene.hud_body = *st.record;
    EXPECT_EQ(prepare_hud(*shared, *sheet, scene, *st.ctx, st.scale), st.refilled)
        << (*st.record)->generation << " " << st.ctx->width << " " << st.scale;
  }
  ASSERT_EQ(sheet->viewer_slots.size(), 11u);
  EXPECT_TRUE(sheet->viewer_slots[2].key.valid) << "the head-up display's op record";
  // The host draws the layer in its own pass: the rect batch, then the
  // op record's instances.
  auto hud_draws = [&] {
    auto enc = device.create_command_encoder("hud");
    const gpu::ColorAttachment ca{.view = colour, .load = gpu::LoadOp::Load};
    gpu::RenderPass pass = enc.begin_render_pass({.label = "hud layer", .color_attachments = {&ca, 1}});
    draw_hud(*shared, *sheet, pass);
    pass.end();
    hooks->log.clear();
    device.submit(std::move(enc));
    EXPECT_EQ(device.error_count(), 0u) << (device.last_error() ? device.last_error()->message : "");
    return draws(pass_lines("hud layer"));
  };
  EXPECT_GE(hud_draws(), 1u);
  ASSERT_GT(sheet->hud_rects.uploaded(), 0u);
  EXPECT_GE(hooks->count("draw " + std::to_string(sheet->hud_rects.uploaded()) + " x1"), 1u);
  // A scene without the record leaves nothing of the old one to draw.
  const ds::Body kept = scene.hud_body;
  scene.hud_body = {};
  EXPECT_FALSE(prepare_hud(*shared, *sheet, scene, wide, 2));
  EXPECT_EQ(hud_draws(), 0u);
  scene.hud_body = kept;
  EXPECT_TRUE(prepare_hud(*shared, *sheet, scene, wide, 2)) << "drawn again from the record";
  // A new direct set generation makes a new flat state, which forgets the cache.
  ensure_direct_set(*shared, nullptr, false, true, reports);
  frame(scene_of(0));
  EXPECT_TRUE(prepare_hud(*shared, *sheet, scene, wide, 2));
}

TEST_F(DashboardFrameNoop, DeckCardRecordedAgainAfterAGlyphAtlasChange) {
  const auto list = testing::dashboard_list(4, 300, 200);
  DeckInput deck;
  deck.viewer = {0, 0, 1600, 900};
  deck.entries.push_back({77, {100, 600, 300, 200}, &list, {1, 1, 1}});
  auto record = [&] {
    auto enc = device.create_command_encoder("deck");
    const std::uint32_t n = record_deck_cards(*shared, *sheet, deck, 1, enc);
    device.submit(std::move(enc));
    return n;
  };
  EXPECT_EQ(record(), 1u);
  EXPECT_EQ(record(), 0u);
  // Records made under an older atlas generation drew placements an
  // eviction may have freed: the card is recorded again.
  ASSERT_EQ(sheet->deck_cards.size(), 1u);
  sheet->deck_cards[0]->records[1].key.atlas_generation += 1;
  EXPECT_EQ(record(), 1u);
  EXPECT_EQ(record(), 0u);
  // Without the direct set: a texture, no op records, nothing to keep current.
  shared->direct.reset();
  deck.entries.push_back({78, {420, 600, 300, 200}, &list, {1, 1, 1}});
  EXPECT_EQ(record(), 1u);
  EXPECT_TRUE(sheet->deck_cards[1]->texture);
  EXPECT_TRUE(sheet->deck_cards[1]->records.empty());
}

// A deck card recorded while its glyphs were not in the atlas yet keeps the
// window drawing: the next frames record it again once the atlas has them.
// Without that, a slide shown once kept its missing letters until an input
// drew the window again.
TEST_F(DashboardFrameNoop, ADeckCardOwingGlyphsAsksForTheNextFrame) {
  auto list = testing::dashboard_list(4, 300, 200);
  for (float x : {20.0f, 30.0f}) {
    ds::DrawGlyph g;
    g.font = 7;
    g.glyph = 42;
    g.size = 13;
    g.pen_x = x;
    g.pen_y = 20;
    g.clip = {-1e9f, -1e9f, 2e9f, 2e9f};
    g.colour = 0xFF000000;
    list.base_glyphs.push_back(g);
  }
  DeckInput deck;
  deck.viewer = {0, 0, 1600, 900};
  deck.entries.push_back({77, {100, 600, 300, 200}, &list, {1, 1, 1}});
  const ds::CardsScene scene = scene_of(0);
  for (int i = 0; i < 4 && frame(scene).more_pending; ++i) {
  }
  ASSERT_FALSE(frame(scene).more_pending) << "the scene alone settles";
  EXPECT_TRUE(frame(scene, &deck).more_pending) << "the card's text is not resident yet";
  ASSERT_EQ(sheet->deck_cards.size(), 1u);
  DeckCardGpu& card = *sheet->deck_cards[0];
  ASSERT_TRUE(card.records[0].owed || card.records[1].owed);
  EXPECT_TRUE(sheet->deck_owed);
  // The card, unchanged and skipped, still owes: the frames go on.
  EXPECT_TRUE(frame(scene, &deck).more_pending);
  // Once nothing is owed the deck asks for nothing more.
  for (FlatSlot& slot : card.records) slot.owed = false;
  EXPECT_FALSE(frame(scene, &deck).more_pending);
  EXPECT_FALSE(sheet->deck_owed);
}


// The stage under the deck is drawn only where some of it can show: a push
// lays the captured surface and the entering slide side by side over the
// whole area, so its frames clear the stage instead of drawing the
// cylinder under them, as the deck at rest does. The cylinder is drawn
// again as soon as a shown slide is translucent, a picture is not ready (it
// is not drawn), a gap is left, or a quad's edge falls between pixels.
TEST_F(DashboardFrameNoop, DeckSlidesThatTileTheAreaSpareTheStageUnderThem) {
  const auto list = testing::dashboard_list(4, 1600, 900);
  ds::DeckMotion half_push;  // half way at the frame's time 0
  half_push.slides = {{0, 0, 1}, {1, 1600, 1}};
  half_push.tween = ds::Tween{-160, 320, 0, 1};
  half_push.current = 1;
  half_push.width = 1600;
  ds::DeckMotion half_fade = half_push;
  half_fade.fade = 1;
  half_fade.slides = {{0, 0, 1}, {1, 48, 0}};
  ds::DeckMotion after_push = half_push;
  after_push.tween.start = -400;  // ended: only the slide is in view
  struct Case {
    const char* name;
    const ds::DeckMotion* motion;
    bool capture;      // the surface's capture is resolved
    float slide_w;     // the entering slide's width
    float slide_x;     // and its place
    bool hidden;
  } cases[] = {
      {"at rest", nullptr, false, 1600, 0, true},
      {"half-way push", &half_push, true, 1600, 0, true},
      {"push before the capture", &half_push, false, 1600, 0, false},
      {"half-way fade", &half_fade, true, 1600, 0, false},
      {"push leaving a gap", &half_push, true, 1600, 100, false},
      {"an edge between pixels", &half_push, true, 1600, 0.5f, false},
      {"after the push", &after_push, true, 1600, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sheet->snapshot_slot.reset();
    if (c.capture) sheet->snapshot_slot = sheet->deck_snapshot.ensure(device, 1600, 900, kFormat, sheet->deck_quads).second;
    DeckInput deck;
    deck.viewer = {0, 0, 1600, 900};
    deck.motion = c.motion;
    if (c.motion) deck.entries.push_back({0, {0, 0, 1600, 900}, nullptr, {1, 1, 1}});
    deck.entries.push_back({1, {c.slide_x, 0, c.slide_w, 900}, &list, {1, 1, 1}});
    hooks->log.clear();
    frame(scene_of(3), &deck);
    EXPECT_EQ(hooks->count("pass \"stage clear (under the deck)\""), c.hidden ? 1u : 0u);
    EXPECT_EQ(hooks->count("pass \"cylinder\""), c.hidden ? 0u : 1u);
  }
}

}  // namespace
}  // namespace dashboard_gfx
