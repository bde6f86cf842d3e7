/*
 * Builds the render pipelines that draw a dashboard record's rectangles and glyph quads, along
 * with the shader text they share and the uniform values for window-space drawing. The constructor
 * compiles one shader module, pairs one of its two vertex entries with one of its four fragment
 * entries, and fixes the blending, depth rule and sample count of each pipeline. Vertex data comes
 * in as mesh vertices or quad instances; the vertex stage places it on the panel or straight
 * through the matrix, and the fragment stage turns shape, panel edge and fade into alpha. Layers
 * lying in one plane are kept apart by depth bias, so the bias ladder has to be stored before the
 * first depth-tested pipeline is made.
 */
#include "dashboard-gfx/direct_pipelines.hpp"

#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "base/panic.hpp"
#include "render-core/mesh.hpp"

namespace dashboard_gfx {

namespace {

// The uniform block must agree with DirectUniform member for member, and vs_rect and vs_quad must
// fill the same outputs at the same locations, because box_cover and panel_cover serve fragments
// from both. With content 960 wide, a corner at x = 100 gives 100 / 960 * 48 = 5, so station 5
// with t = 0. Bled to 99 it still uses anchor 100 and gets t = -0.05, a little back along the same
// chord; choosing the station from 99 would pick interval 4 and bend the edge off its plane.
constexpr std::string_view kDirectShader = R"(
layout(std140, binding = 0) uniform Uni {
  mat4 mvp;
  vec4 params;
  vec4 params2;
  vec4 uv_rect;
  vec4 bg;
  vec4 border;
  vec4 content;
  vec4 ground;
} uni;
layout(binding = 8) uniform sampler2D mask_tex;
layout(binding = 9) uniform sampler2D color_tex;

const float STATIONS = 48.0;

// The flat panel blended towards a cylinder arc of radius params.z.
vec2 station(float x) {
  float r = uni.params.z;
  return mix(vec2(x, 0.0), vec2(r * sin(x / r), r * (cos(x / r) - 1.0)), uni.params.w);
}

// Content point c on the chord of the station interval its anchor picks; a
// point bled past the anchor's station extrapolates along the same chord.
vec4 panel_point_at(vec2 c, vec2 anchor) {
  if (uni.content.w >= 0.5) return uni.mvp * vec4(c, 0.0, 1.0);
  float w = uni.params.x, h = uni.params.y;
  float cw = max(uni.content.x, 1.0), ch = max(uni.content.y, 1.0);
  float i = clamp(floor(anchor.x / cw * STATIONS), 0.0, STATIONS - 1.0);
  float t = c.x / cw * STATIONS - i;
  float x0 = (i / STATIONS - 0.5) * w;
  float x1 = ((i + 1.0) / STATIONS - 0.5) * w;
  vec2 xz = mix(station(x0), station(x1), t);
  float y = (0.5 - c.y / ch) * h;
  return uni.mvp * vec4(xz.x, y, xz.y, 1.0);
}

vec4 panel_point(vec2 c) { return panel_point_at(c, c); }

float rounded_box_distance(vec2 p, vec2 half_size, float r) {
  vec2 q = abs(p) - (half_size - vec2(r));
  return length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
}

float srgb_to_linear(float c) { return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4); }

vec4 unpack_argb(uint w) {
  float a = float((w >> 24) & 255u) / 255.0;
  float r = float((w >> 16) & 255u) / 255.0;
  float g = float((w >> 8) & 255u) / 255.0;
  float b = float(w & 255u) / 255.0;
  return vec4(srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b), a);
}

#ifdef GPU_VERTEX
// One module serves both vertex formats, so their inputs share no location
// of a different type: locations 0 and 1 are common (rect pos/local, quad
// bx/vis), the quad's integer fields sit at 2-5 and the rect's size, radii
// and colour at 6-8.
layout(location = 0) in vec4 in0;
layout(location = 1) in vec4 in1;
layout(location = 6) in vec2 r_size;
layout(location = 7) in vec4 r_radii;
layout(location = 8) in vec4 r_color;
layout(location = 0) out vec4 v_color;
layout(location = 1) out vec2 v_local;
layout(location = 2) out vec2 v_size;
layout(location = 3) out vec4 v_radii;
layout(location = 4) out vec2 v_content;
layout(location = 5) out vec2 v_uv;
layout(location = 6) flat out uint v_kind;
layout(location = 7) out vec2 v_texel;
layout(location = 8) flat out uvec4 v_texel_rect;

void vs_rect() {
  vec2 pos = in0.xy, local = in1.xy, size = r_size;
  vec4 radii = r_radii;
  vec2 bleed = vec2(0.0);
  if (radii.x + radii.y + radii.z + radii.w > 1e-7) {
    float px = 1.0 / max(uni.content.z, 0.0001);
    if (abs(local.x) <= 0.01) bleed.x = -px;
    else if (abs(local.x - size.x) <= 0.01) bleed.x = px;
    if (abs(local.y) <= 0.01) bleed.y = -px;
    else if (abs(local.y - size.y) <= 0.01) bleed.y = px;
  }
  gl_Position = panel_point_at(pos + bleed, pos);
  v_color = r_color;
  v_local = local + bleed;
  v_size = size;
  v_radii = radii;
  v_content = pos + bleed;
  v_uv = vec2(0.0);
  v_kind = 0u;
  v_texel = vec2(0.0);
  v_texel_rect = uvec4(0u);
}
#endif

#ifdef GPU_VERTEX
layout(location = 2) in uvec4 q_uv;
layout(location = 3) in uint q_color;
layout(location = 4) in uint q_kind;
layout(location = 5) in vec4 q_radii;

void vs_quad() {
  vec4 bx = in0, vis = in1;
  const vec2 corners[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 0), vec2(1, 1), vec2(0, 1));
  vec2 corner = corners[gl_VertexID % 6];
  vec2 bleed = vec2(0.0);
  bool solid = (q_kind & 3u) == 0u;
  if (solid && q_radii.x + q_radii.y + q_radii.z + q_radii.w > 1e-7) {
    float px = 1.0 / max(uni.content.z, 0.0001);
    bool left = abs(vis.x - bx.x) <= 0.01, right = abs(vis.x + vis.z - (bx.x + bx.z)) <= 0.01;
    bool top = abs(vis.y - bx.y) <= 0.01, bottom = abs(vis.y + vis.w - (bx.y + bx.w)) <= 0.01;
    if ((corner.x == 0.0 && left) || (corner.x == 1.0 && right)) bleed.x = (corner.x * 2.0 - 1.0) * px;
    if ((corner.y == 0.0 && top) || (corner.y == 1.0 && bottom)) bleed.y = (corner.y * 2.0 - 1.0) * px;
  }
  vec2 p0 = vis.xy + corner * vis.zw;
  vec2 p = p0 + bleed;
  gl_Position = panel_point_at(p, p0);
  v_local = p - bx.xy;
  v_size = bx.zw;
  v_radii = q_radii;
  v_color = unpack_argb(q_color);
  v_content = p;
  vec2 texel = vec2(q_uv.xy) + (p - bx.xy) / max(bx.zw, vec2(1e-6)) * vec2(q_uv.zw);
  vec2 page = (q_kind & 3u) == 2u ? vec2(textureSize(color_tex, 0)) : vec2(textureSize(mask_tex, 0));
  v_uv = texel / page;
  v_kind = q_kind;
  v_texel = texel;
  v_texel_rect = q_uv;
}
#endif

#ifdef GPU_FRAGMENT
layout(location = 0) in vec4 v_color;
layout(location = 1) in vec2 v_local;
layout(location = 2) in vec2 v_size;
layout(location = 3) in vec4 v_radii;
layout(location = 4) in vec2 v_content;
layout(location = 5) in vec2 v_uv;
layout(location = 6) flat in uint v_kind;
layout(location = 7) in vec2 v_texel;
layout(location = 8) flat in uvec4 v_texel_rect;
layout(location = 0) out vec4 o_color;

// The panel's rounded silhouette over content point c.
float panel_cover(vec2 c) {
  float cw = uni.content.x, ch = uni.content.y;
  float r = uni.params2.z * cw / max(uni.params.x, 1e-6);
  float rr = max(r, 1e-6);
  float d = rounded_box_distance(c - vec2(cw, ch) * 0.5, vec2(cw, ch) * 0.5, rr);
  float aa = max(fwidth(d), 1e-5);
  float coverage = r <= 0.0 ? 1.0 : 1.0 - smoothstep(-aa, aa, d);
  bool inside = c.x >= 0.0 && c.x <= cw && c.y >= 0.0 && c.y <= ch;
  return inside ? coverage : 0.0;
}

// Rounded-box coverage over one screen pixel; square shapes are exactly 1.
float box_cover(vec2 local, vec2 size, vec4 radii) {
  vec2 p = local - size * 0.5;
  float r = p.x < 0.0 ? (p.y < 0.0 ? radii.x : radii.w) : (p.y < 0.0 ? radii.y : radii.z);
  r = min(r, min(size.x * 0.5, size.y * 0.5));
  float d = rounded_box_distance(p, size * 0.5, r);
  float fw = max(fwidth(d), 1e-5);
  float coverage = clamp(0.5 - d / fw, 0.0, 1.0);
  return radii.x + radii.y + radii.z + radii.w <= 1e-7 ? 1.0 : coverage;
}

void fs_rect() {
  float box = box_cover(v_local, v_size, v_radii);
  float panel = panel_cover(v_content);
  float a = v_color.a * box * panel * uni.params2.y;
  if (a <= 0.0005) discard;
  o_color = vec4(mix(v_color.rgb, uni.bg.rgb, uni.params2.x), a);
}

void fs_opaque() { o_color = vec4(mix(v_color.rgb, uni.bg.rgb, uni.params2.x), 1.0); }

// A pill ground's depth over the pixels its shape covers at least half
// (not its rounded corners' edge), whenever the ground is drawn at all: a
// nearer name hides a farther one under it in every frame of its fade, not
// only once its ground is half opaque (a faint front name over a full one
// behind read as the farther name drawn over it). A pill at rest on its
// side, drawn at no opacity, hides nothing. No colour.
void fs_occlude() {
  float shape = box_cover(v_local, v_size, v_radii) * panel_cover(v_content);
  if (shape < 0.5 || v_color.a * uni.params2.y <= 0.0005) discard;
  o_color = vec4(0.0);
}

// An exact glyph stands on whole device pixels at its raster's own size:
// its level-0 texel under the pixel, never one outside its own rect. (A
// sampled read at an explicit level went through the sampler's anisotropic
// path, which the software rasteriser can spin in for seconds on one tile.)
ivec2 exact_texel() {
  ivec2 lo = ivec2(v_texel_rect.xy);
  ivec2 hi = lo + max(ivec2(v_texel_rect.zw), ivec2(1)) - ivec2(1);
  return clamp(ivec2(floor(v_texel)), lo, hi);
}

// The sampler's anisotropic filter reads every texel of its footprint's
// bounding box. A glyph a small fraction of a pixel across (a card seen
// edge-on or far off, or early in its flight) has a footprint of
// thousands of texels per pixel, and the software rasteriser spins on it
// for minutes. And a glyph's block in the atlas has a border of 4 dark
// texels, one texel of the coarsest level: a footprint wider than that
// reaches into whichever glyph the atlas placed beside it, which depends
// on the order the rasters landed in, so the same card at rest would
// differ from run to run. Past 4 texels per pixel the glyph is a speck:
// it is read at its centre, where the filter has nothing to walk, and
// shows the coarsest level's texel there (the glyph's coverage averaged,
// as the long footprint would). Coarse derivatives: the four pixels of a
// quad choose alike, and the sampled reads stay in uniform control flow
// (the speck's texel fetch needs no derivatives).
bool glyph_speck(vec2 page) {
  vec2 fx = dFdxCoarse(v_uv) * page, fy = dFdyCoarse(v_uv) * page;
  float reach = max(dot(fx, fx), dot(fy, fy));
  return !(reach <= 16.0);  // 4 texels a pixel, squared; a NaN reach is a speck too
}

void fs_quad() {
  // Only the quad's own atlas is read along the glyph; the other one at a
  // fixed point, so its filter has no footprint to walk either.
  bool colour = (v_kind & 3u) == 2u;
  vec2 page = colour ? vec2(textureSize(color_tex, 0)) : vec2(textureSize(mask_tex, 0));
  bool speck = glyph_speck(page);
  vec2 centre = vec2(v_texel_rect.xy) + 0.5 * vec2(v_texel_rect.zw);
  vec2 uv = speck ? centre / page : v_uv;
  vec4 mask = texture(mask_tex, colour ? vec2(0.0) : uv);
  vec4 col = texture(color_tex, colour ? uv : vec2(0.0));
  if (speck) {
    ivec2 coarse = ivec2(floor(centre)) >> 2;
    if (colour) col = texelFetch(color_tex, clamp(coarse, ivec2(0), textureSize(color_tex, 2) - 1), 2);
    else mask = texelFetch(mask_tex, clamp(coarse, ivec2(0), textureSize(mask_tex, 2) - 1), 2);
  }
  float box = box_cover(v_local, v_size, v_radii);
  float panel = panel_cover(v_content);
  if ((v_kind & 4u) != 0u) {
    if ((v_kind & 3u) == 1u) mask = texelFetch(mask_tex, exact_texel(), 0);
    if ((v_kind & 3u) == 2u) col = texelFetch(color_tex, exact_texel(), 0);
  }
  uint src = v_kind & 3u;
  vec3 rgb = v_color.rgb;
  float a = v_color.a;
  if (src == 1u) {
    a *= mask.r;
  } else if (src == 2u) {
    rgb = col.rgb;
    a *= col.a;
  }
  a *= box * panel * uni.params2.y;
  if (a <= 0.0005) discard;
  o_color = vec4(mix(rgb, uni.bg.rgb, uni.params2.x), a);
}
#endif
)";

}  // namespace

// The view points at a constant that lives as long as the program, and it is the same text the
// constructor compiles.
std::string_view direct_shader_source() { return kDirectShader; }

// Fills the uniform for content placed directly in window pixels. The matrix is stored by columns
// and gives x' = 2x / w - 1 and y' = 1 - 2y / h, so y runs downwards: at 800 x 600 the point (0,
// 0) lands on (-1, 1), (400, 300) on (0, 0) and (800, 600) on (1, -1).
DirectUniform flat_uniform(std::uint32_t width, std::uint32_t height, float scale) {
  DirectUniform u;
  // A zero width or height counts as 1 here, because the matrix divides by both and would
  // otherwise hold infinities. The params and content members below keep the real size.
  const float w = static_cast<float>(std::max<std::uint32_t>(width, 1));
  const float h = static_cast<float>(std::max<std::uint32_t>(height, 1));
  const float mvp[16] = {2 / w, 0, 0, 0, 0, -2 / h, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
  std::memcpy(u.mvp, mvp, sizeof(mvp));
  u.params[0] = static_cast<float>(width);
  u.params[1] = static_cast<float>(height);
  // This is the arc radius that station() divides by. The flat path returns before it gets there,
  // so the value has no effect on placement here.
  u.params[2] = 1;
  // Multiplies the alpha of every rect and quad fragment. It has to be 1 for full strength: at 0
  // each fragment would fall under the 0.0005 threshold and be discarded.
  u.params2[1] = 1;
  u.uv_rect[0] = 1;
  u.uv_rect[2] = 1;
  // Content size equals panel size, so the corner radius factor content.x / params.x in
  // panel_cover is 1. The same two values bound the visible area: a fragment outside 0..width or
  // 0..height gets coverage 0.
  u.content[0] = static_cast<float>(width);
  u.content[1] = static_cast<float>(height);
  // Sets how far rounded shapes are grown for their soft edge: the vertex stage bleeds them by 1 /
  // scale content units, so a scale of 2 gives 0.5. The shader floors the scale at 0.0001, so 0
  // does not divide by zero.
  u.content[2] = scale;
  // Any value from 0.5 up makes panel_point_at skip the stations and the curve and apply the
  // matrix alone.
  u.content[3] = 1;
  return u;
}

// Depth biases by layer: entry 0 for opaque interiors, 1 for a record's rect and quad ops, 3 for
// bands. The depth tests keep the smaller depth, so a more negative bias wins among surfaces in
// one plane. The wide step from -8 to -80 leaves room for the bins of opaque_bin_bias.
std::array<std::int32_t, 4> depth_ladder(bool legacy) {
  return legacy ? std::array<std::int32_t, 4>{-8, -8, -24, -48} : std::array<std::int32_t, 4>{-8, -80, -104, -128};
}

// Each later bin sits 8 units nearer, so bin 0 gets -8 and bin 3 gets -8 - 24 = -32, and a later
// bin covers an earlier one in the same plane. Bin 8 reaches -72, still behind the ops at -80; bin
// 9 would tie with them, so a larger bin count needs a deeper ladder. In legacy mode every bin
// gets the same bias.
std::int32_t opaque_bin_bias(const std::array<std::int32_t, 4>& ladder, bool legacy, std::size_t bin) {
  return legacy ? ladder[0] : ladder[0] - 8 * static_cast<std::int32_t>(bin);
}

// Makes every pipeline up front. The target format, sample count and bias ladder are baked in, so
// a change to one of them needs a new object. The atlas layout is only borrowed for the pipeline
// layouts, while the uniform layout is created and kept here.
DirectPipelines::DirectPipelines(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count,
                                 gpu::BindGroupLayout atlas_layout, bool legacy) {
  // Checked before any GPU object is created; 0 panics as well as 1. Only the raster pipeline
  // below is single-sampled, and it sets its own count.
  if (sample_count < 2) base::panic("the direct pass refuses a single-sampled target (ruling Q14)");
  auto& d = device;
  ladder_ = depth_ladder(legacy);
  // Visible to both stages: the vertex stage reads the matrix, panel size and scale, and the
  // fragment stage reads the fade, background colour and content size.
  const gpu::BindGroupLayoutEntry uni_entry{.binding = 0,
                                            .visibility = gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment,
                                            .type = gpu::BindingType::UniformBuffer};
  uni_bgl_ = {d, d.create_bind_group_layout({.label = "direct uni bgl", .entries = {&uni_entry, 1}})};
  // The module and the layout list go once the pipelines are built.
  gpu::Owned<gpu::ShaderModule> module{d, d.create_shader_module({.label = "direct ops shader", .glsl = kDirectShader})};
  // The position in this array is the group number: uniforms are group 0, the atlas group 1. Draw
  // code binds by these numbers, so the order must stay.
  const gpu::BindGroupLayout layouts[] = {uni_bgl_.get(), atlas_layout};

  // Each entry is format, byte offset, shader location. Position and local supply two floats to
  // inputs declared as vec4; vs_rect reads only their xy. Locations 2 to 5 are left out because
  // they belong to the quad's fields, some of them integers.
  const gpu::VertexAttribute rect_attrs[] = {
      {gpu::VertexFormat::Float32x2, offsetof(render_core::MeshVertex, position), 0},
      {gpu::VertexFormat::Float32x2, offsetof(render_core::MeshVertex, local), 1},
      {gpu::VertexFormat::Float32x2, offsetof(render_core::MeshVertex, size), 6},
      {gpu::VertexFormat::Float32x4, offsetof(render_core::MeshVertex, radii), 7},
      {gpu::VertexFormat::Float32x4, offsetof(render_core::MeshVertex, colour), 8},
  };
  const gpu::VertexBufferLayout rect_layout{.array_stride = sizeof(render_core::MeshVertex),
                                            .step_mode = gpu::VertexStepMode::Vertex,
                                            .attributes = rect_attrs};
  // The uv field is a texel rectangle, origin then size, and must stay an integer format to match
  // uvec4. The low two bits of kind choose the source: 0 solid, 1 mask, 2 colour. Bit 4 asks for
  // exact texels, so kind 5 is a mask glyph read texel for texel. The packed colour has alpha in
  // its top byte, then sRGB red, green and blue.
  const gpu::VertexAttribute quad_attrs[] = {
      {gpu::VertexFormat::Float32x4, offsetof(QuadInstance, bx), 0},
      {gpu::VertexFormat::Float32x4, offsetof(QuadInstance, vis), 1},
      {gpu::VertexFormat::Uint16x4, offsetof(QuadInstance, uv), 2},
      {gpu::VertexFormat::Uint32, offsetof(QuadInstance, color), 3},
      {gpu::VertexFormat::Uint32, offsetof(QuadInstance, kind), 4},
      {gpu::VertexFormat::Float32x4, offsetof(QuadInstance, radii), 5},
  };
  // Steps once per instance: vs_quad builds the two triangles from the vertex index modulo 6, so a
  // quad is drawn as six vertices of one instance and needs no corner data.
  const gpu::VertexBufferLayout quad_layout{.array_stride = sizeof(QuadInstance),
                                            .step_mode = gpu::VertexStepMode::Instance,
                                            .attributes = quad_attrs};
  using CF = gpu::CompareFunction;
  // The calls below fill this by position, so reordering the fields would silently swap meanings,
  // for instance between the two flags.
  struct Spec {
    const char* label;
    bool quad;
    const char* fs;
    bool blend;
    // Empty means the pipeline has no depth state, and draw order alone decides what is on top.
    std::optional<gpu::DepthStencilState> depth;
    std::uint32_t samples;
    bool colour = true;
  };
  auto make = [&](const Spec& s) {
    // With colour off the target is still declared and only its write mask is cleared, so the
    // pipeline keeps the same target format while changing nothing but depth.
    const gpu::ColorTargetState target{
        .format = format,
        .blend = s.blend ? std::optional<gpu::BlendState>(gpu::BlendState::alpha_blending()) : std::nullopt,
        .write_mask = s.colour ? 0xFu : 0u};
    return gpu::Owned<gpu::RenderPipeline>(
        d, d.create_render_pipeline({.label = s.label,
                                     .bind_group_layouts = layouts,
                                     .module = module.get(),
                                     .vertex_entry = s.quad ? "vs_quad" : "vs_rect",
                                     .fragment_entry = s.fs,
                                     .buffers = {s.quad ? &quad_layout : &rect_layout, 1},
                                     .targets = {&target, 1},
                                     .depth_stencil = s.depth,
                                     .sample_count = s.samples}));
  };
  // A negative bias pulls the surface towards the viewer and a positive one pushes it back.
  auto depth = [](bool write, CF compare, std::int32_t bias) {
    return gpu::DepthStencilState{.format = gpu::TextureFormat::Depth32Float,
                                  .depth_write_enabled = write,
                                  .depth_compare = compare,
                                  .depth_bias = bias};
  };
  // Bias is part of a pipeline's fixed state, hence one pipeline per bin. These pieces write depth
  // and do not blend, so the ops drawn later can be tested against them.
  for (std::size_t bin = 0; bin < kOpaqueBins; ++bin) {
    opaque_[bin] = make({"direct opaque interiors", false, "fs_opaque", false,
                         depth(true, CF::Less, opaque_bin_bias(ladder_, legacy, bin)), sample_count});
  }
  // Ops test depth without writing it, so overlapping translucent shapes blend in draw order
  // instead of cutting each other out. LessEqual matters with the legacy ladder, where interiors
  // and ops share bias -8: equal depths must still pass.
  rect_ops_ = make({"direct rect ops", false, "fs_rect", true, depth(false, CF::LessEqual, ladder_[1]), sample_count});
  // Shares the rects' bias, so neither kind is favoured by depth and the order of the draws
  // decides.
  quad_ops_ = make({"direct quad ops", true, "fs_quad", true, depth(false, CF::LessEqual, ladder_[1]), sample_count});
  flat_quad_ops_ = make({"direct flat quad ops", true, "fs_quad", true, std::nullopt, sample_count});
  // Fixed at one sample whatever the constructor was given, because raster slots draw into
  // single-sampled textures.
  raster_quad_ops_ = make({"direct raster quad ops", true, "fs_quad", true, std::nullopt, 1});
  // The last ladder entry, -128 or -48 in legacy mode, puts bands in front of ops in the same
  // plane.
  band_rect_ops_ =
      make({"direct band rect ops", false, "fs_rect", true, depth(false, CF::LessEqual, ladder_[3]), sample_count});
  band_quad_ops_ =
      make({"direct band quad ops", true, "fs_quad", true, depth(false, CF::LessEqual, ladder_[3]), sample_count});
  // No bias and a strict Less: a pill fragment at exactly the stored depth fails, which is why the
  // occluder must lie behind its own pill and not level with it. Pills write no depth themselves,
  // so a nearer pill hides a farther one only if its occluder was drawn before the farther pill.
  pill_rect_ops_ = make({"direct pill rect ops", false, "fs_rect", true, depth(false, CF::Less, 0), sample_count});
  pill_quad_ops_ = make({"direct pill quad ops", true, "fs_quad", true, depth(false, CF::Less, 0), sample_count});
  // Set back a hair (kPillOccluderBias) behind its own pill, so the pill's
  // own ground, name and ring pass over it, while a farther pill, a whole
  // card's depth or more behind, fails under it.
  pill_occluder_ = make({"direct pill occluder", false, "fs_occlude", false, depth(true, CF::Less, kPillOccluderBias),
                         sample_count, false});
}

}  // namespace dashboard_gfx
