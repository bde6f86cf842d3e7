// The rect renderer: its shader passes glslangValidator, its buffer grows by
// powers of two, and on llvmpipe it draws crisp squares, anti-aliased
// rounded corners, clamped radii and origin-shifted captures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "gpu/testing/gl_device_test.hpp"
#include "gpu/testing/glsl_check.hpp"
#include "gpu/testing/noop_device_test.hpp"
#include "render-core/rects.hpp"

namespace render_core {
namespace {

TEST(RectsShader, BothStagesPassGlslang) {
  gpu_testing::expect_stages_pass_glslang("rects", rects_shader_source());
}

using NoopRects = gpu_testing::NoopDeviceTest;

TEST_F(NoopRects, VertexBufferGrowsToThePowerOfTwoAndNeverShrinks) {
  RectRenderer r(device, gpu::TextureFormat::Rgba8UnormSrgb, 4);
  EXPECT_EQ(r.capacity(), 4096u);
  // Nothing to draw yet: no vertex buffer (an empty upload makes none).
  r.prepare(100, 100, 1);
  EXPECT_EQ(hooks->count("create_buffer \"rects vb\""), 0u);
  r.mesh.vertices.resize(4097);
  r.prepare(100, 100, 1);
  EXPECT_EQ(r.capacity(), 8192u);
  EXPECT_EQ(hooks->count("create_buffer \"rects vb\" 458752"), 1u);
  r.mesh.clear();
  r.mesh.fill_rect({0, 0, 1, 1}, {1, 1, 1, 1});
  r.prepare(100, 100, 1);
  EXPECT_EQ(r.capacity(), 8192u);
  EXPECT_EQ(r.uploaded(), 6u);
  EXPECT_EQ(hooks->count("create_buffer \"rects vb\""), 1u);
  EXPECT_EQ(device.error_count(), 0u);

  // The first vertices of a fresh renderer get the initial capacity.
  RectRenderer small(device, gpu::TextureFormat::Rgba8UnormSrgb, 1);
  small.mesh.fill_rect({0, 0, 1, 1}, {1, 1, 1, 1});
  small.prepare(100, 100, 1);
  EXPECT_EQ(small.capacity(), 4096u);
  EXPECT_EQ(hooks->count("create_buffer \"rects vb\" 229376"), 1u);
  EXPECT_EQ(small.uploaded(), 6u);
}

// Past 8,192 vertices a buffer is made an eighth over its count in whole
// pages, not at the next power of two (all of it resident on a software
// driver); below, powers of two as before. Every capacity holds its count.
TEST(RectCapacity, PowersOfTwoWhileSmallAnEighthOverInPagesPastThem) {
  struct Case {
    std::uint32_t count, capacity;
  } cases[] = {
      {1, 1},          {4097, 8192},    {8192, 8192},
      {8193, 9289},    // 9,217 x 56 bytes = 516,152, in pages 520,192: 9,289 whole vertices
      {22071, 24868},  // 24,829 x 56 = 1,390,424 -> 1,392,640 bytes (the chrome's layer: was 32,768)
      {65536, 73728},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const std::uint32_t cap = RectRenderer::grown_capacity(c.count);
    EXPECT_EQ(cap, c.capacity);
    EXPECT_GE(cap, c.count);
    if (c.count > RectRenderer::kPowerOfTwoUpTo) {
      EXPECT_GE(cap, c.count + c.count / 8);
      EXPECT_LE(std::uint64_t(cap) * sizeof(MeshVertex), (std::uint64_t(c.count) + c.count / 8) * sizeof(MeshVertex) + 4095);
    }
  }
}

TEST_F(NoopRects, ALargeLayerGetsAnEighthOfRoomAndGrowsAgainPastIt) {
  RectRenderer r(device, gpu::TextureFormat::Rgba8UnormSrgb, 4);
  r.mesh.vertices.resize(22071);
  r.prepare(100, 100, 1);
  EXPECT_EQ(r.capacity(), 24868u);
  EXPECT_EQ(hooks->count("create_buffer \"rects vb\" 1392608"), 1u);
  EXPECT_EQ(r.uploaded(), 22071u);
  r.mesh.vertices.resize(24868);  // fits: written in place
  r.prepare(100, 100, 1);
  EXPECT_EQ(hooks->count("create_buffer \"rects vb\""), 1u);
  r.mesh.vertices.resize(24869);  // past the room: a new buffer
  r.prepare(100, 100, 1);
  EXPECT_EQ(hooks->count("create_buffer \"rects vb\""), 2u);
  EXPECT_GE(r.capacity(), 24869u);
  EXPECT_EQ(r.uploaded(), 24869u);
  EXPECT_EQ(device.error_count(), 0u);
}

TEST_F(NoopRects, EmptyMeshRecordsNoDraw) {
  RectRenderer r(device, gpu::TextureFormat::Rgba8UnormSrgb, 1);
  auto t = device.create_texture({.width = 4, .height = 4, .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                  .usage = gpu::TextureUsage::RenderAttachment});
  auto v = device.create_view(t);
  r.prepare(4, 4, 1);
  gpu::ColorAttachment ca{.view = v};
  auto enc = device.create_command_encoder();
  auto pass = enc.begin_render_pass({.label = "p", .color_attachments = {&ca, 1}});
  r.draw(pass);
  pass.end();
  device.submit(std::move(enc));
  EXPECT_EQ(hooks->count("draw "), 0u);
  EXPECT_EQ(hooks->count("set_pipeline"), 0u);
}

// ------------------------------------------------------------------ GL

class GlRects : public gpu_testing::GlDeviceTest {
 protected:
  // Draws the mesh into a w x h linear RGBA8 target (single-sampled, so
  // coverage is exactly the shader's) and answers the pixels, tightly packed.
  // `prepared`: the renderer was prepared already (not from its mesh).
  std::vector<std::uint8_t> render(RectRenderer& r, std::uint32_t w, std::uint32_t h, float scale, float ox = 0,
                                   float oy = 0, bool prepared = false) {
    auto& d = *device_;
    auto t = d.create_texture({.width = w, .height = h, .format = gpu::TextureFormat::Rgba8Unorm,
                               .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
    auto v = d.create_view(t);
    if (!prepared) r.prepare_at(w / scale, h / scale, scale, ox, oy);
    gpu::ColorAttachment ca{.view = v, .clear_value = {0, 0, 0, 0}};
    std::uint32_t pitch = (w * 4 + 255) / 256 * 256;
    auto b = d.create_buffer({.size = std::uint64_t(pitch) * h, .usage = gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
    auto enc = d.create_command_encoder("rects");
    auto pass = enc.begin_render_pass({.label = "rects", .color_attachments = {&ca, 1}});
    r.draw(pass);
    pass.end();
    enc.copy_texture_to_buffer(t, 0, w, h, b, 0, pitch);
    d.submit(std::move(enc));
    d.map_async(b, 0, std::uint64_t(pitch) * h, [](gpu::MapStatus) {});
    d.poll(true);
    auto bytes = *d.mapped_range(b, 0, std::uint64_t(pitch) * h);
    std::vector<std::uint8_t> out(std::size_t(w) * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) std::memcpy(&out[y * w * 4], &bytes[y * pitch], w * 4);
    d.unmap(b);
    d.destroy(b);
    d.destroy(v);
    d.destroy(t);
    EXPECT_EQ(d.error_count(), 0u);
    return out;
  }
  static std::uint8_t alpha_at(const std::vector<std::uint8_t>& px, std::uint32_t w, std::uint32_t x, std::uint32_t y) {
    return px[(y * w + x) * 4 + 3];
  }

};

TEST_F(GlRects, SquareRectAtScaleOneAndAHalfCoversExactlyItsPixels) {
  RectRenderer r(*device_, gpu::TextureFormat::Rgba8Unorm, 1);
  // Logical (2, 2) 4 x 4 at scale 1.5 = physical pixels 3..8.
  r.mesh.fill_rect({2, 2, 4, 4}, {1, 1, 1, 1});
  auto px = render(r, 12, 12, 1.5f);
  for (std::uint32_t y = 0; y < 12; ++y) {
    for (std::uint32_t x = 0; x < 12; ++x) {
      bool inside = x >= 3 && x <= 8 && y >= 3 && y <= 8;
      EXPECT_EQ(alpha_at(px, 12, x, y), inside ? 255 : 0) << x << "," << y;
    }
  }
}

TEST_F(GlRects, AListUploadedInPlaceOfTheMeshDrawsTheSamePixels) {
  // A recorded list goes to the vertex buffer as it is: the pixels of the
  // same vertices in the mesh, the origin shift included, and the mesh keeps
  // no copy.
  Mesh list;
  list.fill_rect({2, 2, 12, 6}, {1, 0.5f, 0, 1});
  list.push_quad({6, 5, 14, 9}, {4, 4, 2, 2}, {0, 0.5f, 1, 0.75f});
  RectRenderer in_mesh(*device_, gpu::TextureFormat::Rgba8Unorm, 1);
  in_mesh.mesh.vertices = list.vertices;
  const auto want = render(in_mesh, 36, 24, 1.5f, 1, 2);
  RectRenderer outside(*device_, gpu::TextureFormat::Rgba8Unorm, 1);
  outside.prepare_vertices(list.vertices, 36 / 1.5f, 24 / 1.5f, 1.5f, 1, 2);
  EXPECT_EQ(outside.uploaded(), list.vertices.size());
  EXPECT_EQ(outside.mesh.vertices.capacity(), 0u);
  EXPECT_EQ(render(outside, 36, 24, 1.5f, 1, 2, true), want);
  EXPECT_EQ(alpha_at(want, 36, 10, 6), 255);
}

TEST_F(GlRects, RoundedCornersAreAntiAliasedAndRadiiClampToHalfTheHeight) {
  RectRenderer big(*device_, gpu::TextureFormat::Rgba8Unorm, 1);
  RectRenderer clamped(*device_, gpu::TextureFormat::Rgba8Unorm, 1);
  big.mesh.push_quad({4, 4, 40, 10}, {20, 20, 20, 20}, {1, 1, 1, 1});
  clamped.mesh.push_quad({4, 4, 40, 10}, {5, 5, 5, 5}, {1, 1, 1, 1});
  auto a = render(big, 48, 18, 1.0f);
  auto b = render(clamped, 48, 18, 1.0f);
  EXPECT_EQ(a, b);
  EXPECT_EQ(alpha_at(a, 48, 24, 9), 255);  // middle of the bar
  EXPECT_EQ(alpha_at(a, 48, 4, 4), 0);     // the corner pixel is outside the arc
  int partial = 0;
  for (std::uint32_t x = 4; x < 10; ++x)
    for (std::uint32_t y = 4; y < 9; ++y)
      if (auto v = alpha_at(a, 48, x, y); v > 0 && v < 255) ++partial;
  EXPECT_GE(partial, 3) << "the arc should have a coverage ramp";
}

TEST_F(GlRects, OriginShiftsACapture) {
  RectRenderer r(*device_, gpu::TextureFormat::Rgba8Unorm, 1);
  r.mesh.fill_rect({104, 42, 4, 4}, {1, 0, 0, 1});
  auto px = render(r, 16, 16, 1.0f, 100, 40);
  EXPECT_EQ(alpha_at(px, 16, 4, 2), 255);
  EXPECT_EQ(alpha_at(px, 16, 7, 5), 255);
  EXPECT_EQ(alpha_at(px, 16, 8, 2), 0);
  EXPECT_EQ(alpha_at(px, 16, 3, 2), 0);
}

}  // namespace
}  // namespace render_core
