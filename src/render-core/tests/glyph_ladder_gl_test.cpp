// A line of mixed text (Latin, Arabic, an emoji, combining marks) drawn
// through the real glyph ladder and raster worker on llvmpipe, read back and
// compared with tests/data/glyph_ladder_mixed.png. Set TAVRIN_UPDATE_GOLDEN=1
// to write the picture anew (then look at it before committing it).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "gpu/testing/gl_device_test.hpp"
#include "gpu/testing/png.hpp"
#include "render-core/glyph_ladder.hpp"
#include "text-engine/buffer.hpp"
#include "text-engine/embedded_fonts.hpp"

namespace render_core {
namespace {

// Draws glyph quads from the ladder's atlases: texel rectangles divided by
// the bound atlas's own size, masks tinted, colour glyphs as they are.
constexpr std::string_view kGlyphShader = R"(
layout(binding = 0) uniform sampler2D mask_atlas;
layout(binding = 1) uniform sampler2D color_atlas;
layout(std140, binding = 8) uniform View {
  vec4 viewport;  // width, height, 0, 0
};
#ifdef GPU_VERTEX
layout(location = 0) in vec4 rect;
layout(location = 1) in vec4 texels;
layout(location = 2) in vec4 color;
layout(location = 3) in float kind;
layout(location = 0) out vec2 v_uv;
layout(location = 1) out vec4 v_color;
layout(location = 2) flat out float v_kind;
void vs_main() {
  const vec2 corners[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(0, 1), vec2(1, 0), vec2(1, 1));
  vec2 c = corners[gl_VertexID];
  vec2 p = rect.xy + c * rect.zw;
  gl_Position = vec4(p.x / viewport.x * 2.0 - 1.0, 1.0 - p.y / viewport.y * 2.0, 0.0, 1.0);
  vec2 size = kind < 0.5 ? vec2(textureSize(mask_atlas, 0)) : vec2(textureSize(color_atlas, 0));
  v_uv = (texels.xy + c * texels.zw) / size;
  v_color = color;
  v_kind = kind;
}
#endif
#ifdef GPU_FRAGMENT
layout(location = 0) in vec2 v_uv;
layout(location = 1) in vec4 v_color;
layout(location = 2) flat in float v_kind;
layout(location = 0) out vec4 o_color;
void fs_main() {
  if (v_kind < 0.5) {
    o_color = vec4(v_color.rgb, v_color.a * texture(mask_atlas, v_uv).r);
  } else {
    o_color = texture(color_atlas, v_uv) * vec4(1.0, 1.0, 1.0, v_color.a);
  }
}
#endif
)";

// One glyph quad as the vertex buffer holds it: 13 floats without gaps, 52 bytes. The order of the
// fields is fixed by the attribute list in the test and by the shader's locations 0 to 3, so all
// three change together.
struct Instance {
  float rect[4];
  float texels[4];
  float color[4];
  // The placement's `atlas` value as a float. The shader reads the mask atlas below 0.5 and the
  // colour atlas otherwise.
  float kind;
};

using gpu_testing::read_png;
using gpu_testing::write_png;

class GlGlyphLadder : public gpu_testing::GlDeviceTest {};

TEST_F(GlGlyphLadder, MixedLineMatchesTheGoldenPicture) {
  gpu::Device& d = *device_;
  text_engine::FontSystem fonts;
  text_engine::load_embedded_fonts(fonts);
  const float size = 26, ox = 8, oy = 6;
  text_engine::Buffer line(text_engine::Metrics{size, 34});
  line.set_text("Tavrin \u0633\u0644\u0627\u0645 \U0001F600 e\u0301x\u0323", text_engine::Attrs{});
  line.shape(fonts);
  const auto runs = line.layout_runs();
  ASSERT_EQ(runs.size(), 1u);
  const auto& run = runs[0];

  auto ladder = GlyphLadder::spawn(d, fonts.setup(), 1024);
  // The detached worker may call the waker after this test ends, so what it
  // touches is shared, not on this stack.
  struct Wake {
    std::mutex m;
    std::condition_variable cv;
    bool woken = false;
  };
  auto wake = std::make_shared<Wake>();
  ladder->set_waker([wake] {
    // The flag is set under the mutex, so a wake that falls between the waiter's check and its
    // sleep is not lost.
    std::lock_guard lock(wake->m);
    wake->woken = true;
    wake->cv.notify_all();
  });

  // Frames until every glyph resolves at its own rung (the worker is real).
  const int rung = GlyphLadder::rung_for(size);
  std::vector<GlyphPlacement> placed(run.glyphs.size());
  bool done = false;
  // A worker that does not answer ends the loop after 30 seconds, and the assertion after it
  // reports the failure instead of a hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (std::uint64_t frame = 1; !done && std::chrono::steady_clock::now() < deadline; ++frame) {
    ladder->begin_frame(frame);
    // Adopting comes before the lookups, so that they see what the worker delivered since the last
    // frame.
    ladder->adopt();
    done = true;
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
      const auto& g = run.glyphs[i];
      placed[i] = ladder->lookup(GlyphRef{g.font_id, g.flags, g.glyph_id, g.weight}, rung);
      // A placement alone is not enough: a larger or smaller resident rung may stand in for the
      // one asked for, so the size has to match as well.
      if (placed[i].atlas == GlyphPlacement::kMissing || placed[i].rung_size != GlyphLadder::rung_size(rung)) {
        done = false;
      }
    }
    // Marks the rung as drawn, which spares its glyphs when the next frame has to evict.
    ladder->touch_rung(GlyphLadder::rung_size(rung));
    if (!done) {
      std::unique_lock lock(wake->m);
      // A wake that came during the lookups ends the wait at once. The 50 ms limit keeps the
      // frames going when none comes.
      wake->cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return wake->woken; });
      // Reset while the lock is held, so a later wake sets it again.
      wake->woken = false;
    }
  }
  ASSERT_TRUE(done) << "the worker did not deliver every glyph";
  int masks = 0, colours = 0;
  std::vector<Instance> quads;
  for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
    const auto& g = run.glyphs[i];
    const GlyphPlacement& p = placed[i];
    // Blank glyphs such as the spaces give neither a quad nor a count.
    if (p.atlas == GlyphPlacement::kEmpty || p.w == 0) continue;
    (p.atlas == GlyphPlacement::kMask ? masks : colours) += 1;
    // The bitmap is as large as its rung, not as the text: 26 px text uses the 32 px rung, so s =
    // 26 / 32 = 0.8125 and a bitmap 24 texels wide is drawn 19.5 pixels wide.
    const float s = size / p.rung_size;
    const float pen_x = ox + g.x + g.x_offset * size;
    // The target's y grows downwards while `y_offset` and `top` point up, so both are subtracted.
    // The offsets are fractions of the font size; `left` and `top` are in rung pixels and scale
    // with s.
    const float base_y = oy + run.line_y - g.y_offset * size;
    quads.push_back(Instance{{pen_x + p.left * s, base_y - p.top * s, p.w * s, p.h * s},
                             {float(p.x), float(p.y), float(p.w), float(p.h)},
                             {0.02f, 0.03f, 0.08f, 1.0f},
                             float(p.atlas)});
  }
  EXPECT_GE(masks, 12);  // Latin, Arabic (with a lam-alef ligature), é, x and its dot
  EXPECT_EQ(colours, 1);  // the emoji

  const std::uint32_t W = 300, H = 46;
  auto target = d.create_texture({.label = "glyph test target", .width = W, .height = H,
                                  .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                  .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
  auto view = d.create_view(target);
  auto module = d.create_shader_module({.label = "glyph test shader", .glsl = kGlyphShader});
  const gpu::BindGroupLayoutEntry ue{.binding = 0, .visibility = gpu::ShaderStage::Vertex,
                                     .type = gpu::BindingType::UniformBuffer};
  auto view_bgl = d.create_bind_group_layout({.label = "glyph test view bgl", .entries = {&ue, 1}});
  // Fills the shader's std140 vec4, 16 bytes; the last two floats go unused.
  const float viewport[4] = {float(W), float(H), 0, 0};
  auto ubuf = d.create_buffer({.label = "glyph test view", .size = 16,
                               .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
  d.write_buffer(ubuf, 0, viewport, sizeof viewport);
  const gpu::BindGroupEntry be{.binding = 0, .buffer = ubuf};
  auto view_bg = d.create_bind_group({.label = "glyph test view bg", .layout = view_bgl, .entries = {&be, 1}});
  // Each entry is format, byte offset and shader location: four floats of 4 bytes put `texels` at
  // 16, `color` at 32 and `kind` at 48.
  const gpu::VertexAttribute attrs[] = {{gpu::VertexFormat::Float32x4, 0, 0},
                                        {gpu::VertexFormat::Float32x4, 16, 1},
                                        {gpu::VertexFormat::Float32x4, 32, 2},
                                        {gpu::VertexFormat::Float32, 48, 3}};
  // The buffer advances once per glyph. The six corners come from `gl_VertexID`, hence the draw of
  // 6 vertices by `quads.size()` instances.
  const gpu::VertexBufferLayout vbl{.array_stride = sizeof(Instance), .step_mode = gpu::VertexStepMode::Instance,
                                    .attributes = attrs};
  // The position here is the group number in `set_bind_group`: 0 for the ladder's atlases, 1 for
  // the view. The shader reaches binding 0 of group 1 as binding 8.
  const gpu::BindGroupLayout layouts[] = {ladder->bind_group_layout(), view_bgl};
  const gpu::ColorTargetState ct{.format = gpu::TextureFormat::Rgba8UnormSrgb,
                                 .blend = gpu::BlendState::alpha_blending()};
  auto pipeline = d.create_render_pipeline({.label = "glyph test pipeline", .bind_group_layouts = layouts,
                                            .module = module, .buffers = {&vbl, 1}, .targets = {&ct, 1}});
  auto vb = d.create_buffer({.label = "glyph test instances", .size = quads.size() * sizeof(Instance),
                             .usage = gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
  d.write_buffer(vb, 0, quads.data(), quads.size() * sizeof(Instance));

  // Rows of the copy are padded to a multiple of 256 bytes: 300 * 4 = 1200 becomes 1280.
  const std::uint32_t pitch = (W * 4 + 255) / 256 * 256;
  auto readback = d.create_buffer({.label = "glyph test readback", .size = std::uint64_t(pitch) * H,
                                   .usage = gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
  // White behind near-black text, which the count of dark pixels further down relies on.
  gpu::ColorAttachment ca{.view = view, .clear_value = {1, 1, 1, 1}};
  auto enc = d.create_command_encoder("glyph test");
  auto pass = enc.begin_render_pass({.label = "glyph test", .color_attachments = {&ca, 1}});
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, ladder->bind_group());
  pass.set_bind_group(1, view_bg);
  pass.set_vertex_buffer(0, vb);
  pass.draw(6, static_cast<std::uint32_t>(quads.size()));
  pass.end();
  enc.copy_texture_to_buffer(target, 0, W, H, readback, 0, pitch);
  d.submit(std::move(enc));
  // Mapping is asynchronous, so the range is read only after the `poll` that completes it.
  d.map_async(readback, 0, std::uint64_t(pitch) * H, [](gpu::MapStatus) {});
  d.poll(true);
  auto bytes = *d.mapped_range(readback, 0, std::uint64_t(pitch) * H);
  std::vector<std::uint8_t> got(std::size_t(W) * H * 4);
  // Drops the padding: each row is 1280 bytes in the buffer and 1200 in `got`.
  for (std::uint32_t y = 0; y < H; ++y) std::memcpy(&got[y * W * 4], &bytes[y * pitch], W * 4);
  d.unmap(readback);
  EXPECT_EQ(d.error_count(), 0u);

  const std::string golden = std::string(TAVRIN_TEST_DATA_DIR) + "/glyph_ladder_mixed.png";
  if (const char* update = std::getenv("TAVRIN_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    ASSERT_TRUE(write_png(golden, got, W, H));
    // Returns from the test, so an update run compares nothing.
    GTEST_SKIP() << "wrote " << golden;
  }
  std::vector<std::uint8_t> want;
  std::uint32_t gw = 0, gh = 0;
  ASSERT_TRUE(read_png(golden, want, gw, gh)) << golden;
  ASSERT_EQ(gw, W);
  ASSERT_EQ(gh, H);
  // Tolerance: rasteriser and filtering differences of a few levels, and a
  // handful of pixels further off; a missing or misplaced glyph is far more.
  std::size_t off = 0, ink = 0;
  for (std::size_t i = 0; i < got.size(); i += 4) {
    int worst = 0;
    // The largest difference among red, green and blue decides for a pixel; alpha is not compared.
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(got[i + c]) - int(want[i + c])));
    if (worst > 24) ++off;
    if (want[i] < 128) ++ink;
  }
  // A blank golden picture would match a blank render, so it must hold some dark pixels of its
  // own.
  EXPECT_GT(ink, 250u) << "the golden picture should hold text";
  // One pixel in 200 may be off: 300 x 46 = 13800 pixels allow 69.
  EXPECT_LE(off, got.size() / 4 / 200) << off << " pixels differ from the golden picture";
  if (off > got.size() / 4 / 200) write_png(::testing::TempDir() + "glyph_ladder_mixed.got.png", got, W, H);

  // The ladder's own layout and bind group stay with the ladder.
  for (auto b : {ubuf, vb, readback}) d.destroy(b);
  d.destroy(view_bg);
  d.destroy(view_bgl);
  d.destroy(pipeline);
  d.destroy(module);
  d.destroy(view);
  d.destroy(target);
}

}  // namespace
}  // namespace render_core
