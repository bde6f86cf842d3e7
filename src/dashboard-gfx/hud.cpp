#include "dashboard-gfx/hud.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace dashboard_gfx {
namespace {

// Group 0 is the glyph ladder's atlas group (mask page, colour page, one
// sampler); group 1 the target size. Each instance is one glyph quad drawn
// as two triangles; the quad is cut to its clip in the vertex stage, moving
// the texel coordinates with it, so no fragment outside the clip is shaded.
constexpr std::string_view kHudTextShader = R"(
layout(binding = 0) uniform sampler2D mask_tex;
layout(binding = 1) uniform sampler2D color_tex;
layout(std140, binding = 8) uniform Target {
  vec4 size;  // width, height in physical pixels, 0, 0
} target;

vec3 srgb_to_linear(vec3 c) {
  return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}

#ifdef GPU_VERTEX
layout(location = 0) in vec4 box;
layout(location = 1) in vec4 clip;
layout(location = 2) in uvec4 texels;
layout(location = 3) in uint colour;
layout(location = 4) in uint atlas;
layout(location = 0) out vec2 v_uv;
layout(location = 1) out vec4 v_colour;
layout(location = 2) flat out uint v_atlas;

void vs_main() {
  const vec2 corners[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 0), vec2(1, 1), vec2(0, 1));
  vec2 p = box.xy + corners[gl_VertexID] * box.zw;
  p = clamp(p, clip.xy, clip.xy + clip.zw);
  vec2 t = (p - box.xy) / max(box.zw, vec2(1e-6));
  gl_Position = vec4(p.x / target.size.x * 2.0 - 1.0, 1.0 - p.y / target.size.y * 2.0, 0.0, 1.0);
  vec2 page = atlas == 0u ? vec2(textureSize(mask_tex, 0)) : vec2(textureSize(color_tex, 0));
  v_uv = (vec2(texels.xy) + t * vec2(texels.zw)) / page;
  vec4 c = vec4((colour >> 16) & 0xFFu, (colour >> 8) & 0xFFu, colour & 0xFFu, (colour >> 24) & 0xFFu) / 255.0;
  v_colour = vec4(srgb_to_linear(c.rgb), c.a);
  v_atlas = atlas;
}
#endif

#ifdef GPU_FRAGMENT
layout(location = 0) in vec2 v_uv;
layout(location = 1) in vec4 v_colour;
layout(location = 2) flat in uint v_atlas;
layout(location = 0) out vec4 o_color;

void fs_main() {
  // Both pages are sampled in uniform control flow.
  float coverage = texture(mask_tex, v_uv).r;
  vec4 texel = texture(color_tex, v_uv);
  vec4 c = v_atlas == 0u ? vec4(v_colour.rgb, v_colour.a * coverage) : vec4(texel.rgb, texel.a * v_colour.a);
  if (c.a <= 0.0005) discard;
  o_color = c;
}
#endif
)";

constexpr std::uint32_t kInitialCapacity = 256;  // quads

}  // namespace

HudQuads hud_quads(render_core::GlyphLadder& ladder, const HudRecord& record, float scale) {
  using render_core::GlyphLadder;
  using render_core::GlyphPlacement;
  HudQuads out;
  out.quads.reserve(record.glyphs.size());
  const float s = scale > 0 ? scale : 1.0f;
  for (const ui_paint::GlyphInstance& g : record.glyphs) {
    const float px = g.font_size * g.scale * s;
    if (!(px > 0)) continue;
    const int rung = GlyphLadder::rung_for(px);
    const GlyphPlacement p =
        ladder.lookup(render_core::GlyphRef{g.font_id(), g.key0, g.glyph_id(), g.weight()}, rung);
    if (p.atlas == GlyphPlacement::kMissing) {
      ++out.missing;
      continue;
    }
    if (p.atlas == GlyphPlacement::kEmpty || p.w == 0 || p.h == 0) continue;
    ladder.touch_rung(p.rung_size);
    const float k = px / p.rung_size;
    const float pen_x = (g.origin_x + g.glyph_x * g.scale) * s;
    const float base_y = (g.origin_y + (g.line_y + g.glyph_y) * g.scale) * s;
    HudQuad q;
    q.box[0] = pen_x + static_cast<float>(p.left) * k;
    q.box[1] = base_y - static_cast<float>(p.top) * k;
    q.box[2] = static_cast<float>(p.w) * k;
    q.box[3] = static_cast<float>(p.h) * k;
    q.clip[0] = g.clip_x * s;
    q.clip[1] = g.clip_y * s;
    q.clip[2] = g.clip_w * s;
    q.clip[3] = g.clip_h * s;
    // A quad wholly outside its clip draws nothing.
    if (q.box[0] >= q.clip[0] + q.clip[2] || q.box[0] + q.box[2] <= q.clip[0] || q.box[1] >= q.clip[1] + q.clip[3] ||
        q.box[1] + q.box[3] <= q.clip[1]) {
      continue;
    }
    q.texels[0] = p.x;
    q.texels[1] = p.y;
    q.texels[2] = p.w;
    q.texels[3] = p.h;
    q.colour = g.colour;
    q.atlas = p.atlas;
    out.quads.push_back(q);
  }
  return out;
}

HudText::HudText(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count)
    : device_(std::move(device)), format_(format), sample_count_(sample_count) {}

HudText::~HudText() = default;

void HudText::build_pipeline(gpu::BindGroupLayout atlas_layout) {
  auto& d = device_;
  shader_ = {d, d.create_shader_module({.label = "hud text shader", .glsl = kHudTextShader})};
  const gpu::BindGroupLayoutEntry le{.binding = 0, .visibility = gpu::ShaderStage::Vertex,
                                     .type = gpu::BindingType::UniformBuffer};
  bgl_ = {d, d.create_bind_group_layout({.label = "hud text bgl", .entries = {&le, 1}})};
  uniform_ = {d, d.create_buffer({.label = "hud text target", .size = 16,
                                  .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst})};
  const gpu::BindGroupEntry be{.binding = 0, .buffer = uniform_.get()};
  bind_group_ = {d, d.create_bind_group({.label = "hud text bg", .layout = bgl_.get(), .entries = {&be, 1}})};
  const gpu::VertexAttribute attrs[] = {
      {gpu::VertexFormat::Float32x4, offsetof(HudQuad, box), 0},
      {gpu::VertexFormat::Float32x4, offsetof(HudQuad, clip), 1},
      {gpu::VertexFormat::Uint16x4, offsetof(HudQuad, texels), 2},
      {gpu::VertexFormat::Uint32, offsetof(HudQuad, colour), 3},
      {gpu::VertexFormat::Uint32, offsetof(HudQuad, atlas), 4},
  };
  const gpu::VertexBufferLayout vbl{.array_stride = sizeof(HudQuad), .step_mode = gpu::VertexStepMode::Instance,
                                    .attributes = attrs};
  const gpu::ColorTargetState target{.format = format_, .blend = gpu::BlendState::alpha_blending()};
  const gpu::BindGroupLayout layouts[] = {atlas_layout, bgl_.get()};
  pipeline_ = {d, d.create_render_pipeline({.label = "hud text pipeline",
                                            .bind_group_layouts = layouts,
                                            .module = shader_.get(),
                                            .buffers = {&vbl, 1},
                                            .targets = {&target, 1},
                                            .sample_count = sample_count_})};
}

bool HudText::prepare(render_core::GlyphLadder& ladder, const HudRecord& record, float scale, std::uint32_t width,
                      std::uint32_t height) {
  HudQuads q = hud_quads(ladder, record, scale);
  if (!pipeline_) build_pipeline(ladder.bind_group_layout());
  const auto count = static_cast<std::uint32_t>(q.quads.size());
  if (count > capacity_) {
    capacity_ = std::max(kInitialCapacity, std::bit_ceil(count));
    instances_ = {device_, device_.create_buffer({.label = "hud text instances",
                                                  .size = std::uint64_t(capacity_) * sizeof(HudQuad),
                                                  .usage = gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst})};
  }
  const float size[4] = {static_cast<float>(std::max(width, 1u)), static_cast<float>(std::max(height, 1u)), 0, 0};
  device_.write_buffer(uniform_.get(), 0, size, sizeof size);
  if (count) device_.write_buffer(instances_.get(), 0, q.quads.data(), std::uint64_t(count) * sizeof(HudQuad));
  uploaded_ = count;
  return q.missing > 0;
}

void HudText::draw(gpu::RenderPass& pass, const render_core::GlyphLadder& ladder) const {
  if (uploaded_ == 0) return;
  pass.set_pipeline(pipeline_.get());
  pass.set_bind_group(0, ladder.bind_group());
  pass.set_bind_group(1, bind_group_.get());
  pass.set_vertex_buffer(0, instances_.get());
  pass.draw(6, uploaded_, 0, 0);
}

}  // namespace dashboard_gfx
