// The viewer's frame on the recording back end: camera arithmetic by table,
// the direct set's outcomes and reports, the cylinder pass's phases (empty
// scene, vignette, flat flag, rebuild cap, depth order, translucency, nofar).
#include <gtest/gtest.h>

#include <cmath>

#include "dashboard-gfx/viewer_frame.hpp"
#include "gpu/testing/noop_device_test.hpp"
#include "perf/perf.hpp"
#include "viewer_gfx_fixture.hpp"
#include "viewer_scene.hpp"

namespace dashboard_gfx {
namespace {

constexpr auto kFormat = gpu::TextureFormat::Rgba8UnormSrgb;

// ---- Camera arithmetic ------------------------------------------------------

TEST(ViewerCamera, PictureDensitySteps) {
  struct Case {
    std::uint32_t tw;
    float wl, r, e;
  };
  const Case cases[] = {
      {800, 800, 1.0f, 1.0f},       // enough texels: the requested density
      {700, 1000, 1.0f, 0.6875f},   // O 0.7: 11 steps of 1/16
      {1500, 1000, 2.0f, 1.5f},     // O 1.5: 12 steps of 1/8
      {3, 1000, 1.0f, 3.0f / 1024},  // O below 1/128: multiples of 1/1024
      {0, 1000, 1.0f, 1.0f / 1024},  // never below 1/1024
  };
  for (const Case& c : cases) {
    const Density d = picture_density(c.tw, 100000, c.wl, 100, c.r);
    EXPECT_FLOAT_EQ(d.e, c.e) << c.tw << " " << c.r;
    EXPECT_LE(d.u_scale, 1.0f);
  }
}

TEST(ViewerCamera, GeometryFloorsAndLightStage) {
  const ViewerGeometry g = viewer_geometry({0, 0, 800, 0}, 800, 600, 2);
  EXPECT_GE(g.ph, 0.05f);
  EXPECT_GE(g.hl, 1.0f);
  EXPECT_FLOAT_EQ(g.vp_h, 1.0f);
  EXPECT_FLOAT_EQ(g.u, 1.6f / 800);

  ViewerInputs in;
  in.stage = {0.9f, 0.9f, 0.9f};
  in.accent = {0.5f, 0.25f, 1.0f};
  const FrameChannels light = frame_channels(in);
  EXPECT_TRUE(light.light);
  EXPECT_FLOAT_EQ(light.ring[0], 0.5f * 0.62f);  // rings at 62 % of the accent
  in.stage = {0.02f, 0.02f, 0.03f};
  const FrameChannels dark = frame_channels(in);
  EXPECT_FALSE(dark.light);
  EXPECT_FLOAT_EQ(dark.ring[2], 1.0f);
  // No selection channel: undimmed and the vignette at full strength.
  EXPECT_EQ(dark.sel, 0.0f);
  EXPECT_FLOAT_EQ(vignette_uniform(in, dark).params[0], 1.0f);
}

TEST(ViewerCamera, LandedFlightSitsOnDevicePixelsAtOneToOne) {
  testing::CylinderOptions o;
  o.cards = 3;
  o.yaw = 0.37f;
  auto scene = testing::cylinder_scene(o);
  ViewerInputs in = viewer_inputs(scene, 0);
  in.spotlight_key = scene.cards[1].key;  // flies all the way
  in.spotlight = 0;
  for (float s : {1.0f, 1.5f}) {
    in.scale = s;
    const std::uint32_t tw = static_cast<std::uint32_t>(1600 * s), th = static_cast<std::uint32_t>(900 * s);
    const ViewerGeometry g = viewer_geometry(in.rect, tw, th, s);
    const ViewerCamera cam = viewer_camera(in.distance, in.yaw, in.pitch, in.rect);
    const FrameChannels ch = frame_channels(in);
    const CardFrame c = card_frame(in, g, cam, ch, 1, true, 1024, 1024, tw, th);
    ASSERT_TRUE(c.flies);
    EXPECT_NEAR(c.screen, 1.0f, 0.01f);
    // The top-left corner projects onto a whole device pixel.
    const Vec3 corner{c.p[0] + rotate(c.q, {-0.8f * c.sf, g.ph / 2 * c.sf, 0})[0],
                      c.p[1] + rotate(c.q, {-0.8f * c.sf, g.ph / 2 * c.sf, 0})[1],
                      c.p[2] + rotate(c.q, {-0.8f * c.sf, g.ph / 2 * c.sf, 0})[2]};
    const Mat4& m = cam.view_proj;
    float clip[4];
    for (int r = 0; r < 4; ++r) clip[r] = m[r] * corner[0] + m[4 + r] * corner[1] + m[8 + r] * corner[2] + m[12 + r];
    const float x = (clip[0] / clip[3] + 1) / 2 * g.vp_w + g.vp_x;
    const float y = (1 - clip[1] / clip[3]) / 2 * g.vp_h + g.vp_y;
    EXPECT_NEAR(x, std::round(x), 0.02f) << s;
    EXPECT_NEAR(y, std::round(y), 0.02f) << s;
    EXPECT_NEAR(y, 48 * s, 0.6f) << "the panel's top edge 48 px below the viewport's";
    // Its corners and border fade out; curvature is gone.
    const PanelUniform body = body_uniform(in, g, cam, ch, c, 1);
    EXPECT_EQ(body.params2[2], 0.0f);
    EXPECT_EQ(body.params[3], 0.0f);
  }
}

// The New dashboard pane's name shows like a card's: full while the pane
// faces the camera, none at rest when the pane stands turned to the side of
// the ring or away; its highlight brings it back, and with no cards it
// always shows.
TEST(ViewerCamera, GhostNameFadesWithThePanesTurn) {
  testing::CylinderOptions o;
  o.cards = 3;
  auto scene = testing::cylinder_scene(o);
  struct Case {
    float degrees, highlight;
    bool no_cards;
    float shown;
  };
  const Case cases[] = {
      {0, 0, false, 1},   {60, 0, false, 0},  {180, 0, false, 0},
      {60, 1, false, 1},  {60, 0.4f, false, 0.4f}, {60, 0, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.degrees << " deg, highlight " << c.highlight << (c.no_cards ? ", no cards" : ""));
    ViewerInputs in = viewer_inputs(scene, 0);
    if (c.no_cards) in.cards.clear();
    const float half = c.degrees * static_cast<float>(M_PI) / 360.0f;
    CardPose pose;
    pose.rotation = {0, std::sin(half), 0, std::cos(half)};
    pose.position = {0, 0, 1};
    in.flight_pose = pose;
    in.ghost = c.highlight;
    const ViewerGeometry g = viewer_geometry(in.rect, 1600, 900, 1);
    const ViewerCamera cam = viewer_camera(in.distance, 0, 0, in.rect);
    const FrameChannels ch = frame_channels(in);
    const GhostUniforms u = ghost_uniforms(in, g, cam, ch, 256, 256);
    EXPECT_NEAR(u.label.params2[1], c.shown, 1e-4f);
  }
}

// ---- The direct pipeline set ------------------------------------------------

struct DirectSetNoop : gpu_testing::NoopDeviceTest {
  std::unique_ptr<ViewerGfx> shared;
  SettingsReports reports;
  std::string err;
  void make(std::uint32_t samples) {
    shared = testing::viewer_gfx_with_ladder(device, kFormat, samples, requests, replies);
  }
  DirectSetOutcome step(bool want, bool legacy) {
    ::testing::internal::CaptureStderr();
    const DirectSetOutcome out = ensure_direct_set(*shared, nullptr, want, legacy, reports);
    err += ::testing::internal::GetCapturedStderr();
    return out;
  }
  static std::size_t lines(const std::string& text, std::string_view needle) {
    std::size_t n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  }
  base::Receiver<render_core::RasterRequest> requests;
  base::Sender<render_core::RasterReply> replies;
};

TEST_F(DirectSetNoop, SingleSampledRefusesOnce) {
  make(1);
  for (int i = 0; i < 3; ++i) {
    const DirectSetOutcome out = step(true, false);
    EXPECT_FALSE(out.direct_on || out.set_present);
  }
  EXPECT_EQ(lines(err, "[viewer] DASH_DIRECT_DRAW refused: the host target is single-sampled"), 1u);
  EXPECT_EQ(lines(err, "GLYPH LADDER"), 0u);
  EXPECT_EQ(lines(err, "FILL"), 0u);
  EXPECT_EQ(shared->frame_number, 3u);
}

TEST_F(DirectSetNoop, OutcomesReportsAndFillSwitch) {
  make(4);
  DirectSetOutcome out = step(false, false);
  EXPECT_FALSE(out.direct_on);
  EXPECT_TRUE(out.set_present);
  EXPECT_EQ(lines(err, "[viewer] GLYPH LADDER on: every posed glyph draws from it -- the band titles, the pills, the "
                       "ghost label, and under the direct slot the records too (9 rungs, atlas ceiling 8192)\n"),
            1u);
  EXPECT_EQ(lines(err, "[viewer] FILL: cut -- opaque interiors layered and drawn front-to-back under depth, the "
                       "covered rejected by early-z (depth ladder: opaque layers -8..-72 / ops -80 / band -104)\n"),
            1u);
  EXPECT_EQ(lines(err, "DIRECT DRAW"), 0u);
  EXPECT_EQ(shared->direct_generation, 1u);
  out = step(true, false);
  out = step(true, false);
  EXPECT_TRUE(out.direct_on && out.set_present);
  EXPECT_EQ(lines(err, "[viewer] DIRECT DRAW on: previews and the flight draw their records through the panel pose\n"),
            1u);
  EXPECT_EQ(shared->direct_generation, 1u) << "kept while the fill mode stays";
  shared->counters.content_rebuilt = 5;
  // The fill mode changes: rebuilt once, counters zeroed; the reports stay
  // once per process.
  out = step(true, true);
  EXPECT_TRUE(out.direct_on && out.set_present);
  EXPECT_EQ(shared->direct_generation, 2u);
  EXPECT_EQ(shared->fill_mode, 1u);
  EXPECT_EQ(shared->counters.content_rebuilt, 0u);
  step(true, true);
  EXPECT_EQ(shared->direct_generation, 2u);
  EXPECT_EQ(lines(err, "FILL"), 1u);
  EXPECT_EQ(lines(err, "GLYPH LADDER"), 1u);
}

TEST(DirectSetCeiling, ClampedToTheAtlasRange) {
  for (const auto& [limit, ceiling] : {std::pair{16384u, 8192u}, std::pair{512u, 1024u}, std::pair{4096u, 4096u}}) {
    auto hooks = std::make_shared<gpu::noop::Hooks>();
    hooks->max_texture_dimension_2d = limit;
    auto inst = gpu::Instance::create_noop(hooks);
    int window = 0;
    auto surface = *inst.create_surface({&window});
    auto adapter = inst.request_adapter({.compatible_surface = &surface});
    ASSERT_TRUE(adapter.has_value());
    auto requested = gpu::Device::request(*adapter, {.required_limits = {.max_texture_dimension_2d = limit}});
    ASSERT_TRUE(requested.has_value()) << requested.error().message;
    gpu::Device device = *requested;
    ViewerGfx shared(device, kFormat, 4);
    auto [req_tx, req_rx] = base::make_channel<render_core::RasterRequest>();
    auto [rep_tx, rep_rx] = base::make_channel<render_core::RasterReply>();
    shared.ladder = std::make_unique<render_core::GlyphLadder>(std::make_unique<render_core::GpuAtlases>(device), 1024,
                                                               std::move(req_tx), std::move(rep_rx),
                                                               std::make_shared<render_core::WakerSlot>());
    SettingsReports reports{true, true, true, true};
    ensure_direct_set(shared, nullptr, true, false, reports);
    ASSERT_TRUE(shared.direct);
    EXPECT_EQ(shared.direct->atlas_ceiling, ceiling) << limit;
  }
}

// ---- The cylinder pass ------------------------------------------------------

struct CylinderNoop : DirectSetNoop {
  std::unique_ptr<Sheet> sheet;
  testing::FrameTargets targets;
  gpu::TextureView colour, depth;
  void boot(bool direct_set = true) {
    make(4);
    if (direct_set) step(true, false);
    sheet = std::make_unique<Sheet>(*shared);
    targets = testing::frame_targets(device, kFormat);
    colour = targets.colour;
    depth = targets.depth;
  }
  ViewerPassStats frame(const dashboard_scene::CardsScene& scene, const ViewerInputs& in, bool direct = true) {
    sync_cards(*shared, *sheet, scene);
    hooks->log.clear();
    const BuilderContext ctx{device, colour, depth, 1600, 900};
    auto enc = device.create_command_encoder("frame");
    const ViewerPassStats stats = build_viewer_frame(*shared, *sheet, scene, in, 0, direct, ctx, enc, colour, 1);
    device.submit(std::move(enc));
    EXPECT_EQ(device.error_count(), 0u) << (device.last_error() ? device.last_error()->message : "");
    return stats;
  }
  std::size_t count(std::string_view needle) const { return hooks->count(std::string(needle)); }
};

TEST_F(CylinderNoop, EmptySceneDrawsOnlyTheVignette) {
  boot();
  testing::CylinderOptions o;
  o.cards = 0;
  const auto scene = testing::cylinder_scene(o);
  ViewerInputs in = viewer_inputs(scene, 0);
  ViewerPassStats stats = frame(scene, in);
  EXPECT_TRUE(stats.order.empty());
  EXPECT_TRUE(stats.vignette);
  // At full strength the vignette is opaque: written without blending.
  EXPECT_EQ(count("set_pipeline \"vignette pipeline (opaque)\""), 1u);
  EXPECT_EQ(count("set_pipeline \"vignette pipeline\""), 0u);
  EXPECT_EQ(count("draw 3 x1"), 1u);
  EXPECT_EQ(count("draw_indexed"), 0u);
  // Fading with a selection it blends over the stage.
  in.selected = 0;
  for (const float sel : {0.0005f, 0.5f, 0.998f}) {
    in.sel = sel;
    EXPECT_TRUE(frame(scene, in).vignette) << sel;
    EXPECT_EQ(count("set_pipeline \"vignette pipeline\""), 1u) << sel;
    EXPECT_EQ(count("set_pipeline \"vignette pipeline (opaque)\""), 0u) << sel;
  }
  in.selected.reset();
  // Switched off, or at a selection value of 1 (no strength): no vignette.
  shared->diag.novignette = true;
  EXPECT_FALSE(frame(scene, in).vignette);
  shared->diag.novignette = false;
  in.selected = 0;
  in.sel = 1;
  EXPECT_FALSE(frame(scene, in).vignette);
  EXPECT_EQ(count("set_pipeline \"vignette pipeline\""), 0u);
  EXPECT_EQ(count("set_pipeline \"vignette pipeline (opaque)\""), 0u);
}

TEST_F(CylinderNoop, RebuildCapDefersTheFourthAndCountsOnce) {
  boot();
  testing::CylinderOptions o;
  o.cards = 4;
  const auto scene = testing::cylinder_scene(o);
  const ViewerInputs in = viewer_inputs(scene, 0);
  perf::set_enabled(true);
  perf::take_counters();
  ViewerPassStats stats = frame(scene, in);
  EXPECT_EQ(stats.rebuilt, 3u);
  EXPECT_EQ(stats.deferred, 1u);
  EXPECT_EQ(shared->counters.content_rebuilt, 3u);
  EXPECT_EQ(shared->counters.deferred_total, 1u);
  EXPECT_EQ(shared->counters.deferred_frame, 1u);
  std::uint64_t deferred = 0;
  for (const auto& [name, n] : perf::take_counters())
    if (name == "rebuild.deferred") deferred += n;
  EXPECT_EQ(deferred, 1u);
  // The next frame takes the deferred card; the frame step zeroes the
  // per-frame count.
  step(true, false);
  EXPECT_EQ(shared->counters.deferred_frame, 0u);
  stats = frame(scene, in);
  EXPECT_EQ(stats.rebuilt, 1u);
  EXPECT_EQ(stats.deferred, 0u);
  stats = frame(scene, in);
  EXPECT_EQ(stats.rebuilt, 0u);
}

TEST_F(CylinderNoop, EvictedRecordsRebuildOutsideTheCap) {
  boot();
  testing::CylinderOptions o;
  o.cards = 4;
  const auto scene = testing::cylinder_scene(o);
  const ViewerInputs in = viewer_inputs(scene, 0);
  ViewerPassStats stats = frame(scene, in);
  ASSERT_EQ(stats.deferred, 1u);
  // An eviction touched the three recorded cards: they are rebuilt
  // whatever the cap says, and the deferred fourth still gets its share.
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(sheet->cards[i]->records[0].recorded);
    sheet->cards[i]->records[0].atlas_generation += 1;
  }
  stats = frame(scene, in);
  EXPECT_EQ(stats.rebuilt, 4u);
  EXPECT_EQ(stats.deferred, 0u);
  stats = frame(scene, in);
  EXPECT_EQ(stats.rebuilt, 0u);
}

TEST_F(CylinderNoop, OpaquePassSkipsTranslucentCardsAndRunsNearestFirst) {
  boot();
  testing::CylinderOptions o;
  o.cards = 3;
  auto scene = testing::cylinder_scene(o);
  for (int i = 0; i < 2; ++i) frame(scene, viewer_inputs(scene, 0));  // records made
  ViewerInputs in = viewer_inputs(scene, 0);
  ViewerPassStats stats = frame(scene, in);
  EXPECT_EQ(stats.opaque_cards, 3u);
  EXPECT_GT(count("set_pipeline \"direct opaque interiors\""), 0u);
  in.cards[1].presence = 0.5f;  // translucent
  stats = frame(scene, in);
  EXPECT_EQ(stats.opaque_cards, 2u);
  // Picture path and legacy fill: no opaque pass.
  EXPECT_EQ(frame(scene, in, false).opaque_cards, 0u);
  EXPECT_EQ(count("set_pipeline \"direct opaque interiors\""), 0u);
  EXPECT_EQ(count("set_pipeline \"direct ground pipeline\""), 0u);
  EXPECT_EQ(count("set_pipeline \"panel pipeline\""), 3u);
  in.legacy_fill = true;
  EXPECT_EQ(frame(scene, in).opaque_cards, 0u);
}

TEST_F(CylinderNoop, FlatFlagDrawsNoCardButTheGhost) {
  boot();
  testing::CylinderOptions o;
  o.cards = 3;
  auto scene = testing::cylinder_scene(o);
  ViewerInputs in = viewer_inputs(scene, 0);
  in.flat_mode = true;
  sheet->ghost = std::make_unique<GhostGpu>(*shared);
  sheet->ghost->absent = false;
  in.ghost = 1.0f;
  in.flight_pose = testing::cylinder_pose(0, 3.6f);
  const ViewerPassStats stats = frame(scene, in);
  EXPECT_EQ(stats.rebuilt, 0u) << "no content record is refreshed";
  EXPECT_EQ(count("set_pipeline \"direct ground pipeline\""), 0u);
  EXPECT_EQ(count("set_pipeline \"band pipeline\""), 0u);
  EXPECT_TRUE(stats.ghost);
  EXPECT_EQ(count("set_pipeline \"label pipeline\""), 2u) << "the ghost's body and ring";
}

TEST_F(CylinderNoop, NofarDropsBackFacingCardsFromTheCardPhaseOnly) {
  boot();
  testing::CylinderOptions o;
  o.cards = 4;  // seen from the front only the first card faces the eye
  o.ring = 2;
  auto scene = testing::cylinder_scene(o);
  const ViewerInputs in = viewer_inputs(scene, 0);
  frame(scene, in);
  const std::size_t grounds = count("set_pipeline \"direct ground pipeline\"");
  EXPECT_EQ(grounds, 4u);
  shared->diag.nofar = true;
  frame(scene, in);
  EXPECT_EQ(count("set_pipeline \"direct ground pipeline\""), 1u);
  // Its ring still shows in the overlay phase (the only ring of the scene).
  EXPECT_EQ(count("set_pipeline \"label pipeline\""), 1u + 4u) << "one ring, four pills";
}

TEST(CardRecords, ACardAtOneToOneRastersItsGlyphsAtTheDisplayScale) {
  // Records: 0 content, 1 band, 2-4 the pill's. A landing card stands at
  // 0.9999 of 1:1 for frames on end; its content and band glyphs must be
  // the flat view's rasters (keyed by the display scale), not new rasters
  // at 12.9987 px that are missing in every frame until each lands.
  const struct {
    int r;
    bool exact;
    float card_px, pill_px, s;
    bool flat_or_exact;
    float glyph_scale, offset_y;
  } cases[] = {
      {0, true, 0.9999f, 0.8f, 1.0f, true, 1.0f, 48.0f},
      {0, true, 2.0004f, 0.8f, 2.0f, true, 2.0f, 48.0f},
      {1, true, 1.0001f, 0.8f, 1.0f, true, 1.0f, 0.0f},   // the band: from the viewer rectangle's top
      {0, false, 0.6f, 0.8f, 1.0f, false, 0.6f, 48.0f},  // on the ring: the card's own scale
      {1, false, 0.6f, 0.8f, 1.0f, false, 0.6f, 0.0f},
      {2, true, 0.9999f, 0.8f, 1.0f, false, 0.8f, 48.0f},  // pills keep the pill's scale
      {4, false, 0.6f, 0.7f, 1.5f, false, 0.7f, 48.0f},
  };
  for (const auto& c : cases) {
    const RecorderSettings st = card_record_settings(c.r, c.exact, c.card_px, c.pill_px, c.s, 84.0f, 48.0f, 0.0f);
    EXPECT_EQ(st.flat_or_exact, c.flat_or_exact) << c.r << " " << c.card_px;
    EXPECT_EQ(st.glyph_scale, c.glyph_scale) << c.r << " " << c.card_px;
    EXPECT_EQ(st.atlas_scale, c.glyph_scale) << c.r << " " << c.card_px;
    EXPECT_EQ(st.offset_x, 84.0f);
    EXPECT_EQ(st.offset_y, c.offset_y) << c.r;
  }
}

TEST(DepthOrder, StableTotalOrder) {
  std::vector<std::pair<std::size_t, float>> few = {{0, -5}, {1, -7}, {2, -5}, {3, -9}, {4, -5}};
  sort_by_depth(few);
  EXPECT_EQ(few, (std::vector<std::pair<std::size_t, float>>{{3, -9}, {1, -7}, {0, -5}, {2, -5}, {4, -5}}));
  // Beyond 20 entries the merge sort keeps equal depths in scene order too.
  std::vector<std::pair<std::size_t, float>> many;
  for (std::size_t i = 0; i < 30; ++i) many.emplace_back(i, static_cast<float>(i % 3));
  sort_by_depth(many);
  for (std::size_t i = 1; i < many.size(); ++i) {
    ASSERT_LE(many[i - 1].second, many[i].second);
    if (many[i - 1].second == many[i].second) {
      EXPECT_LT(many[i - 1].first, many[i].first);
    }
  }
}

}  // namespace
}  // namespace dashboard_gfx
