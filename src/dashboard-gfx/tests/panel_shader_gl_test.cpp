// The panel shader on llvmpipe: the bend onto the arc, the corner cut, and
// label fragments below the alpha threshold writing no depth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "dashboard-gfx/panel_shader.hpp"
#include "gl_target.hpp"
#include "gpu/testing/gl_device_test.hpp"

namespace dashboard_gfx {
namespace {

constexpr std::uint32_t kSide = 64;

class PanelShaderGl : public gpu_testing::GlDeviceTest {
 protected:
  gpu::Device& dev() { return *device_; }

  void SetUp() override {
    ::unsetenv("DASH_NO_AA_CLAMP");
    pipes = std::make_unique<PanelPipelines>(dev(), gpu::TextureFormat::Rgba8Unorm, 1);
    colour = dev().create_texture({.label = "colour", .width = kSide, .height = kSide,
                                   .format = gpu::TextureFormat::Rgba8Unorm,
                                   .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
    depth = dev().create_texture({.label = "depth", .width = kSide, .height = kSide,
                                  .format = gpu::TextureFormat::Depth32Float,
                                  .usage = gpu::TextureUsage::RenderAttachment});
    colour_view = dev().create_view(colour);
    depth_view = dev().create_view(depth);
  }
  void TearDown() override {
    for (auto& b : groups) dev().destroy(b);
    for (auto& b : buffers) dev().destroy(b);
    dev().destroy(colour_view);
    dev().destroy(depth_view);
    dev().destroy(colour);
    dev().destroy(depth);
    pipes.reset();
    EXPECT_EQ(dev().error_count(), errors_before) << (dev().last_error() ? dev().last_error()->message : "");
  }

  // NDC = world in x and y; depth 0.5 at z = 0, growing away from the eye.
  static PanelUniform uniform(float w, float h, float radius, float curvature) {
    PanelUniform u;
    u.mvp[10] = -0.1f;
    u.mvp[14] = 0.5f;
    u.params[0] = w;
    u.params[1] = h;
    u.params[2] = 0.6f;
    u.params[3] = curvature;
    u.params2[1] = 1;
    u.params2[2] = radius;
    u.uv_rect[0] = 1;
    u.uv_rect[2] = 1;
    u.ground[0] = 0.0f;
    u.ground[1] = 1.0f;
    u.ground[2] = 0.0f;
    return u;
  }
  gpu::BindGroup group_for(const PanelUniform& u) {
    const gpu::Buffer b = dev().create_buffer({.label = "panel uniform", .size = sizeof(PanelUniform),
                                               .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    dev().write_buffer(b, 0, &u, sizeof(u));
    buffers.push_back(b);
    const gpu::BindGroupEntry e[] = {{.binding = 0, .buffer = b},
                                     {.binding = 1, .view = pipes->blank_view()},
                                     {.binding = 2, .sampler = pipes->sampler()}};
    const gpu::BindGroup g = dev().create_bind_group({.label = "panel bg", .layout = pipes->panel_bgl(), .entries = e});
    groups.push_back(g);
    return g;
  }
  // Draws the given (pipeline, uniform) pairs into a cleared target.
  std::vector<std::uint8_t> draw(std::vector<std::pair<gpu::RenderPipeline, PanelUniform>> draws) {
    std::vector<gpu::BindGroup> gs;
    for (auto& d : draws) gs.push_back(group_for(d.second));
    auto enc = dev().create_command_encoder("panel test");
    const gpu::ColorAttachment ca{.view = colour_view, .clear_value = {0, 0, 0, 1}};
    gpu::RenderPass pass = enc.begin_render_pass(
        {.label = "panel test", .color_attachments = {&ca, 1}, .depth_attachment = gpu::DepthAttachment{.view = depth_view}});
    for (std::size_t i = 0; i < draws.size(); ++i) pipes->draw_quad(pass, draws[i].first, gs[i]);
    pass.end();
    dev().submit(std::move(enc));
    return read();
  }
  // The colour target as rows of RGBA (kSide * 4 = 256 bytes each).
  std::vector<std::uint8_t> read() { return testing::read_rgba(dev(), colour, kSide, kSide).rgba; }
  static const std::uint8_t* px(const std::vector<std::uint8_t>& img, int x, int y) { return &img[y * 256 + x * 4]; }

  std::unique_ptr<PanelPipelines> pipes;
  gpu::Texture colour, depth;
  gpu::TextureView colour_view, depth_view;
  std::vector<gpu::Buffer> buffers;
  std::vector<gpu::BindGroup> groups;
  std::uint64_t errors_before = device_ ? device_->error_count() : 0;
};

TEST_F(PanelShaderGl, CurvatureBendsThePanelOntoTheArc) {
  // Width 1.8 on a radius of 0.6 spans 1.5 rad: the bent panel reaches
  // x = 0.6 sin(1.5) = 0.598 instead of 0.9.
  const auto flat = draw({{pipes->ground(), uniform(1.8f, 1.6f, 0, 0)}});
  const auto bent = draw({{pipes->ground(), uniform(1.8f, 1.6f, 0, 1)}});
  EXPECT_EQ(px(flat, 8, 32)[1], 255);
  EXPECT_EQ(px(bent, 8, 32)[1], 0) << "past the arc's reach";
  EXPECT_EQ(px(bent, 32, 32)[1], 255);
  // The bent edge lands at 0.598 in NDC: pixel 51 covered, 52 not.
  EXPECT_EQ(px(bent, 50, 32)[1], 255);
  EXPECT_EQ(px(bent, 52, 32)[1], 0);
}

TEST_F(PanelShaderGl, RoundedCornersDiscardAndSquareOnesDoNot) {
  const auto round = draw({{pipes->ground(), uniform(1.8f, 1.6f, 0.3f, 0)}});
  const auto square = draw({{pipes->ground(), uniform(1.8f, 1.6f, 0, 0)}});
  EXPECT_EQ(px(round, 5, 7)[1], 0) << "cut corner";
  EXPECT_EQ(px(square, 5, 7)[1], 255);
  EXPECT_EQ(px(round, 32, 7)[1], 255) << "the top edge between the corners stays";
}

TEST_F(PanelShaderGl, LabelFragmentsBelowTheThresholdWriteNoDepth) {
  // The procedural header band in the depth-writing band pipeline, then the
  // ground at the same depth: the band's bias pulls it in front, so a band
  // that wrote depth hides the ground.
  PanelUniform band = uniform(1.8f, 1.6f, 0, 0);
  band.ground[3] = 1;
  band.ground[0] = 1;
  band.ground[1] = 0;
  band.band[0] = 1;
  band.band[1] = 0;
  band.band[3] = -10;  // all bar
  PanelUniform faint = band;
  faint.params2[1] = 0.0005f;
  const PanelUniform ground = uniform(1.8f, 1.6f, 0, 0);
  const auto hidden = draw({{pipes->band(0), band}, {pipes->ground(), ground}});
  EXPECT_EQ(px(hidden, 32, 32)[0], 255) << "the band's depth bias keeps it in front";
  EXPECT_EQ(px(hidden, 32, 32)[1], 0);
  const auto shown = draw({{pipes->band(0), faint}, {pipes->ground(), ground}});
  EXPECT_EQ(px(shown, 32, 32)[1], 255) << "a discarded band fragment wrote no depth";
}

}  // namespace
}  // namespace dashboard_gfx
