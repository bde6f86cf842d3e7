/*
 * Collects a frame's rounded quads as plain vertices and replays them as one draw per run of quads
 * with the same texture. The push methods add six vertices each and pass the vertex range to
 * `append_batch`; `prepare` writes the whole list to the GPU, and `draw` walks the batches over
 * that buffer. Batch ranges are indices into the vertex list, so no push may come between
 * `prepare` and `draw`. Texture slots live outside this cycle: `clear` leaves them alone, and both
 * ways of adding a texture end in `store`.
 */
#include "render-core/quads.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace render_core {
namespace {

// Every corner moves one physical pixel outward so the outer half of the
// edge's coverage ramp is rasterised; the shape inputs stay as they are, so
// the ramp spans exactly one physical pixel at any display scale.
constexpr std::string_view kQuadsShader = R"(
layout(std140, binding = 0) uniform Screen {
  vec4 size;  // logical width, logical height, display scale, 0
} screen;
layout(binding = 8) uniform sampler2D tex;

#ifdef GPU_VERTEX
layout(location = 0) in vec2 pos;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
layout(location = 3) in vec2 center;
layout(location = 4) in vec2 ext;
layout(location = 5) in vec4 radii;
layout(location = 0) out vec2 v_uv;
layout(location = 1) out vec4 v_color;
layout(location = 2) out vec2 v_local;
layout(location = 3) out vec2 v_ext;
layout(location = 4) out vec4 v_radii;

void vs_main() {
  vec2 bleed = sign(pos - center) / screen.size.z;
  vec2 p = pos + bleed;
  gl_Position = vec4(p.x / screen.size.x * 2.0 - 1.0, 1.0 - p.y / screen.size.y * 2.0, 0.0, 1.0);
  v_uv = uv + bleed / max(2.0 * ext, vec2(0.001, 0.001));
  v_color = color;
  v_ext = ext;
  v_radii = radii;
  v_local = p - center;
}
#endif

#ifdef GPU_FRAGMENT
layout(location = 0) in vec2 v_uv;
layout(location = 1) in vec4 v_color;
layout(location = 2) in vec2 v_local;
layout(location = 3) in vec2 v_ext;
layout(location = 4) in vec4 v_radii;
layout(location = 0) out vec4 o_color;

void fs_main() {
  vec2 pair = v_local.x < 0.0 ? vec2(v_radii.x, v_radii.w) : vec2(v_radii.y, v_radii.z);
  float r = v_local.y < 0.0 ? pair.x : pair.y;
  vec2 q = abs(v_local) - v_ext + vec2(r, r);
  float d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
  float cov = clamp(0.5 - d * screen.size.z, 0.0, 1.0);
  vec4 c = v_color * texture(tex, v_uv);
  o_color = vec4(c.rgb, c.a * cov);
}
#endif
)";

// Minimum and maximum that ignore a NaN operand (the other one wins).
float fmin_keep(float a, float b) { return std::fmin(a, b); }
// `std::max` returns its first argument when the other is NaN, so its result would hang on the
// argument order; `std::fmax` gives the number in either order.
float fmax_keep(float a, float b) { return std::fmax(a, b); }

// The 64-bit type makes `count * kQuadVertexBytes` in `prepare` a 64-bit product although the
// count has 32 bits.
constexpr std::uint64_t kQuadVertexBytes = sizeof(QuadVertex);

}  // namespace

// In this shader coverage is 0.5 - d × scale, with d the signed distance to the rounded outline.
// At scale 2 a point on the outline gets 0.5, one a quarter unit inside gets 1 and one a quarter
// unit outside gets 0; the vertex stage's bleed of 1 / 2 unit leaves room for that outer quarter.
std::string_view quads_shader_source() { return kQuadsShader; }

// The order follows the dependencies: layouts come before the bind group and the pipeline, and the
// sampler and texture layout before the white upload, because `upload_texture` builds a bind group
// from both.
QuadRenderer::QuadRenderer(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count)
    : device_(std::move(device)) {
  auto& d = device_;
  shader_ = {d, d.create_shader_module({.label = "quads shader", .glsl = kQuadsShader})};
  const gpu::BindGroupLayoutEntry screen_entry{.binding = 0,
                                               .visibility = gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment,
                                               .type = gpu::BindingType::UniformBuffer};
  screen_bgl_ = {d, d.create_bind_group_layout({.label = "quads screen bgl", .entries = {&screen_entry, 1}})};
  const gpu::BindGroupLayoutEntry tex_entries[] = {
      {.binding = 0, .visibility = gpu::ShaderStage::Fragment, .type = gpu::BindingType::Texture,
       .sampler_binding = 1},
      {.binding = 1, .visibility = gpu::ShaderStage::Fragment, .type = gpu::BindingType::Sampler},
  };
  tex_bgl_ = {d, d.create_bind_group_layout({.label = "quads tex bgl", .entries = tex_entries})};
  // Clamping matters because the bleed pushes texture coordinates past 0..1: a quad 100 units wide
  // at scale 1 reaches -0.01 and 1.01. A repeating mode would blend in the opposite edge there.
  sampler_ = {d, d.create_sampler({.label = "quads sampler",
                                   .address_u = gpu::AddressMode::ClampToEdge,
                                   .address_v = gpu::AddressMode::ClampToEdge,
                                   .mag_filter = gpu::FilterMode::Linear,
                                   .min_filter = gpu::FilterMode::Linear,
                                   .mipmap_filter = gpu::FilterMode::Nearest,
                                   .lod_min_clamp = 0.0f,
                                   .lod_max_clamp = 32.0f,
                                   .max_anisotropy = 1})};
  // The vertex buffer waits for the first vertices (see `prepare`).
  uniform_ = {d, d.create_buffer({.label = "quads uniform", .size = 16,
                                  .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst})};
  const gpu::BindGroupEntry screen_be{.binding = 0, .buffer = uniform_.get()};
  // The bind group refers to the buffer, not to its values, so it is built once and `prepare` only
  // rewrites the 16 bytes.
  screen_bg_ = {d, d.create_bind_group({.label = "quads screen bg", .layout = screen_bgl_.get(),
                                        .entries = {&screen_be, 1}})};

  // The last number of each entry must equal the `layout(location = n)` of the matching vertex
  // input in the shader, and the format must match the field's float count.
  const gpu::VertexAttribute attrs[] = {
      {gpu::VertexFormat::Float32x2, offsetof(QuadVertex, pos), 0},
      {gpu::VertexFormat::Float32x2, offsetof(QuadVertex, uv), 1},
      {gpu::VertexFormat::Float32x4, offsetof(QuadVertex, color), 2},
      {gpu::VertexFormat::Float32x2, offsetof(QuadVertex, center), 3},
      {gpu::VertexFormat::Float32x2, offsetof(QuadVertex, ext), 4},
      {gpu::VertexFormat::Float32x4, offsetof(QuadVertex, radii), 5},
  };
  const gpu::VertexBufferLayout vbl{.array_stride = kQuadVertexBytes, .attributes = attrs};
  // Colour: src × a + dst × (1 − a); alpha: src + dst × (1 − a).
  const gpu::ColorTargetState target{.format = format, .blend = gpu::BlendState::alpha_blending()};
  // The position in this array is the group index that `draw` passes to `set_bind_group`: 0 for
  // the screen, 1 for the texture.
  const gpu::BindGroupLayout layouts[] = {screen_bgl_.get(), tex_bgl_.get()};
  // Target format and sample count are fixed into the pipeline, so the passes handed to `draw`
  // must use the same ones.
  pipeline_ = {d, d.create_render_pipeline({.label = "quads pipeline",
                                            .bind_group_layouts = layouts,
                                            .module = shader_.get(),
                                            .buffers = {&vbl, 1},
                                            .targets = {&target, 1},
                                            .sample_count = sample_count})};

  // The white texture goes through the same upload path as any image.
  static constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};
  // The slot list is still empty, so this id is 0. Copying the slot and popping the entry hands
  // its objects to `white_` without releasing them, and the first texture a caller adds gets id 0
  // again.
  const std::uint64_t id = upload_texture(std::nullopt, {kWhite, 1, 1});
  white_ = textures_[id];
  textures_.pop_back();
}

// Slots hold bare handles that must be released by hand. This body runs before the members are
// destroyed, so `device_` is still usable for it.
QuadRenderer::~QuadRenderer() {
  if (!device_) return;  // moved from
  for (Slot& s : textures_) release(s);
  release(white_);
}

// The bind group goes first because it refers to the view, and the view goes before its texture.
// An adopted slot has no texture, so only its bind group is destroyed and the caller's view is
// left alone. Resetting the slot makes a second release do nothing.
void QuadRenderer::release(Slot& s) {
  if (s.bind_group) device_.destroy(s.bind_group);
  if (s.texture) {
    device_.destroy(s.view);
    device_.destroy(s.texture);
  }
  s = {};
}

// With a slot, the old contents are released and the id stays valid for whoever keeps it. Without
// one, the entry is appended and its index returned: with three slots present the new id is 3.
std::uint64_t QuadRenderer::store(std::optional<std::uint64_t> slot, Slot s) {
  if (slot) {
    if (*slot >= textures_.size()) {
      std::fprintf(stderr, "[render-core] quads: texture slot %llu out of range (%zu slots)\n",
                   static_cast<unsigned long long>(*slot), textures_.size());
      std::abort();
    }
    release(textures_[*slot]);
    textures_[*slot] = s;
    return *slot;
  }
  textures_.push_back(s);
  return textures_.size() - 1;
}

std::uint64_t QuadRenderer::adopt_texture(std::optional<std::uint64_t> slot, gpu::TextureView view) {
  if (slot && *slot >= textures_.size()) store(slot, {});  // aborts before creating anything
  const gpu::BindGroupEntry entries[] = {{.binding = 0, .view = view}, {.binding = 1, .sampler = sampler_.get()}};
  // Only the bind group is recorded; leaving `texture` and `view` empty is what marks the view as
  // not owned when `release` runs.
  Slot s;
  s.bind_group = device_.create_bind_group({.label = "quads adopted bg", .layout = tex_bgl_.get(), .entries = entries});
  return store(slot, s);
}

// The pixel span must hold at least width × height × 4 bytes, so a 4 × 2 image needs 32; a longer
// span is accepted and a zero side aborts.
std::uint64_t QuadRenderer::upload_texture(std::optional<std::uint64_t> slot, const QuadImage& image) {
  if (slot && *slot >= textures_.size()) store(slot, {});
  // A caller error, checked in every build: the upload would read past the
  // pixels.
  if (image.width < 1 || image.height < 1 || image.pixels.size() < std::size_t(image.width) * image.height * 4) {
    std::fprintf(stderr, "[render-core] quads: upload of %ux%u needs %zu bytes, got %zu\n", image.width, image.height,
                 std::size_t(image.width) * image.height * 4, image.pixels.size());
    std::abort();
  }
  Slot s;
  // With an sRGB format, sampling returns linear colour, so the shader multiplies linear texels by
  // the vertex colour; alpha is not converted.
  s.texture = device_.create_texture({.label = "quads texture",
                                      .width = image.width,
                                      .height = image.height,
                                      .mip_level_count = 1,
                                      .sample_count = 1,
                                      .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                      .usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst});
  device_.write_texture(s.texture, 0, 0, 0, image.width, image.height, image.pixels.data(), 4 * image.width);
  s.view = device_.create_view(s.texture);
  const gpu::BindGroupEntry entries[] = {{.binding = 0, .view = s.view}, {.binding = 1, .sampler = sampler_.get()}};
  s.bind_group = device_.create_bind_group({.label = "quads tex bg", .layout = tex_bgl_.get(), .entries = entries});
  return store(slot, s);
}

// `uploaded_` keeps the count of the last `prepare`, which is why `draw` tests the vertex list as
// well.
void QuadRenderer::clear() {
  vertices_.clear();
  batches_.clear();
}

// `before` is the vertex count from before the quad was added. Only the last batch is compared,
// since blending depends on push order: textures A, B, A give three batches, not two. Each new
// batch starts where the previous one ends.
void QuadRenderer::append_batch(bool textured, std::uint64_t texture, std::uint32_t before) {
  const auto count = static_cast<std::uint32_t>(vertices_.size());
  if (!batches_.empty()) {
    QuadBatch& last = batches_.back();
    // Untextured quads all sample the white texture, so their ids are ignored and they merge even
    // when the ids differ.
    if (last.textured == textured && (!textured || last.texture == texture)) {
      last.end = count;
      return;
    }
  }
  batches_.push_back({textured, texture, before, count});
}

void QuadRenderer::push_quad(Rect r, std::array<float, 4> radii, std::array<float, 4> color, bool textured,
                             std::uint64_t texture) {
  // Radii are limited to half the shorter side: in a 100 × 20 quad a radius of 16 becomes 10 and
  // one of 4 stays. A NaN radius becomes the limit.
  const float m = fmin_keep(r.w, r.h) * 0.5f;
  for (float& v : radii) v = fmin_keep(v, m);
  const auto before = static_cast<std::uint32_t>(vertices_.size());
  // Centre and half size are the same in all six vertices, so interpolation leaves them constant
  // and each pixel can measure its distance to the outline.
  const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  const float pos[6][2] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h},
                           {r.x, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
  // The corner order must match `pos`: two triangles that share the diagonal from top left to
  // bottom right.
  const float uv[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
  vertices_.reserve(vertices_.size() + 6);
  for (int i = 0; i < 6; ++i) {
    vertices_.push_back({{pos[i][0], pos[i][1]},
                         {uv[i][0], uv[i][1]},
                         {color[0], color[1], color[2], color[3]},
                         {cx, cy},
                         {r.w / 2, r.h / 2},
                         {radii[0], radii[1], radii[2], radii[3]}});
  }
  // This has to follow the vertex pushes, because `append_batch` takes the end of the range from
  // the list's size.
  append_batch(textured, texture, before);
}

// Cuts the geometry to the clip but keeps the centre, half size and radius of the whole rect, so a
// cut edge stays straight and is not rounded anew. With x 10, width 100 and a clip from 35 to 85,
// the quad spans 35..85 and u runs from 0.25 to 0.75 at `u_scale` 1.
void QuadRenderer::push_image_uv(Rect r, float radius, std::uint64_t texture, float opacity, Rect clip,
                                 float u_scale, float v_scale) {
  // fmax/fmin keep the rect's own edge when the clip's is NaN.
  const float lo_x = fmax_keep(r.x, clip.x), lo_y = fmax_keep(r.y, clip.y);
  const float hi_x = fmin_keep(r.x + r.w, clip.x + clip.w), hi_y = fmin_keep(r.y + r.h, clip.y + clip.h);
  // The negated comparisons are also true for NaN, so an empty overlap, a zero or negative size
  // and a NaN size all push nothing. This also keeps the divisions in `u` and `v` away from zero.
  if (!(hi_x > lo_x) || !(hi_y > lo_y) || !(r.w > 0) || !(r.h > 0)) return;
  const float rad = fmin_keep(radius, fmin_keep(r.w, r.h) * 0.5f);
  // A NaN or negative opacity becomes 0; the quad is still pushed, fully transparent.
  const float a = (opacity > 0.0f ? std::min(opacity, 1.0f) : 0.0f);
  // A scale below 1 samples only the texture's left part: at 0.5 the rect's full width covers u
  // from 0 to 0.5.
  auto u = [&](float x) { return (x - r.x) / r.w * u_scale; };
  auto v = [&](float y) { return (y - r.y) / r.h * v_scale; };
  const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  const float corners[6][2] = {{lo_x, lo_y}, {hi_x, lo_y}, {hi_x, hi_y}, {lo_x, lo_y}, {hi_x, hi_y}, {lo_x, hi_y}};
  const auto before = static_cast<std::uint32_t>(vertices_.size());
  vertices_.reserve(vertices_.size() + 6);
  for (const auto& c : corners) {
    vertices_.push_back({{c[0], c[1]}, {u(c[0]), v(c[1])}, {1, 1, 1, a}, {cx, cy}, {r.w / 2, r.h / 2},
                         {rad, rad, rad, rad}});
  }
  append_batch(true, texture, before);
}

void QuadRenderer::prepare(float width, float height, float scale) {
  const auto count = static_cast<std::uint32_t>(vertices_.size());
  // The second test covers the first upload, when `capacity_` is already 1024 but no buffer
  // exists: 300 vertices make a buffer for 1024, and a later 1500 replaces it with one for 2048.
  // Nothing is carried over, as the whole list is written below.
  if (count > capacity_ || (count > 0 && !vb_)) {
    capacity_ = std::max(capacity_, std::bit_ceil(count));
    vb_ = {device_, device_.create_buffer({.label = "quads vb",
                                           .size = std::uint64_t(capacity_) * kQuadVertexBytes,
                                           .usage = gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst})};
  }
  const float screen[4] = {width, height, scale, 0.0f};
  device_.write_buffer(uniform_.get(), 0, screen, sizeof screen);
  // With no vertices there may be no buffer yet, so the write is skipped.
  if (count) device_.write_buffer(vb_.get(), 0, vertices_.data(), count * kQuadVertexBytes);
  uploaded_ = count;
}

void QuadRenderer::draw(gpu::RenderPass& pass) const {
  if (vertices_.empty() || uploaded_ == 0) return;
  pass.set_pipeline(pipeline_.get());
  pass.set_bind_group(0, screen_bg_.get());
  pass.set_vertex_buffer(0, vb_.get());
  for (const QuadBatch& b : batches_) {
    // An id past the end or a slot without a bind group falls back to white, so such an image
    // shows as a plain rect at its opacity.
    const bool own = b.textured && b.texture < textures_.size() && textures_[b.texture].bind_group;
    pass.set_bind_group(1, own ? textures_[b.texture].bind_group : white_.bind_group);
    // Three quads on one texture and then one on another give a draw of 18 vertices from 0 and one
    // of 6 from 18.
    pass.draw(b.end - b.first, 1, b.first, 0);
  }
}

}  // namespace render_core
