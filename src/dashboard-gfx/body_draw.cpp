// Drawing a secondary window's body picture on the render side.
//
// Sections: the text layer | the layers | prepare | draw | the sheet's frame
#include "dashboard-gfx/body_draw.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <utility>

#include "body-picture/body_picture.hpp"
#include "dashboard-gfx/renderer.hpp"
#include "dashboard-gfx/viewer_gfx.hpp"
#include "render-core/glyph_ladder.hpp"
#include "render-core/quads.hpp"
#include "render-core/rects.hpp"
#include "text-engine/buffer.hpp"
#include "text-engine/rasterizer.hpp"

namespace dashboard_gfx {

// ---- The text layer ------------------------------------------------------------------------------

namespace {

// Group 0 is the glyph ladder's atlas group (mask page, colour page, one
// sampler); group 1 the target size. Each instance is one glyph quad in
// device pixels, cut to its clip in the vertex stage. An exact glyph stands
// on whole device pixels at its raster's own size and reads its level-0
// texel under the pixel, never one outside its own rect (crisp, as the
// dashboards' direct text is); a glyph drawn from a ladder rung at another
// size is sampled.
constexpr std::string_view kBodyTextShader = R"(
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

}  // namespace

// One glyph quad: box and clip in device pixels, the texel rectangle in its
// atlas page, the colour as packed 0xAARRGGBB sRGB bytes, and its kind (bit
// 0 the colour page, bit 1 an exact glyph read texel by texel).
struct BodyGlyphQuad {
  float box[4];
  float clip[4];
  std::uint16_t texels[4];
  std::uint32_t colour = 0;
  std::uint32_t kind = 0;
  std::uint32_t pad_[2] = {0, 0};
};
static_assert(sizeof(BodyGlyphQuad) == 56, "the body text pipeline reads 56-byte instances");

constexpr std::uint32_t kBodyTextCapacity = 256;  // quads

// The text of one layer: every glyph record looked up in the ladder at its
// device size (exactly, at its subpixel position; rung-sampled above the
// largest raster size) and drawn from the ladder's atlases.
class BodyText {
 public:
  BodyText(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count)
      : device_(std::move(device)), format_(format), sample_count_(sample_count) {}

  // Uploads the quads of `glyphs` for a width x height target at `scale`;
  // answers whether some glyph is not resident yet.
  bool prepare(render_core::GlyphLadder& ladder, const std::vector<ui_paint::GlyphInstance>& glyphs, float scale,
               std::uint32_t width, std::uint32_t height) {
    quads_.clear();
    bool owed = false;
    for (const ui_paint::GlyphInstance& g : glyphs) owed |= place(ladder, g, scale);
    if (!pipeline_) build_pipeline(ladder.bind_group_layout());
    const auto count = static_cast<std::uint32_t>(quads_.size());
    if (count > capacity_) {
      capacity_ = std::max(kBodyTextCapacity, std::bit_ceil(count));
      instances_ = {device_, device_.create_buffer({.label = "body text instances",
                                                    .size = std::uint64_t(capacity_) * sizeof(BodyGlyphQuad),
                                                    .usage = gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst})};
    }
    const float size[4] = {float(std::max(width, 1u)), float(std::max(height, 1u)), 0, 0};
    device_.write_buffer(uniform_.get(), 0, size, sizeof size);
    if (count) device_.write_buffer(instances_.get(), 0, quads_.data(), std::uint64_t(count) * sizeof(BodyGlyphQuad));
    uploaded_ = count;
    return owed;
  }

  void draw(gpu::RenderPass& pass, const render_core::GlyphLadder& ladder) const {
    if (uploaded_ == 0) return;
    pass.set_pipeline(pipeline_.get());
    pass.set_bind_group(0, ladder.bind_group());
    pass.set_bind_group(1, bind_group_.get());
    pass.set_vertex_buffer(0, instances_.get());
    pass.draw(6, uploaded_, 0, 0);
  }

  std::uint32_t uploaded() const { return uploaded_; }

 private:
  // Places one glyph's quad; true when it is owed (not resident yet).
  bool place(render_core::GlyphLadder& ladder, const ui_paint::GlyphInstance& g, float s) {
    using render_core::GlyphPlacement;
    const float px = g.font_size * g.scale * s;
    if (!(px > 0) || !std::isfinite(px)) return false;
    BodyGlyphQuad q;
    GlyphPlacement p;
    if (px <= text_engine::kMaxRasterSize) {
      // The pen in device pixels, split into a whole pixel and a subpixel
      // bin as the rasteriser keys it.
      text_engine::LayoutGlyph lg;
      lg.x = g.glyph_x * g.scale * s;
      lg.font_size = px;
      lg.font_id = g.font_id();
      lg.glyph_id = g.glyph_id();
      lg.weight = g.weight() == 0 ? 400 : g.weight();
      lg.flags = g.key0;
      const text_engine::PlacedKey placed =
          text_engine::raster_key(lg, g.origin_x * s, (g.origin_y + (g.line_y + g.glyph_y) * g.scale) * s, px);
      p = ladder.lookup_exact(placed.key);
      if (p.atlas == GlyphPlacement::kMissing) return true;
      if (p.atlas == GlyphPlacement::kEmpty || p.w == 0 || p.h == 0) return false;
      q.box[0] = float(placed.x + p.left);
      q.box[1] = float(placed.y - p.top);
      q.box[2] = float(p.w);
      q.box[3] = float(p.h);
      q.kind = 2u;
    } else {
      const int rung = render_core::GlyphLadder::rung_for(px);
      p = ladder.lookup(render_core::GlyphRef{g.font_id(), g.key0, g.glyph_id(), g.weight()}, rung);
      if (p.atlas == GlyphPlacement::kMissing) return true;
      if (p.atlas == GlyphPlacement::kEmpty || p.w == 0 || p.h == 0) return false;
      ladder.touch_rung(p.rung_size);
      const float k = px / p.rung_size;
      const float pen_x = (g.origin_x + g.glyph_x * g.scale) * s;
      const float base_y = (g.origin_y + (g.line_y + g.glyph_y) * g.scale) * s;
      q.box[0] = pen_x + float(p.left) * k;
      q.box[1] = base_y - float(p.top) * k;
      q.box[2] = float(p.w) * k;
      q.box[3] = float(p.h) * k;
    }
    q.clip[0] = g.clip_x * s;
    q.clip[1] = g.clip_y * s;
    q.clip[2] = g.clip_w * s;
    q.clip[3] = g.clip_h * s;
    // A quad wholly outside its clip draws nothing.
    if (q.box[0] >= q.clip[0] + q.clip[2] || q.box[0] + q.box[2] <= q.clip[0] || q.box[1] >= q.clip[1] + q.clip[3] ||
        q.box[1] + q.box[3] <= q.clip[1])
      return false;
    q.texels[0] = p.x;
    q.texels[1] = p.y;
    q.texels[2] = p.w;
    q.texels[3] = p.h;
    q.colour = g.colour;
    if (p.atlas == GlyphPlacement::kColor) q.kind |= 1u;
    quads_.push_back(q);
    return false;
  }

  void build_pipeline(gpu::BindGroupLayout atlas_layout) {
    auto& d = device_;
    shader_ = {d, d.create_shader_module({.label = "body text shader", .glsl = kBodyTextShader})};
    const gpu::BindGroupLayoutEntry le{.binding = 0, .visibility = gpu::ShaderStage::Vertex,
                                       .type = gpu::BindingType::UniformBuffer};
    bgl_ = {d, d.create_bind_group_layout({.label = "body text bgl", .entries = {&le, 1}})};
    uniform_ = {d, d.create_buffer({.label = "body text target", .size = 16,
                                    .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst})};
    const gpu::BindGroupEntry be{.binding = 0, .buffer = uniform_.get()};
    bind_group_ = {d, d.create_bind_group({.label = "body text bg", .layout = bgl_.get(), .entries = {&be, 1}})};
    const gpu::VertexAttribute attrs[] = {
        {gpu::VertexFormat::Float32x4, offsetof(BodyGlyphQuad, box), 0},
        {gpu::VertexFormat::Float32x4, offsetof(BodyGlyphQuad, clip), 1},
        {gpu::VertexFormat::Uint16x4, offsetof(BodyGlyphQuad, texels), 2},
        {gpu::VertexFormat::Uint32, offsetof(BodyGlyphQuad, colour), 3},
        {gpu::VertexFormat::Uint32, offsetof(BodyGlyphQuad, kind), 4},
    };
    const gpu::VertexBufferLayout vbl{.array_stride = sizeof(BodyGlyphQuad), .step_mode = gpu::VertexStepMode::Instance,
                                      .attributes = attrs};
    const gpu::ColorTargetState target{.format = format_, .blend = gpu::BlendState::alpha_blending()};
    const gpu::BindGroupLayout layouts[] = {atlas_layout, bgl_.get()};
    pipeline_ = {d, d.create_render_pipeline({.label = "body text pipeline",
                                              .bind_group_layouts = layouts,
                                              .module = shader_.get(),
                                              .buffers = {&vbl, 1},
                                              .targets = {&target, 1},
                                              .sample_count = sample_count_})};
  }

  gpu::Device device_;
  gpu::TextureFormat format_;
  std::uint32_t sample_count_;
  std::vector<BodyGlyphQuad> quads_;
  gpu::Owned<gpu::ShaderModule> shader_;
  gpu::Owned<gpu::BindGroupLayout> bgl_;
  gpu::Owned<gpu::Buffer> uniform_;
  gpu::Owned<gpu::BindGroup> bind_group_;
  gpu::Owned<gpu::RenderPipeline> pipeline_;
  gpu::Owned<gpu::Buffer> instances_;
  std::uint32_t capacity_ = 0;
  std::uint32_t uploaded_ = 0;
};

// ---- The layers --------------------------------------------------------------------------------

// One picture layer's renderers: rect geometry and coloured quads in one
// rect batch (in the picture's order), image quads in a quad batch with the
// images' textures, and the layer's glyph records.
struct BodyDraw::Layer {
  Layer(const gpu::Device& device, gpu::TextureFormat format, std::uint32_t samples)
      : rects(device, format, samples), images(device, format, samples), text(device, format, samples) {}
  render_core::RectRenderer rects;
  render_core::QuadRenderer images;
  BodyText text;
  std::vector<ui_paint::GlyphInstance> glyphs;
  bool text_prepared = false;
  // An image's texture slot in `images`, with the table revision and side
  // it was uploaded at.
  struct Uploaded {
    std::uint64_t slot = 0;
    std::uint64_t revision = 0;
    std::uint32_t side = 0;
  };
  std::unordered_map<std::uint64_t, Uploaded> uploaded;
};

namespace {

render_core::Rect body_rect(const float (&r)[4]) { return {r[0], r[1], r[2], r[3]}; }

// A layer's opacity clamped to [0, 1]; NaN hides the layer.
float layer_alpha(float opacity) { return opacity > 0 ? std::min(opacity, 1.0f) : 0.0f; }

// The packed 0xAARRGGBB colour with its alpha byte scaled.
std::uint32_t faded_argb(std::uint32_t colour, float alpha) {
  if (alpha >= 1.0f) return colour;
  const auto a = static_cast<std::uint32_t>(std::lround(float(colour >> 24) * alpha));
  return (std::min(a, 255u) << 24) | (colour & 0x00FFFFFFu);
}

}  // namespace

BodyDraw::BodyDraw(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count)
    : device_(std::move(device)), format_(format), sample_count_(sample_count) {
  for (auto& l : layers_) l = std::make_unique<Layer>(device_, format_, sample_count_);
}

BodyDraw::BodyDraw(BodyDraw&&) noexcept = default;
BodyDraw& BodyDraw::operator=(BodyDraw&&) noexcept = default;
BodyDraw::~BodyDraw() = default;

// ---- Prepare --------------------------------------------------------------------------------------

void BodyDraw::fill_layer(Layer& layer, const body_picture::PictureLayer& picture, const ImageTable* images,
                          BodyDrawOutcome& out) {
  const float alpha = layer_alpha(picture.opacity);
  render_core::Mesh& mesh = layer.rects.mesh;
  mesh.clear();
  layer.images.clear();
  layer.glyphs.clear();
  if (alpha <= 0) return;
  // Rect geometry as recorded; the layer's opacity scales its alpha.
  mesh.extend(picture.rects);
  if (alpha < 1.0f)
    for (render_core::MeshVertex& v : mesh.vertices) v.colour[3] *= alpha;
  // Quads in their order: coloured ones join the rect batch, cut to their
  // visible part (a cut rounded rect keeps its corners); images go to the
  // quad batch from the host's image table.
  for (const body_picture::BodyQuad& q : picture.quads) {
    if (q.textured == 0) {
      mesh.push_quad_clipped(body_rect(q.rect), {q.radii[0], q.radii[1], q.radii[2], q.radii[3]},
                             {q.colour[0], q.colour[1], q.colour[2], q.colour[3] * alpha}, body_rect(q.visible));
      continue;
    }
    const ImageEntry* found = nullptr;
    if (images != nullptr) {
      const auto it = images->images.find(q.image);
      if (it != images->images.end()) found = &it->second;
    }
    if (found == nullptr || found->missing || found->tag == 0 || !image_bytes_cover(found->bytes.size(), found->tag)) {
      ++out.images_missing;
      continue;
    }
    const ImageEntry& entry = *found;
    Layer::Uploaded& up = layer.uploaded[q.image];
    const bool fresh = up.side == 0;
    if (fresh || up.revision != images->revision || up.side != entry.tag) {
      up.slot = layer.images.upload_texture(fresh ? std::nullopt : std::optional<std::uint64_t>(up.slot),
                                            {entry.bytes, entry.tag, entry.tag});
      up.revision = images->revision;
      up.side = entry.tag;
    }
    layer.images.push_image(body_rect(q.rect), q.radii[0], up.slot, std::clamp(q.colour[3], 0.0f, 1.0f) * alpha,
                            body_rect(q.visible));
    ++out.quads_drawn;
  }
  // Text last; its alpha fades with the layer.
  layer.glyphs.reserve(picture.glyphs.size());
  for (ui_paint::GlyphInstance g : picture.glyphs) {
    g.colour = faded_argb(g.colour, alpha);
    layer.glyphs.push_back(g);
  }
}

BodyDrawOutcome BodyDraw::prepare(const std::shared_ptr<const body_picture::BodyPicture>& picture,
                                  render_core::GlyphLadder* ladder, const ImageTable* images, std::uint32_t width,
                                  std::uint32_t height) {
  BodyDrawOutcome out;
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  if (!picture) {
    for (auto& l : layers_) {
      l->rects.mesh.clear();
      l->images.clear();
      l->glyphs.clear();
      l->text_prepared = false;
    }
    built_.reset();
    return out;
  }
  const float scale = std::isfinite(picture->scale) && picture->scale > 0 ? picture->scale : 1.0f;
  const std::uint64_t image_revision = images ? images->revision : 0;
  // A changed image table may bring a missing image or new bytes.
  const bool rebuild =
      picture != built_ || width != built_width_ || height != built_height_ || image_revision != built_images_;
  const float wl = float(width) / scale, hl = float(height) / scale;
  if (rebuild) {
    fill_layer(*layers_[0], picture->first, images, out);
    fill_layer(*layers_[1], picture->second, images, out);
    for (auto& l : layers_) {
      l->rects.prepare(wl, hl, scale);
      l->images.prepare(wl, hl, scale);
    }
    built_ = picture;
    built_width_ = width;
    built_height_ = height;
    built_images_ = image_revision;
    built_images_missing_ = out.images_missing;
  } else {
    out.images_missing = built_images_missing_;
    for (const auto& l : layers_)
      out.quads_drawn += static_cast<std::uint32_t>(l->images.vertices().size() / 6);
  }
  for (const auto& l : layers_) out.vertices += l->rects.uploaded();
  // Text is looked up every frame: glyphs land between frames.
  for (auto& l : layers_) {
    l->text_prepared = false;
    if (ladder == nullptr || l->glyphs.empty()) continue;
    if (l->text.prepare(*ladder, l->glyphs, scale, width, height)) out.glyphs_owed = true;
    l->text_prepared = l->text.uploaded() > 0;
    out.glyphs_drawn += l->text.uploaded();
  }
  return out;
}

// ---- Draw --------------------------------------------------------------------------------------------

void BodyDraw::draw(gpu::RenderPass& pass, const render_core::GlyphLadder* ladder) const {
  for (const auto& l : layers_) {
    l->rects.draw(pass);
    l->images.draw(pass);
    if (ladder != nullptr && l->text_prepared) l->text.draw(pass, *ladder);
  }
}

// ---- The sheet's frame ----------------------------------------------------------------------------

FrameResult record_body_frame(ViewerGfx& shared, std::shared_ptr<BodyDraw>& body, const SheetFrame& frame,
                              const BuilderContext& ctx, gpu::CommandEncoder& encoder,
                              std::optional<TimestampWrites> timestamps) {
  if (!body) body = std::make_shared<BodyDraw>(shared.device, shared.format, shared.sample_count);
  render_core::GlyphLadder* ladder = shared.ladder.get();
  // The ladder adopts the worker's replies once per drawn frame, before
  // any lookup (another builder may have stepped it already).
  if (ladder != nullptr && !std::exchange(shared.ladder_stepped, false)) {
    ladder->begin_frame(++shared.ladder_frame);
    ladder->adopt();
  }
  const BodyDrawOutcome drawn = body->prepare(frame.picture, ladder, &shared.images, ctx.width, ctx.height);
  const auto& bg = frame.scene.background;
  gpu::ColorAttachment ca{.view = ctx.msaa_view,
                          .load = gpu::LoadOp::Clear,
                          .store = gpu::StoreOp::Store,
                          .clear_value = {bg[0], bg[1], bg[2], bg[3]}};
  std::optional<gpu::PassTimestampWrites> tw;
  if (timestamps) tw = gpu::PassTimestampWrites{timestamps->query_set, timestamps->base, timestamps->base + 1};
  auto pass = encoder.begin_render_pass({.label = "body", .color_attachments = {&ca, 1}, .timestamp_writes = tw});
  body->draw(pass, ladder);
  pass.end();
  FrameResult result;
  result.stats[0].push_back(drawn.vertices);
  result.draws = drawn.vertices > 0 ? 1 : 0;
  result.vertices = drawn.vertices;
  // With the worker gone nothing more will arrive: owing would only keep
  // the window drawing for ever.
  result.work_pending = drawn.glyphs_owed && ladder != nullptr && !ladder->worker_gone();
  return result;
}

}  // namespace dashboard_gfx
