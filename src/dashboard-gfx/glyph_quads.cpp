// Glyph quads from the glyph ladder's atlases: placement, shader, pipeline.
#include "dashboard-gfx/glyph_quads.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>

namespace dashboard_gfx {
namespace {

// Group 0 is the glyph ladder's atlas group (mask page, colour page, one
// sampler); group 1 the target size. Each instance is one glyph quad in
// device pixels drawn as two triangles, cut to its clip in the vertex stage
// (the texel coordinates move with it, so no fragment outside the clip is
// shaded). An exact glyph (kind bit 1) reads its level-0 texel under the
// pixel, never one outside its own rect; any other glyph is sampled.
constexpr std::string_view kGlyphQuadShader = R"(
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
layout(location = 4) in uint kind;
layout(location = 0) out vec2 v_uv;
layout(location = 1) out vec4 v_colour;
layout(location = 2) flat out uint v_kind;
layout(location = 3) out vec2 v_texel;
layout(location = 4) flat out uvec4 v_rect;

void vs_main() {
  const vec2 corners[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 0), vec2(1, 1), vec2(0, 1));
  vec2 p = box.xy + corners[gl_VertexID] * box.zw;
  p = clamp(p, clip.xy, clip.xy + clip.zw);
  vec2 t = (p - box.xy) / max(box.zw, vec2(1e-6));
  gl_Position = vec4(p.x / target.size.x * 2.0 - 1.0, 1.0 - p.y / target.size.y * 2.0, 0.0, 1.0);
  vec2 page = (kind & 1u) == 0u ? vec2(textureSize(mask_tex, 0)) : vec2(textureSize(color_tex, 0));
  v_texel = vec2(texels.xy) + t * vec2(texels.zw);
  v_uv = v_texel / page;
  vec4 c = vec4((colour >> 16) & 0xFFu, (colour >> 8) & 0xFFu, colour & 0xFFu, (colour >> 24) & 0xFFu) / 255.0;
  v_colour = vec4(srgb_to_linear(c.rgb), c.a);
  v_kind = kind;
  v_rect = texels;
}
#endif

#ifdef GPU_FRAGMENT
layout(location = 0) in vec2 v_uv;
layout(location = 1) in vec4 v_colour;
layout(location = 2) flat in uint v_kind;
layout(location = 3) in vec2 v_texel;
layout(location = 4) flat in uvec4 v_rect;
layout(location = 0) out vec4 o_color;

void fs_main() {
  // Both pages are sampled in uniform control flow.
  float coverage = texture(mask_tex, v_uv).r;
  vec4 texel = texture(color_tex, v_uv);
  if ((v_kind & 2u) != 0u) {
    ivec2 lo = ivec2(v_rect.xy);
    ivec2 hi = lo + max(ivec2(v_rect.zw), ivec2(1)) - ivec2(1);
    ivec2 at = clamp(ivec2(floor(v_texel)), lo, hi);
    coverage = texelFetch(mask_tex, at, 0).r;
    texel = texelFetch(color_tex, at, 0);
  }
  vec4 c = (v_kind & 1u) == 0u ? vec4(v_colour.rgb, v_colour.a * coverage) : vec4(texel.rgb, texel.a * v_colour.a);
  if (c.a <= 0.0005) discard;
  o_color = c;
}
#endif
)";

// Smallest instance buffer the layer creates, so short texts of varying length share one
// allocation.
constexpr std::uint32_t kGlyphQuadCapacity = 256;  // quads

}  // namespace

// ---- Placement ---------------------------------------------------------------------------------

bool finish_glyph_quad(GlyphQuad& q, const render_core::GlyphPlacement& p, const ui_paint::GlyphInstance& g,
                       float scale) {
  // The clip arrives in logical pixels and is scaled here, while the box must already be in
  // physical pixels: the test below compares the two directly. Touching edges count as outside, so
  // a box from 10 to 18 is dropped by a clip that starts at 18.
  q.clip[0] = g.clip_x * scale;
  q.clip[1] = g.clip_y * scale;
  q.clip[2] = g.clip_w * scale;
  q.clip[3] = g.clip_h * scale;
  // A quad wholly outside its clip draws nothing.
  if (q.box[0] >= q.clip[0] + q.clip[2] || q.box[0] + q.box[2] <= q.clip[0] || q.box[1] >= q.clip[1] + q.clip[3] ||
      q.box[1] + q.box[3] <= q.clip[1])
    return false;
  q.texels[0] = p.x;
  q.texels[1] = p.y;
  q.texels[2] = p.w;
  q.texels[3] = p.h;
  q.colour = g.colour;
  // The bit is OR-ed in, so the caller has to set the kind beforehand; a flag it chose, such as
  // the exact one, survives.
  if (p.atlas == render_core::GlyphPlacement::kColor) q.kind |= GlyphQuad::kColourPage;
  return true;
}

// Places one glyph from the ladder's rung for `px`, its size in physical pixels. Owed means the
// bitmap is not there yet and the caller should try again later; Nothing means there is nothing to
// draw, because the glyph is blank or lies outside its clip. The quad is complete only when the
// answer is Placed.
GlyphFit rung_glyph_quad(render_core::GlyphLadder& ladder, const ui_paint::GlyphInstance& g, float px, float scale,
                         GlyphQuad& q) {
  using render_core::GlyphPlacement;
  const int rung = render_core::GlyphLadder::rung_for(px);
  const GlyphPlacement p = ladder.lookup(render_core::GlyphRef{g.font_id(), g.key0, g.glyph_id(), g.weight()}, rung);
  // A smaller rung standing in would draw the text soft with nothing to
  // draw it again once its own rung lands: these layers hold it back instead.
  if (p.atlas == GlyphPlacement::kMissing || p.rung_size < render_core::GlyphLadder::rung_size(rung))
    return GlyphFit::Owed;
  if (p.atlas == GlyphPlacement::kEmpty || p.w == 0 || p.h == 0) return GlyphFit::Nothing;
  // Owed and blank glyphs have returned by now, so they do not touch a rung. The clip test comes
  // later, so a glyph that is clipped away still does.
  ladder.touch_rung(p.rung_size);
  // The ratio uses the rung that answered, which may be larger than the one asked for. With a rung
  // twice `px` it is 0.5, and a bitmap 24 texels wide is drawn 12 pixels wide.
  const float k = px / p.rung_size;
  // The run's own scale applies to the offsets inside the run but not to its origin; the window
  // scale then applies to the sum. Origin 100, offset 8, run scale 1.5 and window scale 2 give
  // (100 + 12) * 2 = 224.
  const float pen_x = (g.origin_x + g.glyph_x * g.scale) * scale;
  const float base_y = (g.origin_y + (g.line_y + g.glyph_y) * g.scale) * scale;
  q.box[0] = pen_x + static_cast<float>(p.left) * k;
  // y grows downwards and `top` is measured up from the baseline, hence the subtraction.
  q.box[1] = base_y - static_cast<float>(p.top) * k;
  q.box[2] = static_cast<float>(p.w) * k;
  q.box[3] = static_cast<float>(p.h) * k;
  // Both flags start cleared: the box may be scaled and lie between pixels, so the glyph is
  // sampled rather than fetched as exact. This must precede the finishing call, which adds the
  // colour page bit.
  q.kind = 0;
  return finish_glyph_quad(q, p, g, scale) ? GlyphFit::Placed : GlyphFit::Nothing;
}

// ---- The layer ---------------------------------------------------------------------------------

GlyphQuadLayer::GlyphQuadLayer(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count,
                               std::string_view name)
    : device_(std::move(device)), format_(format), sample_count_(sample_count), name_(name) {}

GlyphQuadLayer::~GlyphQuadLayer() = default;

std::string GlyphQuadLayer::label(std::string_view what) const {
  std::string out = name_;
  out += ' ';
  out += what;
  return out;
}

// Creates the shader, the target-size uniform with its bind group, and the pipeline. The atlas
// layout is baked into the pipeline, so each ladder later passed to `draw` must supply a bind
// group compatible with it.
void GlyphQuadLayer::build_pipeline(gpu::BindGroupLayout atlas_layout) {
  auto& d = device_;
  const std::string shader_label = label("shader"), bgl_label = label("bgl"), target_label = label("target"),
                    bg_label = label("bg"), pipeline_label = label("pipeline");
  shader_ = {d, d.create_shader_module({.label = shader_label.c_str(), .glsl = kGlyphQuadShader})};
  const gpu::BindGroupLayoutEntry le{.binding = 0, .visibility = gpu::ShaderStage::Vertex,
                                     .type = gpu::BindingType::UniformBuffer};
  bgl_ = {d, d.create_bind_group_layout({.label = bgl_label.c_str(), .entries = {&le, 1}})};
  // Sixteen bytes hold the shader's one vec4: width, height and two zeros.
  uniform_ = {d, d.create_buffer({.label = target_label.c_str(), .size = 16,
                                  .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst})};
  const gpu::BindGroupEntry be{.binding = 0, .buffer = uniform_.get()};
  bind_group_ = {d, d.create_bind_group({.label = bg_label.c_str(), .layout = bgl_.get(), .entries = {&be, 1}})};
  // Locations and formats must match the vertex stage's inputs. The texel rect is stored as four
  // 16-bit integers and widened to a uvec4 when read.
  const gpu::VertexAttribute attrs[] = {
      {gpu::VertexFormat::Float32x4, offsetof(GlyphQuad, box), 0},
      {gpu::VertexFormat::Float32x4, offsetof(GlyphQuad, clip), 1},
      {gpu::VertexFormat::Uint16x4, offsetof(GlyphQuad, texels), 2},
      {gpu::VertexFormat::Uint32, offsetof(GlyphQuad, colour), 3},
      {gpu::VertexFormat::Uint32, offsetof(GlyphQuad, kind), 4},
  };
  const gpu::VertexBufferLayout vbl{.array_stride = sizeof(GlyphQuad), .step_mode = gpu::VertexStepMode::Instance,
                                    .attributes = attrs};
  // The fragment stage puts a mask glyph's coverage into alpha and leaves its colour unmultiplied,
  // so the blend has to apply the alpha.
  const gpu::ColorTargetState target{.format = format_, .blend = gpu::BlendState::alpha_blending()};
  // Position in this array is the group number: the atlas is group 0 and the target size group 1,
  // as `draw` binds them.
  const gpu::BindGroupLayout layouts[] = {atlas_layout, bgl_.get()};
  pipeline_ = {d, d.create_render_pipeline({.label = pipeline_label.c_str(),
                                            .bind_group_layouts = layouts,
                                            .module = shader_.get(),
                                            .buffers = {&vbl, 1},
                                            .targets = {&target, 1},
                                            .sample_count = sample_count_})};
}

// Replaces the layer's whole content with the given quads and target size. It has to run before
// `draw`, and again when the target's size changes, because positions are divided by the size
// written here.
void GlyphQuadLayer::upload(const render_core::GlyphLadder& ladder, std::span<const GlyphQuad> quads,
                            std::uint32_t width, std::uint32_t height) {
  // Built on the first upload, since the atlas layout comes from the ladder and is not known at
  // construction.
  if (!pipeline_) build_pipeline(ladder.bind_group_layout());
  const auto count = static_cast<std::uint32_t>(quads.size());
  if (count > capacity_) {
    // The buffer grows to a power of two and never shrinks: 10 quads allocate 256, 300 allocate
    // 512, and 400 after that fit without a new buffer. Old contents need no copying, as the full
    // list is written below.
    capacity_ = std::max(kGlyphQuadCapacity, std::bit_ceil(count));
    const std::string instances_label = label("instances");
    instances_ = {device_, device_.create_buffer({.label = instances_label.c_str(),
                                                  .size = std::uint64_t(capacity_) * sizeof(GlyphQuad),
                                                  .usage = gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst})};
  }
  // At least 1 a side, because the vertex stage divides by both values.
  const float size[4] = {static_cast<float>(std::max(width, 1u)), static_cast<float>(std::max(height, 1u)), 0, 0};
  device_.write_buffer(uniform_.get(), 0, size, sizeof size);
  // An empty list skips the write, as there may be no instance buffer yet; the count of 0 then
  // makes `draw` return early.
  if (count) device_.write_buffer(instances_.get(), 0, quads.data(), std::uint64_t(count) * sizeof(GlyphQuad));
  uploaded_ = count;
}

void GlyphQuadLayer::draw(gpu::RenderPass& pass, const render_core::GlyphLadder& ladder) const {
  // Also covers a layer that was never uploaded, whose pipeline and buffers do not exist yet.
  if (uploaded_ == 0) return;
  pass.set_pipeline(pipeline_.get());
  // The atlas group is asked of the ladder at each draw rather than stored, so the layer holds no
  // copy that could go stale.
  pass.set_bind_group(0, ladder.bind_group());
  pass.set_bind_group(1, bind_group_.get());
  pass.set_vertex_buffer(0, instances_.get());
  // Six vertices per instance and no index buffer: the vertex stage picks each corner of the two
  // triangles from the vertex number.
  pass.draw(6, uploaded_, 0, 0);
}

}  // namespace dashboard_gfx
