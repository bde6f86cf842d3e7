// Panel pictures: texture swaps, raster scale steps, the ghost's raster.
#include "dashboard-gfx/panel_gpu.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "dashboard-gfx/panel_shader.hpp"
#include "render-core/glyph_ladder.hpp"
#include "gpu/testing/noop_device_test.hpp"

namespace dashboard_gfx {
namespace {

// Checks how a panel's picture texture is sized, scaled, replaced and drawn, using a no-op device
// whose log shows the objects and passes created. The scale choice is tested by itself as plain
// arithmetic. The panel tests then go through ensure_texture, which adopts a new size at once or
// leaves it pending while a picture exists, and raster, which adopts a pending texture before it
// draws. The ghost follows a simpler path: a resize marks it dirty, and its raster clears the mark
// and fills the mip levels.
TEST(RasterScale, StepsBelowTheFit) {
  struct Case {
    std::uint32_t tw, th;
    float lw, lh, wanted, scale;
  };
  const Case cases[] = {
      {800, 600, 400, 300, 2.0f, 2.0f},           // fits
      {800, 600, 400, 300, 3.0f, 2.0f},           // fit 2: steps of 1/8
      {1000, 600, 400, 300, 3.0f, 2.0f},          // fit min(2.5, 2) = 2
      {700, 600, 400, 300, 2.0f, 1.75f},          // fit 1.75
      {710, 600, 400, 300, 2.0f, 1.75f},          // fit 1.775 → 1.75
      {300, 600, 400, 300, 1.0f, 0.75f},          // fit 0.75 in [1/2, 1): steps of 1/16
      {310, 600, 400, 300, 1.0f, 0.75f},          // 0.775 → 0.75
      {130, 600, 400, 300, 1.0f, 0.3125f},        // 0.325 in [1/4, 1/2): steps of 1/32
      {1, 1, 4000, 4000, 1.0f, 1.0f / 1024},      // below 1/128: 1/1024
      {800, 600, 0, 0, 1.0f, 1.0f},               // empty logical size counts as 1
  };
  // The fit is the smaller of tw / lw and th / lh, rounded down to a step and capped by the wanted
  // scale. For 710 over 400 the fit is 1.775, or 14.2 eighths, giving 14/8 = 1.75. Rounding down
  // keeps the scaled content inside the texture. The 1/4000 fit is below the smallest step, so
  // 1/1024 acts as the floor.
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(choose_raster_scale(c.tw, c.th, c.lw, c.lh, c.wanted), c.scale) << c.tw << " " << c.wanted;
  }
}

struct PanelGpuNoop : gpu_testing::NoopDeviceTest {
  // The base fixture is constructed before the members, so its device exists when the pipelines
  // are built from it.
  PanelGpuNoop() : pipes(device, fmt, 4) {}
  static constexpr gpu::TextureFormat fmt = gpu::TextureFormat::Rgba8UnormSrgb;
  PanelPipelines pipes;
};

TEST_F(PanelGpuNoop, TextureSwapRules) {
  PanelGpu p(device, fmt, 4, pipes.panel_bgl(), pipes.sampler(), pipes.blank_view());
  // Size and level count are set from the start, even though the texture itself is made later: 256
  // halves eight times to 1, which makes nine levels.
  EXPECT_EQ(p.current.width, 256u);
  EXPECT_EQ(p.current.mip_levels, 9u);
  EXPECT_FALSE(p.has_picture);
  EXPECT_EQ(hooks->count("create_buffer \"panel uniform\" 192"), 7u);

  // Same size: only a scale change asks for a raster.
  EXPECT_FALSE(p.ensure_texture(fmt, pipes.panel_bgl(), pipes.sampler(), 256, 256, 1.0f));
  // The return value tells the caller that the picture must be drawn again; here the size is
  // unchanged and the scale goes from 1 to 2.
  EXPECT_TRUE(p.ensure_texture(fmt, pipes.panel_bgl(), pipes.sampler(), 256, 256, 2.0f));
  EXPECT_EQ(p.scale, 2.0f);

  // Without a picture a new size is adopted at once.
  EXPECT_TRUE(p.ensure_texture(fmt, pipes.panel_bgl(), pipes.sampler(), 800, 600, 1.0f));
  EXPECT_EQ(p.current.width, 800u);
  EXPECT_EQ(p.current.mip_levels, 10u);
  EXPECT_FALSE(p.pending);

  // With a picture the new texture waits; the old one stays current.
  p.has_picture = true;
  // Both fields are set by hand in place of a real raster, so that the adoption further down can
  // be seen to reset them.
  p.mip_chain.emplace();
  EXPECT_TRUE(p.ensure_texture(fmt, pipes.panel_bgl(), pipes.sampler(), 400, 300, 1.0f));
  ASSERT_TRUE(p.pending);
  EXPECT_EQ(p.current.width, 800u);
  EXPECT_FALSE(p.ensure_texture(fmt, pipes.panel_bgl(), pipes.sampler(), 400, 300, 1.0f)) << "same pending";
  // The pending size matches but the scale differs, which is enough to ask for a raster again.
  EXPECT_TRUE(p.ensure_texture(fmt, pipes.panel_bgl(), pipes.sampler(), 400, 300, 1.5f));
  // Asking for the current size again drops the pending texture.
  EXPECT_TRUE(p.ensure_texture(fmt, pipes.panel_bgl(), pipes.sampler(), 800, 600, 1.0f));
  EXPECT_FALSE(p.pending);
  EXPECT_TRUE(p.ensure_texture(fmt, pipes.panel_bgl(), pipes.sampler(), 400, 300, 1.5f));
  // The adopted texture has not been drawn yet, so the picture flag is cleared, and the old mip
  // chain goes because it was prepared for the replaced texture.
  p.adopt_pending();
  EXPECT_EQ(p.current.width, 400u);
  EXPECT_EQ(p.scale, 1.5f);
  EXPECT_FALSE(p.has_picture);
  EXPECT_FALSE(p.mip_chain);
  EXPECT_FALSE(p.pending);

  // Sizes are clamped to the device limit.
  EXPECT_TRUE(p.ensure_texture(fmt, pipes.panel_bgl(), pipes.sampler(), 100000, 0, 1.0f));
  EXPECT_EQ(p.current.width, device.limits().max_texture_dimension_2d);
  EXPECT_EQ(p.current.height, 1u);
  EXPECT_EQ(device.error_count(), 0u) << (device.last_error() ? device.last_error()->message : "");
}

TEST_F(PanelGpuNoop, GhostRasterDrawsAndMips) {
  Ghost g(device, fmt, pipes.panel_bgl(), pipes.sampler(), pipes.blank_view());
  EXPECT_TRUE(g.dirty);
  // A new ghost starts dirty; the flag is cleared here so that the next checks show what resize
  // does to it.
  g.dirty = false;
  g.resize(fmt, pipes.panel_bgl(), pipes.sampler(), 256, 256);
  EXPECT_FALSE(g.dirty) << "same size: nothing";
  g.resize(fmt, pipes.panel_bgl(), pipes.sampler(), 512, 320);
  EXPECT_TRUE(g.dirty);
  // The longer side decides: 512 halves nine times to 1, so there are ten levels, and the raster
  // below needs nine mip passes.
  EXPECT_EQ(g.mip_levels, 10u);
  hooks->log.clear();
  auto enc = device.create_command_encoder("ghost");
  g.raster(enc, pipes.mipgen(), {0.2f, 0.3f, 0.4f, 1.0f}, 0x00FF8040u, 256, 160, 2.0f);
  device.submit(std::move(enc));
  EXPECT_FALSE(g.dirty);
  // Four quads of six vertices each. The card takes vertices 0 to 5, so vertex 6 is the first one
  // of the first bar.
  EXPECT_EQ(g.rects.mesh.vertices.size(), 24u) << "card and three plus bars";
  EXPECT_FLOAT_EQ(g.rects.mesh.vertices[0].colour[3], 0.2f);
  // Red comes from the low byte of 0x00FF8040 and is made linear with a 2.2 power: 0x40 / 255 is
  // about 0.251, which becomes about 0.048. Blue comes from the 0xFF byte and stays 1.
  EXPECT_NEAR(g.rects.mesh.vertices[6].colour[0], std::pow(0x40 / 255.0f, 2.2f), 1e-6);
  EXPECT_NEAR(g.rects.mesh.vertices[6].colour[2], 1.0f, 1e-6);
  EXPECT_EQ(hooks->count("pass \"ghost raster\" 512x320"), 1u);
  EXPECT_EQ(hooks->count("pass \"mipgen\""), 9u);
  EXPECT_EQ(device.error_count(), 0u) << (device.last_error() ? device.last_error()->message : "");
}

TEST_F(PanelGpuNoop, TheFirstRasterMakesTheTexture) {
  // A card that never rasters (drawn direct) holds no picture texture: the
  // first raster makes it, at the size asked for until then, and binds it.
  hooks->log.clear();
  PanelGpu p(device, fmt, 4, pipes.panel_bgl(), pipes.sampler(), pipes.blank_view());
  EXPECT_FALSE(p.current.texture);
  EXPECT_EQ(hooks->count("create_texture \"panel texture\""), 0u);
  // Kept to compare with the group after the raster, which must be a new one that refers to the
  // texture just made.
  const gpu::BindGroup unbound = p.bind_group.get();
  render_core::Mesh mesh;
  mesh.push_quad({0, 0, 200, 100}, {0, 0, 0, 0}, {1, 1, 1, 1});
  PanelContent content;
  content.second = mesh.vertices;
  auto enc = device.create_command_encoder("raster");
  // No multisampled view and no direct pipelines are passed, so the rects pass is the only panel
  // pass expected.
  p.raster(content, device, enc, std::nullopt, {}, 200, 100, 1.0f);
  device.submit(std::move(enc));
  ASSERT_TRUE(p.current.texture);
  EXPECT_EQ(hooks->count("create_texture \"panel texture\" 256x256"), 1u);
  EXPECT_EQ(p.current.mip_levels, 9u);
  EXPECT_FALSE(p.bind_group.get() == unbound);
  EXPECT_EQ(hooks->count("pass \"panel raster (record rects)\""), 1u);
  // The next raster draws into the same texture.
  auto enc2 = device.create_command_encoder("raster");
  p.raster(content, device, enc2, std::nullopt, {}, 200, 100, 1.0f);
  device.submit(std::move(enc2));
  // The log has not been cleared since before the panel was made, so a count of one covers both
  // rasters.
  EXPECT_EQ(hooks->count("create_texture \"panel texture\""), 1u);
  EXPECT_EQ(device.error_count(), 0u) << (device.last_error() ? device.last_error()->message : "");
}

TEST_F(PanelGpuNoop, RasterAdoptsScalesAndRecordsBothPasses) {
  render_core::GpuAtlases atlases(device);
  atlases.create(64, 64);
  DirectPipelines direct(device, fmt, 4, atlases.layout(), false);
  RasterSlot slot = make_raster_slot(device, direct.uniform_layout());
  PanelGpu p(device, fmt, 4, pipes.panel_bgl(), pipes.sampler(), pipes.blank_view());
  // No raster yet: no rect renderer of its own either.
  EXPECT_FALSE(p.rects_msaa);
  EXPECT_FALSE(p.rects_single);
  // Makes the next ensure_texture leave its texture pending; without a picture it would be adopted
  // at once and raster would have nothing to adopt.
  p.has_picture = true;
  ASSERT_TRUE(p.ensure_texture(fmt, pipes.panel_bgl(), pipes.sampler(), 512, 256, 1.0f));
  ASSERT_TRUE(p.pending);

  render_core::Mesh mesh;
  mesh.push_quad({0, 0, 400, 300}, {0, 0, 0, 0}, {1, 1, 1, 1});
  const float rect[4] = {10, 10, 100, 20}, radii[4] = {}, clip[4] = {0, 0, 400, 300};
  const PosedOp op = PosedOp::fill(rect, radii, 0x336699, 1, clip);
  PanelContent content;
  content.second = mesh.vertices;
  // This holds the address of op, so op has to outlive both raster calls.
  content.direct.ops = {&op, 1};
  content.direct.width = 400;
  content.direct.height = 300;
  content.background = {0.1f, 0.2f, 0.3f};
  hooks->log.clear();
  // Sized for the pending 512x256 texture, not the current one, because raster adopts the pending
  // texture before it draws and the attachments of a pass must agree in size.
  auto msaa = create_ghost_msaa_view(device, fmt, 512, 256);
  auto enc = device.create_command_encoder("raster");
  const float ms = p.raster(content, device, enc, msaa.get(), {.pipes = &direct, .slot = &slot, .atlas_group = atlases.bind_group()}, 400, 300, 1.0f);
  device.submit(std::move(enc));
  EXPECT_GE(ms, 0.0f);
  // The pending texture is adopted first; the fit 256/300 steps to 13/16.
  EXPECT_FALSE(p.pending);
  EXPECT_EQ(p.current.width, 512u);
  EXPECT_TRUE(p.has_picture);
  EXPECT_EQ(p.raster_count, 1u);
  // The width allows 512 / 400 = 1.28 and the height 256 / 300, about 0.853, so the height
  // decides. That is 13.65 sixteenths, rounded down to 13.
  EXPECT_FLOAT_EQ(p.raster_scale, 0.8125f);
  ASSERT_TRUE(p.rects_msaa);
  // Just the one quad from the mesh; the fill op goes through the direct pipelines and is counted
  // in the slot instead.
  EXPECT_EQ(p.rects_msaa->mesh.vertices.size(), 6u);
  EXPECT_FALSE(p.rects_single);  // a 4-sample raster makes only its own
  EXPECT_EQ(slot.count, 1u);
  EXPECT_EQ(hooks->count("pass \"panel raster (record rects)\""), 1u);
  EXPECT_EQ(hooks->count("pass \"panel raster (record ops)\""), 1u);
  EXPECT_EQ(device.error_count(), 0u) << (device.last_error() ? device.last_error()->message : "");

  // Without the direct pipelines only the rects are drawn.
  hooks->log.clear();
  auto enc2 = device.create_command_encoder("raster");
  // Passing no multisampled view selects the single-sample rect renderer, which is created on this
  // first use.
  p.raster(content, device, enc2, std::nullopt, {}, 400, 300, 1.0f);
  device.submit(std::move(enc2));
  EXPECT_EQ(hooks->count("pass \"panel raster (record ops)\""), 0u);
  EXPECT_EQ(hooks->count("pass \"panel raster (record rects)\""), 1u);
  ASSERT_TRUE(p.rects_single);
  EXPECT_EQ(p.rects_single->mesh.vertices.size(), 6u);
}

}  // namespace
}  // namespace dashboard_gfx
