// The OpenGL back end on a real context (Xvfb + llvmpipe): orientation,
// MSAA resolve, depth bias, blending modes, sRGB encoding and readback rows.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include "gpu/gauge.hpp"
#include "gpu/gpu.hpp"

namespace gpu {
namespace {

constexpr std::string_view kShader = R"(
#ifdef GPU_VERTEX
layout(location = 0) in vec3 pos;
layout(location = 1) in vec4 color;
layout(location = 0) out vec4 v_color;
void vs_main() { gl_Position = vec4(pos, 1.0); v_color = color; }
#endif
#ifdef GPU_FRAGMENT
layout(location = 0) in vec4 v_color;
layout(location = 0) out vec4 o_color;
void fs_main() { o_color = v_color; }
#endif
)";

struct Vertex {
  float x, y, z;
  float r, g, b, a;
};

class GlDevice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("gpu test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    instance_ = new Instance(Instance::create_gl());
    surface_ = new Surface(*instance_->create_surface({window_}));
    auto adapter = instance_->request_adapter({.power_preference = PowerPreference::HighPerformance,
                                               .compatible_surface = surface_});
    ASSERT_TRUE(adapter);
    device_ = new Device(*Device::request(*adapter, {.required_limits = {.max_texture_dimension_2d = 4096}}));
  }
  static void TearDownTestSuite() {
    delete device_;
    delete surface_;
    delete instance_;
    SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  void SetUp() override {
    ASSERT_NE(device_, nullptr);
    errors_.clear();
    device_->set_error_handler([this](const Error& e) { errors_.push_back(e.message); });
  }
  void TearDown() override { EXPECT_TRUE(errors_.empty()) << errors_.front(); }

  Device& dev() { return *device_; }

  RenderPipeline pipeline(TextureFormat format, std::uint32_t samples, std::optional<BlendState> blend,
                          std::optional<DepthStencilState> depth = std::nullopt) {
    auto mod = dev().create_shader_module({.label = "test shader", .glsl = kShader});
    VertexAttribute attrs[] = {{VertexFormat::Float32x3, 0, 0}, {VertexFormat::Float32x4, 12, 1}};
    VertexBufferLayout vbl{.array_stride = sizeof(Vertex), .attributes = attrs};
    ColorTargetState target{.format = format, .blend = blend};
    auto p = dev().create_render_pipeline({.label = "test pipeline", .module = mod, .buffers = {&vbl, 1},
                                           .targets = {&target, 1}, .depth_stencil = depth, .sample_count = samples});
    dev().destroy(mod);
    return p;
  }
  Buffer vertices(std::span<const Vertex> v) {
    auto b = dev().create_buffer({.label = "test vb", .size = v.size_bytes(), .usage = BufferUsage::Vertex | BufferUsage::CopyDst});
    dev().write_buffer(b, 0, v.data(), v.size_bytes());
    return b;
  }
  // Copies mip 0 of `t` out at a 256-byte row pitch; answers the padded bytes.
  std::vector<std::uint8_t> read(Texture t, std::uint32_t w, std::uint32_t h, std::uint32_t* pitch_out = nullptr) {
    std::uint32_t pitch = (w * 4 + 255) / 256 * 256;
    auto b = dev().create_buffer({.label = "readback", .size = std::uint64_t(pitch) * h,
                                  .usage = BufferUsage::MapRead | BufferUsage::CopyDst});
    auto enc = dev().create_command_encoder("read");
    enc.copy_texture_to_buffer(t, 0, w, h, b, 0, pitch);
    dev().submit(std::move(enc));
    MapStatus status = MapStatus::Unknown;
    dev().map_async(b, 0, std::uint64_t(pitch) * h, [&](MapStatus s) { status = s; });
    dev().poll(true);
    EXPECT_EQ(status, MapStatus::Success);
    auto bytes = dev().mapped_range(b, 0, std::uint64_t(pitch) * h);
    std::vector<std::uint8_t> out(bytes->begin(), bytes->end());
    dev().unmap(b);
    dev().destroy(b);
    if (pitch_out) *pitch_out = pitch;
    return out;
  }
  Texture texture(std::uint32_t w, std::uint32_t h, std::uint32_t samples, TextureFormat f,
                  std::uint32_t extra = TextureUsage::CopySrc) {
    return dev().create_texture({.label = "test target", .width = w, .height = h, .sample_count = samples, .format = f,
                                 .usage = TextureUsage::RenderAttachment | (samples == 1 ? extra : 0)});
  }
  // One pass into `ca` drawing the first `count` vertices of `vb` (one
  // triangle unless told) with `p`, submitted.
  void draw_triangles(ColorAttachment ca, RenderPipeline p, Buffer vb, std::uint32_t count = 3) {
    auto enc = dev().create_command_encoder("frame");
    auto pass = enc.begin_render_pass({.label = "draw", .color_attachments = {&ca, 1}});
    pass.set_pipeline(p);
    pass.set_vertex_buffer(0, vb);
    pass.draw(count);
    pass.end();
    dev().submit(std::move(enc));
  }
  // Draws one triangle over the whole of a 4 x 4 target cleared to `clear`
  // with `p` in the colour (r, g, b, a) and reads the target back.
  std::vector<std::uint8_t> fill_and_read(RenderPipeline p, float r, float g, float b, float a = 1,
                                          Color clear = {0, 0, 0, 1}) {
    auto t = texture(4, 4, 1, TextureFormat::Rgba8Unorm);
    auto v = dev().create_view(t);
    Vertex tri[] = {{-1, -1, 0, r, g, b, a}, {3, -1, 0, r, g, b, a}, {-1, 3, 0, r, g, b, a}};
    auto vb = vertices(tri);
    draw_triangles({.view = v, .clear_value = clear}, p, vb);
    auto px = read(t, 4, 4);
    dev().destroy(vb);
    dev().destroy(v);
    dev().destroy(t);
    return px;
  }

  static SDL_Window* window_;
  static Instance* instance_;
  static Surface* surface_;
  static Device* device_;
  std::vector<std::string> errors_;
};
SDL_Window* GlDevice::window_ = nullptr;
Instance* GlDevice::instance_ = nullptr;
Surface* GlDevice::surface_ = nullptr;
Device* GlDevice::device_ = nullptr;

// Pipelines built over one shader text (here each from a module of its own,
// as each window and card makes them) share one linked program, whatever
// their other state; the program stays while any of them does.
TEST_F(GlDevice, PipelinesOfOneShaderTextShareOneProgramUntilTheLastGoes) {
  const auto programs = [&] { return program_gauge().items(); };
  const std::int64_t before = programs();
  auto opaque = pipeline(TextureFormat::Rgba8Unorm, 1, std::nullopt);
  auto blended = pipeline(TextureFormat::Rgba8Unorm, 1, BlendState::alpha_blending());
  EXPECT_EQ(programs() - before, 1);
  auto mod = dev().create_shader_module({.label = "other shader", .glsl = std::string(kShader) + "// another text\n"});
  VertexAttribute attrs[] = {{VertexFormat::Float32x3, 0, 0}, {VertexFormat::Float32x4, 12, 1}};
  VertexBufferLayout vbl{.array_stride = sizeof(Vertex), .attributes = attrs};
  ColorTargetState target{.format = TextureFormat::Rgba8Unorm};
  auto other = dev().create_render_pipeline(
      {.label = "other pipeline", .module = mod, .buffers = {&vbl, 1}, .targets = {&target, 1}, .sample_count = 1});
  dev().destroy(mod);
  EXPECT_EQ(programs() - before, 2);

  // The first user goes: the second still draws with the program.
  dev().destroy(opaque);
  EXPECT_EQ(programs() - before, 2);
  const auto px = fill_and_read(blended, 0, 1, 0);
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[1], 255);

  dev().destroy(blended);
  EXPECT_EQ(programs() - before, 1);
  dev().destroy(other);
  EXPECT_EQ(programs() - before, 0);
}

// A linked program keeps no stage behind: a stage deleted while attached
// would stay alive (source and compiled form) as long as the program does.
// Every program name alive holds no attached stage, no stage name is alive,
// and the pipeline still draws.
TEST_F(GlDevice, ALinkedProgramKeepsNoShaderStageAlive) {
  auto p = pipeline(TextureFormat::Rgba8Unorm, 1, std::nullopt);
  int programs = 0;
  for (GLuint name = 1; name < 4096; ++name) {
    EXPECT_FALSE(glIsShader(name)) << "stage " << name << " is still alive";
    if (!glIsProgram(name)) continue;
    ++programs;
    GLint attached = -1;
    glGetProgramiv(name, GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 0) << "program " << name;
    GLint linked = 0;
    glGetProgramiv(name, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE) << "program " << name;
  }
  EXPECT_GE(programs, 1);

  const auto px = fill_and_read(p, 0, 0, 1);
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[2], 255);
  dev().destroy(p);
}

TEST_F(GlDevice, ClipSpaceTopIsRowZero) {
  auto t = texture(4, 4, 1, TextureFormat::Rgba8Unorm);
  auto v = dev().create_view(t);
  // Covers the upper half of clip space only (y > 0).
  Vertex tri[] = {{-1, 0, 0, 1, 0, 0, 1}, {3, 0, 0, 1, 0, 0, 1}, {-1, 3, 0, 1, 0, 0, 1}};
  auto vb = vertices(tri);
  auto p = pipeline(TextureFormat::Rgba8Unorm, 1, std::nullopt);
  draw_triangles({.view = v, .clear_value = {0, 0, 0, 1}}, p, vb);
  std::uint32_t pitch = 0;
  auto px = read(t, 4, 4, &pitch);
  EXPECT_EQ(px[0], 255);                 // row 0, red
  EXPECT_EQ(px[3 * pitch + 0], 0);       // row 3, black
  for (auto h : {v}) dev().destroy(h);
  dev().destroy(t);
  dev().destroy(vb);
  dev().destroy(p);
}

TEST_F(GlDevice, MultisampleResolveAveragesEdges) {
  auto ms = texture(16, 16, 4, TextureFormat::Rgba8Unorm);
  auto single = texture(16, 16, 1, TextureFormat::Rgba8Unorm);
  auto msv = dev().create_view(ms, {.label = "window msaa"});
  auto sv = dev().create_view(single);
  // The lower-left half, cut by the diagonal.
  Vertex tri[] = {{-1, -1, 0, 1, 1, 1, 1}, {1, -1, 0, 1, 1, 1, 1}, {-1, 1, 0, 1, 1, 1, 1}};
  auto vb = vertices(tri);
  auto p = pipeline(TextureFormat::Rgba8Unorm, 4, std::nullopt);
  draw_triangles({.view = msv, .resolve_target = sv, .store = StoreOp::Discard, .clear_value = {0, 0, 0, 1}}, p, vb);
  std::uint32_t pitch = 0;
  auto px = read(single, 16, 16, &pitch);
  int partial = 0;
  for (std::uint32_t y = 0; y < 16; ++y) {
    std::uint8_t v = px[y * pitch + y * 4];  // on the diagonal x = y
    if (v > 0 && v < 255) ++partial;
  }
  EXPECT_GE(partial, 8) << "the diagonal should resolve to partial coverage";
  EXPECT_EQ(px[15 * pitch + 0], 255);  // bottom-left inside
  EXPECT_EQ(px[0 * pitch + 15 * 4], 0);  // top-right outside
  dev().destroy(msv);
  dev().destroy(sv);
  dev().destroy(ms);
  dev().destroy(single);
  dev().destroy(vb);
  dev().destroy(p);
}

TEST_F(GlDevice, DepthBiasLetsACoplanarDrawWin) {
  struct Case {
    std::int32_t bias;
    CompareFunction compare;
    std::uint8_t expected_green;
  } cases[] = {
      {0, CompareFunction::Less, 0},         // coplanar, no bias: the first draw stays
      {-64, CompareFunction::Less, 255},     // pulled closer: wins
      {64, CompareFunction::Less, 0},        // pushed away: loses
      {0, CompareFunction::LessEqual, 255},  // coplanar with less-equal: wins
  };
  Vertex red[] = {{-1, -1, 0.5f, 1, 0, 0, 1}, {3, -1, 0.5f, 1, 0, 0, 1}, {-1, 3, 0.5f, 1, 0, 0, 1}};
  Vertex green[] = {{-1, -1, 0.5f, 0, 1, 0, 1}, {3, -1, 0.5f, 0, 1, 0, 1}, {-1, 3, 0.5f, 0, 1, 0, 1}};
  auto vr = vertices(red), vg = vertices(green);
  auto color = texture(8, 8, 4, TextureFormat::Rgba8Unorm);
  auto resolved = texture(8, 8, 1, TextureFormat::Rgba8Unorm);
  auto depth = texture(8, 8, 4, TextureFormat::Depth32Float);
  auto cv = dev().create_view(color), rv = dev().create_view(resolved), dv = dev().create_view(depth, {.label = "depth"});
  auto first = pipeline(TextureFormat::Rgba8Unorm, 4, std::nullopt,
                        DepthStencilState{.depth_write_enabled = true, .depth_compare = CompareFunction::Less});
  for (const auto& c : cases) {
    auto second = pipeline(TextureFormat::Rgba8Unorm, 4, std::nullopt,
                           DepthStencilState{.depth_write_enabled = false, .depth_compare = c.compare, .depth_bias = c.bias});
    ColorAttachment ca{.view = cv, .resolve_target = rv, .clear_value = {0, 0, 0, 1}};
    DepthAttachment da{.view = dv, .clear_value = 1.0f};
    auto enc = dev().create_command_encoder("frame");
    auto pass = enc.begin_render_pass({.label = "depth", .color_attachments = {&ca, 1}, .depth_attachment = da});
    pass.set_pipeline(first);
    pass.set_vertex_buffer(0, vr);
    pass.draw(3);
    pass.set_pipeline(second);
    pass.set_vertex_buffer(0, vg);
    pass.draw(3);
    pass.end();
    dev().submit(std::move(enc));
    auto px = read(resolved, 8, 8);
    EXPECT_EQ(px[1], c.expected_green) << "bias " << c.bias;
    dev().destroy(second);
  }
  for (auto v : {cv, rv, dv}) dev().destroy(v);
  for (auto t : {color, resolved, depth}) dev().destroy(t);
  dev().destroy(vr);
  dev().destroy(vg);
  dev().destroy(first);
}

TEST_F(GlDevice, BlendingModes) {
  struct Case {
    const char* name;
    std::optional<BlendState> blend;
    std::uint8_t r, b, a;
  } cases[] = {
      {"replace", std::nullopt, 255, 0, 128},
      {"straight alpha", BlendState::alpha_blending(), 128, 128, 255},
      {"premultiplied", BlendState::premultiplied(), 255, 128, 255},
      {"zero/one keeps the target", BlendState{{BlendFactor::Zero, BlendFactor::One}, {BlendFactor::Zero, BlendFactor::One}}, 0, 255, 255},
  };
  for (const auto& c : cases) {
    auto p = pipeline(TextureFormat::Rgba8Unorm, 1, c.blend);
    // Half-transparent red over opaque blue.
    const auto px = fill_and_read(p, 1, 0, 0, 0.5f, {0, 0, 1, 1});
    EXPECT_NEAR(px[0], c.r, 1) << c.name;
    EXPECT_NEAR(px[2], c.b, 1) << c.name;
    EXPECT_NEAR(px[3], c.a, 1) << c.name;
    dev().destroy(p);
  }
}

TEST_F(GlDevice, SrgbTargetsEncodeLinearClearValues) {
  auto t = texture(4, 4, 1, TextureFormat::Rgba8UnormSrgb);
  auto v = dev().create_view(t);
  ColorAttachment ca{.view = v, .clear_value = {0.5, 0.2140, 1.0, 1.0}};
  auto enc = dev().create_command_encoder("frame");
  enc.begin_render_pass({.label = "clear", .color_attachments = {&ca, 1}}).end();
  dev().submit(std::move(enc));
  auto px = read(t, 4, 4);
  EXPECT_NEAR(px[0], 188, 1);  // linear 0.5
  EXPECT_NEAR(px[1], 128, 1);  // linear 0.214
  EXPECT_EQ(px[2], 255);
  dev().destroy(v);
  dev().destroy(t);
}

TEST_F(GlDevice, ReadbackRowsArePaddedTo256Bytes) {
  constexpr std::uint32_t w = 100, h = 3;
  auto t = dev().create_texture({.label = "pattern", .width = w, .height = h, .format = TextureFormat::Rgba8Unorm,
                                 .usage = TextureUsage::CopyDst | TextureUsage::CopySrc});
  std::vector<std::uint8_t> src(w * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (std::uint32_t c = 0; c < 4; ++c) src[(y * w + x) * 4 + c] = static_cast<std::uint8_t>(y * 50 + x + c);
  dev().write_texture(t, 0, 0, 0, w, h, src.data(), w * 4);
  std::uint32_t pitch = 0;
  auto px = read(t, w, h, &pitch);
  ASSERT_EQ(pitch, 512u);
  ASSERT_EQ(px.size(), 512u * h);
  for (std::uint32_t y = 0; y < h; ++y) {
    EXPECT_EQ(std::memcmp(&px[y * pitch], &src[y * w * 4], w * 4), 0) << "row " << y;
  }
  dev().destroy(t);
}

TEST_F(GlDevice, ShaderErrorsNameThePipeline) {
  auto mod = dev().create_shader_module({.label = "broken", .glsl = "void vs_main() { undefined_call(); }"});
  ColorTargetState target{.format = TextureFormat::Rgba8Unorm};
  auto p = dev().create_render_pipeline({.label = "bad", .module = mod, .targets = {&target, 1}});
  EXPECT_FALSE(p);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].rfind("create_render_pipeline \"bad\": vertex stage: ", 0), 0u) << errors_[0];
  errors_.clear();
  dev().destroy(mod);
}

// Upload, sampling and rendering agree on memory order (row 0 on top):
// an indexed quad samples a texture through a bind group and lands the
// texture unchanged; an integer attribute arrives as an integer.
TEST_F(GlDevice, TexturedIndexedQuadCopiesTheTexture) {
  constexpr std::string_view kTextured = R"(
layout(binding = 0) uniform sampler2D tex;
layout(std140, binding = 1) uniform Tint { vec4 tint; } tint_block;
#ifdef GPU_VERTEX
layout(location = 0) in vec2 pos;
layout(location = 1) in vec2 uv;
layout(location = 2) in uint pick;
layout(location = 0) out vec2 v_uv;
layout(location = 1) flat out uint v_pick;
void vs_main() { gl_Position = vec4(pos, 0.0, 1.0); v_uv = uv; v_pick = pick; }
#endif
#ifdef GPU_FRAGMENT
layout(location = 0) in vec2 v_uv;
layout(location = 1) flat in uint v_pick;
layout(location = 0) out vec4 o_color;
void fs_main() { o_color = v_pick == 7u ? texture(tex, v_uv) * tint_block.tint : vec4(1.0, 0.0, 1.0, 1.0); }
#endif
)";
  struct V {
    float x, y, u, v;
    std::uint32_t pick;
  };
  const V quad[] = {{-1, 1, 0, 0, 7}, {1, 1, 1, 0, 7}, {1, -1, 1, 1, 7}, {-1, -1, 0, 1, 7}};
  const std::uint16_t indices[] = {0, 1, 2, 0, 2, 3, 0, 0};  // padded to a multiple of 4 bytes
  auto vb = dev().create_buffer({.label = "quad", .size = sizeof quad, .usage = BufferUsage::Vertex | BufferUsage::CopyDst});
  dev().write_buffer(vb, 0, quad, sizeof quad);
  auto ib = dev().create_buffer({.label = "quad ib", .size = sizeof indices, .usage = BufferUsage::Index | BufferUsage::CopyDst});
  dev().write_buffer(ib, 0, indices, sizeof indices);
  // Mip 0 is a 2x2 pattern; the view starts there and ignores mip 1.
  auto tex = dev().create_texture({.label = "pattern", .width = 2, .height = 2, .mip_level_count = 2,
                                   .format = TextureFormat::Rgba8Unorm,
                                   .usage = TextureUsage::TextureBinding | TextureUsage::CopyDst});
  const std::uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  dev().write_texture(tex, 0, 0, 0, 2, 2, texels, 8);
  const std::uint8_t grey[] = {9, 9, 9, 255};
  dev().write_texture(tex, 1, 0, 0, 1, 1, grey, 4);
  auto view = dev().create_view(tex, {.label = "pattern mip 0", .base_mip_level = 0, .mip_level_count = 1});
  auto sampler = dev().create_sampler({.label = "nearest"});
  auto tint = dev().create_buffer({.label = "tint", .size = 16, .usage = BufferUsage::Uniform | BufferUsage::CopyDst});
  const float one[4] = {1, 1, 1, 1};
  dev().write_buffer(tint, 0, one, 16);
  BindGroupLayoutEntry le[] = {
      {.binding = 0, .visibility = ShaderStage::Fragment, .type = BindingType::Texture, .sampler_binding = 2},
      {.binding = 1, .visibility = ShaderStage::Fragment, .type = BindingType::UniformBuffer},
      {.binding = 2, .visibility = ShaderStage::Fragment, .type = BindingType::Sampler},
  };
  auto bgl = dev().create_bind_group_layout({.label = "textured bgl", .entries = le});
  BindGroupEntry be[] = {{.binding = 0, .view = view}, {.binding = 1, .buffer = tint}, {.binding = 2, .sampler = sampler}};
  auto bg = dev().create_bind_group({.label = "textured bg", .layout = bgl, .entries = be});
  auto mod = dev().create_shader_module({.label = "textured", .glsl = kTextured});
  VertexAttribute attrs[] = {{VertexFormat::Float32x2, 0, 0}, {VertexFormat::Float32x2, 8, 1}, {VertexFormat::Uint32, 16, 2}};
  VertexBufferLayout vbl{.array_stride = sizeof(V), .attributes = attrs};
  ColorTargetState target{.format = TextureFormat::Rgba8Unorm};
  BindGroupLayout layouts[] = {bgl};
  auto pipe = dev().create_render_pipeline({.label = "textured", .bind_group_layouts = layouts, .module = mod,
                                            .buffers = {&vbl, 1}, .targets = {&target, 1}});
  auto out = texture(2, 2, 1, TextureFormat::Rgba8Unorm);
  auto ov = dev().create_view(out);
  ColorAttachment ca{.view = ov, .clear_value = {0, 0, 0, 1}};
  auto enc = dev().create_command_encoder("textured");
  auto pass = enc.begin_render_pass({.label = "textured", .color_attachments = {&ca, 1}});
  pass.set_pipeline(pipe);
  pass.set_bind_group(0, bg);
  pass.set_vertex_buffer(0, vb);
  pass.set_index_buffer(ib, IndexFormat::Uint16);
  pass.draw_indexed(6);
  pass.end();
  dev().submit(std::move(enc));
  std::uint32_t pitch = 0;
  auto px = read(out, 2, 2, &pitch);
  for (std::uint32_t y = 0; y < 2; ++y) {
    EXPECT_EQ(std::memcmp(&px[y * pitch], &texels[y * 8], 8), 0) << "row " << y;
  }
  dev().destroy(pipe);
  dev().destroy(mod);
  dev().destroy(bg);
  dev().destroy(bgl);
  dev().destroy(sampler);
  for (auto v : {view, ov}) dev().destroy(v);
  for (auto t : {tex, out}) dev().destroy(t);
  for (auto b : {vb, ib, tint}) dev().destroy(b);
}

TEST_F(GlDevice, TheContextMovesToAnotherThread) {
  auto t = texture(4, 4, 1, TextureFormat::Rgba8Unorm);
  auto v = dev().create_view(t);
  dev().release_from_thread();
  bool ok = false;
  std::thread render([&] {
    ok = dev().make_current_on_thread();
    ColorAttachment ca{.view = v, .clear_value = {0, 1, 0, 1}};
    auto enc = dev().create_command_encoder("other thread");
    enc.begin_render_pass({.label = "clear", .color_attachments = {&ca, 1}}).end();
    dev().submit(std::move(enc));
    dev().release_from_thread();
  });
  render.join();
  ASSERT_TRUE(ok);
  ASSERT_TRUE(dev().make_current_on_thread());
  auto px = read(t, 4, 4);
  EXPECT_EQ(px[1], 255);
  dev().destroy(v);
  dev().destroy(t);
}

// A watch's fences are tested on another thread's shared context: each
// callback runs there, once, in submission order, after its work finished;
// the device's own thread may poll it too (the same share group).
TEST_F(GlDevice, AWatchSeesFinishedWorkFromAnotherThread) {
  auto watch = dev().create_work_watch();
  ASSERT_NE(watch, nullptr);
  auto t = texture(256, 256, 1, TextureFormat::Rgba8Unorm);
  auto v = dev().create_view(t);
  std::mutex mu;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  for (int i = 0; i < 3; ++i) {
    ColorAttachment ca{.view = v, .clear_value = {0, 0, 1, 1}};
    auto enc = dev().create_command_encoder("watched");
    enc.begin_render_pass({.label = "clear", .color_attachments = {&ca, 1}}).end();
    dev().submit(std::move(enc));
    watch->on_submitted_work_done([&, i] {
      std::lock_guard lock(mu);
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
    });
  }
  EXPECT_EQ(watch->pending(), 3u);
  std::thread::id poller_id;
  bool attached = false, polled = true;
  std::thread poller([&] {
    poller_id = std::this_thread::get_id();
    attached = watch->attach_thread();
    if (!attached) return;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (watch->pending() > 0 && std::chrono::steady_clock::now() < give_up) {
      polled = polled && watch->poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    watch->detach_thread();
  });
  poller.join();
  ASSERT_TRUE(attached);
  EXPECT_TRUE(polled);
  EXPECT_EQ(watch->pending(), 0u);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  for (auto id : threads) EXPECT_EQ(id, poller_id);
  // The work really is done: the clear reads back.
  EXPECT_EQ(read(t, 256, 256)[2], 255);

  // Polled on the device's own thread after a wait: the callback runs here.
  bool ran = false;
  watch->on_submitted_work_done([&] { ran = true; });
  dev().poll(true);
  EXPECT_TRUE(watch->poll());
  EXPECT_TRUE(ran);
  // The device's context is still the current one here.
  auto enc = dev().create_command_encoder("after");
  ColorAttachment ca{.view = v, .clear_value = {1, 0, 0, 1}};
  enc.begin_render_pass({.label = "clear", .color_attachments = {&ca, 1}}).end();
  dev().submit(std::move(enc));
  EXPECT_EQ(read(t, 256, 256)[0], 255);
  watch.reset();
  dev().destroy(v);
  dev().destroy(t);
}

TEST_F(GlDevice, TimestampsResolveInOrder) {
  auto adapter = instance_->request_adapter({});
  if (!(adapter->features() & Feature::TimestampQuery)) GTEST_SKIP() << "the driver has no timer queries";
  auto timed = *Device::request(*adapter, {.required_features = Feature::TimestampQuery});
  auto qs = timed.create_query_set({.label = "clock", .count = 3});
  auto t = timed.create_texture({.width = 64, .height = 64, .format = TextureFormat::Rgba8Unorm,
                                 .usage = TextureUsage::RenderAttachment});
  auto v = timed.create_view(t);
  auto resolve = timed.create_buffer({.size = 256, .usage = BufferUsage::QueryResolve | BufferUsage::CopySrc});
  auto out = timed.create_buffer({.size = 24, .usage = BufferUsage::MapRead | BufferUsage::CopyDst});
  ColorAttachment ca{.view = v};
  auto enc = timed.create_command_encoder("timed");
  enc.begin_render_pass({.label = "timed", .color_attachments = {&ca, 1}, .timestamp_writes = PassTimestampWrites{qs, 0, 1}}).end();
  // A pass that stamps only its end (as a frame's final pass does).
  enc.begin_render_pass({.label = "end only", .color_attachments = {&ca, 1},
                         .timestamp_writes = PassTimestampWrites{qs, std::nullopt, 2}})
      .end();
  enc.resolve_query_set(qs, 0, 3, resolve, 0);
  enc.copy_buffer_to_buffer(resolve, 0, out, 0, 24);
  timed.submit(std::move(enc));
  MapStatus status = MapStatus::Unknown;
  timed.map_async(out, 0, 24, [&](MapStatus s) { status = s; });
  timed.poll(true);
  ASSERT_EQ(status, MapStatus::Success);
  std::uint64_t ts[3];
  std::memcpy(ts, timed.mapped_range(out, 0, 24)->data(), 24);
  EXPECT_GT(ts[0], 0u);
  EXPECT_LE(ts[0], ts[1]);
  EXPECT_LE(ts[1], ts[2]);
  timed.unmap(out);
  for (auto b : {resolve, out}) timed.destroy(b);
  timed.destroy(v);
  timed.destroy(t);
  timed.destroy(qs);
  EXPECT_EQ(timed.error_count(), 0u);
}

// A surface frame that is only resolved into takes no storage: the resolve
// goes straight into the window's back buffer, flipped as a present flips,
// so the window shows what a resolve into a texture holds, byte for byte.
// Whatever then reads the frame (here a copy) makes the storage and finds
// the same picture in it, and the present shows it from there.
TEST_F(GlDevice, AFrameOnlyResolvedIntoGoesStraightIntoTheWindow) {
  constexpr std::uint32_t kW = 40, kH = 24;
  SDL_Window* w = SDL_CreateWindow("direct", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  ASSERT_NE(w, nullptr) << SDL_GetError();
  SDL_PumpEvents();
  for (const TextureFormat format : {TextureFormat::Rgba8UnormSrgb, TextureFormat::Rgba8Unorm}) {
    SCOPED_TRACE(format == TextureFormat::Rgba8Unorm ? "linear frame" : "sRGB frame");
    auto surface = *instance_->create_surface({w});
    surface.configure(dev(), {.format = format, .width = kW, .height = kH, .present_mode = PresentMode::AutoNoVsync});
    auto ms = texture(kW, kH, 4, format);
    auto msv = dev().create_view(ms);
    // A half-covered diagonal (sample averages) over an uneven clear, and
    // a band near the top: a missing flip or a second encoding shows.
    Vertex tri[] = {{-1, -1, 0, 0.9f, 0.6f, 0.2f, 1}, {1, -1, 0, 0.9f, 0.6f, 0.2f, 1}, {-1, 1, 0, 0.9f, 0.6f, 0.2f, 1},
                    {-1, 1, 0, 0.1f, 0.3f, 0.8f, 1},  {1, 1, 0, 0.1f, 0.3f, 0.8f, 1},  {-1, 0.7f, 0, 0.1f, 0.3f, 0.8f, 1}};
    auto vb = vertices(tri);
    auto p = pipeline(format, 4, std::nullopt);
    auto draw = [&](TextureView into) {
      draw_triangles({.view = msv, .resolve_target = into, .clear_value = {0.25, 0.05, 0.02, 1}}, p, vb, 6);
    };
    auto reference = texture(kW, kH, 1, format);
    auto rv = dev().create_view(reference);
    draw(rv);
    std::uint32_t pitch = 0;
    const auto expected = read(reference, kW, kH, &pitch);
    const auto same_rgb = [&](const std::vector<std::uint8_t>& got, std::uint32_t got_pitch, bool bottom_up) {
      int wrong = 0;
      for (std::uint32_t y = 0; y < kH; ++y)
        for (std::uint32_t x = 0; x < kW; ++x)
          for (std::uint32_t c = 0; c < 3; ++c) {
            const std::uint32_t row = bottom_up ? kH - 1 - y : y;
            wrong += got[row * got_pitch + x * 4 + c] != expected[y * pitch + x * 4 + c];
          }
      return wrong;
    };
    const std::uint64_t before = texture_gauge().bytes();
    auto frame = surface.acquire();
    ASSERT_TRUE(frame.frame);
    auto fv = dev().create_view(frame.frame->texture, {.label = "surface frame"});
    draw(fv);
    EXPECT_EQ(texture_gauge().bytes(), before) << "the frame made storage";
    std::vector<std::uint8_t> window(std::size_t(kW) * kH * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, window.data());
    EXPECT_EQ(same_rgb(window, kW * 4, true), 0) << "the window's back buffer is not the resolved picture";
    // A copy of the frame makes its storage, with the picture in it.
    std::uint32_t frame_pitch = 0;
    const auto copied = read(frame.frame->texture, kW, kH, &frame_pitch);
    EXPECT_EQ(same_rgb(copied, frame_pitch, false), 0) << "the frame's storage lost the picture";
    EXPECT_EQ(texture_gauge().bytes(), before + std::uint64_t(kW) * kH * 4);
    surface.present();
    dev().destroy(fv);
    for (auto v : {msv, rv}) dev().destroy(v);
    for (auto t : {ms, reference}) dev().destroy(t);
    dev().destroy(vb);
    dev().destroy(p);
  }
  SDL_DestroyWindow(w);
}

// Presenting with vsync paces on the display period (FIFO emulated where
// the display gives no vertical blank) and sleeps rather than spins.
// CPU time of the calling thread alone, in milliseconds. The process's total
// (std::clock) also counts llvmpipe's rasteriser threads and anything else
// the process runs, which on a loaded machine says nothing about the wait.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return 1000.0 * static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e6;
}

TEST(GlSurface, VsyncPresentsArePacedWithoutSpinning) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
  SDL_Window* w = SDL_CreateWindow("pacing", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  ASSERT_NE(w, nullptr);
  SDL_PumpEvents();
  {
    auto inst = Instance::create_gl();
    auto surface = *inst.create_surface({w});
    auto device = *Device::request(*inst.request_adapter({.compatible_surface = &surface}), {});
    // While the frames are paced, another thread of the process burns CPU,
    // as llvmpipe's threads do (and more so on a loaded machine): at least
    // half the run's wall time, so a measure that counted it would fail.
    // Only the waiting thread's own time judges the wait; it is read after
    // the burner is joined, which costs a blocked join nothing.
    auto run = [&](PresentMode mode, bool with_burner) {
      surface.configure(device, {.format = TextureFormat::Rgba8UnormSrgb, .width = 64, .height = 64, .present_mode = mode});
      std::atomic<double> burn_ms{std::numeric_limits<double>::infinity()};
      std::thread burner;
      if (with_burner) {
        burner = std::thread([&] {
          const double start = thread_cpu_ms();
          while (thread_cpu_ms() - start < burn_ms.load(std::memory_order_relaxed)) {
          }
        });
      }
      // One frame first: the driver compiles its blit on the first present,
      // work that is not the wait being judged.
      if (surface.acquire().frame) surface.present();
      constexpr int kFrames = 13;
      const auto wall0 = std::chrono::steady_clock::now();
      const double cpu0 = thread_cpu_ms();
      for (int i = 0; i < kFrames; ++i) {
        auto a = surface.acquire();
        EXPECT_EQ(a.status, SurfaceStatus::Success);
        surface.present();
      }
      const double wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
      if (burner.joinable()) {
        burn_ms = wall_ms * 0.5;
        burner.join();
      }
      const double cpu_ms = thread_cpu_ms() - cpu0;
      return std::pair{wall_ms, cpu_ms};
    };
    auto [vsync_wall, vsync_cpu] = run(PresentMode::AutoVsync, true);
    EXPECT_GE(vsync_wall, 12 * 16.0) << "12 periods between 13 presents";
    EXPECT_LT(vsync_cpu, vsync_wall * 0.5) << "the wait must sleep, not spin";
    auto [free_wall, free_cpu] = run(PresentMode::AutoNoVsync, false);
    EXPECT_LT(free_wall, vsync_wall);
    EXPECT_EQ(device.error_count(), 0u);
  }
  SDL_DestroyWindow(w);
  SDL_Quit();
}

}  // namespace
}  // namespace gpu
