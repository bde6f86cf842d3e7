/*
 * Builds the shader text, the shared quad mesh and the pipelines that draw panels, labels, header
 * bands, flat grounds and the vignette. The panel pipelines share one vertex stage, one bind group
 * layout and one uniform block, and differ in fragment entry, blending and depth state, so the
 * same uniform slot can mean different things to different entries. Shader constants are patched
 * as text before compiling. The constructor makes everything once, and draw_quad then sets all the
 * state one quad needs.
 */
#include "dashboard-gfx/panel_shader.hpp"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

namespace dashboard_gfx {

namespace {

// Group 0: the uniform at slot 0, the picture at slot 1 (combined with the
// sampler of binding 2).
constexpr std::string_view kPanelShader = R"(
layout(std140, binding = 0) uniform Uni {
  mat4 mvp;
  vec4 params;
  vec4 params2;
  vec4 uv_rect;
  vec4 bg;
  vec4 border;
  vec4 content;
  vec4 ground;
  vec4 band;
} u;
layout(binding = 1) uniform sampler2D tex;

const float AA_CAP_FRAC = 0.25;

// Negative inside the rounded box of half size hs and radius r.
float corner_distance(vec2 l) {
  vec2 hs = vec2(u.params.x * 0.5, u.params.y * 0.5);
  float r = u.params2.z;
  vec2 q = l - (hs - vec2(r, r));
  return length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
}

#ifdef GPU_VERTEX
layout(location = 0) in vec2 pos;
layout(location = 1) in vec2 uv;
layout(location = 0) out vec2 v_uv;
layout(location = 1) out vec2 v_local;
void vs_main() {
  float w = u.params.x, h = u.params.y, R = u.params.z, c = u.params.w;
  vec3 p_flat = vec3(pos.x * w, pos.y * h, 0.0);
  float phi = pos.x * w / R;
  vec3 p_curved = vec3(R * sin(phi), pos.y * h, R * (cos(phi) - 1.0));
  vec3 p = p_flat + (p_curved - p_flat) * c;
  gl_Position = u.mvp * vec4(p, 1.0);
  v_uv = vec2(uv.x * u.uv_rect.x, u.uv_rect.y + uv.y * u.uv_rect.z);
  v_local = vec2(pos.x * w, pos.y * h);
}
#endif

#ifdef GPU_FRAGMENT
layout(location = 0) in vec2 v_uv;
layout(location = 1) in vec2 v_local;
layout(location = 0) out vec4 o_color;

// The picture body: corners, border, dim and presence over colour c.
vec4 body(vec4 c) {
  float coverage = 1.0;
  vec3 rgb = c.rgb;
  if (u.params2.z > 0.0) {
    float d = corner_distance(abs(v_local));
    float aa = max(fwidth(d), 1e-5);
    coverage = 1.0 - smoothstep(-aa, aa, d);
    if (coverage <= 0.0) discard;
    if (u.border.w > 0.0) {
      // The upper half reads as interior: no border along the top edge,
      // where the header band sits.
      vec2 lb = vec2(abs(v_local.x), max(-v_local.y, 0.0));
      float db = corner_distance(lb);
      float bmask = coverage * smoothstep(-u.border.w - aa, -u.border.w + aa, db);
      rgb = mix(rgb, u.border.rgb, bmask * u.uv_rect.w);
    }
  }
  rgb = mix(rgb, u.bg.rgb, u.params2.x);
  return vec4(rgb, c.a * coverage * u.params2.y);
}

void fs_main() { o_color = body(texture(tex, v_uv)); }

void fs_ground() { o_color = body(vec4(u.ground.rgb, 1.0)); }

void fs_label() {
  float fade = u.params2.y;
  float mode = u.params2.w;
  if (mode > 0.0) {
    float d = corner_distance(abs(v_local));
    float aa = max(fwidth(d), 1e-5);
    float ring = 1.0 - smoothstep(mode - aa, mode + aa, abs(d - u.uv_rect.w));
    float a = ring * fade;
    if (a <= 0.001) discard;
    o_color = vec4(u.bg.rgb * a, a);
    return;
  }
  vec4 c;
  if (u.ground.w >= 0.5) {
    float bar = v_local.y >= u.band.w ? 1.0 : 0.0;
    c = vec4(mix(u.band.rgb, u.ground.rgb, bar), 1.0);
  } else {
    c = texture(tex, v_uv);
  }
  float coverage = 1.0;
  vec3 crgb = c.rgb;
  if (u.params2.z > 0.0) {
    vec2 hs = vec2(u.params.x * 0.5, u.params.y * 0.5);
    vec2 l = mode < 0.0 ? abs(v_local) : vec2(abs(v_local.x), max(v_local.y, 0.0));
    float d = corner_distance(l);
    float aa = clamp(fwidth(d), 1e-5, AA_CAP_FRAC * min(hs.x, hs.y));
    coverage = 1.0 - smoothstep(-aa, aa, d);
    if (coverage <= 0.0) discard;
    if (u.border.w > 0.0) {
      float bmask = coverage * smoothstep(-u.border.w - aa, -u.border.w + aa, d);
      crgb = mix(crgb, u.border.rgb * c.a, bmask * u.uv_rect.w);
    }
  }
  vec3 rgb = mix(crgb, u.bg.rgb * c.a, u.params2.x);
  float out_a = c.a * fade * coverage;
  if (out_a <= 0.001) discard;
  o_color = vec4(rgb * fade * coverage, out_a);
}
#endif
)";

// Draws one triangle that covers the target without a vertex buffer: vertex ids 0, 1 and 2 land at
// (-1, -1), (3, -1) and (-1, 3) in clip space. stage.rgb is the centre colour, params.yzw the edge
// colour and params.x the alpha. VIG_RADIUS and VIG_A_EDGE are not GLSL names; the text does not
// compile until vignette_shader_source has replaced them.
constexpr std::string_view kVignetteShader = R"(
layout(std140, binding = 0) uniform VigUni {
  vec4 params;
  vec4 stage;
} v;

#ifdef GPU_VERTEX
layout(location = 0) out vec2 v_uv;
void vs_main() {
  int i = gl_VertexID;
  vec2 xy = vec2(float((i << 1) & 2), float(i & 2));
  gl_Position = vec4(xy * 2.0 - 1.0, 0.0, 1.0);
  v_uv = xy;
}
#endif

#ifdef GPU_FRAGMENT
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 o_color;
void fs_main() {
  vec2 p = (v_uv - vec2(0.5, 0.5)) / VIG_RADIUS;
  float t = clamp(length(p), 0.0, 1.0);
  vec3 rgb = mix(v.stage.rgb, v.params.yzw, VIG_A_EDGE * t);
  o_color = vec4(rgb, v.params.x);
}
#endif
)";

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not expanded again. The searched text must not be empty: it would match at every position and
// the loop would not end.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
}

}  // namespace

// A unit quad cut into vertical strips, because vs_main bends it per vertex and two triangles
// alone would stay flat. The array sizes fit 48 strips: 49 stations with 2 vertices make 98, and
// 48 strips with 6 indices make 288. The shader scales x and y by the panel's size and blends
// towards a cylinder of radius params.z by params.w. That radius must be non-zero even for a flat
// panel, since it is divided by before the blend.
void panel_quad_mesh(std::array<PanelQuadVertex, 98>& vertices, std::array<std::uint16_t, 288>& indices) {
  for (std::uint32_t k = 0; k <= kPanelStations; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(kPanelStations);
    // Even vertices lie on the top edge with v = 0, odd ones on the bottom edge with v = 1. The
    // index pattern below relies on this order.
    vertices[2 * k] = {{t - 0.5f, 0.5f}, {t, 0.0f}};
    vertices[2 * k + 1] = {{t - 0.5f, -0.5f}, {t, 1.0f}};
  }
  for (std::uint32_t f = 0; f < kPanelStations; ++f) {
    // Strip 1 starts at vertex 2 and gives the triangles 2, 4, 5 and 2, 5, 3, both with the same
    // winding. The highest index is 97, well within 16 bits.
    const auto l = static_cast<std::uint16_t>(2 * f);
    const std::uint16_t six[6] = {l, static_cast<std::uint16_t>(l + 2), static_cast<std::uint16_t>(l + 3),
                                  l, static_cast<std::uint16_t>(l + 3), static_cast<std::uint16_t>(l + 1)};
    for (int i = 0; i < 6; ++i) indices[6 * f + i] = six[i];
  }
}

// The cap limits the soft edge in fs_label to a quarter of the smaller half side: a 200 x 40 label
// has half sides 100 and 20, so at most 5. Lifting it swaps in a bound too large to matter. The
// searched line must match the shader text exactly, spaces included; otherwise nothing is replaced
// and no error appears.
std::string panel_shader_source(bool lift_aa_cap) {
  std::string s(kPanelShader);
  if (lift_aa_cap) replace_all(s, "const float AA_CAP_FRAC = 0.25;", "const float AA_CAP_FRAC = 1e9;");
  return s;
}

std::string vignette_shader_source() {
  std::string s(kVignetteShader);
  // Fixed four decimals yield "0.7000" and "0.2500", which GLSL reads as floats. In a corner the
  // distance is 0.7071 / 0.7, clamped to 1, so the edge colour contributes a quarter there.
  replace_all(s, "VIG_RADIUS", fmt::format("{:.4f}", 0.7));
  replace_all(s, "VIG_A_EDGE", fmt::format("{:.4f}", 0.25));
  return s;
}

// Only the variable's presence counts, so setting it to 0 or to nothing lifts the cap as well.
// Each call with it set prints the message again, so the constructor asks once and keeps the
// answer.
bool aa_cap_lifted_from_env() {
  if (std::getenv("DASH_NO_AA_CLAMP") == nullptr) return false;
  std::fputs("[viewer] DASH_NO_AA_CLAMP: header AA cap lifted (diagnostic build)\n", stderr);
  return true;
}

PanelPipelines::PanelPipelines(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count) {
  auto& d = device;
  // 2. The panel quad mesh.
  std::array<PanelQuadVertex, 98> verts{};
  std::array<std::uint16_t, 288> idx{};
  panel_quad_mesh(verts, idx);
  quad_vb_ = {d, d.create_buffer({.label = "panel quad vb", .size = sizeof(verts),
                                  .usage = gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst})};
  d.write_buffer(quad_vb_.get(), 0, verts.data(), sizeof(verts));
  quad_ib_ = {d, d.create_buffer({.label = "panel quad ib", .size = sizeof(idx),
                                  .usage = gpu::BufferUsage::Index | gpu::BufferUsage::CopyDst})};
  d.write_buffer(quad_ib_.get(), 0, idx.data(), sizeof(idx));

  // 3. "panel bgl".
  const gpu::BindGroupLayoutEntry entries[] = {
      {.binding = 0, .visibility = gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment,
       .type = gpu::BindingType::UniformBuffer},
      {.binding = 1, .visibility = gpu::ShaderStage::Fragment, .type = gpu::BindingType::Texture,
       .sampler_binding = 2},
      {.binding = 2, .visibility = gpu::ShaderStage::Fragment, .type = gpu::BindingType::Sampler},
  };
  // The uniform is visible to both stages: vs_main reads the matrix, size, curve and uv_rect, and
  // the fragment entries read size, corner radius and colours from the same block.
  panel_bgl_ = {d, d.create_bind_group_layout({.label = "panel bgl", .entries = entries})};

  // 4. The shader, with the diagnostic patch decided once.
  aa_cap_lifted_ = aa_cap_lifted_from_env();
  const std::string panel_src = panel_shader_source(aa_cap_lifted_);
  panel_shader_ = {d, d.create_shader_module({.label = "panel shader", .glsl = panel_src})};

  // 5-6. Pipelines ("panel pl" is the one layout "panel bgl").
  const gpu::BindGroupLayout panel_pl[] = {panel_bgl_.get()};
  // Position at byte 0 and uv at byte 8, two floats each, make the stride of 16. This has to agree
  // with the layout of PanelQuadVertex and with the shader's locations 0 and 1.
  const gpu::VertexAttribute attrs[] = {{gpu::VertexFormat::Float32x2, 0, 0}, {gpu::VertexFormat::Float32x2, 8, 1}};
  const gpu::VertexBufferLayout vbl{.array_stride = 16, .attributes = attrs};
  // Smaller depth is nearer under the compare functions used here, so a negative bias pulls a
  // pipeline's quads towards the viewer. Colour format, depth format and sample count must match
  // the pass these are used in.
  auto make = [&](const char* label, const char* entry, gpu::BlendState blend, bool write,
                  gpu::CompareFunction compare, std::int32_t bias) {
    const gpu::ColorTargetState target{.format = format, .blend = blend};
    return gpu::Owned<gpu::RenderPipeline>(
        d, d.create_render_pipeline({.label = label,
                                     .bind_group_layouts = panel_pl,
                                     .module = panel_shader_.get(),
                                     .vertex_entry = "vs_main",
                                     .fragment_entry = entry,
                                     .buffers = {&vbl, 1},
                                     .targets = {&target, 1},
                                     .depth_stencil = gpu::DepthStencilState{.format = gpu::TextureFormat::Depth32Float,
                                                                             .depth_write_enabled = write,
                                                                             .depth_compare = compare,
                                                                             .depth_bias = bias},
                                     .sample_count = sample_count}));
  };
  using CF = gpu::CompareFunction;
  const auto alpha = gpu::BlendState::alpha_blending();
  const auto pre = gpu::BlendState::premultiplied();
  // fs_main returns colour that is not multiplied by its alpha, hence plain alpha blending. Pixels
  // outside the rounded corners are discarded, so they write no depth and what lies behind can
  // still show there.
  panel_ = make("panel pipeline", "fs_main", alpha, true, CF::Less, 0);
  // fs_label multiplies colour by fade and coverage itself, hence premultiplied blending. Its
  // params2.w selects the shape: above 0 it draws a ring of that half width at distance uv_rect.w
  // from the outline, below 0 it rounds all four corners, and at 0 only the upper two. Without
  // depth writes a label is hidden by nearer panels but hides nothing drawn after it.
  label_ = make("label pipeline", "fs_label", pre, false, CF::Less, 0);
  // LessEqual with a negative bias lets a band win against a surface in its own plane instead of
  // flickering with it. The two differ only in bias, so the second comes out ahead of the first at
  // equal depth. When ground.w is at least 0.5, fs_label skips the picture and paints two flat
  // colours, ground at and above the height band.w and band below it.
  band_[0] = make("band pipeline", "fs_label", pre, true, CF::LessEqual, -24);
  band_[1] = make("band pipeline", "fs_label", pre, true, CF::LessEqual, -104);
  // Same depth and blend state as the panel pipeline, but the colour comes from the uniform, so
  // the bound texture is not sampled.
  ground_ = make("direct ground pipeline", "fs_ground", alpha, true, CF::Less, 0);

  // 7. The vignette.
  const std::string vig_src = vignette_shader_source();
  vignette_shader_ = {d, d.create_shader_module({.label = "vignette shader", .glsl = vig_src})};
  const gpu::BindGroupLayoutEntry vig_entry{.binding = 0,
                                            .visibility = gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment,
                                            .type = gpu::BindingType::UniformBuffer};
  vignette_bgl_ = {d, d.create_bind_group_layout({.label = "vignette bgl", .entries = {&vig_entry, 1}})};
  const gpu::BindGroupLayout vig_pl[] = {vignette_bgl_.get()};
  // The blended vignette fades the stage in and out around a selection; at
  // full strength its alpha is 1 and blending would only read back the
  // cleared stage it replaces, so that case writes without blending (the
  // same pixels: src * 1 + dst * 0).
  auto make_vignette = [&](const char* label, std::optional<gpu::BlendState> blend) {
    const gpu::ColorTargetState vig_target{.format = format, .blend = blend};
    // No vertex buffers are given because the shader derives its corners from the vertex id. Depth
    // always passes and is not written, so the vignette covers the target whatever was drawn
    // before and leaves the depth buffer to the panels.
    return gpu::Owned<gpu::RenderPipeline>{
        d, d.create_render_pipeline({.label = label,
                                     .bind_group_layouts = vig_pl,
                                     .module = vignette_shader_.get(),
                                     .targets = {&vig_target, 1},
                                     .depth_stencil = gpu::DepthStencilState{.format = gpu::TextureFormat::Depth32Float,
                                                                             .depth_write_enabled = false,
                                                                             .depth_compare = CF::Always},
                                     .sample_count = sample_count})};
  };
  vignette_ = make_vignette("vignette pipeline", alpha);
  // No blend state means the output replaces the target, so this one suits only a params.x of 1;
  // at any lower value the colour would still land at full strength.
  vignette_opaque_ = make_vignette("vignette pipeline (opaque)", std::nullopt);

  // 8. "panel sampler".
  sampler_ = {d, d.create_sampler({.label = "panel sampler",
                                   .address_u = gpu::AddressMode::ClampToEdge,
                                   .address_v = gpu::AddressMode::ClampToEdge,
                                   .mag_filter = gpu::FilterMode::Linear,
                                   .min_filter = gpu::FilterMode::Linear,
                                   .mipmap_filter = gpu::FilterMode::Linear,
                                   .lod_min_clamp = 0.0f,
                                   .lod_max_clamp = 32.0f,
                                   .max_anisotropy = 8})};

  // 9. The blank texture bound where the layout wants one the shader skips.
  const gpu::Texture blank = d.create_texture({.label = "blank (never sampled)", .width = 1, .height = 1,
                                               .mip_level_count = 1, .sample_count = 1, .format = format,
                                               .usage = gpu::TextureUsage::TextureBinding});
  // Its texels are never written here, so it suits only entries that do not read the picture.
  blank_view_ = {d, d.create_view(blank)};
  d.destroy(blank);  // the view keeps it alive

  // 10. The mip generator for the colour format.
  mipgen_ = std::make_unique<MipGen>(d, format);
}

// Serves the panel, label, band and ground pipelines, whose group 0 is "panel bgl"; the vignette
// pipelines have another layout and no vertex input, so they do not belong here. Pipeline, group
// and both buffers are set on each call, so a draw does not depend on what the pass had bound
// before. The pipeline and group handles are borrowed, and their owners must outlive the use.
void PanelPipelines::draw_quad(gpu::RenderPass& pass, gpu::RenderPipeline pipeline, gpu::BindGroup group) const {
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  pass.set_vertex_buffer(0, quad_vb_.get());
  pass.set_index_buffer(quad_ib_.get(), gpu::IndexFormat::Uint16);
  pass.draw_indexed(kPanelQuadIndexCount, 1);
}

}  // namespace dashboard_gfx
