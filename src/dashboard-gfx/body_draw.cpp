// Drawing a secondary window's body picture on the render side.
//
// Sections: the text layer | the layers | prepare | draw | the sheet's frame
#include "dashboard-gfx/body_draw.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "body-picture/body_picture.hpp"
#include "dashboard-gfx/glyph_quads.hpp"
#include "dashboard-gfx/image_quads.hpp"
#include "dashboard-gfx/renderer.hpp"
#include "dashboard-gfx/viewer_gfx.hpp"
#include "render-core/glyph_ladder.hpp"
#include "render-core/quads.hpp"
#include "render-core/rects.hpp"
#include "text-engine/buffer.hpp"
#include "text-engine/rasterizer.hpp"

namespace dashboard_gfx {

// ---- The text layer ------------------------------------------------------------------------------

// The text of one layer: every glyph record looked up in the ladder at its
// device size (exactly, at its subpixel position; rung-sampled above the
// largest raster size) and drawn from the ladder's atlases.
class BodyText {
 public:
  BodyText(gpu::Device device, gpu::TextureFormat format, std::uint32_t sample_count)
      : layer_(std::move(device), format, sample_count, "body text") {}

  // Uploads the quads of `glyphs` for a width x height target at `scale`,
  // each text whole or not yet; answers whether some glyph is not resident
  // yet.
  bool prepare(render_core::GlyphLadder& ladder, const std::vector<ui_paint::GlyphInstance>& glyphs, float scale,
               std::uint32_t width, std::uint32_t height) {
    quads_.clear();
    const bool owed = render_core::place_whole_texts(
        std::span<const ui_paint::GlyphInstance>(glyphs), quads_,
        [](const ui_paint::GlyphInstance& a, const ui_paint::GlyphInstance& b) { return ui_paint::same_text(a, b); },
        [&](const ui_paint::GlyphInstance& g) { return place(ladder, g, scale); });
    layer_.upload(ladder, quads_, width, height);
    return owed;
  }

  void draw(gpu::RenderPass& pass, const render_core::GlyphLadder& ladder) const { layer_.draw(pass, ladder); }

  std::uint32_t uploaded() const { return layer_.uploaded(); }

 private:
  // Places one glyph's quad; true when it is owed (not resident yet).
  bool place(render_core::GlyphLadder& ladder, const ui_paint::GlyphInstance& g, float s) {
    using render_core::GlyphPlacement;
    const float px = g.font_size * g.scale * s;
    if (!(px > 0) || !std::isfinite(px)) return false;
    GlyphQuad q;
    if (px > text_engine::kMaxRasterSize) {
      const GlyphFit fit = rung_glyph_quad(ladder, g, px, s, q);
      if (fit == GlyphFit::Placed) quads_.push_back(q);
      return fit == GlyphFit::Owed;
    }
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
    const GlyphPlacement p = ladder.lookup_exact(placed.key);
    if (p.atlas == GlyphPlacement::kMissing) return true;
    if (p.atlas == GlyphPlacement::kEmpty || p.w == 0 || p.h == 0) return false;
    q.box[0] = float(placed.x + p.left);
    q.box[1] = float(placed.y - p.top);
    q.box[2] = float(p.w);
    q.box[3] = float(p.h);
    q.kind = GlyphQuad::kExact;
    if (finish_glyph_quad(q, p, g, s)) quads_.push_back(q);
    return false;
  }

  GlyphQuadLayer layer_;
  std::vector<GlyphQuad> quads_;
};

// ---- The layers --------------------------------------------------------------------------------

// One picture layer's renderers: rect geometry and coloured quads in one
// rect batch (in the picture's order), image quads in a quad batch with the
// images' textures, and the layer's glyph records.
struct BodyDraw::Layer {
  Layer(const gpu::Device& device, gpu::TextureFormat format, std::uint32_t samples)
      : rects(device, format, samples), images(device, format, samples), text(device, format, samples) {}
  render_core::RectRenderer rects;
  ImageQuads images;
  BodyText text;
  std::vector<ui_paint::GlyphInstance> glyphs;
  bool text_prepared = false;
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
                          const std::vector<PreviewEntry>* previews, BodyDrawOutcome& out) {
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
    const float a = std::clamp(q.colour[3], 0.0f, 1.0f) * alpha;
    if (layer.images.push(images, q.image, body_rect(q.rect), q.radii[0], a, body_rect(q.visible))) {
      ++out.quads_drawn;
      continue;
    }
    const PreviewEntry* preview = nullptr;
    if (previews != nullptr)
      for (const PreviewEntry& e : *previews)
        if (e.key == q.image) preview = &e;
    if (preview != nullptr && preview->resident && preview->view) {
      layer.images.push_view(q.image, preview->view, body_rect(q.rect), q.radii[0], a, body_rect(q.visible));
      ++out.quads_drawn;
      if (preview->owed) ++out.previews_owed;
      continue;
    }
    ++out.images_missing;
    if (preview != nullptr) ++out.previews_unrastered;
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
                                  std::uint32_t height, const std::vector<PreviewEntry>* previews) {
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
  // A changed image table may bring a missing image or new bytes; a preview
  // rastered, dropped or given a new texture changes what a quad draws.
  std::uint64_t preview_mark = 0;
  if (previews != nullptr)
    for (const PreviewEntry& e : *previews)
      preview_mark = (preview_mark ^ e.key ^ (e.resident ? std::uint64_t(e.view.id) + 1 : 0) ^ (e.owed ? 1ull << 63 : 0)) *
                     1099511628211ull;
  const bool rebuild = picture != built_ || width != built_width_ || height != built_height_ ||
                       image_revision != built_images_ || preview_mark != built_previews_;
  const float wl = float(width) / scale, hl = float(height) / scale;
  if (rebuild) {
    fill_layer(*layers_[0], picture->first, images, previews, out);
    fill_layer(*layers_[1], picture->second, images, previews, out);
    for (auto& l : layers_) {
      l->rects.prepare(wl, hl, scale);
      l->images.prepare(wl, hl, scale);
    }
    built_ = picture;
    built_width_ = width;
    built_height_ = height;
    built_images_ = image_revision;
    built_images_missing_ = out.images_missing;
    built_previews_unrastered_ = out.previews_unrastered;
    built_previews_owed_ = out.previews_owed;
    built_previews_ = preview_mark;
  } else {
    out.images_missing = built_images_missing_;
    out.previews_unrastered = built_previews_unrastered_;
    out.previews_owed = built_previews_owed_;
    for (const auto& l : layers_)
      out.quads_drawn += l->images.quads();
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
  const BodyDrawOutcome drawn =
      body->prepare(frame.picture, ladder, &shared.images, ctx.width, ctx.height, &shared.previews);
  auto pass = begin_cleared_pass(encoder, ctx, frame.scene.background, "body", timestamps);
  body->draw(pass, ladder);
  pass.end();
  FrameResult result;
  result.stats[0].push_back(drawn.vertices);
  result.draws = drawn.vertices > 0 ? 1 : 0;
  result.vertices = drawn.vertices;
  // With the worker gone nothing more will arrive: owing would only keep
  // the window drawing for ever.
  result.work_pending = drawn.glyphs_owed && ladder != nullptr && !ladder->worker_gone();
  // A named preview on its way (the main window's frame rasters it) keeps
  // the window drawing until it shows.
  result.work_pending = result.work_pending || drawn.previews_unrastered > 0;
  if (drawn.previews_owed > 0 && ladder != nullptr && !ladder->worker_gone()) result.work_pending = true;
  return result;
}

}  // namespace dashboard_gfx
