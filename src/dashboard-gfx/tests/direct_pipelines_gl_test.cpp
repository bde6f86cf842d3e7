// The direct pipelines on llvmpipe: station-split content bends with the
// panel, the ladder puts rect ops in front of opaque interiors, flat
// drawing lands on window pixels, exact glyphs read their own level-0
// texels, a glyph squeezed to a speck shows its averaged coverage, and a
// glyph squeezed past its border never shows the atlas texels beside it.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "dashboard-gfx/direct_pipelines.hpp"
#include "gl_target.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "render-core/glyph_ladder.hpp"
#include "render-core/mesh.hpp"
#include "ui-paint/retained.hpp"

namespace dashboard_gfx {
namespace {

constexpr std::uint32_t kSide = 64;

class DirectGl : public gpu_testing::GlDeviceTest {
 protected:
  gpu::Device& dev() { return *device_; }
  void SetUp() override {
    atlases = std::make_unique<render_core::GpuAtlases>(dev());
    atlases->create(64, 64);
    pipes = std::make_unique<DirectPipelines>(dev(), gpu::TextureFormat::Rgba8Unorm, 4, atlases->layout(), false);
    target = std::make_unique<testing::GlTarget>(dev(), kSide, kSide, 4, gpu::TextureFormat::Rgba8Unorm);
    errors = dev().error_count();
  }
  void TearDown() override {
    for (auto b : bufs) dev().destroy(b);
    for (auto g : grps) dev().destroy(g);
    target.reset();
    pipes.reset();
    atlases.reset();
    EXPECT_EQ(dev().error_count(), errors) << (dev().last_error() ? dev().last_error()->message : "");
  }
  gpu::BindGroup uniform_group(const DirectUniform& u) {
    const gpu::Buffer b = dev().create_buffer({.label = "direct uniform", .size = sizeof(u),
                                               .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    dev().write_buffer(b, 0, &u, sizeof(u));
    bufs.push_back(b);
    const gpu::BindGroupEntry e{.binding = 0, .buffer = b};
    const gpu::BindGroup g = dev().create_bind_group({.label = "direct uni bg", .layout = pipes->uniform_layout(),
                                                      .entries = {&e, 1}});
    grps.push_back(g);
    return g;
  }
  gpu::Buffer vertices(const std::vector<render_core::MeshVertex>& v) {
    const gpu::Buffer b = dev().create_buffer({.label = "direct rects vb", .size = v.size() * sizeof(v[0]),
                                               .usage = gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
    dev().write_buffer(b, 0, v.data(), v.size() * sizeof(v[0]));
    bufs.push_back(b);
    return b;
  }
  struct Draw {
    gpu::RenderPipeline pipeline;
    DirectUniform uni;
    std::vector<render_core::MeshVertex> verts;
  };
  std::vector<std::uint8_t> draw(const std::vector<Draw>& draws) {
    std::vector<std::pair<gpu::BindGroup, gpu::Buffer>> prepared;
    for (const Draw& d : draws) prepared.emplace_back(uniform_group(d.uni), vertices(d.verts));
    auto enc = dev().create_command_encoder("direct test");
    const gpu::ColorAttachment ca{.view = target->msaa_view, .resolve_target = target->resolved_view, .clear_value = {0, 0, 0, 1}};
    gpu::RenderPass pass = enc.begin_render_pass(
        {.label = "direct test", .color_attachments = {&ca, 1}, .depth_attachment = gpu::DepthAttachment{.view = target->depth_view}});
    for (std::size_t i = 0; i < draws.size(); ++i) {
      pass.set_pipeline(draws[i].pipeline);
      pass.set_bind_group(0, prepared[i].first);
      pass.set_bind_group(1, atlases->bind_group());
      pass.set_vertex_buffer(0, prepared[i].second);
      pass.draw(static_cast<std::uint32_t>(draws[i].verts.size()));
    }
    pass.end();
    dev().submit(std::move(enc));
    return read_back();
  }
  // Draws quad instances with one depthless pipeline and uniform block.
  std::vector<std::uint8_t> draw_quads(gpu::RenderPipeline pipeline, const DirectUniform& u,
                                       const std::vector<QuadInstance>& quads) {
    const gpu::BindGroup g = uniform_group(u);
    const gpu::Buffer b = dev().create_buffer({.label = "direct quads vb", .size = quads.size() * sizeof(QuadInstance),
                                               .usage = gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
    dev().write_buffer(b, 0, quads.data(), quads.size() * sizeof(QuadInstance));
    bufs.push_back(b);
    auto enc = dev().create_command_encoder("direct quads test");
    const gpu::ColorAttachment ca{.view = target->msaa_view, .resolve_target = target->resolved_view, .clear_value = {0, 0, 0, 1}};
    gpu::RenderPass pass = enc.begin_render_pass(
        {.label = "direct quads test", .color_attachments = {&ca, 1}});
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, g);
    pass.set_bind_group(1, atlases->bind_group());
    pass.set_vertex_buffer(0, b);
    pass.draw(6, static_cast<std::uint32_t>(quads.size()));
    pass.end();
    dev().submit(std::move(enc));
    return read_back();
  }
  // The resolved target as rows of RGBA (kSide * 4 = 256 bytes each).
  std::vector<std::uint8_t> read_back() { return testing::read_rgba(dev(), target->resolved, kSide, kSide).rgba; }
  static const std::uint8_t* px(const std::vector<std::uint8_t>& img, int x, int y) { return &img[y * 256 + x * 4]; }

  // A white glyph over the atlas's texels (8, 8)-(16, 16): its box, the
  // part of it drawn, and its kind.
  static QuadInstance glyph_quad(const std::array<float, 4>& bx, const std::array<float, 4>& vis, std::uint32_t kind) {
    QuadInstance q;
    std::copy(bx.begin(), bx.end(), q.bx);
    std::copy(vis.begin(), vis.end(), q.vis);
    std::fill(q.uv, q.uv + 4, 8);
    q.color = 0xFFFFFFFFu;
    q.kind = kind;
    return q;
  }

  // A posed panel 1.8 x 1.6 world units on a radius of 0.6; content 180 x 160.
  static DirectUniform posed(float curvature) {
    DirectUniform u;
    const float mvp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.1f, 0, 0, 0, 0.5f, 1};
    std::memcpy(u.mvp, mvp, sizeof(mvp));
    u.params[0] = 1.8f;
    u.params[1] = 1.6f;
    u.params[2] = 0.6f;
    u.params[3] = curvature;
    u.params2[1] = 1;
    u.content[0] = 180;
    u.content[1] = 160;
    u.content[2] = 64.0f / 2 * 1.8f / 180;
    return u;
  }
  static std::vector<render_core::MeshVertex> split_rect(float x, float y, float w, float h, render_core::Mesh::Colour c) {
    render_core::Mesh m;
    m.fill_rect({x, y, w, h}, c);
    std::vector<render_core::MeshVertex> out;
    ui_paint::retained::split_at_stations(m.vertices, 180, kDirectStations, out);
    return out;
  }

  std::unique_ptr<render_core::GpuAtlases> atlases;
  std::unique_ptr<DirectPipelines> pipes;
  std::unique_ptr<testing::GlTarget> target;
  std::vector<gpu::Buffer> bufs;
  std::vector<gpu::BindGroup> grps;
  std::uint64_t errors = 0;
};

TEST_F(DirectGl, StationSplitContentBendsOntoTheArc) {
  const auto whole = split_rect(0, 0, 180, 160, {0, 1, 0, 1});
  const auto flat = draw({{pipes->rect_ops(), posed(0), whole}});
  const auto bent = draw({{pipes->rect_ops(), posed(1), whole}});
  EXPECT_EQ(px(flat, 8, 32)[1], 255);
  EXPECT_EQ(px(bent, 8, 32)[1], 0) << "the bent panel reaches only 0.6 sin(1.5)";
  EXPECT_EQ(px(bent, 32, 32)[1], 255);
  EXPECT_EQ(px(bent, 50, 32)[1], 255);
  EXPECT_EQ(px(bent, 52, 32)[1], 0);
}

TEST_F(DirectGl, RectOpsDrawInFrontOfOpaqueInteriors) {
  // Coplanar: the interior writes depth with bias -8; the rect op at -80
  // passes less-or-equal in front of it.
  const auto red = split_rect(40, 40, 100, 80, {1, 0, 0, 1});
  const auto green = split_rect(40, 40, 100, 80, {0, 1, 0, 1});
  const auto img = draw({{pipes->opaque(0), posed(1), red}, {pipes->rect_ops(), posed(1), green}});
  EXPECT_EQ(px(img, 32, 32)[1], 255);
  EXPECT_EQ(px(img, 32, 32)[0], 0);
  // A later opaque bin is in front of an earlier one.
  const auto bins = draw({{pipes->opaque(1), posed(1), green}, {pipes->opaque(0), posed(1), red}});
  EXPECT_EQ(px(bins, 32, 32)[1], 255) << "bin 1 (-16) hides bin 0 (-8) drawn after it";
}

TEST_F(DirectGl, FlatDrawingLandsOnWindowPixels) {
  render_core::Mesh m;
  m.fill_rect({0, 0, 64, 64}, {1, 1, 1, 0.5f});
  DirectUniform seen = flat_uniform(kSide, kSide, 1);
  const auto shown = draw({{pipes->rect_ops(), seen, m.vertices}});
  EXPECT_NEAR(px(shown, 10, 10)[0], 128, 2);
  // Flat placement: a rect at window pixels 16..32 lands there.
  render_core::Mesh small;
  small.fill_rect({16, 16, 16, 16}, {0, 0, 1, 1});
  const auto placed = draw({{pipes->rect_ops(), seen, small.vertices}});
  EXPECT_EQ(px(placed, 16, 16)[2], 255);
  EXPECT_EQ(px(placed, 31, 31)[2], 255);
  EXPECT_EQ(px(placed, 32, 32)[2], 0);
  EXPECT_EQ(px(placed, 15, 20)[2], 0);
}

TEST_F(DirectGl, ExactGlyphsReadTheirOwnLevelZeroTexels) {
  // Level 0: the glyph's 8 x 8 texels lit, the texels right of it dark;
  // level 1 dark, so a read that slid to a coarser level would show it.
  std::vector<std::uint8_t> level0(64 * 64, 0), level1(32 * 32, 0);
  for (int y = 8; y < 16; ++y)
    for (int x = 8; x < 16; ++x) level0[static_cast<std::size_t>(y * 64 + x)] = 255;
  atlases->upload(render_core::AtlasKind::Mask, 0, 0, 0, 64, 64, level0);
  atlases->upload(render_core::AtlasKind::Mask, 1, 0, 0, 32, 32, level1);
  auto glyph = [](float x, float w, std::uint32_t kind) { return glyph_quad({x, 16, 8, 8}, {x, 16, w, 8}, kind); };
  struct Case {
    const char* what;
    QuadInstance quad;
    int x;
    std::uint8_t red;
  };
  const Case cases[] = {
      {"an exact glyph shows its texels at 1:1", glyph(16, 8, 1u | 4u), 19, 255},
      {"its first and last pixel are its own first and last texel", glyph(16, 8, 1u | 4u), 23, 255},
      {"pixels past its box repeat its last texel, never its neighbour's", glyph(16, 11, 1u | 4u), 25, 255},
      {"a sampled glyph past its box reads the dark neighbour", glyph(16, 11, 1u), 25, 0},
  };
  const DirectUniform flat = flat_uniform(kSide, kSide, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto img = draw_quads(pipes->flat_quad_ops(), flat, {c.quad});
    EXPECT_NEAR(px(img, c.x, 20)[0], c.red, 2);
    EXPECT_EQ(px(img, 12, 20)[0], 0) << "nothing left of the glyph";
  }
}

TEST_F(DirectGl, AGlyphSqueezedToASpeckShowsItsAveragedCoverage) {
  // The glyph's 8 x 8 texels lit in a dark atlas. Its box is a hundredth
  // of a pixel wide while its quad spans 16 pixels: 800 texels a pixel,
  // a footprint the sampler's anisotropic filter would walk texel by
  // texel over most of the atlas (for minutes on the software rasteriser)
  // and average to near black.
  // Its coarsest level holds the glyph's coverage averaged: a speck shows
  // that (half lit here), never a texel read along the footprint.
  std::vector<std::uint8_t> level0(64 * 64, 0), level2(16 * 16, 0);
  for (int y = 8; y < 16; ++y)
    for (int x = 8; x < 16; ++x) level0[static_cast<std::size_t>(y * 64 + x)] = 255;
  for (int y = 2; y < 4; ++y)
    for (int x = 2; x < 4; ++x) level2[static_cast<std::size_t>(y * 16 + x)] = 128;
  atlases->upload(render_core::AtlasKind::Mask, 0, 0, 0, 64, 64, level0);
  atlases->upload(render_core::AtlasKind::Mask, 2, 0, 0, 16, 16, level2);
  auto glyph = [](float box_width) { return glyph_quad({16, 16, box_width, 8}, {16, 16, 16, 8}, 1u); };
  const DirectUniform flat = flat_uniform(kSide, kSide, 1);
  const auto speck = draw_quads(pipes->flat_quad_ops(), flat, {glyph(0.01f)});
  for (int x : {17, 24, 31}) EXPECT_NEAR(px(speck, x, 20)[0], 128, 2) << "x " << x;
  EXPECT_EQ(px(speck, 12, 20)[0], 0) << "nothing left of the quad";
  // A glyph at a sane size still samples along its box: past its 8 pixels
  // the quad reads the dark atlas beside it.
  const auto sane = draw_quads(pipes->flat_quad_ops(), flat, {glyph(8)});
  EXPECT_NEAR(px(sane, 19, 20)[0], 255, 2);
  EXPECT_NEAR(px(sane, 29, 20)[0], 0, 2);
}

TEST_F(DirectGl, AGlyphSqueezedPastItsBorderNeverShowsItsAtlasNeighbour) {
  // A glyph's block in the atlas has 4 dark texels each side, a texel of
  // its coarsest level. Squeezed to 16 texels a pixel (a card seen almost
  // edge-on) its footprint spans more than that border; what lies past it
  // is whichever glyph the atlas happened to place there, so a reading
  // into it makes the same card at rest differ from run to run. The glyph
  // (texels 8..16) drawn with its right-hand neighbour (24..32) dark, then
  // lit: its pixels are the same.
  auto atlas_with = [&](bool neighbour_lit) {
    std::vector<std::uint8_t> level0(64 * 64, 0);
    for (int y = 8; y < 16; ++y)
      for (int x = 8; x < 16; ++x) level0[static_cast<std::size_t>(y * 64 + x)] = 255;
    if (neighbour_lit)
      for (int y = 8; y < 16; ++y)
        for (int x = 24; x < 32; ++x) level0[static_cast<std::size_t>(y * 64 + x)] = 255;
    // Each coarser level the 2 x 2 average of the one above, as the
    // ladder builds them.
    std::vector<std::uint8_t> level = level0;
    atlases->upload(render_core::AtlasKind::Mask, 0, 0, 0, 64, 64, level0);
    for (std::uint32_t l = 1, side = 32; l <= 2; ++l, side /= 2) {
      std::vector<std::uint8_t> half(std::size_t{side} * side);
      for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
          const std::uint32_t above = side * 2;
          const std::uint32_t sum = level[(2 * y) * above + 2 * x] + level[(2 * y) * above + 2 * x + 1] +
                                    level[(2 * y + 1) * above + 2 * x] + level[(2 * y + 1) * above + 2 * x + 1];
          half[y * side + x] = static_cast<std::uint8_t>((sum + 2) / 4);
        }
      atlases->upload(render_core::AtlasKind::Mask, l, 0, 0, side, side, half);
      level = std::move(half);
    }
  };
  const DirectUniform flat = flat_uniform(kSide, kSide, 1);
  // Half a pixel wide, off the pixel grid: the quad straddles two pixels,
  // whose centres lie past the glyph's own texels.
  const QuadInstance squeezed = glyph_quad({16.75f, 16, 0.5f, 8}, {16.75f, 16, 0.5f, 8}, 1u);
  atlas_with(false);
  const auto alone = draw_quads(pipes->flat_quad_ops(), flat, {squeezed});
  atlas_with(true);
  const auto beside = draw_quads(pipes->flat_quad_ops(), flat, {squeezed});
  int lit = 0;
  for (int y = 16; y < 24; ++y)
    for (int x = 14; x < 20; ++x) {
      EXPECT_EQ(px(alone, x, y)[0], px(beside, x, y)[0]) << "pixel " << x << ", " << y;
      lit += px(alone, x, y)[0] > 0;
    }
  EXPECT_GT(lit, 0) << "the squeezed glyph still shows";
}

}  // namespace
}  // namespace dashboard_gfx
