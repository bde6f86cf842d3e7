// The viewer's frames on llvmpipe from hand-built scenes, compared with
// their golden pictures in tests/data: twelve cards on the cylinder (bands, pills,
// one selection ring, one card opening) and a flat dashboard at 1:1 in the
// viewer's overlay pass;
// and a card's photo drawn over the fill beneath it, on both paths.
#include <gtest/gtest.h>

#include "dashboard-gfx/dashboard_frame.hpp"
#include "dashboard-gfx/pictures.hpp"
#include "dashboard-gfx/viewer_frame.hpp"

#include <chrono>
#include <thread>
#include "gl_target.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "ui-paint/testing/golden.hpp"
#include "viewer_scene.hpp"

namespace dashboard_gfx {
namespace {

constexpr std::uint32_t kW = 1600, kH = 900;
constexpr auto kFormat = gpu::TextureFormat::Rgba8UnormSrgb;

class ViewerFrameGl : public gpu_testing::GlDeviceTest {
 protected:
  gpu::Device& dev() { return *device_; }

  base::Receiver<render_core::RasterRequest> requests;
  base::Sender<render_core::RasterReply> replies;
};

TEST_F(ViewerFrameGl, CylinderGolden) {
  const std::uint64_t errors = dev().error_count();
  {
    ViewerGfx shared(dev(), kFormat, 4);
    shared.ladder = render_core::GlyphLadder::spawn(dev(), test_fonts().setup(), 4096);
    SettingsReports reports;
    ::testing::internal::CaptureStderr();
    Sheet sheet(shared);
    testing::CylinderOptions o;
    o.ring = 0;
    o.opening = 2;
    o.sel = 0.25f;
    o.titles = true;
    const auto scene = testing::cylinder_scene(o);
    sync_cards(shared, sheet, scene);
    const ViewerInputs in = viewer_inputs(scene, 0);
    testing::GlTarget t(dev(), kW, kH, 4, kFormat);
    const BuilderContext ctx{dev(), t.msaa_view, t.depth_view, kW, kH};
    // Three content records a frame; then frames until every glyph landed.
    bool owed = true;
    int frames = 0;
    for (; frames < 400 && owed; ++frames) {
      const DirectSetOutcome set = ensure_direct_set(shared, nullptr, true, false, reports);
      ASSERT_TRUE(set.direct_on && set.set_present);
      auto enc = dev().create_command_encoder("viewer golden");
      const ViewerPassStats stats = build_viewer_frame(shared, sheet, scene, in, 0, true, ctx, enc, t.msaa_view, 1);
      if (frames < 4) {
        EXPECT_EQ(stats.rebuilt, 3u) << frames;
      }
      dev().submit(std::move(enc));
      owed = stats.owed || frames < 4;
      if (owed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(owed);
    ensure_direct_set(shared, nullptr, true, false, reports);
    auto enc = dev().create_command_encoder("viewer golden");
    const ViewerPassStats stats = build_viewer_frame(shared, sheet, scene, in, 0, true, ctx, enc, t.msaa_view, 1);
    EXPECT_EQ(stats.order.size(), 12u);
    EXPECT_EQ(stats.rebuilt, 0u) << "nothing changed";
    const auto frame = t.finish(std::move(enc));
    ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/viewer-gfx-cylinder.png");
  }
  EXPECT_EQ(dev().error_count(), errors) << (dev().last_error() ? dev().last_error()->message : "");
}

// The light look of the running client: five cards on the cylinder with
// their name pills (white ground, dark name, the resting ring; the hovered
// card's accent ring and close button). The pills of the three cards that
// face the camera must show their names: dark pixels of the text over the
// pill's own ground inside the box the viewer places.
TEST_F(ViewerFrameGl, PillsGolden) {
  const std::uint64_t errors = dev().error_count();
  {
    ViewerGfx shared(dev(), kFormat, 4);
    shared.ladder = render_core::GlyphLadder::spawn(dev(), test_fonts().setup(), 4096);
    SettingsReports reports;
    ::testing::internal::CaptureStderr();
    Sheet sheet(shared);
    testing::CylinderOptions o;
    // The viewer's cylinder of five: a radius of five card widths and gaps
    // over 2 pi, the camera at its fitting distance.
    o.cards = 5;
    o.radius = 1.45f;
    o.distance = 4.2f;
    o.tilt = 0.1f;
    o.ring = 1;
    o.titles = true;
    o.light = true;
    const auto scene = testing::cylinder_scene(o);
    sync_cards(shared, sheet, scene);
    const ViewerInputs in = viewer_inputs(scene, 0);
    testing::GlTarget t(dev(), kW, kH, 4, kFormat);
    const BuilderContext ctx{dev(), t.msaa_view, t.depth_view, kW, kH};
    bool owed = true;
    for (int frames = 0; frames < 400 && owed; ++frames) {
      ensure_direct_set(shared, nullptr, true, false, reports);
      auto enc = dev().create_command_encoder("pills golden");
      const ViewerPassStats stats = build_viewer_frame(shared, sheet, scene, in, 0, true, ctx, enc, t.msaa_view, 1);
      dev().submit(std::move(enc));
      owed = stats.owed || frames < 3;
      if (owed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(owed);
    ensure_direct_set(shared, nullptr, true, false, reports);
    auto enc = dev().create_command_encoder("pills golden");
    build_viewer_frame(shared, sheet, scene, in, 0, true, ctx, enc, t.msaa_view, 1);
    const auto frame = t.finish(std::move(enc));
    // Inside the shown pills' boxes (the front card's, and the ringed
    // card's, which its ring lifts) both the white ground and the dark name
    // show; under the turned card on the left, whose name rests hidden,
    // no name's strokes do.
    const ViewerCamera cam = viewer_camera(in.distance, in.yaw, in.pitch, in.rect);
    for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{4}}) {
      const bool shown = i != 4;
      const float text_w = in.cards[i].pill_width - 2 * in.pill_inset;
      const auto pl = dashboard_scene::label_placement({cam.frame, {}}, in.cards[i].pose, in.rect, in.metrics, 1, text_w);
      ASSERT_TRUE(pl) << i;
      EXPECT_GT(pl->pill.h, 18.0f) << "a name of at least the least text size: " << i;
      int ground = 0, ink = 0;
      for (int y = int(pl->text.y) + 2; y < int(pl->text.y + pl->text.h) - 2; ++y)
        for (int x = int(pl->text.x) + 2; x < int(pl->text.x + pl->text.w) - 2; ++x) {
          if (x < 0 || y < 0 || x >= int(kW) || y >= int(kH)) continue;
          const std::uint8_t* p = &frame.rgba[(std::size_t(y) * kW + std::size_t(x)) * 4];
          const int lum = (p[0] + p[1] + p[2]) / 3;
          ground += lum > 235;
          ink += lum < 160;
        }
      if (shown) {
        EXPECT_GT(ground, 50) << "the pill's ground under card " << i;
        EXPECT_GT(ink, 30) << "the name's strokes on card " << i << "'s pill";
      } else {
        EXPECT_LT(ink, 5) << "card " << i << "'s name shows at rest";
      }
    }
    ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/viewer-gfx-pills.png");
  }
  EXPECT_EQ(dev().error_count(), errors) << (dev().last_error() ? dev().last_error()->message : "");
}

// One test panel four ways, each in a quarter of the frame over the stage
// vignette: drawn direct and flat, direct and bent onto the cylinder
// (curvature 1), as a minified picture sampled through its mips, and as the
// ghost pane; with rounded corners, border, header band and rings.
TEST_F(ViewerFrameGl, DirectDrawPanelsGolden) {
  const std::uint64_t errors = dev().error_count();
  {
    ViewerGfx shared(dev(), kFormat, 4);
    shared.ladder = render_core::GlyphLadder::spawn(dev(), test_fonts().setup(), 4096);
    SettingsReports reports;
    struct Quarter {
      dashboard_scene::CardsScene scene;
      std::unique_ptr<Sheet> sheet;
      bool direct = true;
    };
    std::vector<Quarter> q(4);
    const dashboard_scene::Rect4 rects[4] = {{0, 0, 800, 450}, {800, 0, 800, 450}, {0, 450, 800, 450},
                                             {800, 450, 800, 450}};
    for (int i = 0; i < 4; ++i) {
      testing::CylinderOptions o;
      o.cards = i == 3 ? 0 : 1;
      o.ring = 0;
      o.titles = i != 2;
      o.distance = i == 2 ? 9.0f : 2.4f;
      o.tilt = 0;
      o.radius = i == 1 ? 1.1f : 3.0f;
      o.width = 800;
      o.height = 450;
      q[i].scene = testing::cylinder_scene(o);
      q[i].scene.stage.rect = rects[i];
      q[i].scene.window.area = rects[i];
      q[i].scene.channels.curve = {0, 0, i == 1 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, dashboard_scene::kLinear};
      if (i == 2) {
        q[i].scene.picture = 1;
        q[i].scene.cards[0].raster = {1, 1600, 960, 1.0f};
        q[i].direct = false;
      }
      if (i == 3) {
        q[i].scene.ghost = {400, 240, 1, dashboard_scene::Tween{0, 0, 1, 1, dashboard_scene::kLinear}, 0};
        q[i].scene.channels.transition.extra.mode = 0;  // the ghost's pose: at the front
      }
      q[i].sheet = std::make_unique<Sheet>(shared);
      sync_picture_records(shared, *q[i].sheet, q[i].scene);
    }
    testing::GlTarget t(dev(), kW, kH, 4, kFormat);
    const BuilderContext ctx{dev(), t.msaa_view, t.depth_view, kW, kH};
    ::testing::internal::CaptureStderr();
    auto record = [&](gpu::CommandEncoder& enc) {
      bool owed = false;
      ensure_direct_set(shared, nullptr, true, false, reports);
      for (int i = 0; i < 4; ++i) {
        ViewerInputs in = viewer_inputs(q[i].scene, 0);
        in.clear_stage = i == 0;
        const RasterOutcome r = raster_pictures(shared, *q[i].sheet, q[i].scene, in, ctx, enc);
        const ViewerPassStats st =
            build_viewer_frame(shared, *q[i].sheet, q[i].scene, in, 0, q[i].direct, ctx, enc, t.msaa_view, 1);
        owed = owed || st.owed || r.more;
      }
      return owed;
    };
    bool owed = true;
    for (int f = 0; f < 400 && owed; ++f) {
      auto enc = dev().create_command_encoder("panels golden");
      owed = record(enc);
      dev().submit(std::move(enc));
      if (owed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(owed);
    auto enc = dev().create_command_encoder("panels golden");
    record(enc);
    const auto frame = t.finish(std::move(enc));
    ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/direct-draw-panels.png");
  }
  EXPECT_EQ(dev().error_count(), errors) << (dev().last_error() ? dev().last_error()->message : "");
}

// A flat dashboard: page, tiles and KPI boxes as rect layer A, headings and
// values as its glyphs, a tooltip as layer B over it all.
dashboard_scene::DrawList flat_dashboard() {
  using testing::lin;
  dashboard_scene::DrawList r;
  r.generation = 7;
  r.width = 1600;
  r.height = 900;
  render_core::Mesh m;
  m.push_quad({0, 0, 1600, 900}, {0, 0, 0, 0}, lin(0xE9ECF1));
  m.push_quad({0, 0, 1600, 56}, {0, 0, 0, 0}, lin(0x1F2937));
  for (const auto& v : m.vertices) r.base_vertices.push_back(testing::dv(v));
  const auto page = testing::dashboard_list(3, 1568, 560);
  // The opaque interiors first: the blended rest lies above them.
  for (const auto* list : {&page.cut_vertices, &page.base_vertices})
    for (dashboard_scene::DrawVertex v : *list) {
      render_core::MeshVertex mv;
      std::memcpy(&mv, v.f.data(), sizeof mv);
      mv.position[0] += 16;
      mv.position[1] += 320;
      r.base_vertices.push_back(testing::dv(mv));
    }
  const char* labels[] = {"Revenue", "Orders", "Churn", "Uptime"};
  const char* values[] = {"$1.24M", "18,342", "2.1 %", "99.98 %"};
  render_core::Mesh boxes;
  for (int i = 0; i < 4; ++i) {
    const float x = 16 + i * 396.0f;
    boxes.push_quad({x, 80, 380, 220}, {10, 10, 10, 10}, lin(0xD1D5DB));
    boxes.push_quad({x + 1, 81, 378, 218}, {9, 9, 9, 9}, lin(0xFFFFFF));
    boxes.push_quad({x + 20, 250, 340.0f * (0.3f + 0.17f * i), 8}, {4, 4, 4, 4}, lin(i == 2 ? 0xEF4444 : 0x3B82F6));
    testing::text_glyphs(labels[i], x + 20, 100, 15, 0xFF6B7280, r.base_glyphs);
    testing::text_glyphs(values[i], x + 20, 140, 40, 0xFF111827, r.base_glyphs, 600);
  }
  for (const auto& v : boxes.vertices) r.base_vertices.push_back(testing::dv(v));
  testing::text_glyphs("Operations overview", 20, 14, 20, 0xFFFFFFFF, r.base_glyphs, 600);
  render_core::Mesh tip;
  tip.push_quad({1040, 560, 260, 64}, {6, 6, 6, 6}, lin(0x111827, 0.92f));
  for (const auto& v : tip.vertices) r.overlay_vertices.push_back(testing::dv(v));
  testing::text_glyphs("Tuesday: 1,204 orders", 1056, 580, 14, 0xFFF9FAFB, r.overlay_glyphs);
  return r;
}

TEST_F(ViewerFrameGl, FlatGolden) {
  const std::uint64_t errors = dev().error_count();
  {
    ViewerGfx shared(dev(), kFormat, 4);
    shared.ladder = render_core::GlyphLadder::spawn(dev(), test_fonts().setup(), 4096);
    SettingsReports reports;
    Sheet sheet(shared);
    testing::CylinderOptions o;
    o.cards = 0;
    auto scene = testing::cylinder_scene(o);
    scene.flat_body = dashboard_scene::Body::make(flat_dashboard());
    scene.tagged.push_back({2, dashboard_scene::Body::make(dashboard_scene::DrawList{})});
    testing::GlTarget t(dev(), kW, kH, 4, kFormat);
    const BuilderContext ctx{dev(), t.msaa_view, t.depth_view, kW, kH};
    ::testing::internal::CaptureStderr();
    // Frames until every glyph landed in the atlas.
    bool owed = true;
    for (int i = 0; i < 400 && owed; ++i) {
      ensure_direct_set(shared, nullptr, true, false, reports);
      auto enc = dev().create_command_encoder("flat golden");
      const FrameResult result = record_dashboard_frame(shared, sheet, scene, 0, ctx, enc, t.msaa_view, nullptr);
      dev().submit(std::move(enc));
      owed = result.more_pending;
      if (owed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(owed);
    ensure_direct_set(shared, nullptr, true, false, reports);
    const auto key = sheet.flat.upload_key;
    const FlatKey record_a = sheet.viewer_slots.at(0).key;
    auto enc = dev().create_command_encoder("flat golden");
    record_dashboard_frame(shared, sheet, scene, 0, ctx, enc, t.msaa_view, nullptr);
    EXPECT_EQ(sheet.flat.upload_key, key) << "an unchanged dashboard uploads nothing";
    EXPECT_TRUE(sheet.viewer_slots.at(0).key == record_a) << "nor records its text again";
    const auto frame = t.finish(std::move(enc));
    ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/viewer-gfx-flat.png");
  }
  EXPECT_EQ(dev().error_count(), errors) << (dev().last_error() ? dev().last_error()->message : "");
}

// A card's content with a photo over a crimson tile (a hub tab's avatar
// over its bucket's fill), its tile already in the image table, drawn in
// the card's first frame: on the direct path through the card's pose, on
// the picture path into its picture. The photo (magenta here) covers the
// tile, and is its own colours: the first picture of a record makes the
// glyph atlas's colour page, and the frame draws from that page, not from
// the group that stood for it before.
TEST_F(ViewerFrameGl, ACardsPhotoCoversTheFillBeneathItInItsFirstFrame) {
  const std::uint64_t errors = dev().error_count();
  for (const bool picture : {false, true}) {
    SCOPED_TRACE(picture ? "picture path" : "direct path");
    ViewerGfx shared(dev(), kFormat, 4);
    shared.ladder = render_core::GlyphLadder::spawn(dev(), test_fonts().setup(), 4096);
    SettingsReports reports;
    Sheet sheet(shared);
    testing::CylinderOptions o;
    o.cards = 1;
    o.grid_columns = 1;
    o.tilt = 0;
    auto scene = testing::cylinder_scene(o);
    dashboard_scene::DrawList content = testing::dashboard_list(0, 800, 480);
    render_core::Mesh tile;
    tile.push_quad({300, 160, 120, 120}, {30, 30, 30, 30}, testing::lin(0xC52A51));
    for (const auto& v : tile.vertices) content.base_vertices.push_back(testing::dv(v));
    content.base_images = {{7, {300, 160, 120, 120}, {300, 160, 120, 120}, {30, 30, 30, 30}, {1, 1, 1, 1}}};
    scene.cards[0].layer0 = dashboard_scene::Body::make(std::move(content));
    if (picture) {
      scene.picture = 1;
      scene.cards[0].raster = {1, 1024, 768, 1.0f};
    }
    auto magenta = std::make_shared<ImagePayload>();
    magenta->tag = 40;
    for (int i = 0; i < 40 * 40; ++i) magenta->bytes.insert(magenta->bytes.end(), {255, 0, 255, 255});
    image_put(shared.images, 7, magenta);
    testing::GlTarget t(dev(), kW, kH, 4, kFormat);
    const BuilderContext ctx{dev(), t.msaa_view, t.depth_view, kW, kH};
    ::testing::internal::CaptureStderr();
    const DirectSetOutcome set = ensure_direct_set(shared, nullptr, true, false, reports);
    ASSERT_TRUE(set.set_present);
    auto enc = dev().create_command_encoder("card photo");
    record_dashboard_frame(shared, sheet, scene, 0, ctx, enc, t.msaa_view, nullptr);
    const auto frame = t.finish(std::move(enc));
    ::testing::internal::GetCapturedStderr();
    std::size_t photo = 0, fill = 0;
    for (std::uint32_t y = 0; y < kH; ++y)
      for (std::uint32_t x = 0; x < kW; ++x) {
        const std::uint8_t* p = frame.at(x, y);
        if (p[0] > 230 && p[1] < 40 && p[2] > 230) ++photo;
        if (std::abs(p[0] - 0xC5) <= 12 && std::abs(p[1] - 0x2A) <= 12 && std::abs(p[2] - 0x51) <= 12) ++fill;
      }
    // The tile is about 60 px a side on the screen.
    EXPECT_GT(photo, 2000u) << "the photo is drawn in its own colours";
    EXPECT_LT(fill, 100u) << "the crimson beneath shows only at the photo's rim";
  }
  EXPECT_EQ(dev().error_count(), errors) << (dev().last_error() ? dev().last_error()->message : "");
}

}  // namespace
}  // namespace dashboard_gfx
