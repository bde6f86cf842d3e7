/*
 * Fills a texture's smaller levels by drawing each one from the level above it. The constructor
 * builds the pipeline objects once; `prepare_chain` then makes the views and bind groups for one
 * texture, and `encode_chain` records one pass per level from them. A kept chain can be encoded
 * again whenever level 0 changes, while `generate` does both steps and drops the chain.
 */
#include "dashboard-gfx/mips.hpp"

#include <bit>

namespace dashboard_gfx {

namespace {

// uv (0,0) is the top-left of both the source and the destination level:
// the gpu layer keeps WebGPU's row 0 at the top, so no flip is needed.
constexpr std::string_view kMipgenShader = R"(
layout(binding = 0) uniform sampler2D src;

#ifdef GPU_VERTEX
layout(location = 0) out vec2 v_uv;
void vs_main() {
  int vi = gl_VertexID;
  vec2 uv = vec2(float((vi << 1) & 2), float(vi & 2));
  gl_Position = vec4(uv.x * 2.0 - 1.0, uv.y * -2.0 + 1.0, 0.0, 1.0);
  v_uv = uv;
}
#endif

#ifdef GPU_FRAGMENT
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 o_color;
void fs_main() {
  o_color = texture(src, v_uv);
}
#endif
)";

}  // namespace

std::string_view mipgen_shader_source() { return kMipgenShader; }

std::uint32_t full_mip_levels(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t m = std::max({width, height, 1u});
  // The bit width of the longer side is the level count: 1920 x 1080 needs 11 bits, so 11 levels,
  // the last 1 x 1. The floor of 1 makes 0 x 0 give one level rather than none.
  return static_cast<std::uint32_t>(std::bit_width(m));
}

MipGen::MipGen(gpu::Device device, gpu::TextureFormat format) : device_(std::move(device)), format_(format) {
  auto& d = device_;
  // The shader declares one combined sampler at binding 0, so the texture entry names binding 1 as
  // the sampler it is paired with.
  const gpu::BindGroupLayoutEntry entries[] = {
      {.binding = 0, .visibility = gpu::ShaderStage::Fragment, .type = gpu::BindingType::Texture,
       .sampler_binding = 1},
      {.binding = 1, .visibility = gpu::ShaderStage::Fragment, .type = gpu::BindingType::Sampler},
  };
  bgl_ = {d, d.create_bind_group_layout({.label = "mipgen bgl", .entries = entries})};
  shader_ = {d, d.create_shader_module({.label = "mipgen shader", .glsl = kMipgenShader})};
  // Linear filtering does the averaging: when a side halves exactly, each sample falls midway
  // between source texels, so four of them blend equally. Clamping keeps the opposite edge from
  // bleeding in. Each source view has a single level, so there is nothing to filter between
  // levels.
  sampler_ = {d, d.create_sampler({.label = "mipgen sampler",
                                   .address_u = gpu::AddressMode::ClampToEdge,
                                   .address_v = gpu::AddressMode::ClampToEdge,
                                   .mag_filter = gpu::FilterMode::Linear,
                                   .min_filter = gpu::FilterMode::Linear,
                                   .mipmap_filter = gpu::FilterMode::Nearest,
                                   .lod_min_clamp = 0.0f,
                                   .lod_max_clamp = 32.0f,
                                   .max_anisotropy = 1})};
  // The target format is fixed in the pipeline, so a texture of another format needs its own
  // `MipGen`.
  const gpu::ColorTargetState target{.format = format};
  const gpu::BindGroupLayout layouts[] = {bgl_.get()};
  pipeline_ = {d, d.create_render_pipeline({.label = "mipgen pipeline",
                                            .bind_group_layouts = layouts,
                                            .module = shader_.get(),
                                            .targets = {&target, 1},
                                            .sample_count = 1})};
}

std::vector<MipLevelPass> MipGen::prepare_chain(gpu::Texture texture, std::uint32_t level_count) {
  std::vector<MipLevelPass> chain;
  auto& d = device_;
  // Level 0 is the source and is not written. A count of 4 gives three passes: 0 to 1, 1 to 2 and
  // 2 to 3.
  for (std::uint32_t i = 1; i < level_count; ++i) {
    MipLevelPass p;
    // Single-level views keep the level being read apart from the level being written, although
    // both belong to one texture.
    p.src = {d, d.create_view(texture, {.label = "mip level", .base_mip_level = i - 1, .mip_level_count = 1})};
    p.dst = {d, d.create_view(texture, {.label = "mip level", .base_mip_level = i, .mip_level_count = 1})};
    const gpu::BindGroupEntry be[] = {{.binding = 0, .view = p.src.get()}, {.binding = 1, .sampler = sampler_.get()}};
    p.bind = {d, d.create_bind_group({.label = "mipgen bind", .layout = bgl_.get(), .entries = be})};
    chain.push_back(std::move(p));
  }
  return chain;
}

void MipGen::encode_level(gpu::CommandEncoder& encoder, gpu::TextureView dst, gpu::BindGroup bind) const {
  const gpu::ColorAttachment att{.view = dst, .load = gpu::LoadOp::Clear, .store = gpu::StoreOp::Store,
                                 .clear_value = {0, 0, 0, 0}};
  gpu::RenderPass pass = encoder.begin_render_pass({.label = "mipgen", .color_attachments = {&att, 1}});
  pass.set_pipeline(pipeline_.get());
  pass.set_bind_group(0, bind);
  // The vertex shader makes the corners from the vertex index: (-1, 1), (3, 1) and (-1, -3) in
  // clip space, a triangle that contains the whole target, so no vertex buffer is bound.
  pass.draw(3, 1);
  pass.end();
}

void MipGen::encode_chain(gpu::CommandEncoder& encoder, const std::vector<MipLevelPass>& chain) const {
  // The order matters: each pass reads the level that the pass before it wrote.
  for (const MipLevelPass& p : chain) encode_level(encoder, p.dst.get(), p.bind.get());
}

void MipGen::generate(gpu::CommandEncoder& encoder, gpu::Texture texture, std::uint32_t level_count) {
  // Objects destroyed while the encoder is open are released once it is
  // submitted, so the passes keep what they name.
  std::vector<MipLevelPass> chain = prepare_chain(texture, level_count);
  encode_chain(encoder, chain);
}

}  // namespace dashboard_gfx
