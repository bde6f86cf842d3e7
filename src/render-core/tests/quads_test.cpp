// The quad renderer: batching, clipping and buffer growth on the no-op back
// end; its shader through glslangValidator; rounded, anti-aliased and
// textured quads drawn on llvmpipe.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gpu/testing/gl_device_test.hpp"
#include "gpu/testing/glsl_check.hpp"
#include "gpu/testing/noop_device_test.hpp"
#include "render-core/image_cache.hpp"
#include "render-core/quads.hpp"

namespace render_core {
namespace {

TEST(QuadsShader, BothStagesPassGlslang) {
  gpu_testing::expect_stages_pass_glslang("quads", quads_shader_source());
}

using NoopQuads = gpu_testing::NoopDeviceTest;

// The limit is min(40, 10) / 2 = 5, applied to each radius on its own: 20 and 100 become 5 while 3
// stays. Vertex 2 is the quad's bottom right corner.
TEST_F(NoopQuads, RadiiClampToHalfTheShorterSide) {
  QuadRenderer q(device, gpu::TextureFormat::Rgba8UnormSrgb, 4);
  q.push_quad({0, 0, 40, 10}, {20, 3, 8, 100}, {1, 1, 1, 1}, false, 0);
  ASSERT_EQ(q.vertices().size(), 6u);
  const QuadVertex& v = q.vertices()[2];
  EXPECT_EQ(v.pos[0], 40.0f);
  EXPECT_EQ(v.pos[1], 10.0f);
  EXPECT_EQ(v.uv[0], 1.0f);
  EXPECT_EQ(v.center[0], 20.0f);
  EXPECT_EQ(v.ext[1], 5.0f);
  EXPECT_EQ(v.radii[0], 5.0f);
  EXPECT_EQ(v.radii[1], 3.0f);
  EXPECT_EQ(v.radii[3], 5.0f);
}

// A push may extend only the last batch, since reaching back to an earlier one would change the
// paint order. Two plain quads share vertices 0..12, then come an image at 12..18, a quad at
// 18..24 and two images at 24..36.
TEST_F(NoopQuads, BatchesMergeOnlyOnTheSameTexture) {
  QuadRenderer q(device, gpu::TextureFormat::Rgba8UnormSrgb, 1);
  const Rect clip{0, 0, 100, 100};
  q.push_quad({0, 0, 1, 1}, {}, {1, 1, 1, 1}, false, 0);
  q.push_quad({0, 0, 1, 1}, {}, {1, 1, 1, 1}, false, 5);  // untextured ids do not matter
  q.push_image({0, 0, 10, 10}, 0, 0, 1, clip);
  q.push_quad({0, 0, 1, 1}, {}, {1, 1, 1, 1}, false, 0);
  q.push_image({0, 0, 10, 10}, 0, 0, 1, clip);
  q.push_image({20, 0, 10, 10}, 0, 0, 1, clip);
  ASSERT_EQ(q.batches().size(), 4u);
  EXPECT_EQ(q.batches()[0], (QuadBatch{false, 0, 0, 12}));
  EXPECT_EQ(q.batches()[1], (QuadBatch{true, 0, 12, 18}));
  EXPECT_EQ(q.batches()[3], (QuadBatch{true, 0, 24, 36}));
  q.clear();
  EXPECT_TRUE(q.batches().empty());
  EXPECT_TRUE(q.vertices().empty());
}

TEST_F(NoopQuads, ImageClipCutsTheQuadButKeepsTheShape) {
  QuadRenderer q(device, gpu::TextureFormat::Rgba8UnormSrgb, 1);
  // This clip starts past the rect's far corner and the next rect has zero width: with no area
  // left, neither push may add vertices.
  q.push_image({0, 0, 10, 10}, 3, 0, 0.5f, {20, 20, 5, 5});
  q.push_image({0, 0, 0, 10}, 3, 0, 1, {0, 0, 100, 100});
  EXPECT_TRUE(q.vertices().empty());
  // The clip keeps x 5..10 of a rect 10 wide, so the left edge moves to 5 and its uv to 5 / 10 =
  // 0.5. Centre, extents and radii still describe the whole rect; otherwise the cut edge would get
  // rounded corners of its own.
  q.push_image({0, 0, 10, 20}, 30, 0, 1.5f, {5, 0, 100, 100});
  ASSERT_EQ(q.vertices().size(), 6u);
  const QuadVertex& tl = q.vertices()[0];
  EXPECT_EQ(tl.pos[0], 5.0f);
  EXPECT_EQ(tl.uv[0], 0.5f);
  EXPECT_EQ(tl.center[0], 5.0f);  // the unclipped rect's centre
  EXPECT_EQ(tl.ext[0], 5.0f);
  EXPECT_EQ(tl.radii[0], 5.0f);   // min(30, 10 × 0.5)
  EXPECT_EQ(tl.color[3], 1.0f);   // opacity clamped
  q.clear();
  // Unclipped, an image push equals a plain textured quad.
  q.push_image_uv({0, 0, 10, 10}, 2, 1, 0.5f, {0, 0, 10, 10}, 0.5f, 0.25f);
  // The last two arguments of the push are the uv reached at the far corner.
  EXPECT_EQ(q.vertices()[2].uv[0], 0.5f);
  EXPECT_EQ(q.vertices()[2].uv[1], 0.25f);
  QuadRenderer plain(device, gpu::TextureFormat::Rgba8UnormSrgb, 1);
  plain.push_quad({0, 0, 10, 10}, {2, 2, 2, 2}, {1, 1, 1, 0.5f}, true, 1);
  // Comparing bytes covers the whole vertex at once. Vertex 0 serves because its uv is (0, 0) in
  // both, while the far corners differ.
  EXPECT_EQ(std::memcmp(&plain.vertices()[0], &q.vertices()[0], sizeof(QuadVertex)), 0);
}

TEST_F(NoopQuads, VertexBufferGrowsByPowersOfTwo) {
  QuadRenderer q(device, gpu::TextureFormat::Rgba8UnormSrgb, 1);
  q.prepare(100, 100, 1);  // nothing to draw: no vertex buffer yet
  EXPECT_EQ(hooks->count("create_buffer \"quads vb\""), 0u);
  EXPECT_EQ(q.capacity(), 1024u);
  for (int i = 0; i < 171; ++i) q.push_quad({0, 0, 1, 1}, {}, {1, 1, 1, 1}, false, 0);  // 1026 vertices
  q.prepare(100, 100, 1);
  EXPECT_EQ(q.capacity(), 2048u);
  // 2,048 vertices of 64 bytes make 131,072. The text with the size counts only buffers of that
  // size, the shorter text counts them all.
  EXPECT_EQ(hooks->count("create_buffer \"quads vb\" 131072"), 1u);
  q.clear();
  q.push_quad({0, 0, 1, 1}, {}, {1, 1, 1, 1}, false, 0);
  q.prepare(100, 100, 1);
  EXPECT_EQ(q.capacity(), 2048u);
  // Six vertices fit the larger buffer, so it is kept and the count of creations stays at one.
  EXPECT_EQ(hooks->count("create_buffer \"quads vb\""), 1u);
  EXPECT_EQ(device.error_count(), 0u);

  QuadRenderer small(device, gpu::TextureFormat::Rgba8UnormSrgb, 1);
  small.push_quad({0, 0, 1, 1}, {}, {1, 1, 1, 1}, false, 0);
  small.prepare(100, 100, 1);
  EXPECT_EQ(small.capacity(), 1024u);
  // The hooks also hold the first renderer's buffer, so the size tells the two apart: 1,024 × 64 =
  // 65,536.
  EXPECT_EQ(hooks->count("create_buffer \"quads vb\" 65536"), 1u);
}

TEST_F(NoopQuads, TextureSlotsAppendReplaceAndRefuseOutOfRange) {
  QuadRenderer q(device, gpu::TextureFormat::Rgba8UnormSrgb, 1);
  const std::uint8_t px[16] = {};
  EXPECT_EQ(q.upload_texture(std::nullopt, {px, 2, 2}), 0u);
  EXPECT_EQ(q.upload_texture(std::nullopt, {px, 2, 2}), 1u);
  EXPECT_EQ(q.upload_texture(std::nullopt, {px, 1, 1}), 2u);
  // Naming an existing slot replaces its texture under the same id, so the count stays at 3. The
  // 16 bytes passed for a 1 × 1 picture show that a longer span is accepted.
  EXPECT_EQ(q.upload_texture(1, {px, 1, 1}), 1u);
  EXPECT_EQ(q.texture_count(), 3u);
  auto t = device.create_texture({.width = 4, .height = 4, .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                  .usage = gpu::TextureUsage::TextureBinding});
  auto v = device.create_view(t);
  EXPECT_EQ(q.adopt_texture(std::nullopt, v), 3u);
  // Slots 0..3 exist now, so 4 is the first index out of range. Death checks run in a child
  // process, so the failing calls leave this renderer and the device's error count as they were.
  EXPECT_DEATH(q.adopt_texture(4, v), "slot 4 out of range");
  EXPECT_DEATH(q.upload_texture(std::nullopt, {std::span(px, 15), 2, 2}), "needs 16 bytes, got 15");
  EXPECT_EQ(device.error_count(), 0u);
}

TEST_F(NoopQuads, ImageCacheUploadsDrawsAndRecordsWishes) {
  QuadRenderer q(device, gpu::TextureFormat::Rgba8UnormSrgb, 1);
  ImageCache cache;
  // A 32 × 32 rect at scale 1.5 looks for size 48.
  cache.draw(q, 7, {10, 10, 32, 32}, 4, 1.5f, 1);
  EXPECT_TRUE(q.vertices().empty());
  EXPECT_TRUE(cache.wanted.contains({7, 48}));
  std::vector<std::uint8_t> px(48 * 48 * 4, 200);
  cache.upload(q, 7, {px, 48});
  // The same id and size must reuse the slot; appending would leave the older texture behind with
  // each refresh.
  cache.upload(q, 7, {px, 48});
  EXPECT_EQ(q.texture_count(), 1u);  // refreshed in place
  EXPECT_TRUE(cache.wanted.empty());
  // 10.1 × 1.5 = 15.15 device pixels, rounded to 15, and 15 / 1.5 = 10 in logical units. The
  // opacity of 2 is clamped to 1.
  cache.draw(q, 7, {10.1f, 10, 32, 32}, 4, 1.5f, 2);
  ASSERT_EQ(q.vertices().size(), 6u);
  EXPECT_NEAR(q.vertices()[0].pos[0], 10.0f, 1e-5f);  // snapped to device pixels
  EXPECT_EQ(q.vertices()[0].color[3], 1.0f);
  EXPECT_EQ(q.batches()[0], (QuadBatch{true, *cache.texture(7, 48), 0, 6}));
  // Known at another size: nothing drawn, nothing recorded, until forgotten.
  cache.draw(q, 7, {0, 0, 64, 64}, 4, 1, 1);
  EXPECT_EQ(q.vertices().size(), 6u);
  EXPECT_TRUE(cache.wanted.empty());
  // Forgetting lets the id be wished for again but keeps its textures: size 64 is recorded while
  // size 48 still draws.
  cache.forget(7);
  cache.draw(q, 7, {0, 0, 64, 64}, 4, 1, 1);
  EXPECT_TRUE(cache.wanted.contains({7, 64}));
  cache.draw(q, 7, {10, 10, 32, 32}, 4, 1.5f, 1);  // its texture still draws
  EXPECT_EQ(q.vertices().size(), 12u);
  // A wish still open, here {7, 64}, is withdrawn too.
  cache.forget(7);
  EXPECT_TRUE(cache.wanted.empty());
}

// The tint multiplies the picture's colour; its alpha goes with the
// opacity, clamped to 0..1 (a NaN draws transparent).
TEST_F(NoopQuads, ImageCacheTintsTheQuad) {
  QuadRenderer q(device, gpu::TextureFormat::Rgba8UnormSrgb, 1);
  ImageCache cache;
  std::vector<std::uint8_t> px(16 * 16 * 4, 200);
  cache.upload(q, 3, {px, 16});
  // The product is clamped, not its factors: 0.5 × 4 = 2 becomes 1, where clamping the opacity
  // first would give 0.5. NaN needs its own case because comparisons with it are false, so an
  // ordinary clamp can let it through.
  struct Case {
    std::array<float, 4> tint;
    float opacity;
    std::array<float, 4> colour;
  } cases[] = {{{1, 1, 1, 1}, 1, {1, 1, 1, 1}},
               {{0.2f, 0.5f, 1, 1}, 0.5f, {0.2f, 0.5f, 1, 0.5f}},
               {{1, 0, 0, 0.5f}, 4, {1, 0, 0, 1}},
               {{1, 1, 1, std::nanf("")}, 1, {1, 1, 1, 0}}};
  for (const Case& c : cases) {
    q.clear();
    cache.draw(q, 3, {0, 0, 16, 16}, 0, 1, c.opacity, c.tint);
    ASSERT_EQ(q.vertices().size(), 6u);
    for (const QuadVertex& v : q.vertices())
      for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(v.color[i], c.colour[i]) << i << " tint " << c.tint[0];
  }
}

TEST_F(NoopQuads, ImageCacheIgnoresShortOrEmptyImages) {
  QuadRenderer q(device, gpu::TextureFormat::Rgba8UnormSrgb, 1);
  ImageCache cache;
  // One byte short of the 10 × 10 × 4 = 400 that the first upload needs.
  std::vector<std::uint8_t> px(399);
  cache.upload(q, 1, {px, 10});
  cache.upload(q, 2, {{}, 0});
  // In 32-bit arithmetic this side's byte count would wrap to 4, which 399 bytes would satisfy, so
  // the size must be computed without that wrap.
  cache.upload(q, 3, {px, 0xFFFFFFFFu});
  EXPECT_EQ(q.texture_count(), 0u);
  EXPECT_TRUE(cache.known.empty());
}

// ------------------------------------------------------------------ GL

class GlQuads : public gpu_testing::GlDeviceTest {
 protected:
  // Draws into a w x h linear RGBA8 target; answers the pixels.
  std::vector<std::uint8_t> render(QuadRenderer& q, std::uint32_t w, std::uint32_t h, float scale) {
    auto& d = *device_;
    auto t = d.create_texture({.width = w, .height = h, .format = gpu::TextureFormat::Rgba8Unorm,
                               .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
    auto v = d.create_view(t);
    // The renderer takes its viewport in logical units while w and h are physical pixels: 32
    // pixels at scale 2 are 16 units.
    q.prepare(w / scale, h / scale, scale);
    gpu::ColorAttachment ca{.view = v, .clear_value = {0, 0, 0, 0}};
    // Rows in the copy buffer are padded to a multiple of 256 bytes: 32 pixels take 128 bytes and
    // get a pitch of 256. The loop below drops the padding again.
    std::uint32_t pitch = (w * 4 + 255) / 256 * 256;
    auto b = d.create_buffer({.size = std::uint64_t(pitch) * h, .usage = gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
    auto enc = d.create_command_encoder("quads");
    auto pass = enc.begin_render_pass({.label = "quads", .color_attachments = {&ca, 1}});
    q.draw(pass);
    pass.end();
    enc.copy_texture_to_buffer(t, 0, w, h, b, 0, pitch);
    d.submit(std::move(enc));
    d.map_async(b, 0, std::uint64_t(pitch) * h, [](gpu::MapStatus) {});
    // The map request is asynchronous and its callback ignores the status, so the poll has to come
    // before the range is read.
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
  static const std::uint8_t* at(const std::vector<std::uint8_t>& px, std::uint32_t w, std::uint32_t x, std::uint32_t y) {
    return &px[(y * w + x) * 4];
  }

};

TEST_F(GlQuads, CircleEdgeRampsOverOnePhysicalPixelAtScaleTwo) {
  QuadRenderer q(*device_, gpu::TextureFormat::Rgba8Unorm, 1);
  // At scale 2 the centre lies at physical (16, 16) with radius 12. Pixel (4, 4) is about 16 away
  // from it, and the left edge meets the middle row at x = 4.
  q.push_quad({2, 2, 12, 12}, {20, 20, 20, 20}, {1, 1, 1, 1}, false, 0);  // a circle of radius 6
  auto px = render(q, 32, 32, 2.0f);
  EXPECT_EQ(at(px, 32, 16, 16)[3], 255);
  EXPECT_EQ(at(px, 32, 4, 4)[3], 0);  // outside the circle, inside its box
  // Along the middle row the coverage goes from 0 to 255 within two pixels.
  int partial = 0;
  // Only the left half of the row is scanned, so the right edge's ramp is not counted as well.
  for (std::uint32_t x = 0; x < 16; ++x)
    if (auto a = at(px, 32, x, 16)[3]; a > 0 && a < 255) ++partial;
  EXPECT_GE(partial, 1);
  EXPECT_LE(partial, 2);
}

TEST_F(GlQuads, TexturedImageClippedOnOneSide) {
  QuadRenderer q(*device_, gpu::TextureFormat::Rgba8Unorm, 1);
  // 2 × 1 texture: left half red, right half blue (sRGB bytes 255 → linear 1).
  const std::uint8_t tex[8] = {255, 0, 0, 255, 0, 0, 255, 255};
  const auto id = q.upload_texture(std::nullopt, {tex, 2, 1});
  q.push_image({0, 0, 20, 20}, 6, id, 1, {0, 0, 12, 32});
  auto px = render(q, 32, 32, 1.0f);
  EXPECT_GT(at(px, 32, 3, 10)[0], 200);   // red half
  EXPECT_EQ(at(px, 32, 3, 10)[2], 0);
  // Pixel 11 samples u = 11.5 / 20 = 0.575, between the texel centres at 0.25 and 0.75. The clip
  // at 12 does not squeeze the picture, or this pixel would be near its right end.
  EXPECT_GT(at(px, 32, 11, 10)[2], 100);  // blending towards blue near the middle
  // Cut by the clip; the corner bleed (one physical pixel outward, for the
  // edge ramp) reaches one pixel past a clipped edge.
  EXPECT_EQ(at(px, 32, 13, 10)[3], 0);
  EXPECT_EQ(at(px, 32, 11, 0)[3], 255);   // straight top edge away from the corner
  // The pixel's centre is about 7.8 from the corner circle's centre at (6, 6), beyond the radius
  // of 6.
  EXPECT_EQ(at(px, 32, 0, 0)[3], 0);      // the rounded corner on the visible side
}

}  // namespace
}  // namespace render_core
